// Whole runs of the hydrodynamic options on both time loops, on the sediment channel closed (no
// open boundary, river, concentration boundary or bank erosion; salt 20 -> 30 psu from west to
// east, dye in the east half) under a 10 m/s wind along it:
// - made shallow enough to dry (depths and bed x0.1, the surface 0.35 m lower: 0.05 to 0.15 m
//   of water, least depth 0.01 m by card C11 value 7): wetting and drying chosen by card C5
//   value 7 = 1 is the variant -1 of value 5, and value 5 = 98 the dry-cell test, on both loops:
//   the surface moves, cells dry, water and salt are kept;
// - at its depth with horizontal momentum diffusion (card C5 value 2 = 1) of 10 m2/s and the
//   Smagorinsky term 0.5 (card C12 values 1 and 2): three days on both loops; a viscosity beyond
//   the explicit limit of the step stops the run before its first step naming card C12 and the
//   limit, one near it is told once;
// and the stops of the elevation solvers: a tide of 100 m and a bed 21 m above its neighbours
// name the cell, the step of card C7 value 2 and the input near the cell, in the log's last
// line. Also the start-up ramp of card C7 values 3 and 4 on windows that end beyond a 32-bit
// step count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"
#include "transport/season_harness.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

// ---- The closed channel.

// Card rows of the sediment channel as shipped.
const char* const kLoopRow = "        0     0     0           1          0";
const char* const kPhysicsRow = "     0    0    0    0      1  0  0   0    0    0   0     0";
const char* const kViscosityRow = "    1.  0.2 1E-3 1E-4 1E-6 1E-8 0. 0.  1.";
const char* const kSizesRow =
    "   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.";

struct Channel {
  int loop = 1;           // card C1A value 4: 1 the two-level loop, 0 the three-level loop
  int days = 1;           // reference periods of one day, 2880 steps of 30 s
  bool drying = false;    // depths 0.05 to 0.15 m
  std::string physics;    // card C5 in place of the shipped row, when given
  std::string viscosity;  // card C12 in place of the shipped row, when given
};

// The closed channel of the season runs (salinity and dye from their fields, a 10 m/s wind
// along it), then the rows of the case.
void make_channel(ExampleProject& p, const Channel& c) {
  const auto change = [&](const std::string& from, const std::string& to) {
    ASSERT_TRUE(p.change(from, to)) << from;
  };
  testing::seasons::make_channel(
      p, testing::seasons::Case{"", "", testing::seasons::Set::Channel, c.loop, c.days, false},
      c.days);
  // Depths and bed x0.1 with the surface 0.35 m lower (level at the start), least depth 1 cm.
  if (c.drying)
    change(kSizesRow, "   100. 50. 1.  0      0.      1.     0.01 -0.35 0.1   0.05 0.1  0.   0.1");
  if (!c.physics.empty()) change(kPhysicsRow, c.physics);
  if (!c.viscosity.empty()) change(kViscosityRow, c.viscosity);
}

// The largest |x - x0| / x0 of the water volume and of the salt over the steps.
struct Kept {
  double water = 0.0, salt = 0.0;
};
Kept kept_of(const ExampleRun& r) {
  Kept k;
  if (r.steps.empty()) return k;
  const double v0 = r.steps.front().volume, s0 = r.steps.front().salt;
  for (const testing::ExampleStep& s : r.steps) {
    k.water = std::max(k.water, std::fabs(s.volume - v0) / v0);
    k.salt = std::max(k.salt, std::fabs(s.salt - s0) / s0);
  }
  return k;
}

const char* loop_name(int loop) { return loop == 0 ? "three-level" : "two-level"; }

// ---- Wetting and drying by card C5 values 5 and 7.

struct Drying {
  const char* id;
  const char* physics;  // card C5
};

const Drying kDrying[] = {
    {"value7_is_variant_minus1", "     0    0    0    0      0  0  1   0    0    0   0     0"},
    {"value5_98_dries", "     0    0    0    0     98  0  0   0    0    0   0     0"},
};

class DryingChannel : public ::testing::TestWithParam<std::tuple<Drying, int>> {};

TEST_P(DryingChannel, TheSurfaceMovesCellsDryAndWaterAndSaltAreKept) {
  const auto& [d, loop] = GetParam();
  ExampleProject p("sediment-channel");
  make_channel(p, Channel{loop, 1, true, d.physics, ""});
  const ExampleRun r = p.run(1, {{2, 2}});
  testing::expect_ran(r);
  const double eta0 = r.steps.front().eta.at(0);
  double moved = 0.0, least = 1e30;
  long dry_steps = 0;
  for (const testing::ExampleStep& s : r.steps) {
    moved = std::max(moved, std::fabs(s.eta.at(0) - eta0));
    least = std::min(least, s.min_depth);
    dry_steps += s.dry > 0 ? 1 : 0;
  }
  const Kept k = kept_of(r);
  std::printf(
      "| %s, %s | surface at (2,2) moved %.4f m | steps with dry cells %ld | cells dried %ld, "
      "wetted again %ld | least depth %.4f m | water %.1e | salt %.1e |\n",
      d.id, loop_name(loop), moved, dry_steps, r.ever_dry, r.rewetted, least, k.water, k.salt);
  // The surface at the west end moves by more than a third of the water there.
  EXPECT_GT(moved, 0.05) << "the surface at the west end did not move";
  EXPECT_GT(dry_steps, 0) << "no cell dried";
  EXPECT_GE(least, 0.0);
  EXPECT_LE(k.water, 1e-6);
  EXPECT_LE(k.salt, 1e-6);
}

// Value 7 = 1 is the variant it names: the run is bit for bit the run of value 5 = -1.
TEST(DryingChannel, Value7IsTheRunOfValue5MinusOne) {
  for (int loop : {1, 0}) {
    SCOPED_TRACE(loop_name(loop));
    ExampleProject by7("sediment-channel"), by5("sediment-channel");
    make_channel(by7, Channel{loop, 1, true, kDrying[0].physics, ""});
    make_channel(by5, Channel{loop, 1, true,
                              "     0    0    0    0     -1  0  0   0    0    0   0     0", ""});
    const ExampleRun a = by7.run(1), b = by5.run(1);
    testing::expect_ran(a);
    testing::expect_ran(b);
    testing::expect_same_fields(a, b);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DryingChannel,
                         ::testing::Combine(::testing::ValuesIn(kDrying), ::testing::Values(1, 0)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).id) + "_" +
                                  (std::get<1>(i.param) == 0 ? "three_level" : "two_level");
                         });

// ---- Horizontal momentum diffusion.

const char* const kDiffusionOn = "     0    1    0    0      1  0  0   0    0    0   0     0";

std::string viscosity_row(double background, double smagorinsky) {
  char row[120];
  std::snprintf(row, sizeof row, "    %g.  %g 1E-3 1E-4 1E-6 1E-8 0. 0.  1.", background,
                smagorinsky);
  return row;
}

// The run log of the project's run: the channel's diagnostics (card C2 value 8 = -1) keep the
// log of the start-up as KOVALOG0.OUT and begin KOVALOG.OUT afresh every few steps.
std::string run_log(const ExampleProject& p) {
  return testing::read_file(p.dir() / "#output/KOVALOG0.OUT") +
         testing::read_file(p.dir() / "#output/KOVALOG.OUT");
}

TEST(ViscousChannel, TenSquareMetresAndTheSmagorinskyTermRunThreeDaysOnBothLoops) {
  for (int loop : {0, 1}) {
    SCOPED_TRACE(loop_name(loop));
    ExampleProject p("sediment-channel");
    make_channel(p, Channel{loop, 3, false, kDiffusionOn, viscosity_row(10, 0.5)});
    const ExampleRun r = p.run(1);
    testing::expect_ran(r);
    double speed = 0.0;
    for (const testing::ExampleStep& s : r.steps) speed = std::max(speed, s.max_speed);
    const Kept k = kept_of(r);
    std::printf(
        "| viscosity 10 m2/s and 0.5, %s | %zu steps | largest speed %.3f m/s | water "
        "%.1e | salt %.1e |\n",
        loop_name(loop), r.steps.size(), speed, k.water, k.salt);
    EXPECT_GE(r.steps.back().n, 3 * 2880);
    EXPECT_LT(speed, 1.0);
    EXPECT_LE(k.water, 1e-6);
    EXPECT_LE(k.salt, 1e-6);
    EXPECT_EQ(run_log(p).find("CALHDMF"), std::string::npos)
        << "a viscosity well within the limit was reported";
  }
}

// The number that follows the words in the text, or NaN.
double number_after(const std::string& text, const std::string& words) {
  const std::size_t at = text.find(words);
  if (at == std::string::npos) return std::nan("");
  std::istringstream s(text.substr(at + words.size()));
  double x = std::nan("");
  s >> x;
  return x;
}

// The last line of the text that holds more than blanks.
std::string last_line(const std::string& text) {
  std::string last;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);)
    if (line.find_first_not_of(" \r") != std::string::npos) last = line;
  return last;
}

// A viscosity beyond the limit stops the run before its first step; one near it is told once.
// The limit at the U face of a cell of the channel's south row, from the coefficients of the
// diffusion terms: two normal-stress conductances dy h A / dx, each on two velocities, and the
// corner shear of the north corner, whose v part takes two velocities at 4 / (2 dx), over the
// face's momentum dx dy h; a forward step tau is stable while tau / 2 times that sum is at most
// 1: A = 2 dx dy / (tau (8 dy / dx + 2)).
TEST(ViscousChannel, AViscosityBeyondTheLimitOfTheStepStopsBeforeTheFirstStep) {
  struct Case {
    int loop;
    double background;
    bool stops;
  };
  const double dx = 100.0, dy = 50.0;
  for (const Case& c : {Case{0, 30, true}, Case{1, 60, true}, Case{0, 25, false}}) {
    SCOPED_TRACE(std::string(loop_name(c.loop)) + " " + std::to_string(c.background));
    ExampleProject p("sediment-channel");
    make_channel(p, Channel{c.loop, 1, false, kDiffusionOn, viscosity_row(c.background, 0)});
    const ExampleRun r = p.run(1);
    const std::string log = run_log(p);
    const double tau = c.loop == 0 ? 60.0 : 30.0;
    const double limit = 2.0 * dx * dy / (tau * (8.0 * dy / dx + 2.0));
    EXPECT_NEAR(number_after(log, "THE LIMIT THERE IS"), limit, 1e-3 * limit) << log;
    EXPECT_NE(log.find("CARD C12 VALUE 1 (HVISC0) ="), std::string::npos);
    EXPECT_NE(log.find("BEFORE THE FIRST STEP"), std::string::npos);
    if (c.stops) {
      ASSERT_TRUE(r.run.exited);
      EXPECT_NE(r.run.code, 0);
      EXPECT_TRUE(r.steps.empty()) << "the run took a step";
      EXPECT_NE(last_line(log).find(
                    "LOWER THEM, OR SHORTEN THE STEP (MORE STEPS PER PERIOD, CARD C7 VALUE 2)"),
                std::string::npos)
          << last_line(log);
    } else {
      testing::expect_ran(r);
      std::size_t told = 0;
      for (std::size_t at = log.find("CALHDMF:"); at != std::string::npos;
           at = log.find("CALHDMF:", at + 1))
        ++told;
      EXPECT_EQ(told, 1u);
      EXPECT_NE(log.find("THE RUN GOES ON"), std::string::npos);
    }
  }
}

// ---- Threads.

TEST(HydroOptionThreads, OneFourAndEightThreadsGiveBitIdenticalStates) {
  for (int loop : {1, 0}) {
    SCOPED_TRACE(loop_name(loop));
    for (const Channel& c : {Channel{loop, 1, true, kDrying[0].physics, ""},
                             Channel{loop, 1, false, kDiffusionOn, viscosity_row(10, 0.5)}}) {
      ExampleProject p("sediment-channel");
      make_channel(p, c);
      const ExampleRun one = p.run(1);
      testing::expect_ran(one);
      for (int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        const ExampleRun r = p.run(threads);
        testing::expect_ran(r);
        testing::expect_same_fields(one, r);
      }
    }
  }
}

// ---- Stops of the elevation solvers.

TEST(ElevationSolverStop, NamesTheCellTheStepAndTheInputInTheLogsLastLine) {
  struct Case {
    const char* what;
    const char* project;
    const char* file;
    const char* from;
    const char* to;
    bool three_level;
    const char* routine;
  };
  const Case cases[] = {
      // Its salt and dye have Courant numbers above 1 before the stop.
      {"a tide of 100 m", "sediment-channel", "PSER.INP", "  0  27  3600.  0.  1.    0.    0.",
       "  0  27  3600.  0.  333.    0.    0.", false, "CALPUV2C"},
      {"a tide of 100 m, three-level", "tidal-channel", "KOVA.INP", "     1  'M2'   0.5   0.0",
       "     1  'M2'   100.0   0.0", true, "CALPUV9"},
      {"a bed 21 m above its neighbours", "lake-at-rest", "DXDY.INP",
       "  5  2    100.0   100.0   7.000000  -7.000000  0.0000",
       "  5  2    100.0   100.0   7.000000  14.000000  0.0000", false, "CALPUV2C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleProject p(c.project);
    const std::string file = p.dir() / c.file;
    std::string text = testing::read_file(file);
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    testing::write_file(file, text);
    if (c.three_level) {
      ASSERT_TRUE(p.change(kLoopRow, "        0     0     0           0          0"));
      ASSERT_TRUE(
          p.change("      1   8640      0    0  0    0", "      1  17280      0    0  0    8"));
    }
    const ExampleRun r = p.run(1);
    ASSERT_TRUE(r.run.exited);
    EXPECT_NE(r.run.code, 0);
    const std::string log = testing::read_file(p.dir() / "#output/KOVALOG.OUT");
    const std::string last = last_line(log);
    if (std::string(c.project) == "sediment-channel") {
      EXPECT_NE(log.find("COURANT NUMBER"), std::string::npos) << "no Courant line before the stop";
    }
    EXPECT_NE(
        last.find(std::string(c.routine) + ": THE DIAGONAL OF THE ELEVATION SYSTEM AT CELL I,J ="),
        std::string::npos)
        << last;
    for (const char* words : {"AT STEP N =", "CARD C7 VALUE 2", "THE INPUT NEAR THAT CELL",
                              "DXDY.INP", "OPEN-BOUNDARY LEVEL"})
      EXPECT_NE(last.find(words), std::string::npos) << words << " in " << last;
  }
}

// ---- The start-up ramp.

// RAMPFAC between the window's start and end: (n - start) / (end - start + 1), also where that
// length or the start lies beyond the range of a 32-bit step count.
TEST(StartUpRamp, WindowsBeyondThirtyTwoBitsRampUpFromZero) {
  struct Case {
    i32 start, end, n;
  };
  const i32 most = std::numeric_limits<i32>::max(), least = std::numeric_limits<i32>::min();
  for (const Case& c :
       {Case{0, 2880, 1440}, Case{0, most, 1000}, Case{least, most, 5}, Case{-2880, most, 2880}}) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    NWINSTARTSTEP = c.start;
    NWINENDSTEP = c.end;
    N = c.n;
    NSTEPSBEFORE = 0;
    NBALWIN = 0;
    ramps_and_wind_window();
    const double want = (double(c.n) - double(c.start)) / (double(c.end) - double(c.start) + 1.0);
    EXPECT_GT(RAMPFAC, 0.0f);
    EXPECT_LE(RAMPFAC, 1.0f);
    EXPECT_NEAR(RAMPFAC, want, 1e-6 * want);
  }
}

}  // namespace
}  // namespace kova
