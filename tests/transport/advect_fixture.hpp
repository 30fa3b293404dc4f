// Helpers of the higher-order advection tests: a long strip with a uniform flow, a closed square
// basin in solid-body rotation from a stream function on the cell corners, and the step runner
// through the transport driver.
#pragma once

#include <cmath>
#include <vector>

#include "transport_fixture.hpp"

namespace kova::testing {

// Scheme, corrective-pass and limiter switches of salinity (and dye) for one run.
struct Scheme {
  int scheme = 0, icorr = 0, ilim = 0;
};

inline void set_scheme(int group, const Scheme& s) {
  ISTRAN(group) = 1;
  ISADVSCHEME(group) = s.scheme;
  ICORRPASS(group) = s.icorr;
  ILIMITPASS(group) = s.ilim;
  if (s.scheme >= 4) HIADVFLAG = 1;
}

// A strip of ni cells in I, one layer, with a uniform flow towards +I at the given Courant
// number; salinity moves by the given scheme.
inline void make_strip(int ni, float courant, const Scheme& s) {
  TransportSetup t;
  t.ni = ni;
  t.nj = 1;
  t.kc = 1;
  make_transport_basin(t);
  set_scheme(1, s);
  const f32 u = courant * DXCELL(2) / DT;
  for (i32 l = 2; l <= LA; ++l) {
    QXTRAN(l, 1) = FACEU(l) * u * YLENU(l) * HP(l);
    QXLAYFACE(l, 1) = FACEU(l) * u;
  }
}

// Two-time-level steps of the transport driver with steady flows.
inline void steps(int from, int to) {
  for (int n = from; n <= to; ++n) {
    N = n;
    CALCONC(2, 1);
  }
}

inline std::vector<f32> profile(const LayerField& c) {
  std::vector<f32> p;
  for (i32 l = 2; l <= LA; ++l) p.push_back(c(l, 1));
  return p;
}

// A closed 40 x 40 basin of depth 1 in solid-body rotation about its centre, the face flows the
// differences of the stream function psi = -omega r^2 / 2 on the cell corners, r capped at 18
// cells, so every cell's net flow is zero up to rounding. The largest Courant number is
// omega DT x 18 = courant; one revolution takes 2 pi / (omega DT) steps.
inline void make_rotation(float courant, int threads = 1) {
  TransportSetup t;
  t.ni = 40;
  t.nj = 40;
  t.kc = 1;
  t.dx = t.dy = 1.0f;
  t.dt = 1.0f;
  t.depth = 1.0f;
  t.threads = threads;
  make_transport_basin(t);
  const double w = courant / 18.0;  // omega DT
  auto psi = [&](int i, int j) {    // at the south-west corner of cell (i, j)
    const double x = i - 21.0, y = j - 21.0;
    const double r2 = std::min(x * x + y * y, 18.0 * 18.0);
    return -0.5 * w * r2;  // [m3/s] with dx = 1 m, depth 1 m, DT = 1 s
  };
  for (i32 l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    const double qx = psi(i, j + 1) - psi(i, j);
    const double qy = psi(i, j) - psi(i + 1, j);
    QXTRAN(l, 1) = FACEU(l) * static_cast<f32>(qx);
    QYTRAN(l, 1) = FACEV(l) * static_cast<f32>(qy);
    QXLAYFACE(l, 1) = QXTRAN(l, 1) * FACEFACU(l) * VFLOWHD(l);
    QYLAYFACE(l, 1) = QYTRAN(l, 1) * FACEFACV(l) * UFLOWHD(l);
  }
}

inline double revolution_steps(float courant) { return 2.0 * 3.141592653589793 * 18.0 / courant; }

}  // namespace kova::testing
