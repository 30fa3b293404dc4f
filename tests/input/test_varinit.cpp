/*
 * Checks which array dimensions VARINIT derives from the input files it scans, and that bad input
 * stops it before allocation. The first test is the child program: with KOVA_VARINIT_CHILD set it
 * runs VARINIT in the project folder and prints the resulting globals as text lines. The other
 * tests build a Project from changed cards and extra files, call varinit() on it and compare the
 * exit code, the console, the logs and the reported dimensions. A dimension can be checked there
 * only if the child reports it, through kDims or by a line of its own.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "common/common.hpp"
#include "input/input.hpp"
#include "input/project_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::CardChanges;
using testing::header_lines;
using testing::Project;
using testing::VarinitRun;

// The dimension scalars the child reports.
const std::pair<const char*, const i32*> kDims[] = {
    {"ICDIM", &ICDIM},
    {"JCDIM", &JCDIM},
    {"LCDIM", &LCDIM},
    {"LCDIMWQ", &LCDIMWQ},
    {"LCDIMOPT", &LCDIMOPT},
    {"KC", &KC},
    {"KCDIM", &KCDIM},
    {"KB", &KB},
    {"KBDIM", &KBDIM},
    {"NTOXDIM", &NTOXDIM},
    {"NSEDDIM", &NSEDDIM},
    {"NSNDDIM", &NSNDDIM},
    {"NSTDIM", &NSTDIM},
    {"NCONDIM", &NCONDIM},
    {"NOBCFORCDIM", &NOBCFORCDIM},
    {"NELEVSERDIM", &NELEVSERDIM},
    {"NTIDECONDIM", &NTIDECONDIM},
    {"NQCELLDIM", &NQCELLDIM},
    {"NCHANDIM", &NCHANDIM},
    {"NFLOWSERDIM", &NFLOWSERDIM},
    {"NCONSERDIM", &NCONSERDIM},
    {"NELEVPTS", &NELEVPTS},
    {"NFLOWPTS", &NFLOWPTS},
    {"NWRPTS", &NWRPTS},
    {"NWINDPTS", &NWINDPTS},
    {"NATMPTS", &NATMPTS},
    {"NGWATPTS", &NGWATPTS},
    {"NGWATSERDIM", &NGWATSERDIM},
    {"NCONSERPTS", &NCONSERPTS},
    {"NSTRUCTPTS", &NSTRUCTPTS},
    {"NSTRUCTPTS2", &NSTRUCTPTS2},
    {"NICEPTS", &NICEPTS},
    {"NHTADIM", &NHTADIM},
    {"VSFPPTDIM", &VSFPPTDIM},
    {"NC66ADIM", &NC66ADIM},
    {"NPERIODSDIM", &NPERIODSDIM},
    {"NWQCONSTDIM", &NWQCONSTDIM},
    {"NWQCSERDIM", &NWQCSERDIM},
    {"NWQCSRPTS", &NWQCSRPTS},
    {"WQC2V11DIM", &WQC2V11DIM},
    {"MHKCELLCNT", &MHKCELLCNT},
    {"MHKTYPES", &MHKTYPES},
    {"ZLJMODE", &ZLJMODE},
    {"ZLJDIMA", &ZLJDIMA},
    {"ZLJDIMB", &ZLJDIMB},
    {"NWQCONST", &NWQCONST},
    {"THREADCOUNT", &THREADCOUNT},
    {"NTSWINDIM", &NTSWINDIM},
    {"NVEGCLASSMAX", &NVEGCLASSMAX},
    {"NVEGPTSDIM", &NVEGPTSDIM},
    {"NBANKPTSDIM", &NBANKPTSDIM},
};

// Runs as the child of the tests below: VARINIT in the project folder, then the report.
TEST(VarinitChild, RunsTheDimensioningDriver) {
  // VARINIT fills global state and may end the process, so it gets a process of its own. In an
  // ordinary run of the suite the variable is not set and this test is skipped.
  const char* mode_env = std::getenv("KOVA_VARINIT_CHILD");
  if (mode_env == nullptr) GTEST_SKIP() << "runs only as the child of the dimensioning tests";
  const std::string mode = mode_env;
  ::mkdir("#output", 0777);
  // Both output files are created before VARINIT runs, because the tests read its echo and its
  // stop messages back from them.
  kova_out().create();
  kovalog().create();
  // The parent has to set this variable together with the mode, since atoi needs a string and not
  // a null pointer. The same count goes to the program's own scalar and to OpenMP.
  THREADCOUNT = std::atoi(std::getenv("KOVA_VARINIT_THREADS"));
  omp_set_num_threads(THREADCOUNT);
  VARINIT();
  // Reached only when VARINIT returns. If it stops, the process ends inside it and no report is
  // printed.
  kova_out().flush();
  kovalog().flush();
  std::string report;
  // The table holds addresses, so the values are read here, after VARINIT has set them, and not
  // when the table was built.
  for (const auto& [name, p] : kDims)
    report += "DIM " + std::string(name) + " " + std::to_string(*p) + "\n";
  report += "DIM ZLJSTART " + std::to_string(ZLJSTART) + "\n";
  // The cast drops any fraction, so the density is compared as a whole number, 1000 in the case
  // without options.
  report += "DIM RHOWATER " + std::to_string(static_cast<long long>(RHOWATER)) + "\n";
  // In this mode the report also describes every registered array: a SHAPE line with its bounds or
  // NOT CREATED, and a NOTSTART line if some of its elements differ from their start value.
  if (mode == "walk") {
    for (const state::ArrayInfo* a : state::registry()) {
      std::string s;
      if (!a->allocated()) {
        s = "NOT CREATED";
      } else {
        // Dimensions count from 1 and are joined by commas, so an array of rank 2 with bounds 1 to
        // 11 and 1 to 4 gives "1:11,1:4".
        for (int d = 1; d <= a->rank; ++d) {
          if (d > 1) s += ",";
          s += std::to_string(a->lbound(d)) + ":" + std::to_string(a->ubound(d));
        }
        // Asked only of allocated arrays. A count of 0 adds no line, so a report without NOTSTART
        // lines means that every created array holds its start values.
        const std::int64_t bad = a->count_not_at_start();
        if (bad != 0)
          report += "NOTSTART " + std::string(a->name) + " " + std::to_string(bad) + "\n";
      }
      report += "SHAPE " + std::string(a->name) + " " + s + "\n";
    }
  }
  // The report shares stdout with the console text of VARINIT; the word at the start of each line
  // tells the two apart.
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
}

// ---- Dimensions of the driver and the series scans, one changed value per case.

struct DimCase {
  const char* what;
  // Replacement data by card name. An empty list leaves the project's own cards as they are.
  CardChanges cards;
  std::vector<std::pair<std::string, std::string>> files;
  // Only the dimensions named here are compared; a case lists those that its change is meant to
  // move.
  std::vector<std::pair<std::string, long long>> expect;
};

// WQ3DWC.INP with the given C02 counts (NWQCONST, NWQTS), C04 macroalgae switch, C03 benthic
// option, C06 time-series count and C05 point-source option; cards C29 and C48 follow.
std::string wq3dwc(int nwqconst, int nwqts = 1, int macalg = 0, int iwqben = 0, int iwqts = 0,
                   int wqc2v11 = 1, bool with_c29 = true) {
  // A card takes three lines: its name with a description, its name with a heading, then the data.
  auto card = [](const std::string& id, const std::string& data) {
    return id + " DESCRIPTION\n" + id + " HEADING\n" + data + "\n";
  };
  std::string s = "WATER-QUALITY CONTROL FILE OF A TEST\n";
  // The variable count is value 2 of the card, the time-series bound value 6 and wqc2v11 value 11.
  // A value added or removed in between would shift the later ones.
  s += card("C02", "0 " + std::to_string(nwqconst) + " 1 1 1 " + std::to_string(nwqts) +
                       " 1 1 1 1 " + std::to_string(wqc2v11) + " 3600.0 0");
  s += card("C03", "1 0.0 " + std::to_string(iwqben) + " 0 0 0 0 0 0");
  s += card("C04", "1 0 0 0 0 0 0 " + std::to_string(macalg));
  // daily_solar() looks for exactly this data text, so the two strings have to change together.
  s += card("C05", "0 0 0 0 1 0 0 0.0 0");
  s += card("C06", std::to_string(iwqts) + " 0.0 0.0 1.0 0 0 0 0");
  // Without C29 the file ends after C06. That serves the case whose stop must come before C29 is
  // looked for.
  if (with_c29) {
    std::string counts;
    // One series count for each variable: the second gets 3 and the others 0, so three variables
    // give "0 3 0". This is where the expected NWQCSERDIM of 3 comes from.
    for (int n = 1; n <= nwqconst; ++n) counts += (n == 2 ? "3 " : "0 ");
    s += "C29 DESCRIPTION\nC29 HEADING\n" + header_lines(9) + counts + "\n";
    s += card("C48", "0 0");
  }
  return s;
}

// The same file with the daily solar radiation file chosen (card C05 value 4 = 1).
std::string daily_solar(std::string wq) {
  const std::string c05 = "0 0 0 0 1 0 0 0.0 0";
  // If the text were not found, find() would return npos and replace() would throw, so a mismatch
  // with wq3dwc() cannot pass unnoticed.
  return wq.replace(wq.find(c05), c05.size(), "0 0 0 1 1 0 0 0.0 0");
}

// Card C6 as nine rows of ten values, for groups 0 to 8. Only the first value of the chosen row is
// set: c6_with(8, 1) gives eight rows of zeros and then a row that starts with 1.
std::string c6_with(int group, int value) {
  std::string s;
  for (int k = 0; k <= 8; ++k)
    s += std::string(k == group ? std::to_string(value) : "0") + " 0 0 0 0 0 0 0 0 0\n";
  // The last line break is taken off because card data is given without one, as in the other
  // cases.
  s.pop_back();
  return s;
}

// A concentration series of ITYPE 0 with npts points of time and three layer values.
std::string conc_series(int npts) {
  // The header promises npts points, but they fill 2 x npts lines, so a scan that took one line
  // for one point would lose its place. conc_series(2) is the header followed by four lines.
  std::string s = "0 " + std::to_string(npts) + " 86400.0 0.0 1.0 0.0\n";
  for (int p = 0; p < npts; ++p)
    s += std::to_string(p) + ".0 1.0 2.0\n3.0\n";  // a point over two lines
  return s;
}

TEST(Varinit, DimensionsFollowTheScannedCounts) {
  // Two caption lines stand before the first series and one before the second. Next to these
  // series of 10 and 4 points the temperature file has 12, and the longest decides: NCONSERPTS is
  // 12, not the sum.
  const std::string sser = "SALINITY SERIES\nTIME  SAL1 SAL2 SAL3\n" + conc_series(10) +
                           "CAPTION OF THE SECOND SERIES\n" + conc_series(4);
  // Unused kinds still take one slot, which explains many expected values. With no options NSTDIM
  // is 3, one each for toxics, cohesive and noncohesive classes; two toxics and one cohesive class
  // make it 2 + 1 + 1 = 4, and NCONDIM grows with it from 7 to 8. With 22 water-quality variables
  // NCONDIM is 7 + 22 = 29. Where a file holds several series or tables, the largest count sets
  // the size: QSER.INP with -6 and 4 gives NFLOWPTS 6.
  const DimCase cases[] = {
      {"no options", {}, {}, {{"NCONDIM", 7},        {"NSTDIM", 3},      {"LCDIMWQ", 1},
                              {"LCDIMOPT", 1},       {"NSEDDIM", 1},     {"NTOXDIM", 1},
                              {"NSNDDIM", 1},        {"NFLOWSERDIM", 1}, {"NCONSERDIM", 1},
                              {"NCONSERPTS", 1},     {"NELEVPTS", 1},    {"NFLOWPTS", 1},
                              {"KBDIM", 1},          {"LCDIM", 11},      {"KCDIM", 4},
                              {"NICEPTS", 0},        {"NCHANDIM", 0},    {"NC66ADIM", 0},
                              {"NPERIODSDIM", 2},    {"ICDIM", 6},       {"NWQCONSTDIM", 21},
                              {"NVEGCLASSMAX", 100}, {"RHOWATER", 1000}}},
      {"two toxics and one cohesive class",
       {{"C22", "2 1 0 0 0 0 0 0 0 0 0"},
        {"C44",
         "1 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "2 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0"}},
       {},
       {{"NSTDIM", 4}, {"NCONDIM", 8}, {"KBDIM", 3}, {"NTOXDIM", 2}}},
      {"22 water-quality variables",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(22)}},
       {{"NCONDIM", 29}, {"LCDIMWQ", 11}, {"NWQCONSTDIM", 22}, {"NWQCSERDIM", 3}}},
      {"harmonic tidal analysis", {{"C82", "0 0 0 0 1"}}, {}, {{"NHTADIM", 1440}}},
      {"three profile points of card C88", {{"C88", "0 0 3 0.0 0.0"}}, {}, {{"VSFPPTDIM", 3}}},
      {"card C16 value 5 above NELEVSER", {{"C16", "0 0 0 0 5 0 0 1.0"}}, {}, {{"NOBCFORCDIM", 5}}},
      {"negative layer count", {{"C9A", "-3 0 0 0.0 0.0 0"}}, {}, {{"KC", 3}, {"KCDIM", 4}}},
      {"salinity and temperature series: captions passed over, longest 12",
       {{"C22", "0 0 0 2 1 0 0 0 0 0 0"}},
       {{"SSER.INP", sser}, {"TSER.INP", conc_series(12)}},
       {{"NCONSERPTS", 12}, {"NCONSERDIM", 2}}},
      {"PSER.INP type 1 has a second header and two elevations a point",
       {{"C16", "0 0 0 0 0 0 2 1.0"}},
       {{"PSER.INP", "1 4 86400.0 0.0 1.0 0.0 0.0\n1.0 0.0 0.0\n" + header_lines(4, "0.0 1.0 2.0") +
                         "0 3 86400.0 0.0 1.0 0.0 0.0\n0.0 1.0\n1.0 1.0\n2.0 1.0\n"}},
       {{"NELEVPTS", 4}}},
      {"QSER.INP: a negative count is |M| points to smooth",
       {{"C23", "0 0 2 0 0 0 0 0"}},
       {{"QSER.INP", "0 -6 86400.0 0.0 1.0 0.0 0\n" + std::string("0.0 1.0 1.0 1.0\n") +
                         "1.0 1.0 1.0 1.0\n2.0 1.0 1.0 1.0\n3.0 1.0 1.0 1.0\n4.0 1.0 1.0 1.0\n"
                         "5.0 1.0 1.0 1.0\n1 4 86400.0 0.0 1.0 0.0 0\n0.3 0.3 0.4\n0.0 5.0\n"
                         "1.0 5.0\n2.0 5.0\n3.0 5.0\n"}},
       {{"NFLOWPTS", 6}}},
      {"QCTL.INP without tables",
       {{"C23", "0 0 0 1 0 0 0 0"}},
       {{"QCTL.INP", header_lines(14)}},
       {{"NSTRUCTPTS", 0}, {"NSTRUCTPTS2", 0}}},
      {"QCTL.INP: N x N records of a two-valued table, then a one-valued table",
       {{"C23", "0 0 0 1 2 0 0 0"}},
       {{"QCTL.INP", header_lines(14) + "2 2 0.0 1.0 0.0 1.0 1.0 0.0 0.0\n" +
                         "1.0 1.0 5.0 5.0 5.0\n2.0 1.0 5.0 5.0 5.0\n1.0 2.0 5.0 5.0 5.0\n"
                         "2.0 2.0 5.0 5.0 5.0\n"
                         "0 5 0.0 1.0 0.0 1.0 1.0 0.0 0.0\n1.0 2.0 2.0 2.0\n2.0 2.0 2.0 2.0\n"
                         "3.0 2.0 2.0 2.0\n4.0 2.0 2.0 2.0\n5.0 2.0 2.0 2.0\n"}},
       {{"NSTRUCTPTS", 5}, {"NSTRUCTPTS2", 5}}},
      {"GWSER.INP count 0",
       {{"C14", "0 0 0 2 0 0 0 0 0 0"}},
       {{"GWSER.INP", "0\n"}},
       {{"NGWATSERDIM", 1}, {"NGWATPTS", 1}}},
      {"SDSER.INP with three classes: three header records and three records a point",
       {{"C22", "0 3 0 0 0 0 0 0 2 0 0"}},
       {{"SDSER.INP", header_lines(15) + "0 2 86400.0 0.0 1.0 0.0\n1.0 0.0\n1.0 0.0\n" +
                          "0.0 1 1 1\n2 2 2\n3 3 3\n1.0 1 1 1\n2 2 2\n3 3 3\n" +
                          "0 5 86400.0 0.0 1.0 0.0\n1.0 0.0\n1.0 0.0\n" +
                          header_lines(15, "1 1 1")}},
       {{"NCONSERPTS", 5}, {"NSEDDIM", 3}}},
      {"SNSER.INP records as the reader reads them: a header and a point over two lines",
       {{"C22", "0 0 2 0 0 0 0 0 0 2 0"}},
       {{"SNSER.INP", header_lines(15) + "0 2 86400.0 0.0\n1.0 0.0\n2.0 0.0\n" +
                          "0.0 1 1\n1\n2 2 2\n1.0 1 1 1\n2 2\n2\n" +
                          "1 7 86400.0 0.0 1.0 0.0\n1.0 0.0\n0.5 0.5 0.0\n" +
                          header_lines(7, "1.0 5.0\n5.0")}},
       {{"NCONSERPTS", 7}, {"NSNDDIM", 2}}},
      {"ice cover scanned without TSER.INP",
       {{"C46A", "1 0 0 1 0 0 0 0 0 0 0.0"}},
       {{"ICECOVER.INP",
         header_lines(14) + "6 86400.0 0.0 1.0 0.0\n" + header_lines(6, "0.0 1.0")}},
       {{"NICEPTS", 6}}},
      {"ice-cover points over two lines, then a second series",
       {{"C46A", "1 0 0 2 0 0 0 0 0 0 0.0"}},
       {{"ICECOVER.INP", header_lines(14) + "2 86400.0 0.0 1.0 1.0\n" +
                             header_lines(2, "0.0 1.0\n0.5") + "4 86400.0 0.0 1.0 1.0\n" +
                             header_lines(4, "0.0 1.0 0.5")}},
       {{"NICEPTS", 4}}},
      {"vegetation without DXDY.INP records: no devices; a series point over two lines",
       {{"C5", "0 0 0 0 0 0 0 1 0 0 0 0"}, {"C9", "5 5 10 0 0 1 0 0 0 0 0 0.0 0.0"}},
       {{"VEGE.INP", header_lines(12) + "1 0 2 0.0\n"},
        {"VEGSER.INP", header_lines(8) + "2 86400.0 0.0\n" + header_lines(2, "0.0 100.0\n0.01") +
                           "3 86400.0 0.0\n" + header_lines(3, "0.0 100.0 0.01 0.5")}},
       {{"NVEGPTSDIM", 3}, {"MHKCELLCNT", 0}}},
      {"21 variables without macroalgae",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(21)}},
       {{"NWQCONSTDIM", 21}}},
      {"22 variables with macroalgae",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(22, 1, 5)}},
       {{"NWQCONSTDIM", 23}}},
      {"10 variables",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(10)}},
       {{"NWQCONSTDIM", 21}}},
      {"only cwqsr03.inp present",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(3)},
        {"cwqsr03.inp",
         header_lines(15) + "CAPTION\n1 9 86400.0 0.0 1.0 0.0\n" + header_lines(9, "0.0 1.0")}},
       {{"NWQCSRPTS", 9}, {"NCONSERPTS", 9}}},
      {"diagenesis time series of count 0",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(21, 1, 0, 1, 0, 0)},
        {"WQ3DSD.INP", "C03 DESCRIPTION\nC03 HEADING\n0 0.0 0.0 0.0 0\n"}},
       {{"WQC2V11DIM", 0}}},
      {"bed.sdf raises the bed layers above card C36",
       {{"C6", c6_with(6, 1)},
        {"C22", "0 1 0 0 0 0 0 0 0 0 0"},
        {"C36", "0 0 99 0 0 0 0 2 0"},
        {"C40", ""}},
       {{"bed.sdf", "COMMENT\n1 1 0 5 0 0 0 1.0\nCOMMENT\n4 3 COMMENT FOR SEDIC\n"}},
       {{"KB", 5}, {"KBDIM", 6}, {"ZLJMODE", 2}, {"ZLJDIMA", 4}, {"ZLJDIMB", 3}}},
      {"subgrid channels count twice in the flow-boundary table",
       {{"C14", "0 0 0 0 1 0 0 0 0 0"}, {"C23", "2 0 0 0 0 0 0 0"}},
       {{"MODCHAN.INP", "3 0 0\n0 0 1.0\n"}},
       {{"NCHANDIM", 3}, {"NQCELLDIM", 8}}},
      {"the daily solar file of water quality sizes the atmospheric tables",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", daily_solar(wq3dwc(21))},
        {"SUNDAY.INP", header_lines(7) + "40 86400.0 0.0 1.0 0.0\n"}},
       {{"NATMPTS", 40}}},
      {"card C85 window counts",
       {{"C84", "0 0 0 0 0 2 1.0"}, {"C85", "1 3\n2 7"}},
       {},
       {{"NTSWINDIM", 7}}},
  };
  for (const DimCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new project for each case, so that no card or file of one case reaches the next.
    Project p(c.cards);
    for (const auto& [name, text] : c.files) p.file(name, text);
    const VarinitRun r = p.varinit();
    // A failed run has no report to compare, so the assertion leaves the test at once; the cases
    // after it are then not run.
    ASSERT_EQ(r.run.code, 0) << r.run.out << r.run.err;
    for (const auto& [name, value] : c.expect) EXPECT_EQ(r.dim(name), value) << name;
  }
}

TEST(Varinit, ConsoleNamesEveryScannedFileThenTheStartSteps) {
  // One salinity series is switched on so that SSER.INP is among the scanned files.
  Project p(CardChanges{{"C22", "0 0 0 1 0 0 0 0 0 0 0"}});
  p.file("SSER.INP", conc_series(2));
  const VarinitRun r = p.varinit();
  ASSERT_EQ(r.run.code, 0) << r.run.out;
  const char* order[] = {"SCANNING INPUT FILE: KOVA.INP\n", "SCANNING INPUT FILE: SSER.INP\n",
                         "ALLOCATING ARRAYS\n", "ZEROING REAL ARRAYS\n",
                         "ZEROING Integer ARRAYS\n"};
  // Each search starts where the last line was found, which checks the order as well as the
  // presence. If a line is missing, the position stays and the later lines are still looked for.
  std::size_t at = 0;
  for (const char* line : order) {
    const std::size_t p2 = r.run.out.find(line, at);
    EXPECT_NE(p2, std::string::npos) << line << r.run.out;
    at = p2 == std::string::npos ? at : p2;
  }
  EXPECT_NE(r.echo.find("SEEKING GROUP: C4\n"), std::string::npos);
  // The search for a card is echoed, but the lines it passes on the way must not be.
  EXPECT_NE(r.echo.find("C4  VALUE1  VALUE2  VALUE3 ..."), std::string::npos) << "the passed lines";
}

// ---- Stops of the series and water-quality scans.

struct StopCase {
  const char* what;
  CardChanges cards;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> messages;  // each on the console and in KOVALOG.OUT
};

// The array arrives as a pointer, so its length has to come with it.
void expect_stops(const StopCase* cases, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const StopCase& c = cases[k];
    SCOPED_TRACE(c.what);
    Project p(c.cards);
    for (const auto& [name, text] : c.files) p.file(name, text);
    const VarinitRun r = p.varinit();
    EXPECT_TRUE(r.run.exited);
    // The exact code is left open; the messages below tell which stop it was.
    EXPECT_NE(r.run.code, 0);
    for (const std::string& m : c.messages) {
      EXPECT_NE(r.run.out.find(m), std::string::npos) << m << "\n" << r.run.out;
      EXPECT_NE(r.log.find(m), std::string::npos) << m << "\n" << r.log;
    }
    // The console test above finds this line after the scans, so its absence shows that the run
    // ended while still scanning.
    EXPECT_EQ(r.run.out.find("ALLOCATING ARRAYS"), std::string::npos)
        << "stopped before allocation";
  }
}

TEST(Varinit, SeriesAndWaterQualityScansStopOnBadInput) {
  // Each case breaks one thing. The cut salinity file promises 3 points and holds one. The
  // time-series case asks for 4 cells against a bound of 3 and has no card C29, so the bound must
  // be checked first. The case of 23 variables is one above the 22 that pass in the dimension
  // table.
  const StopCase cases[] = {
      {"a missing series file",
       {{"C22", "0 0 0 1 0 0 0 0 0 0 0"}},
       {},
       {"INPUT FILE NOT FOUND: SSER.INP"}},
      {"a letter inside a salinity point",
       {{"C22", "0 0 0 1 0 0 0 0 0 0 0"}},
       {{"SSER.INP", "0 2 86400.0 0.0 1.0 0.0\n0.0 1.0 X 1.0\n1.0 1.0 1.0 1.0\n"}},
       {"READ ERROR IN INPUT FILE", "LINE 2"}},
      {"a cut salinity file",
       {{"C22", "0 0 0 1 0 0 0 0 0 0 0"}},
       {{"SSER.INP", "0 3 86400.0 0.0 1.0 0.0\n0.0 1.0 1.0 1.0\n"}},
       {"UNEXPECTED END OF INPUT FILE"}},
      {"a bad rating-table header",
       {{"C23", "0 0 0 1 1 0 0 0"}},
       {{"QCTL.INP", header_lines(14) + "X 2 0.0 1.0 0.0 1.0 1.0 0.0 0.0\n"}},
       {" READ ERROR IN FILE: QCTL.INP  "}},
      {"a bad toxic series header",
       {{"C22", "1 0 0 0 0 0 0 1 0 0 0"}},
       {{"TXSER.INP", header_lines(15) + "0 X\n"}},
       {" READ ERROR IN FILE: TXSER.INP "}},
      {"time-series cells above the bound, before card C29",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(21, 3, 0, 0, 4, 1, false)}},
       {" IWQTS.GT.NWQTSM"}},
      {"more water-quality variables than the tables hold",
       {{"C6", c6_with(8, 1)}},
       {{"WQ3DWC.INP", wq3dwc(23)}},
       {"NWQCONST = 23", "CARD C02 OF WQ3DWC.INP"}},
      {"a missing water-quality control file",
       {{"C6", c6_with(8, 1)}},
       {},
       {"INPUT FILE NOT FOUND: WQ3DWC.INP"}},
      {"a bad bed.sdf",
       {{"C6", c6_with(6, 1)}, {"C22", "0 1 0 0 0 0 0 0 0 0 0"}, {"C36", "0 0 98 0 0 0 0 2 0"}},
       {{"bed.sdf", "COMMENT\n1 1 X 5\n"}},
       {"READ ERROR IN SEDZLJ INPUT FILE"}},
  };
  expect_stops(cases, std::size(cases));
}

}  // namespace
}  // namespace kova
