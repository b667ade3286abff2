/*
 * Checks test output with nlohmann::json: whether text parses, and an object's member names in
 * written order.
 */
#include "tests/support/json_check.h"

#include <nlohmann/json.hpp>

namespace testsupport {

bool is_valid_json(std::string_view text) {
  return nlohmann::json::accept(text);
}

std::vector<std::string> member_order(std::string_view text) {
  std::vector<std::string> names;
  // With exceptions off, bad text yields a discarded value, which is not an object, so the result
  // is empty.
  const auto value = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!value.is_object()) return names;
  for (const auto& item : value.items()) names.push_back(item.key());
  return names;
}

}  // namespace testsupport
