// A small bed for the bed-initialisation tests: a basin of ni x nj water cells (1 x 3 or
// 2 x 2) with KB bed layers, NSED cohesive and NSND sand classes of specific gravity 2.65 and
// NTOX toxics, both sediment kinds transported, the constant porosity and the card masses of
// every class in every layer; a fresh project folder with #output and the run log.
#pragma once

#include <algorithm>

#include "hydro/hydro_test.hpp"
#include "sediment/bedinit_steps.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct BedInitSetup {
  int ni = 1, nj = 3;
  int kb = 3, nsed = 1, nsnd = 1, ntox = 0;
  float porosity = 0.4f;
  float sed_mass = 26500.0f, snd_mass = 0.0f;  // per layer [g/m2]
};

inline void make_init_bed(const BedInitSetup& b) {
  KB = b.kb;
  KBDIM = b.kb + 1;
  NSED = b.nsed;
  NSND = b.nsnd;
  NTOX = b.ntox;
  NSEDDIM = std::max(1, b.nsed);
  NSNDDIM = std::max(1, b.nsnd);
  NTOXDIM = std::max(1, b.ntox);
  NSTDIM = std::max(3, b.nsed + b.nsnd + b.ntox);
  BasinSetup s;
  s.ni = b.ni;
  s.nj = b.nj;
  make_basin(s);
  ISTRAN(GRP_SED) = b.nsed > 0 ? 1 : 0;
  ISTRAN(GRP_SND) = b.nsnd > 0 ? 1 : 0;
  ISTRAN(GRP_TOX) = b.ntox > 0 ? 1 : 0;
  C37PAR5 = b.porosity;
  BEDSCAL3C = b.porosity / (1.0f - b.porosity);
  BEDICOPT = 1;
  for (i32 c = 1; c <= b.nsed + b.nsnd; ++c) {
    SEDCLASSP1(c) = 2.65f;
    SEDCLASPA(c) = 1.0f / 2.65e6f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    BELV(l) = -10.0f;
    HP(l) = 10.0f;
    HCELLINIT(l) = 10.0f;
    for (i32 k = 1; k <= KB; ++k) {
      for (i32 ns = 1; ns <= NSED; ++ns) SEDB(l, k, ns) = SEDB1(l, k, ns) = b.sed_mass;
      for (i32 nx = 1; nx <= NSND; ++nx) SNDB(l, k, nx) = SNDB1(l, k, nx) = b.snd_mass;
    }
  }
}

class BedInitTest : public HydroTest {};

}  // namespace kova::testing
