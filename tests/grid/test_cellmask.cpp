// The face masks of mask.inp: which faces each mask type closes, the flows and velocities
// cleared with them, the isolated cell, ignored types, and the stops on bad lines.
#include "grid/grid_fixture.hpp"

namespace kova {
namespace {

using testing::literally;

// Water block of 2 x 2 in a frame of 9: L (2,2)=2 (3,2)=3 (2,3)=4 (3,3)=5, LC = 6.
class CellMask : public testing::GridProject {
 protected:
  void SetUp() override {
    GridProject::SetUp();
    reset();
  }
  // The mapped grid with every face open and every flow, velocity and field non-zero.
  static void reset() {
    testing::map_grid({"9999",  //
                       "9119",  //
                       "9119",  //
                       "9999"},
                      3);
    REFTEM = 12.5f;
    QQMIN = 1e-8f;
    QQLMIN = 1e-12f;
    for (FArray<f32, 1>* a : {&FACEU, &FACEV, &FACESW2, &FACESW3, &QXEXT, &QXEXT1, &QXEXTAUX,
                              &QYEXT, &QYEXT1, &QYEXTAUX, &P, &P1})
      a->fill(1.0f);
    for (FArray<f32, 2>* a :
         {&UVEL,  &UVEL1,   &QXLAY,     &QXLAY1, &QXLAYFACE, &QXTRAN,  &VVEL,    &VVEL1,
          &QYLAY, &QYLAY1,  &QYLAYFACE, &QYTRAN, &SAL,       &SAL1,    &DYE,     &DYE1,
          &BUOY,  &DENSAUX, &TEM,       &TEM1,   &TURBQ2,    &TURBQ2P, &TURBQ2L, &TURBQ2LP})
      a->fill(1.0f);
    SED.fill(1.0f);
    SED1.fill(1.0f);
  }
  static void mask(const std::string& lines) {
    write("MASK.INP", "1\n2\n3\n4\n5\n6\n" + lines);
    quietly([] { CELLMASK(); });
  }
  // The U face of x: open, and whether every quantity of it is non-zero.
  static bool u_open(i32 x) {
    bool open =
        FACEU(x) > 0.5f && FACESW2(x) > 0.5f && QXEXT(x) != 0 && QXEXT1(x) != 0 && QXEXTAUX(x) != 0;
    for (i32 k = 1; k <= KC; ++k)
      open = open && UVEL(x, k) != 0 && UVEL1(x, k) != 0 && QXLAY(x, k) != 0 && QXLAY1(x, k) != 0 &&
             QXLAYFACE(x, k) != 0 && QXTRAN(x, k) != 0;
    return open;
  }
  static bool u_closed(i32 x) {
    bool closed =
        FACEU(x) == 0 && FACESW2(x) == 0 && QXEXT(x) == 0 && QXEXT1(x) == 0 && QXEXTAUX(x) == 0;
    for (i32 k = 1; k <= KC; ++k)
      closed = closed && UVEL(x, k) == 0 && UVEL1(x, k) == 0 && QXLAY(x, k) == 0 &&
               QXLAY1(x, k) == 0 && QXLAYFACE(x, k) == 0 && QXTRAN(x, k) == 0;
    return closed;
  }
  static bool v_open(i32 x) {
    bool open =
        FACEV(x) > 0.5f && FACESW3(x) > 0.5f && QYEXT(x) != 0 && QYEXT1(x) != 0 && QYEXTAUX(x) != 0;
    for (i32 k = 1; k <= KC; ++k)
      open = open && VVEL(x, k) != 0 && VVEL1(x, k) != 0 && QYLAY(x, k) != 0 && QYLAY1(x, k) != 0 &&
             QYLAYFACE(x, k) != 0 && QYTRAN(x, k) != 0;
    return open;
  }
  static bool v_closed(i32 x) {
    bool closed =
        FACEV(x) == 0 && FACESW3(x) == 0 && QYEXT(x) == 0 && QYEXT1(x) == 0 && QYEXTAUX(x) == 0;
    for (i32 k = 1; k <= KC; ++k)
      closed = closed && VVEL(x, k) == 0 && VVEL1(x, k) == 0 && QYLAY(x, k) == 0 &&
               QYLAY1(x, k) == 0 && QYLAYFACE(x, k) == 0 && QYTRAN(x, k) == 0;
    return closed;
  }
};

TEST_F(CellMask, TypesOneToFourCloseTheirFaces) {
  struct Case {
    i32 type;
    std::vector<i32> u_closed, v_closed;  // faces closed; every other face stays open
    bool fetch_b, fetch_a;
  };
  const Case cases[] = {
      {1, {2}, {}, true, false},         {2, {}, {2}, false, true}, {3, {2}, {2}, false, false},
      {4, {2, 3}, {2, 4}, false, false}, {0, {}, {}, false, false}, {5, {}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    reset();
    mask(" 1\n 2 2 " + std::to_string(c.type) + "\n");
    for (i32 x = 2; x <= LC; ++x) {
      const bool uc = std::find(c.u_closed.begin(), c.u_closed.end(), x) != c.u_closed.end();
      const bool vc = std::find(c.v_closed.begin(), c.v_closed.end(), x) != c.v_closed.end();
      EXPECT_TRUE(uc ? u_closed(x) : u_open(x)) << "U face of " << x;
      EXPECT_TRUE(vc ? v_closed(x) : v_open(x)) << "V face of " << x;
    }
    EXPECT_EQ(static_cast<bool>(FETCHMSKB(2)), c.fetch_b);
    EXPECT_EQ(static_cast<bool>(FETCHMSKA(2)), c.fetch_a);
    const bool isolated = c.type == 4;
    EXPECT_EQ(P(2), isolated ? 0.0f : 1.0f);
    EXPECT_EQ(P1(2), isolated ? 0.0f : 1.0f);
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(SAL(2, k), isolated ? 0.0f : 1.0f);
      // The turbulence at the floors every water cell keeps, not at 0: the eddy viscosity
      // divides by q^2.
      EXPECT_EQ(TURBQ2(2, k), isolated ? QQMIN : 1.0f);
      EXPECT_EQ(TURBQ2P(2, k), isolated ? QQMIN : 1.0f);
      EXPECT_EQ(TURBQ2L(2, k), isolated ? QQLMIN : 1.0f);
      EXPECT_EQ(TURBQ2LP(2, k), isolated ? QQLMIN : 1.0f);
      EXPECT_EQ(SED1(2, k, 1), isolated ? 0.0f : 1.0f);
      EXPECT_EQ(TEM(2, k), isolated ? 12.5f : 1.0f);
      EXPECT_EQ(TEM1(2, k), isolated ? 12.5f : 1.0f);
      EXPECT_EQ(SAL(3, k), 1.0f);  // the neighbours keep their fields
    }
  }
}

TEST_F(CellMask, IsolatingTheLastCellClosesTheDummyFaces) {
  mask(" 2\n 3 3 4\n 3 3 4\n");
  EXPECT_TRUE(u_closed(5));
  EXPECT_TRUE(u_closed(6));  // east face of the last cell: the dummy cell's west face
  EXPECT_TRUE(v_closed(6));  // north face: LJPLUS is the dummy cell
  EXPECT_TRUE(u_open(4));
}

TEST_F(CellMask, NoMaskLinesChangesNothing) {
  mask(" 0\n");
  for (i32 x = 2; x <= LC; ++x) {
    EXPECT_TRUE(u_open(x));
    EXPECT_TRUE(v_open(x));
  }
}

TEST_F(CellMask, BadLinesStopNamingTheFile) {
  struct Case {
    const char* lines;
    const char* message;
  };
  const Case cases[] = {
      {" 1\n 2 X 1\n", "  READ ERROR ON FILE MASK.INP \n LINE 8 OF MASK.INP:  2 X 1"},
      {" 1.5\n", "  READ ERROR ON FILE MASK.INP "},
      {" 3\n 2 2 1\n",
       "UNEXPECTED END OF INPUT FILE: MASK.INP\n AFTER LINE 8:  2 2 1\n "
       "EXPECTED: MASK LINE 2 OF 3"},
      {"", "UNEXPECTED END OF INPUT FILE: MASK.INP"},
      {" 2\n 2 2 1\n 1 2 1\n", "MASK.INP: RECORD 2: I,J = 1 2 IS NOT A WATER CELL"},
      {" 1\n 9 9 1\n", "MASK.INP: RECORD 1: I,J = 9 9 IS NOT A WATER CELL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    write("mask.inp", std::string("1\n2\n3\n4\n5\n6\n") + c.lines);
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([] { CELLMASK(); }), ::testing::ExitedWithCode(1), literally(c.message));
    EXPECT_GE(testing::count_in(log_text(), c.message), 1);
    EXPECT_EQ(folder_listing(), before);
  }
  std::filesystem::remove("mask.inp");
  const std::string before = folder_listing();
  EXPECT_EXIT(dying([] { CELLMASK(); }), ::testing::ExitedWithCode(1),
              literally("INPUT FILE NOT FOUND: MASK.INP"));
  EXPECT_EQ(folder_listing(), before);
}

}  // namespace
}  // namespace kova
