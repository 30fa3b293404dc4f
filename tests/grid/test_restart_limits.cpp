// The values of the restart files held to what a run can write: an index, a switch or a count
// of a named-field file within its range and a mass 0 or more, in the water cells (a dummy cell
// may hold 0); the bed masses, thicknesses and outflow steps of restart.inp; temp.rst of another
// grid or other layers refused; and the records of rstwd.inp. Each stop names the file, the
// field, the cell and what is allowed.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "grid/restart_fields.hpp"
#include "grid/restart_fixture.hpp"

namespace kova {
namespace {

using testing::literally;
using testing::RestartSetup;

class RestartLimits : public testing::RestartTest {
 protected:
  static void write_file(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary);
    f << text;
  }
  static void copy(const char* from, const char* to) {
    std::filesystem::copy_file(std::string("#output/") + from, to,
                               std::filesystem::copy_options::overwrite_existing);
  }
};

// A cell array of layer indices and a non-negative real array over the cells of the basin, and
// a scalar count, read back with their limits.
struct Fields {
  FArray<i32, 1> top{"TOP"};
  FArray<f64, 2> mass{"MASS"};
  i32 count = 3;
  Fields() {
    top.allocate(Dim(LCDIM));
    mass.allocate(Dim(2), Dim(LC));
    for (i32 l = 2; l <= LA; ++l) {
      top(l) = 2;
      mass(1, l) = 0.5;
      mass(2, l) = 1.5;
    }
  }
  template <class File>
  void walk(File& f) {
    f.array("TOP", top, restart::Limits{1.0, 4.0});
    f.array("MASS", mass, restart::kNonNegative);
    f.field("COUNT", &count, 1, restart::kCount);
  }
};

void read_fields() {
  Fields in;
  restart::FieldsIn f;
  ASSERT_TRUE(f.open("fields.inp"));
  in.walk(f);
  f.expect_end();
}

TEST_F(RestartLimits, NamedFieldValuesOutsideTheirLimitsStopNamingFieldAndCell) {
  make(RestartSetup{});
  {
    Fields out;
    restart::FieldsOut f("FIELDS.OUT", "T");
    out.walk(f);
    f.commit();
  }
  const std::string good = testing::slurp("#output/FIELDS.OUT");
  // The values of a field after its head line: the n-th of them (from 0) set to v.
  const auto with = [&](const char* head, int n, const std::string& v) {
    std::string t = good;
    std::size_t at = t.find('\n', t.find(head)) + 1;
    for (int i = 0;; ++i) {
      at = t.find_first_not_of(" \n", at);
      const std::size_t end = t.find_first_of(" \n", at);
      if (i == n) return t.replace(at, end - at, v);
      at = end;
    }
  };
  write_file("fields.inp", good);
  quietly([] { read_fields(); });

  const struct {
    const char* what;
    std::string text;
    const char* message;  // empty: read
  } cases[] = {
      {"index beyond the range", with("TOP I4", 2, "5"),
       "FIELDS.INP: TOP(3) = 5 OF CELL L = 3 (I,J = 3 2): ALLOWED IS FROM 1 TO 4"},
      {"index 0 in a water cell", with("TOP I4", 1, "0"),
       "FIELDS.INP: TOP(2) = 0 OF CELL L = 2 (I,J = 2 2): ALLOWED IS FROM 1 TO 4"},
      {"index huge", with("TOP I4", 3, "1000000"), "FIELDS.INP: TOP(4) = 1000000 OF CELL L = 4"},
      {"dummy cell at its start value 0", with("TOP I4", 0, "0"), ""},
      {"dummy cell beyond the range", with("TOP I4", 0, "-1"),
       "FIELDS.INP: TOP(1) = -1 OF A DUMMY CELL, WHICH HOLDS 0 OR A VALUE FROM 1 TO 4"},
      {"negative mass", with("MASS R8", 5, "-1.0000000000000000E+000"),
       "FIELDS.INP: MASS(2,3) = -1 OF CELL L = 3 (I,J = 3 2): ALLOWED IS 0 OR MORE"},
      {"count near the end of the 32-bit range", with("COUNT I4", 0, "2147483647"),
       "FIELDS.INP: COUNT = 2147483647: ALLOWED IS FROM 0 TO 1000000000"},
      {"negative count", with("COUNT I4", 0, "-1"), "FIELDS.INP: COUNT = -1: ALLOWED IS FROM 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("fields.inp", c.text);
    if (*c.message == '\0') {
      quietly([] { read_fields(); });
    } else {
      EXPECT_EXIT(dying([] { read_fields(); }), ::testing::ExitedWithCode(1), literally(c.message));
    }
  }
}

// restart.inp: a bed mass or a bed thickness below 0 and an outflow step or a step count beyond
// any run's count stop naming the record, the cell and what is allowed.
TEST_F(RestartLimits, RestartInpBedMassesThicknessesAndStepsAreHeldToTheirLimits) {
  RestartSetup s;
  s.lists.nsed = 1;
  s.lists.kb = 2;
  s.ncb = 1;
  make(s);
  fill_state();
  IGRPRSTOUT(1) = 1;
  IGRPRSTOUT(6) = 1;
  quietly([] { RESTOUT(0); });
  const std::string good = testing::slurp("#output/RESTART.OUT");
  std::vector<std::string> lines;
  for (std::size_t a = 0; a < good.size();) {
    const std::size_t e = good.find('\n', a);
    lines.push_back(good.substr(a, e - a));
    a = e + 1;
  }
  // Line i of the file (from 0) with its first value set to v.
  const auto with = [&](std::size_t i, const std::string& v) {
    std::string out;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      std::string l = lines[j];
      if (j == i) {
        const std::size_t a = l.find_first_not_of(' ');
        l.replace(a, l.find(' ', a) - a, v);
      }
      out += l + "\n";
    }
    return out;
  };
  // The lines of cell 2: the header, records 1 and 2, 4 velocity and 5 turbulence records,
  // salinity (2), then the sediment's 4 records and the 4 bed records.
  const std::size_t sedb = 1 + 2 + 4 + 5 + 2, hbed = sedb + 4;
  RSTOVERRIDE(1) = 1;
  RSTOVERRIDE(6) = 1;
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"negative bed mass", with(sedb, "-0.10000000E+01"),
       "RECORD 17 (SEDB OF THE BED LAYERS) OF CLASS 1 OF CELL L = 2 (I,J = 2 2): THE VALUE "
       "(VALUE 1 OF 2) = -1: ALLOWED IS 0 OR MORE"},
      {"negative bed thickness", with(hbed, "-0.25000000E+01"),
       "RECORD 19 (HBED OF THE BED LAYERS) OF CELL L = 2 (I,J = 2 2): THE VALUE (VALUE 1 OF 2) "
       "= -2.5: ALLOWED IS 0 OR MORE"},
      {"outflow step beyond a run's count", with(1 + 3 * 21, "2147483647"),
       "THE OUTFLOW STEP (VALUE 1 OF 3) = 2147483647: ALLOWED IS FROM -1000000000 TO 0"},
      {"step count of the header beyond a run's count", "          2147483647" + good.substr(20),
       "THE STEP COUNT OF COLUMNS 1 TO 20 (VALUE 1 OF 1) = 2147483647: ALLOWED IS FROM 0 TO "
       "1000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("restart.inp", c.text);
    EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1), literally(c.message));
  }
}

// temp.rst written for another grid: more layers or more cells stop naming the file; the file
// of this grid reads.
TEST_F(RestartLimits, TempRstOfAnotherGridIsRefused) {
  make(RestartSetup{});
  fill_state();
  for (i32 l = 2; l <= LA; ++l) {
    BEDTEMP(l) = 10.0f + static_cast<f32>(l);
    for (i32 k = 1; k <= KC; ++k) TEM(l, k) = 15.0f + static_cast<f32>(k);
  }
  IGRPRSTOUT(2) = 2;  // temp.rst, and no temperature records in restart.inp
  ISTRAN(2) = 1;
  quietly([] { RESTOUT(0); });
  copy("RESTART.OUT", "restart.inp");
  copy("TEMP.RST", "temp.rst");
  RSTOVERRIDE(2) = 2;
  WETDRY = 1;
  quietly([] { RESTIN1(); });
  EXPECT_EQ(BEDTEMP(3), 13.0f);

  const char* const row = "  1.000  1.000  1.000  1.000  1.000 12.000\n";
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"more layers",
       std::string("    2    2    2") + row + "    3    3    2" + row + "    4    4    2" + row,
       "TEMP.RST: THE RECORD OF CELL L = 2 (I,J = 2 2) HOLDS MORE THAN THE L, I, J, 3 "
       "TEMPERATURES, THEN THE BED TEMPERATURE (3 WATER CELLS OF 3 LAYERS): THE FILE WAS WRITTEN "
       "FOR ANOTHER GRID"},
      {"more cells",
       "    2    2    2  1.000  1.000  1.000 12.000\n"
       "    3    3    2  1.000  1.000  1.000 13.000\n"
       "    4    4    2  1.000  1.000  1.000 14.000\n"
       "    5    5    2  1.000  1.000  1.000 15.000\n",
       "TEMP.RST: RECORDS GO ON AFTER THE LAST WATER CELL (3 WATER CELLS OF 3 LAYERS): THE FILE "
       "WAS WRITTEN FOR ANOTHER GRID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("temp.rst", c.text);
    EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1), literally(c.message));
  }
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// rstwd.inp holds what a run writes of every cell: its own L, I and J, the dry switch 0 or 1,
// a count of dry steps, the dry state 0 to 2 and the face switches 0 to 1 with three decimals.
// A record out of place, a value beyond these and a face switch cut short stop naming the file,
// the field or record and the cell.
TEST_F(RestartLimits, RstwdRecordsHoldWhatARunWrites) {
  make(RestartSetup{});
  fill_state();
  WETDRY = 99;
  quietly([] { RESTOUT(0); });
  copy("RESTART.OUT", "restart.inp");
  const std::string good =
      "         2         2         2         1         0         0  0.000  0.000  0.000  0.000\n"
      "         3         3         2         0         4         1  1.000  0.000  1.000  0.000\n"
      "         4         4         2         0         0         0  0.000  0.000  1.000  0.000\n";
  write_file("rstwd.inp", good);
  quietly([] { RESTIN1(); });
  EXPECT_EQ(DRYFLAG2(3), 4);
  std::filesystem::remove("rstwd.rck");
  const auto with = [&](std::size_t at, const std::string& from, const std::string& to) {
    std::string t = good;
    EXPECT_EQ(t.substr(at, from.size()), from);
    return t.replace(at, from.size(), to);
  };
  const std::size_t second = good.find('\n') + 1;
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"records swapped",
       good.substr(second, second) + good.substr(0, second) + good.substr(2 * second),
       "RSTWD.INP: THE RECORD OF CELL L = 2 (I,J = 2 2) NAMES L, I, J = 3 3 2: THE RECORDS ARE "
       "OUT OF PLACE"},
      {"a dry switch of 5", with(second + 39, "0", "5"),
       "RSTWD.INP: CELLDRYI = 5 OF CELL L = 3 (I,J = 3 2): ALLOWED IS FROM 0 TO 1"},
      {"a negative count of dry steps", with(second + 49, "4", "-4"),
       "RSTWD.INP: DRYFLAG2 = -4 OF CELL L = 3 (I,J = 3 2): ALLOWED IS FROM 0 TO 1000000000"},
      {"a dry state of 3", with(second + 59, "1", "3"),
       "RSTWD.INP: CELLISTATE = 3 OF CELL L = 3 (I,J = 3 2): ALLOWED IS FROM 0 TO 2"},
      {"a face switch of 2", with(second + 62, "1.000", "2.000"),
       "RSTWD.INP: FACEU = 2 OF CELL L = 3 (I,J = 3 2): ALLOWED IS FROM 0 TO 1"},
      {"a face switch cut short", with(second + 62, "1.000", "1.00"),
       "RSTWD.INP: THE RECORD OF CELL L = 3 (I,J = 3 2) (FACEU): THE NUMBER \"1.00\" IS NOT OF THE "
       "FORM F7.3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("rstwd.inp", c.text);
    EXPECT_EXIT(dying([] { RESTIN1(); }), ::testing::ExitedWithCode(1), literally(c.message));
    EXPECT_FALSE(std::filesystem::exists("rstwd.rck"));
  }
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// A stop of the model in the first steps after a restart names the restart files the run read,
// whose values their readers allowed; before the first step (a reader's own stop) and past the
// first 100 steps it adds nothing.
TEST_F(RestartLimits, AStopInTheFirstStepsAfterARestartNamesTheFilesRead) {
  make(RestartSetup{});
  restart::restart_file_read("RESTART.INP");
  restart::restart_file_read("TEMP.RST");
  restart::restart_file_read("RESTART.INP");
  const auto stop_at = [](i32 n) {
    N = n;
    fatal_stop("  A STOP OF THE STEP");
  };
  EXPECT_EXIT(
      dying([&] { stop_at(3); }), ::testing::ExitedWithCode(1),
      literally("  A STOP OF THE STEP\n THIS RUN RESTARTED 3 STEPS AGO FROM RESTART.INP AND "
                "TEMP.RST: A VALUE THERE THAT THEIR READERS ALLOW"));
  for (const i32 n : {0, 101})
    EXPECT_EXIT(dying([&] { stop_at(n); }), ::testing::ExitedWithCode(1), "A STOP OF THE STEP\n*$");
}

}  // namespace
}  // namespace kova
