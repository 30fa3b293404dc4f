// The negative-depth report block and the dump files EQCOEF.OUT, EQTERM.OUT and CFLMAX.OUT
// against golden files: fixed-width records, asterisks for values too wide and for a step
// counter above 99999, one and fourteen layers, and a later dump replacing an earlier one.
#include <gtest/gtest.h>

#include <string>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class ExtdumpsTest : public HydroTest {
 protected:
  static std::string golden(const std::string& name) {
    return read(std::string(KOVA_SOURCE_DIR) + "/tests/fixtures/hydro/" + name);
  }
  // Two cells in a row, with the values of the golden files.
  static void make_two_cells(int kc) {
    BasinSetup s;
    s.ni = 2;
    s.nj = 1;
    s.kc = kc;
    testing::make_basin(s);
    const f32 cc[2][7] = {{0.0f, -1.5f, 2.25f, -0.75f, 1.0e9f, -123.4567f, 0.5f},
                          {-2.5f, 0.0f, 3.125f, 0.0f, -0.5f, 77.25f, -1.25f}};
    const f32 et[2][6] = {{0.0f, 1.0f, 0.0f, 1.0f, 10.25f, 9.5f},
                          {1.0f, 1.0f, 1.0f, 1.0f, 10.5f, -2.0f}};
    for (i32 l = 2; l <= 3; ++l) {
      const f32* c = cc[l - 2];
      CCS(l) = c[0], CCW(l) = c[1], CCC(l) = c[2], CCE(l) = c[3], CCN(l) = c[4];
      FPTMP(l) = c[5];
      P(l) = c[6] * GRAV;
      const f32* e = et[l - 2];
      FACEU(l) = e[0], FACEV(l) = e[1], SOLVMASKB(l) = e[2], SOLVMASKA(l) = e[3];
      HU(l) = e[4], HV(l) = e[5];
      for (i32 k = 1; k <= kc; ++k) {
        const f32 base = static_cast<f32>(l - 1) * static_cast<f32>(k) / 4.0f;
        UVWORK3(l, k) = base;
        UVWORK2(l, k) = 2.0f * base;
        UVWORK1(l, k) = 3.0f * base;
        UVWORK4(l, k) = 4.0f * base;
      }
    }
    N = 123456;
  }
};

TEST_F(ExtdumpsTest, DumpFilesMatchTheirGoldenFiles) {
  make_two_cells(1);
  write_extmode_dumps(2);
  EXPECT_EQ(read("#output/EQCOEF.OUT"), golden("eqcoef.golden"));
  EXPECT_EQ(read("#output/EQTERM.OUT"), golden("eqterm.golden"));
  EXPECT_EQ(read("#output/CFLMAX.OUT"), golden("cflmax_kc1.golden"));

  make_two_cells(14);
  write_extmode_dumps(2);
  EXPECT_EQ(read("#output/CFLMAX.OUT"), golden("cflmax_kc14.golden"));
}

TEST_F(ExtdumpsTest, LaterDumpReplacesTheEarlierOne) {
  make_two_cells(1);
  write_extmode_dumps(2);
  N = 7;
  LA = 2;  // a model of one water cell
  write_extmode_dumps(3);
  // The golden header line holds the step 123456, one column wider than its I5 field.
  const std::string eqcoef = golden("eqcoef.golden"), eqterm = golden("eqterm.golden");
  EXPECT_EQ(read("#output/EQCOEF.OUT"), "    7    3\n" + eqcoef.substr(eqcoef.find('\n') + 1, 102));
  EXPECT_EQ(read("#output/EQTERM.OUT"), "    7    3\n" + eqterm.substr(eqterm.find('\n') + 1, 89));
  EXPECT_EQ(read("#output/CFLMAX.OUT"), golden("cflmax_kc1.golden").substr(0, 4 * 19));
}

TEST_F(ExtdumpsTest, ReportBlockMatchesItsGoldenFileOnConsoleAndLog) {
  make_two_cells(1);
  const i32 l = 3;  // (2,1); its east and north faces are those of the dummy cell
  HP(l) = -0.5f, H1P(l) = 0.25f, H2P(l) = 0.125f;
  HU(l) = 1.5f, H1U(l) = 2.0f;
  HU(LC) = -3.75f, H1U(LC) = 12345678.0f;
  HV(l) = 0.0f, H1V(l) = 4.5f;
  HV(LC) = 6.25f, H1V(LC) = -7.0f;
  ::testing::internal::CaptureStdout();
  negdep_report_block(" NEG DEPTH AT CELL CENTER", l);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, golden("negdep_block.golden"));
  EXPECT_EQ(log_text(), golden("negdep_block.golden"));
}

}  // namespace
}  // namespace kova
