/*
 * Re-reads one object of a loaded drawing the way the object loop does. It finds the object's
 * offset, frames it, reads its prologue and entity common data, runs the entity decoder, then
 * reads its handles. The result keeps the positions where decoding and each data region stopped,
 * so tests can compare them. A failure at any step before decoding gives null.
 */
#include "tests/support/object_decode.h"

#include <vector>

#include "dwg/container/object_view.h"
#include "dwg/entities/decode_context.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/objects/common_entity_data.h"
#include "dwg/objects/entity_handles.h"
#include "dwg/objects/object_prologue.h"

namespace testsupport {

std::unique_ptr<DecodedObject> decode_object(dwg::DwgParser& parser, std::uint64_t handle) {
  const auto offset = parser.sections.handle_offsets.find(handle);
  // A handle that is not in the object map gives null.
  if (offset == parser.sections.handle_offsets.end()) return nullptr;
  const std::vector<std::uint8_t>& data = parser.sections.object_data;
  const dwg::VersionFeatures& version = parser.features;
  dwg::PreparedObject framing;
  // Framing is lenient; any result other than none still gives null.
  if (parser.prepare_object(data.data(), data.size(), version.from_r2010, offset->second, framing,
                            dwg::kLenientFraming) != dwg::FramingError::none) {
    return nullptr;
  }
  dwg::ObjectView object(data.data(), data.size(), handle, framing, version.from_r2007);
  dwg::BitReader main = object.main_reader();
  const dwg::ObjectPrologue prologue(version, data.size());
  cad::Entity tmpl;
  tmpl.handle = handle;
  dwg::EntityHandleLayout layout;
  // The reads run in order and stop at the first failure, since each one starts where the one
  // before it stopped.
  if (!prologue.read_type_fields(main, true, object) || !prologue.read_rest(main, true) ||
      !dwg::read_entity_common(version, main, true, tmpl, layout)) {
    return nullptr;
  }
  auto decoded = std::make_unique<DecodedObject>();
  decoded->type = object.type();
  const auto found = parser.sections.classes_by_number.find(object.type());
  // Types that are not in the class list pass a null class name.
  const char* class_name =
      found != parser.sections.classes_by_number.end() ? found->second.dxf_name.c_str() : nullptr;
  dwg::ParseContext& context = decoded->context;
  dwg::DecodeContext decode{version, decoded->graph, context.dispatch, context.polylines};
  // The entity decoder starts at the bit where the common data ended.
  dwg::BitReader reader = object.entity_reader(main.position());
  dwg::EntityDecoder::decode_entity(reader, object.type(), tmpl, class_name, decode);
  decoded->decoder_end = reader.position();
  decoded->handle_stream_start = object.handle_stream_start();
  // From R2007, without a string stream, the one flag bit before the handle stream is not main
  // data; a handle stream at bit 800 gives an end of 799.
  const std::uint64_t flag_bits = version.from_r2007 ? 1 : 0;
  decoded->main_data_end = framing.has_string_stream ? framing.string_stream_pos
                                                     : object.handle_stream_start() - flag_bits;
  // Handles go into this object's own graph and context, not the parser's.
  dwg::read_entity_handles(parser, context, object, decoded->graph, 0, reader.position(), layout);
  return decoded;
}

}  // namespace testsupport
