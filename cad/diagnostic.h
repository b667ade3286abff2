#pragma once

#include <cstdint>
#include <string>

namespace cad {

// One finding about the drawing or its decoding.
struct Diagnostic {
  std::string code;
  std::string category;
  std::string message;
  std::int32_t count = 0;
  std::string version;
  std::string area;
  std::int32_t object_type = 0;
  std::string source;
  double value = 0.0;
};

// A count as stored in a diagnostic: at most the largest int32.
std::int32_t clamp_count(std::uint64_t count);

// A diagnostic with those fields and everything else empty or 0.
Diagnostic make_diagnostic(std::string code, std::string category, std::string message,
                           std::uint64_t count, std::string version = {}, std::string area = {});

}  // namespace cad
