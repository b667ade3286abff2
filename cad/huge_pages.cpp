#include "cad/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cad {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Below this a buffer takes few faults; the call would cost more.
constexpr std::size_t kMinPopulateBytes = 64 * 1024;

// Refused advice changes nothing: the pages stay as they are.
void advise(std::uintptr_t begin, std::uintptr_t end, int advice) {
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) {
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  if (data == nullptr || bytes < kHugePage) return;
  advise((first + kHugePage - 1) & ~(kHugePage - 1), (first + bytes) & ~(kHugePage - 1),
         MADV_HUGEPAGE);
}

void prepare_written_buffer(void* data, std::size_t bytes) {
  advise_huge_pages(data, bytes);
#if defined(MADV_POPULATE_WRITE)
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  if (data == nullptr || bytes < kMinPopulateBytes) return;
  // Maps the pages in place; what they hold does not change.
  advise(first & ~(kPage - 1), (first + bytes + kPage - 1) & ~(kPage - 1), MADV_POPULATE_WRITE);
#endif
}

#else

void advise_huge_pages(void*, std::size_t) {}
void prepare_written_buffer(void*, std::size_t) {}

#endif

}  // namespace cad
