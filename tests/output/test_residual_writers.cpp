// The residual writers: the horizontal contour files by layout option (and their bed column
// without a bed), one block per period for the class groups, the surface file, the three
// horizontal vector files (mean mass transport = Eulerian + vector potential), the section
// contour and velocity files with their headers, wrapped layer blocks and cells without depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "residual_fixture.hpp"

namespace kova::testing {
namespace {

using ResidualWritersTest = ResidualTest;

// Fixed-width field of the horizontal files and of each cell's position line. The expected text
// goes through the same rounding as the file, so lines are compared as strings; a value needing
// more than 14 characters would widen the field and shift the columns after it.
std::string f14(f32 v) {
  char b[32];
  std::snprintf(b, sizeof b, "%14.6f", static_cast<double>(v));
  return b;
}
std::string f12(f32 v) {
  char b[32];
  std::snprintf(b, sizeof b, "%12.4f", static_cast<double>(v));
  return b;
}
// Needs s no longer than n: the subtraction is unsigned, so a longer title would wrap to a huge
// count and the string constructor would throw.
std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// Option 0 prints values alone, 1 puts the cell indices in front, 2 adds the cell centre, and 3
// leaves out the cell lines but keeps the header and the time line.
TEST_F(ResidualWritersTest, ContourCellLinesFollowTheGroupOption) {
  struct Case {
    i32 option;
    std::string line;  // the line of cell 2
  };
  make_residual({}, 1, 100);
  for (i32 k = 1; k <= KC; ++k) SALLPF(2, k) = 10.0f * static_cast<f32>(k);
  // Layers run from the top down: with KC = 2, layer 2 (20) comes before layer 1 (10).
  const std::string values = f14(20.0f) + f14(10.0f);
  const Case cases[] = {
      {0, " " + values},
      {1, "    1    1 " + values},
      {2, "    1    1 " + f14(XCELL(2)) + f14(YCELL(2)) + values},
      {3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ISTRAN(1) = 1;
    // A call clears these flags, so they are raised again for each case; the line count below
    // holds only if the file starts afresh instead of growing by a block.
    IRESFIRST.fill(1);
    IHPLOTOPT(1) = c.option;
    N = 120;
    RSALPLTH(1, SALLPF);
    const std::vector<std::string> v = lines("RSALCNH.OUT");
    ASSERT_EQ(v.size(), c.option == 3 ? 4u : 4u + 3u);
    EXPECT_EQ(v[0], pad("RESIDUAL HORIZONTAL SALINITY CONTOURS", 80));
    EXPECT_EQ(v[1], "         3         2");
    EXPECT_EQ(v[2], "      0.0000     99.0000");
    EXPECT_EQ(v[3], "       120  0.7200E+04");
    if (c.option != 3) {
      EXPECT_EQ(v[4], c.line);
    }
  }
}

// One call for group 2 creates the files of groups 5 and 6 as well, but only group 2 gets a block:
// a time line and three cells. Group 1 is not transported and gets no file.
TEST_F(ResidualWritersTest, TheFirstCallMakesTheFilesOfEveryTransportedGroup) {
  make_residual({3, 1, 2, 2, 1, 0, 1}, 1, 100);
  ISTRAN(2) = 1;
  ISTRAN(5) = 1;
  ISTRAN(6) = 1;
  IRESFIRST(2) = 1;
  IHPLOTOPT(2) = 0;
  RSALPLTH(2, TEMLPF);
  EXPECT_EQ(lines("RTEMCNH.OUT").size(), 3u + 1 + 3);
  EXPECT_EQ(lines("RSEDCNH.OUT").size(), 3u);
  EXPECT_EQ(lines("RTOXCNH.OUT")[0], pad("RESIDUAL HORIZ TOXIC CONTAM CONC CONTOURS", 80));
  EXPECT_EQ(lines("RTXPCNH.OUT")[2], "      0.0000     99.0000    -99.0000");
  EXPECT_TRUE(lines("RSALCNH.OUT").empty());
  // The flags of all seven groups drop together, including those of groups that are not
  // transported, so a later call for another group does not start the files over.
  for (i32 g = 1; g <= 7; ++g) EXPECT_EQ(IRESFIRST(g), 0);
}

TEST_F(ResidualWritersTest, ClassGroupsWriteOneBlockAPeriodAndTheBedOnlyWhereThereIsOne) {
  make_residual({3, 1, 2, 2, 2, 0, 3}, 1, 100);
  for (i32 g : {5, 6}) {
    ISTRAN(g) = 1;
    IRESPLOT(g) = 1;
    IHPLOTOPT(g) = 0;
  }
  IRESFIRST.fill(1);
  KBT(2) = 0;  // no bed in cell 2
  KBT(3) = 1;
  // Each call ends an averaging period, hence two blocks of a time line and three cells. The means
  // equal the fields themselves, which lets the expected lines use TOX and SED directly.
  CALMMT();
  CALMMT();
  const std::vector<std::string> tox = lines("RTOXCNH.OUT"), sed = lines("RSEDCNH.OUT");
  ASSERT_EQ(tox.size(), 3u + 2 * 4);
  ASSERT_EQ(sed.size(), 3u + 2 * 4);
  EXPECT_EQ(lines("RTXPCNH.OUT").size(), 3u + 2 * 4);
  EXPECT_EQ(tox[4], " " + f14(TOX(2, 2, 1)) + f14(TOX(2, 1, 1)) + f14(0.0f));
  EXPECT_EQ(tox[5], " " + f14(TOX(3, 2, 1)) + f14(TOX(3, 1, 1)) + f14(1000.0f * TOXB(3, 1, 1)));
  // The sediment column is the sum over both classes, not one column per class.
  const f32 sum = SED(3, 2, 1) + SED(3, 2, 2);
  EXPECT_EQ(SEDTLPF(3, 2), sum);
  EXPECT_EQ(sed[5].substr(0, 15), " " + f14(sum));
  // Column 29 is where the bed value starts: one blank plus two layer fields of 14. Cell 2 has KBT
  // = 0 and so prints 0 there.
  EXPECT_EQ(sed[4].substr(29), f14(0.0f));
}

TEST_F(ResidualWritersTest, TheSurfaceFileHoldsTheMeanDepthOnTheBed) {
  make_residual({}, 1, 100);
  RSURFPLTFIRST = 1;
  HLPF(3) = 2.5f;
  BELV(3) = -4.0f;
  RSURFPLT();
  RSURFPLT();
  const std::vector<std::string> v = lines("RSURFCN.OUT");
  ASSERT_EQ(v.size(), 3u + 2 * 4);
  EXPECT_EQ(v[0], pad("INSTANTANEOUS SURFACE ELEVATION CONTOURS", 80));
  EXPECT_EQ(v[1], "         3         1");
  EXPECT_EQ(v[2], "      0.0000");
  // Mean depth plus bed level: 2.5 - 4.0 = -1.5. Index 5 is cell 3, after three header lines, the
  // time line and cell 2.
  EXPECT_EQ(v[5], "    2    1 " + f14(XCELL(3)) + f14(YCELL(3)) + f14(-1.5f));
}

TEST_F(ResidualWritersTest, MeanMassTransportVectorsAreTheSumOfTheOtherTwo) {
  make_residual({}, 1, 100);
  RVELPLTOPT = 1;
  RVELPLTHFIRST = 1;
  // Every array gets its own factor and tag, so a writer that mixed up two arrays, cells or layers
  // would print different numbers.
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      QXLPF(l, k) = 0.01f * tag(l, k, 1);
      QYLPF(l, k) = 0.013f * tag(l, k, 2);
      VVELLPF(l, k) = -0.007f * tag(l, k, 3);
      UVELLPF(l, k) = 0.003f * tag(l, k, 4);
    }
  RVELPLTH();
  const i32 l = 3;
  // The two opposite faces are averaged and converted to cm/s in one factor (0.5 x 100 = 50), then
  // divided by the cell's HCELLINIT.
  auto u = [&](const FArray<f32, 2>& f, i32 k) {
    return 50.0f * CELLFLAGB(l) * (f(l + 1, k) + f(l, k)) / HCELLINIT(l);
  };
  // The neighbour in J comes from LJPLUS, since l + 1 is the next cell along I.
  auto v = [&](const FArray<f32, 2>& f, i32 k) {
    return 50.0f * CELLFLAGB(l) * (f(LJPLUS(l), k) + f(l, k)) / HCELLINIT(l);
  };
  const std::string head = "    2    1 " + f14(XCELL(l)) + f14(YCELL(l));
  const f32 r[4] = {u(QXLPF, KC), v(QYLPF, KC), u(QXLPF, 1), v(QYLPF, 1)};
  const f32 p[4] = {u(VVELLPF, KC), v(UVELLPF, KC), u(VVELLPF, 1), v(UVELLPF, 1)};
  std::string rl = head, pl = head, ml = head;
  for (int i = 0; i < 4; ++i) {
    rl += f14(r[i]);
    pl += f14(p[i]);
    // The sum is formed before formatting; adding the two printed values could differ in the last
    // digit.
    ml += f14(r[i] + p[i]);
  }
  EXPECT_EQ(lines("RVELVCH.OUT")[5], rl);
  EXPECT_EQ(lines("PVELVCH.OUT")[5], pl);
  EXPECT_EQ(lines("MVELVCH.OUT")[5], ml);
  EXPECT_EQ(lines("MVELVCH.OUT")[0], pad("HORIZ MEAN MASS TRANSPORT VELOCITY", 80));
  // Options 2 and 3: a count of 0 and time lines only.
  make_residual({}, 1, 100);
  RVELPLTOPT = 2;
  RVELPLTHFIRST = 1;
  RVELPLTH();
  EXPECT_EQ(lines("PVELVCH.OUT"),
            (std::vector<std::string>{pad("HORIZ VECTOR POTENTIAL TRANSPORT VELOCITY", 80),
                                      "         0         2", "      0.0000     99.0000",
                                      "         0  0.0000E+00"}));
}

TEST_F(ResidualWritersTest, SectionFilesCarryTheirHeadersAndWrapLayerBlocks) {
  // A line holds up to 12 layers, so 2 layers fit on one line and 13 need a second.
  for (i32 kc : {2, 13}) {
    SCOPED_TRACE("KC " + std::to_string(kc));
    make_residual({3, 1, kc}, 1, 100);
    NSECTSALV = 2;
    IVPLOT(1) = 2;
    IVPLOT(2) = 0;
    VSECTTITLE(1) = "SECTION ONE";
    VSECTTITLE(2) = "EMPTY";
    VSECTSAL(1, 1) = 1;
    SPROFJ(1, 1) = 1;
    VSECTSAL(2, 1) = 3;
    SPROFJ(2, 1) = 1;
    IRESVFIRST(1) = 1;
    for (i32 k = 1; k <= KC; ++k) {
      WMMT(2, k) = 0.001f * static_cast<f32>(k);
      ABDSALLPF(2, k) = 0.01f * static_cast<f32>(k);
    }
    HLPF(2) = 3.0f;
    RSALPLTV(1);
    RSALPLTV(2);  // temperature has no section files
    const std::size_t block = kc > 12 ? 2 : 1;
    const std::vector<std::string> sal = lines("RSALCV1.OUT"), vis = lines("RVISCV1.OUT"),
                                   vef = lines("RVEFCV1.OUT"), empty = lines("RSALCV2.OUT");
    EXPECT_EQ(sal[0], pad("RESIDUAL SALINITY CONTOURS", 40) + "  " + pad("SECTION ONE", 20));
    EXPECT_EQ(vef[0], pad("FLUX AVG RESID VERT DIFF CONTOURS", 40) + "  " + pad("SECTION ONE", 20));
    EXPECT_EQ(sal[1], "         2" + std::string(8, ' ') +
                          std::to_string(kc).insert(0, 2 - std::to_string(kc).size(), ' '));
    // Title and count lines, the level lines, one time line, then a position line and the values
    // for each of two cells: 8 lines for KC = 2, 11 for KC = 13.
    ASSERT_EQ(sal.size(), 2 + block + 1 + 2 * (1 + block));
    EXPECT_EQ(sal[2 + block], "         0  0.0000E+00");
    EXPECT_EQ(sal[3 + block],
              "    1    1 " + f14(XCELL(2)) + f14(YCELL(2)) + f14(1.0f) + f14(HCELLINIT(2)));
    if (kc == 13) {
      // The first line is full at 12 x 12 = 144 characters and layer 13 stands alone on the next,
      // so sections list layers from the bottom up, unlike the horizontal files.
      EXPECT_EQ(sal[4 + block].size(), 144u);
      EXPECT_EQ(sal[5 + block], f12(SALLPF(2, 13)));
    } else {
      // Two layers share the one interior interface.
      const std::string d = f12(5000.0f * WMMT(2, 1) * HLPF(2));
      EXPECT_EQ(vis[4 + block], d + d);
      const std::string f = f12(-50.0f * ABDSALLPF(2, 1));
      EXPECT_EQ(vef[4 + block], f + f);
    }
    // A section without cells still gets its header and time line.
    EXPECT_EQ(empty.size(), 2 + block + 1);
    EXPECT_TRUE(lines("RTEMCV1.OUT").empty());
  }
}

TEST_F(ResidualWritersTest, SectionVelocitiesSumTheirFamiliesAndSkipCellsWithoutDepth) {
  make_residual({3, 1, 2}, 1, 100);
  C77V4 = 1;
  RVELPLTVFIRST = 1;
  NSECTVELV = 1;
  IVPLOTVEL(1) = 2;
  VVPLTTEXT1(1) = "ALONG";
  VELPLTVFIX1(1) = 30.0f;
  VSECTVEL(1, 1) = 1;
  VPROFJ(1, 1) = 1;
  VSECTVEL(2, 1) = 2;
  VPROFJ(2, 1) = 1;
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 0; k <= KC; ++k) {
      QXLPF(l, std::max(k, 1)) = 0.01f * tag(l, k, 1);
      QYLPF(l, std::max(k, 1)) = 0.02f * tag(l, k, 2);
      VVELLPF(l, std::max(k, 1)) = 0.003f * tag(l, k, 3);
      UVELLPF(l, std::max(k, 1)) = -0.004f * tag(l, k, 4);
      QZLPF(l, k) = k > 0 && k < KC ? 1e-4f * tag(l, k) : 0.0f;
      UVWAVG(l, k) = k > 0 && k < KC ? -2e-4f * tag(l, k) : 0.0f;
    }
  HLPF(2) = 4.0f;
  HLPF(3) = 0.0f;  // no mean depth: no horizontal velocity
  RVELPLTV();
  const f32 th = PI * 30.0f / 180.0f, cs = std::cos(th), sn = std::sin(th);
  // Face sums are rotated by the section angle into a normal (n) and a tangential (t) part, then
  // divided by the mean depth, so this may be called only for a cell whose HLPF is not zero.
  auto comps = [&](const FArray<f32, 2>& fx, const FArray<f32, 2>& fy, i32 l, i32 k, f32& n,
                   f32& t) {
    const f32 sx = fx(l, k) + fx(l + 1, k), sy = fy(l, k) + fy(LJPLUS(l), k);
    n = ((sx * cs) + (sy * sn)) * 50.0f / HLPF(l);
    t = ((sy * cs) - (sx * sn)) * 50.0f / HLPF(l);
  };
  std::string rn, pn, mn, mt, mw;
  for (i32 k = 1; k <= KC; ++k) {
    f32 r1, r2, p1, p2;
    comps(QXLPF, QYLPF, 2, k, r1, r2);
    comps(VVELLPF, UVELLPF, 2, k, p1, p2);
    rn += f12(r1);
    pn += f12(p1);
    mn += f12(r1 + p1);
    mt += f12(r2 + p2);
    // The vertical velocity averages the interfaces below and above the layer and is not divided
    // by depth.
    mw += f12((QZLPF(2, k) + QZLPF(2, k - 1)) * 50.0f + (UVWAVG(2, k) + UVWAVG(2, k - 1)) * 50.0f);
  }
  EXPECT_EQ(lines("RVLCNV1.OUT")[5], rn);
  EXPECT_EQ(lines("PVLCNV1.OUT")[5], pn);
  EXPECT_EQ(lines("MVLCNV1.OUT")[5], mn);
  EXPECT_EQ(lines("MVLCVT1.OUT")[5], mt);
  // Vector files hold two value lines per cell, tangential then vertical, so the second cell's
  // values start at index 8; in the contour files, with one value line per cell, they are at index
  // 7.
  const std::vector<std::string> vec = lines("MVLVCV1.OUT");
  EXPECT_EQ(vec[0], pad("TANGENTIAL MMT VELOCITY VECTORS", 40) + "  " + pad("ALONG", 20));
  EXPECT_EQ(vec[5], mt);
  EXPECT_EQ(vec[6], mw);
  EXPECT_EQ(vec[8], f12(0.0f) + f12(0.0f));  // the cell without depth
  EXPECT_EQ(lines("RVLCNV1.OUT")[7], f12(0.0f) + f12(0.0f));
}

}  // namespace
}  // namespace kova::testing
