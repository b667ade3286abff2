/*
 * Serializes EncodableValue trees to and from the standard codec's byte format. Each value is a
 * type byte followed by its payload. Sizes use a one, three or five byte form, and numbers are
 * copied in the host's byte order. Doubles and number lists are padded to their element alignment,
 * counted from the start of the buffer. The writer appends to its byte vector. The reader walks a
 * buffer by position, checks every size against the bytes left before allocating or copying, and
 * returns false on malformed input.
 */
#include "platform/client_wrapper/standard_codec_serializer.h"

#include <cstring>
#include <type_traits>

namespace flutter {

namespace {

// Type tags written before each value; the reader's switch fails on any byte not listed here.
enum Type : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kUInt8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

// The deepest nesting the reader accepts. The top value is at depth 0 and each list or map element
// is one level deeper, so a value at depth 65 fails. The writer has no such limit.
constexpr int kMaxDepth = 64;

// Overloaded merges the lambdas below into one visitor, so std::visit calls the lambda matching
// the variant's active type.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

void StandardCodecWriter::WriteValue(const EncodableValue& value) {
  // The value is visited as its underlying variant. Lists and maps recurse into WriteValue for
  // each element, and for maps the key is written before its value.
  std::visit(Overloaded{
                 [&](std::monostate) { WriteByte(kNull); },
                 [&](bool flag) { WriteByte(flag ? kTrue : kFalse); },
                 [&](int32_t number) {
                   WriteByte(kInt32);
                   WriteBytes(&number, sizeof number);
                 },
                 [&](int64_t number) {
                   WriteByte(kInt64);
                   WriteBytes(&number, sizeof number);
                 },
                 [&](double number) {
                   WriteByte(kFloat64);
                   // The double is padded to an 8-byte boundary of the whole buffer after its type
                   // byte. Example: in a success envelope the envelope byte is at 0, the type byte
                   // at 1, six zero bytes follow, and the double fills offsets 8 to 15.
                   Align(8);
                   WriteBytes(&number, sizeof number);
                 },
                 [&](const std::string& text) {
                   WriteByte(kString);
                   // Strings carry their byte count, not a character count, and have no
                   // terminator.
                   WriteSize(text.size());
                   WriteBytes(text.data(), text.size());
                 },
                 [&](const std::vector<uint8_t>& list) {
                   WriteByte(kUInt8List);
                   WriteNumberList(list, 1);
                 },
                 [&](const std::vector<int32_t>& list) {
                   WriteByte(kInt32List);
                   WriteNumberList(list, 4);
                 },
                 [&](const std::vector<int64_t>& list) {
                   WriteByte(kInt64List);
                   WriteNumberList(list, 8);
                 },
                 [&](const std::vector<double>& list) {
                   WriteByte(kFloat64List);
                   WriteNumberList(list, 8);
                 },
                 [&](const std::vector<float>& list) {
                   WriteByte(kFloat32List);
                   WriteNumberList(list, 4);
                 },
                 [&](const EncodableList& list) {
                   WriteByte(kList);
                   WriteSize(list.size());
                   for (const auto& element : list) WriteValue(element);
                 },
                 [&](const EncodableMap& map) {
                   WriteByte(kMap);
                   WriteSize(map.size());
                   for (const auto& [key, element] : map) {
                     WriteValue(key);
                     WriteValue(element);
                   }
                 },
             },
             static_cast<const EncodableVariant&>(value));
}

void StandardCodecWriter::WriteSize(size_t size) {
  // Sizes below 254 fit in one byte; 254 marks a following 16-bit size and 255 a following 32-bit
  // size. Example: 300 is written as 254 and then two bytes holding 300.
  if (size < 254) {
    WriteByte(static_cast<uint8_t>(size));
  } else if (size <= 0xFFFF) {
    WriteByte(254);
    const auto narrow = static_cast<uint16_t>(size);
    WriteBytes(&narrow, sizeof narrow);
  } else {
    WriteByte(255);
    const auto narrow = static_cast<uint32_t>(size);
    WriteBytes(&narrow, sizeof narrow);
  }
}

void StandardCodecWriter::WriteBytes(const void* data, size_t size) {
  const auto* first = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), first, first + size);
}

// Zero bytes are appended until the buffer length is a multiple of alignment; with alignment 1
// nothing is written.
void StandardCodecWriter::Align(size_t alignment) {
  while (bytes_.size() % alignment != 0) WriteByte(0);
}

template <typename Element>
void StandardCodecWriter::WriteNumberList(const std::vector<Element>& list, size_t alignment) {
  // The count comes before the padding, so the padding sits just before the first element, and the
  // reader must align after reading the count.
  WriteSize(list.size());
  Align(alignment);
  WriteBytes(list.data(), list.size() * sizeof(Element));
}

bool StandardCodecReader::ReadByte(uint8_t& byte) {
  return ReadBytes(&byte, 1);
}

bool StandardCodecReader::ReadValue(EncodableValue& value) {
  return ReadValueAtDepth(value, 0);
}

bool StandardCodecReader::ReadValueAtDepth(EncodableValue& value, int depth) {
  uint8_t type = 0;
  // The depth limit is checked before the type byte is read, so an over-deep value fails at once.
  if (depth > kMaxDepth || !ReadByte(type)) return false;
  return ReadTyped(type, value, depth);
}

bool StandardCodecReader::ReadTyped(uint8_t type, EncodableValue& value, int depth) {
  switch (type) {
    case kNull:
      value = EncodableValue();
      return true;
    case kTrue:
    case kFalse:
      // true and false are separate tags with no payload.
      value = EncodableValue(type == kTrue);
      return true;
    case kInt32: {
      int32_t number = 0;
      if (!ReadBytes(&number, sizeof number)) return false;
      value = EncodableValue(number);
      return true;
    }
    case kInt64: {
      int64_t number = 0;
      if (!ReadBytes(&number, sizeof number)) return false;
      value = EncodableValue(number);
      return true;
    }
    case kFloat64: {
      double number = 0;
      if (!Align(8) || !ReadBytes(&number, sizeof number)) return false;
      value = EncodableValue(number);
      return true;
    }
    case kString: {
      size_t size = 0;
      // Checking the size against the bytes left before building the string keeps a forged size
      // from forcing a large allocation.
      if (!ReadSize(size) || size > Remaining()) return false;
      std::string text(size, '\0');
      if (!ReadBytes(text.data(), size)) return false;
      value = EncodableValue(std::move(text));
      return true;
    }
    case kUInt8List:
      return ReadNumberList<uint8_t>(value, 1);
    case kInt32List:
      return ReadNumberList<int32_t>(value, 4);
    case kInt64List:
      return ReadNumberList<int64_t>(value, 8);
    case kFloat64List:
      return ReadNumberList<double>(value, 8);
    case kFloat32List:
      return ReadNumberList<float>(value, 4);
    case kList:
      return ReadList(value, depth);
    case kMap:
      return ReadMap(value, depth);
    default:
      return false;
  }
}

// A first byte of 254 reads a 16-bit size; any other first byte from 254 up, that is 255, reads a
// 32-bit size.
bool StandardCodecReader::ReadSize(size_t& size) {
  uint8_t first = 0;
  if (!ReadByte(first)) return false;
  if (first < 254) {
    size = first;
    return true;
  }
  if (first == 254) {
    uint16_t narrow = 0;
    if (!ReadBytes(&narrow, sizeof narrow)) return false;
    size = narrow;
    return true;
  }
  uint32_t narrow = 0;
  if (!ReadBytes(&narrow, sizeof narrow)) return false;
  size = narrow;
  return true;
}

bool StandardCodecReader::ReadBytes(void* out, size_t size) {
  if (size > Remaining()) return false;
  // memcpy is skipped for zero bytes, where out may be the data pointer of an empty vector.
  if (size != 0) std::memcpy(out, data_ + position_, size);
  position_ += size;
  return true;
}

bool StandardCodecReader::Align(size_t alignment) {
  // Padding is computed from the read position, counted from the start of the buffer. Example: at
  // position 3 with alignment 8 it is (8 - 3) % 8 = 5, and at position 8 it is 0.
  const size_t padding = (alignment - position_ % alignment) % alignment;
  if (padding > Remaining()) return false;
  position_ += padding;
  return true;
}

template <typename Element>
bool StandardCodecReader::ReadNumberList(EncodableValue& value, size_t alignment) {
  size_t count = 0;
  // Dividing the bytes left by the element size, instead of multiplying the count by it, keeps
  // count * sizeof(Element) from overflowing. Aligning first makes the check use only the bytes
  // after the padding.
  if (!ReadSize(count) || !Align(alignment) || count > Remaining() / sizeof(Element)) return false;
  std::vector<Element> list(count);
  if (!ReadBytes(list.data(), count * sizeof(Element))) return false;
  value = EncodableValue(std::move(list));
  return true;
}

bool StandardCodecReader::ReadList(EncodableValue& value, int depth) {
  size_t count = 0;
  // Every element takes at least its type byte, so a count larger than the bytes left is rejected
  // before the list is allocated.
  if (!ReadSize(count) || count > Remaining()) return false;
  EncodableList list(count);
  for (auto& element : list) {
    // Elements are read one level deeper, so ReadValueAtDepth can enforce kMaxDepth.
    if (!ReadValueAtDepth(element, depth + 1)) return false;
  }
  value = EncodableValue(std::move(list));
  return true;
}

bool StandardCodecReader::ReadMap(EncodableValue& value, int depth) {
  size_t count = 0;
  // Each entry needs at least one byte for its key and one for its value, hence the bound of half
  // the bytes left.
  if (!ReadSize(count) || count > Remaining() / 2) return false;
  EncodableMap map;
  for (size_t i = 0; i < count; ++i) {
    EncodableValue key;
    EncodableValue element;
    if (!ReadValueAtDepth(key, depth + 1) || !ReadValueAtDepth(element, depth + 1)) return false;
    // A repeated key keeps the value of its last occurrence.
    map[std::move(key)] = std::move(element);
  }
  value = EncodableValue(std::move(map));
  return true;
}

}  // namespace flutter
