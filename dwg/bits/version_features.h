#pragma once

#include <cstdint>

#include "dwg/bits/dwg_version.h"

namespace dwg {

// A maintenance version above every one a file header holds: features
// computed without the file's are those of the version's later saves.
inline constexpr std::uint8_t kLatestMaintenance = 0xFF;

// What a version's objects look like, computed once per parse.
struct VersionFeatures {
  // `maintenance`: the maintenance version of the file header.
  constexpr explicit VersionFeatures(DwgVersion v = DwgVersion::unknown,
                                     std::uint8_t maintenance = kLatestMaintenance)
      : version(v),
        r14(v == DwgVersion::r14),
        r2000(v == DwgVersion::r2000),
        r2004(v == DwgVersion::r2004),
        r2007(v == DwgVersion::r2007),
        up_to_r2000(v <= DwgVersion::r2000),
        up_to_r2004(v <= DwgVersion::r2004),
        from_r2000(v >= DwgVersion::r2000),
        from_r2004(v >= DwgVersion::r2004),
        from_r2007(v >= DwgVersion::r2007),
        from_r2010(v >= DwgVersion::r2010),
        from_r2013(v >= DwgVersion::r2013),
        section_size_high_word(from_r2013 || (v == DwgVersion::r2010 && maintenance >= 3)) {}

  DwgVersion version;
  // Exactly this version.
  bool r14;
  bool r2000;
  bool r2004;
  bool r2007;
  // This version or earlier (R14 included).
  bool up_to_r2000;
  bool up_to_r2004;
  // This version or later: R2007 adds UTF-16 text and the string stream,
  // R2010 the object type as OT and the handle-stream size field.
  bool from_r2000;
  bool from_r2004;
  bool from_r2007;
  bool from_r2010;
  bool from_r2013;
  // The classes and header-variables sections hold a high word of their
  // size before the main data's bit count: R2013 on, and R2010 from
  // maintenance version 3 (saves of maintenance version 2 have none).
  bool section_size_high_word;
};

}  // namespace dwg
