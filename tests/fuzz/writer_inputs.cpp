/*
 * Turns fuzz input bytes into a cad::SceneGraph and encodes that same layout for hand-built seeds.
 * InputReader reads fields, reads 0 past the end, and caps the total length of long texts.
 * SceneBuilder reads one record per record() call and adds a layer, a block or an entity to the
 * graph according to its opcode. build_writer_scene repeats this until the input ends or the
 * entity cap is reached. The WriterInputBytes methods write each field so that InputReader decodes
 * it back.
 */
#include "tests/fuzz/writer_inputs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "cad/hatch_outline.h"

namespace fuzz {

namespace {

// The opcode byte is taken modulo this, so every byte value names a record.
constexpr std::uint8_t kOpcodes = 10;
// Selectors from here up pick kSpecial entries, and kind bytes from here up (kLongText) start a
// long text.
constexpr std::uint8_t kSpecialNumbers = 0xF0;
constexpr std::uint8_t kLongText = 0xF0;
constexpr std::size_t kShortText = 32;
constexpr std::uint16_t kMaxLongText = 32768;
// This is the total over all long texts in one input, not a per-text limit.
constexpr std::size_t kLongTextBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxLayers = 8;
constexpr std::size_t kMaxBlocks = 16;
constexpr std::size_t kMaxEntities = 256;
constexpr std::uint8_t kMaxVertices = 65;
// With a repeat byte r the vertices grow to 1 + 2r times as many, e.g. 12 vertices with r = 200
// become 4812.
constexpr std::size_t kVertexRepeatStep = 2;
constexpr std::uint8_t kMaxLoops = 5;
constexpr std::uint8_t kMaxLoopPoints = 17;
constexpr std::uint8_t kMaxLoopEdges = 9;
constexpr std::uint8_t kHatchEdgeKinds = 5;
constexpr std::uint8_t kMaxAttributes = 9;
// Plain numbers are signed sixteenths, e.g. u16 0x0018 is 24 / 16 = 1.5.
constexpr float kSixteenths = 16.0f;
// Far beyond the pool, so that the range lies outside it.
constexpr std::int32_t kOutsidePool = 1 << 30;

// Selector 0xF0 + i returns entry i, so 0xF0 to 0xF4 name these five values and 0xF5 to 0xFF read
// as 0.
const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 1e30f, 3e38f, -3e38f};

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool done() const { return pos_ >= size_; }
  // Past the end this returns 0 without advancing, so a truncated record still completes with zero
  // fields.
  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t u16() {
    const std::uint16_t low = u8();
    // The low byte is read into its own variable first, which fixes little-endian order: bytes
    // 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(low | u8() << 8);
  }
  float number() {
    const std::uint8_t selector = u8();
    // The range runs from -2048 to 2047.9375, e.g. u16 0xFFF0 becomes int16 -16, which is -1.0.
    if (selector < kSpecialNumbers) return static_cast<std::int16_t>(u16()) / kSixteenths;
    const std::size_t special = selector - kSpecialNumbers;
    return special < std::size(kSpecial) ? kSpecial[special] : 0.0f;
  }
  cad::Point3f point() {
    const float x = number();
    // x is read before y, and z is always 0.
    return {x, number(), 0};
  }
  std::string text() {
    const std::uint8_t kind = u8();
    if (kind < kLongText) {
      std::string text;
      // A kind byte takes kind % 32 bytes, e.g. 0x25 takes 5; the text stops early at the input's
      // end.
      for (std::size_t i = kind % kShortText; i > 0 && !done(); --i) {
        text.push_back(static_cast<char>(u8()));
      }
      return text;
    }
    // The length is taken modulo 32769, so it is at most 32768.
    std::size_t length = u16() % (kMaxLongText + 1u);
    const char fill = static_cast<char>(u8());
    // When the remaining budget is too small the text becomes empty, although the fill byte has
    // still been consumed; long_text_bytes_ never exceeds kLongTextBytes, so the subtraction
    // cannot wrap.
    if (length > kLongTextBytes - long_text_bytes_) length = 0;
    long_text_bytes_ += length;
    return std::string(length, fill);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t long_text_bytes_ = 0;
};

class SceneBuilder {
 public:
  SceneBuilder(InputReader& in, cad::SceneGraph& graph) : in_(in), graph_(graph) {}

  void record() {
    // Layers and blocks return here, and every other opcode is read as an entity.
    const auto opcode = static_cast<WriterInputBytes::Opcode>(in_.u8() % kOpcodes);
    if (opcode == WriterInputBytes::kLayer) return layer();
    if (opcode == WriterInputBytes::kBlock) return block();
    entity(opcode);
  }

 private:
  void layer() {
    cad::Layer layer;
    layer.name = in_.text();
    const std::uint32_t red_green = in_.u16();
    layer.color =
        static_cast<std::int32_t>(red_green | std::uint32_t{in_.u8()} << 16 | 0xFF000000u);
    // The fields are read even when the layer is dropped, so the records that follow keep their
    // positions.
    if (graph_.layers().size() < kMaxLayers) graph_.add_layer(std::move(layer));
  }

  void block() {
    cad::Block block;
    block.name = in_.text();
    block.base_point = in_.point();
    // The handle comes from the current block count, e.g. 0x100 for the first block; once
    // kMaxBlocks is reached the block is read and discarded.
    block.block_handle = 0x100 + graph_.blocks().size();
    if (graph_.blocks().size() < kMaxBlocks) graph_.add_block(std::move(block));
  }

  void entity(WriterInputBytes::Opcode opcode) {
    const std::uint8_t owner = in_.u8();
    cad::Entity entity;
    // The byte minus one is stored, so 0 gives -1.
    entity.layer = in_.u8() - 1;
    const std::uint8_t flags = in_.u8();
    entity.visible = (flags & 1) == 0;
    entity.space = (flags & 2) != 0 ? cad::kPaperSpace : cad::kModelSpace;
    entity.color_index = (flags & 4) != 0 ? 0 : 256;
    // Handles start at 1 and increase with each entity read.
    entity.handle = ++handles_;
    geometry(opcode, entity);
    const std::size_t blocks = graph_.blocks().size();
    // An owner of 0, or any owner when there are no blocks, puts the entity at the top level.
    // Otherwise it goes to block (owner - 1) modulo the block count, e.g. owner 5 with 3 blocks
    // gives block 1.
    if (owner == 0 || blocks == 0) {
      graph_.add_entity(std::move(entity));
      return;
    }
    cad::Block& block = graph_.blocks()[(owner - 1u) % blocks];
    entity.in_block = true;
    entity.owner_handle = block.block_handle;
    block.entity_indices.push_back(graph_.add_entity(std::move(entity)));
  }

  void geometry(WriterInputBytes::Opcode opcode, cad::Entity& entity) {
    switch (opcode) {
      case WriterInputBytes::kLine: {
        entity.type_code = 19;
        const cad::Point3f start = in_.point();
        entity.set_geometry<cad::GeometryKind::line>({start, in_.point()});
        break;
      }
      case WriterInputBytes::kPoint:
        entity.type_code = 27;
        entity.set_geometry<cad::GeometryKind::point>({in_.point()});
        break;
      case WriterInputBytes::kCircle: {
        entity.type_code = 18;
        cad::EllipseGeometry circle;
        circle.center = in_.point();
        circle.major_radius = in_.number();
        entity.set_geometry<cad::GeometryKind::circle>(circle);
        break;
      }
      case WriterInputBytes::kArc: {
        entity.type_code = 17;
        cad::ArcGeometry arc;
        arc.center = in_.point();
        arc.radius = in_.number();
        arc.start_angle = in_.number();
        arc.end_angle = in_.number();
        entity.set_geometry<cad::GeometryKind::arc>(arc);
        break;
      }
      case WriterInputBytes::kPolyline:
        entity.type_code = 77;
        entity.set_geometry<cad::GeometryKind::lw_polyline>(polyline());
        break;
      case WriterInputBytes::kHatch:
        entity.type_code = 78;
        entity.set_geometry<cad::GeometryKind::hatch>(hatch());
        break;
      case WriterInputBytes::kText:
        entity.type_code = 1;
        entity.set_geometry<cad::GeometryKind::text>(text());
        break;
      default:
        entity.type_code = 7;
        entity.set_geometry<cad::GeometryKind::insert>(insert());
        break;
    }
  }

  cad::PolylineGeometry polyline() {
    cad::PolylineGeometry polyline;
    const std::uint8_t flags = in_.u8();
    polyline.closed = (flags & 1) != 0;
    // The vertex count is the byte modulo 65, from 0 to 64.
    std::vector<cad::Point3f> vertices(in_.u8() % kMaxVertices);
    for (cad::Point3f& vertex : vertices) vertex = in_.point();
    // Repeated, the vertices make a feature of more points than a chunk.
    if ((flags & 4) != 0) {
      const std::size_t pattern = vertices.size();
      // Copies cycle through the first pattern vertices by i % pattern; with zero vertices the
      // list stays empty.
      vertices.resize(pattern * (1 + std::size_t{in_.u8()} * kVertexRepeatStep));
      for (std::size_t i = pattern; i < vertices.size(); ++i) vertices[i] = vertices[i % pattern];
    }
    // The bulge count is the byte modulo (min(vertices, 65) + 1), e.g. 4 vertices and a byte of 7
    // give 7 % 5 = 2 bulges.
    polyline.bulges.resize(in_.u8() % (std::min<std::size_t>(vertices.size(), kMaxVertices) + 1));
    for (float& bulge : polyline.bulges) bulge = in_.number();
    // The points enter the pool even when bit 1 then moves first_point to kOutsidePool.
    polyline.first_point = graph_.add_points(vertices.data(), vertices.size());
    polyline.point_count = static_cast<std::int32_t>(vertices.size());
    if ((flags & 2) != 0) polyline.first_point = kOutsidePool;
    return polyline;
  }

  cad::HatchGeometry hatch() {
    cad::HatchGeometry hatch;
    hatch.loops.resize(in_.u8() % kMaxLoops);
    std::vector<cad::Point3f> ring;
    for (cad::HatchLoop& loop : hatch.loops) {
      const std::uint8_t flags = in_.u8();
      loop.closed = true;
      loop.polyline = (flags & 1) != 0;
      loop.bulges = (flags & 2) != 0;
      loop.polyline_closed = (flags & 4) != 0;
      std::size_t values = 0;
      if (loop.polyline) {
        // The points byte is taken modulo 17, and each point takes as many values as
        // hatch_vertex_values gives for the loop's bulge setting.
        values = in_.u8() % kMaxLoopPoints * cad::hatch_vertex_values(loop.bulges);
      } else {
        loop.edges.resize(in_.u8() % kMaxLoopEdges);
        for (cad::HatchEdgeKind& kind : loop.edges) {
          kind = static_cast<cad::HatchEdgeKind>(in_.u8() % kHatchEdgeKinds);
          values += cad::hatch_edge_values(kind);
        }
      }
      // A short last edge or vertex is left out when the ring is made.
      loop.values.resize(values - in_.u8() % 2 * (values > 0));
      for (double& value : loop.values) value = in_.number();
      ring.clear();
      // The ring is cleared for each loop, so ring_points counts only this loop's points.
      loop.ring_points = static_cast<std::uint32_t>(cad::append_hatch_ring(hatch, loop, ring));
    }
    return hatch;
  }

  cad::TextGeometry text() {
    cad::TextGeometry text;
    text.insertion = in_.point();
    text.text = in_.text();
    text.is_attribute = (in_.u8() & 1) != 0;
    text.tag = in_.text();
    return text;
  }

  cad::InsertGeometry insert() {
    cad::InsertGeometry insert;
    // As with layers, a byte of 0 gives block index -1.
    insert.block_index = in_.u8() - 1;
    insert.insertion = in_.point();
    insert.scale_x = insert.scale_y = in_.number();
    insert.rotation = in_.number();
    insert.rows = in_.u16();
    insert.columns = in_.u16();
    insert.column_spacing = in_.number();
    insert.row_spacing = in_.number();
    insert.attributes.resize(in_.u8() % kMaxAttributes);
    for (cad::AttributeRef& attribute : insert.attributes) {
      attribute.tag = in_.text();
      attribute.value = in_.text();
      attribute.visible = (in_.u8() & 1) != 0;
      // Widening to int64 before subtracting makes u16 0 and 1 become -2 and -1 rather than
      // wrapping.
      attribute.entity_index = std::int64_t{in_.u16()} - 2;
    }
    return insert;
  }

  InputReader& in_;
  cad::SceneGraph& graph_;
  std::uint64_t handles_ = 0;
};

}  // namespace

// The loop stops at the input's end or at 256 entities. Layers and blocks past their caps are
// still read, so they use up bytes without adding anything.
void build_writer_scene(const std::uint8_t* data, std::size_t size, cad::SceneGraph& graph) {
  InputReader in(data, size);
  SceneBuilder builder(in, graph);
  while (!in.done() && graph.entities().size() < kMaxEntities) builder.record();
}

void WriterInputBytes::u16(std::uint16_t value) {
  u8(static_cast<std::uint8_t>(value));
  u8(static_cast<std::uint8_t>(value >> 8));
}

void WriterInputBytes::number(float value) {
  for (std::size_t i = 0; i < std::size(kSpecial); ++i) {
    const bool same = std::isnan(value) ? std::isnan(kSpecial[i]) : value == kSpecial[i];
    // A special value is written as its selector byte alone; NaN is matched with isnan because NaN
    // never compares equal.
    if (same) return u8(static_cast<std::uint8_t>(kSpecialNumbers + i));
  }
  u8(0);
  // Selector 0 is followed by the value times 16, rounded, e.g. 1.5 is written as 24.
  u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * kSixteenths))));
}

void WriterInputBytes::text(std::string_view text) {
  // Only size % 32 bytes are written, e.g. "Walls" writes the byte 5 and five characters; a
  // 40-byte text would keep its first 8.
  u8(static_cast<std::uint8_t>(text.size() % kShortText));
  for (std::size_t i = 0; i < text.size() % kShortText; ++i) u8(static_cast<std::uint8_t>(text[i]));
}

void WriterInputBytes::long_text(std::uint16_t length, char fill) {
  // The 0xF0 marker makes the reader take the long-text path, then read the u16 length and the
  // fill byte in this order.
  u8(kLongText);
  u16(length);
  u8(static_cast<std::uint8_t>(fill));
}

void WriterInputBytes::entity(Opcode opcode, std::uint8_t owner, std::uint8_t layer,
                              std::uint8_t flags) {
  u8(opcode);
  u8(owner);
  u8(layer);
  u8(flags);
}

}  // namespace fuzz
