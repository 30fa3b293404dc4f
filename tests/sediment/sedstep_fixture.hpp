// A small water column set-up for the sediment class steps: ni x nj cells of depth h, KC
// layers (equal unless given), KB bed layers of which the top one is KBT, NSED cohesive and
// NSND sand classes of specific gravity 2.65, every cell wet with the erosion factor 1, and
// the sediment step length dt. Everything else stays at its zero start.
#pragma once

#include <algorithm>
#include <vector>

#include "hydro/hydro_test.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct SedStepSetup {
  int ni = 1, nj = 3;
  int kc = 1, kb = 1, nsed = 1, nsnd = 0;
  float h = 2.0f;         // water depth [m]
  float dt = 20.0f;       // sediment step [s]
  std::vector<float> dz;  // layer fractions; equal when empty
  int threads = 1;
};

inline void make_sed_column(const SedStepSetup& s) {
  KB = s.kb;
  KBDIM = s.kb + 1;
  NSED = s.nsed;
  NSND = s.nsnd;
  NTOX = 0;
  NSEDDIM = std::max(1, s.nsed);
  NSNDDIM = std::max(1, s.nsnd);
  NTOXDIM = 1;
  NSTDIM = std::max(3, s.nsed + s.nsnd);
  BasinSetup b;
  b.ni = s.ni;
  b.nj = s.nj;
  b.kc = s.kc;
  b.threads = s.threads;
  b.bed = [&](int, int) { return -s.h; };
  make_basin(b);
  std::vector<float> dz = s.dz;
  if (dz.empty()) dz.assign(s.kc, 1.0f / static_cast<float>(s.kc));
  set_layers(dz);
  for (i32 k = 1; k <= KC - 1; ++k) DZVARB(k) = 0.25f * DZINTFB(k) * DZINTFB(k);
  ISTRAN(GRP_SED) = s.nsed > 0 ? 1 : 0;
  ISTRAN(GRP_SND) = s.nsnd > 0 ? 1 : 0;
  QQCONST23 = 1.0f;
  DTSTEP = s.dt;
  DTSTEPINV = 1.0f / s.dt;
  for (i32 c = 1; c <= s.nsed + s.nsnd; ++c) SEDCLASSP1(c) = 2.65f;
  for (i32 l = 1; l <= LC; ++l) {
    CELLWET(l) = true;
    SEDCELLFAC(l) = 1.0f;
    KBT(l) = s.kb;
    for (i32 k = 1; k <= KB; ++k) {
      BEDVOLFRAC(l, k, 1) = 1.0f;
      BEDLAYH(l, k) = 1.0f;
    }
  }
  CSEDFULLDEP = 1e30f;  // no forced full deposition unless a test asks for it
}

// Mass per unit area [g/m2] of cohesive class ns in the water column of cell l.
inline double column_sed(i32 l, i32 ns) {
  double m = 0.0;
  for (i32 k = 1; k <= KC; ++k) m += double(LAYERFRAC(k)) * HP(l) * SED(l, k, ns);
  return m;
}

class SedStepTest : public HydroTest {};

}  // namespace kova::testing
