// Share of a sand class that moves in suspension or as bed load, from the ratio of
// shear velocity to settling velocity: modes 0..2 keep the whole class as bed load
// and add suspension on top, modes 3 and 4 split it so the two shares add up to 1.
#include <algorithm>

#include "common/sediment_formulas.hpp"

namespace kova {

f32 FSEDMODE(f32 ws, f32 ustar1, f32 ustar2, f32 rcrit, i32 mode, i32 isel, i32 ibl) {
  if (ws == 0.0f) return 0.0f;
  const f32 u = isel == 0 ? ustar1 : ustar2;
  const f32 r = u / ws;
  // Ramp from 0 at r = 0.4 to 1 at r = 10.
  const f32 f = std::min(std::max((r - 0.4f) / 9.6f, 0.0f), 1.0f);
  const bool bedload = ibl == 1;
  switch (mode) {
    case 0:
      return 1.0f;
    case 1:
      return bedload ? 1.0f : (r >= rcrit ? 1.0f : 0.0f);
    case 2:
      return bedload ? 1.0f : f;
    case 3:
      if (bedload) return r < rcrit ? 1.0f : 0.0f;
      return r >= rcrit ? 1.0f : 0.0f;
    case 4:
      return bedload ? 1.0f - f : f;
    default:
      return 0.0f;
  }
}

}  // namespace kova
