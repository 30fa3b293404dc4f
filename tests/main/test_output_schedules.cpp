// First due steps and first-write flags of the periodic writers by switch (off, through the
// run, last period, other), the section labels, the further flags, and the stop on a count
// per period below 1 for a schedule that is on.
#include <string>
#include <vector>

#include "main/main_fixture.hpp"

namespace kova {
namespace {

using testing::literally;

// Drives set_output_schedules() on a known run and checks the globals it leaves. The tests work on
// shared global settings: SetUp() and reset() put them in a state with the listed switches and
// counts at zero, a test turns on the few it needs, and schedules() runs the function. Start steps
// and flags are often seeded with values the function would not give, so that a write, or the lack
// of one, shows. The final test calls the function in a child process instead, because it is
// expected to exit.
class OutputSchedules : public testing::MainStepTest {
 protected:
  void SetUp() override {
    MainStepTest::SetUp();
    reset();
  }
  // Static and separate from SetUp() so that a test which loops over cases can return to this
  // state between them.
  static void reset() {
    reset_settings();
    // Ten days of 96 steps, every other step taken (NDTMULT 2): 480 steps.
    NPERIODS = 10;
    NDTMULT = 2;
    NSTEPTOTAL = 480;
    for (int k = 1; k <= 8; ++k) {
      IHPLOT(k) = NHPLOT(k) = IVPLOTSW(k) = NVPLOT(k) = 0;
      IHPLTFIRST(k) = IVPLTFIRST(k) = NHPLOTNEXT(k) = NVPLOTNEXT(k) = 0;
      IRESPLOT(k) = IC74V4(k) = IRESFIRST(k) = IRESVFIRST(k) = 0;
    }
    QV_WC_FLAG = BEDPLTSW = C71AV3 = C77V2 = C77V3 = C77V4 = O3DSW = OUT3DV3 = 0;
    VELPLTOPT = RVELPLTOPT = RSURFPLTSW = HARMSW = RESIDOPT3 = WASP_OPTION = BALANCESWITCH = 0;
    NSECTSALV = NSECTVELV = 0;
    SURFPLTSW = 0;
  }
  static void schedules() {
    capture();
    set_output_schedules();
    captured();
  }
};

// An interval is 96 / 4 = 24 base steps, or 12 steps at NDTMULT 2. Switch 1 is first due after one
// interval, at 12; switch 2 one interval into the last period, which begins at 480 - 48 = 432, so
// at 444.
TEST_F(OutputSchedules, FirstStepAndFlagBySwitch) {
  struct Case {
    i32 sw;
    i32 step;  // from a start of -7 and a flag of -7
    i32 flag;
  };
  // Four plots a period: 96 / 4 / 2 = 12; the last period: 480 - (96 - 24) / 2 = 444.
  for (const Case c : {Case{0, 0, 0}, Case{1, 12, 1}, Case{2, 444, 1}, Case{3, -7, -7}}) {
    IHPLOT(3) = IVPLOTSW(5) = BEDPLTSW = C77V3 = c.sw;
    NHPLOT(3) = NVPLOT(5) = C71AV3 = C77V2 = 4;
    // The -7 tells the cases apart: switch 0 must overwrite it with 0, while switch 3 must leave
    // both step and flag alone.
    NHPLOTNEXT(3) = NVPLOTNEXT(5) = HDMT2TSTART = HDMTV6 = -7;
    IHPLTFIRST(3) = IVPLTFIRST(5) = BEDPLTFLAG = VELPLTVFIRST = -7;
    // Without a section the velocity schedule of switch 2 would be zeroed rather than started at
    // 444.
    NSECTVELV = 1;
    schedules();
    EXPECT_EQ(NHPLOTNEXT(3), c.step) << c.sw;
    EXPECT_EQ(IHPLTFIRST(3), c.flag) << c.sw;
    EXPECT_EQ(NVPLOTNEXT(5), c.step) << c.sw;
    EXPECT_EQ(IVPLTFIRST(5), c.flag) << c.sw;
    EXPECT_EQ(HDMT2TSTART, c.step) << c.sw;
    EXPECT_EQ(BEDPLTFLAG, c.flag) << c.sw;
    EXPECT_EQ(HDMTV6, c.step) << c.sw;
    EXPECT_EQ(VELPLTVFIRST, c.flag) << c.sw;
    EXPECT_EQ(NHPLOTNEXT(2), 0);  // other groups are off
  }
}

TEST_F(OutputSchedules, SnapshotFilesThreeDimensionalOutputAndTheirFlags) {
  QV_WC_FLAG = 1;
  QV_WC_NPER = 8;
  // Switch 1 here is expected to start within the last period, at 456, not after the first
  // interval of 96 / 2 / 2 = 24 steps.
  O3DSW = 1;
  OUT3DV3 = 2;
  VELPLTOPT = 2;
  SURFPLTSW = 1;
  C72V2 = 24;
  schedules();
  EXPECT_EQ(QV_WC_NEXT, 6);    // 96 / 8 / 2
  EXPECT_EQ(HDMTV2, 456);      // 480 - (96 - 48) / 2
  EXPECT_EQ(NSNAPSHOTS, 240);  // ten days of 24
  EXPECT_EQ(SURFPLTFIRST, 1);
  EXPECT_EQ(VELPLTHFIRST, 1);
  // A second call must lower the flag that the first one raised.
  VELPLTOPT = 0;
  schedules();
  EXPECT_EQ(VELPLTHFIRST, 0);
}

TEST_F(OutputSchedules, VelocitySectionsOfTheLastPeriodNeedASection) {
  C77V3 = 2;
  C77V2 = 0;  // not divided by: no section to plot
  NSECTVELV = 0;
  // Seeded nonzero so that the zeros below prove a write.
  HDMTV6 = VELPLTVFIRST = 5;
  schedules();
  EXPECT_EQ(HDMTV6, 0);
  EXPECT_EQ(VELPLTVFIRST, 0);
}

TEST_F(OutputSchedules, SectionLabelsAreCopiedForTheWritersOfAScheduleThatIsOn) {
  NSECTSALV = 2;
  VSECTTITLE(1) = "NORTH SECTION";
  VSECTTITLE(2) = "SOUTH SECTION";
  NSECTVELV = 1;
  VVPLTTEXT1(1) = "CHANNEL";
  VPLTTEXT3(1) = VVPLTTEXT9(1) = "";
  schedules();
  EXPECT_EQ(VPLTTEXT3(1), "");  // no schedule on, nothing copied
  // One group switched on is enough for all four label arrays to be filled, for both sections.
  IVPLOTSW(1) = 1;
  NVPLOT(1) = 2;
  C77V3 = 1;
  C77V2 = 2;
  schedules();
  for (auto* t : {&VPLTTEXT1, &VPLTTEXT2, &VPLTTEXT3, &VPLTTEXT4}) {
    EXPECT_EQ((*t)(1), "NORTH SECTION");
    EXPECT_EQ((*t)(2), "SOUTH SECTION");
  }
  for (auto* t : {&VVPLTTEXT2, &VVPLTTEXT5, &VVPLTTEXT9}) EXPECT_EQ((*t)(1), "CHANNEL");
}

TEST_F(OutputSchedules, FurtherFlagsFollowTheirSwitches) {
  IRESPLOT(2) = 1;
  IC74V4(4) = 1;
  RVELPLTOPT = RSURFPLTSW = C77V4 = 1;
  HARMSW = 1;
  HARMV3 = 3;
  HARMFLAG = 9;
  RESIDOPT3 = 1;
  WASP_OPTION = 5;
  BALANCESWITCH = 1;
  schedules();
  EXPECT_EQ(IRESFIRST(2), 1);
  EXPECT_EQ(IRESFIRST(1), 0);
  EXPECT_EQ(IRESVFIRST(4), 1);
  EXPECT_EQ(RVELPLTHFIRST + RSURFPLTFIRST + RVELPLTVFIRST, 3);
  EXPECT_EQ(HARMFLAG, 0);
  // Counted back HARMV3 = 3 times 96 from the last step, which gives 192.
  EXPECT_EQ(HDMTV4, 480 - 3 * 96);
  EXPECT_EQ(CALMMTFIRST, 1);
  EXPECT_EQ(LINKFIRST, 1);
  EXPECT_EQ(BAL5FIRST + CBALOD5FIRST + CBALEV5FIRST, 3);
  EXPECT_EQ(LSQHARMFIRST + BUDGET5FIRST, 2);
  WASP_OPTION = 0;
  schedules();
  EXPECT_EQ(LINKFIRST, 0);
}

TEST_F(OutputSchedules, ACountPerPeriodBelowOneStopsForAScheduleThatIsOn) {
  struct Case {
    const char* what;
    void (*setup)();
    std::string message;
  };
  // The counts are already 0 after reset(), so several cases only need to turn a switch on; -1
  // covers a negative count.
  const std::vector<Case> cases = {
      {"horizontal plot", [] { IHPLOT(4) = 1; },
       "NHPLOT(4) = 0: THE OUTPUTS PER REFERENCE PERIOD MUST BE AT LEAST 1 WHEN THE OUTPUT IS "
       "SWITCHED ON\n ON CARD C71 OF KOVA.INP"},
      {"water-column snapshots", [] { QV_WC_FLAG = 1, QV_WC_NPER = 0; },
       "QV_WC_NPER = 0: THE OUTPUTS PER REFERENCE PERIOD MUST BE AT LEAST 1"},
      {"bed profiles of the last period", [] { BEDPLTSW = 2, C71AV3 = -1; },
       "C71AV3 = -1: THE OUTPUTS PER REFERENCE PERIOD MUST BE AT LEAST 1 WHEN THE OUTPUT IS "
       "SWITCHED ON\n ON CARD C71A OF KOVA.INP"},
      {"vertical sections", [] { IVPLOTSW(7) = 2; }, "NVPLOT(7) = 0"},
      {"velocity sections", [] { C77V3 = 1; }, "C77V2 = 0"},
      {"three-dimensional output", [] { O3DSW = 1, OUT3DV3 = 0; },
       "OUT3DV3 = 0: THE OUTPUTS PER REFERENCE PERIOD MUST BE AT LEAST 1 WHEN THE OUTPUT IS "
       "SWITCHED ON\n ON CARD C80 OF KOVA.INP"},
  };
  for (const Case& c : cases) {
    // The setup runs in the parent process, so a switch left on by the previous case could stop
    // the next one with the wrong message.
    reset();
    c.setup();
    EXPECT_EXIT(dying([] { set_output_schedules(); }), ::testing::ExitedWithCode(1),
                literally(c.message))
        << c.what;
  }
}

}  // namespace
}  // namespace kova
