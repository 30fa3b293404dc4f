// Implicit vertical diffusion against its known answers: no mass crosses the bed or the
// surface, two equal layers approach each other by 1/(1 + 2a) per step, a cosine mode decays
// as the analytic solution, dry cells and one-layer grids are left alone.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::make_transport_basin;
using testing::set_layer_geometry;
using testing::TransportSetup;

void setup_columns(int kc, int threads = 1) {
  TransportSetup s;
  s.ni = 4;
  s.nj = 3;
  s.kc = kc;
  s.threads = threads;
  make_transport_basin(s);
  ISTRAN(1) = 2;  // diffused, not advected
  ISTRAN(3) = 2;
}

TEST(VerticalDiffusion, ColumnContentIsKeptForUnequalLayersAndAnyDiffusivity) {
  setup_columns(4);
  const f32 frac[] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (i32 k = 1; k <= KC; ++k) LAYERFRAC(k) = frac[k - 1];
  set_layer_geometry();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = 2.0f + 8.0f * u(rng);
    HPAUX(l) = 1.0f / HP(l);
    for (i32 k = 1; k <= KC; ++k) {
      AB(l, k) = 0.05f * u(rng);
      SAL(l, k) = 30.0f * u(rng);
      DYE(l, k) = 7.0f;
    }
  }
  // The content of each column, every value with its remainder: kept to the rounding of double
  // precision, though the layers differ.
  std::vector<double> before(LCDIM + 1, 0.0);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k)
      before[l] += static_cast<double>(LAYERFRAC(k)) * (SAL(l, k) + SALREM(l, k));
  for (int n = 1; n <= 50; ++n) CALCONC(2, 1);
  for (i32 l = 2; l <= LA; ++l) {
    double after = 0.0;
    for (i32 k = 1; k <= KC; ++k) {
      after += static_cast<double>(LAYERFRAC(k)) * (SAL(l, k) + SALREM(l, k));
      EXPECT_EQ(DYE(l, k), 7.0f) << "a uniform profile stays uniform";
    }
    EXPECT_NEAR(after, before[l], 1e-13 * before[l]) << "cell " << l;
  }
}

// Weak and very strong mixing alike (dt K / dz^2 from 1e-3 to 3e4): a uniform column comes back
// bit for bit every step, and a stratified one keeps its content to the rounding of the stored
// field (a change below half a unit in the last place of a layer is lost, whatever the solve).
TEST(VerticalDiffusion, UniformColumnStaysExactAndContentIsKeptOverManySteps) {
  for (const f32 kz : {1e-5f, 1.0f, 340.0f}) {  // [m2/s]
    setup_columns(16);
    for (i32 l = 2; l <= LA; ++l) {
      HP(l) = 150.0f;
      HPAUX(l) = 1.0f / HP(l);
      for (i32 k = 1; k <= KC; ++k) {
        AB(l, k) = kz / HP(l);
        SAL(l, k) = 35.0f;
        DYE(l, k) = 14.0f + 8.0f * std::exp(-0.3f * static_cast<f32>(KC - k));
      }
    }
    double before = 0.0;
    for (i32 k = 1; k <= KC; ++k) before += static_cast<double>(LAYERFRAC(k)) * DYE(2, k);
    for (int n = 1; n <= 500; ++n) CALCONC(2, 1);
    double after = 0.0;
    for (i32 k = 1; k <= KC; ++k) {
      ASSERT_EQ(SAL(2, k), 35.0f) << "Kz " << kz << ", layer " << k;
      after += static_cast<double>(LAYERFRAC(k)) * DYE(2, k);
    }
    EXPECT_NEAR(after, before, 1e-5 * before) << "Kz " << kz;
  }
}

TEST(VerticalDiffusion, TwoEqualLayersCloseTheirDifferenceByOneOverOnePlusTwoA) {
  setup_columns(2);
  const i32 l = LIJ(2, 2);
  AB(l, 1) = 0.01f;  // as stored: diffusivity over depth [m/s]
  SAL(l, 1) = 10.0f;
  SAL(l, 2) = 30.0f;
  const double a = 4.0 * DT * AB(l, 1) * HPAUX(l);
  double diff = 20.0;
  for (int n = 1; n <= 10; ++n) {
    CALCONC(2, 1);
    diff /= 1.0 + 2.0 * a;
    EXPECT_NEAR(SAL(l, 2) - SAL(l, 1), diff, 1e-4) << "step " << n;
    EXPECT_NEAR(SAL(l, 1) + SAL(l, 2), 40.0f, 1e-4f);
  }
}

TEST(VerticalDiffusion, CosineModeDecaysAsTheAnalyticSolution) {
  setup_columns(20);
  const double h = HP(2), kappa = 0.01;  // m2/s
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      AB(l, k) = static_cast<f32>(kappa / HP(l));
      const double z = (k - 0.5) / KC;  // centre height over depth
      SAL(l, k) = static_cast<f32>(20.0 + 5.0 * std::cos(M_PI * z));
    }
  const int steps = 100;
  for (int n = 1; n <= steps; ++n) CALCONC(2, 1);
  const double decay = std::exp(-kappa * M_PI * M_PI * steps * DT / (h * h));
  const double amp = 0.5 * (SAL(2, 1) - SAL(2, KC)) / std::cos(M_PI * 0.5 / KC);
  EXPECT_NEAR(amp, 5.0 * decay, 0.01 * 5.0 * decay);
}

TEST(VerticalDiffusion, DryCellsAndOneLayerGridsAreLeftAlone) {
  setup_columns(3);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      AB(l, k) = 0.05f;
      SAL(l, k) = static_cast<f32>(k * k);
    }
  const i32 dry = LIJ(3, 2);
  CELLWET(dry) = false;
  CALCONC(2, 1);
  for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(SAL(dry, k), static_cast<f32>(k * k));
  EXPECT_NE(SAL(LIJ(2, 2), 1), 1.0f);

  setup_columns(1);
  for (i32 l = 2; l <= LA; ++l) {
    AB(l, 1) = 0.05f;
    SAL(l, 1) = 3.0f + l;
  }
  CALCONC(2, 1);
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(SAL(l, 1), 3.0f + l);
}

TEST(VerticalDiffusion, OneSolveForManyFieldsEqualsOneSolveEach) {
  setup_columns(5);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      AB(l, k) = 0.1f * u(rng);
      SAL(l, k) = SAL1(l, k) = u(rng);
      DYE(l, k) = DYE1(l, k) = u(rng);
    }
  VerticalDiffusion v;
  v.dt = DT;
  v.hinv = &HPAUX;
  const CellBlock all{1, 2, LA};
  const LayerField both[] = {SAL, DYE}, one[] = {SAL1}, other[] = {DYE1};
  vertical_diffusion(v, all, both);
  vertical_diffusion(v, all, one);
  vertical_diffusion(v, all, other);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(SAL(l, k), SAL1(l, k));
      EXPECT_EQ(DYE(l, k), DYE1(l, k));
    }
}

// One column solved cell by cell as a plain elimination, layer by layer, with the operations
// of the routine in their order: the routine must give these very bits for any block, of the
// change in double precision (where a change of order shows) as of the new field.
struct ColumnSolve {
  std::vector<f64> del;  // solved change of each layer
  std::vector<f32> out;  // new field
};
ColumnSolve column_solve(i32 l, const FArray<f32, 2>& c, f64 dt, bool wet) {
  const i32 kc = KC;
  // Each interface's exchange over the share of the depth of the layer on either side.
  const f64 fsum = layer_fraction_sum();
  auto dzn = [&](i32 k) { return 1.0 / layer_share(k, fsum); };
  auto lower = [&](i32 k) {
    return k == 1 || !wet ? 0.0 : (dt * DZINTFB(k - 1) * HPAUX(l) * AB(l, k - 1)) * dzn(k);
  };
  auto upper = [&](i32 k) {
    return k == kc || !wet ? 0.0 : (dt * DZINTFB(k) * HPAUX(l) * AB(l, k)) * dzn(k);
  };
  std::vector<f64> piv(kc + 1), up(kc + 1), del(kc + 1);
  piv[1] = 1.0 / (1.0 + upper(1));
  up[1] = -upper(1) * piv[1];
  for (i32 k = 2; k <= kc; ++k) {
    piv[k] = 1.0 / (1.0 + lower(k) + upper(k) + lower(k) * up[k - 1]);
    up[k] = -upper(k) * piv[k];
  }
  for (i32 k = 1; k <= kc; ++k) {
    const f64 ck = c(l, k);
    const f64 below = k > 1 ? lower(k) * (static_cast<f64>(c(l, k - 1)) - ck) : 0.0;
    const f64 above = k < kc ? upper(k) * (static_cast<f64>(c(l, k + 1)) - ck) : 0.0;
    const f64 prev = k > 1 ? lower(k) * del[k - 1] : 0.0;
    del[k] = (below + above + prev) * piv[k];
  }
  for (i32 k = kc - 1; k >= 1; --k) del[k] = del[k] - up[k] * del[k + 1];
  std::vector<f32> out(kc + 1);
  for (i32 k = 1; k <= kc; ++k) out[k] = static_cast<f32>(c(l, k) + del[k]);
  return {del, out};
}

// Blocks of every length up to the grid, started anywhere, with and without a wet map, two to
// seven layers, unequal layers, signed zeros, dry cells and diffusivities from none to strong.
TEST(VerticalDiffusion, AnyBlockGivesTheBitsOfAPlainColumnSolve) {
  for (const i32 kc : {2, 3, 7}) {
    TransportSetup s;
    s.ni = 9;
    s.nj = 5;
    s.kc = kc;
    make_transport_basin(s);
    for (i32 k = 1; k <= KC; ++k) LAYERFRAC(k) = static_cast<f32>(k) / (KC * (KC + 1) / 2);
    set_layer_geometry();
    std::mt19937 rng(11 + kc);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (i32 l = 2; l <= LA; ++l) {
      HPAUX(l) = 1.0f / (0.5f + 20.0f * u(rng));
      CELLWET(l) = u(rng) > 0.2f;
      for (i32 k = 1; k <= KC; ++k) {
        const float r = u(rng);
        AB(l, k) = r < 0.1f ? 0.0f : r < 0.2f ? -0.0f : r * r * r * 2.0f;
        SAL(l, k) = r < 0.15f ? -0.0f : 35.0f * u(rng) - 5.0f;
      }
    }
    for (const bool map : {false, true}) {
      VerticalDiffusion v;
      v.dt = 150.0f;
      v.hinv = &HPAUX;
      v.wet = map ? &CELLWET : nullptr;
      for (i32 len = 1; len <= LA - 1; len += 3)
        for (i32 first = 2; first + len - 1 <= LA; first += 5) {
          const CellBlock b{1, first, first + len - 1};
          for (i32 l = 2; l <= LA; ++l)
            for (i32 k = 1; k <= KC; ++k) SAL1(l, k) = SAL(l, k);
          const LayerField one[] = {SAL1};
          vertical_diffusion(v, b, one);
          for (i32 l = 2; l <= LA; ++l) {
            const bool in = l >= b.first && l <= b.last;
            const ColumnSolve want =
                in ? column_solve(l, SAL, v.dt, !map || CELLWET(l)) : ColumnSolve{};
            for (i32 k = 1; k <= KC; ++k) {
              const auto where = [&] {
                return ::testing::Message()
                       << "layers " << kc << ", wet map " << map << ", block " << b.first << ".."
                       << b.last << ", cell " << l << ", layer " << k;
              };
              ASSERT_EQ(std::bit_cast<i32>(SAL1(l, k)),
                        std::bit_cast<i32>(in ? want.out[k] : SAL(l, k)))
                  << where();
              if (in) {
                ASSERT_EQ(std::bit_cast<i64>(VDIFDEL(l, k)), std::bit_cast<i64>(want.del[k]))
                    << where();
              }
            }
          }
        }
    }
  }
}

}  // namespace
}  // namespace kova
