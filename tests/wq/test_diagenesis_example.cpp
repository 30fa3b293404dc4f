// The wq-basin example with the diagenesis model and the RPEM plants switched on, run with the
// program: both control files read and echoed, the day stepped with the diagenesis writing its
// binary series block by block, exit status 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "main/child_process.hpp"

namespace kova {
namespace {

TEST(WqBasinDiagenesis, StartsUpWithDiagenesisAndRootedPlants) {
  testing::TempDir dir;
  testing::copy_example(dir, "wq-basin");
  const std::string wc = dir / "wq3dwc.inp";
  testing::replace_once(wc, "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
                        "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1");
  testing::replace_once(wc, "  4  0  2  0  0  0  0  1  0", "  4  0  1  0  0  0  0  1  0");
  // The diagenesis model gives the benthic fluxes: no flux file.
  testing::replace_once(wc, " BENTHIC FLUXES                             wqbenflx.inp",
                        " BENTHIC FLUXES                             NONE");
  const testing::RunResult r = testing::run_kova(dir, 120.0);
  ASSERT_TRUE(r.exited) << r.out << r.err;
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" WQ: SD READING WQ3DSD.INP - MAIN DIAGENESIS CONTROL FILE\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(" WQ: WQRPEM.INP - RPEM CONTROL FILE\n"), std::string::npos);
  const std::string echo = testing::read_file(dir / "#output/WQ3D.OUT");
  EXPECT_NE(echo.find("SEDIMENT DIAGENESIS OF THE WATER-QUALITY BASIN"), std::string::npos);
  EXPECT_NE(echo.find("* HYSTERESIS IN BENTHIC MIXING IS ACTIVATED"), std::string::npos);
  EXPECT_EQ(testing::read_file(dir / "#output/WQSDTS1.OUT").substr(0, 24),
            "C   I    J      TIME    ");
  // The binary series holds its header, names, units, codes and 4 x 12 cell records, then a
  // block per record interval of the day: a time record and one record per cell (LA = 13).
  const std::uintmax_t records = std::filesystem::file_size(dir / "#output/WQSDTS.BIN") / 128u;
  ASSERT_GT(records, 25u + 48u);
  const std::uintmax_t blocks = (records - 25u - 48u) / 13u;
  EXPECT_EQ(records, 25u + 48u + 13u * blocks);
  // The first header record counts the blocks written.
  std::ifstream bin(dir / "#output/WQSDTS.BIN", std::ios::binary);
  std::int32_t count = 0;
  bin.read(reinterpret_cast<char*>(&count), sizeof count);
  EXPECT_EQ(static_cast<std::uintmax_t>(count), blocks);
}

}  // namespace
}  // namespace kova
