/*
 * Maps the six-byte version tag at the start of a DWG file to a DwgVersion index, and an index to
 * its display name, through one table where position plus one is the enum value.
 */
#include "dwg/bits/dwg_version.h"

#include <array>
#include <cstring>
#include <string>

#include "dwg/bits/text_samples.h"

namespace dwg {

namespace {

constexpr std::size_t kVersionStringLength = 6;

struct VersionName {
  const char* tag;
  const char* display;
};

// Indexed by version - 1.
constexpr std::array<VersionName, 7> kVersions{{
    {"AC1014", "R14/AC1014"},
    {"AC1015", "R2000/AC1015"},
    {"AC1018", "R2004/AC1018"},
    {"AC1021", "R2007/AC1021"},
    {"AC1024", "R2010/AC1024"},
    {"AC1027", "R2013/AC1027"},
    {"AC1032", "R2018+/AC1032"},
}};

}  // namespace

const char* version_display_name(DwgVersion version) {
  const auto index = static_cast<std::size_t>(version);
  // Index 0 (unknown) and any value past the table both give "Unknown".
  if (index < 1 || index > kVersions.size()) return "Unknown";
  return kVersions[index - 1].display;
}

DwgStatus detect_dwg_version(const std::uint8_t* data, std::size_t size, DwgVersion& version) {
  if (data == nullptr || size < kVersionStringLength) {
    return make_status(kStatusInvalidStructure, "File too small for version string");
  }
  for (std::size_t i = 0; i < kVersions.size(); ++i) {
    if (std::memcmp(data, kVersions[i].tag, kVersionStringLength) == 0) {
      // Table position i is version i + 1, so AC1018 at position 2 gives r2004 (3).
      version = static_cast<DwgVersion>(i + 1);
      return {};
    }
  }
  const auto* chars = reinterpret_cast<const char*>(data);
  // The message shows the tag only up to its first NUL within the six bytes, so "AC" followed by
  // NUL reports just "AC".
  const void* nul = std::memchr(chars, '\0', kVersionStringLength);
  const std::size_t shown =
      nul == nullptr ? kVersionStringLength : static_cast<const char*>(nul) - chars;
  return make_status(kStatusInvalidStructure,
                     "Unsupported DWG version: " + escape_unprintable({chars, shown}));
}

}  // namespace dwg
