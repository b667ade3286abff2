#include "export/drawing_export.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "export/block_members.h"
#include "export/file_identity.h"
#include "export/ordered_writing.h"
#include "export/saturating_count.h"

namespace dwg {

namespace {

constexpr std::size_t kOutputBufferBytes = 1 << 20;
constexpr std::streamsize kDirectWriteBytes = 64 << 10;

// A file buffer that copies every write below kDirectWriteBytes that fits
// into its buffer; libstdc++'s own hands each write of 1 KiB or more straight
// to the system, and most feature lines of circles and arcs are longer. The
// writer's blocks of many lines go to the system uncopied.
class OutputFileBuffer : public std::filebuf {
 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (count >= kDirectWriteBytes || count > epptr() - pptr()) {
      return std::filebuf::xsputn(data, count);
    }
    std::memcpy(pptr(), data, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
};

// Entities that stand for a block when it is inserted; never written at the top level.
std::vector<bool> block_member_set(const BlockMembers& block_members, std::size_t entity_count) {
  std::vector<bool> members(entity_count, false);
  for (const std::vector<std::int32_t>& block : block_members) {
    for (const std::int32_t index : block) {
      if (index >= 0 && static_cast<std::size_t>(index) < entity_count) members[index] = true;
    }
  }
  return members;
}

// A block member outside every inserted block is written only for R2000,
// whose model-space entities may sit in no block's member list.
bool written_at_top_level(const cad::Entity& entity, DwgVersion version) {
  if (!entity.in_block || entity.insert() != nullptr) return true;
  return version == DwgVersion::r2000 && entity.space == cad::kModelSpace;
}

}  // namespace

std::vector<std::int32_t> top_level_entities(const cad::SceneGraph& graph,
                                             const BlockMembers& block_members) {
  const std::vector<cad::Entity>& entities = graph.entities();
  const std::vector<bool> members = block_member_set(block_members, entities.size());
  const auto version = static_cast<DwgVersion>(graph.drawing_info().version_index);
  std::vector<std::int32_t> top;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (members[i] || !written_at_top_level(entities[i], version)) continue;
    top.push_back(static_cast<std::int32_t>(i));
  }
  return top;
}

namespace {

// True when the parse succeeded; otherwise its reason goes to `error`.
bool parsed(const DwgStatus& status, std::string& error) {
  if (status.ok()) return true;
  error = status.message.empty() ? "Cannot read DWG drawing" : status.message;
  return false;
}

}  // namespace

std::int32_t write_features(const cad::SceneGraph& graph, std::ostream& out, std::int32_t& skipped,
                            std::string& error, const WriteOptions& options) {
  auto write_counts = std::make_shared<const WriteCounts>(graph, compute_block_members(graph));
  const std::vector<std::int32_t> top = top_level_entities(graph, write_counts->block_members());
  const FeatureCounts counts = write_top_level(graph, std::move(write_counts), top, out, options);
  out.flush();
  if (!out) {
    error = "Cannot finish converted drawing";
    return -1;
  }
  // Nothing written from a damaged map is a failure, not an empty drawing.
  const cad::DrawingInfo& info = graph.drawing_info();
  if (counts.written == 0 && info.object_map_damaged) {
    error = "The object map of the drawing is damaged; no feature could be read";
    return -1;
  }
  skipped = counts.skipped;
  add_saturating(skipped, static_cast<std::int32_t>(std::min<std::uint64_t>(
                              info.unread_objects, std::numeric_limits<std::int32_t>::max())));
  return counts.written;
}

std::int32_t export_drawing(const char* input_path, const char* output_path, std::int32_t& skipped,
                            std::string& error) {
  // Refused before the parse, so that the call fails at once; the output,
  // truncated when opened, is opened only after the parse.
  if (same_file(input_path, output_path)) {
    error = "The output file is the drawing being read";
    return -1;
  }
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
  // The size as the parse read it; a file that cannot be asked has the least budget.
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(input_path, size_error);
  WriteOptions options;
  options.output_bytes = output_budget(size_error ? 0 : size);
  return write_features(graph, out, skipped, error, options);
}

std::int32_t export_image(const std::uint8_t* data, std::uint64_t size, std::ostream& out,
                          std::int32_t& skipped, std::string& error) {
  cad::SceneGraph graph;
  if (!parsed(DwgParser().parse(data, size, graph), error)) return -1;
  WriteOptions options;
  options.output_bytes = output_budget(size);
  return write_features(graph, out, skipped, error, options);
}

}  // namespace dwg
