// Drawing models for the writer target: nested inserts, grids with long
// names and attributes, cycles, and every kind of geometry.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/fuzz/seeds/seed_writers.h"
#include "tests/fuzz/writer_inputs.h"

namespace fuzz {

namespace {

using Input = WriterInputBytes;

struct Attribute {
  std::string tag;
  std::uint16_t value_length;  // a long value of that many bytes, or a short one when 0
  std::uint16_t entity;        // its entity index
};

void layer(Input& in, const std::string& name) {
  in.u8(Input::kLayer);
  in.text(name);
  in.u16(0x00FF);
  in.u8(0x80);
}

void block(Input& in, const std::string& name) {
  in.u8(Input::kBlock);
  in.text(name);
  in.number(0);
  in.number(0);
}

// An insert of block `inserted` in `owner` (0: the top level, else block
// owner - 1), a grid of `rows` x `columns` cells.
void insert(Input& in, std::uint8_t owner, std::uint8_t inserted, float x, std::uint16_t rows = 1,
            std::uint16_t columns = 1, const std::vector<Attribute>& attributes = {}) {
  in.entity(Input::kInsert, owner, 1, 4);
  in.u8(static_cast<std::uint8_t>(inserted + 1));
  in.number(x);
  in.number(0);
  in.number(1);
  in.number(0);
  in.u16(rows);
  in.u16(columns);
  in.number(10);
  in.number(10);
  in.u8(static_cast<std::uint8_t>(attributes.size()));
  for (const Attribute& attribute : attributes) {
    in.text(attribute.tag);
    if (attribute.value_length > 0) {
      in.long_text(attribute.value_length, 'v');
    } else {
      in.text("value");
    }
    in.u8(1);
    in.u16(static_cast<std::uint16_t>(attribute.entity + 2));
  }
}

void line(Input& in, std::uint8_t owner, float y = 0) {
  in.entity(Input::kLine, owner, 0);
  in.number(0);
  in.number(y);
  in.number(1);
  in.number(y + 1);
}

void attribute_text(Input& in, const std::string& tag) {
  in.entity(Input::kText, 0, 0);
  in.number(0);
  in.number(0);
  in.text("text");
  in.u8(1);
  in.text(tag);
}

// Seven blocks, each with four inserts of the next, the last one line.
Input nested_inserts() {
  Input in;
  layer(in, "Walls");
  for (int level = 0; level < 7; ++level) block(in, "N" + std::to_string(level));
  for (std::uint8_t level = 0; level < 6; ++level) {
    for (int k = 0; k < 4; ++k) insert(in, level + 1, level + 1, 10.0f * k);
  }
  line(in, 7);
  insert(in, 0, 0, 0);
  return in;
}

// A 1000 x 1000 grid of a block of one line, with a value of 32768 bytes.
Input grid_with_a_long_attribute() {
  Input in;
  layer(in, "Walls");
  block(in, "Mark");
  line(in, 1);
  attribute_text(in, "Note");
  insert(in, 0, 0, 0, 1000, 1000, {{"Note", 32768, 1}});
  return in;
}

// A 1000 x 1000 grid of a block of one line named with 32768 bytes.
Input grid_with_a_long_name() {
  Input in;
  layer(in, "Walls");
  in.u8(Input::kBlock);
  in.long_text(32768, 'b');
  in.number(0);
  in.number(0);
  line(in, 1);
  insert(in, 0, 0, 0, 1000, 1000);
  return in;
}

// Ping and Pong insert each other; Start inserts Ping. Ping also holds an
// arc, a circle, a bulged polyline, a hatch and a line beyond float32 once
// scaled; the inserts hold attributes of every kind.
Input cycles_and_geometry() {
  Input in;
  layer(in, "Walls");
  layer(in, "Doors");
  block(in, "Ping");
  block(in, "Pong");
  block(in, "Start");
  line(in, 1);
  insert(in, 1, 1, 0);
  line(in, 2, 3);
  insert(in, 2, 0, 5);
  insert(in, 3, 0, 10, 3, 2);
  in.entity(Input::kArc, 1, 0);
  for (const float value : {0.0f, 0.0f, 2.0f, 0.5f, 3.0f}) in.number(value);
  in.entity(Input::kCircle, 1, 2, 4);
  for (const float value : {1.0f, 1.0f, 0.5f}) in.number(value);
  in.entity(Input::kPolyline, 1, 0);
  in.u8(1);
  in.u8(4);
  for (const float value : {0.0f, 0.0f, 4.0f, 0.0f, 4.0f, 3.0f, 0.0f, 3.0f}) in.number(value);
  in.u8(2);
  in.number(0.5f);
  in.number(1.0f);
  in.entity(Input::kHatch, 1, 0);
  in.u8(2);
  in.u8(3);
  for (const float value : {0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 2.0f}) in.number(value);
  in.u8(1);
  in.number(7);
  in.number(7);
  in.entity(Input::kLine, 1, 0);
  in.number(3e38f);
  in.number(0);
  in.number(std::numeric_limits<float>::quiet_NaN());
  in.number(0);
  attribute_text(in, "Room");
  insert(in, 0, 2, 0, 1, 1, {{"Room", 0, 10}, {"cadLayer", 0, 2}, {"Far", 0, 999}});
  insert(in, 0, 0, 20, 2, 2, {{"Room", 0, 10}});
  return in;
}

// 250 entities of every kind spread over the top level and six blocks that
// insert one another, for inputs of a few kilobytes.
Input many_entities() {
  Input in;
  for (const char* name : {"Walls", "Doors", ""}) layer(in, name);
  for (int b = 0; b < 6; ++b) block(in, "B" + std::to_string(b));
  for (int i = 0; i < 250; ++i) {
    const auto owner = static_cast<std::uint8_t>(i % 7);
    const float at = static_cast<float>(i % 50);
    switch (i % 5) {
      case 0:
        line(in, owner, at);
        break;
      case 1:
        insert(in, owner, static_cast<std::uint8_t>((i / 5) % 6), at, 1 + i % 3, 2);
        break;
      case 2:
        in.entity(Input::kCircle, owner, static_cast<std::uint8_t>(i % 4), 4);
        for (const float value : {at, 1.0f, 0.25f}) in.number(value);
        break;
      case 3:
        in.entity(Input::kPoint, owner, 1, static_cast<std::uint8_t>(i % 8));
        in.number(at);
        in.number(-at);
        break;
      default:
        attribute_text(in, "T" + std::to_string(i));
        break;
    }
  }
  return in;
}

// Polylines of more points than a writer's chunk, one open and bulged at
// the top level, one closed in a block inserted twice.
Input long_polylines() {
  Input in;
  layer(in, "Walls");
  block(in, "Long");
  for (const std::uint8_t owner : {std::uint8_t{0}, std::uint8_t{1}}) {
    in.entity(Input::kPolyline, owner, 0);
    in.u8(owner == 0 ? 4 : 5);
    in.u8(12);
    for (int i = 0; i < 12; ++i) {
      in.number(static_cast<float>(i));
      in.number(static_cast<float>(i % 3));
    }
    in.u8(200);  // 4,812 vertices
    in.u8(owner == 0 ? 3 : 0);
    if (owner == 0) {
      for (const float value : {1.0f, -0.5f, 0.25f}) in.number(value);
    }
  }
  insert(in, 0, 0, 10, 1, 2);
  return in;
}

}  // namespace

void write_writer_seeds(const std::vector<Sample>&, SeedFolder& folder) {
  for (const Input& input :
       {nested_inserts(), grid_with_a_long_attribute(), grid_with_a_long_name(),
        cycles_and_geometry(), many_entities(), long_polylines()}) {
    folder.add(input.bytes());
  }
}

}  // namespace fuzz
