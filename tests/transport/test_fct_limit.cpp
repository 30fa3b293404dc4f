// The flux-corrected-transport limiter as a kernel: every limited flux is the raw flux scaled
// by a factor in [0, 1], also where a whole neighbourhood is negative, and applying the limited
// fluxes keeps every cell within the bounds the limiter reports; and its vectorized passes give
// the bits of the limiter's formulas taken one at a time, cell by cell, with and without dry
// cells, on one thread and on a team.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::make_transport_basin;
using testing::TransportSetup;

FctFields slab_fields(const LayerField& c, const LayerField& cold, i32 slab = 1) {
  FctFields f;
  f.fx = LayerField(FXTRAN, slab);
  f.fy = LayerField(FYTRAN, slab);
  f.fz = LayerField(FZTRAN, slab);
  f.rin = LayerField(RINTRAN, slab);
  f.rout = LayerField(ROUTTRAN, slab);
  f.cellmax = LayerField(TRNTHRF, slab);
  f.cellmin = LayerField(TRNTHRG, slab);
  f.cmax = LayerField(TRNTHRC, slab);
  f.cmin = LayerField(TRNTHRB, slab);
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

// The limiter's formulas one at a time over the cells 2..LA in increasing L: the extremes, the
// bounds, the split of every flux into its positive part and its negative part (in fxn, fyn,
// fzn, which start at 0), the ratios with the dummy cells closed, and the limited fluxes.
void limit_by_formulas(const FctFields& f, const LayerField& fxn, const LayerField& fyn,
                       const LayerField& fzn) {
  const i32 kc = KC;
  const bool wd = f.wetdry;
  auto wet = [](i32 l) { return static_cast<bool>(CELLWET(l)); };
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (wd) f.cmax(l, k) = f.cmin(l, k) = 0.0f;
      if (wd && !wet(l)) continue;
      f.cellmax(l, k) = std::max(f.c(l, k), f.cold(l, k));
      f.cellmin(l, k) = std::min(f.c(l, k), f.cold(l, k));
    }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (wd && !wet(l)) continue;
      const i32 below = std::max(k - 1, 1), above = std::min(k + 1, kc);
      f32 hi, lo;
      if (k > 1 && k < kc) {
        hi = std::max(std::max(f.cellmax(l, k - 1), f.cellmax(l, k)), f.cellmax(l, k + 1));
        lo = std::min(std::min(f.cellmin(l, k - 1), f.cellmin(l, k)), f.cellmin(l, k + 1));
      } else {
        hi = std::max(f.cellmax(l, below), f.cellmax(l, above));
        lo = std::min(f.cellmin(l, below), f.cellmin(l, above));
      }
      // North, east, south, west, each through its face; with wetting and drying a dry
      // neighbour counts as a closed face.
      const i32 nb[4] = {LJPLUS(l), l + 1, LJMINUS(l), l - 1};
      const f32 face[4] = {FACEV(LJPLUS(l)), FACEU(l + 1), FACEV(l), FACEU(l)};
      for (int n = 0; n < 4; ++n) {
        if (!wd) {
          hi = std::max(hi, face[n] * f.cellmax(nb[n], k));
          lo = std::min(lo, face[n] * f.cellmin(nb[n], k) + (1.0f - face[n]) * 1.0e6f);
        } else {
          const bool open = face[n] > 0.5f && wet(nb[n]);
          hi = std::max(hi, open ? f.cellmax(nb[n], k) : 0.0f);
          lo = std::min(lo, open ? f.cellmin(nb[n], k) : 1.0e6f);
        }
      }
      f.cmax(l, k) = hi;
      f.cmin(l, k) = lo;
    }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const bool off = wd && !wet(l);
      fxn(l, k) = off ? 0.0f : std::min(f.fx(l, k), 0.0f);
      fyn(l, k) = off ? 0.0f : std::min(f.fy(l, k), 0.0f);
      f.fx(l, k) = std::max(f.fx(l, k), 0.0f);
      f.fy(l, k) = std::max(f.fy(l, k), 0.0f);
      if (k < kc) {
        fzn(l, k) = off ? 0.0f : std::min(f.fz(l, k), 0.0f);
        f.fz(l, k) = std::max(f.fz(l, k), 0.0f);
      }
    }
  auto ratio = [](f32 room, f32 change) {
    return std::min(std::max(room / (change + 1e-6f), 0.0f), 1.0f);
  };
  for (i32 k = 1; k <= kc; ++k) {
    f.rin(1, k) = f.rout(1, k) = f.rin(LC, k) = f.rout(LC, k) = 0.0f;
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l);
      f32 in = f.dt * HPAUX(l) *
               ((f.fx(l, k) - fxn(l + 1, k) + f.fy(l, k) - fyn(ln, k)) * CELLAREAINV(l) +
                (f.fz(l, k - 1) - fzn(l, k)) * DZINTF(k));
      f32 out = f.dt * HPAUX(l) *
                ((f.fx(l + 1, k) - fxn(l, k) + f.fy(ln, k) - fyn(l, k)) * CELLAREAINV(l) +
                 (f.fz(l, k) - fzn(l, k - 1)) * DZINTF(k));
      const bool on = !wd || wet(l);
      if (wd) {
        in = on ? in * WQBCMASK(l) : 0.0f;
        out = on ? out * WQBCMASK(l) : 0.0f;
      }
      f.rin(l, k) = on && in > 0.0f ? ratio(f.cmax(l, k) - f.cin(l, k), in) : in;
      f.rout(l, k) = on && out > 0.0f ? ratio(f.c(l, k) - f.cmin(l, k), out) : out;
    }
  }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (wd && !wet(l)) continue;
      const i32 ls = LJMINUS(l);
      f.fx(l, k) = std::min(f.rout(l - 1, k), f.rin(l, k)) * f.fx(l, k) +
                   std::min(f.rin(l - 1, k), f.rout(l, k)) * fxn(l, k);
      f.fy(l, k) = std::min(f.rout(ls, k), f.rin(l, k)) * f.fy(l, k) +
                   std::min(f.rin(ls, k), f.rout(l, k)) * fyn(l, k);
      if (k < kc)
        f.fz(l, k) = std::min(f.rout(l, k), f.rin(l, k + 1)) * f.fz(l, k) +
                     std::min(f.rin(l, k), f.rout(l, k + 1)) * fzn(l, k);
    }
}

TEST(FctLimit, GivesTheBitsOfItsFormulasOnOneThreadAndOnATeam) {
  struct Case {
    const char* name;
    bool wetdry;
    int team;
  };
  for (const Case& cs :
       {Case{"wet, one thread", false, 1}, Case{"wet, team of 3", false, 3},
        Case{"dry cells, one thread", true, 1}, Case{"dry cells, team of 3", true, 3}}) {
    SCOPED_TRACE(cs.name);
    TransportSetup s;
    s.ni = 9;
    s.nj = 7;
    s.kc = 4;
    s.threads = 2;  // slab 1 for the limiter, slab 2 for the formulas
    make_transport_basin(s);
    NDOMAIN = cs.team;
    DOMAINSIZE = (LA - 1 + cs.team - 1) / cs.team;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    if (cs.wetdry)
      for (i32 l = 2; l <= LA; l += 5) CELLWET(l) = false;
    const LayerField fx1(FXTRAN, 1), fy1(FYTRAN, 1), fz1(FZTRAN, 1);
    const LayerField fx2(FXTRAN, 2), fy2(FYTRAN, 2), fz2(FZTRAN, 2);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        SAL(l, k) = 10.0f * u(rng) - 2.0f;
        SAL1(l, k) = 10.0f * u(rng) - 2.0f;
        fx1(l, k) = fx2(l, k) = FACEU(l) * 2e4f * (u(rng) - 0.5f);
        fy1(l, k) = fy2(l, k) = FACEV(l) * 2e4f * (u(rng) - 0.5f);
        fz1(l, k) = fz2(l, k) = k < KC ? 2.0f * (u(rng) - 0.5f) : 0.0f;
      }
    FctFields f = slab_fields(SAL, SAL1, 1);
    f.wetdry = cs.wetdry;
    f.team = cs.team > 1;
    parallel_region(cs.team, [&] { fct_limit(f); });
    FctFields g = slab_fields(SAL, SAL1, 2);
    g.wetdry = cs.wetdry;
    limit_by_formulas(g, LayerField(FXNTRAN, 2), LayerField(FYNTRAN, 2), LayerField(FZNTRAN, 2));
    const LayerField* ours[] = {&f.fx, &f.fy, &f.fz, &f.cmax, &f.cmin, &f.rin, &f.rout};
    const LayerField* theirs[] = {&g.fx, &g.fy, &g.fz, &g.cmax, &g.cmin, &g.rin, &g.rout};
    const char* names[] = {"fx", "fy", "fz", "cmax", "cmin", "rin", "rout"};
    int differ = 0;
    for (int n = 0; n < 7; ++n)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 1; l <= LC; ++l)
          if (std::memcmp(&(*ours[n])(l, k), &(*theirs[n])(l, k), sizeof(f32)) != 0 &&
              ++differ <= 5)
            ADD_FAILURE() << names[n] << " at " << l << "," << k << ": " << (*ours[n])(l, k)
                          << " against " << (*theirs[n])(l, k);
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
}  // namespace kova
