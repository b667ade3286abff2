#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad/color.h"
#include "cad/scene_graph.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"
#include "dwg/entities/table_records.h"
#include "tests/support/bit_writer.h"

namespace testsupport {

// A palette colour as the drawing model stores a record's colour.
inline std::int32_t palette(std::int32_t index) {
  return static_cast<std::int32_t>(cad::aci_to_rgba(index));
}

// A non-graphic object from its type-specific data on, as the table-record
// decoders see it: main data, from R2007 on a string stream for its text,
// and a handle stream.
class RecordImage {
 public:
  RecordImage(dwg::DwgVersion version, std::int32_t type, std::uint64_t handle = 0x40)
      : features_(version), type_(type), handle_(handle) {}

  const dwg::VersionFeatures& features() const { return features_; }
  BitWriter& main() { return main_; }
  BitWriter& handles() { return handles_; }

  // A T: TV in the main data, TU in the string stream from R2007 on.
  void write_text(std::string_view text) {
    if (!features_.from_r2007) {
      main_.write_tv(text);
      return;
    }
    strings_.write_tu(std::u16string(text.begin(), text.end()));
  }

  // The table entry: name, then the flag bits (and before R2007 the xref
  // index) a record opens with.
  void write_entry(std::string_view name) {
    write_text(name);
    main_.write_b(false);
    if (!features_.from_r2007) main_.write_bs(0);
    main_.write_b(false);
  }

  // Frames what was written. `cut_main_bits` drops that many bits from the
  // end of the main data, as a truncated object would lack them.
  dwg::ObjectView view(std::uint64_t cut_main_bits = 0) {
    BitWriter body;
    const std::uint64_t main_bits = main_.bit_size();
    body.append_prefix(main_, main_bits > cut_main_bits ? main_bits - cut_main_bits : 0);
    if (features_.from_r2007 && strings_.bit_size() != 0) body.write_string_stream(strings_);
    const std::uint64_t handle_stream_start = body.bit_size();
    body.append(handles_);
    const std::uint64_t size_bits = body.bit_size();
    body.align_to_byte();
    bytes_ = body.bytes();
    dwg::PreparedObject framing;
    framing.size_bytes = bytes_.size();
    framing.size_bits = size_bits;
    framing.handle_stream_start = handle_stream_start;
    framing.handle_stream_bits = size_bits - handle_stream_start;
    framing.type = static_cast<std::uint16_t>(type_);
    return dwg::ObjectView(bytes_.data(), bytes_.size(), handle_, framing, features_.from_r2007);
  }

 private:
  dwg::VersionFeatures features_;
  std::int32_t type_;
  std::uint64_t handle_;
  BitWriter main_;
  BitWriter strings_;
  BitWriter handles_;
  std::vector<std::uint8_t> bytes_;
};

// A drawing and handle maps that table records are decoded into.
struct ParsedRecords {
  std::int32_t index = -1;  // the last record's
  cad::SceneGraph graph;
  dwg::TableHandles tables;
};

// Decodes the record of `image` into `out`, `cut_main_bits` cut off.
inline void parse_record(RecordImage& image, ParsedRecords& out, std::uint64_t cut_main_bits = 0) {
  const dwg::ObjectView object = image.view(cut_main_bits);
  dwg::BitReader reader = object.main_reader();
  out.index = dwg::parse_table_object(reader, object, out.graph, image.features(), out.tables);
}

}  // namespace testsupport
