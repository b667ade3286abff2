/*
 * Scans a raw byte buffer for values that look like data: pairs of little-endian doubles that pass
 * a coordinate test, runs of printable ASCII, and small 2- and 4-byte integers from 1 to 99. Each
 * scan moves one byte at a time, except the two-byte string pass, so reported values may overlap,
 * and each stops once its cap is reached. The two string passes share one StringRuns, so their cap
 * counts the strings of both passes together.
 */
#include "dwg/container/raw_probes.h"

#include <cmath>
#include <cstring>

namespace dwg {

namespace {

constexpr double kMaxCoordinate = 1e7;
constexpr std::uint64_t kPairBytes = 16;
constexpr std::uint32_t kMaxSmallInteger = 99;

std::uint64_t read_le(const std::uint8_t* bytes, unsigned width) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return value;
}

double read_double(const std::uint8_t* bytes) {
  const std::uint64_t raw = read_le(bytes, 8);
  double value = 0.0;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

bool plausible_pair(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (std::fabs(x) > kMaxCoordinate || std::fabs(y) > kMaxCoordinate) return false;
  // A pair with both magnitudes below 1 is rejected, so zeros and tiny noise never count; for
  // example (0.5, 2.0) passes but (0.5, 0.5) fails.
  return std::fabs(x) >= 1.0 || std::fabs(y) >= 1.0;
}

// Calls add(offset, x, y) for each plausible pair until `cap` are taken.
template <typename Add>
void scan_pairs(const std::uint8_t* data, std::uint64_t size, std::uint64_t cap, Add add) {
  if (size < kPairBytes) return;
  std::uint64_t taken = 0;
  // Overlapping windows are tested, so pairs found at offsets i and i+1 may both be reported.
  for (std::uint64_t i = 0; i + kPairBytes <= size && taken < cap; ++i) {
    const double x = read_double(data + i);
    const double y = read_double(data + i + 8);
    if (!plausible_pair(x, y)) continue;
    add(i, x, y);
    ++taken;
  }
}

bool is_printable(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x7E;
}

// The run being collected by one pass of probe_strings.
class StringRuns {
 public:
  StringRuns(std::uint64_t cap, std::uint64_t min_length) : cap_(cap), min_length_(min_length) {}
  bool full() const { return result_.size() >= cap_; }
  void append(std::uint8_t byte) { run_.push_back(static_cast<char>(byte)); }
  void flush() {
    // A run shorter than min_length is dropped but still cleared, so the next printable byte
    // starts a fresh run.
    if (run_.size() >= min_length_ && !full()) result_.push_back(run_);
    run_.clear();
  }
  std::vector<std::string> take() { return std::move(result_); }

 private:
  std::uint64_t cap_;
  std::uint64_t min_length_;
  std::string run_;
  std::vector<std::string> result_;
};

void scan_integers(const std::uint8_t* data, std::uint64_t size, std::uint64_t cap,
                   std::uint8_t width, std::vector<SmallInteger>& out) {
  // With bytes 05 00 00 00, width 2 yields 5 at offset 0 and width 4 yields 5 again at the same
  // offset.
  for (std::uint64_t i = 0; i + width <= size && out.size() < cap; ++i) {
    const std::uint64_t value = read_le(data + i, width);
    if (value >= 1 && value <= kMaxSmallInteger) {
      out.push_back({i, static_cast<std::uint32_t>(value), width});
    }
  }
}

}  // namespace

std::vector<DoublePair> probe_double_pairs(const std::uint8_t* data, std::uint64_t size,
                                           std::uint64_t cap) {
  std::vector<DoublePair> out;
  scan_pairs(data, size, cap, [&](std::uint64_t, double x, double y) { out.push_back({x, y}); });
  return out;
}

std::vector<OffsetDoublePair> probe_double_pairs_at(const std::uint8_t* data, std::uint64_t size,
                                                    std::uint64_t cap) {
  std::vector<OffsetDoublePair> out;
  scan_pairs(data, size, cap, [&](std::uint64_t offset, double x, double y) {
    out.push_back({offset, x, y});
  });
  return out;
}

std::vector<std::string> probe_strings(const std::uint8_t* data, std::uint64_t size,
                                       std::uint64_t cap, std::uint64_t min_length) {
  StringRuns runs(cap, min_length);
  for (std::uint64_t i = 0; i < size && !runs.full(); ++i) {
    if (is_printable(data[i])) {
      runs.append(data[i]);
    } else {
      runs.flush();
    }
  }
  // Ends the last single-byte run here so that the two-byte pass does not extend it.
  runs.flush();
  // Only even offsets are read, taking a printable low byte followed by a zero high byte; an odd
  // last byte is never read.
  for (std::uint64_t i = 0; i + 1 < size && !runs.full(); i += 2) {
    if (data[i + 1] == 0 && is_printable(data[i])) {
      runs.append(data[i]);
    } else {
      runs.flush();
    }
  }
  runs.flush();
  return runs.take();
}

std::vector<SmallInteger> probe_small_integers(const std::uint8_t* data, std::uint64_t size,
                                               std::uint64_t cap) {
  std::vector<SmallInteger> out;
  scan_integers(data, size, cap, 2, out);
  // The 4-byte pass fills only the room the 2-byte pass left under the shared cap.
  scan_integers(data, size, cap, 4, out);
  return out;
}

}  // namespace dwg
