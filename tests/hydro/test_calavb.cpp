// CALAVB: the stability functions of the three constant sets at neutral, unstable and stable
// stratification, the time blending of the coefficients, their upper limits, the background
// values of dry cells and the open-boundary diffusivity, the reciprocal face viscosities and
// both forms of the turbulence diffusivity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hydro_test.hpp"
#include "turb_fixture.hpp"

namespace kova {
namespace {

using testing::LayeredSetup;

// A column (one cell) of KC equal layers, 8 m deep, with a turbulence state that differs per
// interface: q^2 = 0.01 k, l/H = 0.05 k, uniform density.
void make_column(int kc, int ni = 1, int nj = 1) {
  LayeredSetup s;
  s.basin.ni = ni;
  s.basin.nj = nj;
  s.basin.kc = kc;
  s.basin.bed = [](int, int) { return -8.0f; };
  testing::make_layered(s);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      TURBQ2(l, k) = 0.01f * static_cast<f32>(k);
      TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
      QQLOWER(l, k) = 0.05f * static_cast<f32>(k);
      BUOY(l, k) = 0.0f;
    }
  GBUOY = 9.81f;
  N = 1;
}

// The turbulent part l H q of interface k of cell l [m2/s].
f32 lhq(i32 l, i32 k) { return QQLOWER(l, k) * HP(l) * TURBLEN(l, k); }

// Stable (positive) or unstable (negative) density step across every interface.
void stratify(f32 step) {
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) BUOY(l, k) = step * static_cast<f32>(KC - k);
}

constexpr i32 kTime = 2;

TEST(Calavb, NeutralColumnTakesTheNumeratorsOfTheStabilityFunctions) {
  const struct {
    i32 set;
    f32 sh;
  } cases[] = {{1, 0.493928f}, {2, 0.493928f}, {3, 0.490025f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    make_column(4);
    IGRPOPT(0) = c.set;
    CALAVB(kTime);
    const i32 l = 2;
    for (i32 k = 1; k <= 3; ++k) {
      EXPECT_NEAR(AV(l, k) * HP(l), 0.39201f * lhq(l, k) + VVISC0, 1e-6f * lhq(l, k));
      EXPECT_NEAR(AB(l, k) * HP(l), c.sh * lhq(l, k) + VDIFF0, 1e-6f * lhq(l, k));
    }
  }
}

TEST(Calavb, StratificationLimitsOfTheRichardsonNumber) {
  const f32 a[3] = {34.67644f, 30.192f, 24.3883f};
  const f32 b[3] = {7.76005f, 8.67979f, 14.5091f};
  const f32 c[3] = {6.1272f, 6.1272f, 3.2364f};
  const f32 d[3] = {0.493928f, 0.493928f, 0.490025f};
  for (i32 set = 1; set <= 3; ++set) {
    SCOPED_TRACE(set);
    // Strongly unstable: held at R = -0.0233, where the functions are still those of the
    // closure (SH below 2.6, SM below 2.0). Held where 1 + A R = 0.001 instead, SH was 1000 D,
    // and a column a hair unstable flipped between a diffusivity of 0.04 and one of 46 m2/s.
    make_column(3);
    IGRPOPT(0) = set;
    stratify(-0.5f);
    CALAVB(kTime);
    const f32 ru = -0.0233f, aa = a[set - 1];
    const f32 smu =
        0.39201f * (1.0f + b[set - 1] * ru) / ((1.0f + aa * ru) * (1.0f + c[set - 1] * ru));
    for (i32 k = 1; k <= 2; ++k) {
      const f32 sh = (AB(2, k) * HP(2) - VDIFF0) / lhq(2, k);
      EXPECT_NEAR(sh, d[set - 1] / (1.0f + aa * ru), 1e-5f);
      EXPECT_LT(sh, 2.6f);
      EXPECT_NEAR((AV(2, k) * HP(2) - VVISC0) / lhq(2, k), smu, 1e-5f);
      EXPECT_LT(smu, 2.0f);
    }
    // Strongly stable without the cap: both tend to their backgrounds.
    make_column(3);
    IGRPOPT(0) = set;
    stratify(100.0f);
    CALAVB(kTime);
    for (i32 k = 1; k <= 2; ++k) {
      EXPECT_NEAR(AV(2, k) * HP(2), VVISC0, 1e-4f * lhq(2, k));
      EXPECT_NEAR(AB(2, k) * HP(2), VDIFF0, 1e-4f * lhq(2, k));
    }
    // With the cap the number stops at QQPAR9.
    ITURBOPT2 = 1;
    CALAVB(kTime);
    const f32 r = QQPAR9;
    const f32 sh = d[set - 1] / (1.0f + aa * r);
    for (i32 k = 1; k <= 2; ++k) EXPECT_NEAR((AB(2, k) * HP(2) - VDIFF0) / lhq(2, k), sh, 1e-5f);
  }
}

TEST(Calavb, TimeBlendingByAvbopt4) {
  const f32 prev_av = 3e-4f, prev_ab = 2e-4f;
  const struct {
    i32 opt, n;
    int form;  // 0 fresh, 1 arithmetic, 2 geometric, 3 unchanged
  } cases[] = {{0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {1, 2, 1}, {2, 1, 0}, {2, 2, 2}, {3, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "AVBOPT4 " << c.opt << " N " << c.n);
    make_column(3);
    AVBOPT4 = c.opt;
    N = c.n;
    for (i32 k = 1; k <= KC; ++k) {
      AV(2, k) = prev_av;
      AB(2, k) = prev_ab;
    }
    CALAVB(kTime);
    for (i32 k = 1; k <= 2; ++k) {
      const f32 hi = HPAUX(2);
      const f32 av = (0.39201f * lhq(2, k) + VVISC0) * hi;
      const f32 ab = (0.493928f * lhq(2, k) + VDIFF0) * hi;
      f32 eav = av, eab = ab;
      if (c.form == 1) eav = 0.5f * (av + prev_av), eab = 0.5f * (ab + prev_ab);
      if (c.form == 2) eav = std::sqrt(av * prev_av), eab = std::sqrt(ab * prev_ab);
      if (c.form == 3) eav = prev_av, eab = prev_ab;
      EXPECT_NEAR(AV(2, k), eav, 1e-6f * eav);
      EXPECT_NEAR(AB(2, k), eab, 1e-6f * eab);
    }
  }
}

TEST(Calavb, UpperLimitsApplyToWetAndDryCells) {
  make_column(3, 2, 1);
  AVBOPT3 = 1;
  VVISCMIN = 1e-3f;  // well below the turbulent values, above the backgrounds
  VDIFFMIN = 5e-4f;
  CELLWET(3) = false;
  CALAVB(kTime);
  for (i32 k = 1; k <= 2; ++k) {
    EXPECT_FLOAT_EQ(AV(2, k), VVISCMIN * HPAUX(2));
    EXPECT_FLOAT_EQ(AB(2, k), VDIFFMIN * HPAUX(2));
    EXPECT_FLOAT_EQ(AV(3, k), VVISC0 * HPAUX(3));  // the background lies below the limit
  }
}

TEST(Calavb, DryCellsAndOpenBoundaryCells) {
  LayeredSetup s;
  s.basin.ni = 4;
  s.basin.kc = 3;
  s.basin.nj = 1;
  s.conc = {{testing::ObcSide::kWest, 1, 1}};
  testing::make_layered(s);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 0; k <= KC; ++k) {
      TURBQ2(l, k) = 0.02f;
      TURBLEN(l, k) = std::sqrt(0.02f);
      QQLOWER(l, k) = 0.1f;
    }
  N = 1;
  const i32 obc = LIJ(1, 1), dried = LIJ(3, 1), isolated = LIJ(4, 1);
  CELLWET(dried) = false;
  CELLWET(isolated) = false;
  CELLISTATE(isolated) = 1;
  for (i32 k = 1; k <= KC; ++k) AV(isolated, k) = AB(isolated, k) = 1.0f;
  CALAVB(kTime);
  for (i32 k = 1; k <= 2; ++k) {
    EXPECT_EQ(AB(obc, k), 0.0f) << "no diffusion at a wet open-boundary cell";
    EXPECT_GT(AV(obc, k), VVISC0 * HPAUX(obc));
    EXPECT_FLOAT_EQ(AV(dried, k), VVISC0 * HPAUX(dried));
    EXPECT_FLOAT_EQ(AB(dried, k), VDIFF0 * HPAUX(dried));
  }
  // A dried cell whose depth still changes is reset up to the surface.
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_FLOAT_EQ(AV(isolated, k), VVISC0 * HPAUX(isolated));
    EXPECT_FLOAT_EQ(AB(isolated, k), VDIFF0 * HPAUX(isolated));
  }
  // Dry at the open boundary: the background, unmasked.
  CELLWET(obc) = false;
  CALAVB(kTime);
  EXPECT_FLOAT_EQ(AB(obc, 1), VDIFF0 * HPAUX(obc));
}

TEST(Calavb, FaceViscositiesOnOpenAndClosedFaces) {
  make_column(3, 2, 2);  // cells (1,1) (2,1) (1,2) (2,2)
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) TURBQ2(l, k) *= static_cast<f32>(l);  // cells differ
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
  CALAVB(kTime);
  const i32 sw = LIJ(1, 1), se = LIJ(2, 1), nw = LIJ(1, 2);
  for (i32 k = 1; k <= 2; ++k) {
    EXPECT_FLOAT_EQ(UVINTF2(sw, k), 1.0f / AV(sw, k)) << "closed west face";
    EXPECT_FLOAT_EQ(UVINTF2(se, k), 2.0f / (AV(sw, k) + AV(se, k))) << "open west face";
    EXPECT_FLOAT_EQ(UVINTF1(sw, k), 1.0f / AV(sw, k)) << "closed south face";
    EXPECT_FLOAT_EQ(UVINTF1(nw, k), 2.0f / (AV(sw, k) + AV(nw, k))) << "open south face";
  }
}

TEST(Calavb, TurbulenceDiffusivityForms) {
  const struct {
    i32 kc, set, avbopt2, avbopt4, n;
    bool from_av, from_q, replace;
  } cases[] = {
      {2, 1, 0, 0, 1, true, false, false}, {3, 1, 0, 0, 1, true, false, false},
      {2, 3, 0, 0, 1, true, true, false},  {3, 2, 1, 0, 1, true, true, false},
      {3, 3, 1, 0, 1, false, true, false}, {3, 3, 1, 1, 2, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "KC " << c.kc << " set " << c.set << " AVBOPT2 "
                                      << c.avbopt2 << " AVBOPT4 " << c.avbopt4);
    make_column(c.kc);
    IGRPOPT(0) = c.set;
    AVBOPT2 = c.avbopt2;
    AVBOPT4 = c.avbopt4;
    N = c.n;
    const f32 old = 7e-4f;
    for (i32 k = 1; k <= KC; ++k) QQWORK3(2, k) = old;
    CALAVB(kTime);
    const i32 l = 2, ks = KC - 1;
    for (i32 k = 1; k <= KC; ++k) {
      const f32 below = k > 1 ? AV(l, k - 1) : 0.0f, above = k <= ks ? AV(l, k) : 0.0f;
      f32 e = c.from_av ? 0.205f * (below + above) : old;
      if (k == KC) e = c.from_av ? 0.205f * AV(l, ks) : old;
      const auto p = [&](i32 kk) { return QQLOWER(l, kk) * TURBLEN(l, kk); };
      if (c.from_q) {
        f32 x = (k == 1    ? 0.314f * p(1)
                 : k == KC ? 0.314f * p(KC)
                           : 0.314f * (p(k - 1) + p(k))) +
                VVISC0 * HPAUX(l);
        e = c.replace ? x : 0.5f * x + 0.5f * e;
      }
      EXPECT_NEAR(QQWORK3(l, k), e, 1e-6f * e) << "layer " << k;
    }
  }
}

// Every combination of variant, cap, blending form and limits over a basin of varied cells:
// wet, dry, dried with a changing depth (reset before the blend reads it), at an open boundary,
// in stable and unstable water. Each coefficient must be the value of its formulas evaluated
// one cell at a time in their written order, bit for bit, on one thread and on four.
TEST(Calavb, CoefficientsAreThoseOfTheCellFormulasBitForBit) {
  const auto bits = [](f32 x) {
    i32 u;
    std::memcpy(&u, &x, sizeof u);
    return u;
  };
  for (const int threads : {1, 4})
    for (i32 set = 1; set <= 3; ++set)
      for (const i32 turbopt2 : {0, 1})
        for (const i32 avbopt4 : {0, 1, 2})
          for (const i32 avbopt3 : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << threads << " threads, set " << set << ", ITURBOPT2 " << turbopt2
                         << ", AVBOPT4 " << avbopt4 << ", AVBOPT3 " << avbopt3);
            LayeredSetup s;
            s.basin.ni = 9;
            s.basin.nj = 7;
            s.basin.kc = 5;
            s.basin.threads = threads;
            s.basin.bed = [](int i, int j) { return -3.0f - 0.5f * static_cast<f32>(i + j); };
            testing::make_layered(s);
            GBUOY = 9.81f;
            N = 3;
            IGRPOPT(0) = set;
            ITURBOPT2 = turbopt2;
            AVBOPT4 = avbopt4;
            AVBOPT3 = avbopt3;
            VVISCMIN = 2e-3f;  // binds in some cells only
            VDIFFMIN = 1e-3f;
            for (i32 l = 2; l <= LA; ++l)
              for (i32 k = 1; k <= KC; ++k) {
                TURBQ2(l, k) = 1e-4f * static_cast<f32>(1 + (l * 7 + k * 3) % 11);
                TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
                QQLOWER(l, k) = 0.05f * static_cast<f32>(1 + (l + k) % 9);
                BUOY(l, k) = 2e-3f * static_cast<f32>((l * 5 + k) % 7 - 3);
                AV(l, k) = 1e-3f * static_cast<f32>(1 + (l + 2 * k) % 5);
                AB(l, k) = 1e-4f * static_cast<f32>(1 + (l + k) % 4);
              }
            for (const i32 l : {5, 17, 30}) CELLWET(l) = false;
            CELLISTATE(17) = 1;
            CELLISTATE(23) = 1;  // wet, yet reset before the blend
            WQBCMASK(11) = 0.0f;
            std::vector<f32> av(AV.begin(), AV.end()), ab(AB.begin(), AB.end());
            CALAVB(kTime);
            const f32 sa[3] = {34.67644f, 30.192f, 24.3883f};
            const f32 sb[3] = {7.76005f, 8.67979f, 14.5091f};
            const f32 sc[3] = {6.1272f, 6.1272f, 3.2364f};
            const f32 sd[3] = {0.493928f, 0.493928f, 0.490025f};
            const f32 a = sa[set - 1], bb = sb[set - 1], cc = sc[set - 1], d = sd[set - 1];
            int wrong = 0;
            for (i32 l = 2; l <= LA; ++l)
              for (i32 k = 1; k <= KC - 1; ++k) {
                const f32 hi = HPAUX(l), h = HP(l), lq = QQLOWER(l, k), q = TURBLEN(l, k);
                f32 oav = av[&AV(l, k) - AV.begin()];
                f32 oab = ab[&AB(l, k) - AB.begin()];
                if (CELLISTATE(l) == 1) oav = VVISC0 * hi, oab = VDIFF0 * hi;
                f32 eav, eab;
                if (!CELLWET(l)) {
                  eav = VVISC0 * hi;
                  eab = VDIFF0 * hi;
                } else {
                  f32 r = -(GBUOY * h * (lq * lq) * DZINTFB(k) * (BUOY(l, k + 1) - BUOY(l, k))) /
                          TURBQ2(l, k);
                  r = std::max(r, -0.0233f);
                  if (turbopt2 > 0) r = std::min(r, QQPAR9);
                  const f32 sm = 0.39201f * (1.0f + bb * r) / ((1.0f + a * r) * (1.0f + cc * r));
                  const f32 sh = d / (1.0f + a * r);
                  const f32 nav = sm * VVISCWT * lq * h * q + VVISC0;
                  const f32 nab = sh * VVISCWT * lq * h * q + VDIFF0;
                  const f32 m = WQBCMASK(l);
                  if (avbopt4 == 0) {
                    eav = nav * hi;
                    eab = nab * m * hi;
                  } else if (avbopt4 == 1) {
                    eav = 0.5f * (nav * hi + oav);
                    eab = 0.5f * m * (nab * hi + oab);
                  } else {
                    eav = std::sqrt(nav * oav * hi);
                    eab = m * std::sqrt(nab * oab * hi);
                  }
                }
                if (avbopt3 > 0) {
                  eav = std::min(eav, VVISCMIN * hi);
                  eab = std::min(eab, VDIFFMIN * hi);
                }
                if (bits(AV(l, k)) != bits(eav) || bits(AB(l, k)) != bits(eab)) ++wrong;
              }
            EXPECT_EQ(wrong, 0);
          }
}

TEST(Calavb, OneToFourThreadsGiveTheSameCoefficients) {
  std::vector<f32> out[2];
  for (int t = 0; t < 2; ++t) {
    LayeredSetup s;
    s.basin.ni = 9;
    s.basin.nj = 7;
    s.basin.kc = 5;
    s.basin.threads = t == 0 ? 1 : 4;
    s.basin.bed = [](int i, int j) { return -3.0f - 0.5f * static_cast<f32>(i + j); };
    testing::make_layered(s);
    GBUOY = 9.81f;
    N = 3;
    AVBOPT4 = 2;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        TURBQ2(l, k) = 1e-4f * static_cast<f32>(1 + (l * 7 + k * 3) % 11);
        TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
        QQLOWER(l, k) = 0.01f * static_cast<f32>(1 + (l + k) % 9);
        BUOY(l, k) = 1e-4f * static_cast<f32>((l * 5 + k) % 7);
        AV(l, k) = 1e-4f;
        AB(l, k) = 1e-5f;
      }
    CELLWET(5) = false;
    CALAVB(kTime);
    for (const FArray<f32, 2>* a : {&AV, &AB, &UVINTF1, &UVINTF2, &QQWORK3})
      out[t].insert(out[t].end(), a->begin(), a->end());
  }
  ASSERT_EQ(out[0].size(), out[1].size());
  EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(f32)), 0);
}

using CalavbStop = testing::HydroTest;

TEST_F(CalavbStop, VariantWithoutConstantsStops) {
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR({
                make_column(3);
                IGRPOPT(0) = 4;
                CALAVB(kTime);
              }),
              ::testing::ExitedWithCode(1), "CARD C12A VALUE 1 \\(THE TURBULENCE VARIANT\\) = 4");
}

}  // namespace
}  // namespace kova
