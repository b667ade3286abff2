#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/table_objects.h"
#include "dwg/entities/table_records.h"
#include "dwg/objects/object_prologue.h"
#include "dwg/objects/object_types.h"
#include "dwg/objects/parse_objects.h"

namespace dwg {

namespace {

// One object of the wanted type, its main reader after the common data.
struct ScannedObject {
  ObjectView object;
  BitReader reader;
};

class TablePrescan {
 public:
  TablePrescan(DwgParser& parser, cad::EntitySink& sink, BlockMaps& blocks)
      : parser_(parser),
        version_(parser.features),
        data_(parser.sections.object_data.data()),
        size_(parser.sections.object_data.size()),
        prologue_(parser.features, size_),
        sink_(sink),
        base_points_(blocks.block_base_points) {}

  MapCensus run() {
    collect_table_objects();
    for (const MapEntry& entry : linetypes_) read_table_object(entry);
    for (const MapEntry& entry : layers_) read_table_object(entry);
    for (const MapEntry& entry : block_headers_) read_block_header(entry);
    debug_log("[DWG] BLOCK_HEADER pre-scan: %zu names loaded, %zu base points\n", names_loaded_,
              base_points_.size());
    debug_log("[DWG] Pre-scan: %zu layer handles, %zu linetype handles, %zu block names loaded\n",
              parser_.tables.layer_handles.size(), parser_.tables.linetype_handles.size(),
              parser_.sections.block_header_names.size());
    return census_;
  }

 private:
  using MapEntry = std::pair<std::uint64_t, std::uint64_t>;  // handle, offset

  // One pass over the map: the entries of a wanted table's type, each list
  // in map order, and the census of the objects that frame.
  void collect_table_objects() {
    const ObjectLocator* locator = parser_.locator.get();
    if (locator == nullptr) return;
    for (const auto& [handle, offset] : parser_.sections.handle_offsets) {
      PreparedObject framing;
      if (!frame(handle, offset, framing, kTypeOnlyFraming)) continue;
      ++census_.objects;
      const std::int32_t type = framing.type;
      if (is_graphic_object(parser_.sections, type)) ++census_.graphic;
      if (type == kTypeLinetype) linetypes_.emplace_back(handle, offset);
      if (type == kTypeLayer) layers_.emplace_back(handle, offset);
      if (type == kTypeBlockHeader) block_headers_.emplace_back(handle, offset);
    }
  }

  // The object at `offset` framed, as the object loop reads it, with `handle`
  // as its own absolute handle.
  bool frame(std::uint64_t handle, std::uint64_t offset, PreparedObject& framing,
             FramingChecks checks = kLenientFraming) const {
    return parser_.locator->prepare_object(data_, size_, version_.from_r2010, offset, framing,
                                           checks) == FramingError::none &&
           is_own_handle(handle, framing.self_handle);
  }

  void read_table_object(const MapEntry& entry) {
    std::optional<ScannedObject> scanned = scan(entry.first, entry.second);
    if (!scanned) return;
    parse_table_object(scanned->reader, scanned->object, sink_, version_, parser_.tables);
  }

  // Names and base points; the blocks' other handles wait for the loop.
  void read_block_header(const MapEntry& entry) {
    std::optional<ScannedObject> scanned = scan(entry.first, entry.second);
    if (!scanned) return;
    const BlockHeaderFields fields = read_block_header_fields(scanned->reader, version_);
    if (fields.name.empty()) return;
    parser_.sections.block_header_names[entry.first] = fields.name;
    ++names_loaded_;
    if (fields.complete) base_points_[entry.first] = fields.base_point;
  }

  // The object at `offset` when it frames under its own handle and stores a
  // plausible main-data size; no recovery is tried.
  std::optional<ScannedObject> scan(std::uint64_t handle, std::uint64_t offset) const {
    PreparedObject framing;
    if (!frame(handle, offset, framing)) return std::nullopt;
    // Before R2010 the main-data size follows the type; R14 stores it later.
    if (!framing.framing_ok && !version_.from_r2010 && !version_.r14) return std::nullopt;
    ObjectView object(data_, size_, handle, framing, version_.from_r2007);
    std::optional<BitReader> reader = prologue_.read_to_object_data(object);
    if (!reader) return std::nullopt;
    return ScannedObject{object, *reader};
  }

  DwgParser& parser_;
  const VersionFeatures& version_;
  const std::uint8_t* data_;
  std::uint64_t size_;
  ObjectPrologue prologue_;
  cad::EntitySink& sink_;
  std::unordered_map<std::uint64_t, cad::Point3f>& base_points_;
  std::size_t names_loaded_ = 0;
  MapCensus census_;
  std::vector<MapEntry> linetypes_;
  std::vector<MapEntry> layers_;
  std::vector<MapEntry> block_headers_;
};

}  // namespace

MapCensus prescan_tables(DwgParser& parser, cad::EntitySink& sink, BlockMaps& blocks) {
  return TablePrescan(parser, sink, blocks).run();
}

}  // namespace dwg
