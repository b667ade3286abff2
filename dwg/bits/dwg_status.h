#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace dwg {

// Status codes of a reading step.
inline constexpr std::int32_t kStatusOk = 0;
inline constexpr std::int32_t kStatusCannotOpen = 1;
inline constexpr std::int32_t kStatusUnreadable = 3;  // empty or unreadable file
// Too small, unsupported or invalid structure.
inline constexpr std::int32_t kStatusInvalidStructure = 6;
inline constexpr std::int32_t kStatusMissingData = 10;  // missing or undecodable data

// Result of one reading step: a status code and, on failure, its message.
struct DwgStatus {
  std::int32_t code = kStatusOk;
  std::string message;

  bool ok() const { return code == kStatusOk; }
};

inline DwgStatus make_status(std::int32_t code, std::string message) {
  return DwgStatus{code, std::move(message)};
}

}  // namespace dwg
