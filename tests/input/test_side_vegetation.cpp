// Vegetation classes, hydrokinetic devices and vegetation series: the derived open fractions,
// classes driven by a series, device elevations per cell, each device cell checked against
// its own type, and the stops of bad files.
#include "input/side_forcing_fixture.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::with_header;

// Class 1: D 0.01, E 1000, a 1, b 2, no series; class 2 driven by series 1.
const std::string kVege = testing::with_header(12,
                                               " 2 3 1 0.25\n"
                                               " 1 0 1000.0 0.01 1.5 1.0 2.0 0.3 0.7\n"
                                               " 2 1 10.0 0.1 0.5 1.0 1.0 0.0 0.0\n");
const std::string kVegser = testing::with_header(8,
                                                 " 2 86400.0 10.0\n"
                                                 " 0.0 400.0 0.02 2.0\n"
                                                 " 1.0 500.0 0.03 3.0\n");

// Rows of 13 values of a device type: values 4 to 7 are the rotor bottom, support bottom,
// rotor top and support top above the bed; value 12 the density.
std::string type_row(float zmin, float zmax, float density) {
  return " 1.5 2.5 3.5 " + std::to_string(zmin) + " 0.5 " + std::to_string(zmax) +
         " 9.0 0.4 0.8 0.7 2.5 " + std::to_string(density) + " 13.0\n";
}

std::string mhk_file(int mode, const std::string& types, int speed = 1) {
  return testing::with_header(29, " 2 " + std::to_string(mode) + " " + std::to_string(speed) +
                                      " 4\n" + types + "SKIPPED LINE\n 0.1 0.2 0.3\n");
}

class Vegetation : public testing::ForcingFolder {
 protected:
  void SetUp() override {
    ForcingFolder::SetUp();
    size();
    VEGOPTION = 1;
  }
  // Cell 2 holds device type 1, cell 4 device type 2; cell 3 vegetation of class 2.
  void devices() {
    MHKSWITCH = true;
    VEGCLASS(2) = 91;
    VEGCLASS(3) = 2;
    VEGCLASS(4) = 92;
  }
};

// Two classes without stems, for the device cells of types 1 and 2 and the plain cell.
const std::string kTwoClasses = testing::with_header(12,
                                                     " 2 0 0 0.0\n"
                                                     " 1 0 0. 0.01 0.5 1. 1. 0. 0.\n"
                                                     " 2 0 0. 0.01 0.5 1. 1. 0. 0.\n");

TEST_F(Vegetation, ClassesTakeTheirValuesAndDerivedFractions) {
  write("vege.inp", kVege);
  write("VegSer.Inp", kVegser);
  ::testing::internal::CaptureStdout();
  read_side_vegetation();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "READING VEGE.INP\nREADING VEGSER.INP\n");
  EXPECT_EQ(NVEGSER, 2);
  EXPECT_EQ(WAVEFLAG2, 3);
  EXPECT_EQ(NVEGSERPTS, 1);
  EXPECT_EQ(TBXYPAR3C, 0.25f);
  // The known values of class 1, untouched by the series.
  EXPECT_FLOAT_EQ(VEGPAR2(1), 10.0f);
  EXPECT_FLOAT_EQ(VEGSERC(1), 0.8f);
  EXPECT_FLOAT_EQ(VEGSERB(1), 0.8f);
  EXPECT_FLOAT_EQ(VEGSERA(1), 0.9f);
  EXPECT_EQ(VEGSERD(1), 1.5f);
  EXPECT_EQ(VEGPAR5(1), 0.3f);
  EXPECT_EQ(VEGSERF(1), 0.7f);
  // Class 2 starts from the first point of its series: E 400, D 0.02, H 2.
  EXPECT_EQ(VEGINT1(2), 1);
  EXPECT_EQ(VEGSERE(2), 400.0f);
  EXPECT_EQ(VEGPAR1(2), 0.02f);
  EXPECT_EQ(VEGSERD(2), 2.0f);
  EXPECT_FLOAT_EQ(VEGPAR2(2), 0.02f * 400.0f);
  EXPECT_FLOAT_EQ(VEGSERA(2), 1.0f - 0.02f * 0.02f * 400.0f);
  // The series, its times shifted by 10.
  EXPECT_EQ(VEGNPTS(1), 2);
  EXPECT_EQ(VEGSERPAR(1), 86400.0f);
  EXPECT_EQ(VEGSERTAB4(1, 1), 10.0f);
  EXPECT_EQ(VEGSERTAB4(2, 1), 11.0f);
  EXPECT_EQ(VEGSERTAB1(2, 1), 500.0f);
  EXPECT_EQ(VEGSERTAB3(2, 1), 0.03f);
  EXPECT_EQ(VEGSERTAB2(2, 1), 3.0f);
  EXPECT_EQ(VEGINT2(1), 1);
}

TEST_F(Vegetation, NothingIsReadWithVegetationOff) {
  for (i32 option : {0, -1}) {
    VEGOPTION = option;
    MHKSWITCH = true;
    ::testing::internal::CaptureStdout();
    read_side_vegetation();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  }
}

TEST_F(Vegetation, DeviceTypesAndTheirElevationsInEveryDeviceCell) {
  devices();
  write("vege.inp", kTwoClasses);
  write("mhk.inp", mhk_file(1, type_row(1.0f, 6.0f, 0.5f) + type_row(2.0f, 4.0f, 2.0f)));
  ::testing::internal::CaptureStdout();
  read_side_vegetation();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "READING VEGE.INP\nREADING MHK.INP\n");
  EXPECT_EQ(MHKOPT, 1);
  EXPECT_EQ(TECPLOTOPT, 4);
  EXPECT_EQ(MHKTYPEA(1), 1.5f);
  EXPECT_EQ(MHKTYPEG(1), 2.5f);
  EXPECT_EQ(MHKTYPEB(1), 3.5f);
  EXPECT_EQ(MHKDENS(2), 2.0f);
  EXPECT_EQ(MHKTYPEF(2), 0.4f * 2.0f);  // scaled by the density
  EXPECT_EQ(MHKTYPEE(2), 0.8f * 2.0f);
  EXPECT_EQ(MHKTYPEC(1), 0.7f);
  EXPECT_EQ(MHKTYPED(1), 2.5f);
  EXPECT_EQ(MHKTYPEH(1), 13.0f);
  // Bed at -5 m: the elevations of type 1 in cell 2 and of type 2 in cell 4.
  EXPECT_EQ(MHKCELLA(1, 2), -4.0f);
  EXPECT_EQ(MHKCELLB(1, 2), 1.0f);
  EXPECT_EQ(MHKCELLC(1, 2), -4.5f);
  EXPECT_EQ(MHKCELLD(1, 2), 4.0f);
  EXPECT_EQ(MHKCELLA(2, 4), -3.0f);
  EXPECT_EQ(MHKCELLB(2, 4), -1.0f);
  EXPECT_EQ(MHKCELLA(1, 4), 0.0f);  // no type-1 device there
  EXPECT_EQ(MHKCELLA(2, 3), 0.0f);
  EXPECT_EQ(QQ2TPAR2, 0.1f);
  EXPECT_EQ(QQ2TPAR1, 0.2f);
  EXPECT_EQ(QQ2TPAR3, 0.3f);
}

TEST_F(Vegetation, EachDeviceCellIsCheckedWithItsOwnTypeHeight) {
  // Type 1 is short with density 1.5; type 2, the last type, is 12 m tall in 10 m cells but
  // has density 0.5. Neither device overfills its cell.
  devices();
  write("vege.inp", kTwoClasses);
  write("mhk.inp", mhk_file(1, type_row(1.0f, 3.0f, 1.5f) + type_row(0.0f, 12.0f, 0.5f)));
  ::testing::internal::CaptureStdout();
  read_side_vegetation();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(MHKCELLB(2, 4), 7.0f);
}

TEST_F(Vegetation, InputModeTwoReadsNoTypes) {
  devices();
  write("vege.inp", kTwoClasses);
  write("mhk.inp", mhk_file(2, type_row(0.0f, 12.0f, 1.5f) + type_row(0.0f, 12.0f, 1.5f)));
  QQ2TPAR1 = -1.0f;
  ::testing::internal::CaptureStdout();
  read_side_vegetation();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_in(out, " Not available yet\n"), 1);
  EXPECT_EQ(MHKTYPEA(1), 0.0f);
  EXPECT_EQ(MHKCELLB(1, 2), 0.0f);
  EXPECT_EQ(QQ2TPAR1, -1.0f);  // the records after the types are not read
}

TEST_F(Vegetation, BadFilesStopNamingFileAndRecord) {
  struct Case {
    const char* what;
    std::string vege, mhk, vegser;
    const char* message;
  };
  const std::string no_classes = with_header(12, " 0 0 0 0.0\n");
  const Case cases[] = {
      {"letter in a class record",
       with_header(12, " 1 0 0 0.0\n 1 0 1000.0 X 1.5 1.0 2.0 0.3 0.7\n"), "", "",
       "  READ ERROR FOR FILE VEGE.INP \n LINE 14 OF VEGE.INP:  1 0 1000.0 X"},
      {"class record missing", with_header(12, " 2 0 0 0.0\n 1 0 1 1 1 1 1 1 1\n"), "", "",
       "UNEXPECTED END OF INPUT FILE: VEGE.INP"},
      {"header cut short", with_header(10, ""), "", "", "UNEXPECTED END OF INPUT FILE: VEGE.INP"},
      {"letter in a device-type record", no_classes, mhk_file(1, " 1 2 3 4 5 6 7 8 9 10 11 A 13\n"),
       "", "  READ ERROR FOR FILE MHK.INP "},
      {"more device types than the tables hold", no_classes, with_header(29, " 3 1 0 0\n"), "",
       "MHK.INP: MHKTYPES = 3 EXCEEDS"},
      {"speed option other than 0 and 1", no_classes,
       mhk_file(1, type_row(1.0f, 6.0f, 0.5f) + type_row(2.0f, 4.0f, 2.0f), 3), "",
       "MHK.INP: LINE 30: THE SPEED OPTION MHKOPT = 3 MUST BE 0 OR 1"},
      {"rotor top below its bottom", no_classes,
       mhk_file(1, type_row(6.0f, 1.0f, 0.5f) + type_row(0.0f, 1.0f, 0.5f)), "",
       " MHK ZMIN > ZMAX"},
      {"device taller than its cell with density 1", no_classes,
       mhk_file(1, type_row(0.0f, 12.0f, 1.0f) + type_row(0.0f, 1.0f, 0.5f)), "",
       " MHK DIAMETER EXCEEDS CELL SIZE\n AND DENSITY >= 1\n CELL I,J = 2 2 DEVICE TYPE 1"},
      {"series ending early", with_header(12, " 0 0 1 0.0\n"), "",
       with_header(8, " 3 1.0 0.0\n 0 1 1 1\n"), "UNEXPECTED END OF INPUT FILE: VEGSER.INP"},
      {"letter in a series point", with_header(12, " 0 0 1 0.0\n"), "",
       with_header(8, " 1 1.0 0.0\n 0 1 B 1\n"), "  READ ERROR FOR FILE VEGSER.INP "},
      {"more series points than pre-scanned", with_header(12, " 0 0 1 0.0\n"), "",
       with_header(8, " 4 1.0 0.0\n"), "VEGSER.INP: POINTS OF SERIES 1 = 4 EXCEEDS NVEGPTSDIM = 3"},
      {"class driven by a series that does not exist",
       with_header(12, " 1 0 1 0.0\n 1 2 1 1 1 1 1 1 1\n"), "",
       with_header(8, " 1 1.0 0.0\n 0 1 1 1\n"),
       "VEGE.INP: CLASS RECORD 1: THE VEGETATION SERIES 2 IS NOT 0 (NONE) OR ONE OF THE "
       "NVEGSERPTS = 1 SERIES OF VEGSER.INP\n LINE 14 OF VEGE.INP:  1 2 1 1 1 1 1 1 1"},
      {"class driven by a series in a file that declares none",
       with_header(12, " 1 0 0 0.0\n 1 2 1 1 1 1 1 1 1\n"), "", "",
       "VEGE.INP: CLASS RECORD 1: THE VEGETATION SERIES 2 IS NOT 0 (NONE) OR ONE OF THE "
       "NVEGSERPTS = 0 SERIES OF VEGSER.INP"},
      {"missing VEGSER.INP", with_header(12, " 0 0 1 0.0\n"), "", "",
       "INPUT FILE NOT FOUND: VEGSER.INP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"vege.inp", "mhk.inp", "vegser.inp"}) std::filesystem::remove(name);
    write("vege.inp", c.vege);
    if (!c.mhk.empty()) write("mhk.inp", c.mhk);
    if (!c.vegser.empty()) write("vegser.inp", c.vegser);
    MHKSWITCH = !c.mhk.empty();
    VEGCLASS(2) = c.mhk.empty() ? 0 : 91;
    expect_stop([] { read_side_vegetation(); }, c.message);
  }
}

TEST_F(Vegetation, DeviceClassWithoutItsTypeStops) {
  devices();
  VEGCLASS(5) = 93;
  write("vege.inp", with_header(12, " 0 0 0 0.0\n"));
  write("mhk.inp", mhk_file(1, type_row(0.0f, 1.0f, 0.5f) + type_row(0.0f, 1.0f, 0.5f)));
  expect_stop([] { read_side_vegetation(); },
              "MHK.INP: DEVICE TYPE 3 NOT DEFINED\n CELL I,J = 5 2 HAS VEGETATION CLASS 93");
}

// A cell's class must be one VEGE.INP gives (or 0): the drag divides by the open fractions
// of the class, which a class the file does not give has at 0.
TEST_F(Vegetation, CellClassesBeyondTheClassFileStop) {
  struct Case {
    const char* what;
    i32 cell, vegclass;
    const char* message;
  };
  const Case cases[] = {
      {"a class above NVEGSER", 3, 3,
       "DXDY.INP: CELL I,J = 3 2: THE VEGETATION CLASS 3 IS NOT 0 (NONE) OR ONE OF THE "
       "NVEGSER = 2 CLASSES OF VEGE.INP"},
      {"a negative class", 5, -1, "DXDY.INP: CELL I,J = 5 2: THE VEGETATION CLASS -1 IS NOT 0"},
      {"a device cell whose class has no entry", 4, 93,
       "DXDY.INP: CELL I,J = 4 2: THE VEGETATION CLASS 93 IS NOT 0 (NONE) OR ONE OF THE "
       "NVEGSER = 2 CLASSES OF VEGE.INP (A DEVICE CELL OF CLASS 90 + J TAKES CLASS J)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("vege.inp", kTwoClasses);
    std::filesystem::remove("mhk.inp");
    VEGCLASS(c.cell) = c.vegclass;
    MHKSWITCH = false;
    expect_stop([] { read_side_vegetation(); }, c.message);
    VEGCLASS(c.cell) = 0;
  }
  // Class 0 and every class the file gives pass.
  VEGCLASS(2) = 0;
  VEGCLASS(3) = 1;
  VEGCLASS(4) = 2;
  ::testing::internal::CaptureStdout();
  read_side_vegetation();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "READING VEGE.INP\n");
}

}  // namespace
}  // namespace kova
