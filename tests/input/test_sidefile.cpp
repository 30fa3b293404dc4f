// The side-file frame: the progress line, the case-insensitive read-only open, the
// missing file, header lines, and the read-error and end-of-file stops naming the file.
#include "input/cards_fixture.hpp"
#include "input/sidefile.hpp"

namespace kova {
namespace {

using testing::ProjectFolder;

class SideFileFrame : public ProjectFolder {};

TEST_F(SideFileFrame, FindsTheFileInAnyCaseSkipsHeadersAndReadsRecords) {
  write("Cell.Inp", "HEADER 1\nHEADER 2\n 3 4.5\n" + std::string(90, 'x') + "\n");
  ::testing::internal::CaptureStdout();
  SideFile f("CELL.INP");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "READING CELL.INP\n");
  ASSERT_TRUE(f.is_open());
  f.skip(2);
  i32 a = 0;
  f32 b = 0;
  f.read(a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4.5f);
  EXPECT_EQ(f.line80(), std::string(80, 'x'));
}

TEST_F(SideFileFrame, OptionalFileMayBeMissing) {
  ::testing::internal::CaptureStdout();
  SideFile f("gwater.inp", SideFile::Need::Optional);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(f.name(), "GWATER.INP");
}

TEST_F(SideFileFrame, StopsNamingTheFileAndLine) {
  struct Case {
    const char* text;
    std::function<void(SideFile&)> act;
    const char* message;
  };
  const Case cases[] = {
      {"H1\nH2\n", [](SideFile& f) { f.skip(3); },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP\n AFTER LINE 2: H2"},
      {"", [](SideFile& f) { f.skip(1); },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP\n THE FILE IS EMPTY"},
      {"H1\n 1 2\n",
       [](SideFile& f) {
         f.skip(1);
         i32 a, b, c;
         f.read(a, b, c);
       },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP"},
      {"H1\n 1 X\n",
       [](SideFile& f) {
         f.skip(1);
         i32 a, b;
         f.read(a, b);
       },
       "  READ ERROR FOR FILE DXDY.INP \n LINE 2 OF DXDY.INP:  1 X"},
      {"H1\n 1.5\n",
       [](SideFile& f) {
         f.skip(1);
         i32 a;
         f.read(a);
       },
       "  READ ERROR FOR FILE DXDY.INP "},
      {"H1\n",
       [](SideFile& f) {
         f.skip(1);
         f.line80();
       },
       "UNEXPECTED END OF INPUT FILE: DXDY.INP\n AFTER LINE 1: H1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    write("dxdy.inp", c.text);
    EXPECT_EXIT(dying([&] {
                  SideFile f("DXDY.INP");
                  c.act(f);
                }),
                ::testing::ExitedWithCode(1), testing::literally(c.message));
    EXPECT_GE(testing::count_in(log_text(), c.message), 1);
  }
}

TEST_F(SideFileFrame, MissingRequiredFileStopsAndCreatesNothing) {
  const std::string before = folder_listing();
  EXPECT_EXIT(dying([] { SideFile f("mask.inp"); }), ::testing::ExitedWithCode(1),
              "INPUT FILE NOT FOUND: MASK.INP");
  EXPECT_EQ(folder_listing(), before);
  EXPECT_EQ(testing::count_in(log_text(), "INPUT FILE NOT FOUND: MASK.INP"), 1);
}

}  // namespace
}  // namespace kova
