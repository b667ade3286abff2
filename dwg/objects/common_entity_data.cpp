#include "dwg/objects/common_entity_data.h"

#include <cmath>

#include "dwg/bits/cmc_color.h"
#include "dwg/bits/lineweight.h"

namespace dwg {

namespace {

constexpr std::int32_t kByLayer = 256;
constexpr std::int32_t kLinetypeByHandle = -2;
constexpr std::int8_t kPlotStyleByHandle = -2;
constexpr std::int8_t kPlotStyleDictionaryDefault = -3;

}  // namespace

void set_true_color(cad::Entity& entity, std::uint32_t value) {
  if (color_method(value) != kColorMethodRgb) return;
  entity.true_color = {static_cast<std::uint8_t>(value >> 16),
                       static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value),
                       0xFF};
  entity.has_true_color = true;
}

namespace {

// R14: a plain BS; 0 is by block, 256 by layer.
void read_color_r14(BitReader& reader, cad::Entity& entity) {
  const std::int32_t c = reader.read_bs();
  entity.color_index = c > kByLayer ? kByLayer : c;
}

// The flags of an R2004+ colour word: 0x8000 a true colour follows, unless
// 0x4000 makes it a colour-book colour, whose DBCOLOR object the handle
// stream names; then 0x2000 a transparency follows.
void read_color_flags(BitReader& reader, std::uint16_t word, cad::Entity& entity,
                      EntityHandleLayout& layout) {
  if (word & 0x4000) {
    layout.color_book = true;
  } else if (word & 0x8000) {
    set_true_color(entity, reader.read_bl());
  }
  if (word & 0x2000) reader.read_bl();
}

// R2000 and R2004: a BS whose 16-bit form carries the true-colour flags.
void read_color_r2000(BitReader& reader, cad::Entity& entity, EntityHandleLayout& layout) {
  std::int32_t c = 0;
  if (reader.read_b()) {
    c = reader.read_b() ? kByLayer : 0;
  } else if (reader.read_b()) {
    c = reader.read_rc();
  } else {
    const std::uint16_t word = reader.read_rs();
    c = word & 0x1FF;
    read_color_flags(reader, word, entity, layout);
  }
  entity.color_index = c > kByLayer ? kByLayer : c;
}

// R2007 and later: a BS flag word and what its flags say follows.
void read_color_r2007(BitReader& reader, cad::Entity& entity, EntityHandleLayout& layout) {
  const std::uint16_t word = reader.read_bs();
  std::int32_t c = word & 0x1FF;
  read_color_flags(reader, word, entity, layout);
  if (!entity.has_true_color && c > kByLayer) c = 7;
  entity.color_index = c;
}

void read_linetype_scale(BitReader& reader, cad::Entity& entity) {
  const double scale = reader.read_bd();
  if (std::isfinite(scale) && scale > 0.0) entity.linetype_scale = static_cast<float>(scale);
}

void apply_linetype_flags(unsigned flags, cad::Entity& entity) {
  if (flags == 3) entity.linetype = kLinetypeByHandle;
}

void apply_plot_style_flags(unsigned flags, cad::Entity& entity) {
  if (flags == 1 || flags == 3) entity.plot_style = kPlotStyleByHandle;
  if (flags == 2) entity.plot_style = kPlotStyleDictionaryDefault;
}

// The stored byte indexes the standard lineweights; by layer, by block and
// default give 0.
void apply_lineweight(std::uint8_t index, cad::Entity& entity) {
  entity.lineweight = lineweight_mm(index);
}

void read_visibility(BitReader& reader, cad::Entity& entity) {
  entity.visible = reader.read_bs() == 0;
}

// R14 common data opens with an RL, the size of the main data in bits, which
// the object loop has already taken as the handle-stream start.
void read_common_r14(BitReader& reader, cad::Entity& entity, EntityHandleLayout& layout) {
  reader.read_rl();
  layout.entity_mode = reader.read_bits(2);
  layout.num_reactors = reader.read_bl();
  layout.linetype_by_layer = reader.read_b();
  layout.no_links = reader.read_b();
  read_color_r14(reader, entity);
  read_linetype_scale(reader, entity);
  read_visibility(reader, entity);
}

void read_common_r2000(BitReader& reader, const VersionFeatures& version, cad::Entity& entity,
                       EntityHandleLayout& layout) {
  layout.entity_mode = reader.read_bits(2);
  layout.num_reactors = reader.read_bl();
  const bool flag = reader.read_b();
  if (version.r2000) {
    layout.no_links = flag;
  } else {
    layout.xdic_missing = flag;
  }
  read_color_r2000(reader, entity, layout);
  read_linetype_scale(reader, entity);
  apply_linetype_flags(reader.read_bits(2), entity);
  apply_plot_style_flags(reader.read_bits(2), entity);
  read_visibility(reader, entity);
  apply_lineweight(reader.read_rc(), entity);
}

void read_common_r2007(BitReader& reader, const VersionFeatures& version, cad::Entity& entity,
                       EntityHandleLayout& layout) {
  layout.entity_mode = reader.read_bits(2);
  layout.num_reactors = reader.read_bl();
  layout.xdic_missing = reader.read_b();
  if (version.from_r2013) reader.read_b();
  read_color_r2007(reader, entity, layout);
  read_linetype_scale(reader, entity);
  apply_linetype_flags(reader.read_bits(2), entity);
  apply_plot_style_flags(reader.read_bits(2), entity);
  reader.read_bits(2);  // material flags
  reader.read_rc();     // shadow flags
  if (version.from_r2010) {
    for (int i = 0; i < 3; ++i) reader.read_b();
  }
  read_visibility(reader, entity);
  apply_lineweight(reader.read_rc(), entity);
}

}  // namespace

bool read_entity_common(const VersionFeatures& version, BitReader& reader, bool graphic,
                        cad::Entity& entity, EntityHandleLayout& layout) {
  if (!graphic) {
    reader.read_bl();
    if (version.from_r2004) reader.read_b();
    if (version.from_r2013) reader.read_b();
    return !reader.has_error();
  }
  if (!version.from_r2000) {
    read_common_r14(reader, entity, layout);
  } else if (version.up_to_r2004) {
    read_common_r2000(reader, version, entity, layout);
  } else {
    read_common_r2007(reader, version, entity, layout);
  }
  return !reader.has_error();
}

}  // namespace dwg
