// Whole runs of the hydrodynamic options on both time loops, on the sediment channel closed (no
// open boundary, river, concentration boundary or bank erosion; salt 20 -> 30 psu from west to
// east, dye in the east half) under a 10 m/s wind along it:
// - made shallow enough to dry (depths and bed x0.1, the surface 0.35 m lower: 0.05 to 0.15 m
//   of water, least depth 0.01 m by card C11 value 7): wetting and drying chosen by card C5
//   value 7 = 1 is the variant -1 of value 5, and value 5 = 98 the dry-cell test, on both loops:
//   the surface moves, cells dry, water and salt are kept;
// - at its depth with horizontal momentum diffusion (card C5 value 2 = 1) of 10 m2/s and the
//   Smagorinsky term 0.5 (card C12 values 1 and 2): three days on both loops; and the shipped
//   channel (open west end, tide) with a uniform viscosity: beyond the explicit limit of the
//   step the run stops before its first step naming card C12 and the limit, near it the run is
//   told once and runs its day, on both loops;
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
using testing::number_after;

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
  std::snprintf(row, sizeof row, "    %.4f  %g 1E-3 1E-4 1E-6 1E-8 0. 0.  1.", background,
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

// The last line of the text that holds more than blanks.
std::string last_line(const std::string& text) {
  std::string last;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);)
    if (line.find_first_not_of(" \r") != std::string::npos) last = line;
  return last;
}

// The sediment channel as shipped (a tide at the open west end, 16 x 2 cells of 100 m x 50 m,
// 30 s) with the diffusion on and a uniform viscosity: the largest rate of the diffusion in a
// channel two cells wide is about 8 A / dx2, a limit of about dx2 / (4 tau), 84 m2/s on the
// two-level loop. A viscosity beyond the limit stops the run before its first step, naming card
// C12 and the limit, before any Courant line; one near it is told once and runs its day: 80 on
// the two-level loop (82 ran before the check came in, 83 blew up: the salt wedge's pressure
// gradient takes the rest), and on the three-level loop with a two-level step every 8 steps
// (card C7 value 6) and without the density's pressure gradient (card C46 value 1 = 0), which
// takes 11 % of the margin there, 0.97 of the limit its stop names for its leapfrog step of
// 2 DT.
TEST(ViscousChannel, TheSedimentChannelRunsUpToTheLimitOfTheDiffusionAndStopsBeyondIt) {
  struct Run {
    ExampleRun r;
    std::string log;
  };
  const auto run = [](int loop, double viscosity) {
    ExampleProject p("sediment-channel");
    EXPECT_TRUE(p.change(kPhysicsRow, kDiffusionOn));
    EXPECT_TRUE(p.change(kViscosityRow, viscosity_row(viscosity, 0)));
    if (loop == 0) {
      EXPECT_TRUE(p.change(
          "        1.0      20.0    0.0      0      0      1.2E-6    0     2     0     0",
          "        0.0      20.0    0.0      0      0      1.2E-6    0     2     0     0"));
      EXPECT_TRUE(p.change(kLoopRow, "        0     0     0           0          0"));
      EXPECT_TRUE(p.change("      1   2880      0    0  0    0  0  0    1       1       0",
                           "      1   2880      0    0  0    8  0  0    1       1       0"));
    }
    Run out{p.run(1), ""};
    out.log = run_log(p);
    return out;
  };
  const auto stopped = [](const Run& x) {
    ASSERT_TRUE(x.r.run.exited);
    EXPECT_NE(x.r.run.code, 0);
    EXPECT_TRUE(x.r.steps.empty()) << "the run took a step";
    EXPECT_NE(x.log.find("CARD C12 VALUE 1 (HVISC0) ="), std::string::npos);
    EXPECT_NE(x.log.find("BEFORE THE FIRST STEP"), std::string::npos);
    EXPECT_EQ(x.log.find("COURANT"), std::string::npos) << "a Courant line before the stop";
    EXPECT_NE(last_line(x.log).find(
                  "LOWER THEM, OR SHORTEN THE STEP (MORE STEPS PER PERIOD, CARD C7 VALUE 2)"),
              std::string::npos)
        << last_line(x.log);
  };
  const auto ran = [](const Run& x, bool told) {
    testing::expect_ran(x.r);
    EXPECT_GE(x.r.steps.back().n, 2880);
    double speed = 0.0;
    for (const testing::ExampleStep& s : x.r.steps) speed = std::max(speed, s.max_speed);
    EXPECT_LT(speed, 1.0);
    EXPECT_EQ(x.log.find("COURANT"), std::string::npos);
    std::size_t notes = 0;
    for (std::size_t at = x.log.find("CALHDMF:"); at != std::string::npos;
         at = x.log.find("CALHDMF:", at + 1))
      ++notes;
    EXPECT_EQ(notes, told ? 1u : 0u) << x.log;
    if (told) {
      EXPECT_NE(x.log.find("THE RUN GOES ON"), std::string::npos);
    }
  };
  {
    SCOPED_TRACE("two-level, 90 m2/s");
    const Run x = run(1, 90);
    stopped(x);
    const double limit = number_after(x.log, "THE LIMIT THERE IS");
    std::printf("| two-level loop | limit %.2f m2/s |\n", limit);
    EXPECT_GT(limit, 83.0);
    EXPECT_LT(limit, 85.0);
    EXPECT_NE(x.log.find("OVER THE STEP OF    30.00 S (DT)"), std::string::npos) << x.log;
  }
  {
    SCOPED_TRACE("two-level, 80 m2/s");
    ran(run(1, 80), true);
  }
  {
    SCOPED_TRACE("three-level, 60 m2/s");
    const Run x = run(0, 60);
    stopped(x);
    EXPECT_NE(x.log.find("OVER THE STEP OF    60.00 S (2 DT, THE LEAPFROG STEP)"),
              std::string::npos)
        << x.log;
    const double limit = number_after(x.log, "THE LIMIT THERE IS");
    std::printf("| three-level loop | limit %.2f m2/s |\n", limit);
    EXPECT_GT(limit, 41.5);
    EXPECT_LT(limit, 42.5);
    SCOPED_TRACE("three-level, 0.97 of the limit");
    ran(run(0, std::floor(0.97 * limit * 100.0) / 100.0), true);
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

// A cell that runs dry with the drying off (card C5 value 5 = 0) stops the step the same way;
// the stop adds the cell's depth against the dry depth and names the drying switch: the flat
// that dries, the bed raised above the water and the ebb of the 100 m tide on the three-level
// channel; the two-level sediment channel has its drying on and is not told to switch it on.
TEST(ElevationSolverStop, NamesTheCellTheStepAndTheInputInTheLogsLastLine) {
  struct Edit {
    const char* file;
    const char* from;
    const char* to;
  };
  struct Case {
    const char* what;
    const char* project;
    std::vector<Edit> edits;
    const char* routine;
    bool dries;  // the stop names the drying switch
  };
  const Edit three_level_flat[] = {
      {"KOVA.INP", kLoopRow, "        0     0     0           0          0"},
      {"KOVA.INP", "      1   3000      0    0  0    0", "      1   3000      0    0  0    8"}};
  const Edit drying_off = {"KOVA.INP", "     0    0    0    0      1  0  0   0    0    0   0     0",
                           "     0    0    0    0      0  0  0   0    0    0   0     0"};
  const Case cases[] = {
      // Its salt and dye have Courant numbers above 1 before the stop.
      {"a tide of 100 m",
       "sediment-channel",
       {{"PSER.INP", "  0  27  3600.  0.  1.    0.    0.", "  0  27  3600.  0.  333.    0.    0."}},
       "CALPUV2C",
       false},
      {"a tide of 100 m, three-level",
       "tidal-channel",
       {{"KOVA.INP", "     1  'M2'   0.5   0.0", "     1  'M2'   100.0   0.0"},
        {"KOVA.INP", kLoopRow, "        0     0     0           0          0"},
        {"KOVA.INP", "      1   8640      0    0  0    0", "      1  17280      0    0  0    8"}},
       "CALPUV9",
       true},
      {"a bed 21 m above its neighbours",
       "lake-at-rest",
       {{"DXDY.INP", "  5  2    100.0   100.0   7.000000  -7.000000  0.0000",
         "  5  2    100.0   100.0   7.000000  14.000000  0.0000"}},
       "CALPUV2C",
       true},
      {"a flat that dries with the drying off", "tidal-flat", {drying_off}, "CALPUV2C", true},
      {"a flat that dries with the drying off, three-level",
       "tidal-flat",
       {drying_off, three_level_flat[0], three_level_flat[1]},
       "CALPUV9",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleProject p(c.project);
    for (const Edit& e : c.edits) {
      const std::string file = p.dir() / e.file;
      std::string text = testing::read_file(file);
      ASSERT_NE(text.find(e.from), std::string::npos) << e.from;
      text.replace(text.find(e.from), std::string(e.from).size(), e.to);
      testing::write_file(file, text);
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
    const std::string dry =
        "THE CELL IS SHALLOWER THAN THE DRY DEPTH  5.0000E-02 M OF CARD C11 VALUE 10 AND WETTING "
        "AND DRYING IS OFF (CARD C5 VALUE 5 = 0): A CELL THAT RUNS DRY NEEDS IT ON";
    EXPECT_EQ(last.find(dry) != std::string::npos, c.dries) << last;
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
