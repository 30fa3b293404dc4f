// Depth of a cell face [m]: the water volume of the two cells beside it spread over twice the
// face's plan area, each cell counting with half its volume. The external mode forms the faces
// so at every step and the restart readers so after a read; the order of the products is fixed,
// so every caller gets the same bits.
#pragma once

#include "common/types.hpp"

namespace kova {

// area_l, area_n: plan areas of the cell and its neighbour across the face [m2] (unit weights
// give the plain mean of the two depths); h_l, h_n their depths [m]; face_area_inv the
// reciprocal plan area of the face [1/m2] (1 for the plain mean).
inline f32 face_depth(f32 area_l, f32 h_l, f32 area_n, f32 h_n, f32 face_area_inv) {
  return 0.5f * (area_l * h_l + area_n * h_n) * face_area_inv;
}

}  // namespace kova
