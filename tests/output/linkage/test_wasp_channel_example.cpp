// The WASP channel of examples/wasp-channel: six linkage cells behind a tidal west cell, two
// layers, three one-day periods handed to WASP 7. Every count line of the linkage files matches
// the entries that follow it, and one and four threads write the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kCells = 6, kKc = 2, kPeriods = 3;
constexpr int kWaterSegments = kKc * kCells;  // 12
// Every linkage cell has its vertical path and bed contact, the one next to the tidal cell too
// (its layers exchange water, though the boundary set-up clears its FACESW1).
constexpr int kVertical = kCells;
constexpr int kPaths = kKc * kCells + (kKc - 1) * kVertical;  // 12 west paths, 6 vertical

const char* const kFiles[] = {"WASPC.OUT", "WASPP.OUT", "WASPB.OUT",   "WASPD.OUT",
                              "WASPD.MRM", "WASPB.MRM", "WASPDHD.OUT", "CHANNEL.HYD"};

class WaspChannel {
 public:
  WaspChannel() {
    const fs::path from = fs::path(KOVA_SOURCE_DIR) / "examples" / "wasp-channel";
    fs::copy(from, dir_.path(), fs::copy_options::recursive);
  }
  RunResult run(const std::string& threads) const {
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", "-NT" + threads};
    o.cwd = dir_.path();
    o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
    o.timeout = 600.0;
    return run_program(o);
  }
  std::string bytes(const std::string& name) const {
    return read_file(fs::path(dir_.path()) / "#output" / name);
  }
  bool in_project(const std::string& name) const { return fs::exists(dir_ / name); }
  std::string project_file(const std::string& name) const { return read_file(dir_ / name); }
  void set_output_file(const std::string& name, const std::string& text) const {
    write_file(fs::path(dir_.path()) / "#output" / name, text);
  }
  std::vector<std::string> lines(const std::string& name) const { return split_lines(bytes(name)); }

 private:
  TempDir dir_;
};

int first_int(const std::string& line) {
  std::istringstream s(line);
  int v = -1;
  s >> v;
  return v;
}

// Reads a count line at `at` and steps over the `per_line`-to-a-line entries it announces.
int take_count(const std::vector<std::string>& f, std::size_t& at, int per_line) {
  EXPECT_LT(at, f.size());
  if (at >= f.size()) return -1;
  const int n = first_int(f[at++]);
  at += static_cast<std::size_t>((n + per_line - 1) / per_line);
  return n;
}

TEST(WaspChannelExample, CountLinesMatchTheirEntries) {
  WaspChannel ex;
  const RunResult r = ex.run("1");
  ASSERT_TRUE(r.exited && r.code == 0) << r.out << r.err;

  // Segments: 12 water, 6 benthic and the lower benthic segment.
  EXPECT_EQ(ex.lines("WASPC.OUT").size(), 2u + kWaterSegments + kCells + 1);
  EXPECT_EQ(ex.lines("WASPP.OUT").size(), static_cast<std::size_t>(kWaterSegments + kCells + 1));

  // WASPB.OUT: header, the water-column field (count, entries, 6 breakpoints on two lines),
  // the benthic field, the closing zeros.
  {
    const auto f = ex.lines("WASPB.OUT");
    std::size_t at = 2;
    // Per layer 6 west faces (the first one from outside), 6 interfaces: the vertical exchange
    // stays at every cell that is not a boundary cell.
    EXPECT_EQ(take_count(f, at, 1), kKc * kCells + (kKc - 1) * kCells);
    EXPECT_EQ(first_int(f[at]), 6);
    at += 3;
    ++at;  // 1, the factors
    EXPECT_EQ(take_count(f, at, 1), kCells);
    EXPECT_EQ(first_int(f[at]), 6);
    at += 3;
    EXPECT_EQ(at + 1, f.size());
  }
  // WASPD.OUT: two header lines, then one flow field a period, four entries a line.
  {
    const auto f = ex.lines("WASPD.OUT");
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(first_int(f[1]), kPeriods);
    std::size_t at = 2;
    for (int p = 0; p < kPeriods; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(take_count(f, at, 4), kPaths);
      ASSERT_LT(at, f.size());
      EXPECT_EQ(first_int(f[at]), 6);
      at += 3;
    }
    EXPECT_EQ(at, f.size());
  }
  // WASPD.MRM: three settling fields of the 10 downward entries.
  {
    const auto f = ex.lines("WASPD.MRM");
    std::size_t at = 3;
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(take_count(f, at, 4), kKc * kVertical);
      ASSERT_LT(at + 2, f.size());
      EXPECT_EQ(first_int(f[at]), 2);
      at += 2;
      if (c < 2) ++at;  // the next field's header
    }
    EXPECT_EQ(at + 1, f.size());
  }
  // WASPB.MRM: the paths, then the bed contacts of the cells with vertical paths.
  {
    const auto f = ex.lines("WASPB.MRM");
    std::size_t at = 2;
    EXPECT_EQ(take_count(f, at, 1), kPaths);
    at += 3;  // 2, the times, 1 and the factors
    EXPECT_EQ(take_count(f, at, 1), kVertical);
    at += 2;
    EXPECT_EQ(at + 1, f.size());
  }
  // The hydrodynamic file and its listing: the header's counts, the paths, the initial
  // segments, then per period a flow record a path and a record a segment.
  for (const char* name : {"CHANNEL.HYD", "WASPDHD.OUT"}) {
    SCOPED_TRACE(name);
    const auto f = ex.lines(name);
    ASSERT_FALSE(f.empty());
    std::istringstream head(f[0]);
    int nseg = 0, npath = 0;
    head >> nseg >> npath;
    EXPECT_EQ(nseg, kWaterSegments);
    EXPECT_EQ(npath, kPaths);
    EXPECT_EQ(f.size(), 1u + npath + nseg + kPeriods * (npath + nseg));
  }
  // The first west path of each layer comes from outside through the tidal cell.
  const auto hyd = ex.lines("CHANNEL.HYD");
  ASSERT_GT(hyd.size(), 8u);
  EXPECT_EQ(hyd[1], "    0    1    !    3    2    2   U 0");
  EXPECT_EQ(hyd[7], "    0    7    !    3    2    1   U 0");
  // The project folder holds no hydrodynamic file: it lies in the output folder.
  EXPECT_FALSE(ex.in_project("CHANNEL.HYD"));
}

TEST(WaspChannelExample, AHydrodynamicFileNameOutsideTheOutputFolderStopsAtStartUp) {
  WaspChannel ex;
  std::string wsp = ex.bytes("KOVA.WSP");
  const std::size_t at = wsp.find("'CHANNEL.HYD'");
  ASSERT_NE(at, std::string::npos);
  wsp.replace(at, 13, "'../KOVA.INP'");
  ex.set_output_file("KOVA.WSP", wsp);
  const std::string inp = ex.project_file("KOVA.INP");
  const RunResult r = ex.run("1");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(ex.bytes("KOVALOG.OUT").find("KOVA.WSP: RECORD 3, VALUE 5 (WHYDNAME)"),
            std::string::npos)
      << ex.bytes("KOVALOG.OUT");
  EXPECT_EQ(ex.project_file("KOVA.INP"), inp);
  EXPECT_TRUE(ex.bytes("WASPC.OUT").empty());
}

TEST(WaspChannelExample, OneAndFourThreadsWriteTheSameFiles) {
  WaspChannel one, four;
  const RunResult r1 = one.run("1"), r4 = four.run("4");
  ASSERT_TRUE(r1.exited && r1.code == 0) << r1.out << r1.err;
  ASSERT_TRUE(r4.exited && r4.code == 0) << r4.out << r4.err;
  for (const char* f : kFiles) {
    EXPECT_FALSE(one.bytes(f).empty()) << f;
    EXPECT_EQ(one.bytes(f), four.bytes(f)) << f;
  }
}

}  // namespace
}  // namespace kova::testing
