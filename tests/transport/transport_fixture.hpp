// A small model state for the transport tests: the external-mode test basin with layer
// geometry, boundary and source table sizes, transport switches at rest, and a flow driver
// whose layer flows, vertical flows and depths satisfy the volume balance of every layer, so
// that a uniform field must stay uniform. Mass and range helpers over the water cells.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "../hydro/hydro_fixture.hpp"
#include "state/state.hpp"
#include "common/exact_store.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova::testing {

struct TransportSetup : BasinSetup {
  int ntox = 0, nsed = 0, nsnd = 0;
  int nconser = 2;  // concentration series per constituent (series 0 is always there)
  int nqsij = 0, njet = 0, nstruct = 0, nwrcell = 0, nwrser = 1, nflowser = 1;
  int kb = 1;
  int ncbs = 0, ncbw = 0, ncbe = 0, ncbn = 0;  // room in the concentration boundary tables
  float depth = 10.0f;                         // water depth of the flat bed [m]
};

// Concentration open-boundary cell of a side at position (i, j): listed, masked.
inline void add_conc_boundary(ObcSide side, int i, int j) {
  const i32 l = LIJ(i, j);
  switch (side) {
    case ObcSide::kSouth:
      OBCCL1(++NCBS) = l;
      break;
    case ObcSide::kWest:
      OBCCL2(++NCBW) = l;
      break;
    case ObcSide::kEast:
      OBCCL3(++NCBE) = l;
      break;
    case ObcSide::kNorth:
      OBCCL4(++NCBN) = l;
      break;
  }
  WQBCMASK(l) = 0.0f;
}

// Reciprocal thicknesses, interface factors and boundary-value weights of the layers from
// LAYERFRAC, as the start-up sets them.
inline void set_layer_geometry() {
  for (i32 k = 1; k <= KC; ++k) DZINTF(k) = 1.0f / LAYERFRAC(k);
  DZINTFB(0) = 0.0f;
  for (i32 k = 1; k <= KC - 1; ++k) DZINTFB(k) = 1.0f / (0.5f * (LAYERFRAC(k) + LAYERFRAC(k + 1)));
  DZINTFB(KC) = 0.0f;
  ZINTF(0) = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    ZINTF(k) = ZINTF(k - 1) + LAYERFRAC(k);
    LAYERW1(k) = DZINTF(k) * DZINTFB(k);
    LAYERW3(k) = k == 1 ? 0.0f : DZINTF(k) * DZINTFB(k - 1);
    TRNKBUF(k, 1) = KC < 2 ? 0.5f : static_cast<f32>(KC - k) / static_cast<f32>(KC - 1);
    TRNKBUF(k, 2) = KC < 2 ? 0.5f : static_cast<f32>(k - 1) / static_cast<f32>(KC - 1);
  }
}

inline void make_transport_basin(TransportSetup s) {
  NTOX = s.ntox;
  NSED = s.nsed;
  NSND = s.nsnd;
  NTOXDIM = std::max(1, s.ntox);
  NSEDDIM = std::max(1, s.nsed);
  NSNDDIM = std::max(1, s.nsnd);
  NSTDIM = std::max(3, s.nsed + s.nsnd);  // class tables over both sediment kinds
  NCONDIM = std::max(7, 4 + s.ntox + s.nsed + s.nsnd + 1);
  NCONSERDIM = s.nconser;
  NQSIJ = s.nqsij;
  NQSIJDIM = std::max(1, s.nqsij);
  NQJPIJ = s.njet;
  NJETDIM = std::max(1, s.njet);
  NSTRUCT = s.nstruct;
  NSTRUCTDIM = std::max(1, s.nstruct);
  NWRCELL = s.nwrcell;
  NWRCELLDIM = std::max(1, s.nwrcell);
  NWRSERDIM = std::max(1, s.nwrser);
  NFLOWSERDIM = std::max(1, s.nflowser);
  KB = s.kb;
  KBDIM = s.kb + 1;
  NBBSM = std::max(1, s.ncbs);
  NBBWM = std::max(1, s.ncbw);
  NBBEM = std::max(1, s.ncbe);
  NBBNM = std::max(1, s.ncbn);
  LCDIMWQ = 1;
  THREADCOUNT = s.threads;  // the per-thread arrays are made with it
  const float depth = s.depth;
  s.bed = [depth](int, int) { return -depth; };
  make_basin(s);
  state::create_by_rule(state::Alloc::kVarInit);  // the class column lists

  KS = std::max(KC - 1, 1);
  DTTWICE = 2.0f * DT;
  set_layer_geometry();
  for (i32 l = 1; l <= LCDIM; ++l) CELLWET(l) = true;
  for (i32 l = 0; l <= LCDIM; ++l) WQBCMASK(l) = 1.0f;
  OBCSAVE.allocate(Dim(std::max<i32>(1, NOPENBC)), Dim(KCDIM), Dim(THREADCOUNT));
  OBCSAVE1.allocate(Dim(std::max<i32>(1, NOPENBC)), Dim(KCDIM), Dim(THREADCOUNT));
  OBCSAVEREM.allocate(Dim(std::max<i32>(1, NOPENBC)), Dim(KCDIM), Dim(THREADCOUNT));

  ISTRAN.fill(0);
  IGRPOPT.fill(0);
  ISADVSCHEME.fill(0);
  ICORRPASS.fill(0);
  ILIMITPASS.fill(0);
  TIMELOOPOPT = 1;
  HIADVFLAG = 0;
  HDIFFOPT = 0;
  BALANCESWITCH = 0;
  BUDGETSWITCH = 0;
  CONCOPT66A = 0;
  C46PAR6 = 0.0f;
  ICOHSET = 0;
  NSEDSTEP = 1;
  SEDSTEPCNT = 0;
  SEDSTEPACC = 0.0f;
  NBALSTEPS = 0;
  NBALCOUNT = 0;
  GWOPTION = 0;
  NGWATSER = 0;
  GWEXCHOPT = 0;
  IWQPSOPT = 0;
  NCHANCON = 0;
  NBCLIST = 0;
  NCBS = NCBW = NCBE = NCBN = 0;
  FQCPAR60 = 0.0f;
  REFTEM = 0.0f;
  DTSTEP = DT;
  for (i32 n = 1; n <= NTOX; ++n) TOXCONIDX(n) = 4 + n;
  for (i32 n = 1; n <= NSED; ++n) SEDCONIDX(n) = 4 + NTOX + n;
  for (i32 n = 1; n <= NSND; ++n) SNDCONIDX(n) = 4 + NTOX + NSED + n;
}

// Sum over the water cells of C x depth x area x layer fraction, in double.
inline double mass(const LayerField& c) {
  double m = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      m += static_cast<double>(c(l, k)) * HP(l) * CELLAREA(l) * LAYERFRAC(k);
  return m;
}

struct Range {
  float lo = 1e30f, hi = -1e30f;
};
inline Range range(const LayerField& c) {
  Range r;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      r.lo = std::min(r.lo, c(l, k));
      r.hi = std::max(r.hi, c(l, k));
    }
  return r;
}

// Layer flows of a closed basin in time t: a steady circulation of each layer from a stream
// function (no divergence) plus an oscillating part whose divergence moves the water surface
// and exchanges water between the layers. The depth and the vertical flows follow from the
// volume balance of every layer of every cell over the step, for two-level steps (from H1P over
// DT) or three-level steps (from H2P over 2 DT).
class FlowDriver {
 public:
  // speed: largest layer speed of each part [m/s]; period of the oscillation [s].
  FlowDriver(unsigned seed, float circulation, float oscillation, float period)
      : omega_(6.283185307179586 / period) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = (LCDIM + 1) * (KCDIM + 1);
    sx_.assign(n, 0.0);
    sy_.assign(n, 0.0);
    bx_.assign(n, 0.0);
    by_.assign(n, 0.0);
    // Stream function at the south-west corner of each cell: non-zero only where all four
    // cells round the corner are water, so no flow crosses the basin's edge. The west face of
    // cell l runs between the corners of l and LJPLUS(l), its south face between those of l
    // and l + 1; the flow across a face is the difference of its corner values.
    std::vector<double> psi(n, 0.0);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l)
        if (FACEU(l) > 0.5f && FACEV(l) > 0.5f && FACEV(l - 1) > 0.5f) psi[at(l, k)] = u(rng);
    const double scale = static_cast<double>(DXCELL(2)) * HP(2);  // speed x face area
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const i32 ln = LJPLUS(l), le = l + 1;
        const double pn = ln != LC ? psi[at(ln, k)] : 0.0;
        const double pe = le <= LA ? psi[at(le, k)] : 0.0;
        sx_[at(l, k)] = (pn - psi[at(l, k)]) * circulation * scale;
        sy_[at(l, k)] = (psi[at(l, k)] - pe) * circulation * scale;
        bx_[at(l, k)] = FACEU(l) * u(rng) * oscillation * scale;
        by_[at(l, k)] = FACEV(l) * u(rng) * oscillation * scale;
      }
  }

  // Flows of step n (time n x DT) and the new depth of a step of the given time levels.
  void step(int n, int istl) {
    const double c = std::cos(omega_ * n * DT);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        QXTRAN(l, k) = static_cast<f32>(sx_[at(l, k)] + c * bx_[at(l, k)]);
        QYTRAN(l, k) = static_cast<f32>(sy_[at(l, k)] + c * by_[at(l, k)]);
        QXLAYFACE(l, k) = QXTRAN(l, k) * FACEFACU(l) * VFLOWHD(l);
        QYLAYFACE(l, k) = QYTRAN(l, k) * FACEFACV(l) * UFLOWHD(l);
      }
    // The levels move on with their remainders, and the new depth is the model's continuity:
    // the old depth with its remainder plus the flows' inflow, its rounding kept in HPREM.
    if (istl == 3) {
      for (i32 l = 2; l <= LA; ++l) {
        H2P(l) = H1P(l);
        H1P(l) = HP(l);
        H2PREM(l) = H1PREM(l);
        H1PREM(l) = HPREM(l);
      }
    } else {
      for (i32 l = 2; l <= LA; ++l) {
        H1P(l) = HP(l);
        H1PREM(l) = HPREM(l);
      }
    }
    const FArray<f32, 1>& hold = istl == 3 ? H2P : H1P;
    const FArray<f64, 1>& holdrem = istl == 3 ? H2PREM : H1PREM;
    const double dt = istl == 3 ? 2.0 * DT : DT;
    const double fsum = layer_fraction_sum();
    for (i32 l = 2; l <= LA; ++l) {
      std::vector<double> div(KC + 1, 0.0);
      for (i32 k = 1; k <= KC; ++k)
        div[k] = (static_cast<double>(QXTRAN(l, k)) - QXTRAN(l + 1, k) + QYTRAN(l, k) -
                  QYTRAN(LJPLUS(l), k)) *
                 CELLAREAINV(l);
      const double hnew = (hold(l) + holdrem(l)) + dt * column_inflow_rate(l, fsum);
      store_set_signed(HP(l), HPREM(l), hnew);
      HPAUX(l) = 1.0f / HP(l);
      const double rate = (static_cast<double>(HP(l)) - hold(l)) / dt;
      double qz = 0.0;
      QZTRAN(l, 0) = 0.0f;
      for (i32 k = 1; k <= KC; ++k) {
        qz += LAYERFRAC(k) * (div[k] - rate);
        QZTRAN(l, k) = k == KC ? 0.0f : static_cast<f32>(qz);
      }
    }
  }

 private:
  static int at(i32 l, i32 k) { return l + (LCDIM + 1) * k; }
  double omega_;
  std::vector<double> sx_, sy_, bx_, by_;
};

}  // namespace kova::testing
