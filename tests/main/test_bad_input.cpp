// Bad input in a shipped example, run with the program: every series number or table index
// that selects something the run has not got, every value no water body has and every line
// with bytes a terminal cannot show stops the run with a message naming the file or card,
// the row or line and the value, and a non-zero exit; never a crash or a run on garbage.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova {
namespace {

using testing::RunResult;
using testing::TempDir;

// One change of a project file: the text from (which must stand there exactly once) becomes
// to.
struct Edit {
  std::string file, from, to;
};

// A file written into the project, whole.
struct Extra {
  std::string file, text;
};

class BadProject {
 public:
  explicit BadProject(const std::string& example) { testing::copy_example(dir_, example); }

  void edit(const Edit& e) { testing::replace_once(dir_ / e.file, e.from, e.to); }
  void file(const Extra& x) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / x.file).parent_path());
    testing::write_file(dir_ / x.file, x.text);
  }

  RunResult run() const { return testing::run_kova(dir_, 120.0); }
  // The files of the project folder outside #output, each with its size.
  std::map<std::string, std::uintmax_t> project_files() const {
    return testing::project_files(dir_.path());
  }
  std::string path() const { return dir_.path(); }
  std::string log() const { return testing::read_file(dir_ / "#output/KOVALOG.OUT"); }

 private:
  TempDir dir_;
};

// The run stopped through the fatal stop with the message on the console and in the log.
void expect_stopped(const BadProject& p, const RunResult& r, const std::string& message) {
  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.out << r.err;
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out << r.err;
  EXPECT_NE(p.log().find(message), std::string::npos) << p.log();
}

struct Case {
  const char* what;
  const char* example;
  std::vector<Edit> edits;
  std::vector<Extra> extras;
  const char* message;
};

// Each case stops with its message, and the project folder outside #output is left as it was:
// no run marker, no file made, changed in size or taken away.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BadProject p(c.example);
    for (const Edit& e : c.edits) p.edit(e);
    for (const Extra& x : c.extras) p.file(x);
    if (::testing::Test::HasFatalFailure()) return;
    const std::map<std::string, std::uintmax_t> before = p.project_files();
    expect_stopped(p, p.run(), c.message);
    EXPECT_EQ(p.project_files(), before);
  }
}

std::string header(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += "C HEADER LINE " + std::to_string(k) + "\n";
  return s;
}

// The grid positions of the open basin's water cells, as its DXDY.INP lists them.
std::vector<std::pair<int, int>> open_basin_cells() {
  std::vector<std::pair<int, int>> cells;
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 9; ++i) cells.emplace_back(i, j);
  return cells;
}

// GWMAP.INP of the open basin: every cell on groundwater series 1, the first on series.
std::string gwmap(int first_series) {
  std::string s = header(10);
  bool first = true;
  for (const auto& [i, j] : open_basin_cells()) {
    s += std::to_string(i) + " " + std::to_string(j) + " " +
         std::to_string(first ? first_series : 1) + " 1.0\n";
    first = false;
  }
  return s;
}

const char* const kOpenBasinC23 = "        1      0     1     1      1    0      0        0";

// Both faults the fuzzing found: a concentration boundary series below 0 (west side of the
// layered channel) read the series table outside its bounds in the transport step.
TEST(BadInput, ConcentrationBoundarySeriesOfEverySideIsCheckedWhenRead) {
  const std::string west = "     2   2   10    0    0    0    0    0    0    0";
  std::vector<Case> cases;
  for (const char* value : {"-1", "1", "2", "-999999"}) {
    const std::string row =
        "     2   2   10    0 " + std::string(value) + "    0    0    0    0    0";
    cases.push_back({"temperature series", "channel-transport", {{"KOVA.INP", west, row}}, {}, ""});
  }
  const char* messages[] = {
      "ROW 1: THE TEMPERATURE SERIES -1 IS NOT 0 (NONE) OR ONE OF THE 0 SERIES OF TSER.INP\n"
      " ON CARD C52 OF KOVA.INP",
      "ROW 1: THE TEMPERATURE SERIES 1 IS NOT 0 (NONE) OR ONE OF THE 0 SERIES OF TSER.INP",
      "ROW 1: THE TEMPERATURE SERIES 2 IS NOT 0 (NONE)",
      "ROW 1: THE TEMPERATURE SERIES -999999 IS NOT 0 (NONE)"};
  for (std::size_t k = 0; k < cases.size(); ++k) cases[k].message = messages[k];
  // The toxic value of the second west row stands for every toxic class.
  cases.push_back({"toxic series of the second row",
                   "channel-transport",
                   {{"KOVA.INP", "     2   3   10    0    0    0    0    0    0    0",
                     "     2   3   10    0    0    0    0    3    0    0"}},
                   {},
                   "ROW 2: THE TOXIC SERIES 3 IS NOT 0 (NONE) OR ONE OF THE 0 SERIES OF "
                   "TXSER.INP\n ON CARD C52 OF KOVA.INP"});
  run_cases(cases);
}

// The device example's class with series 2 and no vegetation series read VEGSERNOW1(2).
TEST(BadInput, VegetationClassSeriesIsCheckedWithoutAnySeriesFile) {
  run_cases({{"class series 0 -> 2",
              "device",
              {{"VEGE.INP", "  1  0  0.  0.01", "  1  2  0.  0.01"}},
              {},
              "VEGE.INP: CLASS RECORD 1: THE VEGETATION SERIES 2 IS NOT 0 (NONE) OR ONE OF THE "
              "NVEGSERPTS = 0 SERIES OF VEGSER.INP\n LINE 14 OF VEGE.INP:   1  2  0.  0.01"}});
}

// Every kind of series number or table index that a card or side file gives, one row per
// kind: each names its card or file, the row and the value.
TEST(BadInput, EverySeriesNumberAndTableIndexNamesWhatItSelects) {
  run_cases({
      {"elevation series of an open-boundary cell",
       "open-basin",
       {{"KOVA.INP", "    2 3  0  0  1\n", "    2 3  0  0  2\n"}},
       {},
       "ELEVATION SERIES NUMBER 2 LIES OUTSIDE 0..1 IN ROW 2\n ON CARD C19 OF KOVA.INP"},
      {"harmonic series of an open-boundary cell",
       "tidal-channel",
       {{"KOVA.INP", "    2 2  0  1  0\n", "    2 2  0  2  0\n"}},
       {},
       "HARMONIC SERIES NUMBER 2 LIES OUTSIDE 0..1 (NOBCHSER, CARD C16 VALUE 5) IN ROW 1\n"
       " ON CARD C19"},
      {"flow series of a volume source",
       "open-basin",
       {{"KOVA.INP", "     9   3    0.0     0     0    1", "     9   3    0.0     0     0    3"}},
       {},
       "ROW 1: THE FLOW SERIES 3 IS NOT 0 (NONE) OR ONE OF THE NFLOWSER = 1 SERIES\n"
       " ON CARD C24 OF KOVA.INP"},
      {"concentration series of a volume source",
       "channel-transport",
       {{"KOVA.INP", "    17   2    1.0     0     0    0     0",
         "    17   2    1.0     0     0    0     2"}},
       {},
       "ROW 1: THE CONCENTRATION SERIES 2 IS NOT 0 (NONE) OR ONE OF THE CSERCOUNT(1) = 0 SERIES\n"
       " ON CARD C24 OF KOVA.INP"},
      {"rating table of a structure",
       "open-basin",
       {{"KOVA.INP", "     6   3   0   0    -1      1", "     6   3   0   0    -1      2"}},
       {},
       "ROW 1: THE RATING TABLE 2 IS NOT ONE OF THE NCTLTAB = 1 TABLES OF QCTL.INP\n"
       " ON CARD C32 OF KOVA.INP"},
      {"flow series of a jet",
       "open-basin",
       {{"KOVA.INP", kOpenBasinC23, "        1      1     1     1      1    0      0        0"},
        {"KOVA.INP",
         "C27  N  TYPE  I   J   K  NPORT  V7   V8    ZPORT  VANG  HANG  DIAM  CFRD  TOL\n",
         "C27  N  TYPE  I   J   K  NPORT  V7   V8    ZPORT  VANG  HANG  DIAM  CFRD  TOL\n"
         "     1   1    5   3   1    1    0    0     0.     0.    0.   0.1   2.    0.001\n"},
        {"KOVA.INP", "C28  N  OPT  ITMAX  ENTR  OPT4  NUPDT  IOUT  NZ  IDIAG  IW  JW  KW\n",
         "C28  N  OPT  ITMAX  ENTR  OPT4  NUPDT  IOUT  NZ  IDIAG  IW  JW  KW\n"
         "     1   0    0      0     0     0      0    0   0      0   0   0\n"},
        {"KOVA.INP", "C29  N  QCONST  NQSER  NQWR  SAL  TEM  DYE  SFL  TOX  SED  SND\n",
         "C29  N  QCONST  NQSER  NQWR  SAL  TEM  DYE  SFL  TOX  SED  SND\n"
         "     1   0.5      2      0     0    0    0    0    0    0    0\n"},
        {"KOVA.INP", "C30  SAL   TEM   DYE   SFL\n",
         "C30  SAL   TEM   DYE   SFL\n   0. 0. 0. 0.\n"},
        {"KOVA.INP", "C31  SED  SND\n", "C31  SED  SND\n\n"}},
       {},
       "ROW 1: THE FLOW SERIES 2 IS NOT 0 (NONE) OR ONE OF THE NFLOWSER = 1 SERIES\n"
       " ON CARD C29 OF KOVA.INP"},
      {"series of a withdrawal/return pair",
       "open-basin",
       {{"KOVA.INP", kOpenBasinC23, "        1      0     1     1      1    1      0        0"},
        {"KOVA.INP", "C33  IW  JW  KW  IR  JR  KR  QCONST  NQWR  IMOM  V10  V11  V12  V13\n",
         "C33  IW  JW  KW  IR  JR  KR  QCONST  NQWR  IMOM  V10  V11  V12  V13\n"
         "      5   3   1   7   3   1   0.5      1     0     0    0    0    0\n"},
        {"KOVA.INP", "C34  SAL   TEM   DYE   SFL\n",
         "C34  SAL   TEM   DYE   SFL\n   0. 0. 0. 0.\n"},
        {"KOVA.INP", "C35  SED  SND\n", "C35  SED  SND\n\n"}},
       {},
       "ROW 1: THE WITHDRAWAL/RETURN SERIES 1 IS NOT 0 (NONE) OR ONE OF THE NWRSER = 0 SERIES\n"
       " ON CARD C33 OF KOVA.INP"},
      {"groundwater series of a cell",
       "open-basin",
       {{"KOVA.INP", "        0     0     0  0    0    0 0",
         "        0     0     0  2    0    0 0"}},
       {{"GWSER.INP", header(14) + "1\n2 1.0 0.0 1.0 0.0\n0.0 0.0 0 0 0 0\n1.0E6 0.0 0 0 0 0\n"},
        {"GWMAP.INP", gwmap(2)}},
       "GWMAP.INP: RECORD 1: GROUNDWATER SERIES 2 IS NOT ONE OF THE NGWATSER = 1 SERIES OF "
       "GWSER.INP\n LINE 11 OF GWMAP.INP: 2 2 2 1.0"},
      {"vegetation class of a cell",
       "device",
       {{"DXDY.INP", "-10.000000  0.0000  91", "-10.000000  0.0000  5"}},
       {},
       "DXDY.INP: CELL I,J = 16 2: THE VEGETATION CLASS 5 IS NOT 0 (NONE) OR ONE OF THE "
       "NVEGSER = 1 CLASSES OF VEGE.INP"},
      {"device type of a cell",
       "device",
       {{"DXDY.INP", "-10.000000  0.0000  91", "-10.000000  0.0000  92"}},
       {},
       "MHK.INP: DEVICE TYPE 2 NOT DEFINED"},
  });
}

// Values no water body has stop naming the file and the line: a number that is not finite
// anywhere, a cell of no size, a dry start cell, a roughness below 0.
TEST(BadInput, ValuesNoWaterBodyHasStopNamingFileAndLine) {
  const std::string cell3 = "  3  2   100.0   100.0   4.714   -4.714   0.02";
  run_cases({
      {"a mistyped corner that spans the fetch rays past any grid",
       "wind-waves",
       {{"corners.inp", "  5  2   300.0 0.0   400.0 0.0   400.0 100.0",
         "  5  2   300.0 0.0   400.0 0.0   1.0E38 100.0"}},
       {},
       "FETCH: THE CELL CORNERS OF CORNERS.INP SPAN"},
      {"nan on a card",
       "open-basin",
       {{"KOVA.INP", "   100. 100. 1.  0      0.", "   nan 100. 1.  0      0."}},
       {},
       "READ ERROR FROM FILE KOVA.INP ON CARD C11: VALUE 1 DOES NOT READ AS A NUMBER\n LINE 84 OF "
       "KOVA.INP:    nan 100."},
      {"infinity in a side file",
       "open-basin",
       {{"DXDY.INP", cell3, "  3  2   100.0   100.0   inf   -4.714   0.02"}},
       {},
       "  READ ERROR FOR FILE DXDY.INP \n LINE 6 OF DXDY.INP:   3  2   100.0   100.0   inf"},
      {"nan in a series (found by the pre-scan)",
       "open-basin",
       {{"PSER.INP", "    3.0    0.2996", "    3.0    NaN"}},
       {},
       "READ ERROR IN INPUT FILE: PSER.INP\n LINE 15 OF PSER.INP:     3.0    NaN"},
      {"nan after the colon of a header line",
       "wind-setup",
       {{"WSER.INP", "ANEMOMETER HEIGHT [M]:                 10.0",
         "ANEMOMETER HEIGHT [M]:                 nan"}},
       {},
       "WSER.INP: LINE 13: THE VALUE 'nan' IS NOT A FINITE NUMBER\n LINE 13 OF WSER.INP: "},
      {"a cell of no width",
       "open-basin",
       {{"DXDY.INP", cell3, "  3  2   100.0   0.0   4.714   -4.714   0.02"}},
       {},
       "DXDY.INP: RECORD 2: CELL I,J = 3 2: THE CELL SIZES DX = 100.0 AND DY = 0.0 ARE NOT BOTH "
       "ABOVE 0 AND FINITE (AFTER THE SCALES AND OFFSETS OF CARD C11)\n LINE 6 OF DXDY.INP: "},
      {"a negative roughness",
       "open-basin",
       {{"DXDY.INP", cell3, "  3  2   100.0   100.0   4.714   -4.714   -0.02"}},
       {},
       "DXDY.INP: RECORD 2: CELL I,J = 3 2: THE ROUGHNESS HEIGHT -0.02 IS NEGATIVE OR NOT FINITE"},
      {"a cell without depth and no least depth",
       "open-basin",
       {{"KOVA.INP", "     0.1  0.   1.     0.05", "     0.  0.   1.     0.05"},
        {"DXDY.INP", cell3, "  3  2   100.0   100.0   0.0   -4.714   0.02"}},
       {},
       "DXDY.INP: RECORD 2: CELL I,J = 3 2: THE INITIAL DEPTH 0.0 IS NOT ABOVE 0 AND FINITE"},
  });
}

// A line quoted in a message reaches the console and the log with its NUL, control and
// malformed UTF-8 bytes written as \xHH; well-formed UTF-8 text stays as it is.
TEST(BadInput, QuotedLinesShowBytesATerminalCannotShowEscaped) {
  BadProject p("open-basin");
  const std::string cell3 = "  3  2   100.0   100.0   4.714   -4.714   0.02";
  p.edit(
      {"DXDY.INP", cell3,
       "  3  2   100.0   100.0   4.7" + std::string(1, '\0') + "\xFF\x1B[2J \xC3\xA9 -4.714 0.02"});
  const RunResult r = p.run();
  expect_stopped(p, r,
                 "  READ ERROR FOR FILE DXDY.INP \n LINE 6 OF DXDY.INP:   3  2   100.0   100.0   "
                 "4.7\\x00\\xFF\\x1B[2J \xC3\xA9 -4.714 0.02");
  for (const std::string& text : {r.out, p.log()}) {
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find('\xFF'), std::string::npos);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
  }
}

// The sediment channel's bed cards and files: values the bed start-up cannot use stop the run
// at the card or file that gives them, naming the value, the record and the layer.
const char* const kC40 = "      4     0    0.001  2.0E-5  4.0E-4   1.0   1.0E-4  0.0";
const char* const kC36 = "       1       0        0        0      0    0       0    3    0";
const char* const kC37 = "      1      0      1     0.1   0.4    0.5   0.2    2.0     1.5    0.0";
const char* const kC38 = "      0    0.0  0.0  0.0  0.0  0.0  0.0";

// A bed-layer file of the channel's 32 cells and 3 layers: option, then value per layer.
std::string bed_layer_file(int option, const std::string& values) {
  std::string s = header(8) + std::to_string(option) + " 0 3\n";
  for (int l = 0; l < 32; ++l) s += values + "\n";
  return s;
}

// SEDB.INP / SNDB.INP of the channel: one class given as fractions of the layer solids.
std::string bed_class_file(const std::string& fraction) {
  std::string s = header(8) + "0 1 3\n";
  for (int l = 0; l < 32; ++l) s += fraction + " " + fraction + " " + fraction + "\n";
  return s;
}

Case layered_bed(const char* what, const Extra& bad, const char* message) {
  Case c{what,
         "sediment-channel",
         {{"KOVA.INP", kC36, "       2       0        0        0      0    0       0    3    0"},
          {"KOVA.INP", kC37,
           "      1      1      0     0.1   0.4    0.5   0.2    2.0     1.5    0.0"}},
         {{"SEDB.INP", bed_class_file("0.5")},
          {"SNDB.INP", bed_class_file("0.5")},
          {"BEDLAY.INP", bed_layer_file(2, "5.0 5.0 5.0")},
          {"BEDBDN.INP", bed_layer_file(1, "1800.0 1800.0 1800.0")},
          {"BEDDDN.INP", bed_layer_file(2, "0.5 0.5 0.5")},
          bad},
         message};
  return c;
}

TEST(BadInput, BedCardsAndLayerFilesStopAtTheValueTheBedCannotUse) {
  const std::string site_c1a = "        0     0     0           1          1";
  run_cases({
      {"erosion option 7",
       "sediment-channel",
       {{"KOVA.INP", kC40, "      7     0    0.001  2.0E-4  4.0E-4   1.0   1.0E-4  0.0"}},
       {},
       "CLASS 1: EROSION OPTION (VALUE 1) = 7 IS NONE OF 0 TO 5 AND 99 OR MORE"},
      {"site option without the map",
       "sediment-channel",
       {{"KOVA.INP", kC40, "     99     0    0.001  2.0E-4  4.0E-4   1.0   1.0E-4  0.0"},
        {"KOVA.INP", "        0     0     0           1          0", site_c1a}},
       {},
       "SWITCHES IT OFF"},
      {"mass-erosion option 3",
       "sediment-channel",
       {{"KOVA.INP", kC40, "      1     3    0.001  2.0E-4  4.0E-4   1.0   1.0E-4  0.0"}},
       {},
       "MASS-EROSION OPTION (VALUE 2) = 3"},
      {"constant erosion without a critical stress",
       "sediment-channel",
       {{"KOVA.INP", kC40, "      0     0    0.001  0.0     4.0E-4   1.0   1.0E-4  0.0"}},
       {},
       "CRITICAL STRESS (VALUE 4) = 0.0 MUST BE POSITIVE WITH EROSION OPTION 0"},
      {"fractions of given thicknesses without consolidation",
       "sediment-channel",
       {{"KOVA.INP", kC36, "       2       1        0        0      0    0       0    3    0"}},
       {},
       "THE BED WOULD BE EMPTY"},
      {"armour start-up without an active layer",
       "sediment-channel",
       {{"KOVA.INP", "     0     0       0      0        1      0.05    1.0     0.0",
         "     0     2       0      1        1      0.0     1.0     0.0"}},
       {},
       "ACTIVE-LAYER THICKNESS (VALUE 6) = 0.0 MUST BE POSITIVE"},
      {"finite strain without a void-ratio scale",
       "sediment-channel",
       {{"KOVA.INP", kC37,
         "      1      2      0     0.1   0.4    0.5   0.2    2.0     1.5    0.0"},
        {"KOVA.INP", kC38, "      1   10.0  3.0  0.0  1e-8  3.0  10.0"}},
       {},
       "VOID-RATIO SCALE (VALUE 4) = 0.0 MUST BE POSITIVE"},
      {"power-law porosity above 1",
       "sediment-channel",
       {{"KOVA.INP", kC37,
         "      1     99      0     0.1   0.4    0.5   0.2    2.0     1.5    0.0"},
        {"KOVA.INP", kC38, "      0    1.0  1.0  0.5  0.0  0.0  0.0"}},
       {},
       "POROSITY LAW OF CONSOLIDATION 99 GIVES 1.5 FOR A COHESIVE SHARE 1.0"},
      layered_bed("thickness option 4", {"BEDLAY.INP", bed_layer_file(4, "5.0 5.0 5.0")},
                  "BEDLAY.INP: OPTION = 4 IS NONE OF 1 (MM), 2 (CM) AND 3 (M)"),
      layered_bed("porosity 1.2", {"BEDDDN.INP", bed_layer_file(2, "0.5 1.2 0.5")},
                  "BEDDDN.INP: RECORD 1 (CELL I,J = 2 2), LAYER 2: POROSITY = 1.2 MUST LIE IN"),
      layered_bed("negative thickness", {"BEDLAY.INP", bed_layer_file(2, "5.0 5.0 -1.0")},
                  "BEDLAY.INP: RECORD 1 (CELL I,J = 2 2), LAYER 3: THICKNESS = -1.0 IS NEGATIVE"),
      layered_bed(
          "bulk density below the water in the pores",
          {"BEDBDN.INP", bed_layer_file(1, "1800.0 300.0 1800.0")},
          "LAYER 2: BULK DENSITY = 300.0 KG/M3 AT POROSITY 0.5 GIVES A NEGATIVE DRY SOLIDS MASS"),
      {"site table shorter than the bed",
       "sediment-channel",
       {{"KOVA.INP", kC40, "     99     0    0.001  2.0E-4  4.0E-4   1.0   1.0E-4  0.0"}},
       {{"sscohsedprop.inp",
         header(12) + "1 2 1.0\n1 1.0 1e-4\n1 1e-4 1e-4\n1 0.1 0.1\n1 1 1\n1 1 1\n1 0 0\n"}},
       "NSSPTS = 2 IS NEITHER 1 NOR AT LEAST KB = 3"},
      {"a site table of a million sites sizes nothing",
       "sediment-channel",
       {{"KOVA.INP", kC40, "     99     0    0.001  2.0E-4  4.0E-4   1.0   1.0E-4  0.0"}},
       {{"sscohsedprop.inp", header(12) + "1000000 1 1.0\n"}},
       "NSSITE = 1000000 EXCEEDS THE "},
      {"toxic per dry mass that does not sorb",
       "sediment-channel",
       {{"KOVA.INP", "      1    0       0       1.0    0.0    0.0     0    0.0     0",
         "      1    0       1       1.0    5.0    0.0     0    0.0     0"},
        {"KOVA.INP", "      1   1    0    1.0E-3  0.0     0    1.0E-3  0.0",
         "      1   1    0    1.0E-3  0.0     0    0.0     0.0"},
        {"KOVA.INP", "      1   2    0    1.0E-4  0.0     0    1.0E-4  0.0",
         "      1   2    0    1.0E-4  0.0     0    0.0     0.0"}},
       {},
       "BED TOXIC 1 IS GIVEN PER DRY SEDIMENT MASS (CARD C43 FORM 1), BUT IN CELL L = 2"},
  });
}

// Counts that size tables: a drifter count beyond the machine's memory stops at the count,
// before any table is made. The child runs under a 4 GB address limit, so that a missing
// check ends in a failed allocation rather than in a machine pushed into swap.
TEST(BadInput, DrifterCountBeyondTheMemoryStopsBeforeAnyTable) {
  BadProject p("drifter-channel");
  p.edit({"drifter.inp", "\n  10  1\n", "\n  2000000000  1\n"});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = p.path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = 120.0;
  o.in_child = [](const char*) {
    const rlimit lim{4ull << 30, 4ull << 30};
    return ::setrlimit(RLIMIT_AS, &lim) == 0;
  };
  const RunResult r = testing::run_program(o);
  expect_stopped(p, r,
                 "BLOCK 3: 2000000000 DRIFTERS IN 1 GROUPS NEED 240000000008 BYTES, MORE THAN "
                 "HALF OF THE ");
}

// The messages of the control file's pre-scan, of the series pre-scans and of the control file
// itself name the file and the card or line, and what was wrong there.
TEST(BadInput, PreScanAndSeriesStopsNameTheCardOrTheFile) {
  const char* const c7 = "      1   2880      0    0  0    0  0  0    1       1       0";
  run_cases({
      {"a letter in a number of a card the pre-scan reads",
       "open-basin",
       {{"KOVA.INP", c7, "      1   28B0      0    0  0    0  0  0    1       1       0"}},
       {},
       "READ ERROR FROM FILE KOVA.INP ON CARD C7: VALUE 2 DOES NOT READ AS A NUMBER\n LINE 59 OF "
       "KOVA.INP:       1   28B0"},
      {"a card with too few values",
       "open-basin",
       {{"KOVA.INP", c7, "      1   2880"}},
       {},
       "READ ERROR FROM FILE KOVA.INP ON CARD C7: THE ROW HOLDS 2 OF ITS "},
      {"a series header with 3 of its 7 values",
       "open-basin",
       {{"PSER.INP", "  0  27  3600.  0.  1.    0.    0.", "  0  27  3600."}},
       {},
       "UNEXPECTED END OF INPUT FILE: PSER.INP\n THE FILE ENDS AFTER LINE "},
      {"a flow series with fewer points than its header says",
       "open-basin",
       {{"QSER.INP", "  1  2  86400.  0.  1.  0.  0", "  1  3  86400.  0.  1.  0.  0"}},
       {},
       "UNEXPECTED END OF INPUT FILE: QSER.INP"},
  });
}

// A row of a table that does not stand on its line stops at that row, naming the card, the row
// and the values its line holds, not at a false cause in a later row or card: a cell row short
// of values (each such row stands on a line of its own), a row of values per constituent that
// takes the first values of the next row (such a row may wrap, but ends at the end of a line),
// and rows of no values (no sediment classes) given without their empty lines.
TEST(BadInput, TableRowsThatDoNotStandOnTheirLinesStopAtTheRow) {
  run_cases({
      {"an open-boundary cell row of 3 of its 5 values",
       "open-basin",
       {{"KOVA.INP", "    2 3  0  0  1\n", "    2 3  0\n"}},
       {},
       "ROW 2 HOLDS 3 OF ITS 5 VALUES ON LINE 147, AND EACH ROW OF CARD C19 STANDS ON A LINE OF "
       "ITS OWN: THE READ TOOK THE REST FROM LINE 148\n LINE 147 OF KOVA.INP:     2 3  0\n LINE "
       "148 OF KOVA.INP:     2 4  0  0  1\n ON CARD C19 OF KOVA.INP"},
      {"a boundary value row of 4 of its 5 values",
       "channel-transport",
       {{"KOVA.INP", "C53  SAL   TEM   DYE   SFL   TOX\n    30.0  18.0   0.0   0.0   0.0\n",
         "C53  SAL   TEM   DYE   SFL   TOX\n    30.0  18.0   0.0   0.0\n"}},
       {},
       "ROW 1 HOLDS 4 OF ITS 5 VALUES ON LINE 355: THE READ TOOK THE REST FROM LINE 356 AND LEFT "
       "'18.0   0.0   0.0   0.0' THERE"},
      {"rows of no values without their lines",
       "channel-transport",
       {{"KOVA.INP", "C54  SED  SND\n     0.0\n     0.0\n", "C54  SED  SND\n"}},
       {},
       "ROW 2 HOLDS NO VALUES AND STILL TAKES A LINE OF ITS OWN AFTER THE HEADING (AN EMPTY LINE, "
       "ONE PER ROW), BUT LINE 362 IS A LINE OF CARD C55: THE LINES OF THE ROWS OF CARD C54 ARE "
       "MISSING"},
  });
}

// The grid files against the extents of card C9: each mismatch names the file, the card value
// and what to change, not a count of the cell numbering alone; the second map must hold the
// water cells of the first.
TEST(BadInput, GridFilesThatDoNotFitCardC9NameFileCardAndValues) {
  const char* const c9 = "   10  5 26   24";
  run_cases({
      {"CELL.INP with one water cell fewer",
       "open-basin",
       {{"CELL.INP", "  3  9555555559", "  3  9555555599"},
        {"CELLLT.INP", "  3  9555555559", "  3  9555555599"}},
       {},
       " LC =   25 DETERMINED IN CELLMAP INCONSITENT WITH INPUT VALUE =   26\n\n CELL.INP HOLDS 23 "
       "WATER CELLS (TYPES 1 TO 8), WHICH NEED LC = 23 + 2 = 25; CARD C9 VALUE 3 GIVES LC = 26 (24 "
       "WATER CELLS): SET LC TO 25 IF CELL.INP IS RIGHT, ELSE MAKE CELL.INP HOLD 24 WATER CELLS"},
      {"JC one too small",
       "open-basin",
       {{"KOVA.INP", c9, "   10  4 26   24"}},
       {},
       "CELL.INP (READ BY COLUMNS: THE LABEL OF ITS FIRST LINE OF TYPES, COLUMNS 1 TO 5, IS NOT JC "
       "= 4 OF CARD C9 VALUE 2; A FILE OF ONE LINE PER ROW WHOSE FIRST LABEL IS 5 HAS JC = 5): "
       "LINE "
       "5 HOLDS A CELL TYPE IN COLUMN 6, PAST ITS 4 TYPES (ROWS J = 1 TO JC = 4)"},
      {"IC one too small",
       "open-basin",
       {{"KOVA.INP", c9, "    9  5 26   24"}},
       {},
       "CELL.INP (READ BY ROWS: THE LABEL OF ITS FIRST LINE OF TYPES IS JC = 5): LINE 5 HOLDS A "
       "CELL TYPE IN COLUMN 15, PAST ITS 9 TYPES (COLUMNS I = 1 TO IC = 9 AFTER THE 5-CHARACTER "
       "LABEL): THE FILE IS WIDER THAN CARD C9 VALUE 1 (IC = 9) SAYS"},
      {"IC one too large",
       "open-basin",
       {{"KOVA.INP", c9, "   11  5 26   24"}},
       {},
       "CELL.INP (READ BY ROWS: THE LABEL OF ITS FIRST LINE OF TYPES IS JC = 5): NO LINE HOLDS A "
       "CELL TYPE FOR THE LAST OF ITS 11 TYPES"},
      {"CELLLT.INP without a water cell of CELL.INP",
       "open-basin",
       {{"CELLLT.INP", "  4  9555555559", "  4  9555555599"}},
       {},
       "CELLLT.INP: I,J = 9 4 IS A WATER CELL OF CELL.INP BUT NOT OF CELLLT.INP (TYPES 5 AND 9): "
       "CELLLT.INP HOLDS 23 WATER CELLS, CELL.INP 24 (CARD C9 VALUE 3: LC - 2)"},
  });
}

// DXDY.INP holds one record per water cell, as many as card C9 value 4 counts: a record past
// the count (which the reader would never take) and a cell given twice stop naming the lines.
TEST(BadInput, DxdyRecordsPastTheCountOrGivenTwiceStopNamingTheLines) {
  const char* const last = "  9  4   100.0   100.0   3.000   -3.000   0.02\n";
  run_cases({
      {"a 25th record repeating a cell with another depth",
       "open-basin",
       {{"DXDY.INP", last, std::string(last) + "  3  2   100.0   100.0   9.000   -9.000   0.02\n"}},
       {},
       "DXDY.INP: LINE 29 FOLLOWS THE 24 RECORDS THAT CARD C9 VALUE 4 (DXDYOPT) COUNTS: THE FILE "
       "HOLDS MORE RECORDS THAN THE CARD SAYS\n LINE 29 OF DXDY.INP:   3  2   100.0   100.0   "
       "9.000"},
      {"a cell given twice",
       "open-basin",
       {{"DXDY.INP", "  3  2   100.0   100.0   4.714", "  2  2   100.0   100.0   4.714"}},
       {},
       "DXDY.INP: RECORD 2 (LINE 6): CELL I,J = 2 2 HAS ITS RECORD ON LINE 5 ALREADY (RECORD 1): "
       "EACH WATER CELL HAS ONE RECORD"},
  });
}

// The water-quality files: an on/off switch takes 0 or 1 only, and a value that cannot be
// negative (an initial concentration, a point-source load, a rate of the rooted plants) stops the
// run when it is, naming the file, the card, the line and the value.
TEST(BadInput, WaterQualitySwitchesAndNegativeValuesStopNamingTheLine) {
  const char* const c02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";
  run_cases({
      {"the silica switch at -1",
       "wq-basin",
       {{"wq3dwc.inp", "  4  0  2  0  0  0  0  1  0", "  4  0  2  -1  0  0  0  1  0"}},
       {},
       "IWQSIL = -1 IS NOT 0 (OFF) OR 1 (ON)\n ON CARD C03 OF WQ3DWC.INP\n LINE 16 OF WQ3DWC.INP"},
      {"an initial oxygen of -1",
       "wq-basin",
       {{"wq3dwc.inp", "  0.1 0.0 0.0 0.0 0.0 8.0 0.0 0.0 2.0 0.01",
         "  0.1 0.0 0.0 0.0 0.0 -1.0 0.0 0.0 2.0 0.01"}},
       {},
       "THE INITIAL CONCENTRATION OF CONSTITUENT 19 (DO) = -1.0 IS NEGATIVE\n ON CARD C43 OF "
       "WQ3DWC.INP\n LINE 205 OF WQ3DWC.INP"},
      {"a point-source load of -1",
       "wq-basin",
       {{"wq3dwc.inp", "  3 3 1 0 0.5 0.1 0.0", "  3 3 1 0 0.5 -1.0 0.0"}},
       {},
       "POINT SOURCE 1: THE CONCENTRATION OF CONSTITUENT 1 (BC) = -1.0 IS NEGATIVE\n ON CARD C48"},
      {"a shoot production rate of -1 of the rooted plants",
       "wq-basin",
       {{"wq3dwc.inp", c02, "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1"},
        {"wq3dwc.inp", "  4  0  2  0  0  0  0  1  0", "  4  0  1  0  0  0  0  1  0"},
        {"wq3dwc.inp", " BENTHIC FLUXES                             wqbenflx.inp",
         " BENTHIC FLUXES                             NONE"},
        {"wqrpem.inp", "0.3 0.2 0.02 0.01 0.5 0.01 0.005 0.0",
         "-1.0 0.2 0.02 0.01 0.5 0.01 0.005 0.0"}},
       {},
       "RPEMPMAXS = -1.0 IS NEGATIVE\n ON CARD C3 OF WQRPEM.INP\n LINE 13 OF WQRPEM.INP"},
  });
}

// A control file the program cannot read as a file stops before anything is written.
TEST(BadInput, ControlFileThatIsAFolderStopsNamingIt) {
  BadProject p("open-basin");
  std::filesystem::remove(p.path() + "/KOVA.INP");
  std::filesystem::create_directory(p.path() + "/KOVA.INP");
  const std::map<std::string, std::uintmax_t> before = p.project_files();
  const RunResult r = p.run();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("THE CONTROL FILE KOVA.INP IS A FOLDER, NOT A FILE"), std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(r.out.find("EXCEPTION"), std::string::npos) << r.out;
  EXPECT_EQ(p.project_files(), before);
}

// Open-basin's first day, writing its restart file by card C2 value 2 (-1 after the loop's last
// step, 1 at the end of the period), with salinity on when asked; the restart file's text.
std::string first_day_restart(const char* rstout, bool salinity) {
  BadProject first("open-basin");
  first.edit({"KOVA.INP", "       0      0     0 0   0   0      0    0   0 0    0",
              std::string("       0     ") + rstout + "     0 0   0   0      0    0   0 0    0"});
  if (salinity) {
    first.edit({"KOVA.INP",
                "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      0   0   0    0",
                "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      1   0   0    0"});
    first.edit({"KOVA.INP", "      1   0   0    0   0  0  0  0      0      0\n",
                "      1   0   0    0   0  0  0  0      1      1\n"});
  }
  const RunResult r = first.run();
  EXPECT_EQ(r.code, 0) << r.out;
  return testing::read_file(first.path() + "/#output/RESTART.OUT");
}

// The restarted run: C2 value 1 = 1, the start time of C8 value 2, the restart file given.
void make_restarted(BadProject& p, const std::string& restart, const char* start, bool salinity) {
  p.edit({"KOVA.INP", "       0      0     0 0   0   0      0    0   0 0    0",
          "       1      0     0 0   0   0      0    0   0 0    0"});
  p.edit({"KOVA.INP", "   86400.   0.  86400.", std::string("   86400.   ") + start + "  86400."});
  if (salinity) {
    p.edit({"KOVA.INP",
            "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      0   0   0    0",
            "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      1   0   0    0"});
    p.edit({"KOVA.INP", "      1   0   0    0   0  0  0  0      0      0\n",
            "      1   0   0    0   0  0  0  0      1      1\n"});
  }
  p.file({"RESTART.INP", restart});
  // The tide of the second day, 0.3 sin(2 pi t / 12.42 h), as the README writes it.
  std::string pser = header(10) + "  0  51  3600.  0.  1.    0.    0.\n";
  for (int t = 0; t <= 50; ++t) {
    char line[40];
    std::snprintf(line, sizeof line, "%7.1f %9.4f\n", double(t),
                  0.3 * std::sin(2 * 3.14159265 * t / 12.42));
    pser += line;
  }
  p.file({"PSER.INP", pser});
}

// A restart whose start time is two steps behind the state of its file says so, naming the file
// and both times; one from the file of the period's end at its own time says nothing.
TEST(BadInput, RestartClockAwayFromItsFileIsSaid) {
  const std::string after_loop = first_day_restart("-1", false);
  ASSERT_EQ(after_loop.substr(0, 36), "                2882          1.0007");
  const std::string line =
      " RESTART.INP HOLDS THE STATE OF TIME 1.0007, BUT THE RUN STARTS AT TIME 1.0000 (CARD C8 "
      "VALUE 2): ITS CLOCK RUNS ABOUT 60 S (2.0 STEPS) BEHIND ITS STATE";
  {
    BadProject p("open-basin");
    make_restarted(p, after_loop, "1.", false);
    const RunResult r = p.run();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(testing::count_of(r.out, line), 1) << r.out;
    EXPECT_NE(p.log().find(line), std::string::npos) << p.log();
  }
  const std::string period_end = first_day_restart("1", false);
  ASSERT_EQ(period_end.substr(0, 36), "                2880          1.0000");
  BadProject p("open-basin");
  make_restarted(p, period_end, "1.", false);
  const RunResult r = p.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("HOLDS THE STATE OF TIME"), std::string::npos) << r.out;
}

// A restart file whose groups do not fit the restarted run's card C6 value 9 names the group,
// and the run marker goes with the stop.
TEST(BadInput, RestartFileOfOtherGroupsNamesTheGroup) {
  const std::string with_salinity = first_day_restart("1", true);
  const std::string without = first_day_restart("1", false);
  const struct {
    const char* what;
    const std::string& file;
    bool salinity;
    const char* message;
  } cases[] = {
      {"salinity in the file, value 9 = 0", with_salinity, false,
       "THE FILE DOES NOT FIT THIS RUN: THE FILE HOLDS THE SALINITY (GROUP 1), WHICH CARD C6 ROW 1 "
       "VALUE 9 = 0 OF THIS RUN DOES NOT READ"},
      {"no salinity in the file, value 9 = 1", without, true,
       "THE FILE DOES NOT FIT THIS RUN: THE FILE DOES NOT HOLD THE SALINITY (GROUP 1), WHICH CARD "
       "C6 ROW 1 VALUE 9 = 1 OF THIS RUN READS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BadProject p("open-basin");
    make_restarted(p, c.file, "1.", c.salinity);
    const std::map<std::string, std::uintmax_t> before = p.project_files();
    expect_stopped(p, p.run(), c.message);
    EXPECT_EQ(p.project_files(), before);
  }
}

// A control file that ends inside a card is reported at that card, not as the next card the
// pre-scan looks for being missing.
TEST(BadInput, ControlFileCutInsideACardNamesThatCard) {
  BadProject p("sediment-channel");
  const std::string path = p.path() + "/KOVA.INP";
  const std::string text = testing::read_file(path);
  const std::string heading = "\nC41  SEDO";
  const std::size_t at = text.find(heading);
  ASSERT_NE(at, std::string::npos);
  testing::write_file(path, text.substr(0, text.find('\n', at + 1) + 1));
  const RunResult r = p.run();
  expect_stopped(p, r,
                 "UNEXPECTED END OF INPUT FILE: KOVA.INP\n ON CARD C41: THE FILE ENDS THERE, "
                 "BEFORE CARD C");
  EXPECT_EQ(r.out.find("NOT FOUND BEFORE END OF FILE"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kova
