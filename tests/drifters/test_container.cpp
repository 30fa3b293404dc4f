// The cell search after a move on 3x3 and 4x4 grids of 100 m cells: the bounces off closed
// faces and corners, the open boundary, a sink, a withdrawal/return pair both ways, a
// structure with and without a downstream cell and a mapped connection; the bottom under a
// drifter at the end of a row, and the layer of a drifter above, below and in a dry column.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drifters/drifter_fixture.hpp"

namespace kova {
namespace {

using testing::DrifterTest;

struct Case {
  const char* what;
  std::function<void()> set;  // faces closed and lists set before the release
  f64 x0, y0, z0;             // release [m]
  f64 x, y;                   // moved position [m]
  i32 ci, cj;                 // the cell the drifter ends in (0, 0: out of the domain)
  f64 ex, ey, ez;             // its position afterwards [m]
  bool relocated;
  i32 note;  // console line due: 0 none, 1 open boundary, 2 sink, 3 structure
};

class Container : public DrifterTest {
 protected:
  void run_cases(const std::vector<std::string>& rows, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      make_grid(rows);
      set_flow(0.5f, 0.5f);
      read_drifters("1 0 1 0 0 0", "0 1 1440", {0.0f}, {{c.x0, c.y0, c.z0, 0.0, 1.0, 1}});
      DRDT = 10.0;
      c.set();
      bool relocated = false;
      CONTAINER(1, c.x0, c.y0, c.z0, relocated);
      DRNEW(1) = 0;
      ASSERT_GE(DRL(1), 2);
      DRX(1) = c.x;
      DRY(1) = c.y;
      relocated = false;
      CONTAINER(1, c.x0, c.y0, c.z0, relocated);
      EXPECT_EQ(DRL(1), c.ci == 0 ? 1 : LIJ(c.ci, c.cj));
      EXPECT_DOUBLE_EQ(DRX(1), c.ex);
      EXPECT_DOUBLE_EQ(DRY(1), c.ey);
      EXPECT_NEAR(DRZ(1), c.ez, 1e-9);
      EXPECT_EQ(relocated, c.relocated);
      EXPECT_EQ(DRNOTE(1), c.note);
    }
  }
};

void close_u(i32 i, i32 j) { FACEU(LIJ(i, j)) = 0.0f; }
void close_v(i32 i, i32 j) { FACEV(LIJ(i, j)) = 0.0f; }

// 3x3: the centre cell (2, 2) spans x and y from 100 to 200 m; U = V = 0.5 m/s and a step of
// 10 s make every bounce 5 m.
TEST_F(Container, BouncesOffClosedFacesAndCorners) {
  run_cases(
      {"555", "555", "555"},
      {
          {"own cell, all faces closed",
           [] { close_u(2, 2), close_u(3, 2), close_v(2, 2), close_v(2, 3); }, 150, 150, -1, 160,
           170, 2, 2, 160, 170, -1, false, 0},
          {"open face: the next cell", [] {}, 190, 150, -1, 205, 150, 3, 2, 205, 150, -1, false, 0},
          {"code 1: east face closed, bounced west into the north cell", [] { close_u(3, 2); }, 190,
           196, -1, 205, 199, 2, 3, 185, 201, -1, true, 0},
          {"code 1 unresolved: back to the step start", [] { close_u(3, 2); }, 190, 150, -1, 205,
           150, 2, 2, 190, 150, -1, false, 0},
          {"code 2: north face closed, bounced south into the east cell", [] { close_v(2, 3); },
           196, 190, -1, 199, 205, 3, 2, 201, 185, -1, true, 0},
          {"code 5: NE corner", [] { close_u(3, 2), close_v(2, 3); }, 190, 190, -1, 205, 205, 2, 2,
           185, 185, -1, true, 0},
          {"code 6: NW corner", [] { close_u(2, 2), close_v(2, 3); }, 110, 190, -1, 95, 205, 2, 2,
           115, 185, -1, true, 0},
          {"code 7: SW corner", [] { close_u(2, 2), close_v(2, 2); }, 110, 110, -1, 95, 95, 2, 2,
           115, 115, -1, true, 0},
          {"code 8: SE corner", [] { close_u(3, 2), close_v(2, 2); }, 190, 110, -1, 205, 95, 2, 2,
           185, 115, -1, true, 0},
      });
}

// 3x3, leaving the grid eastward from the east cell (3, 2) to x = 320 m: the bounce finds no
// cell, and the cell the drifter is back in decides.
TEST_F(Container, LeavesOrIsCarriedAtBoundariesSinksPairsAndStructures) {
  auto east = [] { return LIJ(3, 2); };
  run_cases({"555", "555", "555"},
            {
                {"no boundary: back at the step start", [] {}, 290, 150, -3, 320, 150, 3, 2, 290,
                 150, -3, false, 0},
                {"open boundary",
                 [&] {
                   NOBCE = 1;
                   OBCL3(1) = east();
                 },
                 290, 150, -3, 320, 150, 0, 0, 290, 150, -3, false, 1},
                {"sink in the drifter's layer",
                 [&] {
                   NQSIJ = 1;
                   QSIJL(1) = east();
                   QSUMLK(east(), 1) = -1.0f;
                 },
                 290, 150, -3, 320, 150, 0, 0, 290, 150, -3, false, 2},
                {"source in the drifter's layer: stays",
                 [&] {
                   NQSIJ = 1;
                   QSIJL(1) = east();
                   QSUMLK(east(), 1) = 1.0f;
                 },
                 290, 150, -3, 320, 150, 3, 2, 290, 150, -3, false, 0},
                {"pair flowing normally: to the return cell's centre, layer 2",
                 [] {
                   NWRCELL = 1;
                   WR_IU(1) = 3, WRIUP(1) = 2, WRJUP(1) = 1;
                   WR_ID(1) = 1, WRIDN(1) = 1, WRJDN(1) = 2;
                   WRSERID(1) = 1;
                   WRFLOW(1) = 2.0f;
                 },
                 290, 150, -3, 320, 150, 1, 1, 50, 50, -1, true, 0},
                {"pair flowing reversed: the withdrawal cell keeps the drifter",
                 [] {
                   NWRCELL = 1;
                   WR_IU(1) = 3, WRIUP(1) = 2, WRJUP(1) = 1;
                   WR_ID(1) = 1, WRIDN(1) = 1, WRJDN(1) = 2;
                   WRSERID(1) = 1;
                   WRFLOW(1) = -2.0f;
                 },
                 290, 150, -3, 320, 150, 3, 2, 290, 150, -3, false, 0},
                {"pair flowing reversed: from the return cell to the withdrawal layer 1",
                 [] {
                   NWRCELL = 1;
                   WR_IU(1) = 1, WRIUP(1) = 1, WRJUP(1) = 1;
                   WR_ID(1) = 3, WRIDN(1) = 2, WRJDN(1) = 1;
                   WRSERID(1) = 1;
                   WRFLOW(1) = -2.0f;
                 },
                 290, 150, -3, 320, 150, 1, 1, 50, 50, -3, true, 0},
                {"structure with a downstream cell: there at mid-depth",
                 [] {
                   NSTRUCT = 1;
                   STRUCT_IU(1) = 3, STRV1(1) = 2, STRUCT_ID(1) = 1, STRV3(1) = 3;
                 },
                 290, 150, -3, 320, 150, 1, 3, 50, 250, -2, true, 0},
                {"structure out of the domain",
                 [] {
                   NSTRUCT = 1;
                   STRUCT_IU(1) = 3, STRV1(1) = 2, STRUCT_ID(1) = 0, STRV3(1) = 0;
                 },
                 290, 150, -3, 320, 150, 0, 0, 290, 150, -3, false, 3},
            });
}

// 4x4 with a mapped connection from the top cell (2, 4) to the bottom cell (3, 1): a drifter
// that leaves (2, 4) northward jumps to (3, 1) when the surface current of (2, 4) points
// there (u east: the centroid lies 100 m east), and bounces back when it points away.
TEST_F(Container, JumpsAcrossAMappedConnectionWithTheCurrent) {
  auto connect = [] {
    const i32 a = LIJ(2, 4), b = LIJ(3, 1);
    LJPLUS(a) = b;
    LJMINUS(b) = a;
    DRMAPFLAG(a) = 2;
    DRMAPFLAG(b) = 1;
    FACEV(b) = 1.0f;
    VVEL.fill(0.0f);
  };
  run_cases({"5555", "5555", "5555", "5555"},
            {
                {"current towards the mapped cell", connect, 150, 395, -1, 150, 405, 3, 1, 250, 50,
                 -1, false, 0},
                {"current away from it",
                 [&] {
                   connect();
                   UVEL.fill(-0.5f);
                 },
                 150, 395, -1, 150, 405, 2, 4, 150, 395, -1, false, 0},
            });
}

// The bottom under a drifter in the last cell of a row comes from its grid neighbours only:
// the cell numbered next, the first of the next row, lies far away.
TEST_F(Container, BottomAtTheEndOfARowLeavesTheNextRowOut) {
  make_grid({"555", "555"});
  BELV(LIJ(1, 2)) = -100.0f;
  read_drifters("1 0 1 0 0 0", "0 1 1440", {0.0f}, {{260.0, 40.0, -1.0, 0.0, 1.0, 1}});
  bool relocated = false;
  CONTAINER(1, 260.0, 40.0, -1.0, relocated);
  ASSERT_EQ(DRL(1), LIJ(3, 1));
  EXPECT_EQ(LIJ(3, 1) + 1, LIJ(1, 2));
  EXPECT_EQ(DRBELV(1), -4.0);
  EXPECT_EQ(DRHP(1), 4.0);
}

TEST_F(Container, ReleaseOutsideEveryCellIsOutAtOnce) {
  make_grid({"555", "555"});
  read_drifters("1 0 1 0 0 0", "0 1 1440", {0.0f}, {{-50.0, 40.0, -1.0, 0.0, 1.0, 1}});
  bool relocated = false;
  CONTAINER(1, -50.0, 40.0, -1.0, relocated);
  EXPECT_EQ(DRL(1), 1);
}

TEST_F(Container, LayerOfADrifterAboveBelowAndInADryColumn) {
  make_grid({"555"}, 4);
  read_drifters("1 0 1 0 0 0", "0 1 1440", {0.0f}, {{150.0, 50.0, -1.0, 0.0, 1.0, 1}});
  struct {
    f64 z, hp;
    i32 k;
    f64 ez;
  } cases[] = {{1.0, 4.0, 4, 0.0},
               {-9.0, 4.0, 1, -4.0},
               {-2.5, 4.0, 2, -2.5},
               {-1.0, 0.0, 1, -4.0},
               {-1.0, -0.5, 1, -4.0}};
  for (const auto& c : cases) {
    DRZ(1) = c.z;
    DRHP(1) = c.hp;
    DRBELV(1) = -4.0;
    DRK(1) = 0;
    DRIFTERLAYER(2, 1);
    EXPECT_EQ(DRK(1), c.k) << c.z << " " << c.hp;
    EXPECT_EQ(DRZ(1), c.ez) << c.z << " " << c.hp;
  }
  // In a dry column the velocity is sampled at the bed.
  DRZ(1) = 3.0;
  DRHP(1) = 0.0;
  DRIFVELCAL(2, 1, 1);
  EXPECT_EQ(DRZ(1), -4.0);
}

TEST_F(Container, SignOfZeroIsPlus) {
  EXPECT_EQ(SIGNV(0.0), 1);
  EXPECT_EQ(SIGNV(-0.0), 1);
  EXPECT_EQ(SIGNV(-1e-30), -1);
  EXPECT_EQ(SIGNV(2.0), 1);
}

}  // namespace
}  // namespace kova
