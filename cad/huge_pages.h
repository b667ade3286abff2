#pragma once

#include <cstddef>

namespace cad {

// Asks the system to back the whole 2 MiB pages inside the buffer with huge
// pages before it is first written, so that a large buffer costs a few page
// faults instead of one per 4 KiB. Only a hint: a no-op where the system has
// no such advice, and for buffers below one huge page.
void advise_huge_pages(void* data, std::size_t bytes);

// For a buffer about to be written in full: huge pages as above, and all its
// pages mapped in one call rather than one fault each. A no-op where the
// system cannot.
void prepare_written_buffer(void* data, std::size_t bytes);

}  // namespace cad
