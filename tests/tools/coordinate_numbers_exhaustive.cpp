// Compares write_coordinate_number with printf("%.10g") over every float32 bit
// pattern, on 4 threads; not part of the build. From the repository root:
//   g++ -O2 -std=c++20 -pthread -I. tests/tools/coordinate_numbers_exhaustive.cpp
//   export/number_format.cpp -o /tmp/exhaustive && /tmp/exhaustive [THREADS [STRIDE]]
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "export/number_format.h"

namespace {

// Every 32-bit pattern, NaNs, infinities and subnormals included. The constant is 64-bit so that
// the loop bound itself is representable.
constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr int kReportedMismatches = 20;

// Shared by all threads. fetch_add returns the count before this mismatch, so every mismatch is
// counted but only the first kReportedMismatches are printed.
std::atomic<std::uint64_t> mismatches{0};
// Keeps each printed line whole when several threads report at once.
std::mutex report;

// Checks the patterns first, first + stride, ... below kPatterns.
void check(std::uint64_t first, std::uint64_t stride) {
  for (std::uint64_t pattern = first; pattern < kPatterns; pattern += stride) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    char expected[64];
    // The float is widened to double because %g takes a double; length excludes the terminator.
    const int length =
        std::snprintf(expected, sizeof expected, "%.10g", static_cast<double>(value));
    char text[dwg::kMaxNumberChars];
    const char* end = dwg::write_coordinate_number(text, value);
    // A match needs both the same length and the same bytes.
    if (end - text == length &&
        std::memcmp(text, expected, static_cast<std::size_t>(length)) == 0) {
      continue;
    }
    if (mismatches.fetch_add(1) < kReportedMismatches) {
      const std::lock_guard<std::mutex> lock(report);
      std::printf("0x%08llx: %.*s instead of %s\n", static_cast<unsigned long long>(pattern),
                  static_cast<int>(end - text), text, expected);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for a non-number, which the check below rejects with exit code 2.
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  const std::uint64_t stride = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (threads < 1 || stride < 1) return 2;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  // Thread i starts at stride*i and steps by stride*threads, so together the threads visit 0,
  // stride, 2*stride and so on, each once. With 4 threads and stride 1, thread 1 checks 1, 5, 9
  // and so on.
  const std::uint64_t step = stride * static_cast<std::uint64_t>(threads);
  for (int i = 0; i < threads; ++i)
    workers.emplace_back(check, stride * static_cast<std::uint64_t>(i), step);
  for (std::thread& worker : workers) worker.join();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  // The count is the number of multiples of stride below 2^32, rounded up.
  std::printf("%llu patterns, %llu mismatches, %.0f s\n",
              static_cast<unsigned long long>((kPatterns + stride - 1) / stride),
              static_cast<unsigned long long>(mismatches.load()), seconds.count());
  // Any mismatch makes the exit code 1.
  return mismatches.load() == 0 ? 0 : 1;
}
