// A small multi-class bed set-up without the start-up reader: ni x nj cells of depth h and KC
// water layers, KB bed layers of one core in every cell, classes of given diameters, a
// two-level stress table and a two-size table of deposited sediment, tables filled as the
// reader would leave them. Bed mass and water mass of the whole grid for the balance tests.
#pragma once

#include <cmath>
#include <vector>

#include "sediment/sedstep_fixture.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct ZljSetup {
  int ni = 3, nj = 3, kc = 1, kb = 3;
  std::vector<double> diam = {20.0};  // class diameters [um]
  float h = 1.0f;                     // water depth [m]
  float dt = 60.0f;                   // sediment step [s]
  int dima = 2, dimb = 2;
  int threads = 1;
  std::vector<float> dz;
};

inline void make_zlj(const ZljSetup& z) {
  SEDZLJON = true;
  ZLJMODE = 1;
  ZLJDIMA = z.dima;
  ZLJDIMB = z.dimb;
  SedStepSetup s;
  s.ni = z.ni;
  s.nj = z.nj;
  s.kc = z.kc;
  s.kb = z.kb;
  s.nsed = static_cast<int>(z.diam.size());
  s.h = z.h;
  s.dt = z.dt;
  s.dz = z.dz;
  s.threads = z.threads;
  make_sed_column(s);
  VARZEROKEB();
  DT = z.dt;
  ZLJRHOS = 2650.0;
  ZLJPAR168 = 1000.0;
  ZLJTACTM = 2.0;
  ZLJDEPMULT = 1.0;
  ZLJSTART = 0;
  const double x = (2.65 - 1.0) * 980.0 / 1.0e-4;
  for (i32 k = 1; k <= NSEDDIM; ++k) {
    const double d = z.diam[k - 1];
    ZLJDIAM(k) = d;
    ZLJTCRE(k) = 1.0;
    ZLJTCRSUS(k) = 1.0;
    DISTAR(k) = d / 1.0e4 * std::cbrt(x);
    const double y = std::sqrt(DISTAR(k) * DISTAR(k) * 1.2 + 25.0) - 5.0;
    ZLJWSET(k) = 0.01 / (d * 1.0e-4) * std::sqrt(y) * y;
    ZLJSDENR(k) = 1.0 / (1.0e6 * 2.65);
    SEDCLASSP2(k) = 1.0f;
  }
  // Stresses 1 and 10 dyn/cm2; sizes 10 and 500 um; rates 1e-5 .. 1e-3 cm/s.
  for (i32 i = 1; i <= ZLJDIMA; ++i) ZLJTAULIST(i) = i == 1 ? 1.0 : 10.0 * (i - 1);
  for (i32 m = 1; m <= ZLJDIMB; ++m) {
    ZLJINSIZE(m) = m == 1 ? 10.0 : 500.0 * (m - 1);
    ZLJINTCRE(m) = 0.5 * m;
    for (i32 i = 1; i <= ZLJDIMA; ++i) ZLJINERATE(m, i) = 1.0e-5 * std::pow(10.0, i - 1) / m;
  }
  for (i32 l = 2; l <= LA; ++l) {
    ZLJSLOPEF(l) = 1.0;
    CELLWET(l) = true;
    for (i32 k = 1; k <= KB; ++k) {
      ZLJBEDDEN(k, l) = 1.2;
      ZLJTAUCRL(k, l) = 2.0;
      ZLJBEDA(k, l) = ZLJBEDMASS0(k, l) = k <= 2 ? 0.0 : 10.0;
      ZLJBEDB(k, l) = k <= 2 ? 0 : 1;
      for (i32 j = 1; j <= NSEDDIM; ++j) ZLJFRAC(j, k, l) = 1.0 / NSEDDIM;
      for (i32 i = 1; i <= ZLJDIMA; ++i) ZLJERATE(k, l, i) = 1.0e-4 * std::pow(10.0, i - 1);
      VRDBED(l, k) = 1.0f;
    }
    KBT(l) = KB;
  }
}

// Sediment of the whole grid [g]: water column, bed, bed-load layer and the pending bed-load
// exchange, less what clipping made and plus what left with dropped remainders.
inline double zlj_total_mass() {
  double m = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    double cell = 0.0;  // g/cm2
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
      for (i32 k = 1; k <= KC; ++k) cell += 1.0e-4 * LAYERFRAC(k) * HP(l) * SED(l, k, ns);
      cell += ZLJBLFLUX(1, l, ns) * ZLJHBLOLD(l, ns) + ZLJBLNET(l, ns);
    }
    for (i32 k = 1; k <= KB; ++k) cell += ZLJBEDA(k, l);
    cell -= ZLJMASSADJ(l);
    m += cell * 1.0e4 * CELLAREA(l);
  }
  return m;
}

}  // namespace kova::testing
