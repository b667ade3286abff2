#include "dwg/entities/linetype_records.h"

#include <cmath>

#include "dwg/entities/table_record_fields.h"

namespace dwg {

namespace {

// Dash lengths kept; the dash count is one byte.
constexpr std::uint32_t kMaxDashes = 32;
// Up to R2004 a text area of 256 bytes follows the dashes; from R2007 on one
// of 512 bytes, only when a dash draws text.
constexpr std::uint32_t kTextAreaBytes = 256;
constexpr std::uint32_t kTextAreaBytesR2007 = 512;
constexpr std::uint16_t kDashDrawsText = 0x2;

// One dash: its length, then its shape or text, read past. Whether the dash
// draws text.
bool read_dash(BitReader& reader, cad::Linetype& linetype) {
  const double length = reader.read_bd();
  reader.read_bs();  // shape number
  reader.read_rd();  // x offset
  reader.read_rd();  // y offset
  reader.read_bd();  // scale
  reader.read_bd();  // rotation
  const std::uint16_t shape_flags = reader.read_bs();
  if (linetype.dashes.size() < kMaxDashes) linetype.dashes.push_back(static_cast<float>(length));
  return (shape_flags & kDashDrawsText) != 0;
}

void skip_bytes(BitReader& reader, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) reader.read_rc();
}

bool all_finite(const std::vector<float>& values) {
  for (const float value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace

std::int32_t parse_linetype(BitReader& reader, cad::EntitySink& sink,
                            const VersionFeatures& version) {
  cad::Linetype linetype;
  linetype.name = read_table_entry_name(reader, version);
  linetype.description = reader.read_text();
  reader.read_bd();  // pattern length
  reader.read_rc();  // alignment
  const std::uint8_t dash_count = reader.read_rc();
  bool draws_text = false;
  for (std::uint32_t i = 0; i < dash_count && !reader.has_error(); ++i) {
    draws_text = read_dash(reader, linetype) || draws_text;
  }
  if (!version.from_r2007) {
    skip_bytes(reader, kTextAreaBytes);
  } else if (draws_text) {
    skip_bytes(reader, kTextAreaBytesR2007);
  }
  if (reader.has_error()) return -1;
  if (!all_finite(linetype.dashes)) linetype.dashes.clear();
  return sink.add_linetype(std::move(linetype));
}

}  // namespace dwg
