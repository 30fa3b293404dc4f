// The explicit limit of the horizontal momentum diffusion (CALHDMF): the share of the limit the
// check gives against what a run of the explicit diffusion alone shows, u += tau B u with the
// terms of CALHDMF, on a table of grids (uniform, stretched, with the side-wall drag around an
// island, two rows with an open end, drying cells): stable just below the limit, growing just
// above it; the stop beyond the limit and the note near it, with their figures; a viscosity of
// the deformation term that grows past the limit stops at that step; faces that open and a
// depth that grows between steps move the limit with them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "hydro/example_run.hpp"
#include "hydro/hydro.hpp"
#include "hydro_test.hpp"
#include "momentum_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Grid {
  const char* name;
  int ni, nj;
  std::function<f32(int)> dx = [](int) { return 100.0f; };  // size of column I [m]
  std::function<f32(int)> dy = [](int) { return 100.0f; };  // size of row J [m]
  std::function<f32(int, int)> depth = [](int, int) { return 5.0f; };
  std::function<bool(int, int)> water = [](int, int) { return true; };
  int hdiffopt = 1;
  std::vector<std::pair<int, int>> fixed = {};  // cells of the boundary list
  std::vector<std::pair<int, int>> dry = {};    // cells closed on their four faces, 2 cm deep
  double known_rate = 0.0;  // the rate of the open grid at unit viscosity, when known [1/m2]
};

void PrintTo(const Grid& g, std::ostream* os) { *os << g.name; }

// The grid's state as the start-up leaves it for CALHDMF: sizes and face lengths by the grid's
// rules, face depths from the cells' volumes, one layer, a viscosity of 1 m2/s.
void make_grid(const Grid& g) {
  testing::BasinSetup s;
  s.ni = g.ni;
  s.nj = g.nj;
  s.water = g.water;
  s.bed = [&g](int i, int j) { return -g.depth(i, j); };
  testing::momentum_basin(s);
  for (i32 l = 2; l <= LA; ++l) {
    DXCELL(l) = g.dx(IL(l));
    DYCELL(l) = g.dy(JL(l));
    CELLAREA(l) = DXCELL(l) * DYCELL(l);
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    const bool u = FACESW2(l) > 0.5f, v = FACESW3(l) > 0.5f;
    XLENU(l) = u ? 0.5f * (DXCELL(l) + DXCELL(l - 1)) : DXCELL(l);
    YLENU(l) = u ? 0.5f * (DYCELL(l) + DYCELL(l - 1)) : DYCELL(l);
    XLENV(l) = v ? 0.5f * (DXCELL(l) + DXCELL(ls)) : DXCELL(l);
    YLENV(l) = v ? 0.5f * (DYCELL(l) + DYCELL(ls)) : DYCELL(l);
    AREAU(l) = XLENU(l) * YLENU(l);
    AREAV(l) = XLENV(l) * YLENV(l);
  }
  for (const auto& [i, j] : g.dry) HP(LIJ(i, j)) = 0.02f;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) / AREAU(l);
    HV(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(ls) * HP(ls)) / AREAV(l);
  }
  WETDRY = g.dry.empty() ? 0 : 1;
  for (const auto& [i, j] : g.dry) {
    const i32 l = LIJ(i, j);
    CELLWET(l) = false;
    FACEU(l) = FACEU(l + 1) = FACEV(l) = FACEV(LJPLUS(l)) = 0.0f;
  }
  NBCLIST = 0;
  for (const auto& [i, j] : g.fixed) LBCFLAG(++NBCLIST) = LIJ(i, j);
  HDIFFOPT = g.hdiffopt;
  WALLRDIV = 0.05f;
  HVISC0 = 1.0f;
  HVISCCOEF = 0.0f;
  DT = DTDYN = 1.0f;
  N = 0;
}

// Forward steps of tau of the diffusion alone from a field of noise: the largest change of a
// velocity in the last step over that in the first. The velocities themselves settle to what
// the diffusion leaves (in a channel two cells wide the V faces' shear leaves the U faces up to
// ten times the noise); their changes fall where the steps are stable and grow where not.
double growth(double tau, int steps) {
  const auto open_u = [](i32 l) { return FACEU(l) > 0.5f && HU(l) > 0.0f; };
  const auto open_v = [](i32 l) { return FACEV(l) > 0.5f && HV(l) > 0.0f; };
  for (i32 l = 2; l <= LA; ++l) {
    UVEL(l, 1) = open_u(l) ? testing::noise(l, 1, 7, -1.0f, 1.0f) : 0.0f;
    VVEL(l, 1) = open_v(l) ? testing::noise(l, 1, 8, -1.0f, 1.0f) : 0.0f;
  }
  double first = 0.0, last = 0.0;
  for (int n = 0; n < steps; ++n) {
    CALHDMF();
    last = 0.0;
    for (i32 l = 2; l <= LA; ++l) {
      const double du =
          open_u(l) ? tau * (HDMFLKD(l, 1) + HDMFLKC(l, 1)) / (AREAU(l) * HU(l)) : 0.0;
      const double dv =
          open_v(l) ? tau * (HDMFLKB(l, 1) + HDMFLKA(l, 1)) / (AREAV(l) * HV(l)) : 0.0;
      UVEL(l, 1) += f32(du);
      VVEL(l, 1) += f32(dv);
      last = std::max({last, std::fabs(du), std::fabs(dv)});
    }
    if (n == 0) first = last;
  }
  return last / first;
}

const Grid kGrids[] = {
    {.name = "uniform", .ni = 20, .nj = 16, .known_rate = 8.0 * (1.0 / 1e4 + 1.0 / 1e4)},
    {.name = "stretched",
     .ni = 16,
     .nj = 12,
     .dx = [](int i) { return f32(40.0 * std::pow(1.15, i)); },
     .dy = [](int j) { return f32(60.0 * std::pow(1.12, j)); },
     .depth = [](int i, int) { return 2.0f + 0.5f * f32(i); }},
    {.name = "walled island",
     .ni = 12,
     .nj = 9,
     .water = [](int i, int j) { return !(i >= 5 && i <= 7 && j >= 4 && j <= 5); },
     .hdiffopt = 2},
    {.name = "two rows, open west end",
     .ni = 16,
     .nj = 2,
     .dy = [](int) { return 50.0f; },
     .depth = [](int i, int) { return 5.0f - 0.06f * f32(i); },
     .fixed = {{1, 1}, {1, 2}},
     .known_rate = 8.0 / 1e4},
    {.name = "drying",
     .ni = 14,
     .nj = 8,
     .depth = [](int i, int j) { return 0.3f + 0.2f * f32(i) + 0.05f * f32(j); },
     .dry = {{1, 1}, {2, 1}, {1, 2}, {6, 5}, {7, 5}, {6, 6}}},
};

class LimitOfGrid : public ::testing::TestWithParam<Grid> {};

// The check's share of the limit over a step of 1 s gives the rate; steps of 0.99 and 1.01 of
// 2 / rate damp and grow the noise. Where the rate of the open grid is known (8 A (1/dx2 +
// 1/dy2) on a uniform grid, 8 A / dx2 in a channel two cells wide), the walls take off less
// than 3 % of it.
TEST_P(LimitOfGrid, StableJustBelowGrowingJustAbove) {
  const Grid& g = GetParam();
  make_grid(g);
  CALHDMF();
  const DiffusionLimit d = momentum_diffusion_limit(false);
  const double rate = 2.0 * d.share / DT;
  ASSERT_GT(rate, 0.0);
  if (g.known_rate > 0.0) {
    EXPECT_LE(rate, g.known_rate * (1.0 + 1e-6));
    EXPECT_GE(rate, 0.97 * g.known_rate);
  }
  const double below = growth(0.99 * 2.0 / rate, 600);
  make_grid(g);
  const double above = growth(1.01 * 2.0 / rate, 600);
  std::printf(
      "| %s | limit %.4g m2/s over 30 s | the change of a step after 600 steps: x%.2g below, "
      "x%.2g above |\n",
      g.name, 2.0 / (rate * 30.0), below, above);
  EXPECT_LE(below, 1.0) << "a step below the limit the check gives grows";
  EXPECT_GT(above, 100.0) << "a step above the limit the check gives does not grow";
}

INSTANTIATE_TEST_SUITE_P(Grids, LimitOfGrid, ::testing::ValuesIn(kGrids), [](const auto& i) {
  std::string n = i.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// ---- The stop and the note.

const Grid& two_rows() { return kGrids[3]; }

// The viscosity that takes the limit of a step of 30 s on the grid [m2/s].
double limit_at_30s(const Grid& g) {
  make_grid(g);
  CALHDMF();
  return 1.0 / (momentum_diffusion_limit(false).share * 30.0);
}

// A regular expression matching the text literally.
std::string literally(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) r += '\\';
    r += c;
  }
  return r;
}

using testing::number_after;
using DiffusionLimitNote = testing::HydroTest;

TEST_F(DiffusionLimitNote, NearTheLimitTheRunIsToldOnceWithTheLimitThere) {
  const double limit = limit_at_30s(two_rows());
  make_grid(two_rows());
  kovalog().create();
  kovalog().release();
  DT = DTDYN = 30.0f;
  HVISC0 = f32(0.95 * limit);
  CALHDMF();
  N = 1;
  CALHDMF();
  const std::string log = log_text();
  EXPECT_NE(log.find("CALHDMF: BEFORE THE FIRST STEP THE HORIZONTAL EDDY VISCOSITY"),
            std::string::npos)
      << log;
  EXPECT_NEAR(number_after(log, "REACHES"), 0.95, 1e-3) << log;
  EXPECT_NEAR(number_after(log, "THE LIMIT THERE IS"), limit, 1e-3 * limit) << log;
  EXPECT_NE(log.find("CARD C12 VALUE 1 (HVISC0) ="), std::string::npos);
  EXPECT_EQ(log.find("CALHDMF:"), log.rfind("CALHDMF:")) << "told twice: " << log;
  // 0.8 of the limit is not near it.
  make_grid(two_rows());
  kovalog().create();
  kovalog().release();
  DT = DTDYN = 30.0f;
  HVISC0 = f32(0.8 * limit);
  CALHDMF();
  EXPECT_EQ(log_text().find("CALHDMF"), std::string::npos) << log_text();
}

using DiffusionLimitStop = testing::HydroTest;

TEST_F(DiffusionLimitStop, BeyondTheLimitTheRunStopsNamingTheCellTheShareAndTheLimit) {
  struct Case {
    double times;       // the viscosity over the limit
    const char* share;  // as the stop prints it
  };
  const double limit = limit_at_30s(two_rows());
  for (const Case& c : {Case{1.08, "REACHES 1\\.080 OF"}, Case{1.0004, "REACHES 1\\.0004 OF"}}) {
    SCOPED_TRACE(c.share);
    make_grid(two_rows());
    DT = DTDYN = 30.0f;
    HVISC0 = f32(c.times * limit);
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALHDMF()), ::testing::ExitedWithCode(1),
                ::testing::ContainsRegex(
                    std::string("CALHDMF: BEFORE THE FIRST STEP THE HORIZONTAL EDDY VISCOSITY.*OF "
                                "CELL I,J,K =.*\\(ITS WEST FACE\\) ") +
                    c.share +
                    ".*OVER THE STEP OF +30\\.00 S \\(DT\\): THE LIMIT THERE IS.*CARD C12 VALUE 1 "
                    "\\(HVISC0\\) =.*LOWER THEM, OR SHORTEN THE STEP"));
  }
}

// The deformation term's viscosity grows with the shear of a steady pattern scaled up step by
// step: the run stops at the first step whose share is above 1, naming a cell and the viscosity
// that cell has at that step, and runs every step before it.
TEST_F(DiffusionLimitStop, ADeformationViscosityThatGrowsPastTheLimitStopsAtThatStep) {
  const Grid g{.name = "shear", .ni = 12, .nj = 10};
  const auto step = [](int n) {
    N = n;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 y = f32(JL(l)) - 5.5f, x = f32(IL(l)) - 6.5f;
      UVEL(l, 1) = FACEU(l) * f32(n) * 0.05f * y * std::exp(-0.05f * (x * x + y * y));
      VVEL(l, 1) = 0.0f;
    }
    CALHDMF();
  };
  // The shares of the steps at 30 s, from steps of 0.01 s; the cells and their viscosities at
  // the first step beyond the limit, as the stop would name them.
  make_grid(g);
  HVISCCOEF = 0.5f;
  DT = DTDYN = 0.01f;
  int stop = 0;
  double before = 0.0;
  std::string named;
  for (int n = 1; n <= 80 && stop == 0; ++n) {
    step(n);
    const double share = momentum_diffusion_limit(false).share * 3000.0;
    if (share <= 1.0) {
      before = share;
      continue;
    }
    stop = n;
    for (i32 l = 2; l <= LA; ++l) {
      Fmt cell("(A,ES10.3,A,3I5)");
      cell << "VISCOSITY" << AHCELL(l, 1) << " M2/S OF CELL I,J,K =" << IL(l) << JL(l) << 1;
      std::string t = cell.str();
      while (!t.empty() && t.back() == '\n') t.pop_back();
      named += (named.empty() ? "(" : "|") + literally(t);
    }
    named += ")";
  }
  ASSERT_GT(stop, 3) << "the pattern reaches the limit too soon";
  ASSERT_LT(before, 0.999) << "the step before the stop is too close to the limit to tell";
  make_grid(g);
  HVISCCOEF = 0.5f;
  DT = DTDYN = 30.0f;
  for (int n = 1; n < stop; ++n) step(n);
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(step(stop)), ::testing::ExitedWithCode(1),
              ::testing::ContainsRegex("CALHDMF: AT STEP N = +" + std::to_string(stop) +
                                       " THE HORIZONTAL EDDY " + named));
}

// Between steps a row of cells wets (its faces open) or one cell deepens: the check forms its
// rows anew and stops at that step where the new rate is beyond the limit of the viscosity.
TEST_F(DiffusionLimitStop, FacesThatOpenAndADepthThatGrowsMoveTheLimit) {
  struct Case {
    const char* what;
    Grid grid;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a third row wets",
       {.name = "three rows",
        .ni = 16,
        .nj = 3,
        .dy = [](int) { return 50.0f; },
        .dry = {{1, 3},
                {2, 3},
                {3, 3},
                {4, 3},
                {5, 3},
                {6, 3},
                {7, 3},
                {8, 3},
                {9, 3},
                {10, 3},
                {11, 3},
                {12, 3},
                {13, 3},
                {14, 3},
                {15, 3},
                {16, 3}}},
       [] {
         for (i32 l = 2; l <= LA; ++l) {
           if (JL(l) != 3) continue;
           HP(l) = 5.0f;
           CELLWET(l) = true;
           FACEU(l) = FACESW2(l);
           FACEU(l + 1) = FACESW2(l + 1);
           FACEV(l) = FACESW3(l);
         }
         for (i32 l = 2; l <= LA; ++l) {
           const i32 ls = LJMINUS(l);
           HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) / AREAU(l);
           HV(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(ls) * HP(ls)) / AREAV(l);
         }
       }},
      {"a cell deepens from 1 to 30 m",
       {.name = "deepening", .ni = 10, .nj = 8, .depth = [](int, int) { return 1.0f; }},
       [] {
         const i32 c = LIJ(5, 4);
         HP(c) = 30.0f;
         for (i32 l : {c, c + 1, LJPLUS(c)}) {
           const i32 ls = LJMINUS(l);
           HU(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(l - 1) * HP(l - 1)) / AREAU(l);
           HV(l) = 0.5f * (CELLAREA(l) * HP(l) + CELLAREA(ls) * HP(ls)) / AREAV(l);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double limit = limit_at_30s(c.grid);
    make_grid(c.grid);
    c.change();
    CALHDMF();
    const double after = 1.0 / (momentum_diffusion_limit(false).share * 30.0);
    ASSERT_LT(after, 0.8 * limit) << "the change does not lower the limit enough to show";
    make_grid(c.grid);
    DT = DTDYN = 30.0f;
    HVISC0 = f32(0.8 * limit);
    kovalog().create();
    kovalog().release();
    CALHDMF();
    EXPECT_EQ(log_text().find("CALHDMF"), std::string::npos);
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR({
                  N = 1;
                  c.change();
                  CALHDMF();
                }),
                ::testing::ExitedWithCode(1),
                ::testing::ContainsRegex("CALHDMF: AT STEP N = +1 THE HORIZONTAL EDDY VISCOSITY"));
  }
}

}  // namespace
}  // namespace kova
