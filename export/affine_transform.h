#pragma once

namespace dwg {

// x' = m0*x + m2*y + m4, y' = m1*x + m3*y + m5; z is never transformed.
struct AffineTransform {
  double m0 = 1.0;
  double m1 = 0.0;
  double m2 = 0.0;
  double m3 = 1.0;
  double m4 = 0.0;
  double m5 = 0.0;
};

// The transform p -> outer(inner(p)).
AffineTransform compose(const AffineTransform& outer, const AffineTransform& inner);

}  // namespace dwg
