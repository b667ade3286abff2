#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace dwg {

// Result of one reading step: 0 success, 1 cannot open, 3 empty or unreadable,
// 6 too small / unsupported / invalid structure, 10 missing or undecodable data.
struct DwgStatus {
  std::int32_t code = 0;
  std::string message;

  bool ok() const { return code == 0; }
};

inline DwgStatus make_status(std::int32_t code, std::string message) {
  return DwgStatus{code, std::move(message)};
}

}  // namespace dwg
