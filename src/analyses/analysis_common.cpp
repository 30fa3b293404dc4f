// Pieces the analyses share: the model time they sample at and the angles of a harmonic
// pair and of a tidal-current ellipse.
#include <cmath>

#include "analyses/analyses.hpp"
#include "state/state.hpp"

namespace kova {

f64 analysis_time() {
  if (DYNSTEP_FLAG != 0) return TIME_SECONDS;
  return static_cast<f64>(N) * static_cast<f64>(DT) +
         static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME);
}

f32 harmonic_angle(f32 b, f32 a) {
  if (b == 0.0f && a == 0.0f) return 999999.0f;
  return std::atan2(b, a);
}

EllipseParts ellipse_parts(f32 uc, f32 us, f32 vc, f32 vs) {
  EllipseParts e;
  const f32 px = uc + vs, py = vc - us;  // anticlockwise component
  const f32 mx = uc - vs, my = vc + us;  // clockwise component
  e.rplus = 0.5f * std::sqrt(px * px + py * py);
  e.rminus = 0.5f * std::sqrt(mx * mx + my * my);
  e.thplus = harmonic_angle(py, px);
  e.thminus = harmonic_angle(my, mx);
  return e;
}

}  // namespace kova
