// A layered basin for the tests of the eddy viscosity, the turbulence closure and the
// non-hydrostatic pressure: the basin of hydro_fixture.hpp with KC layers, the layer geometry
// of the start-up, concentration open-boundary cells by side, the closure constants of card
// C13 at their usual values and the turbulence state of a cold start.
#pragma once

#include <cmath>
#include <vector>

#include "hydro_fixture.hpp"
#include "main/main.hpp"

namespace kova::testing {

struct LayeredSetup {
  BasinSetup basin;
  std::vector<float> frac;    // layer fractions, bottom first; empty: KC equal layers
  std::vector<ObcCell> conc;  // concentration open-boundary cells
  int nwr = 0;                // withdrawal/return pairs (and as many series)
};

// Closure constants: von Karman's constant, B1, the production, buoyancy and wall weights,
// the squared stability limit and the floors.
inline void closure_constants() {
  SEDC13V1 = 0.4f;
  QQCONST = 16.6f;
  QQPAR4 = 1.8f;
  QQPAR6 = 1.8f;
  QQPAR7 = 1.33f;
  QQPAR8 = 0.25f;
  QQPAR9 = 0.28f;
  QQMIN = 1e-8f;
  QQLMIN = 1e-12f;
  QQPAR12 = 1e-4f;
  QQ2TPAR1 = 1.0f;
  QQ2TPAR2 = 1.0f;
  QQ2TPAR3 = 1.0f;
  VVISC0 = 1e-6f;
  VDIFF0 = 1e-8f;
  VVISCWT = 1.0f;
  VVISCMIN = 1.0f;
  VDIFFMIN = 1.0f;
  IGRPOPT(0) = 1;
  AVBOPT2 = AVBOPT3 = AVBOPT4 = 0;
  ITURBOPT2 = 0;
  IC12A7 = 1;
  ISWAVE = 0;
  WAVECOUNT = 0;
  NONHYDOPT = 0;
}

// The turbulence state of a cold start: floors everywhere, the length-scale profile of the
// start-up, background mixing.
inline void cold_turbulence() {
  const f32 q = std::sqrt(QQMIN);
  for (i32 k = 0; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      TURBQ2(l, k) = TURBQ2P(l, k) = QQMIN;
      TURBLEN(l, k) = q;
      TURBQ2L(l, k) = TURBQ2LP(l, k) = k == 0 || k == KC ? 0.0f : QQLMIN;
    }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      AV(l, k) = VVISC0;
      AB(l, k) = VDIFF0;
      QQWORK2(l, k) = QQCONST;
      QQWORK3(l, k) = VVISC0;
      UVINTF1(l, k) = UVINTF2(l, k) = 1.0f / VVISC0;
    }
}

inline void make_layered(const LayeredSetup& s) {
  int n[4] = {0, 0, 0, 0};
  for (const ObcCell& o : s.conc) ++n[static_cast<int>(o.side)];
  NBBSM = std::max(1, n[0]);
  NBBWM = std::max(1, n[1]);
  NBBEM = std::max(1, n[2]);
  NBBNM = std::max(1, n[3]);
  NWRCELL = s.nwr;
  NWRCELLDIM = std::max(1, s.nwr);
  NWRSER = s.nwr;
  NWRSERDIM = std::max(1, s.nwr);
  BasinSetup b = s.basin;
  if (!s.frac.empty()) b.kc = static_cast<int>(s.frac.size());
  make_basin(b);
  for (i32 k = 1; k <= KC; ++k)
    LAYERFRAC(k) = s.frac.empty() ? 1.0f / static_cast<f32>(KC) : s.frac[k - 1];
  closure_constants();
  RESTARTINMODE = 0;
  LAYER_GEOMETRY();
  cold_turbulence();
  for (i32 l = 1; l <= LC; ++l) {
    CELLWET(l) = true;
    CELLISTATE(l) = 0;
    WQBCMASK(l) = 1.0f;
    BELVINIT(l) = BELV(l);
    VEGCLASS(l) = 1;
  }
  NCBS = NCBW = NCBE = NCBN = 0;
  for (const ObcCell& o : s.conc) {
    const i32 c = LIJ(o.i, o.j);
    WQBCMASK(c) = 0.0f;
    switch (o.side) {
      case ObcSide::kSouth:
        OBCCL1(++NCBS) = c;
        break;
      case ObcSide::kWest:
        OBCCL2(++NCBW) = c;
        break;
      case ObcSide::kEast:
        OBCCL3(++NCBE) = c;
        break;
      case ObcSide::kNorth:
        OBCCL4(++NCBN) = c;
        break;
    }
  }
}

}  // namespace kova::testing
