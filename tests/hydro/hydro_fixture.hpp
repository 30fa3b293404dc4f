// A small model state for the external-mode tests and the benchmark, built without the
// start-up: a rectangular grid of ni x nj positions (some may be land) numbered J outer, I
// inner from L = 2, dummies 1 and LC; uniform cell sizes; bed, depths, potential, face depths
// and their reciprocals; fixed and working face switches, conductance factors and face weights;
// one layer or more of equal thickness; open-boundary cells by side; the solver settings.
// Fills only what the external mode reads; everything else stays at its zero start.
#pragma once

#include <omp.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "common/run.hpp"
#include "common/stages.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova::testing {

enum class ObcSide { kSouth, kWest, kEast, kNorth };

struct ObcCell {
  ObcSide side;
  int i, j;
  int radiation = 0;
};

struct BasinSetup {
  int ni = 4, nj = 3;
  float dx = 100.0f, dy = 100.0f;
  int kc = 1;
  int threads = 1;
  float eta = 0.0f;  // initial water-surface elevation [m]
  // Bed elevation of position (i, j) [m]; default a flat bed 10 m down.
  std::function<float(int, int)> bed = [](int, int) { return -10.0f; };
  // Water at position (i, j); default everywhere.
  std::function<bool(int, int)> water = [](int, int) { return true; };
  std::vector<ObcCell> open;
  int ntidecon = 0;
  int nelevser = 0;
  float dt = 10.0f;
  int nchandim = 1;  // extent of the subgrid-channel link arrays
};

// Frees every array of the state, so that the next VARALLOC creates them with new dimensions.
inline void release_state() {
#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) NAME.release();
#include "state/arrays.def"
#include "state/arrays_thread.def"
#undef KOVA_ARRAY
}

// Thread count, block layout and team size of the external mode.
inline void set_threads(int n) {
  THREADCOUNT = n;
  NDOMAIN = n;
  DOMAINSIZE = static_cast<i32>(static_cast<f32>(LC - 2) / static_cast<f32>(n)) + 1;
  omp_set_num_threads(n);
}

// Settings the external mode reads, at plain values: no wetting and drying, no groundwater,
// no friction, vegetation, buoyancy, ramp or diagnostics; the scaled solver.
inline void default_settings(const BasinSetup& s) {
  GRAV = 9.81f;
  GRAVINV = 1.0f / 9.81f;
  PI = 3.1415927f;
  TWOPI = 6.2831855f;
  DT = s.dt;
  DTDYN = s.dt;
  DYNSTEP_FLAG = 0;
  N = 0;
  TIME_SECONDS = 0.0;
  TIMEDAY = 0.0;
  TIMEUNITSEC = 1.0f;
  STARTTIME = 0.0f;
  RAMPFAC = 1.0f;
  GBUOY = 0.0f;
  BUOYSCALE = 0.0f;
  WETDRY = 0;
  WETDRYNEG = 0;
  HDRYMIN = 0.05f;
  HWETMIN = 0.1f;
  DRYLOSSOPT = 0;
  GWEXCHOPT = 0;
  PUVPAR1 = 0.0f;
  PUVPAR2 = 0.5f;
  PUVPAR3 = 0.0f;
  PUVPAR6 = 1e-12f;
  PUVPAR4 = 0.0f;
  PUVPAR5 = 1.0f;
  BSTRESSOPT = 0;
  VEGOPTION = 0;
  NEGDEPOPT = 0;
  PUVOPT = 0;
  IDEBUG = false;
  SOLVERTYPE = 9;
  SOLVERMAXIT = 500;
  RSQ_TOL = 1e-14f;
  RELAXFAC = 0.0f;
  NOBCFORC = 0;
  NCHANCON = 0;
  PUVFACA4 = 0.0f;
  PUVFAC44 = 0.0f;
  TCONGGRAD = 0.0;
  RSQ = 0.0f;
  SOLVERITER = 0;
}

// Builds the state of the basin. Returns nothing; the cell of position (i, j) is LIJ(i, j).
inline void make_basin(const BasinSetup& s) {
  // A new basin is a new run: the arrays are made anew and no routine keeps work from before.
  release_state();
  state::reset_run_work();
  new_run_sub_models();
  int nwater = 0;
  for (int j = 1; j <= s.nj; ++j)
    for (int i = 1; i <= s.ni; ++i) nwater += s.water(i, j) ? 1 : 0;

  IC = s.ni;
  JC = s.nj;
  ICDIM = s.ni + 1;
  JCDIM = s.nj + 1;
  LC = nwater + 2;
  LA = LC - 1;
  LCDIM = LC + 1;
  KC = s.kc;
  KCDIM = s.kc + 1;
  KCDIM2 = KCDIM;
  NOBCS = NOBCW = NOBCE = NOBCN = 0;
  for (const ObcCell& o : s.open) {
    if (o.side == ObcSide::kSouth) ++NOBCS;
    if (o.side == ObcSide::kWest) ++NOBCW;
    if (o.side == ObcSide::kEast) ++NOBCE;
    if (o.side == ObcSide::kNorth) ++NOBCN;
  }
  NOBC1DIM = std::max(1, NOBCS);
  NOBC2DIM = std::max(1, NOBCW);
  NOBC3DIM = std::max(1, NOBCE);
  NOBC4DIM = std::max(1, NOBCN);
  NTIDECON = s.ntidecon;
  NTIDECONDIM = std::max(1, s.ntidecon) + 1;
  NELEVSER = s.nelevser;
  NELEVSERDIM = std::max(1, s.nelevser);
  NCHANDIM = s.nchandim;
  VARALLOC();
  VARZEROREAL();
  VARZEROINT();
  default_settings(s);
  set_threads(s.threads);
  CALTBXYFIRST = 0;
  KS = std::max(s.kc - 1, 1);
  DTTWICE = 2.0f * s.dt;

  // Cell map.
  int l = 1;
  for (int j = 1; j <= s.nj; ++j)
    for (int i = 1; i <= s.ni; ++i)
      if (s.water(i, j)) {
        ++l;
        IL(l) = i;
        JL(l) = j;
        LIJ(i, j) = l;
      }
  auto at = [&](int i, int j) -> i32 {
    if (i < 1 || i > s.ni || j < 1 || j > s.nj) return 0;
    return LIJ(i, j);
  };
  for (i32 c = 1; c <= LC; ++c) {
    LJPLUS(c) = LC;
    LJMINUS(c) = LC;
    LIMINUSJPLUS(c) = LC;
    LIPLUSJMINUS(c) = LC;
  }
  for (i32 c = 2; c <= LA; ++c) {
    const int i = IL(c), j = JL(c);
    if (at(i, j + 1) > 0) LJPLUS(c) = at(i, j + 1);
    if (at(i, j - 1) > 0) LJMINUS(c) = at(i, j - 1);
    if (at(i - 1, j + 1) > 0) LIMINUSJPLUS(c) = at(i - 1, j + 1);
    if (at(i + 1, j - 1) > 0) LIPLUSJMINUS(c) = at(i + 1, j - 1);
  }

  // Geometry and face switches: a face is open where the cell across it is water.
  const f32 area = s.dx * s.dy;
  for (i32 c = 2; c <= LA; ++c) {
    const int i = IL(c), j = JL(c);
    DXCELL(c) = s.dx;
    DYCELL(c) = s.dy;
    CELLAREA(c) = area;
    CELLAREAINV(c) = 1.0f / area;
    XLENU(c) = s.dx;
    YLENU(c) = s.dy;
    XLENV(c) = s.dx;
    YLENV(c) = s.dy;
    AREAU(c) = area;
    AREAV(c) = area;
    AREAUINV(c) = 1.0f / area;
    AREAVINV(c) = 1.0f / area;
    FACEFACU(c) = 1.0f / s.dy;
    FACEFACV(c) = 1.0f / s.dx;
    XLENVINV(c) = 1.0f / s.dx;
    YLENVINV(c) = 1.0f / s.dy;
    FACESW2(c) = at(i - 1, j) > 0 ? 1.0f : 0.0f;
    FACESW3(c) = at(i, j - 1) > 0 ? 1.0f : 0.0f;
    FACEU(c) = FACESW2(c);
    FACEV(c) = FACESW3(c);
    SOLVMASKB(c) = FACESW2(c) * YLENU(c) / XLENU(c);
    SOLVMASKA(c) = FACESW3(c) * XLENV(c) / YLENV(c);
    SOLVCOEFB(c) = FACESW2(c) * 0.5f * YLENU(c);
    SOLVCOEFA(c) = FACESW3(c) * 0.5f * XLENV(c);
    WETDRYB(c) = SOLVCOEFB(c);
    WETDRYA(c) = SOLVCOEFA(c);
    CELLSWITCH(c) = 1.0f;
    FACESW1(c) = 1.0f;
    RAINCELL(c) = 1000.0f;
    BELV(c) = s.bed(i, j);
    HP(c) = std::max(s.eta - BELV(c), 0.0f);
  }
  for (int k = 1; k <= s.kc; ++k) {
    LAYERFRAC(k) = 1.0f / static_cast<f32>(s.kc);
    ZINTF(k) = static_cast<f32>(k) / static_cast<f32>(s.kc);
  }
  ZINTF(s.kc) = 1.0f;

  // Levels and face depths by the same rules the step itself uses.
  for (i32 c = 2; c <= LA; ++c) {
    P(c) = (HP(c) + BELV(c)) * GRAV;
    P1(c) = P(c);
    H1P(c) = HP(c);
    H2P(c) = HP(c);
  }
  for (i32 c = 2; c <= LA; ++c) {
    const i32 ls = LJMINUS(c);
    HU(c) = 0.5f * (CELLAREA(c) * HP(c) + CELLAREA(c - 1) * HP(c - 1)) * AREAUINV(c);
    HV(c) = 0.5f * (CELLAREA(c) * HP(c) + CELLAREA(ls) * HP(ls)) * AREAVINV(c);
    H1U(c) = HU(c);
    H1V(c) = HV(c);
    HPAUX(c) = 1.0f / std::max(HP(c), 1e-6f);
    VFLOWHD(c) = 1.0f / std::max(HU(c), 1e-6f);
    UFLOWHD(c) = 1.0f / std::max(HV(c), 1e-6f);
    H1UAUX(c) = VFLOWHD(c);
    H1VAUX(c) = UFLOWHD(c);
  }

  // Open-boundary cells, listed side by side in the order given.
  int ns = 0, nw = 0, ne = 0, nn = 0;
  NOPENBC = 0;
  for (const ObcCell& o : s.open) {
    const i32 c = LIJ(o.i, o.j);
    switch (o.side) {
      case ObcSide::kSouth:
        ++ns;
        OBCL1(ns) = c, IELBS(ns) = o.i, OBCJ1(ns) = o.j, LELBS(ns) = o.radiation;
        break;
      case ObcSide::kWest:
        ++nw;
        OBCL2(nw) = c, IELBW(nw) = o.i, OBCJ2(nw) = o.j, LELBW(nw) = o.radiation;
        break;
      case ObcSide::kEast:
        ++ne;
        OBCL3(ne) = c, IELBE(ne) = o.i, OBCJ3(ne) = o.j, LELBE(ne) = o.radiation;
        break;
      case ObcSide::kNorth:
        ++nn;
        OBCL4(nn) = c, IELBN(nn) = o.i, OBCJ4(nn) = o.j, LELBN(nn) = o.radiation;
        break;
    }
    if (c >= 2) {
      CELLSWITCH(c) = 0.0f;
      ++NOPENBC;
      LTRANMASK(NOPENBC) = c;
    }
  }
}

// Layer fractions of the basin (one per layer, adding up to 1) and the layer constants the
// start-up derives from them.
inline void set_layers(const std::vector<f32>& dzc) {
  ZINTF(0) = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    LAYERFRAC(k) = dzc[k - 1];
    ZINTF(k) = ZINTF(k - 1) + LAYERFRAC(k);
    DZINTF(k) = 1.0f / LAYERFRAC(k);
  }
  for (i32 k = 1; k <= KC - 1; ++k) {
    const f32 a = LAYERFRAC(k), b = LAYERFRAC(k + 1);
    DZVARA(k) = 0.5f * (a + b);
    DZINTFB(k) = 1.0f / DZVARA(k);
    LAYERW2(k) = -a / (a + b);
    LAYERW6(k) = -b / (a + b);
    LAYERW5(k) = 0.5f * a * b;
    LAYERW9(k) = ZINTF(k);
  }
  for (i32 k = 1; k <= KC - 1; ++k) LAYERW4(k) = (LAYERW9(k) - 1.0f) * DZVARA(k) * LAYERW6(1);
}

// The single-layer velocities that the layer-velocity step forms for KC = 1 from the new face
// flows: a stand-in for it while it is not built.
inline void single_layer_velocities() {
  for (i32 l = 2; l <= LA; ++l) {
    QXLAY(l, 1) = QXEXT(l);
    QYLAY(l, 1) = QYEXT(l);
    UVEL(l, 1) = QXEXT(l) * VFLOWHD(l) * FACEFACU(l);
    VVEL(l, 1) = QYEXT(l) * UFLOWHD(l) * FACEFACV(l);
  }
}

// One step of the clock and the external mode, then the single-layer velocities.
inline void step_external() {
  N = N + 1;
  TIME_SECONDS = static_cast<f64>(N) * static_cast<f64>(DT);
  TIMEDAY = TIME_SECONDS / 86400.0;
  CALPUV2C();
  single_layer_velocities();
}

// Water-surface elevation of position (i, j) [m].
inline float eta_at(int i, int j) { return P(LIJ(i, j)) * GRAVINV; }

}  // namespace kova::testing
