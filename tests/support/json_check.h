#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// True when text is one complete JSON value.
bool is_valid_json(std::string_view text);

// The member names of a JSON object, in document order; empty when text is
// not a JSON object.
std::vector<std::string> member_order(std::string_view text);

}  // namespace testsupport
