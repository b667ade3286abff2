#pragma once

#include <cstddef>

namespace fuzz {

// While one lives, the heap of the process may hold at most 10 x the input's
// size + 64 MiB more than when it was created; the allocation that goes past
// that aborts the run, which libFuzzer reports and keeps like a crash.
class HeapLimit {
 public:
  explicit HeapLimit(std::size_t input_size);
  ~HeapLimit();
  HeapLimit(const HeapLimit&) = delete;
  HeapLimit& operator=(const HeapLimit&) = delete;
};

}  // namespace fuzz
