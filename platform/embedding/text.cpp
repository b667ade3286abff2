/*
 * Converts between UTF-16 and UTF-8 in two calls, measuring the output size, allocating, then
 * converting. Environment variables are read the same way, and bytes and codec values are rendered
 * as log text.
 */
#include "platform/embedding/text.h"

#include <windows.h>

#include <vector>

namespace stand_in {

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  // A failed measure gives an empty string; the length is passed explicitly, so no terminator is
  // counted.
  if (size <= 0) return {};
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), size);
  return result;
}

std::wstring EnvironmentValue(const wchar_t* name) {
  // The first call's size includes the terminator and the second returns the length without it, so
  // length >= size means the value grew between calls and is treated as unset.
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::vector<wchar_t> buffer(size);
  const DWORD length = GetEnvironmentVariableW(name, buffer.data(), size);
  if (length == 0 || length >= size) return {};
  return std::wstring(buffer.data(), length);
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string result;
  for (const unsigned char byte : bytes) {
    // High nibble first: byte 0x3c gives "3c".
    result += kDigits[byte >> 4];
    result += kDigits[byte & 0xF];
  }
  return result;
}

std::string Describe(const flutter::EncodableValue& value) {
  if (value.IsNull()) return "null";
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  // Both integer widths print through LongValue, so 5 logs the same as int32 or int64.
  if (std::holds_alternative<int32_t>(value) || std::holds_alternative<int64_t>(value)) {
    return std::to_string(value.LongValue());
  }
  if (const auto* number = std::get_if<double>(&value)) return std::to_string(*number);
  if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  if (const auto* list = std::get_if<flutter::EncodableList>(&value)) {
    std::string result = "[";
    for (size_t i = 0; i < list->size(); ++i) {
      result += (i ? ", " : "") + Describe((*list)[i]);
    }
    return result + "]";
  }
  if (const auto* map = std::get_if<flutter::EncodableMap>(&value)) {
    std::string result = "{";
    for (const auto& [key, element] : *map) {
      // A size above 1 means an entry already follows the brace, so the separator is skipped only
      // before the first entry.
      result += (result.size() > 1 ? ", " : "") + Describe(key) + ": " + Describe(element);
    }
    return result + "}";
  }
  // Every other alternative, such as the typed numeric lists, is shown as this placeholder.
  return "<typed list>";
}

}  // namespace stand_in
