/*
 * Decodes and encodes the byte layouts that the object-map and object fuzz targets take. The
 * readers return pointers into the caller's bytes without copying them, so their results are valid
 * only while that data lives. The *_bytes writers emit the layouts the readers parse back, and the
 * seed writers use them to build inputs from decoded samples. InputCursor bounds every read, so a
 * truncated object input yields nullopt.
 */
#include "tests/fuzz/object_inputs.h"

namespace fuzz {

namespace {

constexpr std::uint8_t kVersionCount = 7;
constexpr std::uint8_t kVersionBits = 7;
constexpr std::uint8_t kMarkerBit = 8;
constexpr std::size_t kObjectMapPrefix = 5;

// Any byte maps onto the seven versions starting at 1; for example 9 gives 9 % 7 + 1 = 3.
dwg::DwgVersion version_of(std::uint8_t byte) {
  return static_cast<dwg::DwgVersion>(byte % kVersionCount + 1);
}

std::uint8_t version_byte(dwg::DwgVersion version) {
  // Inverse of version_of for versions 1 to 7: version 3 gives byte 2, which reads back as 3.
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(version) - 1);
}

// Reads the input's bytes in order; every read fails once they run out.
class InputCursor {
 public:
  InputCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool byte(std::uint8_t& out) {
    if (pos_ >= size_) return false;
    out = data_[pos_++];
    return true;
  }
  bool bytes(std::size_t count, const std::uint8_t*& out) {
    // Compares against the remaining size rather than adding to pos_, so a huge count cannot wrap
    // around.
    if (count > size_ - pos_) return false;
    out = data_ + pos_;
    pos_ += count;
    return true;
  }
  const std::uint8_t* rest() const { return data_ + pos_; }
  std::size_t rest_size() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool read_class(InputCursor& in, ClassTable& classes) {
  const std::uint8_t* number = nullptr;
  std::uint8_t flags = 0;
  std::uint8_t length = 0;
  const std::uint8_t* name = nullptr;
  // The reads short-circuit in layout order: number, flags, name length, name.
  if (!in.bytes(2, number) || !in.byte(flags) || !in.byte(length) || !in.bytes(length, name)) {
    return false;
  }
  // Little-endian number; a repeated number overwrites the same entry, so the later class wins.
  dwg::DwgClass& entry = classes[number[0] | number[1] << 8];
  entry.dxf_name.assign(reinterpret_cast<const char*>(name), length);
  // Only bit 0 of the flags byte is used.
  entry.is_entity = (flags & 1) != 0;
  return true;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

std::optional<ObjectMapInput> read_object_map_input(const std::uint8_t* data, std::size_t size) {
  if (size < kObjectMapPrefix) return std::nullopt;
  ObjectMapInput input;
  // Byte 0x0A, for example, has low bits 2, giving version 3, and bit 3 set, which turns the
  // marker on.
  input.version = version_of(data[0] & kVersionBits);
  input.object_marker = (data[0] & kMarkerBit) != 0;
  // data[4] is widened before the shift so a top byte of 0x80 or more is not shifted as a signed
  // int.
  input.object_data_base = static_cast<std::uint32_t>(data[1] | data[2] << 8 | data[3] << 16) |
                           static_cast<std::uint32_t>(data[4]) << 24;
  // The map borrows the rest of the input, which may be empty.
  input.map = data + kObjectMapPrefix;
  input.map_size = size - kObjectMapPrefix;
  return input;
}

std::vector<std::uint8_t> object_map_input_bytes(const ObjectMapInput& input) {
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(version_byte(input.version) |
                                          (input.object_marker ? kMarkerBit : 0)));
  // The low and then the high 16 bits give the four little-endian bytes the reader expects.
  put_u16(out, input.object_data_base);
  put_u16(out, input.object_data_base >> 16);
  out.insert(out.end(), input.map, input.map + input.map_size);
  return out;
}

std::optional<ObjectInput> read_object_input(const std::uint8_t* data, std::size_t size) {
  InputCursor in(data, size);
  std::uint8_t version = 0;
  std::uint8_t class_count = 0;
  if (!in.byte(version) || !in.byte(class_count)) return std::nullopt;
  ObjectInput input;
  input.version = version_of(version);
  for (std::uint8_t i = 0; i < class_count; ++i) {
    // Any truncated class rejects the whole input.
    if (!read_class(in, input.classes)) return std::nullopt;
  }
  // Whatever remains, possibly nothing, is the object.
  input.object = in.rest();
  input.object_size = in.rest_size();
  return input;
}

std::vector<std::uint8_t> object_input_bytes(const ObjectInput& input) {
  std::vector<std::uint8_t> out;
  out.push_back(version_byte(input.version));
  // The count is a single byte, as the reader expects.
  out.push_back(static_cast<std::uint8_t>(input.classes.size()));
  for (const auto& [number, entry] : input.classes) {
    // Each class follows read_class's layout: u16 number, a flags byte holding only the entity
    // bit, a length byte and the name.
    put_u16(out, static_cast<std::uint32_t>(number));
    out.push_back(entry.is_entity ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(entry.dxf_name.size()));
    out.insert(out.end(), entry.dxf_name.begin(), entry.dxf_name.end());
  }
  out.insert(out.end(), input.object, input.object + input.object_size);
  return out;
}

}  // namespace fuzz
