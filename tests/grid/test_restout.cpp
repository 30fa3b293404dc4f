// The restart snapshot and its side files: the layout byte for byte, the crash snapshot, the
// group switches, boundary steps relative to the step counter, the still end-of-run snapshot
// that leaves the run's state alone, the side-file layouts and switches, and a failed write
// that keeps the earlier snapshot.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "grid/restart_fixture.hpp"

namespace kova {
namespace {

using testing::literally;
using testing::RestartSetup;

class RestOut : public testing::RestartTest {};

// Three cells with 14 layers, salinity and one cohesive class on two bed layers, one boundary
// cell per side, one channel link and groundwater exchange, at a time of 10,000,000 time units.
TEST_F(RestOut, SnapshotMatchesTheGoldenFileByteForByte) {
  RestartSetup s;
  s.kc = 14;
  s.lists.nsed = 1;
  s.lists.kb = 2;
  s.ncb = 1;
  s.nchancon = 1;
  s.gwexchopt = 1;
  make(s);
  fill_state();
  IGRPRSTOUT(1) = 1;
  IGRPRSTOUT(6) = 1;
  STARTTIME = 1.0e7f;
  TIMEDAY = 1.5;
  const std::string console = quietly([] { RESTOUT(0); });
  EXPECT_EQ(console, " Restart Snapshot @ Timeday:  1.5\n");
  const std::string golden =
      testing::slurp(std::string(KOVA_SOURCE_DIR) + "/tests/fixtures/grid/RESTART_golden.OUT");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(out_file("RESTART.OUT"), golden);
  EXPECT_FALSE(std::filesystem::exists("#output/RESTART.OUT.tmp"));

  // The crash snapshot: the same records under its own name, and no console line.
  const std::string crash_console = quietly([] { RESTOUT(1); });
  EXPECT_EQ(crash_console, "");
  EXPECT_EQ(out_file("CRASHST.OUT"), golden);
}

TEST_F(RestOut, GroupSwitchesChooseTheRecordsOfEachCell) {
  struct Case {
    const char* name;
    int group;  // the IGRPRSTOUT element set (0: none)
    int value;
    int lines_per_cell;  // KC = 3: every record one line
  };
  const Case cases[] = {
      {"no groups", 0, 0, 11},
      {"salinity written", 1, 1, 13},
      {"salinity side file only", 1, 2, 11},
      {"larvae", 4, 1, 13},
      {"cohesive bed without classes", 6, 1, 15},  // the four bed-layer records only
      {"non-cohesive bed without classes", 7, 1, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(RestartSetup{});
    fill_state();
    if (c.group > 0) IGRPRSTOUT(c.group) = c.value;
    ISTRAN(1) = 1;
    quietly([] { RESTOUT(0); });
    const auto lines = lines_of(out_file("RESTART.OUT"));
    // Header, three cell blocks, the three volume-source records; nothing more.
    EXPECT_EQ(lines.size(), 1u + 3u * static_cast<unsigned>(c.lines_per_cell) + 3u);
    EXPECT_EQ(std::filesystem::exists("#output/SALT.RST"), c.group == 1);
    std::filesystem::remove("#output/SALT.RST");
  }
}

// Outflow steps go to the file relative to the step counter; the model keeps its own.
TEST_F(RestOut, BoundaryStepsAreWrittenRelativeToTheStepCounter) {
  RestartSetup s;
  s.ncb = 1;
  make(s);
  fill_state();
  IGRPRSTOUT(1) = 1;
  OBCNLOS1(1, 1, 1) = 150;
  quietly([] { RESTOUT(0); });
  const auto lines = lines_of(out_file("RESTART.OUT"));
  // Header, three blocks of 13 lines, then the south side's steps of salinity.
  const std::string steps = lines.at(1 + 3 * 13);
  EXPECT_EQ(steps.substr(0, 10), "       -50");
  EXPECT_EQ(steps.substr(10, 10), "      -113");  // 199 - (10 + 2 + 100) - 200
  EXPECT_EQ(OBCNLOS1(1, 1, 1), 150);
}

// RESTARTOUTMODE = -11: the regular snapshot holds still water with its surface at 0; the
// run's own state (which later writers and balances read) is untouched, and a cell whose bed
// lies above 0 gets the dry depth instead of a negative one.
TEST_F(RestOut, StillSnapshotLeavesTheRunStateAlone) {
  make(RestartSetup{});
  fill_state();
  HDRYMIN = 0.05f;
  BELV(3) = 1.0f;  // above the still surface
  SAL(2, 1) = -0.5f;
  QQMIN = 1.0e-8f;
  QQLMIN = 2.0e-8f;
  QQPAR12 = 0.25f;
  RESTARTOUTMODE = -11;
  const f32 hp3 = HP(3), q2 = QXEXT(2), u = UVEL(2, 1), t = TURBQ2(2, 1), sal = SAL(2, 1);
  quietly([] { RESTOUT(0); });
  EXPECT_EQ(HP(3), hp3);
  EXPECT_EQ(QXEXT(2), q2);
  EXPECT_EQ(UVEL(2, 1), u);
  EXPECT_EQ(TURBQ2(2, 1), t);
  EXPECT_EQ(SAL(2, 1), sal);

  // The snapshot is read back by the main reader without a stop.
  copy_to_project("RESTART.OUT", "restart.inp");
  RSTOVERRIDE(1) = 0;
  quietly([] { RESTIN1(); });
  EXPECT_FLOAT_EQ(HP(2), 6.0f);  // -BELV(2)
  EXPECT_FLOAT_EQ(H1P(4), 7.0f);
  EXPECT_FLOAT_EQ(HP(3), 0.9f * 0.05f);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(QXEXT(l), 0.0f);
    EXPECT_EQ(QYEXT1(l), 0.0f);
    EXPECT_EQ(UVEL(l, 2), 0.0f);
    EXPECT_FLOAT_EQ(TURBQ2(l, 0), 1.0e-8f);
    EXPECT_FLOAT_EQ(TURBQ2LP(l, 3), 2.0e-8f);
    EXPECT_FLOAT_EQ(QQLOWER(l, 1), 0.25f);
  }
}

TEST_F(RestOut, StillSnapshotWritesNoNegativeSalinityAndCrashKeepsTheCrashState) {
  make(RestartSetup{});
  fill_state();
  IGRPRSTOUT(1) = 1;
  SAL(2, 1) = -0.5f;
  RESTARTOUTMODE = -11;
  quietly([] { RESTOUT(0); });
  // Cell 2: records 1 to 11, then the salinity record.
  const auto still = lines_of(out_file("RESTART.OUT"));
  EXPECT_EQ(still.at(12).substr(0, 17), "   0.00000000E+00");
  EXPECT_EQ(still.at(2), "   0.00000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00");
  quietly([] { RESTOUT(1); });
  const auto crash = lines_of(out_file("CRASHST.OUT"));
  EXPECT_EQ(crash.at(12).substr(0, 17), "  -0.50000000E+00");
  EXPECT_EQ(crash.at(1).substr(0, 17), "   0.10200000E+04");
}

TEST_F(RestOut, SalinityAndTemperatureSideFileLayouts) {
  struct Case {
    i32 kc;
    std::string sal_line;  // the line of cell 2
  };
  std::string wide = "    2    2    2";
  for (int g = 0; g < 3; ++g) {
    if (g > 0) wide += std::string(15, ' ');
    for (int v = 0; v < (g < 2 ? 12 : 6); ++v) wide += "  2.000";
  }
  const Case cases[] = {{3, "    2    2    2  2.250  2.500  2.750"}, {30, wide}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kc);
    RestartSetup s;
    s.kc = c.kc;
    make(s);
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        SAL(l, k) = c.kc == 3 ? static_cast<f32>(l) + 0.25f * static_cast<f32>(k) : 2.0f;
        TEM(l, k) = static_cast<f32>(l) + 0.5f * static_cast<f32>(k);
      }
    for (i32 l = 2; l <= LA; ++l) BEDTEMP(l) = 10.0f + static_cast<f32>(l);
    IGRPRSTOUT(1) = 2;
    IGRPRSTOUT(2) = 1;
    ISTRAN(1) = ISTRAN(2) = 1;
    quietly([] { RESTOUT(0); });
    const auto sal = lines_of(out_file("SALT.RST"));
    ASSERT_EQ(sal.size(), 3u);
    EXPECT_EQ(sal[0], c.sal_line);
    if (c.kc == 3) {
      EXPECT_EQ(lines_of(out_file("TEMP.RST")).at(2),
                "    4    4    2  4.500  5.000  5.500 14.000");
    }
  }
}

TEST_F(RestOut, SideFilesFollowTheirSwitches) {
  make(RestartSetup{});
  fill_state();
  const auto exists = [](const char* name) {
    return std::filesystem::exists(std::string("#output/") + name);
  };
  // Transport on, side-file switch off; wet/dry 99 without waves.
  ISTRAN(1) = 1;
  WETDRY = 99;
  quietly([] { RESTOUT(0); });
  EXPECT_FALSE(exists("SALT.RST"));
  EXPECT_FALSE(exists("WVQWCP.OUT"));
  EXPECT_FALSE(exists("BEDRST.SED"));
  const auto wd = lines_of(out_file("RSTWD.OUT"));
  ASSERT_EQ(wd.size(), 3u);
  // Cell 3 has water to the west only: its west face is open, its south face closed.
  EXPECT_EQ(wd[1],
            "         3         3         2         0         0         0  1.000  0.000  "
            "1.000  0.000");

  // Non-cohesive transport with the diagnostic switch: the bed files at the last step only.
  ISTRAN(7) = 1;
  SEDTOXDIAG = 1;
  quietly([] { RESTOUT(0); });
  EXPECT_FALSE(exists("BEDRST.ELV"));
  N = NSTEPTOTAL;
  quietly([] { RESTOUT(1); });
  for (const char* f :
       {"BEDRST.SED", "BEDRST.SND", "BEDRST.VDR", "BEDRST.POR", "BEDRST.ZHB", "BEDRST.BDN",
        "BEDRST.ELV", "WATRST.SED", "WATRST.SND", "BEDRST.BDL", "BEDRST.TOX"})
    EXPECT_TRUE(exists(f)) << f;
  EXPECT_EQ(out_file("BEDRST.TOX"), "");                   // no toxics
  EXPECT_EQ(lines_of(out_file("BEDRST.SED")).size(), 4u);  // header and the first class
}

TEST_F(RestOut, BedFilesHoldTheirHeadersClassesAndMeans) {
  RestartSetup s;
  s.lists.ntox = 2;
  s.lists.kb = 2;
  s.lists.nsed = 1;
  make(s);
  fill_state();
  for (i32 l = 2; l <= LA; ++l) {
    ZBEDB(l) = -6.0f - static_cast<f32>(l);
    HBEDT(l) = 0.5f * static_cast<f32>(l);
    BELV(l) = -5.0f - 0.5f * static_cast<f32>(l);
    HP(l) = static_cast<f32>(l);
  }
  ISTRAN(6) = 1;
  quietly([] { RESTOUT(0); });
  const auto elv = lines_of(out_file("BEDRST.ELV"));
  ASSERT_EQ(elv.size(), 5u);
  EXPECT_EQ(elv[0], "   IL   JL    ZBEDB        HBEDT        BELV        HWCOL        SELV");
  EXPECT_EQ(elv[1], "    2    2 -0.80000E+01  0.10000E+01 -0.60000E+01  0.20000E+01 -0.40000E+01");
  EXPECT_EQ(elv[4], "    0    0 -0.90000E+01  0.15000E+01 -0.65000E+01  0.30000E+01");

  const auto tox = lines_of(out_file("BEDRST.TOX"));
  ASSERT_EQ(tox.size(), 8u);
  EXPECT_EQ(tox[0], "   IL   JL    TOXB(K=1,KB,NT)  NT =     1");
  EXPECT_EQ(tox[4], "   IL   JL    TOXB(K=1,KB,NT)  NT =     2");
  EXPECT_EQ(tox[5], "    2    2  0.47120E+05  0.47120E+05");  // class 2 of cell 2, two layers
  EXPECT_EQ(lines_of(out_file("BEDRST.ZHB")).at(1).size(), 10u + 4u * 13u);
}

// A write that fails half-way (here the file-size limit of the process) keeps the earlier
// snapshot byte for byte, leaves no temporary file and stops naming the file.
TEST_F(RestOut, FailedWriteKeepsTheEarlierSnapshot) {
  make(RestartSetup{});
  fill_state();
  quietly([] { RESTOUT(0); });
  const std::string before = out_file("RESTART.OUT");
  ASSERT_GT(before.size(), 2000u);
  N = 300;
  EXPECT_EXIT(dying([] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{1000, 1000};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                RESTOUT(0);
              }),
              ::testing::ExitedWithCode(1),
              literally("CANNOT WRITE OUTPUT FILE: #output/RESTART.OUT (File too large); ANY "
                        "EARLIER FILE OF THAT NAME IS KEPT"));
  EXPECT_EQ(out_file("RESTART.OUT"), before);
  EXPECT_FALSE(std::filesystem::exists("#output/RESTART.OUT.tmp"));
}

}  // namespace
}  // namespace kova
