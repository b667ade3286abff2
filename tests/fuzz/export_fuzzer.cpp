// libFuzzer target: the whole conversion of one file image, as the export
// entry point runs it, with the feature lines written to a discarding stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <streambuf>
#include <string>

#include "export/drawing_export.h"
#include "tests/fuzz/heap_limit.h"

namespace {

// Accepts every byte and keeps none.
class DiscardBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::HeapLimit limit(size);
  DiscardBuffer discard;
  std::ostream out(&discard);
  std::int32_t skipped = 0;
  std::string error;
  std::int32_t result = -1;
  try {
    result = dwg::export_image(data, size, out, skipped, error);
  } catch (const std::exception&) {
    // The entry point turns these into a failure with the exception's message.
    return 0;
  }
  // A failure always carries its reason; a success counts nothing negative.
  if (result < 0 ? error.empty() : skipped < 0) std::abort();
  return 0;
}
