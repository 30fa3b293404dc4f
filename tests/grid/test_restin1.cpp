// The main restart reader: a snapshot of RESTOUT read back field by field with the state the
// first step needs rebuilt from it, the bed shift of mode -1 and its depth checks, the wet/dry
// options, the side files temp.rst and rstwd.inp, and the stops of a file that is truncated,
// from another run or holds a bad value, each naming the record and the cell.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "grid/restart_fixture.hpp"
#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::literally;
using testing::RestartSetup;

class RestIn1 : public testing::RestartTest {
 protected:
  // Every group, one class of each, two bed layers, one boundary cell a side, a channel link
  // and the groundwater terms.
  static RestartSetup full() {
    RestartSetup s;
    s.lists.ntox = 1;
    s.lists.nsed = 1;
    s.lists.nsnd = 1;
    s.lists.kb = 2;
    s.ncb = 1;
    s.nchancon = 1;
    s.gwexchopt = 1;
    return s;
  }
  template <class Switches>
  static void all_groups(Switches& sw) {
    for (i32 g = 1; g <= 7; ++g) sw(g) = 1;
  }
  // Writes the snapshot of the state and puts it in the project folder as restart.inp.
  void snapshot() {
    quietly([] { RESTOUT(0); });
    copy_to_project("RESTART.OUT", "restart.inp");
  }
  static void write_file(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary);
    f << text;
  }
  // Every field the file holds set to a value the file does not hold.
  static void scramble() {
    for (FArray<f32, 1>* a : {&HP, &H1P, &HWQSTEP, &HWQSTEP0, &QXEXT, &QXEXT1, &QYEXT, &QYEXT1,
                              &QSUMCELL, &PSURFAUX, &PSURFAUX2, &SFLAUX})
      a->fill(-77.0f);
    for (FArray<f32, 2>* a :
         {&UVEL,    &UVEL1, &VVEL,  &VVEL1,  &TURBQ2,  &TURBQ2P, &TURBQ2L, &TURBQ2LP,
          &QQLOWER, &SAL,   &SAL1,  &TEM,    &TEM1,    &DYE,     &DYE1,    &SFL,
          &SFL1,    &HBED,  &HBED1, &VRDBED, &VRDBED1, &QSUMLK})
      a->fill(-77.0f);
    for (FArray<f32, 3>* a : {&TOX, &TOX1, &TOXB, &TOXB1, &SED, &SED1, &SEDB, &SEDB1, &SND, &SND1,
                              &SNDB, &SNDB1, &OBCCLOS1, &OBCCLOS4})
      a->fill(-77.0f);
    OBCNLOS1.fill(-77);
    OBCNLOS4.fill(-77);
    CHANFLOWA.fill(-77.0f);
    CHANFLOWB.fill(-77.0f);
  }
  // The stop of a read of restart.inp: exit status 1 and the message's first lines.
  void expect_stop(const std::string& message) {
    EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1), literally(message));
  }
};

// A snapshot read back in the same project gives every field of the file as written, the
// faces that the face switches close at 0; N starts again from 0, and the state the file
// does not hold follows from what it holds.
TEST_F(RestIn1, RoundTripRestoresEveryFieldAndRebuildsTheDerivedState) {
  make(full());
  fill_state();
  HP(3) = 1.0f / 3.0f;  // not exact in 8 digits
  all_groups(IGRPRSTOUT);
  snapshot();
  scramble();
  all_groups(RSTOVERRIDE);
  WETDRY = 1;         // keeps the file's volume sources
  DXCELL(2) = 50.0f;  // the face depth between cells 2 and 3 weighs the plan areas
  const std::string console = quietly([] { RESTIN1(); });
  // The run starts at time 0, the file holds the state of step 200: the console says so.
  EXPECT_EQ(
      console,
      "READING RESTART FILE: RESTART.INP\n"
      " RESTART.INP HOLDS THE STATE OF TIME 2000.0000, BUT THE RUN STARTS AT TIME 0.0000 (CARD C8 "
      "VALUE 2): ITS CLOCK RUNS ABOUT 2000 S (200.0 STEPS) BEHIND ITS STATE\n");
  EXPECT_EQ(N, 0);

  EXPECT_NEAR(HP(3), 1.0f / 3.0f, 1.0e-7f);
  using testing::pattern;
  for (i32 l = 2; l <= LA; ++l) {
    SCOPED_TRACE(l);
    if (l != 3) {
      EXPECT_EQ(HP(l), pattern(1, l, 0));
    }
    EXPECT_EQ(H1P(l), pattern(2, l, 0));
    EXPECT_EQ(HWQSTEP0(l), pattern(4, l, 0));
    EXPECT_EQ(BELV(l), -5.0f - 0.5f * static_cast<f32>(l));
    EXPECT_EQ(QXEXT(l), pattern(5, l, 0) * FACEU(l));
    EXPECT_EQ(QXEXT1(l), pattern(6, l, 0) * FACEU(l));
    EXPECT_EQ(QYEXT(l), 0.0f);  // every south face is closed
    EXPECT_EQ(QSUMCELL(l), pattern(28, l, 0));
    EXPECT_EQ(PSURFAUX2(l), pattern(31, l, 0));
    EXPECT_EQ(SFLAUX(l), pattern(36, l, 0));
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(UVEL(l, k), pattern(9, l, k) * FACEU(l));
      EXPECT_EQ(SAL1(l, k), pattern(19, l, k));
      EXPECT_EQ(TEM(l, k), pattern(32, l, k));
      EXPECT_EQ(DYE1(l, k), pattern(35, l, k));
      EXPECT_EQ(SFL1(l, k), pattern(38, l, k));
      EXPECT_EQ(TOX1(l, k, 1), pattern(44, l, k));
      EXPECT_EQ(SND(l, k, 1), pattern(41, l, k));
      EXPECT_EQ(QSUMLK(l, k), pattern(29, l, k));
      EXPECT_EQ(QXLAY(l, k), HU(l) * YLENU(l) * UVEL(l, k));
      EXPECT_EQ(QXLAY1(l, k), H1U(l) * YLENU(l) * UVEL1(l, k));
    }
    for (i32 k = 0; k <= KC; ++k) EXPECT_EQ(TURBQ2LP(l, k), pattern(16, l, k));
    for (i32 k = 1; k <= KB; ++k) {
      EXPECT_EQ(SEDB(l, k, 1), pattern(20, l, k));
      EXPECT_EQ(HBED1(l, k), pattern(25, l, k));
    }
    EXPECT_FLOAT_EQ(P(l), GRAV * (HP(l) + BELV(l)));
    EXPECT_FLOAT_EQ(P1(l), GRAV * (H1P(l) + BELV(l)));
    EXPECT_EQ(HPAUX(l), 1.0f / HP(l));
    EXPECT_EQ(VFLOWHD(l), 1.0f / HU(l));
    EXPECT_EQ(H1VAUX(l), 1.0f / H1V(l));
  }
  // Area-weighted face depth: cell 2 has half the plan area of cell 3.
  EXPECT_FLOAT_EQ(HU(3), 0.5f * HP(3) + 0.25f * HP(2));
  EXPECT_FLOAT_EQ(HU(4), 0.5f * (HP(4) + HP(3)));
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(OBCNLOS1(1, k, 1), 199 - (10 + k + 100) - 200);  // relative to the writer's N
    EXPECT_EQ(OBCCLOS4(1, k, SEDCONIDX(1)), pattern(53, SEDCONIDX(1), k));
  }
  EXPECT_EQ(CHANFLOWB(1), 1.25f);
  EXPECT_EQ(CHANFLOWA(1), -2.5f);

  // Vertical velocity by continuity: what leaves layer 1 of cell 3 through its faces beyond
  // its share of the depth-integrated flow, and its sources beyond their share, cross the
  // interface above it.
  const i32 l = 3;
  const f32 out = QXLAY(l + 1, 1) - QXLAY(l, 1) - QXEXT(l + 1) + QXEXT(l);
  const f32 src = QSUMLK(l, 1) - LAYERFRAC(1) * QSUMCELL(l);
  const f32 area = DXCELL(l) * DYCELL(l);
  EXPECT_NEAR(WVEL(l, 1) * area, -LAYERFRAC(1) * out + src, 1.0e-6f * std::fabs(WVEL(l, 1) * area));
}

// What the file holds of the turbulence and of the writer's steps reaches the first step: the
// turbulence velocity is the root of the intensity read (the bed interface and the interior
// ones, which the step reads before it renews them), and the steps since the cold start carry
// the loops' counts on: the correction-pass rhythm of the three-time-level loop, the yearly
// window without wind stress moved past the years that ended before the start, and the step
// count of the next snapshot's header.
TEST_F(RestIn1, SnapshotCarriesTheTurbulenceVelocityAndTheStepCountOn) {
  make(RestartSetup{});
  fill_state();
  N = 203;
  quietly([] { RESTOUT(0); });
  copy_to_project("RESTART.OUT", "restart.inp");
  TURBQ.fill(0.1f);
  TIMELOOPOPT = 0;
  NBALSTEPS = 8;
  NBALCOUNT = 1;
  STARTTIME = 400.0f * 86400.0f;  // day 400
  HDMTPAR348 = 10.0;
  HDMTPAR350 = 20.0;
  quietly([] { RESTIN1(); });
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 0; k < KC; ++k) EXPECT_EQ(TURBQ(l, k), std::sqrt(TURBQ2(l, k))) << l << " " << k;
  EXPECT_EQ(NSTEPSBEFORE, 203);
  EXPECT_EQ(NBALCOUNT, 1 + 203 % 8);
  EXPECT_EQ(HDMTPAR348, 10.0 + 2 * 365.0);
  EXPECT_EQ(HDMTPAR350, 20.0 + 2 * 365.0);
  N = 5;
  quietly([] { RESTOUT(0); });
  EXPECT_EQ(lines_of(out_file("RESTART.OUT")).at(0).substr(0, 20), "                 208");
}

// A restart with the volume sources rebuilt at the restart time: WETDRY = 0 runs the surface
// stress and the volume sources, which without sources and structures hold no flow.
TEST_F(RestIn1, NoWetDryRebuildsTheVolumeSources) {
  make(RestartSetup{});
  fill_state();
  snapshot();
  WETDRY = 0;
  quietly([] { RESTIN1(); });
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(QSUMCELL(l), 0.0f);
    EXPECT_EQ(QSUMLK(l, 2), 0.0f);
  }
}

// "temp.rst" gives the bed temperature when temperature is transported and card C6 column 9
// is positive, also with 2, which reads no temperature records from restart.inp.
TEST_F(RestIn1, BedTemperatureComesFromTempRst) {
  make(RestartSetup{});
  fill_state();
  for (i32 l = 2; l <= LA; ++l) {
    BEDTEMP(l) = 10.0f + static_cast<f32>(l);
    for (i32 k = 1; k <= KC; ++k) TEM(l, k) = 15.0f + static_cast<f32>(k);  // fits F7.3
  }
  IGRPRSTOUT(2) = 2;
  ISTRAN(2) = 1;
  snapshot();
  copy_to_project("TEMP.RST", "temp.rst");
  BEDTEMP.fill(0.0f);
  TEM.fill(3.0f);
  RSTOVERRIDE(2) = 2;
  WETDRY = 1;
  quietly([] { RESTIN1(); });
  EXPECT_EQ(BEDTEMP(2), 12.0f);
  EXPECT_EQ(BEDTEMP(4), 14.0f);
  EXPECT_EQ(TEM(3, 1), 3.0f);

  // A file with a line too few, and one with a bad value, stop naming the line.
  write_file("temp.rst",
             "    2    2    2  1.000  1.000  1.000 12.000\n"
             "    3    3    2  1.000  1.000  1.000 13.000\n");
  EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1),
              "UNEXPECTED END OF INPUT FILE: TEMP.RST(.|\n)*\\(L = 4\\)");
  write_file("temp.rst",
             "    2    2    2  1.000  1.000  1.000 12.000\n"
             "    3    3    2  1.000  x.000  1.000 13.000\n"
             "    4    4    2  1.000  1.000  1.000 14.000\n");
  EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1),
              "READ ERROR FOR FILE TEMP.RST(.|\n)*LINE 2");
  std::filesystem::remove("temp.rst");
  EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1),
              "INPUT FILE NOT FOUND: TEMP.RST");
  EXPECT_FALSE(std::filesystem::exists("temp.rst"));
}

TEST_F(RestIn1, MissingRestartFileStopsAndCreatesNothing) {
  make(RestartSetup{});
  EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1),
              "INPUT FILE NOT FOUND: RESTART.INP");
  EXPECT_FALSE(std::filesystem::exists("restart.inp"));
  EXPECT_FALSE(std::filesystem::exists("RESTART.INP"));
}

// Mode -1 keeps the bed of this run and the water surface of the file; the layer velocities
// are then scaled so that their layer-weighted sums are the depth-integrated flows again.
TEST_F(RestIn1, ChangedBedShiftsTheDepthsAndRescalesTheVelocities) {
  make(RestartSetup{});
  fill_state();
  snapshot();
  RESTARTINMODE = -1;
  WETDRY = 1;
  for (i32 l = 2; l <= LA; ++l) BELV(l) = -5.0f - 0.5f * static_cast<f32>(l);  // as written
  BELV(3) = -6.0f;  // 0.5 m above the file's -6.5 m
  const std::string console = quietly([] { RESTIN1(); });
  EXPECT_NE(console.find("  I,J,BELVOLD,BELVNEW     3    2       -6.50       -6.00\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(testing::count_in(console, "BELVOLD"), 1);
  EXPECT_EQ(BELV(3), -6.0f);
  EXPECT_EQ(HP(3), testing::pattern(1, 3, 0) - 0.5f);
  EXPECT_EQ(H1P(3), testing::pattern(2, 3, 0) - 0.5f);
  EXPECT_EQ(HWQSTEP(3), testing::pattern(3, 3, 0) - 0.5f);
  EXPECT_EQ(HP(2), testing::pattern(1, 2, 0));
  for (i32 l : {3, 4}) {  // the open faces
    f32 s = 0.0f, s1 = 0.0f;
    for (i32 k = 1; k <= KC; ++k) {
      s += LAYERFRAC(k) * QXLAY(l, k);
      s1 += LAYERFRAC(k) * QXLAY1(l, k);
    }
    EXPECT_FLOAT_EQ(s, QXEXT(l)) << l;
    EXPECT_FLOAT_EQ(s1, QXEXT1(l)) << l;
  }
}

TEST_F(RestIn1, DepthChecksOfTheRestoredCells) {
  make(RestartSetup{});
  fill_state();
  snapshot();
  // A bed far above the file's water surface: negative depth.
  RESTARTINMODE = -1;
  for (i32 l = 2; l <= LA; ++l) BELV(l) = -5.0f - 0.5f * static_cast<f32>(l);
  BELV(3) = 2000.0f;
  expect_stop("  NEGATIVE DEPTH RESTART, L,I,J,HP,H1P =       3      3      2");

  // A depth below 1E-4 m: warning and the dry depth; with HDRYMIN = 0 no water: a stop.
  make(RestartSetup{});
  fill_state();
  HP(3) = 0.00005f;
  snapshot();
  HDRYMIN = 0.05f;
  WETDRY = 1;
  const std::string console = quietly([] { RESTIN1(); });
  EXPECT_NE(console.find("  ZERO DEPTH RESTART (WARN), L,I,J,HP,H1P =       3      3      2"),
            std::string::npos)
      << console;
  EXPECT_FLOAT_EQ(HP(3), 0.045f);
  EXPECT_FLOAT_EQ(H1P(3), 0.045f);
  EXPECT_EQ(HWQSTEP(3), testing::pattern(3, 3, 0));
  HDRYMIN = 0.0f;
  expect_stop("  ZERO DEPTH RESTART, L,I,J,HP,H1P =       3      3      2");
}

// The wet/dry state after the read, by the wet/dry option.
TEST_F(RestIn1, WetDryStateByOption) {
  // WETDRY 1 to 96: a cell no deeper than HDRYMIN is dry with its four faces closed.
  make(RestartSetup{});
  fill_state();
  HDRYMIN = 0.5f;
  HP(3) = 0.5f;
  snapshot();
  WETDRY = 5;
  quietly([] { RESTIN1(); });
  EXPECT_EQ(CELLDRYI(3), 1);
  EXPECT_EQ(CELLDRYI(2), 0);
  EXPECT_EQ(FACEU(3), 0.0f);
  EXPECT_EQ(FACEU(4), 0.0f);
  EXPECT_EQ(WETDRYB(4), 0.0f);

  // WETDRY 98: a dry cell that fills opens only the face through which water flows in from a
  // neighbour deeper than 2 x HDRYMIN; one that does not fill closes all four and keeps a
  // dry flag of 2.
  make(RestartSetup{});
  fill_state();
  HDRYMIN = 0.5f;
  HP(3) = 0.4f;
  H1P(3) = 0.3f;    // filling
  QXEXT(3) = 1.0f;  // from cell 2 (1020 m deep)
  QXEXT(4) = 1.0f;  // outflow to the east
  HP(4) = 0.2f;
  H1P(4) = 0.3f;  // emptying
  snapshot();
  CELLDRYI(4) = 2;
  WETDRY = 98;
  quietly([] { RESTIN1(); });
  EXPECT_EQ(FACEU(3), 1.0f);
  EXPECT_EQ(CELLDRYI(3), 0);
  EXPECT_EQ(FACEU(4), 0.0f);  // closed by the emptying cell 4
  EXPECT_EQ(FACEU(5), 0.0f);
  EXPECT_EQ(CELLDRYI(4), 2);
}

// WETDRY = 99: the cell and face state of "rstwd.inp", echoed to "rstwd.rck" beside this
// run's fixed face switches.
TEST_F(RestIn1, WetDryStateFromRstwd) {
  make(RestartSetup{});
  fill_state();
  WETDRY = 99;
  snapshot();
  write_file(
      "rstwd.inp",
      "         2         2         2         1         0         0  0.000  0.000  0.000  0.000\n"
      "         3         3         2         0         4         1  1.000  0.000  1.000  0.000\n"
      "         4         4         2         0         0         0  0.000  0.000  1.000  0.000\n");
  CELLWET.fill(b32(true));
  const std::string console = quietly([] { RESTIN1(); });
  EXPECT_NE(console.find("READING RESTART FILE: RSTWD.INP\n"), std::string::npos);
  EXPECT_EQ(CELLDRYI(2), 1);
  EXPECT_EQ(DRYFLAG2(3), 4);
  EXPECT_EQ(CELLISTATE(3), 1);
  EXPECT_FALSE(CELLWET(3));
  EXPECT_TRUE(CELLWET(4));
  EXPECT_EQ(FACEU(4), 0.0f);
  const auto rck = lines_of(testing::slurp("rstwd.rck"));
  ASSERT_EQ(rck.size(), 3u);
  EXPECT_EQ(rck[2],
            "         4         4         2         0         0         0  0.000  0.000  "
            "1.000  0.000");

  // A line too few stops naming the cell; a missing file stops naming it.
  write_file("rstwd.inp",
             "         2         2         2         1         0         0  0.000  0.000\n");
  EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1),
              "UNEXPECTED END OF INPUT FILE: RSTWD.INP(.|\n)*\\(L = 3\\)");
  std::filesystem::remove("rstwd.inp");
  EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1),
              "INPUT FILE NOT FOUND: RSTWD.INP");
}

// Values that do not read stop with the code of the record and the index of the table.
TEST_F(RestIn1, BadValuesStopWithTheirErrorCodes) {
  RestartSetup s;
  s.ncb = 1;
  s.nchancon = 2;
  make(s);
  fill_state();
  IGRPRSTOUT(1) = 1;
  quietly([] { RESTOUT(0); });
  RSTOVERRIDE(1) = 1;
  const auto lines = lines_of(out_file("RESTART.OUT"));
  // Header, 3 blocks of 13 lines, 4 sides x 2 boundary lines, 3 source lines, 2 links.
  ASSERT_EQ(lines.size(), 1u + 39u + 8u + 3u + 2u);
  struct Case {
    std::size_t line;  // line index into the file
    std::size_t at;    // column of the character replaced
    char by;
    std::string message;
  };
  const Case cases[] = {
      {0, 3, 'X', "  READ ERROR ON FILE RESTART.INP ERR 1000\n THE HEADER: COLUMNS 1 TO 10"},
      {1 + 13 + 1, 20, 'X',
       "  READ ERROR ON FILE RESTART.INP ERR 1003 L =     3\n RECORD 2 (QXEXT, QXEXT1, QYEXT, "
       "QYEXT1) OF CELL L = 3 (I,J = 3 2): VALUE 2 OF 4 DOES NOT READ AS A NUMBER"},
      {1 + 39 + 3, 5, 'X',
       "  READ ERROR ON FILE RESTART.INP ERR 1026 M =     1\n RECORD 20 (OUTFLOW STEPS, "
       "CONCENTRATIONS) OF WEST BOUNDARY CELL M = 1, GROUP 1"},
      {1 + 39 + 2, 9, '.',
       "  READ ERROR ON FILE RESTART.INP ERR 1025 M =     1\n RECORD 20 (OUTFLOW STEPS, "
       "CONCENTRATIONS) OF WEST BOUNDARY CELL M = 1, GROUP 1 (CONSTITUENT 1): VALUE 1 OF 3 DOES "
       "NOT READ AS AN INTEGER"},
      {1 + 39 + 8 + 3 + 1, 20, 'X',
       "  READ ERROR ON FILE RESTART.INP ERR 1032 NMD =     2\n RECORD 25 (6 GRID INDICES, "
       "CHANFLOWB, CHANFLOWA) OF CHANNEL LINK NMD = 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> text = lines;
    text.at(c.line).at(c.at) = c.by;
    write_file("restart.inp", join(text, text.size()));
    expect_stop(c.message);
  }
}

// A value no water body has stops the read naming RESTART.INP, the record and the cell, not a
// solver later: a non-finite number in any record where it is read (it does not read as a
// number), and a flow or layer velocity faster than 100 km/s once the face depths are known.
TEST_F(RestIn1, NonFiniteOrAbsurdFlowsStopNamingTheRecord) {
  make(RestartSetup{});
  fill_state();
  quietly([] { RESTOUT(0); });
  const auto lines = lines_of(out_file("RESTART.OUT"));
  struct Case {
    std::size_t line;   // line index into the file: header, then 11 lines a cell
    std::size_t field;  // E17.8 field of the line, from 0
    const char* value;
    std::string message;
  };
  const Case cases[] = {
      {1 + 1, 0, "nan",
       "  READ ERROR ON FILE RESTART.INP ERR 1003 L =     2\n RECORD 2 (QXEXT, QXEXT1, QYEXT, "
       "QYEXT1) OF CELL L = 2 (I,J = 2 2): VALUE 1 OF 4 DOES NOT READ AS A NUMBER"},
      {1 + 11 + 2, 1, "-inf",
       "  READ ERROR ON FILE RESTART.INP ERR 1004 L =     3\n RECORD 3 (UVEL OF THE LAYERS) OF "
       "CELL L = 3 (I,J = 3 2): VALUE 2 OF 3 DOES NOT READ AS A NUMBER"},
      {1 + 6, 3, "inf",
       "  READ ERROR ON FILE RESTART.INP ERR 1008 L =     2\n RECORD 7 (TURBQ2 OF THE INTERFACES 0 "
       "TO KC) OF CELL L = 2 (I,J = 2 2): VALUE 4 OF 4 DOES NOT READ AS A NUMBER"},
      {1 + 11 + 1, 0, "-0.10000000E+31",
       "RESTART.INP: RECORD 2 (QXEXT, QXEXT1, QYEXT, QYEXT1) OF CELL L = 3 (I,J = 3 2): THE FLOW "
       "QXEXT = "},
      {1 + 11 + 3, 0, "0.21474836E+10",
       "RESTART.INP: RECORDS 3 TO 6 (UVEL, UVEL1, VVEL, VVEL1) OF CELL L = 3 (I,J = 3 2): THE "
       "VELOCITY UVEL1 OF LAYER 1 = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> text = lines;
    std::string field(17, ' ');
    const std::string v = c.value;
    field.replace(17 - v.size(), v.size(), v);
    text.at(c.line).replace(17 * c.field, 17, field);
    write_file("restart.inp", join(text, text.size()));
    expect_stop(c.message);
  }
}

// A file cut anywhere stops naming the record it ended in, except exactly where the volume
// sources begin: that file is taken, the sources are rebuilt whatever the wet/dry option and
// the rest of the derived state follows.
TEST_F(RestIn1, TruncatedFileStopsNamingTheRecord) {
  RestartSetup s;
  s.ncb = 1;
  s.nchancon = 1;
  s.gwexchopt = 1;
  make(s);
  fill_state();
  IGRPRSTOUT(1) = 1;
  quietly([] { RESTOUT(0); });
  RSTOVERRIDE(1) = 1;
  WETDRY = 1;
  const auto lines = lines_of(out_file("RESTART.OUT"));
  ASSERT_EQ(lines.size(), 1u + 39u + 8u + 3u + 1u + 3u);
  struct Case {
    std::size_t lines;  // whole lines kept
    std::size_t chars;  // characters of the next line kept
    std::string message;
  };
  const Case cases[] = {
      {0, 0, "  READ ERROR ON FILE RESTART.INP ERR 1000\n THE HEADER: THE FILE IS EMPTY"},
      {1, 0,
       "  READ ERROR ON FILE RESTART.INP ERR 1001 L =     2\n RECORD 1 (HP, H1P, HWQSTEP, "
       "HWQSTEP0, BELV) OF CELL L = 2 (I,J = 2 2): THE FILE ENDED WHERE THIS RECORD BEGINS"},
      {1 + 13 + 2, 20,
       "  READ ERROR ON FILE RESTART.INP ERR 1004 L =     3\n RECORD 3 (UVEL OF THE LAYERS) OF "
       "CELL L = 3 (I,J = 3 2): THE FILE ENDED INSIDE THIS RECORD, AFTER 1 OF 3 VALUES"},
      {1 + 39 + 3, 0,
       "  READ ERROR ON FILE RESTART.INP ERR 1026 M =     1\n RECORD 20 (OUTFLOW STEPS, "
       "CONCENTRATIONS) OF WEST BOUNDARY CELL M = 1, GROUP 1 (CONSTITUENT 1): THE FILE ENDED "
       "WHERE THIS RECORD BEGINS"},
      {1 + 39 + 8 + 1, 0,
       "  READ ERROR ON FILE RESTART.INP ERR 1031 L =     3\n RECORD 24 (QSUMCELL, QSUMLK OF THE "
       "LAYERS) OF CELL L = 3 (I,J = 3 2): THE FILE ENDED WHERE THIS RECORD BEGINS"},
      {1 + 39 + 8 + 3, 0,
       "  READ ERROR ON FILE RESTART.INP ERR 1032 NMD =     1\n RECORD 25 (6 GRID INDICES, "
       "CHANFLOWB, CHANFLOWA) OF CHANNEL LINK NMD = 1: THE FILE ENDED WHERE THIS RECORD BEGINS"},
      {1 + 39 + 8 + 3 + 1 + 2, 17,
       "  READ ERROR ON FILE RESTART.INP ERR 1033 L =     4\n RECORD 26 (PSURFAUX, PSURFAUX2) OF "
       "CELL L = 4 (I,J = 4 2): THE FILE ENDED INSIDE THIS RECORD, AFTER 1 OF 2 VALUES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string text = join(lines, c.lines);
    if (c.chars > 0) text += lines.at(c.lines).substr(0, c.chars) + "\n";
    write_file("restart.inp", text);
    expect_stop(c.message);
  }

  // Cut exactly where the volume sources begin.
  write_file("restart.inp", join(lines, 1 + 39 + 8));
  N = 200;
  const std::string console = quietly([] { RESTIN1(); });
  EXPECT_NE(console.find(" RESTART.INP ENDS WHERE ITS VOLUME SOURCES BEGIN"), std::string::npos)
      << console;
  EXPECT_EQ(N, 0);
  EXPECT_EQ(QSUMCELL(3), 0.0f);  // rebuilt: no sources
  EXPECT_FLOAT_EQ(P(3), GRAV * (HP(3) + BELV(3)));
}

// A file written by a run with other layers, groups, cells or bed layers is never read
// shifted: the first record that does not fit stops the run naming it and its cell.
TEST_F(RestIn1, FileOfAnotherRunStopsNamingTheRecord) {
  struct Case {
    const char* name;
    RestartSetup writer, reader;
    int wgroup, rgroup;  // group written (IGRPRSTOUT = 1), group read (RSTOVERRIDE = 1)
    std::string message;
  };
  RestartSetup kc3, kc4, four_cells, kb2, kb3;
  kc4.kc = 4;
  four_cells.rows = {"999999", "955559", "999999"};
  kb2.lists.kb = 2;
  kb2.lists.nsed = 1;
  kb3.lists.kb = 3;
  kb3.lists.nsed = 1;
  const Case cases[] = {
      {"three layers read with four", kc3, kc4, 0, 0,
       "  READ ERROR ON FILE RESTART.INP ERR 1004 L =     2\n RECORD 3 (UVEL OF THE LAYERS) OF "
       "CELL L = 2 (I,J = 2 2): VALUES ARE LEFT ON THE RECORD'S LAST LINE AFTER ITS 4 VALUES"},
      {"salinity in the file, not read", kc3, kc3, 1, 0,
       "  READ ERROR ON FILE RESTART.INP ERR 1001 L =     3\n RECORD 1 (HP, H1P, HWQSTEP, "
       "HWQSTEP0, BELV) OF CELL L = 3 (I,J = 3 2): VALUES ARE LEFT"},
      {"one cell more", four_cells, kc3, 0, 0,
       "  READ ERROR ON FILE RESTART.INP ERR 1031 L =     2\n RECORD 24 (QSUMCELL, QSUMLK OF THE "
       "LAYERS) OF CELL L = 2 (I,J = 2 2): VALUES ARE LEFT"},
      {"another bed", kb2, kb3, 6, 6,
       "  READ ERROR ON FILE RESTART.INP ERR 1019 L =     2\n RECORD 17 (SEDB OF THE BED LAYERS) "
       "OF CLASS 1 OF CELL L = 2 (I,J = 2 2): VALUES ARE LEFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.writer);
    fill_state();
    if (c.wgroup > 0) IGRPRSTOUT(c.wgroup) = 1;
    snapshot();
    make(c.reader);
    fill_state();
    if (c.rgroup > 0) RSTOVERRIDE(c.rgroup) = 1;
    expect_stop(c.message);
  }
  // A file that goes on after its last record.
  make(kc3);
  fill_state();
  quietly([] { RESTOUT(0); });
  write_file("restart.inp", out_file("RESTART.OUT") + "   0.1E+01\n");
  expect_stop(
      "  READ ERROR ON FILE RESTART.INP ERR 1031 L =     4\n RECORD 24 (QSUMCELL, QSUMLK "
      "OF THE LAYERS) OF CELL L = 4 (I,J = 4 2): THE FILE GOES ON AFTER THE LAST RECORD");
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// The closed basin of the example with its surface tilted 0.3 m from west to east, swinging
// as a seiche under the two-time-level loop: steps of 10 s, NPER periods of two steps from
// the start time [s], the restart switches of card C2.
class Seiche {
 public:
  Seiche(int nper, int start, int rstin) {
    testing::copy_example(dir_, "closed-basin");
    std::string inp = testing::read_file(dir_ / "KOVA.INP");
    const auto replace = [&](const std::string& from, const std::string& to) {
      const std::size_t p = inp.find(from);
      ASSERT_NE(p, std::string::npos) << from;
      inp.replace(p, from.size(), to);
    };
    replace("        0     0     0          -1          0",
            "        0     0     0           1          0");
    replace("       0      0     0 0   0   0      0    0   0 0    0",
            "       " + std::to_string(rstin) + "     -1     0 0   0   0      0    0   0 0    0");
    replace(
        "      1     96      0    0  0    0  0  0    1       1       0",
        "     " + std::to_string(nper) + "      2      0    0  0    0  0  0    1       1       0");
    replace("   86400.   0.  86400. 0.  0  0   0    0     0.   0.",
            "   1.   " + std::to_string(start) + ".  20. 0.  0  0   0    0     0.   0.");
    testing::write_file(dir_ / "KOVA.INP", inp);
    std::string dxdy = testing::read_file(dir_ / "DXDY.INP");
    for (const char* col : {"  2", "  3", "  4", "  5"}) {
      const std::string depth = col[2] == '2'   ? "5.15"
                                : col[2] == '3' ? "5.05"
                                : col[2] == '4' ? "4.95"
                                                : "4.85";
      for (std::size_t p = dxdy.find(std::string(col) + "  "); p != std::string::npos;
           p = dxdy.find(std::string("\n") + col + "  ", p + 1)) {
        const std::size_t at = dxdy.find("5.0 ", p);
        dxdy.replace(at, 3, depth);
      }
    }
    testing::write_file(dir_ / "DXDY.INP", dxdy);
  }
  void take_restart_of(const Seiche& earlier) const {
    std::filesystem::copy_file(earlier.dir_ / "#output/RESTART.OUT", dir_ / "restart.inp");
  }
  testing::RunResult run() const {
    testing::RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP"};
    o.cwd = dir_.path();
    o.timeout = 120.0;
    return testing::run_program(o);
  }
  // Surface potential g (HP + BELV) [m2/s2] and the four face flows [m3/s] of every cell,
  // from the end-of-run snapshot (two layers, no groups: eleven lines a cell).
  void final_state(std::vector<double>& p, std::vector<double>& q) const {
    const auto lines = testing::split_lines(testing::read_file(dir_ / "#output/RESTART.OUT"));
    for (std::size_t c = 0; 1 + 11 * c + 1 < lines.size() && c < 12; ++c) {
      std::istringstream r1(lines[1 + 11 * c]), r2(lines[2 + 11 * c]);
      double hp = 0, h1p = 0, hwq = 0, hwq0 = 0, belv = 0;
      r1 >> hp >> h1p >> hwq >> hwq0 >> belv;
      p.push_back(9.81 * (hp + belv));
      for (int k = 0; k < 4; ++k) {
        double v = 0;
        r2 >> v;
        q.push_back(v);
      }
    }
  }

 private:
  testing::TempDir dir_;
};

double largest(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// One run of 24 steps, and a run of 12 steps restarted for 12 more (the run end takes two
// steps beyond its periods): the surface and the face flows agree to what the snapshot keeps,
// carried through the restarted steps. The snapshot holds the depths in single precision, not
// the remainder the continuous run carries below their spacing: up to half a unit of a 10 m
// depth, 5e-7 m of a surface that swings by 0.1 m, which the flows of the restarted steps carry
// as a few 1e-5 of their largest value. (Over many more steps the 32-bit noise of the surface,
// a small difference of depth and bed, outgrows those digits in both runs alike.)
TEST(RestartRun, SeicheRestartedHalfWayEndsAsTheWholeRun) {
  const Seiche whole(11, 0, 0), first(5, 0, 0), second(5, 120, 1);
  for (const Seiche* s : {&whole, &first}) {
    const testing::RunResult r = s->run();
    ASSERT_EQ(r.code, 0) << r.out << r.err;
  }
  second.take_restart_of(first);
  const testing::RunResult r = second.run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("READING RESTART FILE: RESTART.INP"), std::string::npos) << r.out;

  std::vector<double> pw, qw, pr, qr;
  whole.final_state(pw, qw);
  second.final_state(pr, qr);
  ASSERT_EQ(pw.size(), 12u);
  ASSERT_EQ(pr.size(), 12u);
  ASSERT_EQ(qr.size(), qw.size());
  ASSERT_GT(largest(qw), 0.0) << "the basin swings";
  std::vector<double> dp, dq;
  for (std::size_t k = 0; k < pw.size(); ++k) dp.push_back(pw[k] - pr[k]);
  for (std::size_t k = 0; k < qw.size(); ++k) dq.push_back(qw[k] - qr[k]);
  EXPECT_LE(largest(dp), 1.0e-5 * largest(pw));
  EXPECT_LE(largest(dq), 3.0e-5 * largest(qw));
}

}  // namespace
}  // namespace kova
