// A small model state for the analyses: a basin of ni x nj water cells with kc layers in a
// fresh project folder, grid-aligned east and north, the layer constants the start-up
// derives, every cell of type 5, and the analysis switches set before the state is made.
#pragma once

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../hydro/hydro_test.hpp"
#include "analyses/analyses.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct AnalysisSetup {
  int ni = 3, nj = 3, kc = 1;
  int ntidecon = 0;
  int nharmloc = 0;
  int htasw = 0, harmsw = 0, isdisp = 0;
  int nsp = 48;  // steps per reference period
  float refperiod = 44714.16f;
  float depth = 10.0f;
  std::vector<f32> layers = {};  // layer fractions; empty for equal layers
};

class AnalysisTest : public HydroTest {
 public:
  void make(const AnalysisSetup& s) {
    HTASW = s.htasw;
    HARMSW = s.harmsw;
    ISDISP = s.isdisp;
    NHARMLOC = s.nharmloc;
    NHARMLOCDIM = std::max(1, s.nharmloc);
    HARMDIM = 2 * (std::max(1, s.ntidecon) + 1);
    NSTEPSPERIOD = s.nsp;
    NHTADIM = s.htasw > 0 ? 2 * s.nsp : 1;
    BasinSetup b;
    b.ni = s.ni;
    b.nj = s.nj;
    b.kc = s.kc;
    b.ntidecon = s.ntidecon;
    b.eta = 0.0f;
    b.bed = [d = s.depth](int, int) { return -d; };
    b.dt = s.refperiod / static_cast<f32>(s.nsp);
    make_basin(b);
    // The analyses' own scalars, as a new run has them.
    HTASUMCC = HTASUMSS = HTASUMCS = HTAWINSTART = HTALASTTIME = 0.0;
    HTAFILES = 0;
    LSQNSAMP = LSQTREF = LSQSUMT = LSQSUMTT = 0.0;
    DISPSTATE = DISPNCALLS = DISPLASTN = 0;
    REFPERIOD = s.refperiod;
    NDTMULT = 1;
    NPERIODS = 2;
    NSTEPTOTAL = NPERIODS * NSTEPSPERIOD;
    NSTEP2PER = 2 * NSTEPSPERIOD;
    DISPPARE4 = static_cast<f32>(NSTEPSPERIOD);
    TIMEUNITSEC = 86400.0f;
    STARTTIME = 0.0f;
    HTACOUNT = 1;
    LSQHARMFIRST = 1;
    HARMFLAG = 0;
    NBALCOUNT = 1;
    NBALSTEPS = 1;
    NSTEP_INCR = 1;
    HMINDEPTH = 0.5f;
    KS = std::max(1, s.kc - 1);
    std::vector<f32> dz = s.layers;
    if (dz.empty()) dz.assign(s.kc, 1.0f / static_cast<f32>(s.kc));
    set_layers(dz);
    LAYERW3(1) = 0.0f;
    for (i32 k = 2; k <= KC; ++k) LAYERW3(k) = DZINTFB(k - 1) * DZINTF(k);
    for (i32 k = 1; k <= KC - 1; ++k) LAYERW1(k) = DZINTF(k) * DZINTFB(k);
    LAYERW1(KC) = 0.0f;
    for (i32 l = 1; l <= LC; ++l) {
      ROTUE(l) = ROTVN(l) = 1.0f;
      ROTVE(l) = ROTUN(l) = 0.0f;
      LCELLTYPE(l) = 5;
      XCELL(l) = 1000.0f * static_cast<f32>(l);
      YCELL(l) = 2000.0f + static_cast<f32>(l);
    }
  }

  // The base-step time table of the tidal analysis, as the start-up prepares it.
  static void tables() {
    const i32 nsp = NSTEPSPERIOD;
    const f32 t0 = STARTTIME * TIMEUNITSEC / DT +
                   static_cast<f32>(NPERIODS - 2) * static_cast<f32>(NSTEPSPERIOD);
    f32 c2 = 0, s2 = 0;
    for (i32 m = 1; m <= nsp; ++m) {
      const f32 a = TWOPI * (static_cast<f32>(m) + t0) / DISPPARE4;
      HTAAUX(m) = HTAAUX(nsp + m) = std::cos(a);
      HARMPAR(m) = HARMPAR(nsp + m) = std::sin(a);
      c2 += 2 * HTAAUX(m) * HTAAUX(m);
      s2 += 2 * HARMPAR(m) * HARMPAR(m);
    }
    const f32 d = c2 * s2;
    HTAPAR1 = c2 / d;
    HTAPAR2 = 0;
    HTAPAR3 = s2 / d;
  }

  // Uniform depth-averaged and layer velocities (u east, v north) in every cell.
  static void set_current(f32 u, f32 v) {
    for (i32 l = 2; l <= LC; ++l) {
      QXEXT(l) = u * HP(std::min(l, LA)) * DYCELL(std::min(l, LA));
      QYEXT(l) = v * HP(std::min(l, LA)) * DXCELL(std::min(l, LA));
      for (i32 k = 1; k <= KC; ++k) {
        UVEL(l, k) = u;
        VVEL(l, k) = v;
      }
    }
  }

  static std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> v;
    for (std::string s; std::getline(f, s);) v.push_back(s);
    return v;
  }
};

}  // namespace kova::testing
