#pragma once

#include <cstdint>
#include <string>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"

namespace dwg {

// The fields of a multiline text as stored, up to its line spacing.
struct MTextFields {
  Vec3d insertion;
  Vec3d extrusion;
  Vec3d direction;
  double rect_width = 0.0;
  double rect_height = 0.0;
  double height = 0.0;
  std::uint16_t attachment = 0;
  std::uint16_t drawing_direction = 0;
  std::string text;
  std::uint16_t line_spacing_style = 0;
  double line_spacing_factor = 1.0;
};

// MTEXT data, also embedded in the multiline attributes of R2018.
MTextFields read_mtext_fields(BitReader& reader, const VersionFeatures& version);

}  // namespace dwg
