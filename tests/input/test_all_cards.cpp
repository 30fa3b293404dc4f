// The all-cards project: every card of KOVA.INP, every conditional card sought, sized by
// the real pre-scan and read by INPUT to its end, with the side files its cards switch on.
// KOVA.OUT is compared with a checked-in copy; the cards both readers read must give the
// pre-scan and INPUT the same values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "input/cards_fixture.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(KOVA_SOURCE_DIR) / "tests/fixtures/input/all_cards";

class AllCards : public testing::ProjectFolder {
 protected:
  // Copies the project files (the control file and the side files its cards switch on),
  // and gives the next VARINIT a fresh state: VARALLOC creates only the arrays that do not
  // exist yet.
  void copy_project() {
    for (const auto& e : fs::directory_iterator(kFixture)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("part_", 0) == 0 || name.rfind("golden", 0) == 0) continue;
      fs::copy_file(e.path(), name);
    }
    for (state::ArrayInfo* a : state::registry())
      if (a->allocated()) a->release();
  }
};

// The fragments each card group's tests read are the pieces of the control file.
TEST(AllCardsFixture, ControlFileIsTheThreeFragmentsInOrder) {
  const auto read = [](const char* n) { return testing::slurp((kFixture / n).string()); };
  EXPECT_EQ(read("KOVA.INP"), read("part_a.inp") + read("part_b.inp") + std::string(79, '-') +
                                  "\n" + read("part_c.inp"));
}

TEST_F(AllCards, ReadsToTheEndAndEchoesAsTheGoldenFile) {
  copy_project();
  const std::string before = folder_listing();
  Text<80> title;
  ::testing::internal::CaptureStdout();
  VARINIT();
  INPUT(title);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(folder_listing(), before);
  EXPECT_NE(out.find("READING THE MAIN KOVA CONTROL FILE: KOVA.INP\n"), std::string::npos);
  EXPECT_EQ(title.str(), "KOVA ALL-CARDS TEST PROJECT: EVERY CARD OF THE CONTROL FILE");
  EXPECT_EQ(PI, 3.1415927f);
  EXPECT_EQ(GRAV, 9.81f);
  EXPECT_EQ(TWOPI, 6.2831855f);
  EXPECT_FALSE(CSERMULT.allocated());
  EXPECT_FALSE(CSERADD.allocated());
  EXPECT_FALSE(QSERWORK.allocated());
  EXPECT_FALSE(OBCHTMID.allocated());
  const std::string echo = echo_text();
  // The copy of the control file follows the echo of the last card, a blank and 80 columns
  // a line; the echo of the two cell-type maps follows it.
  const std::string control = testing::slurp("KOVA.INP");
  const std::size_t copy = echo.find("\n C1 TITLE OF THE RUN");
  ASSERT_NE(copy, std::string::npos);
  EXPECT_GT(copy, echo.find("INPUT ECHO NCARD = 90 "));
  const std::size_t maps = echo.find("\n   CELLLT TYPE ARRAY,I=    1  TO I=    6\n");
  ASSERT_NE(maps, std::string::npos);
  std::size_t lines = 0;
  for (char c : control) lines += c == '\n';
  EXPECT_EQ(maps - copy, lines * 82);
  EXPECT_EQ(testing::count_in(echo, "   CELLLT TYPE ARRAY,I="), 2);
  const fs::path golden = kFixture / "golden_KOVA.OUT";
  if (std::getenv("KOVA_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << echo;
  EXPECT_EQ(echo, testing::slurp(golden.string()));
}

// The side files land in the state: the grid of 4 x 4 water cells framed by land, DXDY.INP,
// the initial fields, one value of each series file and the larvae series.
TEST_F(AllCards, SideFilesOfItsCardsFillTheState) {
  copy_project();
  Text<80> title;
  ::testing::internal::CaptureStdout();
  VARINIT();
  INPUT(title);
  const std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* name : {"CELL.INP", "CELLLT.INP", "DXDY.INP", "SEDBLBC.INP", "SALT.INP",
                           "TEMP.INP", "DYE.INP", "PSER.INP", "QSER.INP", "QWRS.INP", "SSER.INP",
                           "SDSER.INP", "SNSER.INP", "TXSER.INP", "QCTL.INP", "SFBSER.INP"})
    EXPECT_NE(out.find(std::string("READING ") + name + "\n"), std::string::npos) << name;
  EXPECT_EQ(LA, 17);
  EXPECT_EQ(LIJ(2, 2), 2);
  EXPECT_EQ(LIJ(5, 5), 17);
  EXPECT_EQ(LIJ(1, 2), 0);
  EXPECT_EQ(LIJLT(5, 5), 17);
  const i32 l = LIJ(4, 3);
  EXPECT_FLOAT_EQ(HCELLINIT(l), 2.25f);
  EXPECT_FLOAT_EQ(BELV(l), -2.25f);
  EXPECT_FLOAT_EQ(ROUGHCELL(l), 0.03f);  // 0.010 x 1 + the card's 0.02
  EXPECT_FLOAT_EQ(DXCELL(1), 100.0f);    // the dummy cell keeps the default size
  EXPECT_EQ(BEDLDFLAG, 2);
  EXPECT_EQ(BEDLOADSW2(1), LIJ(2, 4));
  EXPECT_EQ(BEDLOADSW2(2), 0);
  EXPECT_FLOAT_EQ(SALINIT(l, 3), 30.0f - 0.5f * (l - 2) - 0.5f);
  EXPECT_FLOAT_EQ(INITFIELDLK(l, 2), 10.5f + 0.1f * (l - 2));
  EXPECT_FLOAT_EQ(INITLK(7, 1), 1.0f);
  EXPECT_FLOAT_EQ(PSERTABB(2, 1), 9.81f * 0.5f);
  EXPECT_FLOAT_EQ(QSERTAB(2, 3, 1), 3.0f);
  EXPECT_FLOAT_EQ(WRSERT(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(CSERTAB(2, 3, 1, 1), 32.0f);
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, SEDCONIDX(2)), 12.0f);  // class 2 times its factor 2
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, TOXCONIDX(2)), 2.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(2, 1, 1, 1), 1.0f);
  EXPECT_EQ(SFBNPTS, 2);
}

// Values of the cards that the pre-scan reads as well, as the pre-scan left them and as
// INPUT leaves them. Values INPUT derives on purpose (WETDRY's sign, KC's absolute value)
// are set equal by the fixture's plain values. The C6 tables are left out: the integer
// zero start clears what the pre-scan read there, and INPUT reads them again.
TEST_F(AllCards, PreScanAndReaderTakeTheSameValues) {
  copy_project();
  ::testing::internal::CaptureStdout();
  VARINIT();
  const auto ints = [] {
    std::vector<i64> v = {IC,       JC,       LC,       KC,        KB,       NTOX,    NSED,
                          NSND,     NTOXSER,  NSEDSER,  NSNDSER,   NQSIJ,    NQJPIJ,  NFLOWSER,
                          NSTRUCT,  NCTLTAB,  NWRCELL,  NWRSER,    NTIDECON, NWINDSER, NATMSER,
                          GWOPTION, ISWAVE,   NOBCS,    NOBCW,     NOBCE,    NOBCN,   NOBCFORC,
                          NELEVSER, MOMOPT,   HDIFFOPT, VEGOPTION, NPERIODS, NSTEPSPERIOD,
                          NCBS,     NCBW,     NCBE,     NCBN,      ISDRIFT,  NHARMLOC, NTSLOC,
                          TSOUTV6,  VSFPOPT,  VSFPOPT2, VSFPV3,    ICEOPT,   CONCOPT66A};
    return v;
  };
  // REFTEM is left out: C46 turns a negative reference temperature positive.
  const auto reals = [] { return std::vector<f32>{BUOYSCALE, PSERFAC}; };
  const std::vector<i64> scanned = ints();
  const std::vector<f32> scanned_r = reals();
  Text<80> title;
  INPUT(title);
  ::testing::internal::GetCapturedStdout();
  const std::vector<i64> read = ints();
  ASSERT_EQ(read.size(), scanned.size());
  for (std::size_t k = 0; k < read.size(); ++k) EXPECT_EQ(read[k], scanned[k]) << "value " << k;
  EXPECT_EQ(reals(), scanned_r);
}

}  // namespace
}  // namespace kova
