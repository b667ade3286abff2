#pragma once

namespace cad {

// A point of the drawing in single precision.
struct Point3f {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Point3f() = default;
  constexpr Point3f(float x_value, float y_value, float z_value)
      : x(x_value), y(y_value), z(z_value) {}

  bool operator==(const Point3f&) const = default;
};

}  // namespace cad
