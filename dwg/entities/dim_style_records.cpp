#include "dwg/entities/dim_style_records.h"

#include <cmath>
#include <optional>

#include "dwg/entities/table_record_fields.h"

namespace dwg {

namespace {

constexpr double kMaxDimensionValue = 1000000.0;

void skip_bs(BitReader& reader, int count) {
  for (int i = 0; i < count; ++i) reader.read_bs();
}
void skip_b(BitReader& reader, int count) {
  for (int i = 0; i < count; ++i) reader.read_b();
}

// A size of the style: finite and within 0..1e6, else nothing.
std::optional<float> read_size(BitReader& reader) {
  const double value = reader.read_bd();
  if (!std::isfinite(value) || value < 0.0 || value > kMaxDimensionValue) return std::nullopt;
  return static_cast<float>(value);
}

// Replaces `field` by a read size that is above 0 (or 0 itself when
// `zero_allowed`).
void read_size_into(BitReader& reader, float& field, bool zero_allowed) {
  const std::optional<float> value = read_size(reader);
  if (value && (*value > 0.0f || zero_allowed)) field = *value;
}

// DIMPOST to DIMTM; from R2007 on the fixed extension length, the jog angle
// and the text fill.
void read_sizes(BitReader& reader, const VersionFeatures& version, cad::TextStyle& style) {
  reader.read_text();  // DIMPOST
  reader.read_text();  // DIMAPOST
  read_size_into(reader, style.dim_scale, false);
  read_size_into(reader, style.dim_arrow_size, false);
  read_size_into(reader, style.dim_extension_offset, true);
  reader.read_bd();  // DIMDLI
  read_size_into(reader, style.dim_extension_extend, true);
  skip_bd(reader, 4);  // DIMRND, DIMDLE, DIMTP, DIMTM
  if (version.from_r2007) {
    skip_bd(reader, 2);  // DIMFXL, DIMJOGANG
    reader.read_bs();    // DIMTFILL
    reader.read_cmc(version.version);
  }
}

// DIMTOL to DIMSOXD, with the text height and the linear factor.
void read_text_settings(BitReader& reader, const VersionFeatures& version, cad::TextStyle& style) {
  skip_b(reader, 6);                         // DIMTOL, DIMLIM, DIMTIH, DIMTOH, DIMSE1, DIMSE2
  skip_bs(reader, 3);                        // DIMTAD, DIMZIN, DIMAZIN
  if (version.from_r2007) reader.read_bs();  // DIMARCSYM
  read_size_into(reader, style.dim_text_height, false);
  skip_bd(reader, 3);  // DIMCEN, DIMTSZ, DIMALTF
  read_size_into(reader, style.dim_linear_factor, false);
  skip_bd(reader, 4);  // DIMTVP, DIMTFAC, DIMGAP, DIMALTRND
  reader.read_b();     // DIMALT
  reader.read_bs();    // DIMALTD
  skip_b(reader, 4);   // DIMTOFL, DIMSAH, DIMTIX, DIMSOXD
}

// Dimension line, extension line and text colours; then the unit and
// placement settings up to the lineweights, read past.
void read_colors_and_units(BitReader& reader, const VersionFeatures& version,
                           cad::TextStyle& style) {
  for (std::int32_t& color : style.dimension_colors) {
    color = cmc_rgba(reader.read_cmc(version.version), version);
  }
  skip_bs(reader, 11);                      // DIMADEC .. DIMJUST
  skip_b(reader, 2);                        // DIMSD1, DIMSD2
  skip_bs(reader, 4);                       // DIMTOLJ, DIMTZIN, DIMALTZ, DIMALTTZ
  reader.read_b();                          // DIMUPT
  reader.read_bs();                         // DIMATFIT
  if (version.from_r2007) reader.read_b();  // DIMFXLON
  if (version.from_r2010) {
    reader.read_b();     // DIMTXTDIRECTION
    reader.read_bd();    // DIMALTMZF
    reader.read_text();  // DIMALTMZS
    reader.read_bd();    // DIMMZF
    reader.read_text();  // DIMMZS
  }
  skip_bs(reader, 2);  // DIMLWD, DIMLWE
}

}  // namespace

std::int32_t parse_dim_style(BitReader& reader, cad::EntitySink& sink,
                             const VersionFeatures& version) {
  cad::TextStyle style;
  style.is_dimension_style = true;
  style.name = read_table_entry_name(reader, version);
  if (version.from_r2000) {
    read_sizes(reader, version, style);
    read_text_settings(reader, version, style);
    read_colors_and_units(reader, version, style);
    reader.read_b();  // unknown
  }
  if (reader.has_error()) return -1;
  return sink.add_text_style(std::move(style));
}

}  // namespace dwg
