/*
 * Decodes BLOCK_HEADER, LAYOUT and SORTENTSTABLE objects by reading scalar fields from the main
 * data and references from the object's separate handle stream. To reach a given handle, the code
 * works out how many leading handles to skip (owner, reactors, extension dictionary) from counts
 * and flags in the common data. Results go into caller-owned maps, the post-process sink and the
 * pending references, not into return values. Every handle loop is capped and stops at the first
 * read error.
 */
#include "dwg/entities/table_objects.h"

#include <algorithm>
#include <string>

#include "dwg/bits/debug_log.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/table_record_fields.h"
#include "dwg/entities/table_records.h"

namespace dwg {

namespace {

// At most this many owned handles are read from one block header's stream.
constexpr std::uint32_t kMaxBlockHeaderHandles = 4096;
constexpr std::uint32_t kMaxLayoutHandles = 32;
constexpr std::uint32_t kMaxSortEntries = 65536;

// The same diagnostic is added for every LAYOUT that parse_layout cannot decode.
cad::Diagnostic layout_failure() {
  return cad::make_diagnostic(
      "dwg_layout_parse_failed", "Parse gap",
      "A DWG LAYOUT object was detected but its PlotSettings/Layout payload could not be decoded.",
      1);
}

// The block record of a LAYOUT: after owner, reactors and extension
// dictionary, from R2004 on its plot view, from R2007 on its visual style.
std::uint64_t layout_block_record(BitReader& common_data, const ObjectView& object,
                                  const VersionFeatures& version) {
  const std::uint32_t reactors = common_data.read_bl();
  const bool xdic_missing = version.from_r2004 && common_data.read_b();
  // Any problem yields 0, meaning no block record.
  if (common_data.has_error() || reactors > kMaxLayoutHandles || !object.handle_stream_usable()) {
    return 0;
  }
  // For example, R2007 with 2 reactors and an extension dictionary skips 1+2+1+1+1 = 6 handles,
  // and the seventh handle is the block record.
  const std::uint32_t before = 1 + reactors + (xdic_missing ? 0 : 1) +
                               (version.from_r2004 ? 1 : 0) + (version.from_r2007 ? 1 : 0);
  BitReader stream = object.handle_stream();
  for (std::uint32_t i = 0; i < before; ++i) stream.read_handle();
  const HandleRef block_record = stream.read_handle();
  return stream.has_error() ? 0 : resolve_handle_ref(object.handle(), block_record);
}

}  // namespace

BlockHeaderFields read_block_header_fields(BitReader& main, const VersionFeatures& version) {
  BlockHeaderFields fields;
  fields.name = read_table_entry_name(main, version);
  main.read_b();  // anonymous
  main.read_b();  // has attributes
  const bool xref = main.read_b();
  const bool xref_overlaid = main.read_b();
  fields.is_xref = xref || xref_overlaid;
  if (version.from_r2000) main.read_b();   // loaded
  if (version.from_r2004) main.read_bl();  // owned objects
  const double x = main.read_bd();
  const double y = main.read_bd();
  const double z = main.read_bd();
  // complete is true only when everything through the base point's z was read without error.
  fields.complete = !main.has_error();
  if (fields.complete)
    fields.base_point = {clamp_to_float(x), clamp_to_float(y), clamp_to_float(z)};
  return fields;
}

void read_block_header(BitReader& main, const ObjectView& object, const VersionFeatures& version,
                       BlockHeaderMaps& maps) {
  const std::uint64_t handle = object.handle();
  const BlockHeaderFields fields = read_block_header_fields(main, version);
  const std::string& name = fields.name;
  if (fields.is_xref) maps.xref_blocks[handle] = true;
  if (!name.empty()) maps.block_header_names[handle] = name;
  if (fields.complete) maps.blocks.block_base_points[handle] = fields.base_point;

  // The stream starts with the block control object, then the handles the
  // header owns: its BLOCK, entities and ENDBLK among them.
  std::uint32_t collected = 0;
  if (object.handle_stream_usable()) {
    BitReader stream = object.handle_stream();
    // This skips the block control handle so that only owned handles are mapped.
    stream.read_handle();
    // Null references are skipped, and the first read error ends the loop.
    for (std::uint32_t i = 0; i < kMaxBlockHeaderHandles; ++i) {
      const std::uint64_t owned = resolve_handle_ref(handle, stream.read_handle());
      if (stream.has_error()) break;
      if (owned == 0) continue;
      maps.blocks.block_header_by_owned_handle.set(owned, handle);
      ++collected;
    }
  }
  // Only the two space blocks print their collected count.
  if (name == "*Paper_Space" || name == "*Model_Space") {
    debug_log("[DWG BLOCK_HEADER handles] name='%s' handle=%llu collected=%u\n", name.c_str(),
              static_cast<unsigned long long>(handle), collected);
  }
}

void read_layout(const BitReader& main, BitReader common_data, const ObjectView& object,
                 const VersionFeatures& version, cad::PostProcessSink& sink,
                 PendingReferences& references) {
  const std::int32_t index = parse_layout(main, sink, version);
  if (index < 0) {
    sink.add_diagnostic(layout_failure());
    return;
  }
  // The index is checked against the sink's layout list before it is used.
  if (static_cast<std::size_t>(index) < sink.layouts().size()) {
    cad::Layout& layout = sink.layouts()[static_cast<std::size_t>(index)];
    layout.handle = object.handle();
    layout.block_record_handle = layout_block_record(common_data, object, version);
  }
  if (!object.handle_stream_usable()) return;
  BitReader stream = object.handle_stream();
  // The stream is read again from its start, so owner and reactor handles are kept too, up to 32
  // non-null ones.
  for (std::uint32_t i = 0; i < kMaxLayoutHandles; ++i) {
    const HandleRef ref = stream.read_handle();
    if (stream.has_error()) break;
    if (is_null_ref(ref)) continue;
    const std::uint64_t resolved = resolve_handle_ref(object.handle(), ref);
    if (resolved != 0) references.layout_handles[index].push_back(resolved);
  }
}

// A draw-order table keeps its sort handles in the main data and, after
// its owner, reactors, extension dictionary and block, the entity handles
// in its handle stream, one pair per entry.
void read_sort_table(BitReader& main, BitReader common_data, const ObjectView& object,
                     const VersionFeatures& version,
                     std::unordered_map<std::uint64_t, std::int32_t>& sort_keys) {
  const std::uint32_t reactors = common_data.read_bl();
  const bool xdic_missing = version.from_r2004 && common_data.read_b();
  // Counts above 65536 are cut down to the cap.
  const std::uint32_t count = std::min(main.read_bl(), kMaxSortEntries);
  if (main.has_error() || common_data.has_error() || !object.handle_stream_usable()) return;
  BitReader stream = object.handle_stream();
  stream.read_handle();  // owner
  for (std::uint32_t i = 0; i < reactors && !stream.has_error(); ++i) stream.read_handle();
  if (!xdic_missing) stream.read_handle();
  stream.read_handle();  // block
  for (std::uint32_t i = 0; i < count; ++i) {
    const HandleRef key = main.read_handle();
    const HandleRef entity = stream.read_handle();
    if (main.has_error() || stream.has_error()) return;
    const std::uint64_t resolved = resolve_handle_ref(object.handle(), entity);
    if (resolved != 0) {
      // The key is cut to its low 32 bits and then read as signed: 0x100000005 becomes 5, and
      // 0xFFFFFFFF becomes -1. An entity listed twice keeps its last key.
      sort_keys[resolved] = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value));
    }
  }
}

}  // namespace dwg
