/*
 * Sends a table object to the parser for its type code and records which record index each object
 * handle became, so later records and entities can find them by handle.
 */
#include "dwg/entities/table_records.h"

#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/dim_style_records.h"
#include "dwg/entities/layer_records.h"
#include "dwg/entities/linetype_records.h"
#include "dwg/entities/style_records.h"
#include "dwg/entities/vport_records.h"

namespace dwg {

namespace {

void map_handle(HandleIndexMap& map, std::uint64_t handle, std::int32_t index) {
  // A failed record (-1) leaves the map untouched; a repeated handle takes the newer index.
  if (index >= 0) map[handle] = index;
}

}  // namespace

std::int32_t parse_table_object(BitReader& reader, const ObjectView& object, cad::EntitySink& sink,
                                const VersionFeatures& version, TableHandles& tables) {
  std::int32_t index = -1;
  switch (object.type()) {
    case kTypeLayer:
      // Layers find their linetype through linetype_handles, so only linetypes parsed before the
      // layer resolve.
      index = parse_layer(reader, object, sink, version, tables.linetype_handles);
      map_handle(tables.layer_handles, object.handle(), index);
      break;
    case kTypeLinetype:
      index = parse_linetype(reader, sink, version);
      map_handle(tables.linetype_handles, object.handle(), index);
      break;
    case kTypeStyle:
      index = parse_text_style(reader, sink, version);
      map_handle(tables.text_style_handles, object.handle(), index);
      // The style's index is stored in both maps, so a lookup in dim_style_handles also finds text
      // styles.
      map_handle(tables.dim_style_handles, object.handle(), index);
      break;
    case kTypeDimStyle:
      index = parse_dim_style(reader, sink, version);
      map_handle(tables.dim_style_handles, object.handle(), index);
      break;
    case kTypeVport:
      index = parse_active_vport(reader, sink, version);
      break;
    default:
      break;
  }
  return index;
}

}  // namespace dwg
