// The shipped tidal channel (16 x 2 cells, three layers, two-time-level loop) with salinity,
// temperature, dye and one toxic: run by the program to the end with the transport in its
// timing table; run through the example harness to check the fields: after one day of tides
// they stay within the values that the start, the sea boundary and the river bring; they stay
// uniform when all three bring the same values; and 1 and 4 threads give the same fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::ExampleProject;
using testing::ExampleRun;

// Replaces every occurrence of from in KOVA.INP; the number of occurrences replaced.
int change_all(ExampleProject& p, const std::string& from, const std::string& to) {
  int n = 0;
  while (p.change(from, to)) ++n;
  return n;
}

// A run of the first steps of the day only, in steps of 30 s as before: the reference period
// is cut to steps x 30 s.
void shorten(ExampleProject& p, int steps) {
  const std::string n = std::to_string(steps);
  ASSERT_EQ(change_all(p, "      1   2880      0    0",
                       "      1 " + std::string(6 - n.size(), ' ') + n + "      0    0"),
            1);
  ASSERT_EQ(change_all(p, "   86400.   0.  86400. 0.",
                       "   86400.   0.  " + std::to_string(30 * steps) + ". 0."),
            1);
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ChannelExample, RunsToTheEndWithTheTransportInItsTimingTable) {
  const ExampleProject p("channel-transport");
  ASSERT_FALSE(p.dir().path().empty());
  const testing::RunResult r = testing::run_kova(p.dir(), 240.0);
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string log = testing::read_file(p.dir() / "#output/KOVALOG.OUT");
  for (const std::string& text : {r.out, log}) {
    EXPECT_EQ(occurrences(text, "T ADV TRANSP="), 1) << text;
    EXPECT_EQ(occurrences(text, "T VERT DFUSN="), 1) << text;
  }
  const std::string time_log = testing::read_file(p.dir() / "#output/TIME.LOG");
  EXPECT_NE(time_log.find(" N =      2882 "), std::string::npos) << time_log;
  EXPECT_FALSE(fs::exists(p.dir() / "0run"));
}

// What the check of a run looks for in the fields at its end.
enum class Check { kBounded, kUniform };

// Smallest and largest value of a field over the water cells and layers; nan when a value is
// not finite.
struct Span {
  double lo = 1e30, hi = -1e30;
};
Span span_of(const FArray<f32, 2>& a) {
  Span s;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const double v = a(l, k);
      if (!std::isfinite(v)) return {std::nan(""), std::nan("")};
      s.lo = std::min(s.lo, v);
      s.hi = std::max(s.hi, v);
    }
  return s;
}

std::string outside(const char* name, const FArray<f32, 2>& a, double lo, double hi, double tol) {
  const Span s = span_of(a);
  if (s.lo >= lo - tol && s.hi <= hi + tol) return "";
  std::ostringstream o;
  o << name << " SPANS " << s.lo << " .. " << s.hi << ", NOT WITHIN " << lo << " .. " << hi << "\n";
  return o.str();
}

// Faults of the fields after the run, one a line.
std::string field_faults(Check check) {
  std::string f;
  if (N != NSTEPTOTAL + 2) f += "THE RUN ENDED AT N = " + std::to_string(N) + "\n";
  if (KC != 3 || ISTRAN(1) != 1 || ISTRAN(2) != 1 || ISTRAN(3) != 1 || ISTRAN(5) != 1 || NTOX != 1)
    f += "NOT THE EXAMPLE'S GROUPS\n";
  FArray<f32, 2> tox;
  tox.allocate(LCDIM, KCDIM);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) tox(l, k) = TOX(l, k, 1);
  if (check == Check::kBounded) {
    // Start 0, sea 30, river 0; start 20, sea 18, river 12; start 0, river 100 with decay;
    // start 1, sea 0, river 5.
    f += outside("SAL", SAL, 0.0, 30.0, 1e-4);
    f += outside("TEM", TEM, 12.0, 20.0, 1e-4);
    f += outside("DYE", DYE, 0.0, 100.0, 1e-4);
    f += outside("TOX", tox, 0.0, 5.0, 1e-5);
    // Through the day the tide has carried sea water into the channel, the river its dye.
    if (NSTEPTOTAL == 2880) {
      if (!(SAL(LIJ(3, 2), 1) > 1.0f)) f += "NO SEA WATER AT CELL 3 2\n";
      if (!(DYE(LIJ(17, 2), 3) > 1.0f)) f += "NO DYE AT THE RIVER CELL\n";
      if (!(SAL(LIJ(17, 2), 3) < SAL(LIJ(3, 2), 3))) f += "THE RIVER END IS NOT FRESHER\n";
    }
  } else {
    f += outside("SAL", SAL, 0.0, 0.0, 1e-6);
    f += outside("TEM", TEM, 20.0, 20.0, 20.0 * 1e-5);
    f += outside("DYE", DYE, 0.0, 0.0, 1e-6);
    f += outside("TOX", tox, 1.0, 1.0, 1e-5);
  }
  return f;
}

// The checks by name, made in the child at the end of its run.
const testing::ExampleCheckName kBounded{"channel bounded",
                                         [] { return field_faults(Check::kBounded); }};
const testing::ExampleCheckName kUniform{"channel uniform",
                                         [] { return field_faults(Check::kUniform); }};

ExampleRun checked_run(const ExampleProject& p, int threads, const char* check) {
  return p.run(threads, {}, {{"KOVA_EXAMPLE_CHECK", check}});
}

TEST(ChannelExample, FieldsStayWithinWhatStartSeaAndRiverBring) {
  const ExampleRun r = checked_run(ExampleProject("channel-transport"), 1, "channel bounded");
  testing::expect_ran(r);
  EXPECT_EQ(r.faults, "");
}

// Sea and river bring the initial values: through the flood and the turn of the tide (720
// steps, 6 h) every field keeps its value to 1e-5, since the layer volumes balance in every
// cell, boundary and source cells included. (Over the whole day the roundings of the 32-bit
// depths and fields add up to about 1.5e-5.)
TEST(ChannelExample, UniformFieldsStayUniformWhenSeaAndRiverBringTheSameValues) {
  ExampleProject p("channel-transport");
  ASSERT_EQ(change_all(p, "    30.0  18.0   0.0   0.0   0.0", "     0.0  20.0   0.0   0.0   1.0"),
            4);
  ASSERT_EQ(change_all(p, "     0.0  12.0  100.0   0.0   5.0", "     0.0  20.0    0.0   0.0   1.0"),
            1);
  shorten(p, 720);
  const ExampleRun r = checked_run(p, 1, "channel uniform");
  testing::expect_ran(r);
  EXPECT_EQ(r.faults, "");
}

// 200 steps of the example, with every constituent moving at once on different threads.
TEST(ChannelExample, OneAndFourThreadsGiveBitIdenticalFields) {
  ExampleProject p("channel-transport");
  shorten(p, 200);
  const ExampleRun one = checked_run(p, 1, "channel bounded");
  const ExampleRun four = checked_run(p, 4, "channel bounded");
  testing::expect_ran(one);
  testing::expect_ran(four);
  EXPECT_EQ(one.faults, "");
  EXPECT_EQ(four.faults, "");
  for (const char* field : {"SAL", "TEM", "DYE", "TOX"}) EXPECT_EQ(one.hashes.count(field), 1u);
  testing::expect_same_fields(one, four);
}

}  // namespace
}  // namespace kova
