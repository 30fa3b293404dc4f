// Start of a run from a restart file of the half-layer layout ("restart.inp"), the snapshot
// of a run with half as many layers: each stored layer value fills an even layer and the odd
// layer below it, each stored interface value an even interface, and an odd interface takes
// the mean of its neighbours. The depths [m], flows [m3/s], velocities [m/s], turbulence, five
// groups and their open-boundary memory are read; the face depths, potentials [m2/s2], layer
// flows, volume sources and vertical velocities follow. Runs once in start-up.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "grid/restart_io.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

using restart::RestartInput;
using restart::Where;

// The odd layers 1, 3, ... below the top are copies of the even layer above; with an odd
// number of layers the top layer, which no stored value reaches, copies the layer below it.
template <class Set>
void fill_odd(Set&& copy) {
  const i32 ks = std::max(1, KC - 1);
  for (i32 k = 1; k <= 2 * ((ks + 1) / 2) - 1; k += 2) copy(k, k + 1);
  if (KC % 2 == 1) copy(KC, KC - 1);
}

class Reader {
 public:
  Reader() : in_(false), half_(KC / 2) {
    buf_.resize(static_cast<std::size_t>(half_) + 2);
    ibuf_.resize(static_cast<std::size_t>(half_) + 1);
  }

  // Returns the writer's step count of the header.
  i32 read_all() {
    Where w{0, "THE HEADER"};
    const i32 steps = in_.header_columns(w);
    for (i32 l = 2; l <= LA; ++l) cell_block(l);
    for (i32 f = 1; f <= 5; ++f)
      if (RSTOVERRIDE(f) == 1) boundary(f);
    for (i32 f = 1; f <= 5; ++f) fill_boundary(f);
    in_.close();
    in_.say_clock_offset();
    return steps;
  }

 private:
  const f32* values(const char* record, i32 l, int n) {
    Where w{0, record};
    w.l = l;
    in_.reals(w, buf_.data(), n);
    return buf_.data();
  }
  // A layer record: the values of the layers 2, 4, ..., the odd layers filled from them.
  void layers(FArray<f32, 2>& a, const char* record, i32 l) {
    const f32* v = values(record, l, half_);
    for (i32 j = 1; j <= half_; ++j) a(l, 2 * j) = v[j - 1];
    fill_odd([&](i32 k, i32 from) { a(l, k) = a(l, from); });
  }
  // An interface record: the interfaces 0, 2, 4, ...; an odd interface is the mean of the two
  // beside it.
  // The sums of squares are 0 or more, as every closure keeps them (the length scale's start
  // value at the surface rounds a few 1e-8 below 0).
  void interfaces(FArray<f32, 2>& a, const char* record, i32 l, bool squares = true) {
    const f32* v = values(record, l, half_ + 1);
    Where w{0, record};
    w.l = l;
    if (squares) in_.check(w, "THE VALUE", v, half_ + 1, restart::kNonNegative);
    for (i32 j = 0; j <= half_; ++j) a(l, 2 * j) = v[j];
    const i32 ks = std::max(1, KC - 1);
    for (i32 k = 1; k <= 2 * ((ks + 1) / 2) - 1; k += 2) {
      a(l, k) = 0.5f * (a(l, k - 1) + a(l, k + 1));
    }
    if (KC % 2 == 1) a(l, KC) = a(l, KC - 1);
  }
  // The first cohesive class: its mass in bed layer 1, then its water layers.
  void sediment(FArray<f32, 3>& bed, FArray<f32, 3>& water, const char* record, i32 l) {
    const f32* v = values(record, l, half_ + 1);
    Where w{0, record};
    w.l = l;
    in_.check(w, "THE BED MASS", v, 1, restart::kNonNegative);
    bed(l, 1, 1) = v[0];
    for (i32 j = 1; j <= half_; ++j) water(l, 2 * j, 1) = v[j];
    fill_odd([&](i32 k, i32 from) { water(l, k, 1) = water(l, from, 1); });
  }

  void cell_block(i32 l) {
    const f32* d = values("RECORD 1 (HP, H1P, HWQSTEP, HWQSTEP0)", l, 4);
    HP(l) = d[0];
    H1P(l) = d[1];
    HWQSTEP(l) = d[2];
    HWQSTEP0(l) = d[3];
    const f32* q = values("RECORD 2 (QXEXT, QXEXT1, QYEXT, QYEXT1)", l, 4);
    QXEXT(l) = q[0];
    QXEXT1(l) = q[1];
    QYEXT(l) = q[2];
    QYEXT1(l) = q[3];
    layers(UVEL, "RECORD 3 (UVEL OF THE EVEN LAYERS)", l);
    layers(UVEL1, "RECORD 4 (UVEL1 OF THE EVEN LAYERS)", l);
    layers(VVEL, "RECORD 5 (VVEL OF THE EVEN LAYERS)", l);
    layers(VVEL1, "RECORD 6 (VVEL1 OF THE EVEN LAYERS)", l);
    interfaces(TURBQ2, "RECORD 7 (TURBQ2 OF THE EVEN INTERFACES)", l);
    interfaces(TURBQ2P, "RECORD 8 (TURBQ2P OF THE EVEN INTERFACES)", l);
    interfaces(TURBQ2L, "RECORD 9 (TURBQ2L OF THE EVEN INTERFACES)", l);
    interfaces(TURBQ2LP, "RECORD 10 (TURBQ2LP OF THE EVEN INTERFACES)", l);
    interfaces(QQLOWER, "RECORD 11 (QQLOWER OF THE EVEN INTERFACES)", l, false);
    if (RSTOVERRIDE(GRP_SAL) == 1) {
      layers(SAL, "RECORD 12 (SAL OF THE EVEN LAYERS)", l);
      layers(SAL1, "RECORD 13 (SAL1 OF THE EVEN LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_TEM) == 1) {
      layers(TEM, "RECORD 14 (TEM OF THE EVEN LAYERS)", l);
      layers(TEM1, "RECORD 15 (TEM1 OF THE EVEN LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_DYE) == 1) {
      layers(DYE, "RECORD 16 (DYE OF THE EVEN LAYERS)", l);
      layers(DYE1, "RECORD 17 (DYE1 OF THE EVEN LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_SFL) == 1) {
      sediment(SEDB, SED, "RECORD 18 (SEDB OF BED LAYER 1, SED OF THE EVEN LAYERS)", l);
      sediment(SEDB1, SED1, "RECORD 19 (SEDB1 OF BED LAYER 1, SED1 OF THE EVEN LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_TOX) == 1) {
      layers(SFL, "RECORD 20 (SFL OF THE EVEN LAYERS)", l);
      layers(SFL1, "RECORD 21 (SFL1 OF THE EVEN LAYERS)", l);
    }
  }

  // Record 22 of group f: the third index of the boundary tables is the group number itself.
  void boundary(i32 f) {
    for (int side = 1; side <= 4; ++side) {
      FArray<i32, 3>& steps = restart::side_steps(side);
      FArray<f32, 3>& concs = restart::side_concs(side);
      for (i32 m = 1; m <= restart::side_count(side); ++m) {
        Where w{0, "RECORD 22 (OUTFLOW STEPS OF THE EVEN LAYERS)"};
        w.side = side;
        w.m = m;
        w.group = f;
        w.nc = f;
        in_.ints(w, ibuf_.data(), half_);
        // Steps of a run, far from the end of the 32-bit range the step counter reaches.
        in_.check(w, "THE OUTFLOW STEP", ibuf_.data(), half_, restart::kStep);
        for (i32 j = 1; j <= half_; ++j) steps(m, 2 * j, f) = ibuf_[j - 1];
        w.record = "RECORD 22 (OUTFLOW CONCENTRATIONS OF THE EVEN LAYERS)";
        in_.reals(w, buf_.data(), half_);
        for (i32 j = 1; j <= half_; ++j) concs(m, 2 * j, f) = buf_[j - 1];
      }
    }
  }

  // The odd layers of the boundary memory of every group, read or not.
  static void fill_boundary(i32 f) {
    for (int side = 1; side <= 4; ++side) {
      FArray<i32, 3>& steps = restart::side_steps(side);
      FArray<f32, 3>& concs = restart::side_concs(side);
      for (i32 m = 1; m <= restart::side_count(side); ++m)
        fill_odd([&](i32 k, i32 from) {
          steps(m, k, f) = steps(m, from, f);
          concs(m, k, f) = concs(m, from, f);
        });
    }
  }

  RestartInput in_;
  i32 half_;
  std::vector<f32> buf_;
  std::vector<i32> ibuf_;
};

void vertical_velocities() {
  const i32 ks = std::max(1, KC - 1);
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l);
      // The plan area of the continuity equation; start-up sets CELLAREAINV only after the
      // restart readers.
      const f32 ainv = 1.0f / (CELLINIT1(l) * DXCELL(l) * DYCELL(l));
      const f32 s = (QSUMLK(l, k) - LAYERFRAC(k) * QSUMCELL(l)) * FACESW1(l) * ainv;
      const f32 d = QXLAY(l + 1, k) - QXLAY(l, k) - QXEXT(l + 1) + QXEXT(l) + QYLAY(ln, k) -
                    QYLAY(l, k) - QYEXT(ln) + QYEXT(l);
      const f32 d1 = QXLAY1(l + 1, k) - QXLAY1(l, k) - QXEXT1(l + 1) + QXEXT1(l) + QYLAY1(ln, k) -
                     QYLAY1(l, k) - QYEXT1(ln) + QYEXT1(l);
      WVEL(l, k) = (WVEL(l, k - 1) - d * LAYERFRAC(k) * ainv) * FACESW1(l) + s;
      WVEL1(l, k) = (WVEL1(l, k - 1) - d1 * LAYERFRAC(k) * ainv) * FACESW1(l) + s;
    }
}

}  // namespace

void RESTIN2() {
  console("READING RESTIN2 FILE: RESTART.INP");
  if (KC < 2)
    fatal_stop(
        "RESTART.INP: THE HALF-LAYER RESTART LAYOUT (RESTARTINMODE = 2, CARD C2 VALUE 1) HOLDS "
        "ONE VALUE FOR EACH PAIR OF LAYERS; WITH KC = " +
        std::to_string(KC) + " IT HOLDS NO LAYER VALUES TO START FROM");
  restart::continue_step_counts(Reader().read_all());

  restart::zero_dummy_layers_variant();
  // This layout's faces take the plain mean of the two cell depths (unit weights), not the
  // area-weighted depth of the other readers: with unequal cells the two differ.
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    H1U(l) = face_depth(1.0f, H1P(l), 1.0f, H1P(l - 1), 1.0f);
    H1V(l) = face_depth(1.0f, H1P(l), 1.0f, H1P(ls), 1.0f);
    HU(l) = face_depth(1.0f, HP(l), 1.0f, HP(l - 1), 1.0f);
    HV(l) = face_depth(1.0f, HP(l), 1.0f, HP(ls), 1.0f);
    P1(l) = surface_potential_of(depth_total_before(l), BELV(l));
    P(l) = surface_potential(l);
  }
  restart::check_variant_depths();
  restart::check_flows("RECORD 2 (QXEXT, QXEXT1, QYEXT, QYEXT1)",
                       "RECORDS 3 TO 6 (UVEL, UVEL1, VVEL, VVEL1 OF THE EVEN LAYERS)");
  restart::depth_reciprocals();
  restart::layer_flows_and_salinity_floor();
  // The turbulence velocity of every interface the step reads, not only of the odd ones
  // filled here: the even ones would keep their start value.
  restart::turbulence_velocity_from_intensity();
  N = 0;
  CALQVS(2);
  vertical_velocities();
}

}  // namespace kova
