/*
 * Reads the stored colour of one object by its handle. It finds the object's offset in the handle
 * map, frames the object leniently and checks that the framed object carries that handle. It then
 * reads past the prologue and takes the first field as a CMC colour.
 */
#include "dwg/objects/color_book.h"

#include "dwg/container/object_view.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/object_prologue.h"

namespace dwg {

std::optional<std::uint32_t> color_book_value(DwgParser& parser, std::uint64_t handle) {
  const auto mapped = parser.sections.handle_offsets.find(handle);
  if (mapped == parser.sections.handle_offsets.end()) return std::nullopt;
  const ByteVector& data = parser.sections.object_data;
  const VersionFeatures& version = parser.features;
  PreparedObject framing;
  if (parser.prepare_object(data.data(), data.size(), version.from_r2010, mapped->second, framing,
                            kLenientFraming) != FramingError::none ||
      !is_own_handle(handle, framing.self_handle)) {
    return std::nullopt;
  }
  ObjectView object(data.data(), data.size(), handle, framing, version.from_r2007);
  std::optional<BitReader> main = ObjectPrologue(version, data.size()).read_to_object_data(object);
  if (!main) return std::nullopt;
  const CmcColor color = main->read_cmc(version.version);
  // A colour without an RGB value gives nothing, as does truncated data.
  if (main->has_error() || !color.has_rgb) return std::nullopt;
  return color.rgb;
}

}  // namespace dwg
