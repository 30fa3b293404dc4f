// The drifter channel example run with the program: QV_DRIFTER.OUT holds its header and one
// record per output interval from the first drifter day + DRDTOUT on, the drifters ride the
// 0.5 m/s current, those that reach the open east end are reported and gone from later
// records, and one and four threads write the same file byte for byte, random walk and all.
// The three-time-level loop runs the drifters too. A restarted run releases the drifters again
// from drifter.inp and says so once, on the console and in KOVALOG.OUT.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::RunResult;
using testing::TempDir;

RunResult run_example(const TempDir& dir, int threads) {
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  if (threads > 1) o.args.push_back("-NT" + std::to_string(threads));
  o.cwd = dir.path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = 240.0;
  return testing::run_program(o);
}

template <class T>
T take(const std::string& b, std::size_t& p) {
  T v;
  std::memcpy(&v, b.data() + p, sizeof v);
  p += sizeof v;
  return v;
}

struct Entry {
  int ni, l;
  double x, y;
  float z;
};
struct Record {
  float t;
  std::vector<Entry> e;
};

// The records of the file after its 172-byte header; false when the bytes do not add up.
bool records(const std::string& b, std::vector<Record>& out) {
  std::size_t p = 172;
  while (p + 8 <= b.size()) {
    Record r;
    r.t = take<float>(b, p);
    const int n = take<int>(b, p);
    if (n < 0 || p + 28 * static_cast<std::size_t>(n) > b.size()) return false;
    for (int k = 0; k < n; ++k) {
      Entry e;
      e.ni = take<int>(b, p);
      e.l = take<int>(b, p);
      e.x = take<double>(b, p);
      e.y = take<double>(b, p);
      e.z = take<float>(b, p);
      r.e.push_back(e);
    }
    out.push_back(r);
  }
  return p == b.size();
}

// The drifters the console reports as leaving at the open boundary.
std::set<int> reported_out(const std::string& console) {
  std::set<int> s;
  const std::string key = "OPEN BOUNDARY, DRIFTER IS OUTSIDE:";
  for (std::size_t p = console.find(key); p != std::string::npos; p = console.find(key, p + 1)) {
    std::istringstream in(console.substr(p + key.size(), 20));
    int ni = 0;
    in >> ni;
    s.insert(ni);
  }
  return s;
}

TEST(DrifterChannelExample, DriftersRideTheCurrentAndLeaveAtTheOpenEnd) {
  TempDir one, four;
  testing::copy_example(one, "drifter-channel");
  testing::copy_example(four, "drifter-channel");
  const RunResult r1 = run_example(one, 1);
  ASSERT_TRUE(r1.exited && r1.code == 0) << r1.out << r1.err;
  const std::string b = testing::read_file(one / "#output/QV_DRIFTER.OUT");
  ASSERT_GE(b.size(), 172u);

  std::size_t p = 0;
  EXPECT_EQ(take<int>(b, p), 102);
  EXPECT_EQ(b.substr(4, 80),
            std::string("PREDICTION OF TRAJECTORIES OF DRIFTERS") + std::string(80 - 38, ' '));
  EXPECT_EQ(b.substr(84, 80), std::string("METHOD: RUNGE-KUTTA 4") + std::string(80 - 21, ' '));
  p = 164;
  EXPECT_EQ(take<int>(b, p), 10);
  EXPECT_EQ(take<int>(b, p), 2);

  std::vector<Record> recs;
  ASSERT_TRUE(records(b, recs)) << "records of 8 + 28 n bytes";
  ASSERT_GE(recs.size(), 20u);
  // The first drifter step is step 1 (5 s); records follow every 5 minutes from there: the
  // first at the first step at or past 5 s + 300 s + 0.0864 s, that is step 62.
  EXPECT_EQ(recs[0].t, static_cast<float>(62 * 5.0 / 86400.0));
  EXPECT_EQ(recs[1].t, static_cast<float>(122 * 5.0 / 86400.0));

  const std::set<int> out = reported_out(r1.out);
  EXPECT_FALSE(out.empty());
  std::set<int> gone;
  bool released = false;
  for (const Record& r : recs) {
    std::set<int> here;
    for (const Entry& e : r.e) {
      here.insert(e.ni);
      EXPECT_EQ(gone.count(e.ni), 0u) << "drifter " << e.ni << " back at day " << r.t;
      EXPECT_GE(e.x, 100.0);
      EXPECT_LE(e.x, 3100.0);
    }
    if (r.t < 0.02f) continue;
    // Once all are released, every drifter is in the water or has left at the open end.
    if (!released) released = true;
    for (int ni = 1; ni <= 10; ++ni)
      if (here.count(ni) == 0) {
        EXPECT_EQ(out.count(ni), 1u) << "drifter " << ni << " missing at day " << r.t;
        gone.insert(ni);
      }
  }
  EXPECT_TRUE(released);
  EXPECT_EQ(gone, out);
  EXPECT_EQ(out.size(), 10u) << "every drifter reaches the open end before the run ends";

  // Drifter 6 (x = 700 m from 1728 s, 1.5 m deep) rides the current, 0.5 m/s in the depth
  // mean and a little slower in the bottom layer.
  for (const Record& r : recs)
    for (const Entry& e : r.e)
      if (e.ni == 6 && r.t > 0.04f) {
        const double t = r.t * 86400.0 - 1728.0;
        EXPECT_NEAR((e.x - 700.0) / t, 0.47, 0.05) << "day " << r.t;
      }

  const RunResult r4 = run_example(four, 4);
  ASSERT_TRUE(r4.exited && r4.code == 0) << r4.out << r4.err;
  EXPECT_TRUE(testing::read_file(four / "#output/QV_DRIFTER.OUT") == b)
      << "one and four threads differ";
  EXPECT_EQ(reported_out(r4.out), out);
}

TEST(DrifterChannelExample, ThreeTimeLevelLoopRunsTheDriftersToo) {
  TempDir dir;
  testing::copy_example(dir, "drifter-channel");
  testing::replace_once(dir / "KOVA.INP", "        0     0     0           1          0",
                        "        0     0     0           0          0");
  const RunResult r = run_example(dir, 1);
  ASSERT_TRUE(r.exited && r.code == 0) << r.out << r.err;
  std::vector<Record> recs;
  const std::string b = testing::read_file(dir / "#output/QV_DRIFTER.OUT");
  ASSERT_TRUE(records(b, recs));
  EXPECT_GE(recs.size(), 20u);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(DrifterChannelExample, ARestartedRunSaysItsDriftersStartAgain) {
  const std::string note = "DRIFTERS: A RESTART RELEASES THE DRIFTERS AGAIN FROM DRIFTER.INP";
  TempDir cold, again;
  testing::copy_example(cold, "drifter-channel");
  testing::copy_example(again, "drifter-channel");
  // The cold run writes its restart at its end (card C2 value 2 = -1).
  testing::replace_once(cold / "KOVA.INP", "       0      0     0 0   0   0      0    0   0 0    0",
                        "       0     -1     0 0   0   0      0    0   0 0    0");
  const RunResult r0 = run_example(cold, 1);
  ASSERT_TRUE(r0.exited && r0.code == 0) << r0.out << r0.err;
  EXPECT_EQ(count_of(r0.out, note), 0u);
  EXPECT_EQ(count_of(testing::read_file(cold / "#output/KOVALOG.OUT"), note), 0u);

  testing::replace_once(again / "KOVA.INP",
                        "       0      0     0 0   0   0      0    0   0 0    0",
                        "       1      0     0 0   0   0      0    0   0 0    0");
  testing::write_file(again / "RESTART.INP", testing::read_file(cold / "#output/RESTART.OUT"));
  const RunResult r1 = run_example(again, 1);
  ASSERT_TRUE(r1.exited && r1.code == 0) << r1.out << r1.err;
  EXPECT_EQ(count_of(r1.out, note), 1u) << r1.out;
  EXPECT_EQ(count_of(testing::read_file(again / "#output/KOVALOG.OUT"), note), 1u);
  // The drifters are there again, from their release in drifter.inp.
  std::vector<Record> recs;
  ASSERT_TRUE(records(testing::read_file(again / "#output/QV_DRIFTER.OUT"), recs));
  ASSERT_FALSE(recs.empty());
}

}  // namespace
}  // namespace kova
