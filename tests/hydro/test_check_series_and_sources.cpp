// The check before the first step: a project whose series cover the run and whose sources
// name existing layers, series and tables passes; each fault of a series or a card stops
// with exit 1 and a message naming the file or card, the row and the series.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hydro/hydro.hpp"
#include "hydro/hydro_test.hpp"
#include "hydro/sources_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {
namespace {

// Two series of every kind the run uses, in hours from 0 to 2 (the run: start 0.5 h, one
// period of 3600 s, so it ends at 1.5 h); one of each source; two layers.
void make_good_project() {
  BasinSetup s;
  // Two layers make 3 the first layer number out of range, which the jet and pair layer cases
  // below use with KC = 2 in their messages.
  s.kc = 2;
  s.nelevser = 2;
  make_source_basin(s);
  TIMEUNITSEC = 3600.0f;
  // In seconds the run goes from 0.5 * 3600 = 1800 to 1800 + 1 * 3600 = 5400, that is 1.5 h. The
  // series end at 2 h, so they outlast it by half an hour.
  STARTTIME = 0.5f;
  NPERIODS = 1;
  REFPERIOD = 3600.0f;
  // The tables index their times differently (some by point and series, CSERTIME also by
  // constituent), so the caller passes an accessor that returns a reference and fill writes 0, 1
  // and 2 through it. The count and the unit are written through their own references.
  auto fill = [](i32& npts, f32& unit, const std::function<f32&(i32)>& time) {
    npts = 3;
    unit = 3600.0f;
    for (i32 m = 1; m <= 3; ++m) time(m) = static_cast<f32>(m - 1);
  };
  // With two series of each kind, 2 is the highest valid number and 3 the first invalid one.
  NFLOWSER = NWRSER = NGWATSER = NVEGSERPTS = 2;
  for (i32 ns = 1; ns <= 2; ++ns) {
    fill(PSERNPTS(ns), PSERPAR(ns), [&](i32 m) -> f32& { return PSERTAB(m, ns); });
    fill(QSERNPTS(ns), QSERPAR1(ns), [&](i32 m) -> f32& { return QSERT(m, ns); });
    fill(QWRSNPTS(ns), QWRSERPAR(ns), [&](i32 m) -> f32& { return QWRSERTAB(m, ns); });
    fill(GWSERNPTS(ns), QSERPAR2(ns), [&](i32 m) -> f32& { return GWSERT(m, ns); });
    fill(VEGNPTS(ns), VEGSERPAR(ns), [&](i32 m) -> f32& { return VEGSERTAB4(m, ns); });
  }
  // Salinity and one cohesive class (constituent 5) transported with two series each.
  NSED = 1;
  // Sediment class 1 sits at constituent 5, so a fault in CSERTIME(m, ns, 5) is expected to be
  // reported as class 1 of SDSER.INP.
  SEDCONIDX(1) = 5;
  // Group 4 gets no series here; the case that gives a jet series 2 of that group relies on its
  // count being 0.
  ISTRAN(1) = ISTRAN(6) = 1;
  for (i32 nc : {1, 5}) {
    CSERCOUNT(nc) = 2;
    for (i32 ns = 1; ns <= 2; ++ns)
      fill(CSERNPTS(ns, nc), CSERPAR1(ns, nc), [&](i32 m) -> f32& { return CSERTIME(m, ns, nc); });
  }
  NQSIJ = 1;
  QSV4(1) = 2;
  QSCSER(1, 1) = 2;
  NQJPIJ = 2;
  // Jet 1 is of type 1 and draws on flow series JETC2. Jet 2 is of type 2 and takes its water from
  // layer JETB11 under withdrawal/return series JETC3, so the cases that spoil those two fields
  // use row 2.
  JP_I(1) = 1, JETA4(1) = 2, JETC2(1) = 1;
  JP_I(2) = 2, JETA4(2) = 1, JETB11(2) = 2, JETC3(2) = 2;
  for (i32 n = 1; n <= 2; ++n) JETA11(n) = 0.1f, JETA12(n) = 1.0f, JETA13(n) = 0.001f;
  NCTLTAB = 1;
  // Two entries are the fewest the check accepts; the case that sets 1 must stop.
  STRTABINT(1) = 2;
  NSTRUCT = 1;
  // Type 2 needs a downstream cell, given by STRUCT_ID and STRV3; zeroing both is one of the cases
  // below.
  STRV4(1) = 2, STRV5(1) = 1, STRUCT_ID(1) = 3, STRV3(1) = 2;
  NWRCELL = 1;
  WRJUP(1) = 1, WRJDN(1) = 2, WRSERID(1) = 1;
  for (i32 l = 2; l <= LA; ++l) CELLINTQ(l) = 1;
  NATMSER = 1;
  ASERNPTS(1) = 2;
  ASERTABB(1, 1) = ASERTABB(2, 1) = 1010.0f;
  // A negative value selects computed evaporation, the setting under which a zero air pressure is
  // a fault.
  PUVPAR1 = -1.0f;
}

class InputCheck : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    make_good_project();
  }
};

TEST_F(InputCheck, GoodProjectPasses) {
  // A fault would end the whole process with exit 1, so returning from this call is the proof that
  // the project passes.
  CHECK_SERIES_AND_SOURCES();
  SUCCEED();
}

// One fault: spoil changes a single setting of the good project, or a few that belong together,
// through the global state.
struct BadCase {
  const char* name;
  std::function<void()> spoil;
  // It need only match part of the output, so several cases give just the start of a message.
  // Literal parentheses must be escaped.
  const char* message;  // a regular expression matched against the console
};

TEST_F(InputCheck, EachFaultStopsNamingFileOrCardRowAndSeries) {
  // Times must strictly ascend: a point 3 at 1.0 equals point 2 and gets the order message. Last
  // times of 1.2 and 1.4 pass that test but end before 1.5, so they get the end-of-run message.
  const BadCase cases[] = {
      {"elevation time unit", [] { PSERPAR(2) = 0.0f; },
       "PSER.INP: SERIES 2 ITS TIME-UNIT FACTOR 0.0 IS NOT ABOVE 0"},
      {"flow times not ascending", [] { QSERT(3, 1) = 1.0f; },
       "QSER.INP: SERIES 1 THE TIME 1.0 OF POINT 3 IS NOT AFTER THE TIME 1.0 OF POINT 2"},
      {"withdrawal series too short", [] { QWRSERTAB(3, 2) = 1.4f; },
       "QWRS.INP: SERIES 2 ITS LAST TIME 1.4 \\(POINT 3\\) LIES BEFORE THE END OF THE RUN AT 1.5"},
      {"groundwater series of one point", [] { GWSERNPTS(1) = 1; },
       "GWSER.INP: SERIES 1 HAS 1 POINTS"},
      {"vegetation time unit", [] { VEGSERPAR(2) = -1.0f; }, "VEGSER.INP: SERIES 2 ITS TIME-UNIT"},
      {"salinity series too short", [] { CSERTIME(3, 2, 1) = 1.0f; },
       "SSER.INP: SERIES 2 THE TIME 1.0 OF POINT 3"},
      {"cohesive series too short", [] { CSERTIME(3, 1, 5) = 1.2f; },
       "SDSER.INP: SERIES 1 OF CLASS 1 ITS LAST TIME 1.2"},
      {"source flow series", [] { QSV4(1) = 3; },
       "ROW 1: THE FLOW SERIES 3 IS NOT 0 \\(NONE\\) OR ONE OF THE NFLOWSER = 2 SERIES\n ON CARD "
       "C24 OF KOVA.INP"},
      {"source concentration series", [] { QSCSER(1, 1) = -1; },
       "ROW 1: THE CONCENTRATION SERIES -1 IS NOT 0 \\(NONE\\) OR ONE OF THE CSERCOUNT\\(1\\) = 2"},
      {"source width option", [] { QSJ(1) = 4; }, "ROW 1: THE WIDTH OPTION 4 IS NOT ONE OF"},
      {"jet layer", [] { JETA4(1) = 3; },
       "ROW 1: THE DISCHARGE LAYER 3 IS OUTSIDE 1 TO KC = 2\n ON CARD C27"},
      {"jet withdrawal layer", [] { JETB11(2) = 0; },
       "ROW 2: THE WITHDRAWAL LAYER 0 IS OUTSIDE 1 TO KC = 2\n ON CARD C28"},
      {"jet flow series", [] { JETC2(1) = 5; }, "ROW 1: THE FLOW SERIES 5 .*\n ON CARD C29"},
      {"jet series of a group that is not transported", [] { JETCSER(1, 4) = 2; },
       "ROW 1: THE CONCENTRATION SERIES 2 IS NOT 0 \\(NONE\\) OR ONE OF THE CSERCOUNT\\(4\\) = 0 "
       "SERIES\n ON CARD C29"},
      {"jet type above 2", [] { JP_I(2) = 3; },
       "ROW 2: THE JET/PLUME SOURCE TYPE 3 IS NOT 1 .*\n ON CARD C27"},
      {"jet port diameter", [] { JETA11(1) = 0.0f; },
       "ROW 1: THE PORT DIAMETER 0.0 IS NOT ABOVE 0\n ON CARD C27"},
      {"jet Froude coefficient", [] { JETA12(2) = -1.0f; },
       "ROW 2: THE ENTRAINMENT FROUDE COEFFICIENT -1.0 IS NOT ABOVE 0"},
      {"jet tolerance", [] { JETA13(1) = 0.0f; }, "ROW 1: THE ITERATION TOLERANCE 0.0 IS NOT"},
      {"jet output levels", [] { JPPARI6(1) = 1, JETB7(1) = 2; },
       "ROW 1: THE OUTPUT LEVELS JETB7 = 2 MUST BE ABOVE 2 .*\n ON CARD C28"},
      {"jet pair series", [] { JETC3(2) = 3; },
       "ROW 2: THE WITHDRAWAL/RETURN SERIES 3 .*NWRSER = 2"},
      {"structure table number", [] { STRV5(1) = 2; },
       "ROW 1: THE RATING TABLE 2 IS NOT ONE OF THE NCTLTAB = 1 TABLES OF QCTL.INP\n ON CARD C32"},
      {"structure table too short", [] { STRTABINT(1) = 1; },
       "ROW 1: THE RATING TABLE 1 OF QCTL.INP HAS 1 ENTRIES; A TABLE NEEDS AT LEAST 2"},
      {"structure type", [] { STRV4(1) = 3; }, "ROW 1: THE STRUCTURE TYPE 3 IS NOT ONE OF"},
      {"double-valued structure without its downstream cell", [] { STRUCT_ID(1) = STRV3(1) = 0; },
       "ROW 1: A STRUCTURE OF TYPE 2 NEEDS A DOWNSTREAM CELL"},
      {"pair layer", [] { WRJDN(1) = 3; },
       "ROW 1: THE RETURN LAYER 3 IS OUTSIDE 1 TO KC = 2\n ON CARD C33"},
      {"pair series", [] { WRSERID(1) = 3; },
       "ROW 1: THE WITHDRAWAL/RETURN SERIES 3 .*\n ON CARD C33"},
      {"cell groundwater series", [] { CELLINTQ(LIJ(2, 3)) = 3; },
       "GWMAP.INP: CELL I,J = 2,3: THE GROUNDWATER SERIES 3 IS NOT 0"},
      {"air pressure of computed evaporation", [] { ASERTABB(2, 1) = 0.0f; },
       "ASER.INP: SERIES 1 POINT 2: THE AIR PRESSURE 0.0 IS NOT ABOVE 0"},
  };
  for (const BadCase& c : cases) {
    // The spoiling happens in this process, not in the child that exits, so without a rebuild each
    // fault would carry over into the next case and could be reported in its place.
    make_good_project();
    c.spoil();
    // The check runs in a child process because it exits on a fault. Its console is sent to
    // stderr, the stream EXPECT_EXIT matches against.
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CHECK_SERIES_AND_SOURCES()), ::testing::ExitedWithCode(1),
                c.message)
        << c.name;
  }
  // Evaporation from the atmospheric series divides by nothing: the same pressure passes.
  make_good_project();
  ASERTABB(2, 1) = 0.0f;
  PUVPAR1 = 1.0f;
  CHECK_SERIES_AND_SOURCES();
}

}  // namespace
}  // namespace kova::testing
