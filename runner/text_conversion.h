#pragma once

#include <string>
#include <vector>

// UTF-8 of a NUL-terminated UTF-16 string; empty for null or invalid UTF-16.
std::string WideToUtf8(const wchar_t* text);

// UTF-16 of a UTF-8 string; empty for invalid UTF-8.
std::wstring Utf8ToWide(const std::string& text);

// The process's arguments after the program name, as UTF-8.
std::vector<std::string> CommandLineArgumentsUtf8();
