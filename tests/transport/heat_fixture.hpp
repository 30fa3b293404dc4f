// A small model state for the heat, light, water-quality and larvae tests: the transport basin
// with a flat bed, temperature transported, the heat work of a new run, the per-cell weather of
// the atmospheric step at given values, and the water-quality arrays sized for every cell.
#pragma once

#include <algorithm>
#include <cmath>

#include "transport_fixture.hpp"

namespace kova::testing {

struct HeatSetup {
  int ni = 3, nj = 1, kc = 1, threads = 1;
  float depth = 10.0f;  // [m]
  float dt = 10.0f;     // [s]
  int opt = 0;          // heat option IGRPOPT(2)
  int natmser = 1;
  int nwq = 0;  // water-quality constituents (the arrays are sized for every cell when > 0)
  int nwqz = 1;
  int nc66a = 1, nperiods = 2, nconser = 2;
};

// Saturation vapour pressure over water at T [degC], as the heat balance forms it [mb].
inline float saturation_mb(float t) {
  return std::pow(10.0f, (0.7859f + 0.03477f * t) / (1.0f + 0.00412f * t));
}

inline void make_heat_basin(const HeatSetup& h) {
  NATMSERDIM = std::max(1, h.natmser);
  NC66ADIM = std::max(1, h.nc66a);
  NPERIODSDIM = std::max(1, h.nperiods);
  NWQZDIM = std::max(1, h.nwqz);
  NWQCONSTDIM = std::max(1, h.nwq);
  TransportSetup s;
  s.ni = h.ni;
  s.nj = h.nj;
  s.kc = h.kc;
  s.threads = h.threads;
  s.depth = h.depth;
  s.dt = h.dt;
  s.nconser = h.nconser;
  make_transport_basin(s);
  if (h.nwq > 0) {
    LCDIMWQ = LCDIM;
    WQCONC.allocate(Dim(LCDIMWQ), Dim(KCDIM), Dim(0, NWQCONSTDIM));
    WQCONCREM.allocate(Dim(LCDIMWQ), Dim(KCDIM), Dim(0, NWQCONSTDIM));
    WQCHL.allocate(Dim(LCDIMWQ), Dim(KCDIM));
    WQZONEMAP.allocate(Dim(LCDIMWQ), Dim(KCDIM));
    WQCONC.fill(0.0f);
    WQCONCREM.fill(0.0);
    WQCHL.fill(0.0f);
    WQZONEMAP.fill(0);
  }
  ICECELL.allocate(Dim(LCDIM));  // made by the reader of the ice series
  ICECELL.fill(0.0f);
  NWQCONST = h.nwq;
  NWQZ = h.nwqz;
  NATMSER = h.natmser;
  NPERIODS = h.nperiods;
  NSTEPSPERIOD = 100;
  ISTRAN(2) = 1;
  IGRPOPT(2) = h.opt;
  ICEOPT = 0;
  ICEPARAM = 0.0f;
  RSTOVERRIDE.fill(0);
  IC6EXTRA.fill(0);
  HEATPAR1 = 1.0f;
  HEATPAR2 = 1.0f;
  HEATPAR3 = 0.0f;
  HEATPAR4 = 40.0f;
  HEATPAR5 = 0.0f;
  HEATPAR6 = 0.0f;
  HEATPAR7 = 0.0f;
  HEATPAR80 = 0.0f;
  HEATPARCC = 10.0f;
  LIGHTPAR1 = 0.5f;
  LIGHTPAR2 = 2.0f;
  ASERHDRI = 0;
  COMPUTESOLRAD = false;
  ASEROPT4 = false;
  C46PAR3 = 0.0f;
  REFTEM = 0.0f;
  KETSS = KEPOM = KECHL = KECHLE = KEFIFTH = 0.0f;
  CCHLC = CCHLD = CCHLG = 0.0f;
  for (i32 n = 1; n <= NATMSERDIM; ++n) ATMSERCELL(n) = 1;
  for (i32 l = 1; l <= LC; ++l) {
    HWQSTEP(l) = HP(l);
    HPAUX(l) = 1.0f / HP(l);
    HEATCELL2(l) = 20.0f;
    ATMCELLB(l) = 0.8f;
    WINDSPD(l) = 3.0f;
    HEATAUX(l) = 0.0f;
    SOLARCELL(l) = 0.0f;
    for (i32 k = 1; k <= KC; ++k) TEM(l, k) = 15.0f;
  }
}

// The transport driver's step that the larvae and water-quality steps follow in the time
// loop: it fills the upwind tables their advection reads.
inline void transport_driver_step() { CALCONC(2, 1); }

// Sets the depth of every water cell and its reciprocal.
inline void set_depth(float h) {
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = h;
    HPAUX(l) = 1.0f / h;
    HWQSTEP(l) = h;
  }
}

}  // namespace kova::testing
