// The surface writer SURFPLT: the contour file's header and cell lines by layout option, the
// top-bed-layer value without a bed, the depth snapshot file, and files of an earlier run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

using SurfpltTest = SnapshotTest;

// Runs SURFPLT on the fixture's basin of three water cells and compares what it leaves on disk:
// SURFCON.OUT as text lines, QV_WS.OUT as bytes taken apart by decode_ws. The tests set SURFPLTOPT
// and the run clock after make and before the call, since the writer takes both from global state.
// The first write of a run starts a file with its header and later writes append, so the expected
// sizes are one header plus whole snapshots.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

// A value right-justified in a field of 14.
std::string f14(const std::string& v) { return std::string(14 - v.size(), ' ') + v; }

const std::string kTitle = "INSTANTANEOUS SURFACE ELEVATION CONTOURS" + std::string(40, ' ');

TEST_F(SurfpltTest, ContourLinesHoldSurfaceBottomDepthAndBedWithoutABed) {
  make({});
  for (i32 l = 2; l <= LA; ++l) {
    HP(l) = 2.5f;
    BELV(l) = -1.0f;
    HBEDT(l) = 0.0f;
    KBT(l) = 0;  // no bed set up: the top-layer thickness reads 0
  }
  N = 0;
  SURFPLT();
  N = 720;
  SURFPLT();
  const std::vector<std::string> v = lines_of("#output/SURFCON.OUT");
  // Three header lines, then one time line and three cell lines per call: 3 + 2 * 4 = 11.
  ASSERT_EQ(v.size(), 3u + 2 * (1 + 3));
  EXPECT_EQ(v[0], kTitle);
  EXPECT_EQ(v[1], "         3         1");
  EXPECT_EQ(v[2], "      0.0000");
  EXPECT_EQ(v[3], "         0  0.0000E+00");
  // The surface is the bottom plus the depth, -1.0 + 2.5 = 1.5.
  const std::string cell = "       1.50000      -1.00000       2.50000       0.00000       0.00000";
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(v[i], cell);
  // Step 720 stands at 43200 s, which is 60 s per step.
  EXPECT_EQ(v[7], "       720  0.4320E+05");
  EXPECT_EQ(SURFPLTFIRST, 0);
}

TEST_F(SurfpltTest, LayoutOptionsAddIndicesAndCoordinatesOrOnlyTimeLines) {
  struct Case {
    int option;
    std::size_t lines;
    std::string first_cell;
  };
  const std::string ij = "    1    1 ";
  const std::string values =
      f14("1.30000") + f14("-1.20000") + f14("2.50000") + f14("0.20100") + f14("1.00000");
  const Case cases[] = {
      {1, 3 + 1 + 3, ij + values},
      {2, 3 + 1 + 3, ij + f14("1002.00000") + f14("2002.00000") + values},
      {-1, 3 + 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    make({});
    SURFPLTOPT = c.option;
    SURFPLT();
    const std::vector<std::string> v = lines_of("#output/SURFCON.OUT");
    ASSERT_EQ(v.size(), c.lines);
    // Option -1 writes no cell line, so v[4] does not exist there; the empty text skips the
    // access.
    if (!c.first_cell.empty()) {
      EXPECT_EQ(v[4], c.first_cell);
    }
  }
  make({});
  // The loop above left this file behind, so it has to go before its absence can say anything
  // about option 4.
  fs::remove("#output/SURFCON.OUT");
  SURFPLTOPT = 4;
  SURFPLT();
  EXPECT_FALSE(fs::exists("#output/SURFCON.OUT"));
  EXPECT_FALSE(fs::exists("#output/QV_WS.OUT"));
  // A call that writes nothing leaves the flag at 1, so the first-write state is still pending.
  EXPECT_EQ(SURFPLTFIRST, 1);
}

TEST_F(SurfpltTest, DepthSnapshotsAre24BytesAfterA16ByteHeader) {
  make({});
  SURFPLTOPT = 3;
  N = 10;
  SURFPLT();
  // From here on the snapshot must take its time from TIME_SECONDS and its step from DTDYN, no
  // longer from N and DT.
  DYNSTEP_FLAG = 1;
  DTDYN = 17.5f;
  N = 20;
  TIME_SECONDS = 1234.5;
  SURFPLT();
  EXPECT_EQ(DTSTEP, 17.5f);
  const Bytes b = out("QV_WS.OUT");
  // The header is four 4-byte values; a snapshot is step number, time, step length and three
  // depths, 6 * 4 = 24 bytes.
  ASSERT_EQ(b.size(), 16u + 2 * 24);
  const WsFile f = decode_ws(b);
  ASSERT_TRUE(f.exact);
  EXPECT_EQ(f.format, 101);
  EXPECT_EQ(f.ic, IC);
  EXPECT_EQ(f.jc, JC);
  EXPECT_EQ(f.cells, 3);
  ASSERT_EQ(f.snaps.size(), 2u);
  EXPECT_EQ(f.snaps[0].n, 10);
  EXPECT_EQ(f.snaps[0].t, static_cast<f32>(10) * DT / 86400.0f);
  EXPECT_EQ(f.snaps[0].dt, DT);
  EXPECT_EQ(f.snaps[1].n, 20);
  EXPECT_EQ(f.snaps[1].t, static_cast<f32>(1234.5) / 86400.0f);
  EXPECT_EQ(f.snaps[1].dt, 17.5f);
  // Water cells start at L = 2 while the decoded depths start at 0.
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(f.snaps[1].v[l - 2], HP(l));
}

TEST_F(SurfpltTest, TheFirstWriteOfARunReplacesAnEarlierRunsFileWithAHeader) {
  for (int option : {0, 3}) {
    SCOPED_TRACE(option);
    make({});
    SURFPLTOPT = option;
    SURFPLTFIRST = 0;  // a run without snapshot times, reached by the solver's last call
    for (const char* name : {"#output/SURFCON.OUT", "#output/QV_WS.OUT"}) {
      // Each stream closes at the end of its pass, so the old text is on disk before SURFPLT opens
      // the file.
      std::ofstream stale(name, std::ios::binary);
      stale << "an earlier run\n";
    }
    SURFPLT();
    SURFPLT();
    if (option == 0) {
      const std::vector<std::string> v = lines_of("#output/SURFCON.OUT");
      ASSERT_EQ(v.size(), 3u + 2 * 4);
      EXPECT_EQ(v[0], kTitle);
    } else {
      const WsFile f = decode_ws(out("QV_WS.OUT"));
      EXPECT_TRUE(f.exact);
      EXPECT_EQ(f.format, 101);
      EXPECT_EQ(f.snaps.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace kova::testing
