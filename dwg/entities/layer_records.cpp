/*
 * Reads a LAYER table record and stores it in the sink. The name, the state flags and the CMC
 * colour are all read before anything is checked. A truncated read or a bad name returns -1 and
 * leaves the sink untouched. Otherwise the flags and colour are copied onto the layer and the
 * linetype is looked up through the handle map. `find_or_add_layer` followed by `set_layer` means
 * a second record with the same name overwrites the first at the same index.
 */
#include "dwg/entities/layer_records.h"

#include <string>

#include "dwg/bits/lineweight.h"
#include "dwg/entities/table_record_fields.h"

namespace dwg {

namespace {

// Owner, reactors, extension dictionary, xref block, plot style, material
// and linetype, with room for a few reactors.
constexpr std::uint32_t kMaxLayerHandles = 16;
// A name is rejected when it is empty or longer than 255 bytes.
constexpr std::uint32_t kMaxLayerNameBytes = 255;

// The layer state word; R14 stores the first four as single bits.
constexpr std::uint16_t kFrozen = 0x1;
constexpr std::uint16_t kOff = 0x2;
constexpr std::uint16_t kFrozenInNewViewports = 0x4;
constexpr std::uint16_t kLocked = 0x8;
constexpr std::uint16_t kPlotted = 0x10;
// The lineweight index sits in bits 5 to 9 of the state word. For example, 0x1B0 gives (0x1B0 >>
// 5) & 0x1F = 13 and also has the plotted bit 0x10 set.
constexpr unsigned kLineweightShift = 5;
constexpr unsigned kLineweightMask = 0x1F;

// Control bytes below 32 and DEL are rejected, along with the three-byte sequence searched for
// here. Bytes of 128 and above are allowed, so multi-byte names pass.
bool valid_layer_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxLayerNameBytes) return false;
  if (name.find("\xEF\xBF\xBD") != std::string::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return true;
}

std::uint16_t read_r14_flags(BitReader& reader) {
  // R14 has no plotted bit, so every R14 layer counts as plotted. Its lineweight bits stay zero,
  // so `lineweight_mm(0)` is what it gets.
  std::uint16_t flags = kPlotted;
  for (const std::uint16_t bit : {kFrozen, kOff, kFrozenInNewViewports, kLocked}) {
    if (reader.read_b()) flags |= bit;
  }
  return flags;
}

void apply_flags(std::uint16_t flags, cad::Layer& layer) {
  layer.frozen = (flags & kFrozen) != 0;
  layer.off = (flags & kOff) != 0;
  layer.frozen_in_new_viewports = (flags & kFrozenInNewViewports) != 0;
  layer.locked = (flags & kLocked) != 0;
  layer.plotted = (flags & kPlotted) != 0;
  layer.lineweight = lineweight_mm((flags >> kLineweightShift) & kLineweightMask);
}

}  // namespace

std::int32_t parse_layer(BitReader& reader, const ObjectView& object, cad::EntitySink& sink,
                         const VersionFeatures& version, const HandleIndexMap& linetype_handles) {
  cad::Layer layer;
  layer.name = read_table_entry_name(reader, version);
  const std::uint16_t flags = version.r14 ? read_r14_flags(reader) : reader.read_bs();
  const CmcColor color = reader.read_cmc(version.version);
  if (reader.has_error() || !valid_layer_name(layer.name)) return -1;
  apply_flags(flags, layer);
  layer.color = cmc_rgba(color, version);
  const std::int32_t linetype = find_mapped_handle(object, linetype_handles, kMaxLayerHandles);
  // When no handle is found (-1), the layer keeps its default linetype index.
  if (linetype >= 0) layer.linetype_index = linetype;
  const std::int32_t index = sink.find_or_add_layer(layer.name);
  sink.set_layer(index, layer);
  return index;
}

}  // namespace dwg
