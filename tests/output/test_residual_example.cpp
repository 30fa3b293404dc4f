// The tidal channel of examples/tidal-channel with three layers, salinity, bed roughness and
// an averaging period of one M2 tide, run for two periods with every residual file switched
// on: the number of blocks and lines of each file, the mean flow of the closed channel and the
// same files on one and four threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kCells = 100;
constexpr int kKc = 3;
constexpr double kPeriod = 44714.16;  // M2 [s]

std::string cells(int section, std::initializer_list<int> is) {
  std::string s;
  for (int i : is) s += "   " + std::to_string(section) + "  " + std::to_string(i) + "   2\n";
  return s;
}

class ResidualChannel {
 public:
  ResidualChannel() {
    copy_example(dir_, "tidal-channel");
    std::string kova = read_file(dir_ / "KOVA.INP");
    const std::pair<std::string, std::string> edits[] = {
        {"SHOW\n       0      0     0 0", "SHOW\n       0      0     1 0"},
        {"RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      0   0   0    0   0",
         "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      1   1   0    1   1"},
        {"      1   8640      0    0  0    0  0  0    1",
         "      2    745      0    0  0    0  0  0  745"},
        {"   1.   0.  518400. 0.", "   1.   0.  44714.16 0."},
        {"C9A KC V2 V3 V4 V5 V6\n     1", "C9A KC V2 V3 V4 V5 V6\n     3"},
        {"C10 K LAYERFRAC\n    1 1.0",
         "C10 K LAYERFRAC\n    1 0.3333333\n    2 0.3333333\n    3 0.3333334"},
        {"   500 500 1.  0      0.  ", "   500 500 1.  0      0.01"},
        {"    0.4 16.6 0. 1.8 0. 1.33 0.25 0.5 0. 1E-8 1E-12 0.",
         "    0.4 16.6 0. 1.8 0. 1.8 1.33 0.25 0.28 1E-8 1E-12 1E-4"},
        {"C71 ISWITCH  NPLOT  IRES  IOPT\n       0       0     0     0",
         "C71 ISWITCH  NPLOT  IRES  IOPT\n       0       0     1     1"},
        {"C72 ISWITCH  NPLOT  IRES  IOPT\n       0       0     0     0",
         "C72 ISWITCH  NPLOT  IRES  IOPT\n       0       0     1     0"},
        {"C73 ISWITCH  NPLOT  IRES  IOPT\n       0       0     0     0",
         "C73 ISWITCH  NPLOT  IRES  IOPT\n       0       0     1     0"},
        {"C74 NSECT  NPLOT  ISWITCH  IRES  IOPT\n      0     0       0       0",
         "C74 NSECT  NPLOT  ISWITCH  IRES  IOPT\n      2     0       0       1"},
        {"C75  V1   NCELL  TITLE\n",
         "C75  V1   NCELL  TITLE\n   1   3   'MOUTH'\n   2   3   'HEAD'\n"},
        {"C76  V1   I   J\n", "C76  V1   I   J\n" + cells(1, {3, 4, 5}) + cells(2, {90, 91, 92})},
        {"C77 NSECT  NPLOT  ISWITCH  IRES\n      0     0       0       0",
         "C77 NSECT  NPLOT  ISWITCH  IRES\n      2     0       0       1"},
        {"C78  V1   NCELL  ANGLE  TITLE\n",
         "C78  V1   NCELL  ANGLE  TITLE\n   1   3   0.   'ALONG'\n   2   3   90.  'ACROSS'\n"},
        {"C79  V1   I   J\n",
         "C79  V1   I   J\n" + cells(1, {10, 11, 12}) + cells(2, {60, 61, 62})},
        {"C80 ISW  IRES  NPLOT  NLEV  OPT5  PAR6  PAR7  V8  V9  PAR10  V11  PAR12\n     0    0     "
         "0 "
         "     0     0     0     0    0   0    0    0.0   0.0",
         "C80 ISW  IRES  NPLOT  NLEV  OPT5  PAR6  PAR7  V8  V9  PAR10  V11  PAR12\n     0    1     "
         "0      4     0     1   102    1   3    0    0.5  -10.5"},
        {"    'SALINITY'  0", "    'SALINITY'  1"},
    };
    for (const auto& [a, b] : edits) {
      const std::size_t at = kova.find(a);
      EXPECT_NE(at, std::string::npos) << a;
      if (at != std::string::npos) kova.replace(at, a.size(), b);
    }
    write_file(dir_ / "KOVA.INP", kova);
    std::string salt = "C SALT.INP\nC\nC\nC\n  0\n";
    for (int l = 0; l < kCells; ++l) salt += " 30.0 30.0 30.0\n";
    write_file(dir_ / "SALT.INP", salt);
  }
  RunResult run(const std::string& threads) {
    RunOptions o;
    o.exe = KOVA_EXE;
    o.args = {"-NOP", "-NT" + threads};
    o.cwd = dir_.path();
    o.env = {{"OMP_WAIT_POLICY", "passive"}};
    o.timeout = 600.0;
    return run_program(o);
  }
  std::vector<std::string> lines(const std::string& name) const {
    std::ifstream f(dir_ / ("#output/" + name));
    std::vector<std::string> v;
    for (std::string s; std::getline(f, s);) v.push_back(s);
    return v;
  }
  std::string bytes(const std::string& name) const { return read_file(dir_ / ("#output/" + name)); }
  // A file of the project folder itself.
  std::string project_file(const std::string& name) const { return read_file(dir_ / name); }

 private:
  TempDir dir_;
};

const char* const kSectionKinds[] = {"RVLCNV", "PVLCNV", "MVLCNV", "RVLCVT", "PVLCVT",
                                     "MVLCVT", "RVLVCV", "PVLVCV", "MVLVCV"};

std::vector<std::string> residual_files() {
  std::vector<std::string> v = {"RESTRAN.OUT", "RSALCNH.OUT", "RSURFCN.OUT",
                                "RVELVCH.OUT", "PVELVCH.OUT", "MVELVCH.OUT"};
  for (int s = 1; s <= 2; ++s) {
    for (const char* k : {"RSALCV", "RVISCV", "RVEFCV"})
      v.push_back(k + std::to_string(s) + ".OUT");
    for (const char* k : kSectionKinds) v.push_back(k + std::to_string(s) + ".OUT");
  }
  return v;
}

TEST(ResidualChannelExample, TwoPeriodsWriteTwoBlocksAndTheClosedChannelPassesNoNetWater) {
  ResidualChannel ex;
  const RunResult r = ex.run("1");
  ASSERT_TRUE(r.exited && r.code == 0) << r.out << r.err;

  // RESTRAN.OUT: per cell 1 + 6 ceil(KC/12) + 3 ceil(KS/12) lines on the long path.
  const std::vector<std::string> tran = ex.lines("RESTRAN.OUT");
  constexpr int kPerCell = 1 + 6 + 3;
  ASSERT_EQ(tran.size(), 2u * kCells * kPerCell);
  for (const char* f : {"RSALCNH.OUT", "RSURFCN.OUT", "RVELVCH.OUT", "PVELVCH.OUT", "MVELVCH.OUT"})
    EXPECT_EQ(ex.lines(f).size(), 3u + 2 * (1 + kCells)) << f;
  for (int s = 1; s <= 2; ++s) {
    for (const char* k : {"RSALCV", "RVISCV", "RVEFCV"})
      EXPECT_EQ(ex.lines(k + std::to_string(s) + ".OUT").size(), 3u + 2 * (1 + 3 * 2)) << k << s;
    for (int k = 0; k < 9; ++k)
      EXPECT_EQ(ex.lines(kSectionKinds[k] + std::to_string(s) + ".OUT").size(),
                3u + 2 * (1 + 3 * (k < 6 ? 2 : 3)))
          << kSectionKinds[k] << s;
  }
  EXPECT_EQ(ex.lines("RSALCV1.OUT")[0],
            "RESIDUAL SALINITY CONTOURS" + std::string(16, ' ') + "MOUTH" + std::string(15, ' '));

  // The coded 3-D files of both periods sit in the project folder, their log in #output.
  for (const char* f : {"RSAL3D01.ASC", "RSAL3D02.ASC", "RCMP3D01.ASC", "RCMP3D02.ASC"})
    EXPECT_FALSE(ex.project_file(f).empty()) << f;
  const std::string dia = ex.bytes("ROUT3D.DIA");
  std::size_t calls = 0;
  for (std::size_t at = dia.find("NRCAL3D ="); at != std::string::npos;
       at = dia.find("NRCAL3D =", at + 1))
    ++calls;
  EXPECT_EQ(calls, 2u);

  // The mean flow of the second period through every U face, sum over K of
  // QXLPF LAYERFRAC YLENU, against the tide's peak face flow, at least omega a B L (the
  // boundary amplitude a = 0.5 m over the channel's 49750 m of 500 m width).
  const double peak = 2.0 * M_PI / kPeriod * 0.5 * 500.0 * 49750.0;
  double worst = 0.0;
  for (int c = 0; c < kCells; ++c) {
    std::istringstream qx(tran[(kCells + c) * kPerCell + 1]);
    double q = 0.0;
    for (double v; qx >> v;) q += v * (1.0 / kKc) * 500.0;
    worst = std::max(worst, std::fabs(q));
  }
  EXPECT_LT(worst, 1e-2 * peak) << "largest mean face flow " << worst << " m3/s";
  // The salinity stays at its uniform 30 in the mean (to the round-off of 745 single-precision
  // additions).
  std::istringstream sal(ex.lines("RSALCNH.OUT")[4].substr(10));
  for (double v; sal >> v;) EXPECT_NEAR(v, 30.0, 1e-4);
}

TEST(ResidualChannelExample, OneAndFourThreadsWriteTheSameFiles) {
  ResidualChannel one, four;
  const RunResult r1 = one.run("1"), r4 = four.run("4");
  ASSERT_TRUE(r1.exited && r1.code == 0) << r1.out;
  ASSERT_TRUE(r4.exited && r4.code == 0) << r4.out;
  for (const std::string& f : residual_files()) {
    EXPECT_FALSE(one.bytes(f).empty()) << f;
    EXPECT_EQ(one.bytes(f), four.bytes(f)) << f;
  }
}

}  // namespace
}  // namespace kova::testing
