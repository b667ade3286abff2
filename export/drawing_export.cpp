#include "export/drawing_export.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "export/coordinate_format.h"
#include "export/geojson_writer.h"

namespace dwg {

namespace {

constexpr std::string_view kR2000Version = "R2000/AC1015";
constexpr std::size_t kOutputBufferBytes = 1 << 20;

// A file buffer that copies every write that fits into its buffer; libstdc++'s
// own hands each write of 1 KiB or more straight to the system, and most
// feature lines of circles and arcs are longer.
class OutputFileBuffer : public std::filebuf {
 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (count > epptr() - pptr()) return std::filebuf::xsputn(data, count);
    std::memcpy(pptr(), data, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
};

// Entities that stand for a block when it is inserted; never written at the top level.
std::vector<bool> block_member_set(const GeoJsonWriter& writer, std::size_t entity_count) {
  std::vector<bool> members(entity_count, false);
  for (const std::vector<std::int32_t>& block : writer.block_members()) {
    for (const std::int32_t index : block) {
      if (index >= 0 && static_cast<std::size_t>(index) < entity_count) members[index] = true;
    }
  }
  return members;
}

// Graphic objects the decoders could not turn into entities.
std::int32_t decode_failures(const cad::SceneGraph& graph) {
  std::int64_t sum = 0;
  for (const cad::Diagnostic& diagnostic : graph.diagnostics()) {
    if (diagnostic.code == "dwg_entity_decode_failed" && diagnostic.count >= 1) {
      sum += diagnostic.count;
    }
  }
  return sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

// A block member outside every inserted block is written only for R2000,
// whose model-space entities may sit in no block's member list.
bool written_at_top_level(const cad::Entity& entity, const std::string& version_name) {
  if (!entity.in_block || entity.insert() != nullptr) return true;
  return version_name == kR2000Version && entity.space == cad::kModelSpace;
}

// True when the parse succeeded; otherwise its reason goes to `error`.
bool parsed(const DwgStatus& status, std::string& error) {
  if (status.ok()) return true;
  error = status.message.empty() ? "Cannot read DWG drawing" : status.message;
  return false;
}

}  // namespace

std::int32_t write_features(const cad::SceneGraph& graph, std::ostream& out, std::int32_t& skipped,
                            std::string& error) {
  GeoJsonWriter writer(graph, out);
  const std::vector<bool> members = block_member_set(writer, graph.entities().size());
  writer.add_skipped(decode_failures(graph));
  const std::string& version_name = graph.drawing_info().version_name;
  for (std::size_t i = 0; i < graph.entities().size(); ++i) {
    if (i < members.size() && members[i]) continue;
    if (!written_at_top_level(graph.entities()[i], version_name)) continue;
    try {
      writer.write_entity(static_cast<std::int32_t>(i), AffineTransform{}, 0, nullptr, false);
    } catch (const InvalidCoordinate&) {
      writer.add_skipped(1);
    }
  }
  out.flush();
  if (!out) {
    error = "Cannot finish converted drawing";
    return -1;
  }
  skipped = writer.skipped();
  return writer.features_written();
}

std::int32_t export_drawing(const char* input_path, const char* output_path, std::int32_t& skipped,
                            std::string& error) {
  cad::SceneGraph graph;
  // The parser's sections and maps are not needed once the drawing is built.
  if (!parsed(DwgParser().load_file(input_path, graph), error)) return -1;
  // Left uninitialised: a small drawing touches only the first pages.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kOutputBufferBytes);
  OutputFileBuffer file;
  file.pubsetbuf(buffer.get(), static_cast<std::streamsize>(kOutputBufferBytes));
  if (file.open(output_path, std::ios::binary | std::ios::out | std::ios::trunc) == nullptr) {
    error = "Cannot create converted drawing";
    return -1;
  }
  std::ostream out(&file);
  return write_features(graph, out, skipped, error);
}

std::int32_t export_image(const std::uint8_t* data, std::uint64_t size, std::ostream& out,
                          std::int32_t& skipped, std::string& error) {
  cad::SceneGraph graph;
  if (!parsed(DwgParser().parse(data, size, graph), error)) return -1;
  return write_features(graph, out, skipped, error);
}

}  // namespace dwg
