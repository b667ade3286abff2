#include <optional>
#include <string>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/table_objects.h"
#include "dwg/entities/table_records.h"
#include "dwg/objects/object_prologue.h"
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

  void run() {
    prescan_table_type(kTypeLinetype);
    prescan_table_type(kTypeLayer);
    prescan_block_headers();
    debug_log("[DWG] BLOCK_HEADER pre-scan: %zu names loaded, %zu base points\n", names_loaded_,
              base_points_.size());
    debug_log("[DWG] Pre-scan: %zu layer handles, %zu linetype handles, %zu block names loaded\n",
              parser_.tables.layer_handles.size(), parser_.tables.linetype_handles.size(),
              parser_.sections.block_header_names.size());
  }

 private:
  void prescan_table_type(std::int32_t wanted) {
    for (const auto& [handle, offset] : parser_.sections.handle_offsets) {
      std::optional<ScannedObject> scanned = scan(handle, offset, wanted);
      if (!scanned) continue;
      parse_table_object(scanned->reader, scanned->object, sink_, version_, parser_.tables);
    }
  }

  // Names and base points; the blocks' other handles wait for the loop.
  void prescan_block_headers() {
    for (const auto& [handle, offset] : parser_.sections.handle_offsets) {
      std::optional<ScannedObject> scanned = scan(handle, offset, kTypeBlockHeader);
      if (!scanned) continue;
      const BlockHeaderFields fields = read_block_header_fields(scanned->reader, version_);
      if (fields.name.empty()) continue;
      parser_.sections.block_header_names[handle] = fields.name;
      ++names_loaded_;
      if (fields.complete) base_points_[handle] = fields.base_point;
    }
  }

  // The object at `offset` when it frames, is of the wanted type and stores
  // a plausible main-data size; no recovery is tried.
  std::optional<ScannedObject> scan(std::uint64_t handle, std::uint64_t offset,
                                    std::int32_t wanted) const {
    // Most objects are of another type: their type code alone rules them out.
    const ObjectLocator* locator = parser_.locator.get();
    if (locator == nullptr ||
        locator->object_type(data_, size_, version_.from_r2010, offset) != wanted) {
      return std::nullopt;
    }
    PreparedObject framing;
    if (locator->prepare_object(data_, size_, version_.from_r2010, offset, framing, false, false) !=
        FramingError::none) {
      return std::nullopt;
    }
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
};

}  // namespace

void prescan_tables(DwgParser& parser, cad::EntitySink& sink, BlockMaps& blocks) {
  TablePrescan(parser, sink, blocks).run();
}

}  // namespace dwg
