// Start of a run from a restart file of the surface-potential layout ("restart.inp"): per cell
// the surface potentials g (h + bed) [m2/s2] of both levels, the depth-integrated flows
// [m3/s], the layer and vertical velocities [m/s], turbulence and five groups, then their
// open-boundary memory. The cell and face depths [m], their reciprocals and the layer flows
// follow from it. Runs once in start-up; the step counter and the clock are not touched.
#include <algorithm>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "grid/restart_io.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using restart::RestartInput;
using restart::Where;

class Reader {
 public:
  Reader() : in_(false) {
    buf_.resize(static_cast<std::size_t>(KC) + 7);
    ibuf_.resize(static_cast<std::size_t>(KC) + 1);
  }

  void read_all() {
    in_.header_value(Where{0, "THE HEADER"});
    for (i32 l = 2; l <= LA; ++l) cell_block(l);
    for (i32 f = 1; f <= 5; ++f)
      if (RSTOVERRIDE(f) == 1) boundary(f);
    in_.close();
  }

 private:
  const f32* values(const char* record, i32 l, int n) {
    Where w{0, record};
    w.l = l;
    in_.reals(w, buf_.data(), n);
    return buf_.data();
  }
  void layers(FArray<f32, 2>& a, const char* record, i32 l, i32 k0, i32 k1,
              const restart::Limits& lim = restart::kFinite) {
    const f32* v = values(record, l, k1 - k0 + 1);
    Where w{0, record};
    w.l = l;
    in_.check(w, "THE VALUE", v, k1 - k0 + 1, lim);
    for (i32 k = k0; k <= k1; ++k) a(l, k) = v[k - k0];
  }
  void sediment(FArray<f32, 3>& bed, FArray<f32, 3>& water, const char* record, i32 l) {
    const f32* v = values(record, l, KC + 1);
    Where w{0, record};
    w.l = l;
    in_.check(w, "THE BED MASS", v, 1, restart::kNonNegative);
    bed(l, 1, 1) = v[0];
    for (i32 k = 1; k <= KC; ++k) water(l, k, 1) = v[k];
  }

  void cell_block(i32 l) {
    const f32* v = values("RECORD 1 (P, P1, QXEXT, QXEXT1, QYEXT, QYEXT1)", l, 6);
    P(l) = v[0];
    P1(l) = v[1];
    QXEXT(l) = v[2];
    QXEXT1(l) = v[3];
    QYEXT(l) = v[4];
    QYEXT1(l) = v[5];
    const i32 ks = std::max(1, KC - 1);
    layers(UVEL, "RECORD 2 (UVEL OF THE LAYERS)", l, 1, KC);
    layers(UVEL1, "RECORD 3 (UVEL1 OF THE LAYERS)", l, 1, KC);
    layers(VVEL, "RECORD 4 (VVEL OF THE LAYERS)", l, 1, KC);
    layers(VVEL1, "RECORD 5 (VVEL1 OF THE LAYERS)", l, 1, KC);
    layers(WVEL, "RECORD 6 (WVEL OF THE INTERFACES 1 TO KS)", l, 1, ks);
    layers(WVEL1, "RECORD 7 (WVEL1 OF THE INTERFACES 1 TO KS)", l, 1, ks);
    // Sums of squares: 0 or more, as every closure keeps them. (The length scale's start value
    // at the surface rounds a few 1e-8 below 0.)
    layers(TURBQ2, "RECORD 8 (TURBQ2 OF THE INTERFACES 0 TO KC)", l, 0, KC, restart::kNonNegative);
    layers(TURBQ2P, "RECORD 9 (TURBQ2P OF THE INTERFACES 0 TO KC)", l, 0, KC,
           restart::kNonNegative);
    layers(TURBQ2L, "RECORD 10 (TURBQ2L OF THE INTERFACES 0 TO KC)", l, 0, KC,
           restart::kNonNegative);
    layers(TURBQ2LP, "RECORD 11 (TURBQ2LP OF THE INTERFACES 0 TO KC)", l, 0, KC,
           restart::kNonNegative);
    layers(QQLOWER, "RECORD 12 (QQLOWER OF THE INTERFACES 0 TO KC)", l, 0, KC);
    if (RSTOVERRIDE(GRP_SAL) == 1) {
      layers(SAL, "RECORD 13 (SAL OF THE LAYERS)", l, 1, KC);
      layers(SAL1, "RECORD 14 (SAL1 OF THE LAYERS)", l, 1, KC);
    }
    if (RSTOVERRIDE(GRP_TEM) == 1) {
      layers(TEM, "RECORD 15 (TEM OF THE LAYERS)", l, 1, KC);
      layers(TEM1, "RECORD 16 (TEM1 OF THE LAYERS)", l, 1, KC);
    }
    if (RSTOVERRIDE(GRP_DYE) == 1) {
      layers(DYE, "RECORD 17 (DYE OF THE LAYERS)", l, 1, KC);
      layers(DYE1, "RECORD 18 (DYE1 OF THE LAYERS)", l, 1, KC);
    }
    if (RSTOVERRIDE(GRP_SFL) == 1) {
      sediment(SEDB, SED, "RECORD 19 (SEDB OF BED LAYER 1, SED OF THE LAYERS)", l);
      sediment(SEDB1, SED1, "RECORD 20 (SEDB1 OF BED LAYER 1, SED1 OF THE LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_TOX) == 1) {
      layers(SFL, "RECORD 21 (SFL OF THE LAYERS)", l, 1, KC);
      layers(SFL1, "RECORD 22 (SFL1 OF THE LAYERS)", l, 1, KC);
    }
  }

  // Record 23 of group f: outflow steps and concentrations of every boundary cell, then two
  // records (four on the east and north sides) that are read and dropped.
  void boundary(i32 f) {
    static const char* const dropped[4] = {
        "RECORD 23C (LAYER VALUES, NOT KEPT)", "RECORD 23D (LAYER VALUES, NOT KEPT)",
        "RECORD 23E (LAYER VALUES, NOT KEPT)", "RECORD 23F (LAYER VALUES, NOT KEPT)"};
    for (int side = 1; side <= 4; ++side) {
      FArray<i32, 3>& steps = restart::side_steps(side);
      FArray<f32, 3>& concs = restart::side_concs(side);
      for (i32 m = 1; m <= restart::side_count(side); ++m) {
        Where w{0, "RECORD 23A (OUTFLOW STEPS OF THE LAYERS)"};
        w.side = side;
        w.m = m;
        w.group = f;
        w.nc = f;
        in_.ints(w, ibuf_.data(), KC);
        // Steps of a run, far from the end of the 32-bit range the step counter reaches.
        in_.check(w, "THE OUTFLOW STEP", ibuf_.data(), KC, restart::kStep);
        for (i32 k = 1; k <= KC; ++k) steps(m, k, f) = ibuf_[k - 1];
        w.record = "RECORD 23B (OUTFLOW CONCENTRATIONS OF THE LAYERS)";
        in_.reals(w, buf_.data(), KC);
        for (i32 k = 1; k <= KC; ++k) concs(m, k, f) = buf_[k - 1];
        const int extra = side >= 3 ? 4 : 2;
        for (int e = 0; e < extra; ++e) {
          w.record = dropped[e];
          in_.reals(w, buf_.data(), KC);
        }
      }
    }
  }

  RestartInput in_;
  std::vector<f32> buf_;
  std::vector<i32> ibuf_;
};

}  // namespace

void RESTIN10() {
  console("READING RESTIN10 FILE: RESTART.INP");
  Reader().read_all();

  restart::zero_dummy_layers_variant();
  const f32 half_ginv = 0.5f * GRAVINV;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HP(l) = GRAVINV * P(l) - BELV(l);
    H1P(l) = GRAVINV * P1(l) - BELV(l);
    HWQSTEP0(l) = HP(l);
    // This layout forms its faces from the potentials of the file (their mean over g less the
    // mean bed), not from the cell depths just derived: the two round apart in the last bits,
    // so the faces keep the layout's own form rather than the area-weighted one.
    HU(l) = half_ginv * (P(l) + P(l - 1)) - (BELV(l) + BELV(l - 1)) * 0.5f;
    HV(l) = half_ginv * (P(l) + P(ls)) - (BELV(l) + BELV(ls)) * 0.5f;
    H1U(l) = half_ginv * (P1(l) + P1(l - 1)) - (BELV(l) + BELV(l - 1)) * 0.5f;
    H1V(l) = half_ginv * (P1(l) + P1(ls)) - (BELV(l) + BELV(ls)) * 0.5f;
  }
  restart::check_variant_depths();
  restart::check_flows("RECORD 1 (P, P1, QXEXT, QXEXT1, QYEXT, QYEXT1)",
                       "RECORDS 2 TO 5 (UVEL, UVEL1, VVEL, VVEL1)");
  restart::depth_reciprocals();
  restart::layer_flows_and_salinity_floor();
  restart::turbulence_velocity_from_intensity();
}

}  // namespace kova
