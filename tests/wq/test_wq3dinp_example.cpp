// The water-quality start-up of the shipped wq-basin example, run with the program: the echo
// file against its golden copy, the time-series header, the two output files named on card
// C51, and every stop of bad control-file input: a message naming the file, the card or line
// and the value, on the console and in KOVALOG.OUT, a non-zero exit and no file made or
// removed in the project folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;
using testing::TempDir;

// One text replacement in one project file. WqProject::edit applies it, so a bad-input case can be
// written as plain data and carried out later on a fresh copy of the example.
struct Edit {
  // The file name is relative to the project folder. The text in from is matched against the
  // shipped file, so its spaces and line breaks count. An empty to deletes the text: the case
  // "zone map line missing" drops a whole line by including its line break in from.
  std::string file, from, to;
};

// A private copy of the example with the steps to change it, run the program on it and read back
// what it wrote. Edits and removals belong before run(), and output() after it, because the output
// files are read from disk at the moment of the call.
class WqProject {
 public:
  // The start-up alone: the example's time loop is switched off.
  WqProject() {
    // The copy has to come first, since the edit below works on a file inside it.
    testing::copy_example(dir_, "wq-basin");
    // The fourth value goes from 1 to -1 and one leading blank is given up for the minus sign, so
    // the columns after it stay in place. The same value set to 1 or 0 in test_wq_basin_runs.cpp
    // runs one of the two time loops.
    edit({"KOVA.INP", "        0     0     0           1          0",
          "        0     0     0          -1          0"});
  }

  // Edits of the same file build on each other: the second one searches the text that the first
  // one left.
  void edit(const Edit& e) { testing::replace_once(dir_ / e.file, e.from, e.to); }
  // fs::remove returns false for a name that does not exist and does not throw, so a misspelled
  // name shows up later, as a run that does not stop with the expected message.
  void remove(const std::string& file) { fs::remove(dir_ / file); }
  std::string path(const std::string& file) const { return dir_ / file; }

  RunResult run() const { return testing::run_kova(dir_, 120.0); }
  // The number sign is part of the output folder's name, and the name passed in is relative to
  // that folder.
  std::string output(const std::string& name) const {
    return testing::read_file(dir_ / ("#output/" + name));
  }
  // The files of the project folder itself (the output folder left out).
  std::map<std::string, std::uintmax_t> project_files() const {
    // One number is kept for each name, so two of these maps are equal when they hold the same
    // names with the same numbers. That lets a single comparison find a file that was added or
    // removed.
    return testing::project_files(dir_.path());
  }

 private:
  TempDir dir_;
};

// Reads from the source tree, not from the project copy, so a run cannot change what it is
// compared with. Besides expected output it also supplies an input file, the fixed-layout control
// file of the second test.
std::string golden(const std::string& name) {
  return testing::read_file(std::string(KOVA_SOURCE_DIR) + "/tests/fixtures/wq/" + name);
}

TEST(WqBasinExample, StartsUpAndEchoesTheControlFileAsTheGoldenCopy) {
  WqProject p;
  // Taken after the constructor has edited KOVA.INP, so that change is already in the map and does
  // not count as a difference made by the run.
  const std::map<std::string, std::uintmax_t> before = p.project_files();
  const RunResult r = p.run();
  // The exit code is worth checking when the program ended by itself, so this comes first and
  // stops the test otherwise. The captured output is added to the failure text, as the child's
  // messages would not be seen elsewhere.
  ASSERT_TRUE(r.exited) << r.out << r.err;
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // Messages give the control file's name in capitals, while the file in the project folder is
  // wq3dwc.inp. Expected texts need the capitals and edits need the lower-case name.
  EXPECT_NE(r.out.find("WQ: READING WQ3DWC.INP - MAIN WATER QUALITY CONTROL FILE\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(" WQ: MACALGMP.INP\n"), std::string::npos);
  EXPECT_NE(r.out.find(" WQ: KINETICS.INP\n"), std::string::npos);
  // The whole echo file is compared, blanks and line breaks included, so a change to the echo's
  // format needs a new golden copy too.
  EXPECT_EQ(p.output("WQ3D.OUT"), golden("wq-basin.WQ3D.OUT"));
  // Equality with the heading proves that no series line was written, as the time loop is off. A
  // full day adds 184 lines below this heading.
  EXPECT_EQ(p.output("WQWCTS.OUT"),
            "C   I    J    K    TIME       CHC        DOC        NHX        DOX\n");
  // Just the two heading lines: without time steps there is no concentration to report.
  EXPECT_EQ(p.output("WQNEGCONC.LOG"),
            "* NEGATIVE CONCENTRATION OCCURS:\nNAME    ITNWQ    L    I    J    K       CONC\n");
  // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
  // test for a prefix. A plain find would also accept the text further down.
  EXPECT_EQ(p.output("WQRSTHDR.OUT").rfind("    L    K          BC          BD", 0), 0u);
  // The line break in the searched text pins MAC as the last column of its line.
  EXPECT_NE(p.output("WQRSTHDR.OUT").find("FCB\t\t\tCO2\t\t\tMAC\n"), std::string::npos);
  // The "0run" marker comes and goes; nothing else appears or goes in the project folder.
  EXPECT_EQ(p.project_files(), before);
}

// The same control file in the fixed layout: heading lines in place of the comment lines.
TEST(WqBasinExample, FixedLayoutTwinStartsUpAndEchoesItsGoldenCopy) {
  WqProject p;
  // Replaces the control file of the copied example. The switched-off time loop is kept, since
  // that edit is in KOVA.INP.
  testing::write_file(p.path("wq3dwc.inp"), golden("wq3dwc.fixed.inp"));
  const RunResult r = p.run();
  ASSERT_TRUE(r.exited) << r.out << r.err;
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(p.output("WQ3D.OUT"), golden("wq-basin-fixed.WQ3D.OUT"));
  EXPECT_EQ(p.output("WQWCTS.OUT"),
            "C   I    J    K    TIME       CHC        DOC        NHX        DOX\n");
}

// One row of the table of bad inputs: how to spoil the example and what the program must say about
// it. A new kind of stop needs a new row and no new test code.
struct StopCase {
  const char* what;
  // Applied in order. The list is empty where the missing file alone is the error.
  std::vector<Edit> edits;
  const char* missing;  // a file removed from the project, or null
  // Searched for as a part of the output, so it may end in the middle of a line, but its line
  // breaks and leading blanks must match exactly.
  const char* message;
};

// This and the constants below quote lines of the shipped control file and serve as the from text
// of edits, so they must follow that file to the blank. Here value 1 is the kinetics option, value
// 2 the constituent count, value 3 the zone limit NWQZ and value 5 NWQTEMP.
const char* const kC02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";
// Value 8 is the reaeration formula IWQKA: 7 is refused because option 1 takes 0 to 5.
const char* const kC03 = "  4  0  2  0  0  0  0  1  0";
// Value 1 is the zone count IWQZ, which may not exceed the 2 of NWQZ on card C02. Value 3 is the
// restart switch IWQORST.
const char* const kC04 = "  2  1  1  1  1  0  0  5";
// Value 7 is DOCOMPSW and value 8 the diurnal interval. The day has 96 steps, 4 an hour, and an
// interval of 1.0 makes 4 steps, so 0.1 makes 0.4 of a step, which becomes NDIURDO = 0 and is
// refused.
const char* const kC05 = "  0  0  0  0  0  0  0  1.0  1";
// Value 1 is the number of time-series locations, and values 5 to 8 are the binary output
// switches, of which the first is ISWQAVG.
const char* const kC06 = "  2  0.0  1.0  0.0417  0  0  0  0";
// Holds the 13 values the card needs; the short-line case leaves two.
const char* const kC08 = "  0.1 0.017 1.0 0.15 0.0 50.0 50.0 50.0 1.0 1.0 1.0 1.0 0.5";
const char* const kC46 = "  0.0 0.0 0.0 0.0 0.0 -1.0 1.065";
// The line starts with I, J, layer and series number. The three point-source cases spoil the cell,
// the layer and the series in turn: I = 9, K = 3 with KC = 2, and series 4 where 0 to 1 is
// allowed.
const char* const kPs1 = "  3 3 1 0 0.5 0.1 0.0 0.0 0.0 0.0 1.0";
// A file name from card C51, replaced without touching the rest of its line. With IWQORST at 0 the
// name None is refused, while NONE in capitals is accepted in test_wq_basin_runs.cpp.
const char* const kRst = "WQRSTHDR.OUT";
const char* const kNeg = "WQNEGCONC.LOG";
const char* const kWc = "wq3dwc.inp";

std::vector<StopCase> stop_cases() {
  // Some rows need values that pass one check to reach another. The nitrogen split 1.0 + 0.0 + 0.5
  // - 0.5 sums to 1, so the sign check is what stops it. The four counts of card C30 are south,
  // west, east and north. Each boundary-cell row sets one of them to 1 and inserts a matching cell
  // line ahead of the level 1 heading, because the mismatch with KOVA.INP is reported for a cell
  // that has been read.
  return {
      {"kinetics option",
       {{kWc, kC02, "  5  21  2  2  60  2  21  0  1  0  0  3600.0  0"}},
       nullptr,
       "BAD KINETICS OPTION\n ON CARD C02 OF WQ3DWC.INP"},
      {"unreadable value the pre-scan reads",
       {{kWc, kC03, "  4  0  2  X  0  0  0  1  0"}},
       nullptr,
       "READ ERROR FROM FILE WQ3DWC.INP ON CARD C03: VALUE 4 DOES NOT READ AS A NUMBER\n LINE 16 "
       "OF WQ3DWC.INP:   4  0  2  X"},
      {"unreadable value",
       {{kWc, "  300.0 40.0", "  300.0 4O.0"}},
       nullptr,
       "READ ERROR\n ON CARD C09 OF WQ3DWC.INP\n LINE 41 OF WQ3DWC.INP:   300.0 4O.0"},
      {"daylight fraction above 1",
       {{kWc, "  300.0 40.0 0.5 0.7", "  300.0 40.0 1.5 0.7"}},
       nullptr,
       "FD = 1.5 LIES OUTSIDE 0..1 (FRACTION OF THE DAY WITH DAYLIGHT)\n ON CARD C09"},
      {"daylight fraction not a number",
       {{kWc, "  300.0 40.0 0.5 0.7", "  300.0 40.0 nan 0.7"}},
       nullptr,
       "READ ERROR\n ON CARD C09 OF WQ3DWC.INP"},
      {"negative growth rate",
       {{kWc, "  2.0 2.0 2.0 1.0 0.05", "  2.0 -2.0 2.0 1.0 0.05"}},
       nullptr,
       "PMD = -2.0 IS NEGATIVE\n ON CARD C44 OF WQ3DWC.INP"},
      {"negative light extinction",
       {{kWc, "0.1 0.05 0.45", "0.1 0.05 -0.45"}},
       nullptr,
       "EXTBASE = -0.45 IS NEGATIVE\n ON CARD C44"},
      // A split of an element among its pools that misses 1, or gives a pool a negative share,
      // makes mass at every step; so does a negative rate.
      {"carbon split summing to 2.3",
       {{kWc, "  0.35 0.55 0.1 0.1 0.1 0.1", "  1.35 0.85 0.1 0.1 0.1 0.1"}},
       nullptr,
       "ERROR!! FCRP+FCLP+FCDP SHOULD BE 1\n ON CARD C13 OF WQ3DWC.INP\n LINE 54 OF WQ3DWC.INP: "
       "  1.35 0.85 0.1"},
      {"phosphorus split summing to 0.5",
       {{kWc, "  0.1 0.2 0.5 0.20005 0.0", "  0.1 0.2 0.1 0.1 0.0"}},
       nullptr,
       "ERROR!! FPRP+FPLP+FPDP+FPIP SHOULD BE 1\n ON CARD C17 OF WQ3DWC.INP\n LINE 68 OF "
       "WQ3DWC.INP:   0.1 0.2 0.1 0.1 0.0"},
      {"nitrogen split with a negative share",
       {{kWc, "  0.15 0.325 0.5 0.025 0.0 0.0 0.0 0.0 0.0 0.0",
         "  1.0 0.0 0.5 -0.5 0.0 0.0 0.0 0.0 0.0 0.0"}},
       nullptr,
       "ERROR!! FNRP+FNLP+FNDP+FNIP: A FRACTION IS BELOW 0 (1.0, 0.0, 0.5, -0.5)\n ON CARD C21 OF "
       "WQ3DWC.INP\n LINE 82 OF WQ3DWC.INP:   1.0 0.0 0.5 -0.5"},
      {"negative nitrification rate",
       {{kWc, "  0.933 0.07 1.0 1.0", "  0.933 -0.5 1.0 1.0"}},
       nullptr,
       "NITM = -0.5 IS NEGATIVE\n ON CARD C24 OF WQ3DWC.INP\n LINE 92 OF WQ3DWC.INP:   0.933 -0.5"},
      {"negative nitrification half-saturation",
       {{kWc, "  0.933 0.07 1.0 1.0", "  0.933 0.07 1.0 -1.0"}},
       nullptr,
       "KHNITN = -1.0 IS NEGATIVE\n ON CARD C24 OF WQ3DWC.INP"},
      {"reaeration formula",
       {{kWc, kC03, "  4  0  2  0  0  0  0  7  0"}},
       nullptr,
       "IWQKA = 7 IS NOT A REAERATION FORMULA OF KINETICS OPTION 1 (0 TO 5)\n ON CARD C03"},
      {"zones",
       {{kWc, kC04, "  3  1  1  1  1  0  0  5"}},
       nullptr,
       "ERROR!! IWQZ SHOULD BE <= NWQZ: IWQZ = 3 ZONES, NWQZ = 2 (CARD C02 VALUE 3)\n ON CARD C04 "
       "OF WQ3DWC.INP\n LINE 19 OF WQ3DWC.INP:   3  1"},
      {"diurnal interval",
       {{kWc, kC05, "  0  0  0  0  0  0  1  0.1  1"}},
       nullptr,
       "NDIURDO = 0 STEPS: THE DIURNAL OUTPUT INTERVAL MUST BE AT LEAST ONE STEP\n ON CARD C05"},
      {"component switch",
       {{kWc, kC05, "  0  0  0  0  0  0  3  1.0  1"}},
       nullptr,
       "DOCOMPSW = 3 IS ABOVE 2"},
      {"binary switch",
       {{kWc, kC06, "  2  0.0  1.0  0.0417  3  0  0  0"}},
       nullptr,
       "ISWQAVG = 3 IS ABOVE 2: THE BINARY WRITER HAS NO HEADER FOR IT\n ON CARD C06"},
      {"time-series location",
       {{kWc, "  5    4  1 0 0 0", "  6    4  1 0 0 0"}},
       nullptr,
       "ERROR!! INVALID (I,J): TIME-SERIES LOCATION\n I,J,M = 6 4 2\n ON CARD C06"},
      {"short C08 line",
       {{kWc, kC08, "  0.1 0.017"}},
       nullptr,
       "THE LINE HOLDS 2 VALUES, NOT THE 13 OF THE CARD\n ON CARD C08 OF WQ3DWC.INP"},
      // The pre-scan passes nine lines after the card's second id line, the reader the comment
      // lines and six text lines: one more comment line makes them read different lines.
      {"series count unlike the pre-scan",
       {{kWc, "#\n#\n#\n BC BD", "#\n#\n#\n#\n BC BD"},
        {kWc, " ---\n  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nC30",
         " 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
         "0\nC30"}},
       nullptr,
       "NWQCSER(1) = 0 DIFFERS FROM 2 READ BY THE PRE-SCAN\n ON CARD C29"},
      {"constituent count",
       {{kWc, kC02, "  1  20  2  2  60  2  20  0  1  0  0  3600.0  0"}},
       nullptr,
       "NWQCONST = 20 IS NEITHER 21 NOR 22\n ON CARD C02"},
      {"temperature table",
       {{kWc, kC02, "  1  21  2  2  0  2  21  0  1  0  0  3600.0  0"}},
       nullptr,
       "NWQTEMP = 0 LEAVES THE TEMPERATURE TABLES EMPTY\n ON CARD C02"},
      {"option 4 cell count",
       {{kWc, kC02, "  4  21  2  2  60  2  21  0  1  0  0  3600.0  0"}},
       nullptr,
       "WQC4V4 x WQC4V5 = 1.0 MUST EQUAL THE LA - 1 = 12 WATER CELLS OF OPTION 4\n ON CARD C04"},
      {"loads on missing volume sources",
       {{kWc, kC05, "  0  0  0  0  2  0  0  1.0  1"}},
       nullptr,
       "IWQPS = 2 EXCEEDS THE NQSIJ = 0 VOLUME SOURCES THAT CARRY THE LOADS OF IWQPSOPT 2\n ON "
       "CARD C48"},
      {"end of file inside the last card",
       {{kWc, " NEGATIVE CONCENTRATIONS                    WQNEGCONC.LOG\n", ""}},
       nullptr,
       "UNEXPECTED END OF FILE\n ON CARD C51 OF WQ3DWC.INP"},
      {"boundary count",
       {{kWc, "  0 0 0 0\nC31", "  2 0 0 0\nC31"}},
       nullptr,
       "ERROR!! NWQOBS SHOULD <= NBBSM\n ON CARD C30"},
      {"south boundary cell unlike KOVA.INP",
       {{kWc, "  0 0 0 0\nC31", "  1 0 0 0\nC31"},
        {kWc, "C32 SOUTH LEVEL 1",
         "  2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nC32 SOUTH LEVEL 1"}},
       nullptr,
       "  WQ: SOUTH OBC: MISS MATCH BETWEEN NCBS & NWQOBS\n ON CARD C31"},
      {"west boundary cell unlike KOVA.INP",
       {{kWc, "  0 0 0 0\nC31", "  0 1 0 0\nC31"},
        {kWc, "C35 WEST LEVEL 1",
         "  2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nC35 WEST LEVEL 1"}},
       nullptr,
       "  WQ: WST OBC: MISS MATCH BETWEEN NCBW & NWQOBW\n ON CARD C34"},
      {"east boundary cell unlike KOVA.INP",
       {{kWc, "  0 0 0 0\nC31", "  0 0 1 0\nC31"},
        {kWc, "C38 EAST LEVEL 1",
         "  5 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nC38 EAST LEVEL 1"}},
       nullptr,
       "  WQ: EAST OBC: MISS MATCH BETWEEN NCBE & NWQOBE\n ON CARD C37"},
      {"north boundary cell unlike KOVA.INP",
       {{kWc, "  0 0 0 0\nC31", "  0 0 0 1\nC31"},
        {kWc, "C41 NORTH LEVEL 1",
         "  2 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nC41 NORTH LEVEL 1"}},
       nullptr,
       "  WQ: NORTH OBC: MISS MATCH BETWEEN NCBN & NWQOBN\n ON CARD C40"},
      {"benthic oxygen base",
       {{kWc, kC46, "  0.0 0.0 0.0 0.0 0.0 -1.0 0.0"}},
       nullptr,
       "WQCARDV7 = 0.0: THE TEMPERATURE BASE OF THE BENTHIC OXYGEN FLUX MUST BE ABOVE 0\n ON "
       "CARD C46"},
      {"negative carbon-to-phosphorus constant",
       {{kWc, "200.0 42.0 85.0 200.0", "200.0 42.0 -85.0 200.0"}},
       nullptr,
       "GIVE NO POSITIVE CARBON-TO-PHOSPHORUS RATIO FOR EVERY PHOSPHATE"},
      {"carbon-to-phosphorus ratio without a floor",
       {{kWc, "200.0 42.0 85.0 200.0", "200.0 0.0 85.0 200.0"}},
       nullptr,
       "(CPPRM1,CPPRM2,CPPRM3) = 0.0 85.0 200.0 GIVE NO POSITIVE"},
      {"point source off the grid",
       {{kWc, kPs1, "  9 3 1 0 0.5 0.1 0.0 0.0 0.0 0.0 1.0"}},
       nullptr,
       "ERROR!! INVALID (I,J) IN FILE WQ3DWC.INP FOR PSL\n ON CARD C48"},
      {"point-source layer",
       {{kWc, kPs1, "  3 3 3 0 0.5 0.1 0.0 0.0 0.0 0.0 1.0"}},
       nullptr,
       "POINT SOURCE 1: LAYER K = 3 IS ABOVE KC = 2\n ON CARD C48"},
      {"point-source series",
       {{kWc, kPs1, "  3 3 1 4 0.5 0.1 0.0 0.0 0.0 0.0 1.0"}},
       nullptr,
       "POINT SOURCE 1: SERIES 4 IS NOT 0 TO 1\n ON CARD C48"},
      {"restart name 'None'",
       {{kWc, kRst, "None"}, {kWc, "  2  1  1  1", "  2  1  0  1"}},
       nullptr,
       "ERROR!! INVALID IWQORST/RSTOFN\n ON CARD C51"},
      {"restart name with a path",
       {{kWc, kRst, "../x"}},
       nullptr,
       "RSTOFN = '../x' IS NOT A BARE FILE NAME FOR THE OUTPUT FOLDER\n ON CARD C51"},
      {"log name with a folder",
       {{kWc, kNeg, "a/b"}},
       nullptr,
       "NCOFN = 'a/b' IS NOT A BARE FILE NAME FOR THE OUTPUT FOLDER\n ON CARD C51"},
      {"the control file as the log",
       {{kWc, kNeg, "../wq3dwc.inp"}},
       nullptr,
       "NCOFN = '../wq3dwc.inp' IS NOT A BARE FILE NAME"},
      {"called-for file missing",
       {},
       "wqbenflx.inp",
       "BENFN = 'wqbenflx.inp': THE FILE ITS SWITCH CALLS FOR IS NOT FOUND\n ON CARD C51"},
      {"called-for file named NONE",
       {{kWc, "wqbenflx.inp", "NONE"}},
       nullptr,
       "BENFN = 'NONE': THE FILE ITS SWITCH CALLS FOR IS NOT FOUND"},
      {"macroalgae map missing", {}, "macalgmp.inp", "INPUT FILE NOT FOUND: MACALGMP.INP"},
      {"kinetics file missing", {}, "kinetics.inp", "INPUT FILE NOT FOUND: KINETICS.INP"},
      {"kinetics zone",
       {{"kinetics.inp", "  2 0 2.0", "  3 0 2.0"}},
       nullptr,
       "ZONE 3 IS NOT 1 TO IWQZ = 2\n IN FILE KINETICS.INP"},
      {"kinetics formula",
       {{"kinetics.inp", "  2 0 2.0", "  2 6 2.0"}},
       nullptr,
       "IWQKA = 6 IS NOT A REAERATION FORMULA OF KINETICS OPTION 1"},
      {"zone map duplicate",
       {{"wqwcmap.inp", "   2   2   2     1\n", "   2   2   1     1\n"}},
       nullptr,
       "CELL (I,J,K) = (2,2,1) IS MAPPED TWICE\n IN FILE WQWCMAP.INP"},
      {"zone map line missing",
       {{"wqwcmap.inp", "   5   4   2     2\n", ""}},
       nullptr,
       "ERROR!! NUMBER OF LINES IN FILE WQWCMAP.INP =\\ (LA-1)"},
      {"zone map zone",
       {{"wqwcmap.inp", "   5   4   2     2", "   5   4   2     3"}},
       nullptr,
       "ZONE 3 IS NOT 1 TO IWQZ = 2\n IN FILE WQWCMAP.INP"},
      {"zone map layer",
       {{"wqwcmap.inp", "   5   4   2     2", "   5   4   3     2"}},
       nullptr,
       "LAYER K = 3 IS NOT 1 TO KC\n IN FILE WQWCMAP.INP"},
      {"zone map cell",
       {{"wqwcmap.inp", "   5   4   2     2", "   1   4   2     2"}},
       nullptr,
       "ERROR!! INVALID (I,J) IN FILE WQWCMAP.INP"},
      {"benthic map mud",
       {{"wqbenmap.inp", "    2    2   35.0", "    2    2  135.0"}},
       nullptr,
       "MUD = 135.0 PERCENT IS NOT 0 TO 100\n IN FILE WQBENMAP.INP"},
      {"benthic map zone",
       {{"wqbenmap.inp", "    2    2   35.0     1", "    2    2   35.0     2"}},
       nullptr,
       "ZONE 2 IS NOT 1 TO NWQBEN = 1\n IN FILE WQBENMAP.INP"},
      {"benthic map duplicate",
       {{"wqbenmap.inp", "    3    2   35.0", "    2    2   35.0"}},
       nullptr,
       "CELL (I,J) = (2,2) IS MAPPED TWICE\n IN FILE WQBENMAP.INP"},
      {"macroalgae cell",
       {{"macalgmp.inp", "  4 2 1.0", "  1 2 1.0"}},
       nullptr,
       "ERROR!! INVALID (I,J) IN FILE MACALGMP.INP"},
  };
}

TEST(WqBasinExample, BadControlInputStopsNamingFileCardAndLine) {
  for (const StopCase& c : stop_cases()) {
    // Adds the case's name to the failures reported inside this pass of the loop; without it they
    // would all point to the same lines.
    SCOPED_TRACE(c.what);
    // A new project for each case, so the damage done by one does not reach the next.
    WqProject p;
    for (const Edit& e : c.edits) p.edit(e);
    if (c.missing != nullptr) p.remove(c.missing);
    // A fatal failure inside a helper returns from that helper alone and the loop would run on
    // with a half-prepared project. The leading colons are needed because testing by itself means
    // kova::testing here.
    if (::testing::Test::HasFatalFailure()) return;
    // Taken after the edits and the removal, so that the comparison at the end sees just what the
    // run did.
    const std::map<std::string, std::uintmax_t> before = p.project_files();
    const RunResult r = p.run();
    // Checked ahead of the exit, so that a hanging program is reported as a time-out and not as a
    // missing exit.
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.out << r.err;
    // The code must be exactly 1, not merely non-zero. From here on the checks are not fatal, so
    // one pass can report a wrong code, a wrong message and a changed folder together.
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    // The message has to be on standard output; text on standard error is printed with a failure
    // but does not satisfy the check.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out << r.err;
    // The log must hold the same text with the same line breaks, so a message sent to the console
    // alone fails here.
    EXPECT_NE(p.output("KOVALOG.OUT").find(c.message), std::string::npos);
    std::map<std::string, std::uintmax_t> after = p.project_files();
    // A stopped run may leave this marker behind, unlike the normal run above, which is compared
    // without this step. Erasing a name that is not in the map does nothing, so both outcomes
    // pass.
    after.erase("0run");
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace kova
