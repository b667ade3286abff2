#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cad/scene_graph.h"

namespace fuzz {

// The input of the writer target: records, each an opcode byte (modulo 10)
// and its fields, read until the input ends; a field past the end reads as
// 0. Fields: u8, u16 (little-endian), a number (a selector byte: below 0xF0
// a u16 follows, a signed value in sixteenths; from 0xF0 on NaN, infinity,
// 1e30, 3e38, -3e38, else 0) and a text (a byte k: below 0xF0 the k % 32
// bytes that follow; from 0xF0 on a u16 length, at most 32768, and a byte
// the text repeats, while the input's long texts stay within 4 MiB).
//
// 0 layer: name, colour (u16 red and green, u8 blue).
// 1 block: name, base x and y.
// 2 to 9, entities, after a common part: u8 owner (0: the top level, else
//   a member of block (owner - 1) modulo the blocks), u8 layer (index - 1),
//   u8 flags (bit 0 hidden, bit 1 paper space, bit 2 colour by block), then
//   2 line: four numbers; 3 point: two; 4 circle: three (centre, radius);
//   5 arc: five (centre, radius, start, end); 6 polyline: u8 flags (bit 0
//   closed, bit 1 a range outside the point pool, bit 2 vertices repeated),
//   u8 vertices (modulo 65) as number pairs, with bit 2 a u8 r: the vertices
//   repeated to 1 + 2 r times as many, u8 bulges (modulo the vertices, at
//   most 64, + 1) as numbers; 7 hatch: u8
//   loops (modulo 5), each u8 points (modulo 17) as number pairs; 8 text:
//   text, u8 attribute (bit 0), tag; 9 insert: u8 block (index - 1), x, y,
//   scale, rotation, u16 rows, u16 columns, column and row spacing, u8
//   attributes (modulo 9), each tag, value, u8 visible (bit 0), u16 entity
//   (index + 2).
// At most 8 layers, 16 blocks and 256 entities are made.
void build_writer_scene(const std::uint8_t* data, std::size_t size, cad::SceneGraph& graph);

// Writes inputs of that layout, for the seeds.
class WriterInputBytes {
 public:
  enum Opcode : std::uint8_t {
    kLayer,
    kBlock,
    kLine,
    kPoint,
    kCircle,
    kArc,
    kPolyline,
    kHatch,
    kText,
    kInsert
  };

  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void u16(std::uint16_t value);
  void number(float value);  // a multiple of 1/16 within +-2048, or a special value
  void text(std::string_view text);
  void long_text(std::uint16_t length, char fill);
  // The opcode and common part of an entity.
  void entity(Opcode opcode, std::uint8_t owner, std::uint8_t layer, std::uint8_t flags = 0);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace fuzz
