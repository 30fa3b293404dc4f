// The example project examples/snapshots run by the program: the water-column, depth and
// face-velocity snapshot files decoded from their layouts (sizes, stamps, the start-up
// salinities, depths and velocities against the text files of the same run), the text
// variant, a run without snapshot times, a solver that fails, a directory in the way of a
// file, and the same files on one and four threads.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "main/child_process.hpp"
#include "snapshot_decoder.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kCells = 24;  // LA - 1
constexpr int kLcdim = 27;  // LC + 1
constexpr int kKc = 1;

// The example copied into a fresh folder, with text replacements in KOVA.INP.
class Example {
 public:
  explicit Example(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    testing::copy_example(dir_, "snapshots");
    std::string kova = read_file(path("KOVA.INP"));
    for (const auto& [a, b] : edits) {
      const std::size_t at = kova.find(a);
      EXPECT_NE(at, std::string::npos) << a;
      if (at != std::string::npos) kova.replace(at, a.size(), b);
    }
    std::ofstream(path("KOVA.INP"), std::ios::binary) << kova;
  }
  RunResult run(const std::vector<std::string>& extra = {}) {
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP"};
    o.args.insert(o.args.end(), extra.begin(), extra.end());
    o.cwd = dir_.path();
    // Threads that wait without spinning keep a run of four threads on a busy machine short.
    o.env = {{"OMP_WAIT_POLICY", "passive"}};
    o.timeout = 600.0;
    return run_program(o);
  }
  std::string path(const std::string& name) const {
    return (fs::path(dir_.path()) / name).string();
  }
  Bytes out(const std::string& name) const { return file_bytes(path("#output/" + name)); }
  std::vector<std::string> lines(const std::string& name) const {
    std::ifstream f(path("#output/" + name));
    std::vector<std::string> v;
    for (std::string s; std::getline(f, s);) v.push_back(s);
    return v;
  }

 private:
  TempDir dir_;
};

const std::pair<std::string, std::string> kTextFiles[] = {
    {"C72 ISWITCH  NPLOT  IRES  IOPT\n       1       4     0     3",
     "C72 ISWITCH  NPLOT  IRES  IOPT\n       1       4     0     0"},
    {"C73 ISWITCH  NPLOT  IRES  IOPT\n       1       0     0     3",
     "C73 ISWITCH  NPLOT  IRES  IOPT\n       1       0     0     0"},
};

std::vector<float> initial_salinity() {
  std::ifstream f(std::string(KOVA_SOURCE_DIR) + "/examples/snapshots/SALT.INP");
  std::string s;
  for (int i = 0; i < 5; ++i) std::getline(f, s);
  std::vector<float> v;
  for (float x; f >> x;) v.push_back(x);
  return v;
}

std::string f14(float v, const char* spec) { return (Fmt(spec) << v).str().substr(0, 14); }

TEST(SnapshotsExample, WritesFiveWaterColumnFourDepthAndFourVelocitySnapshots) {
  Example ex;
  const RunResult r = ex.run();
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.code, 0) << r.out << r.err;

  const Bytes wc = ex.out("QV_WC.OUT");
  EXPECT_EQ(wc.size(), 52u + 5 * (8 + kCells * (4 + 4 * kKc)));
  const WcFile f = decode_wc(wc, {});
  ASSERT_TRUE(f.exact);
  ASSERT_EQ(f.snaps.size(), 5u);
  const float days[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.snaps[s].t), std::bit_cast<std::uint32_t>(days[s]));
    EXPECT_EQ(f.snaps[s].cells, kCells);
  }
  const std::vector<float> sal = initial_salinity();
  ASSERT_EQ(sal.size(), static_cast<std::size_t>(kCells));
  for (int c = 0; c < kCells; ++c) {
    EXPECT_EQ(f.snaps[0].cell[c].sal, std::vector<float>{sal[c]});
    for (const WcSnapshot& s : f.snaps) EXPECT_TRUE(std::isfinite(s.cell[c].sal[0]));
  }

  const Bytes ws = ex.out("QV_WS.OUT");
  EXPECT_EQ(ws.size(), 16u + 4 * (12 + 4 * kCells));
  const WsFile d = decode_ws(ws);
  ASSERT_TRUE(d.exact);
  const Bytes vel = ex.out("QV_VEL.OUT");
  EXPECT_EQ(vel.size(), 20u + 16 * kLcdim + 4 * (12 + 12 * kKc * kCells));
  const VelFile v = decode_vel(vel, kLcdim);
  ASSERT_TRUE(v.exact);
  ASSERT_EQ(d.snaps.size(), 4u);
  ASSERT_EQ(v.snaps.size(), 4u);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(d.snaps[s].n, 360 * (s + 1));
    EXPECT_EQ(d.snaps[s].t, days[s + 1]);
    EXPECT_EQ(d.snaps[s].dt, 60.0f);
    EXPECT_EQ(v.snaps[s].n, 360 * (s + 1));
  }

  // The same run with the text layouts: its depths and velocities are those of the binary
  // files, as the text layouts print them.
  Example text({kTextFiles[0], kTextFiles[1]});
  ASSERT_EQ(text.run().code, 0);
  const std::vector<std::string> sc = text.lines("SURFCON.OUT");
  const std::vector<std::string> coc = text.lines("VELVECH.COC");
  ASSERT_EQ(sc.size(), 3u + 4 * (1 + kCells));
  ASSERT_EQ(coc.size(), 3u + 4 * (1 + kCells));
  for (int s = 0; s < 4; ++s)
    for (int c = 0; c < kCells; ++c) {
      const std::string& line = sc[3 + s * (1 + kCells) + 1 + c];
      EXPECT_EQ(line.substr(28, 14), f14(d.snaps[s].v[c], "(F14.5)")) << s << " " << c;
      // The single-layer COC line: IL, JL, then the surface velocity along I of the cell
      // centre (cm/s) from the face velocities and weights of QV_VEL.OUT (all cells are full
      // cells; the dummy cell's face is closed and holds 0).
      const int l = c + 2;
      const std::vector<float>& u = v.snaps[s].v;
      const auto uvel = [&](int m) { return m <= kCells + 1 ? u[3 * (m - 2)] : 0.0f; };
      const float us = (50.0f * 1.0f) * (v.east[l - 1] * uvel(l + 1) + v.west[l - 1] * uvel(l));
      EXPECT_EQ(coc[3 + s * (1 + kCells) + 1 + c].substr(11, 14), f14(us, "(F14.6)"))
          << s << " " << c;
    }
  // The top-bed-layer column reads 0 without sediment.
  for (int c = 0; c < kCells; ++c) EXPECT_EQ(sc[4 + c].substr(42, 14), "       0.00000");
  const std::vector<std::string> vv = text.lines("VELVECH.OUT");
  EXPECT_EQ(vv[0], "INSTANTANEOUS HORIZ VELOCITY CM/S " + std::string(46, ' '));
  EXPECT_EQ(vv[1], "        24         2");
  EXPECT_EQ(vv.size(), 3u + 4 * (1 + kCells));
  const std::vector<std::string> tau = text.lines("TAUVECH.OUT");
  EXPECT_EQ(tau[0], "INSTANTANEOUS BOTTOM STRESS CM2/S2" + std::string(46, ' '));
  EXPECT_EQ(tau.size(), 3u + 4 * (1 + kCells));
  EXPECT_EQ(sc[0], "INSTANTANEOUS SURFACE ELEVATION CONTOURS" + std::string(40, ' '));
}

TEST(SnapshotsExample, OneAndFourThreadsGiveTheSameFiles) {
  Example one, four;
  ASSERT_EQ(one.run({"-NT1"}).code, 0);
  ASSERT_EQ(four.run({"-NT4"}).code, 0);
  for (const char* name : {"QV_WC.OUT", "QV_WS.OUT", "QV_VEL.OUT"}) {
    EXPECT_FALSE(one.out(name).empty()) << name;
    EXPECT_EQ(one.out(name), four.out(name)) << name;
  }
}

TEST(SnapshotsExample, WithoutSnapshotTimesTwoDaysGiveOnlyTheStartUpSnapshot) {
  Example ex(
      {{"C72 ISWITCH  NPLOT  IRES  IOPT\n       1", "C72 ISWITCH  NPLOT  IRES  IOPT\n       0"},
       {"      1   1440      0", "      2   1440      0"}});
  ASSERT_EQ(ex.run().code, 0);
  const WcFile f = decode_wc(ex.out("QV_WC.OUT"), {});
  ASSERT_TRUE(f.exact);
  EXPECT_EQ(f.snaps.size(), 1u);
  EXPECT_FALSE(fs::exists(ex.path("#output/QV_WS.OUT")));
  EXPECT_FALSE(fs::exists(ex.path("#output/QV_VEL.OUT")));
}

TEST(SnapshotsExample, AFailedSolveLeavesOneMoreSnapshotInEveryFileEachWithItsHeader) {
  const std::pair<std::string, std::string> solver = {"   1.8 1E-10 500 0", "   1.8 1E-30 1 0"};
  struct Case {
    const char* name;
    bool text;
    std::vector<std::pair<std::string, std::string>> edits;
  };
  const Case cases[] = {
      {"binary", false, {solver}},
      {"text", true, {solver, kTextFiles[0], kTextFiles[1]}},
      {"no snapshot times, velocities off",
       false,
       {solver,
        {"C72 ISWITCH  NPLOT  IRES  IOPT\n       1", "C72 ISWITCH  NPLOT  IRES  IOPT\n       0"},
        {"C73 ISWITCH  NPLOT  IRES  IOPT\n       1", "C73 ISWITCH  NPLOT  IRES  IOPT\n       0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Example ex(c.edits);
    const RunResult r = ex.run();
    ASSERT_TRUE(r.exited);
    EXPECT_NE(r.code, 0);
    EXPECT_NE((r.out + r.err).find("MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION"),
              std::string::npos)
        << r.out << r.err;
    const WcFile f = decode_wc(ex.out("QV_WC.OUT"), {});
    ASSERT_TRUE(f.exact);
    EXPECT_EQ(f.h.format, 108);
    EXPECT_EQ(f.snaps.size(), 2u);  // start-up and the last one
    if (!c.text) {
      const WsFile d = decode_ws(ex.out("QV_WS.OUT"));
      EXPECT_TRUE(d.exact);
      EXPECT_EQ(d.format, 101);
      EXPECT_EQ(d.snaps.size(), 1u);
      const VelFile v = decode_vel(ex.out("QV_VEL.OUT"), kLcdim);
      EXPECT_TRUE(v.exact);
      EXPECT_EQ(v.format, 103);
      EXPECT_EQ(v.snaps.size(), 1u);
    } else {
      for (const char* name : {"SURFCON.OUT", "VELVECH.OUT", "VELVECH.COC", "TAUVECH.OUT"}) {
        const std::vector<std::string> l = ex.lines(name);
        ASSERT_EQ(l.size(), 3u + 1 + kCells) << name;
        EXPECT_NE(l[0].find("INSTANTANEOUS"), std::string::npos) << name;
      }
    }
  }
}

TEST(SnapshotsExample, ADirectoryInPlaceOfTheWaterColumnFileStopsTheRunNamingIt) {
  Example ex;
  fs::create_directories(ex.path("#output/QV_WC.OUT"));
  const RunResult r = ex.run();
  ASSERT_TRUE(r.exited);
  EXPECT_NE(r.code, 0);
  EXPECT_NE((r.out + r.err).find("#output/QV_WC.OUT"), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace kova::testing
