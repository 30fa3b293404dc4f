// The slope term of a vertical velocity at a layer centre: the face velocities of layer K of
// cell L times the gradient of a cell field across each of its four faces, as the section and
// three-dimensional writers add it to the sigma velocity.
#pragma once

#include "state/state.hpp"

namespace kova {

// Sum over the west, east, south and north faces of cell L of the face velocity of layer K
// (u on west faces, v on south faces) times the difference of x across the face times the
// reciprocal face length [units of u times x per m].
template <class U, class V, class X>
f32 along_faces(i32 l, i32 k, const U& u, const V& v, X&& x) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l);
  return u(l + 1, k) * (x(l + 1) - x(l)) * XLENVINV(l + 1) +
         u(l, k) * (x(l) - x(l - 1)) * XLENVINV(l) + v(ln, k) * (x(ln) - x(l)) * YLENVINV(ln) +
         v(l, k) * (x(l) - x(ls)) * YLENVINV(l);
}

}  // namespace kova
