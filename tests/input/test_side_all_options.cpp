// The all-options project: every side file that INPUT reads, switched on by one control file
// (and three variants of it for the options that exclude one another), sized by the real
// pre-scans and read through VARINIT and INPUT, in the fixed order and with known values. A
// missing required file stops the run and leaves the project folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "input/cards_fixture.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::count_in;
using testing::literally;

const fs::path kFixture = fs::path(KOVA_SOURCE_DIR) / "tests/fixtures/input/all_options";

// A value of a card row changed: card id, row (from 1), value position (from 1), new text.
struct CardValue {
  std::string id;
  int row, pos;
  std::string value;
};

// The control file with the values changed; a row's values are rewritten two blanks apart.
std::string with_values(const std::string& text, const std::vector<CardValue>& changes) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (const CardValue& c : changes) {
    // The values of a card start after the second line that begins with its label.
    int labels = 0;
    std::size_t k = 0;
    for (; k < lines.size() && labels < 2; ++k) {
      const std::size_t a = lines[k].find_first_not_of(' ');
      if (a != std::string::npos && lines[k].compare(a, c.id.size() + 2, "C" + c.id + " ") == 0)
        ++labels;
    }
    EXPECT_EQ(labels, 2) << c.id;
    std::string& line = lines.at(k + static_cast<std::size_t>(c.row) - 1);
    std::istringstream row(line);
    std::vector<std::string> values;
    for (std::string v; row >> v;) values.push_back(v);
    values.at(static_cast<std::size_t>(c.pos) - 1) = c.value;
    line.clear();
    for (const std::string& v : values) line += "  " + v;
  }
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class AllOptions : public testing::ProjectFolder {
 protected:
  // Copies the project, with the changed control file, into the project folder.
  void copy_project(const std::vector<CardValue>& changes = {}) {
    for (const auto& e : fs::directory_iterator(kFixture))
      fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
    write("KOVA.INP", with_values(testing::slurp((kFixture / "KOVA.INP").string()), changes));
  }
  // Sizes, creates and fills the state from the project folder, as start-up does; returns
  // the console text (none when it is left on the console).
  static std::string run(bool capture = true) {
    // A fresh state: VARALLOC creates only arrays that do not exist yet.
    for (state::ArrayInfo* a : state::registry())
      if (a->allocated()) a->release();
    NMHKCELL = 0;
    if (capture) ::testing::internal::CaptureStdout();
    VARINIT();
    Text<80> title;
    INPUT(title);
    return capture ? ::testing::internal::GetCapturedStdout() : std::string();
  }
  // The lines stand in the console text in this order.
  static void expect_in_order(const std::string& out, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& l : lines) {
      const std::size_t p = out.find("\n" + l + "\n", at);
      ASSERT_NE(p, std::string::npos) << "missing or out of order: " << l;
      at = p + 1;
    }
  }
  // "READING <NAME>" for a file name; a console line of another kind as it is.
  static std::vector<std::string> reading(const std::vector<std::string>& names) {
    std::vector<std::string> v;
    for (const std::string& n : names)
      v.push_back(n.find(' ') != std::string::npos ? n : "READING " + n);
    return v;
  }
};

// Cell L of grid position (I, J): the water cells are I, J = 2 .. 5, numbered row by row.
i32 cell(i32 i, i32 j) { return 2 + 4 * (j - 2) + (i - 2); }

TEST_F(AllOptions, EveryFileReadsInItsOrderWithItsValues) {
  copy_project();
  const std::string before = folder_listing();
  const std::string out = run();
  EXPECT_EQ(folder_listing(), before);
  expect_in_order(out, reading({"CELL.INP",      "CELLLT.INP",
                                "MAPPGNS.INP",   "DXDY.INP",
                                "MODDXDY.INP",
                                "MODCHAN.INP",   "GWATER.INP",
                                "FBODY.INP",     "SEDBLBC.INP",
                                "SEDROUGH.INP",  "DOCW.INP",
                                "POCW.INP",      "DOCB.INP",
                                "POCB.INP",      "SALT.INP",
                                "TEMP.INP",      "DYE.INP",
                                "SFL.INP",       "TOXW.INP",
                                "TOXB.INP",      "SEDW.INP",
                                "SEDB.INP",      "SNDW.INP",
                                "SNDB.INP",      "BEDLAY.INP",
                                "BEDBDN.INP",    "BEDDDN.INP",
                                "CONSOLMAP.INP", "PSER.INP",
                                "QSER.INP",      "QWRS.INP",
                                "SSER.INP",      "TSER.INP",
                                "DSER.INP",      "SDSER.INP",
                                "SNSER.INP",     "TXSER.INP",
                                "SFSER.INP",     "QCTL.INP",
                                "ASER.INP",      "  READING ATMMAP.INP",
                                "WSER.INP",      "  READING WNDMAP.INP",
                                "SFBSER.INP",    "VEGE.INP",
                                "MHK.INP",       "VEGSER.INP"}));
  EXPECT_EQ(count_in(out, "READING FPOCW.INP"), 0);
  EXPECT_EQ(count_in(out, "READING GWSER.INP"), 0);
  EXPECT_FALSE(CSERMULT.allocated());
  EXPECT_FALSE(QSERWORK.allocated());

  // Both cell-type layouts, the cell counts in both logs.
  const std::string echo = echo_text(), log = log_text();
  EXPECT_EQ(count_in(echo, "   CELLLT TYPE ARRAY,I=    1  TO I=    6\n\n\n"), 1);
  EXPECT_EQ(count_in(echo, "   CELL TYPE ARRAY,J=    1  TO J=    6\n\n\n"), 1);
  EXPECT_EQ(count_in(echo, "  LA=        17\n\n\n        17        18\n"), 1);
  EXPECT_EQ(count_in(log, "  LA=        17\n\n\n        17        18\n"), 1);
  for (i32 j = 1; j <= 6; ++j)
    for (i32 i = 1; i <= 6; ++i) ASSERT_EQ(IJCTLT(i, j), IJCT(i, j)) << i << " " << j;
  EXPECT_EQ(LIJ(5, 5), 17);
  // The mapped pair: (4, 5) is the south neighbour of (3, 2).
  EXPECT_EQ(GRIDFLAG, 1);
  EXPECT_EQ(LJMINUS(cell(3, 2)), cell(4, 5));
  EXPECT_EQ(LJPLUS(cell(4, 5)), cell(3, 2));
  EXPECT_EQ(GLOBALJ(2), cell(5, 5));  // gcellmp.inp
  EXPECT_EQ(NGCELL, 10);
  // CORNERS.INP, read for the wind waves (card C14 value 6 = 4).
  EXPECT_DOUBLE_EQ(CORNAREA(cell(3, 4)), 1e4);
  EXPECT_DOUBLE_EQ(CORNX(cell(3, 4), 5), 250.0);

  // DXDY.INP, the device cell and the cell corrections.
  EXPECT_FLOAT_EQ(HCELLINIT(cell(2, 2)), 0.05f);  // depth 0.01 below HMINDEPTH 0.05
  EXPECT_FLOAT_EQ(BELV(cell(2, 2)), -1.01f);
  EXPECT_EQ(VEGCLASS(cell(3, 3)), 1);
  EXPECT_TRUE(MHKSWITCH);
  EXPECT_EQ(NMHKCELL, 1);
  EXPECT_EQ(MHKCELLS(1, 3), cell(4, 4));
  EXPECT_FLOAT_EQ(DXCELL(cell(5, 5)), 200.0f);  // MODDXDY.INP
  EXPECT_FLOAT_EQ(DYCELL(cell(5, 5)), 50.0f);
  EXPECT_EQ(NCHANCON, 1);  // MODCHAN.INP
  EXPECT_EQ(CHANLCHAN2(1), cell(5, 3));
  EXPECT_EQ(CHANLCHAN(1), cell(5, 4));
  EXPECT_EQ(CHANLHOST(1), 1);
  EXPECT_EQ(GWEXCHOPT, 1);  // GWATER.INP
  EXPECT_FLOAT_EQ(AINITPAR, 0.5f);
  EXPECT_FLOAT_EQ(EXPINPB(12, 2), 0.024f);  // FBODY.INP: 2 x 0.012 in every layer
  EXPECT_FLOAT_EQ(EXPINPA(12, 3), 0.002f);
  EXPECT_EQ(BEDLDFLAG, 2);  // SEDBLBC.INP
  EXPECT_EQ(BEDLOADSW2(2), 0);
  EXPECT_FLOAT_EQ(SEDONE(9), 0.009f);  // SEDROUGH.INP

  // Organic carbon.
  EXPECT_FLOAT_EQ(WCORGC2(5, 3), 4.0f);                                // DOCW.INP
  EXPECT_FLOAT_EQ(WCORGC1(5, 2), 1.5f);                                // POCW.INP
  for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(BEDORGC1(5, k), 2.5f);  // option 0: every layer
  EXPECT_FLOAT_EQ(BEDORGC2(5, 1), 1.0f);  // option 2, count 2: the last layer read below
  EXPECT_FLOAT_EQ(BEDORGC2(5, 2), 3.0f);
  EXPECT_FLOAT_EQ(BEDORGC2(5, 3), 3.0f);

  // Initial fields of the water column and the bed.
  const i32 l = cell(4, 3);
  EXPECT_FLOAT_EQ(SALINIT(l, 3), 30.0f - 0.5f * (l - 2) - 0.5f);
  EXPECT_FLOAT_EQ(INITFIELDLK(l, 2), 10.5f + 0.1f * (l - 2));
  EXPECT_FLOAT_EQ(INITLK(7, 1), 1.0f);
  EXPECT_FLOAT_EQ(SFLINIT(l, 3), 1.5f);
  EXPECT_FLOAT_EQ(TOXINIT(l, 1, 2), 0.2f);
  EXPECT_EQ(TOXWHDR(2), 8);
  EXPECT_FLOAT_EQ(TOXBINIT(l, 2, 1), 1.5f);
  EXPECT_FLOAT_EQ(TOXBINIT(l, 3, 1), TOXBIDEF(1));  // toxic layers above the count keep it
  EXPECT_FLOAT_EQ(SEDINIT(l, 2, 2), 20.0f);
  EXPECT_FLOAT_EQ(SEDBINIT(l, 3, 2), 203.0f);
  EXPECT_FLOAT_EQ(SNDINIT(l, 1, 1), 5.0f);
  EXPECT_FLOAT_EQ(SNDBINIT(l, 1, 2), 2000.0f);
  EXPECT_FLOAT_EQ(SNDBINIT(l, 2, 2), 0.0f);  // sand layers above the count are zeroed
  EXPECT_FLOAT_EQ(BEDINITA(l, 2), 0.2f);     // BEDLAY.INP
  EXPECT_FLOAT_EQ(BEDINITC(l, 3), 1900.0f);  // BEDBDN.INP
  EXPECT_FLOAT_EQ(BEDINITB(l, 1), 1200.0f);  // BEDDDN.INP
  EXPECT_EQ(CONSOLMAPFLAG(l), l % 2);

  // Series. PSER.INP: g x elevation; x 0.01 with the adder 100 on 50.
  EXPECT_FLOAT_EQ(PSERTABB(1, 1), 4.905f);
  EXPECT_FLOAT_EQ(PSERTABB(2, 1), 9.81f);
  EXPECT_NEAR(PSERTABB(1, 2), 14.715f, 1e-5);
  // QSER.INP: weights 0.2, 0.3, 0.5 of (4 + 1) x 2; a count of -5 smooths 0, 0, 4, 0, 0.
  const f32 layers[] = {2.0f, 3.0f, 5.0f}, smoothed[] = {0.0f, 1.0f, 2.0f, 1.0f, 0.0f};
  for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(QSERTAB(1, k, 1), layers[k - 1]) << k;
  EXPECT_EQ(QSERNPTS(2), 5);
  for (i32 m = 1; m <= 5; ++m) EXPECT_FLOAT_EQ(QSERTAB(m, 2, 2), smoothed[m - 1]) << m;
  EXPECT_FLOAT_EQ(WRSERTAB(2, 1, 10), 1.0f);  // QWRS.INP: the last of 10 constituents
  // SSER.INP: times 10, 20 shifted by 0.5; (35 + 1) x 2 x the weights; two log lines.
  EXPECT_FLOAT_EQ(CSERTIME(1, 1, 1), 10.5f);
  EXPECT_FLOAT_EQ(CSERTIME(2, 1, 1), 20.5f);
  const f32 sser[] = {14.4f, 21.6f, 36.0f};
  for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(CSERTAB(1, k, 1, 1), sser[k - 1]) << k;
  EXPECT_FLOAT_EQ(CSERTAB(2, 3, 1, 1), 37.0f);
  EXPECT_EQ(count_in(log, "    1    1    1  0.10E+02  0.35E+02\n"), 1);
  EXPECT_EQ(count_in(log, "    1    1    2  0.20E+02  0.36E+02\n"), 1);
  EXPECT_FLOAT_EQ(CSERTAB(1, 3, 1, 2), 14.0f);             // TSER.INP
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, 3), 1.0f);              // DSER.INP
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, 4), 2.0f);              // SFSER.INP
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, SEDCONIDX(2)), 14.0f);  // SDSER.INP: (6 + 1) x 2
  EXPECT_FLOAT_EQ(CSERTAB(1, 2, 1, SNDCONIDX(2)), 3.0f);   // SNSER.INP: 2 x 3 x 0.5
  EXPECT_FLOAT_EQ(CSERTAB(1, 3, 1, SNDCONIDX(1)), 0.0f);   // weight 0
  EXPECT_FLOAT_EQ(CSERTAB(1, 1, 1, TOXCONIDX(2)), 20.0f);  // TXSER.INP: the header's 10
  // QCTL.INP: kind 0, F 2, A 1 on 3 and 4; kind 1 with fractions 0.25, 0.75 of 8.
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 1, 1), 8.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 2, 1), 10.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 1, 2), 2.0f);
  EXPECT_FLOAT_EQ(QCTLTAB(1, 1, 2, 2), 6.0f);

  // Atmosphere, wind, ice, larvae.
  EXPECT_FLOAT_EQ(HEATPAR4, 45.5f);
  EXPECT_FLOAT_EQ(ASERTABA(1, 1), 0.002f);  // rain x the first series' factor
  EXPECT_FLOAT_EQ(ASERTAB4(1, 2), 200.0f);  // solar radiation x the second's
  EXPECT_FLOAT_EQ(ASERTAB3(1, 2), 0.5f);
  EXPECT_FLOAT_EQ(BEDTEMP(l), 8.0f);  // the bed temperature of the last series
  EXPECT_FLOAT_EQ(ATMMAPW(l, 2), 0.25f);
  // WSER.INP option 1: the direction the wind blows to.
  const f32 to[] = {180.0f, 270.0f, 0.0f, 90.0f, 180.0f};
  for (i32 m = 1; m <= 5; ++m) EXPECT_FLOAT_EQ(WSERTAB2(m, 1), to[m - 1]) << m;
  EXPECT_FLOAT_EQ(WSERTAB1(1, 1), 3.0f);
  EXPECT_FLOAT_EQ(WSERTAB2(1, 2), 45.0f);
  EXPECT_FLOAT_EQ(WINDSERWT(l, 2), 0.5f);
  EXPECT_FLOAT_EQ(ICESERH(2, 1), 0.2f);  // ICECOVER.INP
  EXPECT_FLOAT_EQ(ICESERT(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(ICEWGT(12, 2), 1.0f);  // ICEMAP.INP
  EXPECT_EQ(SFBNPTS, 2);                 // SFBSER.INP
  EXPECT_FLOAT_EQ(CSERFIX6(2), 20.0f);

  // Vegetation, the device, bank erosion and particle mixing.
  EXPECT_FLOAT_EQ(VEGPAR2(1), 10.0f);  // D 0.01, E 1000, a 1, b 2
  EXPECT_FLOAT_EQ(VEGSERC(1), 0.8f);
  EXPECT_FLOAT_EQ(VEGSERA(1), 0.9f);
  EXPECT_FLOAT_EQ(VEGSERE(2), 200.0f);  // class 2 starts from its series' first point
  EXPECT_FLOAT_EQ(VEGSERC(2), 0.5f);
  EXPECT_FLOAT_EQ(VEGSERTAB4(2, 1), 10.5f);
  EXPECT_FLOAT_EQ(MHKCELLA(1, cell(4, 4)), -3.0f);  // bottom -3.5 + 0.5
  EXPECT_FLOAT_EQ(MHKCELLB(1, cell(4, 4)), -2.0f);
  EXPECT_FLOAT_EQ(QQ2TPAR3, 3.0f);
  EXPECT_EQ(NBANKPAIR, 1);  // BEMAP.INP
  EXPECT_EQ(BE_I2(1), 3);
  EXPECT_FLOAT_EQ(BESERTAB2(1, 1), 0.5f);  // BESER.INP: 500 and 1000 x 0.001
  EXPECT_FLOAT_EQ(BESERTAB2(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(PMXTABB(1, 1), 1.0f);  // PARTMIX.INP: 0.5 x the factor 2
  EXPECT_FLOAT_EQ(PMXTABA(2, 1), 0.1f);
  EXPECT_EQ(PMXZONE(l), 1);  // PMXMAP.INP
}

// Seepage classes and the per-class carbon fractions, which exclude GWATER.INP and the
// carbon fields of one value per cell.
TEST_F(AllOptions, SeepageClassesAndCarbonFractionsPerClass) {
  copy_project({{"14", 1, 4, "3"}, {"45A", 1, 2, "3"}, {"45A", 1, 4, "3"}});
  const std::string out = run();
  expect_in_order(out,
                  reading({"MODCHAN.INP", "FBODY.INP", "SEDBLBC.INP", "GWMAP.INP", "SEDROUGH.INP",
                           "DOCW.INP", "FPOCW.INP", "DOCB.INP", "FPOCB.INP", "SALT.INP"}));
  for (const char* name : {"GWATER.INP", "POCW.INP", "POCB.INP", "GWSER.INP"})
    EXPECT_EQ(count_in(out, std::string("READING ") + name), 0) << name;
  EXPECT_EQ(GWEXCHOPT, 0);
  EXPECT_FLOAT_EQ(SEEPCLASS(4), 0.5e-6f);  // class 1 x 0.5
  EXPECT_FLOAT_EQ(SEEPCLASS(5), 1.0e-6f);  // class 2 x 0.5
  EXPECT_FLOAT_EQ(FPOCWCL(5, 2, 4), 0.04f);
  EXPECT_FLOAT_EQ(FPOCBEDCL(5, 3, 3), 0.06f);
}

// The groundwater series with their cell map, and the bed fractions given in ppm.
TEST_F(AllOptions, GroundwaterSeriesAndBedFractionsInPpm) {
  copy_project({{"14", 1, 4, "2"}, {"45A", 1, 4, "4"}});
  const std::string out = run();
  expect_in_order(out,
                  reading({"GWMAP.INP", "SEDROUGH.INP", "DOCB.INP", "FOCB.INP", "PSEUDO_FOCB.INP",
                           "SALT.INP", "QWRS.INP", "GWSER.INP", "SSER.INP"}));
  EXPECT_EQ(GWEXCHOPT, 2);
  EXPECT_EQ(CELLINTQ(5), 2);
  EXPECT_FLOAT_EQ(GWCELL(5), 0.5f);
  EXPECT_EQ(NGWATSER, 2);
  EXPECT_FLOAT_EQ(GWSERTAB(1, 1), 0.5f);  // 0.25 x 2
  EXPECT_FLOAT_EQ(GWSERTAB(1, 2), 0.75f);
  EXPECT_FLOAT_EQ(GWSERCON(2, 10, 1), 10.0f);
  for (i32 k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(FOODTAB(5, k), 0.02f);  // 20000 ppm
  EXPECT_FLOAT_EQ(FPOCTAB(5, 2), 0.03f);
  EXPECT_FLOAT_EQ(FPOCTAB(5, 3), 0.03f);
}

// With the multi-class bed model: its start-up reads its two files after the cell geometry,
// the check file and the EnSight files that ENSIGHT.INP asks for are created empty in the
// output folder, and the cohesive bed file is not read.
TEST_F(AllOptions, MultiClassBedModelCreatesItsOutputFilesOnly) {
  copy_project({{"36", 1, 3, "98"}});
  const std::string before = folder_listing();
  const std::string out = run();
  EXPECT_EQ(folder_listing(), before);
  expect_in_order(out, reading({"DXDY.INP", "BED.SDF", "ERATE.SDF", "MODDXDY.INP",
                                "SEDW.INP", "SNDW.INP"}));
  EXPECT_EQ(count_in(out, "READING SEDB.INP"), 0);
  std::string files;
  for (const auto& e : fs::directory_iterator("#output"))
    files += e.path().filename().string() + " ";
  for (const char* name : {"sedcheck.dat", "ensight.case", "ensight.geo", "ensight.U", "ensight.V",
                           "ensight.SED", "ensight.TEMP"})
    EXPECT_TRUE(fs::exists(fs::path("#output") / name)) << name << " in " << files;
  EXPECT_FALSE(fs::exists("#output/ensight.TAU"));
  EXPECT_EQ(fs::file_size("#output/ensight.U"), 0u);
}

// A missing required file, early, in the middle and the last of the run: the stop names
// it, the exit code is 1, and nothing is created in the project folder.
TEST_F(AllOptions, MissingRequiredFileStopsAndLeavesTheFolderAsItWas) {
  for (const char* name : {"CELLLT.INP", "DOCB.INP", "SFL.INP", "PMXMAP.INP"}) {
    SCOPED_TRACE(name);
    copy_project();
    fs::remove(name);
    const std::string before = folder_listing();
    EXPECT_EXIT(dying([] { run(false); }), ::testing::ExitedWithCode(1),
                literally(std::string("INPUT FILE NOT FOUND: ") + name));
    EXPECT_EQ(folder_listing(), before);
    EXPECT_EQ(count_in(log_text(), std::string("INPUT FILE NOT FOUND: ") + name), 1);
    kovalog().create();
  }
}

}  // namespace
}  // namespace kova
