// The flux-corrected-transport limiter as a kernel: every limited flux is the raw flux scaled
// by a factor in [0, 1], also where a whole neighbourhood is negative, and applying the limited
// fluxes keeps every cell within the bounds the limiter reports.
#include <gtest/gtest.h>

#include <random>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::make_transport_basin;
using testing::TransportSetup;

FctFields slab_fields(const LayerField& c, const LayerField& cold) {
  FctFields f;
  f.fx = LayerField(FXTRAN, 1);
  f.fy = LayerField(FYTRAN, 1);
  f.fz = LayerField(FZTRAN, 1);
  f.fxn = LayerField(FXNTRAN, 1);
  f.fyn = LayerField(FYNTRAN, 1);
  f.fzn = LayerField(FZNTRAN, 1);
  f.rin = LayerField(RINTRAN, 1);
  f.rout = LayerField(ROUTTRAN, 1);
  f.cellmax = LayerField(TRNTHRF, 1);
  f.cellmin = LayerField(TRNTHRG, 1);
  f.cmax = LayerField(TRNTHRC, 1);
  f.cmin = LayerField(TRNTHRB, 1);
  f.c = c;
  f.cold = cold;
  f.cin = c;
  f.dt = DT;
  return f;
}

TEST(FctLimit, LimitedFluxesAreScaledRawFluxesAndKeepTheBounds) {
  struct Case {
    const char* name;
    float lo, hi;  // range of the two fields
  };
  for (const Case& cs : {Case{"positive field", 0.0f, 10.0f}, Case{"mixed signs", -5.0f, 5.0f},
                         Case{"negative everywhere", -10.0f, -1.0f}}) {
    TransportSetup s;
    s.ni = 7;
    s.nj = 6;
    s.kc = 3;
    make_transport_basin(s);
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const LayerField fx(FXTRAN, 1), fy(FYTRAN, 1), fz(FZTRAN, 1);
    std::vector<f32> rx, ry, rz;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        SAL(l, k) = cs.lo + (cs.hi - cs.lo) * u(rng);
        SAL1(l, k) = cs.lo + (cs.hi - cs.lo) * u(rng);
        fx(l, k) = FACEU(l) * 2e4f * (u(rng) - 0.5f);
        fy(l, k) = FACEV(l) * 2e4f * (u(rng) - 0.5f);
        fz(l, k) = k < KC ? 2.0f * (u(rng) - 0.5f) : 0.0f;
        rx.push_back(fx(l, k));
        ry.push_back(fy(l, k));
        rz.push_back(fz(l, k));
      }
    // The inflow room is measured from max(c, 0), as the corrective pass does: in an
    // all-negative neighbourhood that room is negative.
    const LayerField cpos(CPOSTRAN, 1);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) cpos(l, k) = std::max(SAL(l, k), 0.0f);
    FctFields f = slab_fields(SAL, SAL1);
    f.cin = cpos;
    fct_limit(f);
    size_t i = 0;
    auto scaled = [](f32 limited, f32 raw) {
      return raw >= 0.0f ? limited >= 0.0f && limited <= raw : limited <= 0.0f && limited >= raw;
    };
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l, ++i) {
        EXPECT_TRUE(scaled(fx(l, k), rx[i])) << cs.name << " U face " << l << "," << k;
        EXPECT_TRUE(scaled(fy(l, k), ry[i])) << cs.name << " V face " << l << "," << k;
        EXPECT_TRUE(scaled(fz(l, k), rz[i])) << cs.name << " interface " << l << "," << k;
      }
    // The limited update stays inside the bounds (depth 10 m, no other change).
    const LayerField cmax(TRNTHRC, 1), cmin(TRNTHRB, 1);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 c = SAL(l, k) + DT * HPAUX(l) *
                                      ((fx(l, k) - fx(l + 1, k) + fy(l, k) - fy(LJPLUS(l), k)) *
                                           CELLAREAINV(l) +
                                       (fz(l, k - 1) - fz(l, k)) * DZINTF(k));
        EXPECT_LE(c, std::max(cmax(l, k), SAL(l, k)) + 1e-4f) << cs.name;
        EXPECT_GE(c, std::min(cmin(l, k), SAL(l, k)) - 1e-4f) << cs.name;
      }
  }
}

}  // namespace
}  // namespace kova
