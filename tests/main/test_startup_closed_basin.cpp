// The state after start-up of the closed basin of the shipped example (4 x 3 cells of
// 100 m x 100 m, two layers, bed -5 m, depth 5 m, wetting and drying on): the area-volume
// table against its known answer, the face conductances and open faces, the surface-elevation
// system's balance and symmetry, the layer geometry and weights and the metric terms. Checked
// on the steps run in this process, and on the example started by the main program.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "grid/startup_fixture.hpp"

namespace kova {
namespace {

// Every check of the known state; the text lists those that fail, one a line.
std::string closed_basin_faults() {
  std::ostringstream out;
  const auto check = [&](bool ok, const std::string& what) {
    if (!ok) out << what << "\n";
  };
  const auto near = [](f32 a, f32 b, f32 tol) {
    return std::fabs(a - b) <= tol * std::fabs(b) + tol;
  };

  // The table: 12 rows at the bed with growing area and no volume, the top row 10 m higher.
  check(HDMTFLAG2 == 12, "HDMTFLAG2 = " + std::to_string(HDMTFLAG2) + ", NOT 12");
  for (i32 n = 1; n <= std::min<i32>(HDMTFLAG2, 12); ++n)
    check(HDMTAUX1(n) == -5.0f && near(HDMTAUX2(n), 1.0e4f * n, 1e-6f) && CELLAUX1(n) == 0.0f,
          "TABLE ROW " + std::to_string(n));
  check(HDMTAUX1(13) == 5.0f && near(HDMTAUX2(13), 1.2e5f, 1e-6f) &&
            near(CELLAUX1(13), 1.2e6f, 1e-6f),
        "TOP ROW OF THE TABLE");
  check(std::fabs(HDMTPAR54) < 1e-5f, "INITIAL ELEVATION " + std::to_string(HDMTPAR54));
  check(near(STEPPAR2, 1.2e5f, 1e-6f), "AREA AT THE INITIAL ELEVATION");
  check(near(PUVFACA4, 6.0e5f, 1e-6f), "INITIAL VOLUME " + std::to_string(PUVFACA4));
  const std::string file = testing::slurp("#output/AVSEL.OUT");
  check(testing::count_in(file, " -.50000E+01 ") == 12, "AVSEL.OUT: 12 ROWS AT -5");
  check(testing::count_in(file, "\n  13 0.50000E+01   120000.0000  1200000.0000\n") == 1,
        "AVSEL.OUT: TOP ROW");
  check(testing::count_in(file, "\n\n\n 0.00000E+00   120000.0000   600000.0000   600000.0000\n") ==
            1,
        "AVSEL.OUT: SUMMARY LINE");

  // Faces and the surface-elevation system.
  i32 open_u = 0, open_v = 0;
  for (i32 l = 2; l <= LA; ++l) {
    const std::string at = " AT L = " + std::to_string(l);
    check(CELLAREA(l) == 1.0e4f, "CELLAREA" + at);
    open_u += FACEU(l) > 0.5f;
    open_v += FACEV(l) > 0.5f;
    // An open U face between two water cells conducts depth x width / length = 5 m.
    check(SMOOTHB(l) == (FACEU(l) > 0.5f ? 5.0f : 0.0f), "SMOOTHB" + at);
    check(SMOOTHA(l) == (FACEV(l) > 0.5f ? 5.0f : 0.0f), "SMOOTHA" + at);
    const f32 sum = std::fabs(OBCPSUM1(l)) + std::fabs(OBCPSUM2(l)) + std::fabs(OBCPSUM3(l)) +
                    std::fabs(OBCPSUM4(l));
    check(near(PSURFBC(l) - sum, 1.0f, 1e-6f), "PSURFBC - SUM OF |OBCPSUM|" + at);
    check(near(CGWORK(l) * CCC(l), 1.0f, 1e-6f), "CGWORK x CCC" + at);
    // The coupling of two neighbours is symmetric once scaled by their areas.
    if (l < LA)
      check(near(CELLAREA(l) * OBCPSUM4(l), CELLAREA(l + 1) * OBCPSUM1(l + 1), 1e-6f),
            "EAST-WEST SYMMETRY" + at);
    const i32 ln = LJPLUS(l);
    if (ln != LC)
      check(near(CELLAREA(l) * OBCPSUM3(l), CELLAREA(ln) * OBCPSUM2(ln), 1e-6f),
            "NORTH-SOUTH SYMMETRY" + at);
    check(GEOMU1(l) == 0.0f && GEOMV1(l) == 0.0f, "METRIC TERMS" + at);
  }
  check(open_u == 9, "OPEN U FACES " + std::to_string(open_u));
  check(open_v == 8, "OPEN V FACES " + std::to_string(open_v));
  check(NOPENBC == 0 && NBCLIST == 0, "BOUNDARY LISTS NOT EMPTY");

  // Layers and the weights of the bottom and surface boundary values.
  check(ZINTF(0) == 0.0f && ZINTF(1) == 0.5f && ZINTF(2) == 1.0f, "ZINTF");
  check(LAYERW2(1) == -0.5f && LAYERW6(1) == -0.5f, "LAYERW2, LAYERW6");
  check(TRNKBUF(1, 1) == 1.0f && TRNKBUF(2, 1) == 0.0f && TRNKBUF(1, 2) == 0.0f &&
            TRNKBUF(2, 2) == 1.0f,
        "TRNKBUF");
  return out.str();
}

class ClosedBasinStartup : public testing::StartupTest {};

TEST_F(ClosedBasinStartup, StepsOfTheStartUpLeaveTheKnownState) {
  testing::draw_basin(testing::closed_basin_rows(), 2, 100.0f, 100.0f, 5.0f, -5.0f);
  WETDRY = 1;
  DT = 900.0f;
  testing::run_startup();
  EXPECT_EQ(closed_basin_faults(), "");
}

// The example project copied into a fresh folder, with one change to its control file.
class ClosedBasinExample : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kova-basin-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::copy(std::filesystem::path(KOVA_SOURCE_DIR) / "examples" / "closed-basin",
                          dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Replaces the first match of pattern in KOVA.INP.
  void change_control(const std::string& pattern, const std::string& by) {
    const std::string path = (dir_ / "KOVA.INP").string();
    std::string text = testing::slurp(path);
    text =
        std::regex_replace(text, std::regex(pattern), by, std::regex_constants::format_first_only);
    std::ofstream(path, std::ios::binary) << text;
  }
  // Runs the main program in a child of this test and ends it with the faults of its state
  // on stderr (status 0 when there are none).
  void start_and_check(bool coriolis_on) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(dir_.string(), coriolis_on), ::testing::ExitedWithCode(0), "");
  }
  [[noreturn]] static void child(const std::string& dir, bool coriolis_on) {
    if (::chdir(dir.c_str()) != 0) std::_Exit(3);
    std::fflush(stdout);
    if (::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(4);
    char name[] = "kova";
    char nop[] = "-NOP";
    char* argv[] = {name, nop, nullptr};
    const int status = KOVA(2, argv);
    std::string faults = closed_basin_faults();
    if (static_cast<bool>(MOMSRCLOG) != coriolis_on) faults += "MOMSRCLOG\n";
    std::fputs(faults.c_str(), stderr);
    std::fflush(stderr);
    // The child ends without its TearDown: it removes the folder its own SetUp made (the
    // thread-safe style runs the test again in a new process), so that no folder is left.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::_Exit(status != 0 ? 5 : (faults.empty() ? 0 : 6));
  }
  std::filesystem::path dir_;
};

TEST_F(ClosedBasinExample, MainProgramLeavesTheKnownState) { start_and_check(false); }

// Cell centres from lxly.inp and a Coriolis parameter south of the equator (negative) turn
// the Coriolis and curvature term on; nothing else of the state changes.
TEST_F(ClosedBasinExample, SouthernHemisphereCoriolisTurnsTheTermOn) {
  // Card C9 value 5 (cell centres from lxly.inp), card C8 value 4 (the Coriolis parameter).
  change_control(R"((\n\s*6\s+5\s+14\s+12\s+)0)", "$011");
  change_control(R"((\n\s*86400\.\s+0\.\s+86400\.\s+)0\.)", "$01-1.0E-4");
  std::string lxly = "LXLY.INP OF THE TEST\nI J X Y CUE CVE CUN CVN WIND\n*\n*\n";
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 5; ++i)
      lxly += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(100 * i) + ". " +
              std::to_string(100 * j) + ". 1.0 0.0 0.0 1.0 1.0\n";
  std::ofstream(dir_ / "lxly.inp") << lxly;
  start_and_check(true);
}

}  // namespace
}  // namespace kova
