/*
 * Composes two 2D affine transforms as a matrix product: the result applies inner then outer, with
 * inner's offset passing through outer's linear part.
 */
#include "export/affine_transform.h"

namespace dwg {

AffineTransform compose(const AffineTransform& outer, const AffineTransform& inner) {
  return AffineTransform{
      outer.m0 * inner.m0 + outer.m2 * inner.m1,
      outer.m1 * inner.m0 + outer.m3 * inner.m1,
      outer.m0 * inner.m2 + outer.m2 * inner.m3,
      outer.m1 * inner.m2 + outer.m3 * inner.m3,
      outer.m0 * inner.m4 + outer.m2 * inner.m5 + outer.m4,
      outer.m1 * inner.m4 + outer.m3 * inner.m5 + outer.m5,
  };
}

}  // namespace dwg
