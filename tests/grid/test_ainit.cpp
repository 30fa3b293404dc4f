// The initial values of all time levels: dummy cells and face averages, depths and
// reciprocals, class constants with and without classes, organic carbon, channel widths,
// turbulence levels, and the stops on sizes, depths and card values that reciprocals need.
#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

using testing::literally;

// Row J = 2 holds cells 2 (2,2) and 3 (3,2); row J = 3 holds 4 (2,3), 5 (3,3) and 6 (4,3), so
// the west neighbour L - 1 of cell 4 is cell 3 of the row below, not adjacent in the grid.
class Ainit : public testing::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    draw();
  }
  static void draw() {
    testing::draw_basin({"99999",  //
                         "95559",  //
                         "9559 ",  //
                         "9999 "},
                        2, 10.0f, 20.0f, 2.0f, -3.0f, {.ntox = 3, .nsed = 0, .nsnd = 2});
    HMINDEPTH = 0.5f;
    CELLDX0 = 4.0f;
    CELLDY0 = 6.0f;
    INITC11V3 = 0.02f;
    BELV(2) = -1.0f;
    BELV(6) = -7.0f;
    DXCELL(3) = 30.0f;
    HCELLINIT(3) = 4.0f;
  }
};

TEST_F(Ainit, DummyCellsCarryTheConstantSizesTheMinimumDepthAndTheNearestBed) {
  AINIT();
  for (i32 l : {1, 7}) {
    EXPECT_FLOAT_EQ(HCELLINIT(l), 0.5f);
    EXPECT_FLOAT_EQ(HP(l), 0.5f);
    EXPECT_FLOAT_EQ(DXCELL(l), 4.0f);
    EXPECT_FLOAT_EQ(YLENV(l), 6.0f);
    EXPECT_FLOAT_EQ(CELLAREA(l), 24.0f);
    EXPECT_FLOAT_EQ(ROUGHCELL(l), 0.02f);
    EXPECT_EQ(VEGCLASS(l), 1);
  }
  EXPECT_FLOAT_EQ(BELV(1), -1.0f);  // cell 2
  EXPECT_FLOAT_EQ(BELV(7), -7.0f);  // cell LA = 6
  // Cell 2 averages its west face with dummy 1, its south face (no water cell) with LC.
  EXPECT_FLOAT_EQ(XLENU(2), 7.0f);
  EXPECT_FLOAT_EQ(HINITU(2), 0.5f * (10 * 20 * 2.0f + 4 * 6 * 0.5f) / (7.0f * 13.0f));
  EXPECT_FLOAT_EQ(YLENV(2), 13.0f);
  EXPECT_EQ(HINITU(1), HINITU(2));
  EXPECT_EQ(HINITV(7), HINITV(6));
}

TEST_F(Ainit, FacesAverageWithTheNeighboursOfTheNumberingWhateverLiesThere) {
  AINIT();
  // Cell 4's west neighbour in the numbering is cell 3 of the row below.
  EXPECT_FLOAT_EQ(XLENU(4), 20.0f);
  EXPECT_FLOAT_EQ(HINITU(4), 0.5f * (10 * 20 * 2.0f + 30 * 20 * 4.0f) / (20.0f * 20.0f));
  EXPECT_FLOAT_EQ(HINITV(5), 0.5f * (10 * 20 * 2.0f + 30 * 20 * 4.0f) / (20.0f * 20.0f));
  // Depths, reciprocals and the surface potential of every level.
  EXPECT_FLOAT_EQ(H1U(4), HINITU(4));
  EXPECT_FLOAT_EQ(VFLOWHD(4), 1.0f / HINITU(4));
  EXPECT_FLOAT_EQ(UFLOWHD(5), 1.0f / HINITV(5));
  EXPECT_FLOAT_EQ(HPAUX(3), 0.25f);
  EXPECT_FLOAT_EQ(P(2), 9.81f * (2.0f - 1.0f));
  EXPECT_FLOAT_EQ(P1(6), 9.81f * (2.0f - 7.0f));
  EXPECT_FLOAT_EQ(FACEU(1), 1.0f);
  EXPECT_FLOAT_EQ(CELLSWITCH(7), 1.0f);
  EXPECT_EQ(ROTUE(3), 1.0f);
  EXPECT_EQ(ROTVE(3), 0.0f);
}

TEST_F(Ainit, GroundwaterLayerBottomIsTheBedWithoutExchange) {
  AINITPAR = 3.0f;
  AINIT();
  EXPECT_EQ(AINITPAR, 0.0f);
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(HPINIT(l), BELV(l));
  GWEXCHOPT = 1;
  AINITPAR = 3.0f;
  AINIT();
  EXPECT_FLOAT_EQ(HPINIT(2), -4.0f);
}

TEST_F(Ainit, ClassConstantsWithoutCohesiveClassesAndToxicColumns) {
  SEDCLASPB(1) = 7.0f;
  SEDCLASPB(2) = 9.0f;
  TOXPAR3(3) = 0.25f;
  AINIT();
  // Class 1 of the cohesive table takes the first non-cohesive class's value; the two
  // non-cohesive classes take their own places.
  EXPECT_EQ(SED(4, 2, 1), 7.0f);
  EXPECT_EQ(SND(4, 2, 1), 7.0f);
  EXPECT_EQ(SND1(1, 1, 2), 9.0f);
  EXPECT_EQ(TOX(7, 2, 3), 0.25f);
  EXPECT_FLOAT_EQ(SEDLKA(3, 1) * SEDLKB(3, 1) * SEDLKC(3, 1), 172.0f * 7.0f);
  EXPECT_EQ(SEDLKB(1, 1), 0.0f);  // the dummies are not set
}

TEST_F(Ainit, OrganicCarbonByPartitionSwitchAndOption) {
  // No toxic with the switch on: every fraction 1.
  AINIT();
  EXPECT_EQ(FPOCBEDCL(3, 1, 2), 1.0f);
  EXPECT_EQ(FPOCWCL(3, 2, 2), 1.0f);
  // A toxic with the switch on: bed fractions from column 1, water fractions from the last.
  FPOCWCL.fill(0.0f);
  FPOCBEDCL.fill(0.0f);
  TOXC44OPT(2) = 1;
  POCBOPT = 2;
  POCWOPT = 2;
  DOCWOPT = 1;
  for (i32 nt = 1; nt <= 3; ++nt)
    for (i32 ns = 1; ns <= 2; ++ns) {
      TOXPARTA(ns, nt) = 10.0f * nt + ns;
      TOXPARTB(ns, nt) = 100.0f * nt + ns;
    }
  TOXOPT7 = 4.0f;
  AINIT();
  EXPECT_EQ(FPOCBEDCL(3, 1, 2), 102.0f);
  EXPECT_EQ(FPOCWCL(3, 2, 1), 31.0f);
  EXPECT_EQ(BEDORGC1(5, 1), 4.0f);
  EXPECT_EQ(WCORGC2(5, 1), 0.0f);  // option 1: left as the reader gave it
}

TEST_F(Ainit, ChannelWidthsByLinkType) {
  NCHANCON = 3;
  const i32 types[] = {1, 2, 3};
  const f32 widths[] = {-1.0f, 25.0f, 8.0f};
  CHANTYPE.allocate(3);
  CHANWIDTH.allocate(3);
  CHANLCHAN2.allocate(3);
  CHANLCHAN.allocate(3);
  CHANLHOST.allocate(3);
  for (i32 n = 1; n <= 3; ++n) {
    CHANTYPE(n) = types[n - 1];
    CHANWIDTH(n) = widths[n - 1];
    CHANLCHAN2(n) = 2;
    CHANLCHAN(n) = 3;
    CHANLHOST(n) = 3;
  }
  AINIT();
  EXPECT_FLOAT_EQ(CHANWIDTH(1), 0.25f * 20.0f);  // a quarter of the first cell across
  EXPECT_FLOAT_EQ(CHANWIDTH(2), 25.0f - 15.0f);  // less half the coupled cell
  EXPECT_FLOAT_EQ(CHANWIDTH(3), 8.0f);
}

TEST_F(Ainit, TurbulenceStartsOnEveryInterfaceItsLengthTermOnTheInteriorOnes) {
  QQMIN = 4.0e-8f;
  QQLMIN = 1.0e-12f;
  AINIT();
  for (i32 k = 0; k <= KC; ++k) {
    EXPECT_EQ(TURBQ2(3, k), QQMIN);
    EXPECT_FLOAT_EQ(TURBQ(3, k), 2.0e-4f);
  }
  EXPECT_EQ(TURBQ2L(3, 1), QQLMIN);
  EXPECT_EQ(TURBQ2L(3, 0), 0.0f);
  EXPECT_EQ(TURBQ2L(3, 2), 0.0f);
  EXPECT_FLOAT_EQ(UVINTF1(3, 1), 1.0e4f);
}

// A one-layer model never uses an interface viscosity, so a zero viscosity passes and its
// reciprocal stays finite.
TEST_F(Ainit, OneLayerModelAcceptsZeroViscosity) {
  testing::draw_basin({"999", "959", "999"}, 1);
  VVISC0 = 0.0f;
  AINIT();
  EXPECT_EQ(UVINTF1(2, 1), 0.0f);
}

TEST_F(Ainit, StopsOnSizesDepthsAndCardValuesItWouldDivideBy) {
  struct Case {
    void (*change)();
    const char* message;
  };
  const Case cases[] = {
      {[] { HCELLINIT(5) = 0.0f; },
       "DXDY.INP: WATER CELL I,J = 3 3 HAS AN INITIAL DEPTH OF 0.0: EVERY WATER CELL NEEDS A "
       "RECORD IN DXDY.INP GIVING IT A DEPTH ABOVE 0"},
      {[] { DYCELL(2) = 0.0f; },
       "DXDY.INP: WATER CELL I,J = 2 2 HAS THE CELL SIZES DX = 10.0 DY = 0.0"},
      {[] { HMINDEPTH = 0.0f; },
       "VALUE 5 (THE LOWEST INITIAL DEPTH) = 0.0 MUST BE ABOVE 0: THE DUMMY CELLS TAKE IT AS THEIR "
       "DEPTH\n ON CARD C11 OF KOVA.INP"},
      {[] { VVISC0 = 0.0f; }, "VALUE 3 (THE VERTICAL EDDY VISCOSITY) = 0.0 MUST BE ABOVE 0"},
      {[] { QQMIN = -1.0f; }, "ON CARD C13 OF KOVA.INP"},
      {[] { CELLDX0 = -30.0f; }, "THE WEST FACE OF WATER CELL I,J = 2 2 GETS THE DEPTH -"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    draw();
    c.change();
    EXPECT_EXIT(dying([] { AINIT(); }), ::testing::ExitedWithCode(1), literally(c.message));
  }
}

}  // namespace
}  // namespace kova
