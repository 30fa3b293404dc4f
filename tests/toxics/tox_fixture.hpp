// A small water column with toxics for the toxic steps: ni x nj cells of depth h, KC equal
// layers, KB bed layers all active (KBT = KB) of thickness hb and porosity 0.5, NSED cohesive
// and NSND sand classes, NTOX toxics without carriers, every cell wet, the sediment step dt.
// Everything else stays at its zero start; the tests set the carriers they need.
#pragma once

#include <algorithm>
#include <vector>

#include "hydro/hydro_test.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova::testing {

struct ToxSetup {
  int ni = 1, nj = 3;
  int kc = 1, kb = 1, nsed = 1, nsnd = 0, ntox = 1;
  float h = 2.0f;    // water depth [m]
  float hb = 0.1f;   // bed layer thickness [m]
  float dt = 20.0f;  // sediment step [s]
  int nbankpair = 0;
  int nzones = 1;  // food-chain zones
  int pocbopt = 0;
  int threads = 1;
};

inline void make_tox_column(const ToxSetup& s) {
  KB = s.kb;
  KBDIM = s.kb + 1;
  NSED = s.nsed;
  NSND = s.nsnd;
  NTOX = s.ntox;
  NSEDDIM = std::max(1, s.nsed);
  NSNDDIM = std::max(1, s.nsnd);
  NTOXDIM = std::max(1, s.ntox);
  NSTDIM = std::max(3, NSEDDIM + NSNDDIM + NTOXDIM);
  NCONDIM = 4 + NSTDIM + 1;
  NBANKPAIR = s.nbankpair;
  NBANKPAIRDIM = s.nbankpair;
  FOODCHAINOPT = s.nzones;
  POCBOPT = s.pocbopt;
  BasinSetup b;
  b.ni = s.ni;
  b.nj = s.nj;
  b.kc = s.kc;
  b.threads = s.threads;
  b.bed = [&](int, int) { return -s.h; };
  make_basin(b);
  std::vector<float> dz(s.kc, 1.0f / static_cast<float>(s.kc));
  set_layers(dz);
  ISTRAN(GRP_SED) = s.nsed > 0 ? 1 : 0;
  ISTRAN(GRP_SND) = s.nsnd > 0 ? 1 : 0;
  ISTRAN(GRP_TOX) = s.ntox > 0 ? 1 : 0;
  DTSTEP = s.dt;
  DTSTEPINV = 1.0f / s.dt;
  SEDSTEPACC = s.dt;
  WSEDPAR1 = 0.0f;
  WSEDPAR2 = 1.0f;
  for (i32 c = 1; c <= s.nsed + s.nsnd; ++c) SEDCLASSP1(c) = 2.65f;
  for (i32 l = 1; l <= LC; ++l) {
    CELLWET(l) = true;
    KBT(l) = s.kb;
    for (i32 k = 1; k <= KB; ++k) {
      HBED(l, k) = s.hb;
      PORBED(l, k) = 0.5f;
    }
  }
}

// Toxic mass per plan area [mg/m2] in the water column of cell l.
inline double column_tox(i32 l, i32 nt) {
  double m = 0.0;
  for (i32 k = 1; k <= KC; ++k) m += double(LAYERFRAC(k)) * HP(l) * TOX(l, k, nt);
  return m;
}

// Toxic mass per plan area [mg/m2] in the bed layers 1..KB of cell l.
inline double bed_tox(i32 l, i32 nt) {
  double m = 0.0;
  for (i32 k = 1; k <= KB; ++k) m += TOXB(l, k, nt);
  return m;
}

class ToxTest : public HydroTest {};

}  // namespace kova::testing
