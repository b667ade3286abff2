/*
 * Enforces HeapLimit through sanitizer allocation hooks installed during static initialisation.
 * Every allocation adds its size to live_bytes, and every free of a block the sanitizer allocator
 * owns subtracts that block's allocated size. While armed, an allocation that leaves live_bytes
 * more than bound above baseline reports to stderr and aborts. The constructor stores bound and
 * baseline before arming, and the destructor disarms, so only allocations made while a HeapLimit
 * lives are checked.
 */
#include "tests/fuzz/heap_limit.h"

#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

constexpr std::int64_t kSizeFactor = 10;
// 64 shifted left by 20 is 67,108,864 bytes, the 64 MiB slack.
constexpr std::int64_t kSlackBytes = std::int64_t{64} << 20;

// Heap bytes allocated less those freed since the hooks were installed;
// memory allocated before them and freed after makes it drift, which the
// difference to `baseline` cancels.
std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> baseline{0};
std::atomic<std::int64_t> bound{0};
std::atomic<bool> armed{false};

[[noreturn]] void exceed(std::int64_t held) {
  // Disarming first keeps any allocation made while reporting from entering exceed again.
  armed.store(false);
  char text[200];
  const int length = std::snprintf(
      text, sizeof text,
      "==heap limit== the input holds %lld heap bytes more than before it, above its bound of "
      "%lld (10 x its size + 64 MiB)\n",
      static_cast<long long>(held), static_cast<long long>(bound.load()));
  if (length > 0) {
    // Writes straight to the stderr descriptor from a stack buffer; the result is ignored because
    // the process aborts next.
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, text, static_cast<size_t>(length));
  }
  std::abort();
}

void on_malloc(const volatile void*, std::size_t size) {
  const std::int64_t live =
      live_bytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
      static_cast<std::int64_t>(size);
  // Counting happens before the armed check so live_bytes stays balanced against frees even while
  // no limit is active.
  if (!armed.load(std::memory_order_acquire)) return;
  const std::int64_t held = live - baseline.load(std::memory_order_relaxed);
  if (held > bound.load(std::memory_order_relaxed)) exceed(held);
}

void on_free(const volatile void* pointer) {
  const void* block = const_cast<const void*>(pointer);
  // Only blocks the sanitizer allocator reports as its own are subtracted, using their allocated
  // size.
  if (block == nullptr || __sanitizer_get_ownership(block) == 0) return;
  live_bytes.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)),
                       std::memory_order_relaxed);
}

const bool hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;

}  // namespace

HeapLimit::HeapLimit(std::size_t input_size) {
  // Aborts when the hooks did not install, so a run can never pass without the limit in force.
  if (!hooks_installed) std::abort();
  // A 1,000-byte input gives a bound of 10,000 + 67,108,864 bytes.
  bound.store(static_cast<std::int64_t>(input_size) * kSizeFactor + kSlackBytes,
              std::memory_order_relaxed);
  baseline.store(live_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // The release store comes after bound and baseline are set, pairing with the acquire load in
  // on_malloc.
  armed.store(true, std::memory_order_release);
}

HeapLimit::~HeapLimit() {
  armed.store(false, std::memory_order_release);
}

}  // namespace fuzz
