// Starting concentrations and open-boundary memory: the restart gate against the group
// options, boundary cells with and without a series, the single-layer blend, the temperature
// option's reduction, toxic and sediment passes, larvae from their field or started as salinity
// and the diagnostic dye.
#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

using testing::Lists;

// Three water cells in a row, (2,2) = 2, (3,2) = 3, (4,2) = 4; cells 2 and 3 are south
// concentration boundary cells, cell 2 with a salinity series and cell 3 with constants.
class InitConc : public testing::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    prepare(2);
  }
  static void prepare(i32 kc) {
    testing::draw_basin({"99999", "95559", "99999"}, kc, 100, 100, 5, -5,
                        {.ncbs = 2, .ntox = 2, .nsed = 1});
    NTOX = 2;
    NSED = 1;
    NCBS = 2;
    ICBS(1) = 2, OBCCJ1(1) = 2;
    ICBS(2) = 3, OBCCJ1(2) = 2;
    AINIT();
    SETBCS();
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        SALINIT(l, k) = 30.0f + static_cast<f32>(l + k);
        INITFIELDLK(l, k) = 20.0f + static_cast<f32>(l);
        INITLK(l, k) = 5.0f;
        TOXINIT(l, k, 1) = 2.0f;
        TOXINIT(l, k, 2) = 3.0f;
        SEDINIT(l, k, 1) = 40.0f;
      }
    TOXBINIT.fill(8.0f);
    for (i32 c = 1; c <= NCONDIM; ++c) {
      OBCCSER1(1, c) = 1;  // cell 2: a series for every constituent
      OBCCON1(2, 1, c) = 10.0f;
      OBCCON1(2, 2, c) = 20.0f;
    }
    TEM.fill(-1.0f);  // what the initial state left, to see whether a group is set
    SAL.fill(-1.0f);
    DYE.fill(-1.0f);
  }
};

TEST_F(InitConc, SalinityByRestartGateAndOption) {
  struct Case {
    i32 restart, override_sal, option;
    bool set;
  };
  const Case cases[] = {
      {0, 0, 0, false}, {0, 0, 1, true},   {1, 0, 1, true},  {1, 1, 1, false},
      {1, 1, 2, true},  {-1, 0, 1, false}, {-1, 0, 2, true}, {3, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.restart << " " << c.override_sal << " " << c.option);
    prepare(2);
    ISTRAN(1) = 1;
    RESTARTINMODE = c.restart;
    RSTOVERRIDE(1) = c.override_sal;
    IGRPOPT(1) = c.option;
    INIT_CONCENTRATIONS();
    EXPECT_EQ(SAL(4, 2), c.set ? SALINIT(4, 2) : -1.0f);
    EXPECT_EQ(SAL1(4, 1), c.set ? SALINIT(4, 1) : 0.0f);
  }
}

// The boundary cell with a series keeps the initial field; the one with constants takes
// their layer blend; both remember the initial field.
TEST_F(InitConc, BoundaryCellsWithAndWithoutSeries) {
  ISTRAN(1) = 1;
  IGRPOPT(1) = 1;
  INIT_CONCENTRATIONS();
  for (i32 k = 1; k <= 2; ++k) {
    EXPECT_EQ(SAL(2, k), SALINIT(2, k));
    EXPECT_EQ(OBCCLOS1(1, k, 1), SALINIT(2, k));
    EXPECT_EQ(OBCCLOS1(2, k, 1), SALINIT(3, k));
    EXPECT_EQ(OBCNLOS1(2, k, 1), 0);
  }
  EXPECT_EQ(SAL(3, 1), 10.0f);  // bottom layer: the bottom value
  EXPECT_EQ(SAL1(3, 2), 20.0f);
  prepare(1);
  ISTRAN(1) = 1;
  IGRPOPT(1) = 1;
  INIT_CONCENTRATIONS();
  EXPECT_EQ(SAL(3, 1), 15.0f);  // one layer: the mean of both
}

TEST_F(InitConc, TemperatureOptionAndMemory) {
  struct Case {
    i32 istran, restart, override_tem, option;
    bool set;
    i32 option_after;
    f32 memory;  // at the series cell
  };
  const Case cases[] = {
      {1, 0, 0, 0, true, 0, 12.5f},   // cold start with option 0: initialised, memory REFTEM
      {1, 0, 0, 11, true, 1, 22.0f},  // the mark of 10 goes, the memory is the field
      {1, 1, 1, 12, true, 2, 22.0f},  // re-initialised on a restart
      {1, 1, 1, 2, false, 2, 0.0f},   // kept from the restart file
      {0, 0, 0, 14, false, 4, 0.0f},  // reduced also without transport
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    prepare(2);
    REFTEM = 12.5f;
    ISTRAN(2) = c.istran;
    RESTARTINMODE = c.restart;
    RSTOVERRIDE(2) = c.override_tem;
    IGRPOPT(2) = c.option;
    INIT_CONCENTRATIONS();
    EXPECT_EQ(TEM(4, 1), c.set ? 24.0f : -1.0f);
    EXPECT_EQ(IGRPOPT(2), c.option_after);
    EXPECT_EQ(OBCCLOS1(1, 2, 2), c.memory);
  }
}

TEST_F(InitConc, ToxicsByTheirInitialConditionChoice) {
  ISTRAN(5) = 1;
  TOXC43V1(1) = 3;
  TOXC43V1(2) = 0;
  TOXPAR3(2) = 0.7f;
  TOX.fill(-1.0f);
  INIT_CONCENTRATIONS();
  EXPECT_EQ(TOX(4, 2, 1), 2.0f);
  EXPECT_EQ(TOXB(4, 1, 1), 8.0f);
  EXPECT_EQ(OBCCLOS1(1, 1, 5), 2.0f);  // memory from the field, not the constant
  EXPECT_EQ(TOX(4, 2, 2), -1.0f);
  EXPECT_EQ(TOXB(4, 1, 2), 0.0f);
  EXPECT_EQ(OBCCLOS1(2, 2, 6), 0.7f);
  // A switch of 2 is not 1: nothing of the toxic steps runs.
  prepare(2);
  ISTRAN(5) = 2;
  TOXC43V1(1) = 3;
  TOX.fill(-1.0f);
  INIT_CONCENTRATIONS();
  EXPECT_EQ(TOX(4, 2, 1), -1.0f);
  EXPECT_EQ(TOXB(4, 1, 1), 0.0f);
}

TEST_F(InitConc, CohesiveLayerValuesAlsoWithoutCohesiveClasses) {
  NSED = 0;
  ISTRAN(6) = 1;
  BEDICOPT = 1;
  SED.fill(6.0f);
  INIT_CONCENTRATIONS();
  EXPECT_FLOAT_EQ(SEDLKB(3, 2), 0.001f);
  EXPECT_FLOAT_EQ(SEDLKA(3, 2), 0.006f);
  EXPECT_EQ(SED(3, 2, 1), 6.0f);
  // With the class: its field, boundary slot 4 + NTOX + 1, and the constant memory
  // when the bed option takes constants.
  prepare(2);
  ISTRAN(6) = 1;
  BEDICOPT = 1;
  INIT_CONCENTRATIONS();
  EXPECT_EQ(SED(4, 1, 1), 40.0f);
  EXPECT_EQ(SED(3, 2, 1), 20.0f);
  EXPECT_EQ(OBCCLOS1(2, 2, 7), 40.0f);
  prepare(2);
  ISTRAN(6) = 1;
  BEDICOPT = 2;
  SEDCLASPB(1) = 55.0f;
  INIT_CONCENTRATIONS();
  EXPECT_EQ(OBCCLOS1(2, 2, 7), 55.0f);
}

TEST_F(InitConc, LarvaeStartAsSalinityWithTheSalinityConstantsAtTheBoundary) {
  ISTRAN(4) = 1;
  IGRPOPT(4) = 11;
  for (i32 k = 1; k <= 2; ++k)
    for (i32 l = 1; l <= LC; ++l) SAL(l, k) = static_cast<f32>(100 + l);
  INIT_LARVAE_AND_DYE();
  EXPECT_EQ(SFL(1, 1), 101.0f);  // the dummy cells too
  EXPECT_EQ(SFL1(4, 2), 104.0f);
  // Every boundary cell, with or without a series, follows the salinity constants; the
  // larvae slot remembers the initial salinity.
  EXPECT_EQ(SFL(2, 1), 0.0f);  // cell 2 has no constants
  EXPECT_EQ(SFL(3, 2), 20.0f);
  EXPECT_EQ(OBCCLOS1(2, 1, 4), SALINIT(3, 1));
  EXPECT_EQ(OBCNLOS1(2, 1, 4), 0);
  // Not on a restart.
  prepare(2);
  ISTRAN(4) = 1;
  IGRPOPT(4) = 11;
  RESTARTINMODE = 1;
  SAL.fill(3.0f);
  INIT_LARVAE_AND_DYE();
  EXPECT_EQ(SFL(4, 1), 0.0f);
}

// Larvae of options 1 to 10 start from their initial field (SFL.INP) on a cold start, as dye
// does; option 11 is left to the salinity copy, and a restart keeps what it read.
TEST_F(InitConc, LarvaeStartFromTheirInitialField) {
  struct Case {
    i32 restart, option;
    bool set;
  };
  const Case cases[] = {{0, 0, false}, {0, 1, true}, {0, 10, true}, {0, 11, false}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.restart << " " << c.option);
    prepare(2);
    ISTRAN(4) = 1;
    IGRPOPT(4) = c.option;
    RESTARTINMODE = c.restart;
    SFL.fill(-1.0f);
    for (i32 k = 1; k <= 2; ++k)
      for (i32 l = 2; l <= LA; ++l) SFLINIT(l, k) = 7.0f + static_cast<f32>(l + 10 * k);
    INIT_CONCENTRATIONS();
    EXPECT_EQ(SFL(4, 2), c.set ? 31.0f : -1.0f);
    EXPECT_EQ(SFL1(4, 1), c.set ? 21.0f : 0.0f);
    if (!c.set) continue;
    EXPECT_EQ(SFL(2, 1), SFLINIT(2, 1));  // a series at cell 2
    EXPECT_EQ(SFL(3, 2), 20.0f);          // the blend of cell 3's larvae constants
    EXPECT_EQ(OBCCLOS1(2, 1, 4), SFLINIT(3, 1));
  }
}

TEST_F(InitConc, DiagnosticDyeOfOnes) {
  RUNDIAGOPT = 1;
  RESTARTINMODE = 1;
  INIT_LARVAE_AND_DYE();
  EXPECT_EQ(DYE(1, 1), 1.0f);
  EXPECT_EQ(DYE1(4, 2), 1.0f);
  EXPECT_EQ(OBCCLOS1(2, 2, 3), 1.0f);
}

}  // namespace
}  // namespace kova
