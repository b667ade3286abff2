/*
 * Converts between UTF-16 and UTF-8 through the Windows API. Each conversion first asks for the
 * needed size with a null buffer, then fills a string of that size, and any failure gives an empty
 * string.
 */
#include "runner/text_conversion.h"

#include <windows.h>

#include <shellapi.h>

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // With length -1 the size counts the terminating NUL, which is dropped after the second call;
  // WC_ERR_INVALID_CHARS makes invalid UTF-16 fail instead of being replaced.
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (size == 0) return {};
  std::string converted(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, converted.data(), size, nullptr,
                          nullptr) == 0) {
    return {};
  }
  converted.pop_back();  // the terminating NUL
  return converted;
}

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The API takes an int length, so a string too long for one returns empty here instead of
  // converting a wrapped length.
  if (static_cast<size_t>(length) != text.size()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size == 0) return {};
  std::wstring converted(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, converted.data(),
                          size) == 0) {
    return {};
  }
  return converted;
}

std::vector<std::string> CommandLineArgumentsUtf8() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::vector<std::string> converted;
  // Index 1 skips the program name; LocalFree releases the array that CommandLineToArgvW
  // allocated.
  for (int i = 1; i < count; ++i) converted.push_back(WideToUtf8(arguments[i]));
  LocalFree(arguments);
  return converted;
}
