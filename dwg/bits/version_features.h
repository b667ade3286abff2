#pragma once

#include "dwg/bits/dwg_version.h"

namespace dwg {

// What a version's objects look like, computed once per parse.
struct VersionFeatures {
  constexpr explicit VersionFeatures(DwgVersion v = DwgVersion::unknown)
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
        from_r2013(v >= DwgVersion::r2013) {}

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
};

}  // namespace dwg
