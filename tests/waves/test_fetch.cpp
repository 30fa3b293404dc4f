// The fetch of the wind-wave model: the sector rules, the rays of a channel (also turned by
// 45 degrees), closed faces of mask.inp, a missing neighbour, the cap of a ray, FETCH.OUT and
// the start-up files; and the list of wave cells of wavecells.inp.
#include <filesystem>

#include "waves/wave_fixture.hpp"

namespace kova {
namespace {

using testing::channel_rows;
using testing::count_in;
using testing::literally;

TEST(FetchSectors, SixteenAndEightSectorRules) {
  const std::pair<f64, i32> sixteen[] = {{11.25, 1},  {11.26, 2}, {348.75, 16}, {348.76, 1},
                                         {360.0, 1},  {-5.0, 1},  {0.0, 1},     {90.0, 5},
                                         {270.0, 13}, {33.75, 2}, {33.76, 3},   {std::nan(""), 0}};
  for (const auto& [a, k] : sixteen) EXPECT_EQ(FETZONE(a), k) << a;
  const std::pair<f64, i32> eight[] = {{22.5, 1},  {22.6, 2},  {337.5, 8},
                                       {337.6, 1}, {180.0, 5}, {std::nan(""), 0}};
  for (const auto& [a, k] : eight) EXPECT_EQ(FETZONE8(a), k) << a;
}

class Fetch : public testing::WaveGrid {};

TEST_F(Fetch, ChannelRaysEndOneStepPastTheEnds) {
  make_grid(channel_rows(20));
  FETCH();
  // s = 25 m; a probe on the end edge still counts as inside.
  for (i32 i = 1; i <= 20; ++i) {
    const i32 l = LIJ(i + 1, 2);
    EXPECT_DOUBLE_EQ(ZLJWAVE2(l, 5), 100.0 * i - 25.0) << i;
    EXPECT_DOUBLE_EQ(ZLJWAVE2(l, 13), 2075.0 - 100.0 * i) << i;
    // Across the channel: out past the side edges, 50 m away.
    EXPECT_DOUBLE_EQ(ZLJWAVE2(l, 1), 75.0);
    EXPECT_DOUBLE_EQ(ZLJWAVE2(l, 9), 75.0);
  }
  const std::string text = testing::slurp("#output/FETCH.OUT");
  EXPECT_EQ(count_in(text, "\n"), 20);
  EXPECT_EQ(text.substr(0, 12 + 15 * 2), "     2     2        75.0000        75.0000");
  EXPECT_EQ(text.find('\n'), static_cast<std::size_t>(12 + 16 * 15));
}

TEST_F(Fetch, ChannelTurnedBy45DegreesGivesTheSameFetchInSectors3And11) {
  make_grid(channel_rows(20), 100.0, 100.0, 45.0);
  FETCH();
  for (i32 i = 1; i <= 20; ++i) {
    const i32 l = LIJ(i + 1, 2);
    EXPECT_NEAR(ZLJWAVE2(l, 3), 100.0 * i - 25.0, 25.0) << i;
    EXPECT_NEAR(ZLJWAVE2(l, 11), 2075.0 - 100.0 * i, 25.0) << i;
  }
}

TEST_F(Fetch, ClosedFacesEndRaysByTheirSector) {
  // A 5 x 5 lake; the centre cell (4, 4) has its own south face closed.
  make_grid({"9999999", "9555559", "9555559", "9555559", "9555559", "9555559", "9999999"});
  const i32 c = LIJ(4, 4);
  FETCHMSKA(c) = true;
  FETCH();
  // The ray to the south ends in the start cell itself, at the first probe.
  EXPECT_DOUBLE_EQ(ZLJWAVE2(c, 1), 25.0);
  // Rays along the I axis ignore closed south faces.
  EXPECT_DOUBLE_EQ(ZLJWAVE2(c, 5), 275.0);
  EXPECT_DOUBLE_EQ(ZLJWAVE2(c, 13), 275.0);
  // A diagonal ray from the cell to the south-west is stopped too.
  EXPECT_DOUBLE_EQ(ZLJWAVE2(c, 3), 25.0);
  // The cell north of it: its sector-1 ray ends at the probe on the shared edge, which the
  // scan finds in the centre cell first.
  EXPECT_DOUBLE_EQ(ZLJWAVE2(LIJ(4, 5), 1), 50.0);

  // A closed west face of the cell east of the centre stops the eastward ray (along I, so
  // flag B counts) but not the southward one (along J).
  FETCHMSKA(c) = false;
  FETCHMSKB(LIJ(5, 4)) = true;
  FETCH();
  EXPECT_DOUBLE_EQ(ZLJWAVE2(c, 13), 25.0);
  EXPECT_DOUBLE_EQ(ZLJWAVE2(c, 1), 275.0);  // the south ray is along J: flag B is ignored
}

TEST_F(Fetch, MissingNeighbourClosesNoFace) {
  make_grid(channel_rows(4));
  FETCH();
  std::vector<f64> open;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 16; ++k) open.push_back(ZLJWAVE2(l, k));
  // The dummy cell stands for every missing neighbour: its flags must not count.
  FETCHMSKA(LC) = true;
  FETCHMSKB(LC) = true;
  FETCH();
  std::size_t n = 0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 16; ++k) EXPECT_EQ(ZLJWAVE2(l, k), open[n++]) << l << " " << k;
  EXPECT_DOUBLE_EQ(ZLJWAVE2(LIJ(3, 2), 5), 175.0);
  // North-west rays cross the side edge beyond the first probe.
  EXPECT_GT(ZLJWAVE2(LIJ(3, 2), 7), 25.0);
}

TEST_F(Fetch, RayThroughAnOversizedCellEnds) {
  make_grid(channel_rows(3));
  // A cell whose corners hold every probe (a polygon round the whole plane of the test).
  const i32 l = LIJ(3, 2);
  const f64 big = 1e4;
  CORNX(l, 1) = -big, CORNY(l, 1) = -big;
  CORNX(l, 2) = big, CORNY(l, 2) = -big;
  CORNX(l, 3) = big, CORNY(l, 3) = big;
  CORNX(l, 4) = -big, CORNY(l, 4) = big;
  CORNAREA(l) = 4 * big * big;
  FETCH();
  // Every ray ends where its probe leaves the polygon, within the diagonal of the corners'
  // box plus a step.
  const f64 cap = std::hypot(2 * big, 2 * big) + 25.0;
  for (i32 k = 1; k <= 16; ++k) {
    EXPECT_GT(ZLJWAVE2(l, k), big - 300.0) << k;
    EXPECT_LE(ZLJWAVE2(l, k), cap + 25.0) << k;
  }
}

TEST_F(Fetch, CellSizeOfZeroStops) {
  make_grid(channel_rows(3));
  DXCELL(LIJ(3, 2)) = 0.0f;
  const std::string m = "FETCH: THE SMALLEST CELL SIZE 0.000000 M IS NOT ABOVE 0";
  EXPECT_EXIT(dying([] { FETCH(); }), ::testing::ExitedWithCode(1), literally(m));
}

TEST_F(Fetch, StartUpWritesTheCellFilesAndStartValues) {
  make_grid(channel_rows(3), 100.0, 100.0, 0.0, 3);
  WAVEC14B3 = 2.0f;
  WAVEC14A1 = 0.0;
  const std::string out = quietly([] { WINDWAVEINIT(); });
  EXPECT_EQ(out, "COMPUTING FETCH\n");
  EXPECT_EQ(NWAVECELL, 3);
  EXPECT_EQ(WAVECELL(3), 4);
  EXPECT_EQ(WAVEC14A1, 1e-6);
  EXPECT_EQ(WVCELLA(2), 1e-6f);
  EXPECT_EQ(WAVEPER(3), 1e-12f);
  EXPECT_EQ(WVPROFA(1), 1.0f);
  EXPECT_EQ(WVPROFB(1), 2.0f);
  EXPECT_EQ(WVPROFA(2), 2.0f);
  EXPECT_EQ(WVPROFB(2), 1.0f);
  EXPECT_EQ(testing::slurp("#output/LIJXY.OUT"),
            "         2         2         2      150.00000      150.00000\n"
            "         3         3         2      250.00000      150.00000\n"
            "         4         4         2      350.00000      150.00000\n");
  EXPECT_TRUE(std::filesystem::exists("#output/TAUW.OUT"));
  EXPECT_EQ(std::filesystem::file_size("#output/TAUW.OUT"), 0u);
}

TEST_F(Fetch, WaveCellListReplacesAllCells) {
  make_grid(channel_rows(4));
  quietly([] { WINDWAVEINIT(); });
  for (i32 l = 2; l <= LA; ++l) {
    WAVEPER(l) = 1.0f;
    WVSXY(l, 1) = 2.0f;
    WAVERADB(l, 1) = 3.0f;
  }
  write("wavecells.inp", "* the wave cells\n* I J\n 2 2\n 3,2\n 9 9\n 1 2\n 3 2\n 5 2\n");
  READWAVECELLS();
  // Four records fit (LA - 1); the two that name no water cell are skipped; 3 2 twice.
  EXPECT_EQ(NWAVECELL, 2);
  EXPECT_EQ(WAVECELL(1), LIJ(2, 2));
  EXPECT_EQ(WAVECELL(2), LIJ(3, 2));
  EXPECT_TRUE(WAVEMASK(LIJ(3, 2)));
  EXPECT_FALSE(WAVEMASK(LIJ(4, 2)));
  EXPECT_EQ(count_in(log_text(), "WAVECELLS.INP: 2 RECORDS NAME NO WATER CELL AND ARE SKIPPED"), 1);
  // Off the list: no waves, no stresses, no forcing.
  const i32 off = LIJ(5, 2);
  EXPECT_EQ(WAVEPER(off), QQLMIN);
  EXPECT_EQ(WVSXY(off, 1), 0.0f);
  EXPECT_EQ(WAVERADB(off, 1), 0.0f);
  EXPECT_EQ(WAVEPER(LIJ(2, 2)), 1.0f);

  write("wavecells.inp", "* the wave cells\n 2 2\n 3 2\n 3 2\n");
  READWAVECELLS();
  EXPECT_EQ(NWAVECELL, 3);  // a cell listed twice counts twice
}

TEST_F(Fetch, WaveCellListStops) {
  make_grid(channel_rows(4));
  EXPECT_EXIT(dying([] { READWAVECELLS(); }), ::testing::ExitedWithCode(1),
              literally("INPUT FILE NOT FOUND: WAVECELLS.INP"));
  write("wavecells.inp", "* the wave cells\n 2 2\n 3 x\n");
  EXPECT_EXIT(dying([] { READWAVECELLS(); }), ::testing::ExitedWithCode(1),
              literally(" ERROR READING WAVECELLS.INP.\n LINE 3 OF WAVECELLS.INP:  3 x\n "
                        "EXPECTED: RECORD 2: I, J (2 INTEGERS)"));
}

}  // namespace
}  // namespace kova
