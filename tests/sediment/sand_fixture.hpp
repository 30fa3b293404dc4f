// A small sand bed under still or uniform flow for the sand-step tests: ni x nj cells of
// dx x dy, KC equal layers of water depth h over one top bed layer, NSND sand classes of
// specific gravity 2.65 and diameter d, the stresses, shear velocities and near-bed direction
// the sediment step would set, and a fresh project folder with #output and the run log.
#pragma once

#include <algorithm>
#include <vector>

#include "common/sediment_formulas.hpp"
#include "hydro/hydro_test.hpp"
#include "sediment/sand_steps.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct SandSetup {
  int ni = 1, nj = 3, kc = 1, kb = 1, nsnd = 1;
  int threads = 1, ndomain = 0;  // ndomain 0: one block per thread
  float dx = 100.0f, dy = 100.0f, h = 2.0f, dt = 20.0f;
  float d = 5e-4f;           // grain diameter [m]
  float bed_mass = 1.0e6f;   // sand of each class in the top layer [g/m2]
  float tau = 0.0f;          // stress on the sand bed [m2/s2]
  float u = 0.0f, v = 0.0f;  // unit near-bed direction
};

inline void make_sand(const SandSetup& s) {
  KB = s.kb;
  KBDIM = s.kb + 1;
  NSED = 0;
  NSND = s.nsnd;
  NTOX = 0;
  NSEDDIM = 1;
  NSNDDIM = std::max(1, s.nsnd);
  NTOXDIM = 1;
  NSTDIM = std::max(3, s.nsnd);
  BasinSetup b;
  b.ni = s.ni;
  b.nj = s.nj;
  b.dx = s.dx;
  b.dy = s.dy;
  b.kc = s.kc;
  b.threads = s.threads;
  b.dt = s.dt;
  b.eta = s.h - 10.0f;
  make_basin(b);
  set_layers(std::vector<f32>(s.kc, 1.0f / static_cast<f32>(s.kc)));
  if (s.ndomain > 0) {
    NDOMAIN = s.ndomain;
    DOMAINSIZE = static_cast<i32>(static_cast<f32>(LC - 2) / static_cast<f32>(s.ndomain)) + 1;
  }
  ISTRAN(GRP_SND) = 1;
  WAVEC14A1 = 2.5e-5;
  SEDC13V1 = 0.4f;
  DTSTEP = s.dt;
  DTSTEPINV = 1.0f / s.dt;
  WSEDPAR1 = 0.0f;
  WSEDPAR2 = 1.0f;
  for (i32 nx = 1; nx <= NSND; ++nx) {
    SEDCLASSP1(nx) = 2.65f;
    SEDCLASPC(nx) = s.d;
    SEDCLSP4(nx) = SETSTVEL(s.d, 2.65f);
    SEDCLASSP2(nx) = 0.6f;
    SNDCLASSP1(nx) = 0.047f;
    SNDC42V1(nx) = 5;
    SNDC42V5(nx) = 1;
    SNDC42V2(nx) = 0;
    BLCARD8(nx) = 8.0f;
    BLCARD2(nx) = 1.5f;
    BLCARD4(nx) = 1.0f;
    BLCARD5(nx) = 1.0f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    CELLWET(l) = true;
    KBT(l) = 1;
    BEDLAYA(l, 1) = s.d;
    VRDBED(l, 1) = 0.6f;
    SEDCELLFAC(l) = 1.0f;
    BEDSTRESS1(l) = BEDSTRESS3(l) = s.tau;
    BEDUSTAR1(l) = SNDCELLAUX(l) = std::sqrt(s.tau);
    UDIRBED(l) = s.u;
    VDIRBED(l) = s.v;
    for (i32 nx = 1; nx <= NSND; ++nx) {
      BEDVOLFRAC(l, 1, nx) = 1.0f / static_cast<f32>(NSND);
      SNDB(l, 1, nx) = SNDB1(l, 1, nx) = s.bed_mass;
    }
  }
}

// The class constants the sand step sets before it calls the bed load of class nx.
inline void class_constants(i32 nx) {
  CLASSDENSINV = 1.0f / (SEDCLASSP1(nx) * 1e6f);
  CLASSGPD = (SEDCLASSP1(nx) - 1.0f) * GRAV * SEDCLASPC(nx);
  CLASSDIAM = SEDCLASPC(nx);
}

// The start-of-step copy the sediment step makes before the sand step.
inline void start_of_step() {
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) SNDSTP(l, k, nx) = SND(l, k, nx);
}

// Sand of class nx in the water and the top layers of all cells, the layers' remainders
// included [g].
inline double sand_mass(i32 nx) {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    double col = 0.0;
    for (i32 k = 1; k <= KC; ++k) col += double(LAYERFRAC(k)) * HP(l) * SND(l, k, nx);
    m += (col + SNDB(l, KBT(l), nx) + SNDBREM(l, KBT(l), nx)) * CELLAREA(l);
  }
  return m;
}

class SandTest : public HydroTest {};

}  // namespace kova::testing
