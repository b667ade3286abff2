/*
 * Runs one DWG conversion. `load_file` reads a whole file into a buffer it owns, while `parse`
 * takes an image the caller keeps alive; both go through `parse_image`. `parse_image` detects the
 * version and sets the text code page for the rest of the call. It then decodes the container into
 * `sections` and runs the header-variable, class, auxiliary-section, object-map and object steps
 * in that order, returning the first failed status. When the object step succeeds, it copies
 * gathered sort keys onto entities and adds a layer "0" where entities were decoded but no layer
 * was. The framing and recovery methods forward to the locator that `parse_image` creates.
 */
#include "dwg/objects/dwg_parser.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "cad/huge_pages.h"
#include "dwg/bits/code_page.h"
#include "dwg/container/auxiliary_sections_report.h"
#include "dwg/container/classes_section.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/header_variables_probe.h"
#include "dwg/container/object_locator.h"
#include "dwg/container/object_map.h"
#include "dwg/container/unmapped_objects.h"
#include "dwg/post/post_process.h"

namespace dwg {

namespace {

// `parse_image` rejects smaller images, which also keeps the code-page bytes at 0x13 and 0x14
// inside the data.
constexpr std::uint64_t kMinFileSize = 256;
constexpr std::uint64_t kCodePageOffset = 0x13;

// R14 to R2004 name their code page in the file header; later versions store
// text as UTF-16 and use the default.
std::uint16_t drawing_code_page(const VersionFeatures& version, const std::uint8_t* data) {
  if (version.from_r2007) return kDefaultCodePage;
  // Little-endian: bytes 0x1E, 0x00 give 30.
  return static_cast<std::uint16_t>(data[kCodePageOffset] | (data[kCodePageOffset + 1] << 8));
}

void apply_sort_keys(const std::unordered_map<std::uint64_t, std::int32_t>& sort_keys,
                     cad::PostProcessSink& sink) {
  // Without keys there is no need to walk the entities.
  if (sort_keys.empty()) return;
  for (cad::Entity& entity : sink.entities()) {
    const auto found = sort_keys.find(entity.handle);
    // An entity whose handle has no key keeps its sort_key.
    if (found != sort_keys.end()) entity.sort_key = found->second;
  }
}

void add_default_layer(DwgVersion version, cad::PostProcessSink& sink) {
  // Only a drawing with at least one entity and an empty layer list gets the layer.
  if (sink.entity_count() == 0 || !sink.layers().empty()) return;
  cad::Layer layer;
  layer.name = "0";
  sink.add_layer(std::move(layer));
  sink.add_diagnostic(cad::make_diagnostic(
      "dwg_default_layer_synthesized", "Semantic gap",
      "DWG entities were decoded but no LAYER table entries were recovered; synthesized default "
      "layer 0 for stable rendering and layer metadata.",
      1, version_display_name(version), "LAYER"));
}

}  // namespace

DwgStatus DwgParser::load_file(const std::string& path, cad::PostProcessSink& sink) {
  // A directory opens as a stream on some systems but is no file to read.
  std::error_code error;
  std::ifstream in;
  // The error_code form does not throw; when it fails it returns false, so the open is tried and
  // its failure is reported.
  if (!std::filesystem::is_directory(path, error)) {
    // Opening at the end lets tellg give the file size.
    in.open(path, std::ios::binary | std::ios::ate);
  }
  if (!in.is_open()) return make_status(kStatusCannotOpen, "Cannot open DWG: " + path);
  const std::streamoff end = in.tellg();
  // tellg gives -1 when it fails and 0 for an empty file.
  if (end <= 0) return make_status(kStatusUnreadable, "DWG file is empty");
  // A vector, so that the container can keep its object data in it; its
  // zero fill is what first touches the pages, which the read would.
  const auto size = static_cast<std::size_t>(end);
  ByteVector bytes;
  bytes.reserve(size);
  cad::prepare_written_buffer(bytes.data(), size);
  bytes.resize(size);
  in.seekg(0);
  // A short read fails the stream, so a partly read file is never parsed.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), end)) {
    return make_status(kStatusUnreadable, "Failed to read DWG file");
  }
  in.close();
  // Passing the buffer lets the container keep object data in it; `parse_image` empties it after
  // the container is decoded.
  return parse_image(bytes.data(), size, sink, &bytes);
}

DwgStatus DwgParser::parse(const std::uint8_t* data, std::uint64_t size,
                           cad::PostProcessSink& sink) {
  return parse_image(data, size, sink, nullptr);
}

DwgStatus DwgParser::parse_image(const std::uint8_t* data, std::uint64_t size,
                                 cad::PostProcessSink& sink, ByteVector* owned) {
  if (data == nullptr || size < kMinFileSize)
    return make_status(kStatusInvalidStructure, "DWG data too small");
  DwgVersion detected = DwgVersion::unknown;
  DwgStatus status = detect_dwg_version(data, size, detected);
  if (!status.ok()) return status;
  set_version(detected);
  sink.drawing_info().version_name = version_display_name(version);
  sink.drawing_info().version_index = static_cast<std::uint8_t>(version);

  // The guard lives until `parse_image` returns, so each later step decodes text with this code
  // page.
  const CodePageGuard code_page(drawing_code_page(features, data));
  // The locator keeps the address of the member `sections` and is replaced on each parse.
  locator = std::make_unique<ObjectLocator>(version, &sections);

  // A container that fails, of any version, fails the conversion: an empty
  // drawing would pass a damaged file off as a converted one.
  DwgContainerReader container(version);
  // Null when called from `parse`, where the caller owns the image.
  container.image = owned;
  status = container.decode(data, size, sections);
  if (!status.ok()) return status;
  for (cad::Diagnostic& diagnostic : container.diagnostics) {
    sink.add_diagnostic(std::move(diagnostic));
  }
  // Every later step reads the sections; a file image of our own goes now.
  if (owned != nullptr) ByteVector().swap(*owned);
  file_size = size;
  // Counts a caller's image, which stays alive during the parse. A 1000-byte buffer from `parse`
  // gives 1000, while `load_file` gives 0 once its buffer is released.
  image_bytes = owned != nullptr ? 0 : size;

  // Each failed step returns at once, so the sink keeps what earlier steps added.
  status = probe_header_variables(sink);
  if (!status.ok()) return status;
  status = parse_classes(sink);
  if (!status.ok()) return status;
  // Returns nothing, so it never stops the parse.
  report_auxiliary_sections(sink);
  status = parse_object_map();
  if (!status.ok()) return status;
  status = parse_objects(sink);
  if (!status.ok()) return status;

  // Runs after the object loop, so every entity exists and sort keys gathered during it apply.
  apply_sort_keys(sort_keys, sink);
  add_default_layer(version, sink);
  return {};
}

DwgStatus DwgParser::probe_header_variables(cad::EntitySink& sink) {
  return dwg::probe_header_variables(version, sections, sink);
}

DwgStatus DwgParser::parse_classes(cad::EntitySink& sink) {
  return dwg::parse_classes(version, sections, sink);
}

void DwgParser::report_auxiliary_sections(cad::EntitySink& sink) {
  dwg::report_auxiliary_sections(version, sections, sink);
}

DwgStatus DwgParser::parse_object_map() {
  const DwgStatus status = dwg::parse_object_map(version, sections);
  // Unmapped objects are added only after a successful map and when a locator exists.
  if (status.ok() && locator != nullptr) add_unmapped_objects(*locator, sections);
  return status;
}

void DwgParser::post_process(ParseContext& context, cad::PostProcessSink& sink) {
  post_process_objects(*this, context, sink);
}

FramingError DwgParser::prepare_object(const std::uint8_t* data, std::uint64_t size,
                                       bool r2010_framing, std::uint64_t offset,
                                       PreparedObject& out, FramingChecks checks) const {
  // Without a locator, no offset can be framed.
  if (locator == nullptr) return FramingError::offset_out_of_range;
  return locator->prepare_object(data, size, r2010_framing, offset, out, checks);
}

bool DwgParser::recover_from_candidates(std::uint64_t handle, std::uint64_t failed_offset,
                                        const std::uint8_t* data, std::uint64_t size,
                                        bool r2010_framing, PreparedObject& out) const {
  return locator != nullptr &&
         locator->recover_from_candidates(handle, failed_offset, data, size, r2010_framing, out);
}

bool DwgParser::recover_object_offset(std::uint64_t handle, std::uint64_t failed_offset,
                                      const std::uint8_t* data, std::uint64_t size,
                                      bool r2010_framing, PreparedObject& out) {
  return locator != nullptr &&
         locator->recover_object_offset(handle, failed_offset, data, size, r2010_framing, out);
}

}  // namespace dwg
