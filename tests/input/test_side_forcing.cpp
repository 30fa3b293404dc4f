// The surface-forcing run of side files with every option on: each file is read, in the
// fixed order, and the known values of the wind, vegetation and bank-erosion series come
// out; nothing is created in the project folder.
#include "input/side_forcing_fixture.hpp"

namespace kova {
namespace {

using testing::cell_records;
using testing::with_header;

// Gives the test below its own type over the shared folder fixture. The test runs in three stages:
// it sets sizes and switches, writes each input file under a lower-case name, then calls
// read_side_forcing() once and checks the printed order, the loaded arrays and the folder.
class ForcingRun : public testing::ForcingFolder {};

TEST_F(ForcingRun, EveryFileIsReadInOrderWithItsKnownValues) {
  size({.natmser = 2, .nwindser = 2, .icemapopt = 2});
  create_ice_arrays();
  ISTRAN(2) = 1;
  ISTRAN(4) = 1;
  NATMSER = 2;
  NWINDSER = 2;
  ICEOPT = 1;
  VEGOPTION = 1;
  MHKSWITCH = true;
  VEGCLASS(3) = 91;
  IBANKERO = 1;
  NTOX = 2;
  PMIXTOX(2) = 1;

  // One series block, written twice into aser.inp because NATMSER is 2.
  const std::string aser_series =
      " 1 1.0 0.0 0 1.0 1.0 1.0 1.0\n 0 0 0 0 0 0 0 0 0 0\n"
      " 0.0 1000.0 10.0 0.5 0.0 0.0 0.0 0.0\n";
  write("aser.inp",
        with_header(29, "A: F\nB: 1.0\nC: 2.0\nD: F\n1\n2\n3\n" + aser_series + aser_series));
  write("atmmap.inp", with_header(4, cell_records("0.5 0.5")));
  // Option 1 on 0, 90, 180, 270, 360.
  write("wser.inp", with_header(12,
                                "H: 10.0\nF: 0.0\nT: 0.0\n1\n2\n"
                                " 5 86400.0 0.0 1.0 1\n 0 1 0\n 1 1 90\n 2 1 180\n"
                                " 3 1 270\n 4 1 360\n"
                                " 1 86400.0 0.0 1.0 0\n 0 1 45\n"));
  write("wndmap.inp", with_header(4, cell_records("1.0 0.0")));
  write("icecover.inp", with_header(14,
                                    " 1 1.0 0.0 0.01 1.0\n 0 50 0.2\n"
                                    " 1 1.0 0.0 1.0 1.0\n 0 1 0.1\n"));
  write("icemap.inp", with_header(4, cell_records("0.2 0.8")));
  write("sfbser.inp", with_header(18, " 1 1.0 0 0 0 0 0 0\n 1 2 3 4 5 6 7 8\n"));
  // D 0.01, E 1000, a 1, b 2.
  write("vege.inp", with_header(12, " 1 0 0 0.0\n 1 0 1000.0 0.01 1.0 1.0 2.0 0 0\n"));
  write("mhk.inp", with_header(29,
                               " 1 1 0 0\n 1 2 3 0.0 0.5 2.0 3.0 8 9 10 11 0.5 13\n"
                               "SKIPPED\n 0.1 0.2 0.3\n"));
  write("bemap.inp", with_header(10, " 1 1\n 2 2 3 2 1 1.0\n"));
  // F 0.001, A 0 on 500 and 1000.
  write("beser.inp", with_header(10, " 2 1.0 0.0 0.001 0.0\n 0 500 0.5\n 1 1000 0.5\n"));
  write("partmix.inp", with_header(7, " 1 1 10\n 1.0 2.0\n"));
  write("pmxmap.inp", with_header(4, cell_records("1")));
  // Taken after the last input is written, so a difference at the end can only come from the run
  // itself.
  const std::string before = folder_listing();

  ::testing::internal::CaptureStdout();
  read_side_forcing();
  const std::string out = ::testing::internal::GetCapturedStdout();

  std::string order;
  // "READING " is 8 characters long, so the name starts at p + 8 and ends at the line break:
  // "READING WSER.INP" adds "WSER.INP ".
  for (std::size_t p = out.find("READING "); p != std::string::npos;
       p = out.find("READING ", p + 1))
    order += out.substr(p + 8, out.find('\n', p) - p - 8) + " ";
  // The ice, bank-erosion and particle-mixing files print no such line; the array values checked
  // below show that they were read.
  EXPECT_EQ(order, "ASER.INP ATMMAP.INP WSER.INP WNDMAP.INP SFBSER.INP VEGE.INP MHK.INP ");
  // Each direction is turned by 180 degrees and kept below 360: 90 gives 270, 180 gives 0 and 360
  // gives 180.
  const f32 turned[5] = {180, 270, 0, 90, 180};
  for (int m = 1; m <= 5; ++m) EXPECT_EQ(WSERTAB2(m, 1), turned[m - 1]);
  // D * E = 0.01 * 1000 = 10. With D * D * E = 0.1, the next two values agree with 1 - 2 * 0.1 =
  // 0.8 for b and 1 - 1 * 0.1 = 0.9 for a.
  EXPECT_FLOAT_EQ(VEGPAR2(1), 10.0f);
  EXPECT_FLOAT_EQ(VEGSERB(1), 0.8f);
  EXPECT_FLOAT_EQ(VEGSERA(1), 0.9f);
  // The factor 0.001 scales the times: 500 gives 0.5 and 1000 gives 1.0.
  EXPECT_FLOAT_EQ(BESERTAB2(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(BESERTAB2(2, 1), 1.0f);
  EXPECT_EQ(ATMMAPW(4, 2), 0.5f);
  EXPECT_EQ(WINDSERWT(4, 1), 1.0f);
  // The series' factor 0.01 applied to 50.
  EXPECT_FLOAT_EQ(ICESERC(1, 1), 0.5f);
  EXPECT_EQ(ICEWGT(5, 2), 0.8f);
  EXPECT_EQ(CSERFIX4(1), 8.0f);
  EXPECT_EQ(MHKCELLB(1, 3), -3.0f);
  // The header's 10 multiplies the table value 2.0.
  EXPECT_EQ(PMXTABB(1, 1), 20.0f);
  EXPECT_EQ(PMXZONE(5), 1);
  EXPECT_EQ(folder_listing(), before);
}

}  // namespace
}  // namespace kova
