#pragma once

#include <string>
#include <string_view>

#include "flutter/encodable_value.h"

namespace stand_in {

std::string ToUtf8(std::wstring_view text);
std::wstring ToWide(std::string_view text);

// The value of an environment variable; empty when unset.
std::wstring EnvironmentValue(const wchar_t* name);

// Lower-case hexadecimal digits of every byte.
std::string ToHex(std::string_view bytes);

// A one-line rendering of a value for the log: null, true, 5, "text", [..], {k: v}.
std::string Describe(const flutter::EncodableValue& value);

}  // namespace stand_in
