// Bed initialisation on 1 x 3 and 2 x 2 beds: the bed relations on the card-mass path and on
// the restart path (1990 kg/m3 from 26,500 g/m2 at porosity 0.4), empty layers, the armour
// start-up, the layer files of a consolidating bed, the site properties and their echo, the
// initial bed toxics, and the diagnostic files' continuation lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bedinit_fixture.hpp"

namespace kova {
namespace {

using testing::BedInitSetup;
using testing::BedInitTest;
using testing::make_init_bed;

void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

TEST_F(BedInitTest, CardMassesGiveTheBedRelations) {
  struct Case {
    int ni, nj, kb;
  };
  for (const Case c : {Case{1, 3, 1}, Case{2, 2, 3}, Case{1, 3, 2}}) {
    BedInitSetup b;
    b.ni = c.ni;
    b.nj = c.nj;
    b.kb = c.kb;
    b.nsnd = 0;
    make_init_bed(b);
    BEDINIT();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_EQ(KBT(l), c.kb);
      for (i32 k = 1; k <= KB; ++k) {
        EXPECT_NEAR(BEDINITA(l, k), 0.01, 1e-7);
        EXPECT_NEAR(HBED(l, k), 0.01 / 0.6, 1e-5 * 0.01 / 0.6);
        EXPECT_NEAR(BDENBED(l, k), 1990.0, 1e-5 * 1990.0);
        EXPECT_NEAR(BEDLAYC(l, k), 2650.0, 1e-5 * 2650.0);
        EXPECT_NEAR(VRDBED(l, k), 0.6667, 1e-4);
        EXPECT_FLOAT_EQ(BEDVOLFRAC(l, k, 1), 1.0f);
        EXPECT_EQ(HBED1(l, k), HBED(l, k));
        EXPECT_EQ(BDENBED1(l, k), BDENBED(l, k));
        EXPECT_EQ(PORBED1(l, k), PORBED(l, k));
        EXPECT_EQ(HBEDINIT(l, k), HBED(l, k));
        EXPECT_EQ(BEDCONSAUX(l, k), VRDBED(l, k));
      }
      EXPECT_FLOAT_EQ(HBEDT(l), c.kb * HBED(l, 1));
      EXPECT_EQ(ZBEDB(l), BELV(l) - HBEDT(l));
    }
  }
}

TEST_F(BedInitTest, EmptyBedHasTopLayerOneAndNoDensity) {
  BedInitSetup b;
  b.ni = 2;
  b.nj = 2;
  b.sed_mass = 0.0f;
  make_init_bed(b);
  BEDINIT();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(KBT(l), 1);
    EXPECT_EQ(HBEDT(l), 0.0f);
    EXPECT_EQ(ZBEDB(l), BELV(l));
    for (i32 k = 1; k <= KB; ++k) {
      EXPECT_EQ(BDENBED(l, k), 0.0f);
      EXPECT_EQ(BEDVOLFRAC(l, k, 1), 0.0f);
      EXPECT_EQ(BEDINITA(l, k), 0.0f);
    }
  }
}

TEST_F(BedInitTest, RestartBedKeepsItsLayersAndFormsTheDensities) {
  BedInitSetup b;
  b.nsnd = 0;
  make_init_bed(b);
  RESTARTINMODE = 1;
  RSTOVERRIDE(GRP_SED) = 1;
  const f32 h[] = {0.1f, 0.0f, 0.2f};
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 3; ++k) {
      VRDBED(l, k) = VRDBED1(l, k) = 0.4f / 0.6f;
      HBED(l, k) = l == 2 ? 0.01f / 0.6f : h[k - 1];
      HBED1(l, k) = 0.5f * HBED(l, k);
    }
  BEDINIT();
  EXPECT_NEAR(BDENBED(2, 1), 1990.0, 1e-5 * 1990.0);
  EXPECT_NEAR(PORBED(2, 1), 0.4, 1e-6);
  // The previous level comes from the restart's previous thickness: twice the density of solids.
  EXPECT_NEAR(BDENBED1(2, 1), 400.0 + 2.0 * 1590.0, 1e-3);
  EXPECT_EQ(KBT(3), 3);
  EXPECT_EQ(BDENBED(3, 2), 0.0f);
  EXPECT_NEAR(HBEDT(3), 0.3, 1e-6);
  EXPECT_EQ(HBED(3, 1), 0.1f);  // the layers stay as read
}

// The bulk densities a restart write left in BEDRST.BDN, copied to bedrst.bdn: a layer whose
// density the restart cannot form from its layers (an empty layer that kept its density)
// takes the file's, one whose formed density agrees with the file to its five digits keeps the
// formed one; a file of another grid or cut short stops the run naming the cell.
class BedRestartDensity : public BedInitTest {
 protected:
  void SetUp() override {
    BedInitTest::SetUp();
    make();
  }
  // The bed a restart read leaves: the middle layer empty.
  static void make() {
    BedInitSetup b;
    b.nsnd = 0;
    make_init_bed(b);
    RESTARTINMODE = 1;
    RSTOVERRIDE(GRP_SED) = 1;
    const f32 h[] = {0.01f / 0.6f, 0.0f, 0.01f / 0.6f};
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= 3; ++k) {
        VRDBED(l, k) = VRDBED1(l, k) = 0.4f / 0.6f;
        HBED(l, k) = HBED1(l, k) = h[k - 1];
      }
  }
  void TearDown() override {
    RESTARTINMODE = 0;
    BedInitTest::TearDown();
  }
  // The file as the restart write makes it, with the densities d of layers 1 to 3 in every
  // cell; cells from the last one left out.
  static std::string file(const f32 (&d)[3], i32 left_out = 0, i32 i_shift = 0) {
    std::string t = "   IL   JL    BDENBED(K=1,KB)\n";
    for (i32 l = 2; l <= LA - left_out; ++l) {
      Fmt r("(2I5,18E13.5)");
      r << IL(l) + i_shift << JL(l) << d[0] << d[1] << d[2];
      t += r.str() + "\n";
    }
    return t;
  }
};

TEST_F(BedRestartDensity, EmptyLayerTakesTheFileDensityFilledOnesKeepTheirFormedDigits) {
  BEDINIT();
  const f32 formed = BDENBED(2, 1);
  EXPECT_EQ(BDENBED(2, 2), 0.0f);
  write("bedrst.bdn", file({1990.0f, 1990.0f, 1990.0f}));
  make();
  BEDINIT();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(BDENBED(l, 1), formed) << l;  // 1990 to the file's digits: the formed value
    EXPECT_EQ(BDENBED(l, 2), 1990.0f) << l;
    EXPECT_EQ(BDENBED(l, 3), formed) << l;
  }
  // A density the layers do not give comes from the file.
  write("bedrst.bdn", file({1800.0f, 0.0f, 1990.0f}));
  make();
  BEDINIT();
  EXPECT_EQ(BDENBED(3, 1), 1800.0f);
  EXPECT_EQ(BDENBED(3, 2), 0.0f);
}

TEST_F(BedRestartDensity, FileOfAnotherGridStops) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {file({1990.0f, 0.0f, 1990.0f}, 0, 1), "THE FILE WAS WRITTEN FOR ANOTHER GRID"},
      {file({1990.0f, 0.0f, 1990.0f}, 1), "BEDRST.BDN: THE FILE ENDS BEFORE THE RECORD OF CELL L"},
      {file({1990.0f, 0.0f, 1990.0f}) + "    9    9  1.0 1.0 1.0\n", "TEXT AFTER THE LAST CELL"},
      {file({1990.0f, -1.0f, 1990.0f}), "IS NOT A DENSITY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    write("bedrst.bdn", c.text);
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          BEDINIT();
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(BedInitTest, ArmourStartUpMakesAnActiveTopLayer) {
  BedInitSetup b;
  b.sed_mass = 0.0f;
  b.snd_mass = 26500.0f;
  make_init_bed(b);
  ISNDAL = 2;
  IALSTUP = 1;
  ACTLAYERTHK = 0.005f;
  BEDINIT();
  // The card masses fill three layers; the top slot is freed and refilled by a layer of A
  // split off the one below.
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(KBT(l), 3);
    EXPECT_NEAR(HBED(l, 3), 0.005, 1e-7);
    EXPECT_NEAR(HBED(l, 2), 0.016667 - 0.005, 1e-6);
    EXPECT_NEAR(SNDB(l, 3, 1), 26500.0 * 0.005 / 0.016667, 0.5);
    EXPECT_NEAR(SNDB(l, 2, 1) + SNDB(l, 3, 1), 26500.0, 0.05);
    EXPECT_EQ(BEDVOIDAUX(l, 3), 0.0f);  // a layer made by the start-up has no fraction void ratios
  }
}

// Cells without a bed keep no bed and the run goes on; the others get their active layer.
TEST_F(BedInitTest, ArmourStartUpPassesOverCellsWithoutABed) {
  for (const i32 kb : {2, 3}) {
    SCOPED_TRACE(kb);
    BedInitSetup b;
    b.kb = kb;
    b.nsnd = 0;
    make_init_bed(b);
    for (i32 l = 2; l <= LA; ++l) {
      KBT(l) = kb;
      for (i32 k = 1; k <= kb; ++k) HBED(l, k) = 0.25f;
    }
    for (i32 k = 1; k <= kb; ++k) {
      HBED(3, k) = 0.0f;
      SEDB(3, k, 1) = SEDB1(3, k, 1) = 0.0f;
    }
    KBT(3) = 1;
    ISNDAL = 2;
    IALSTUP = 1;
    ACTLAYERTHK = 0.1f;
    BedInitWork w(LCDIM);
    startup_adjustments(w);
    EXPECT_EQ(KBT(3), 1);
    for (i32 k = 1; k <= kb; ++k) EXPECT_EQ(HBED(3, k), 0.0f);
    EXPECT_FLOAT_EQ(HBED(2, kb), 0.1f);
  }
}

TEST_F(BedInitTest, ArmourWithoutAFreeSlotRescalesTheTwoTopLayers) {
  BedInitSetup b;
  b.kb = 2;
  b.nsnd = 0;
  make_init_bed(b);
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 2;
    HBED(l, 1) = HBED(l, 2) = 0.25f;
  }
  ISNDAL = 2;
  IALSTUP = 1;
  ACTLAYERTHK = 0.5f;
  BedInitWork w(LCDIM);
  startup_adjustments(w);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(HBED(l, 2), 0.5f);
    EXPECT_EQ(SEDB(l, 2, 1), 2.0f * 26500.0f);  // f1 = 2
    EXPECT_EQ(HBED(l, 1), 0.0f);                // f2 = 0
    EXPECT_EQ(SEDB(l, 1, 1), 0.0f);
  }
}

TEST_F(BedInitTest, ArmourStopsOnATopLayerThinnerThanTheActiveLayer) {
  BedInitSetup b;
  b.kb = 2;
  b.nsnd = 0;
  make_init_bed(b);
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 1;
    HBED(l, 1) = 0.01f;
  }
  ISNDAL = 2;
  IALSTUP = 1;
  ACTLAYERTHK = 0.05f;
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        BedInitWork w(LCDIM);
        startup_adjustments(w);
      },
      ::testing::ExitedWithCode(1),
      "BEDINIT: ISNDAL=2 AND IALSTUP>0: BED LAYER IS NOT THICK ENOUGH.  L =     2");
  EXPECT_NE(log_text().find("NOT THICK ENOUGH"), std::string::npos);
}

TEST_F(BedInitTest, LayerFilesOfAConsolidatingBed) {
  BedInitSetup b;
  b.ni = 2;
  b.nj = 2;
  b.kb = 1;
  b.nsnd = 0;
  make_init_bed(b);
  IBEDCONSOL = 1;
  BEDICOPT = 2;
  BEDFILEOPT3 = 2;  // cm
  BEDFILEOPT1 = 1;  // kg/m3
  BEDFILEOPT2 = 1;  // dry density in g/cm3
  SEDBEDI(1) = 1;
  for (i32 l = 2; l <= LA; ++l) {
    BEDINITA(l, 1) = 10.0f;
    BEDINITC(l, 1) = 1800.0f;
    BEDINITB(l, 1) = 1.3f;
    SEDBINIT(l, 1, 1) = 0.4f;
  }
  BEDINIT();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(HBED(l, 1), 0.1, 1e-7);
    EXPECT_NEAR(PORBED(l, 1), 0.5, 1e-6);
    EXPECT_NEAR(VRDBED(l, 1), 1.0, 1e-5);
    EXPECT_NEAR(SEDB(l, 1, 1), 52000.0, 0.05);  // 0.4 of 130 kg/m2
    EXPECT_EQ(SEDB1(l, 1, 1), SEDB(l, 1, 1));
    EXPECT_EQ(BDENBED(l, 1), 1800.0f);
    EXPECT_EQ(PORBED1(l, 1), PORBED(l, 1));
  }
}

// A site file of one site with three rows, factors 2 and 0.5 and rates 3e-4.
const char* kSites =
    "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"
    "1 3 0.5\n"
    "1 2.0 1.0E-4\n"
    "1 3.0E-4 3.0E-4 3.0E-4\n"
    "1 0.1 0.2 0.3\n"
    "1 1.0 2.0 3.0\n"
    "1 1.5 1.5 1.5\n"
    "1 0 0 0\n";

TEST_F(BedInitTest, SitePropertiesSetEveryLayerAndEchoTheTop) {
  for (int consolidating = 0; consolidating <= 1; ++consolidating) {
    BedInitSetup b;
    b.nsnd = 0;
    make_init_bed(b);
    ICOHERO(1) = 99;
    write("sscohsedprop.inp", kSites);
    write("sscohsedpmap.inp", "1\n2\n3\n4\n5\n6\n0\n1 1 2 1\n1 2 3 1\n1 3 4 1\n");
    if (consolidating) {
      IBEDCONSOL = 1;
      BEDICOPT = 2;
      BEDFILEOPT3 = 3;
      BEDFILEOPT1 = 1;
      BEDFILEOPT2 = 2;
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 1; k <= 2; ++k) {  // two full layers below an empty one
          BEDINITA(l, k) = 0.1f;
          BEDINITC(l, k) = 1800.0f;
          BEDINITB(l, k) = 0.5f;
        }
    }
    BEDINIT();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_FLOAT_EQ(ERATESURF(l, 1), 3.0e-4f);
      EXPECT_FLOAT_EQ(TAUCRSURF(l, 2), 0.2f);
      EXPECT_FLOAT_EQ(BEDEROPAR2(l, 3), 3.0f);
      EXPECT_FLOAT_EQ(BEDEROPAR1(l, 1), 1.5f);
      EXPECT_FLOAT_EQ(BEDEROPAR0(l), 1.0e-4f);
    }
    std::ifstream echo("#output/SSCOHSEDPMAP.OUT");
    std::string line;
    int n = 0;
    while (std::getline(echo, line)) {
      ++n;
      std::istringstream in(line);
      std::string v;
      int values = 0;
      while (in >> v) ++values;
      EXPECT_EQ(values, consolidating ? 7 : 5) << line;
      if (consolidating) {
        EXPECT_NE(line.find(" 0.2 "), std::string::npos) << line;  // row 2
      }
    }
    EXPECT_EQ(n, 3);
  }
}

TEST_F(BedInitTest, SiteMapNamingAnUnknownSiteStops) {
  BedInitSetup b;
  b.nsnd = 0;
  make_init_bed(b);
  ICOHERO(1) = 99;
  write("sscohsedprop.inp", kSites);
  write("sscohsedpmap.inp", "1\n2\n3\n4\n5\n6\n0\n1 1 2 1\n1 2 3 2\n1 3 4 1\n");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        BEDINIT();
      },
      ::testing::ExitedWithCode(1), "SITE 2 IS OUTSIDE 1..1");
  write("sscohsedpmap.inp", "1\n2\n3\n4\n5\n6\n0\n1 1 2 1\n1 2 3 1\n");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        BEDINIT();
      },
      ::testing::ExitedWithCode(1), "UNEXPECTED END OF INPUT FILE: SSCOHSEDPMAP.INP");
  write("sscohsedprop.inp",
        std::string(kSites).replace(std::string(kSites).find("0.1 0.2"), 3, "x.1"));
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        BEDINIT();
      },
      ::testing::ExitedWithCode(1),
      "ERROR READING SSCOHSEDPROP.INP FILE\n LINE 16 OF .*x.1 0.2 0.3");
}

TEST_F(BedInitTest, BedToxicsBecomeMassesPerArea) {
  BedInitSetup b;
  b.ntox = 2;
  b.nsnd = 0;
  make_init_bed(b);
  SEDTOXDIAG = 1;
  TOXC43V2(1) = 0;  // per bulk volume
  TOXC43V2(2) = 1;  // per dry mass
  TOXKPBED(1, 2) = 1.0e-6f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k) TOXB(l, k, 1) = TOXB(l, k, 2) = 10.0f;
  BEDINIT();
  const f64 h = 0.01 / 0.6, s = 26500.0 * 1.0e-6;
  const f64 fp = s / (0.4 * h + s);
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_NEAR(TOXB(l, 1, 1), 10.0 * h, 1e-5 * 10.0 * h);
    EXPECT_NEAR(TOXBFPART(l, 1, 2), fp, 1e-5);
    EXPECT_NEAR(TOXB(l, 2, 2), 0.001 * 10.0 * 26500.0 / fp, 1e-4 * 265.0 / fp);
    EXPECT_EQ(TOXB1(l, 2, 2), TOXB(l, 2, 2));
  }
  std::ifstream dia("#output/TOXBED.DIA");
  std::string line;
  std::getline(dia, line);
  EXPECT_EQ(line.size(), 62u) << line;  // 2I5, 4F13.4
  EXPECT_EQ(line.substr(0, 10), "    1    1");
}

// A toxic that sorbs on the organic carbon of the classes starts with the partition of the
// toxic step: each class weighs by its carbon fraction, so the start-up and the first step
// agree; a toxic without carbon ignores the fractions.
TEST_F(BedInitTest, CarbonToxicStartsWithTheClassCarbonPartition) {
  for (const i32 option : {0, 3}) {
    SCOPED_TRACE(option);
    BedInitSetup b;
    b.ntox = 1;
    b.nsnd = 0;
    make_init_bed(b);
    TOXC44OPT(1) = option;
    TOXC43V2(1) = 1;  // per dry mass
    TOXKPBED(1, 1) = 1.0e-6f;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KB; ++k) {
        TOXB(l, k, 1) = 10.0f;
        FPOCBEDCL(l, k, 1) = 0.02f;
      }
    BEDINIT();
    const f64 h = 0.01 / 0.6, s = 26500.0 * 1.0e-6 * (option == 3 ? 0.02 : 1.0);
    const f64 fp = s / (0.4 * h + s);
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_NEAR(TOXFPB(l, 1, 1, 1), s, 1e-6 * s);
      EXPECT_NEAR(TOXBFPART(l, 2, 1), fp, 1e-5 * fp);
      EXPECT_NEAR(TOXB(l, 2, 1), 0.001 * 10.0 * 26500.0 / fp, 1e-4 * 265.0 / fp);
    }
  }
}

TEST_F(BedInitTest, ToxicPerDryMassWithoutSorptionStops) {
  BedInitSetup b;
  b.ntox = 1;
  b.nsnd = 0;
  make_init_bed(b);
  TOXC43V2(1) = 1;
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        BEDINIT();
      },
      ::testing::ExitedWithCode(1), "BED TOXIC 1 .*CARD C45");
}

TEST_F(BedInitTest, DiagnosticsContinueLayersPastEighteen) {
  BedInitSetup b;
  b.kb = 20;
  b.nsnd = 0;
  b.sed_mass = 1.0f;
  make_init_bed(b);
  IDEBUG = true;
  BEDINIT();
  std::ifstream vdr("#output/BEDINIT.VDR");
  std::string head, first, cont;
  std::getline(vdr, head);
  std::getline(vdr, first);
  std::getline(vdr, cont);
  EXPECT_EQ(head, "   IL   JL    VRDBED(K=1,KB)");
  EXPECT_EQ(first.size(), 10u + 18u * 13u);
  EXPECT_EQ(cont, "                0.66667      0.66667");
  std::ifstream vrs("#output/BEDINIT.VRS");
  std::getline(vrs, first);
  EXPECT_EQ(first.substr(0, 20), "    1    1 0.667E+00");
}

TEST_F(BedInitTest, PathsFollowTheStartUpSwitches) {
  // Armour options on: only the card-mass path (C36 value 1 <= 1) frees the top slot, and
  // with a free slot the start-up splits an active layer off again. Without layers from input
  // the top layer is layer 1.
  struct Case {
    const char* what;
    i32 bedicopt, ibedconsol, kb;
    i32 kbt;    // top layer afterwards
    f32 h_top;  // its thickness [m]
    bool armour = true;
  };
  const f32 full = 0.01f / 0.6f;
  const Case cases[] = {
      {"card masses, armour", 1, 0, 3, 3, 0.004f},
      {"card masses, one layer: no armour step", 1, 0, 1, 1, full},
      {"bed class files: the top stays, no free slot", 2, 0, 3, 3, 0.004f},
      {"no layers from input with consolidation below 0", 2, -1, 3, 1, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BedInitSetup b;
    b.kb = c.kb;
    b.nsnd = 0;
    make_init_bed(b);
    BEDICOPT = c.bedicopt;
    IBEDCONSOL = c.ibedconsol;
    ISNDAL = 2;
    IALSTUP = c.kb > 1 && c.armour ? 1 : 0;
    ACTLAYERTHK = 0.004f;
    BEDINIT();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_EQ(KBT(l), c.kbt);
      EXPECT_NEAR(HBED(l, KBT(l)), c.h_top, 1e-7);
      EXPECT_EQ(ZBEDB(l), BELV(l) - HBEDT(l));
    }
  }
}

TEST_F(BedInitTest, OrganicCarbonCarriersWeighPoreWaterAndLayer) {
  struct Case {
    i32 option, slots;
    f32 doc, poc;  // expected carrier terms
  };
  const f32 h = 0.01f / 0.6f;
  const Case cases[] = {{1, 3, 0.4f * h * 2.0f * 3.0f, h * 5.0f * 7.0f},
                        {2, 2, 0.4f * h * 2.0f * 3.0f, 0.0f},
                        {3, 1, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    BedInitSetup b;
    b.ntox = 1;
    b.nsnd = 0;
    make_init_bed(b);
    TOXC44OPT(1) = c.option;
    TOXOCPARB(1, 1) = 3.0f;
    TOXOCPARB(2, 1) = 7.0f;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KB; ++k) {
        BEDORGC1(l, k) = 2.0f;
        BEDORGC2(l, k) = 5.0f;
      }
    BEDINIT();
    EXPECT_EQ(TOXINT1(1), c.slots) << c.option;
    EXPECT_FLOAT_EQ(TOXFPB(2, 1, 2, 1), c.doc) << c.option;
    EXPECT_FLOAT_EQ(TOXFPB(2, 1, 3, 1), c.poc) << c.option;
  }
}

TEST_F(BedInitTest, PowerLawPorosityFollowsTheCohesiveShare) {
  BedInitSetup b;
  b.ni = 2;
  b.nj = 2;
  b.snd_mass = 26500.0f;  // half the solids cohesive
  make_init_bed(b);
  IBEDCONSOL = 99;
  BEDICOPT = 1;
  BEDCONSP1 = 0.4f;
  BEDCONSP2 = 2.0f;
  BEDCONSP3 = 0.3f;
  BEDINIT();
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k) {
      EXPECT_FLOAT_EQ(BEDLAYH(l, k), 0.5f);
      EXPECT_FLOAT_EQ(PORBED(l, k), 0.4f * 0.25f + 0.3f);
      EXPECT_FLOAT_EQ(VRDBED1(l, k), 0.4f / 0.6f);
    }
}

TEST_F(BedInitTest, DiagnosticFileThatCannotBeMadeStopsNamingIt) {
  BedInitSetup b;
  b.nsnd = 0;
  make_init_bed(b);
  IDEBUG = true;
  std::filesystem::create_directories("#output/BEDINIT.POR/in-the-way");
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        BEDINIT();
      },
      ::testing::ExitedWithCode(1), "CANNOT OPEN OUTPUT FILE: #output/BEDINIT.POR");
  std::filesystem::remove_all("#output/BEDINIT.POR");
}

}  // namespace
}  // namespace kova
