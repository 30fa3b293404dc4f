// The shipped tidal channel (16 x 2 cells, three layers, two-time-level loop) with salinity,
// temperature, dye and one toxic: run by the program to the end with the transport in its
// timing table; run in a child of this test to check the fields: after one day of tides they
// stay within the values that the start, the sea boundary and the river bring; they stay
// uniform when all three bring the same values; and 1 and 4 threads give the same fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

// The example copied into a fresh folder.
void copy_example(const testing::TempDir& dir) { testing::copy_example(dir, "channel-transport"); }

// Replaces every occurrence of from in KOVA.INP; the text must occur.
void edit_control(const testing::TempDir& dir, const std::string& from, const std::string& to) {
  std::string text = testing::read_file(dir / "KOVA.INP");
  std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  for (; at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  testing::write_file(dir / "KOVA.INP", text);
}

// A run of the first steps of the day only, in steps of 30 s as before: the reference period
// is cut to steps x 30 s.
void shorten(const testing::TempDir& dir, int steps) {
  const std::string n = std::to_string(steps);
  edit_control(dir, "      1   2880      0    0",
               "      1 " + std::string(6 - n.size(), ' ') + n + "      0    0");
  edit_control(dir, "   86400.   0.  86400. 0.",
               "   86400.   0.  " + std::to_string(30 * steps) + ". 0.");
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ChannelExample, RunsToTheEndWithTheTransportInItsTimingTable) {
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  copy_example(dir);
  const testing::RunResult r = testing::run_kova(dir, 240.0);
  ASSERT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(occurrences(r.out, "CALCONC IS NOT BUILT"), 0) << r.out;
  const std::string log = testing::read_file(dir / "#output/KOVALOG.OUT");
  for (const std::string& text : {r.out, log}) {
    EXPECT_EQ(occurrences(text, "T ADV TRANSP="), 1) << text;
    EXPECT_EQ(occurrences(text, "T VERT DFUSN="), 1) << text;
  }
  const std::string time_log = testing::read_file(dir / "#output/TIME.LOG");
  EXPECT_NE(time_log.find(" N =      2882 "), std::string::npos) << time_log;
  EXPECT_FALSE(fs::exists(dir / "0run"));
}

// What a child run checks of the fields at the end of the run.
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

// Where a child run leaves its fields for the test that started it: the file is named after
// the test's process (the child's parent) and the run's tag.
std::string fields_file(long test_pid, const std::string& tag) {
  return (fs::temp_directory_path() /
          ("kova-channel-" + std::to_string(test_pid) + "-" + tag + ".bin"))
      .string();
}

// Runs the program in a child of this test on the folder, writes the four fields of the
// water cells to the fields file of the tag, and ends with the faults of the check on stderr
// (status 0 when there are none).
[[noreturn]] void child(const std::string& dir, const char* threads, Check check,
                        const std::string& tag = "") {
  if (::chdir(dir.c_str()) != 0) std::_Exit(3);
  std::fflush(stdout);
  if (::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(4);
  char name[] = "kova";
  char nop[] = "-NOP";
  std::string nt = threads;
  char* argv[] = {name, nop, nt.data(), nullptr};
  const int status = KOVA(3, argv);
  if (!tag.empty()) {
    std::ofstream out(fields_file(static_cast<long>(::getppid()), tag), std::ios::binary);
    auto put = [&](const f32& v) { out.write(reinterpret_cast<const char*>(&v), sizeof(f32)); };
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        put(SAL(l, k));
        put(TEM(l, k));
        put(DYE(l, k));
        put(TOX(l, k, 1));
      }
  }
  const std::string faults = field_faults(check);
  // The folder is this child's own copy (the test body ran again in the child up to here);
  // the quick exit below skips its removal.
  if (::chdir("/") == 0) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::fputs(faults.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(status != 0 ? 5 : (faults.empty() ? 0 : 6));
}

TEST(ChannelExample, FieldsStayWithinWhatStartSeaAndRiverBring) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir dir;
  copy_example(dir);
  EXPECT_EXIT(child(dir.path(), "-NT1", Check::kBounded), ::testing::ExitedWithCode(0), "");
}

// Sea and river bring the initial values: through the flood and the turn of the tide (720
// steps, 6 h) every field keeps its value to 1e-5, since the layer volumes balance in every
// cell, boundary and source cells included. (Over the whole day the roundings of the 32-bit
// depths and fields add up to about 1.5e-5.)
TEST(ChannelExample, UniformFieldsStayUniformWhenSeaAndRiverBringTheSameValues) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir dir;
  copy_example(dir);
  edit_control(dir, "    30.0  18.0   0.0   0.0   0.0", "     0.0  20.0   0.0   0.0   1.0");
  edit_control(dir, "     0.0  12.0  100.0   0.0   5.0", "     0.0  20.0    0.0   0.0   1.0");
  shorten(dir, 720);
  EXPECT_EXIT(child(dir.path(), "-NT1", Check::kUniform), ::testing::ExitedWithCode(0), "");
}

// 200 steps of the example, with every constituent moving at once on different threads.
TEST(ChannelExample, OneAndFourThreadsGiveBitIdenticalFields) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* threads[2] = {"-NT1", "-NT4"};
  std::string fields[2];
  for (int i = 0; i < 2; ++i) {
    testing::TempDir dir;
    copy_example(dir);
    shorten(dir, 200);
    const std::string tag = threads[i] + 1;
    EXPECT_EXIT(child(dir.path(), threads[i], Check::kBounded, tag), ::testing::ExitedWithCode(0),
                "");
    const std::string file = fields_file(static_cast<long>(::getpid()), tag);
    fields[i] = testing::read_file(file);
    fs::remove(file);
  }
  ASSERT_FALSE(fields[0].empty());
  ASSERT_EQ(fields[0].size(), fields[1].size());
  EXPECT_EQ(std::memcmp(fields[0].data(), fields[1].data(), fields[0].size()), 0);
}

}  // namespace
}  // namespace kova
