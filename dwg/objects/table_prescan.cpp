#include <optional>
#include <string>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/table_records.h"
#include "dwg/objects/common_entity_data.h"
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
  TablePrescan(DwgParser& parser, cad::EntitySink& sink, HandleNameMap& names)
      : parser_(parser),
        version_(parser.features),
        data_(parser.sections.object_data.data()),
        size_(parser.sections.object_data.size()),
        prologue_(parser.features, size_),
        sink_(sink),
        names_(names) {}

  void run() {
    prescan_table_type(kTypeLinetype);
    prescan_table_type(kTypeLayer);
    prescan_block_headers();
    debug_log("[DWG] BLOCK_HEADER pre-scan: %zu names loaded, %zu reverse maps, map=%p size=%zu\n",
              names_loaded_, reverse_maps_, static_cast<const void*>(&names_), names_.size());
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

  void prescan_block_headers() {
    for (const auto& [handle, offset] : parser_.sections.handle_offsets) {
      std::optional<ScannedObject> scanned = scan(handle, offset, kTypeBlockHeader);
      if (!scanned) continue;
      std::string name = scanned->reader.read_text();
      if (name.empty() || scanned->reader.has_error()) continue;
      parser_.sections.block_header_names[handle] = name;
      ++names_loaded_;
      const ObjectView& object = scanned->object;
      const std::uint64_t start = object.handle_stream_start();
      if (start == 0 || start >= object.size_bits()) continue;
      BitReader stream = object.handle_stream();
      const std::uint64_t owner = resolve_handle_ref(handle, stream.read_handle());
      if (stream.has_error() || owner == 0 || owner == handle) continue;
      names_[owner] = std::move(name);
      ++reverse_maps_;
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
    ScannedObject scanned{ObjectView(data_, size_, handle, framing, version_.from_r2007),
                          BitReader(nullptr, 0)};
    scanned.reader = scanned.object.main_reader();
    bool r14_stream_found = true;
    cad::Entity unused;
    EntityHandleLayout layout;
    if (!prologue_.read_type_fields(scanned.reader, false, scanned.object, &r14_stream_found) ||
        !r14_stream_found || !prologue_.read_rest(scanned.reader, false) ||
        !read_entity_common(version_, scanned.reader, false, unused, layout)) {
      return std::nullopt;
    }
    return scanned;
  }

  DwgParser& parser_;
  const VersionFeatures& version_;
  const std::uint8_t* data_;
  std::uint64_t size_;
  ObjectPrologue prologue_;
  cad::EntitySink& sink_;
  HandleNameMap& names_;
  std::size_t names_loaded_ = 0;
  std::size_t reverse_maps_ = 0;
};

}  // namespace

void prescan_tables(DwgParser& parser, cad::EntitySink& sink, HandleNameMap& names) {
  TablePrescan(parser, sink, names).run();
}

}  // namespace dwg
