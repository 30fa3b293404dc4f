// The end-of-run snapshot without the cells of "restmod.inp", its bad lists, and the
// half-layer reader RESTIN2 that takes such a snapshot into a run with twice the layers.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "grid/restart_fixture.hpp"

namespace kova {
namespace {

using testing::literally;
using testing::RestartSetup;

class RestMod : public testing::RestartTest {
 protected:
  static void write_file(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary);
    f << text;
  }
};

// Without listed cells and with the groups 1 to 3 only, the file is the main snapshot up to
// the end of its boundary records; listed cells are left out of the cell records, a cell
// listed twice once.
TEST_F(RestMod, ListedCellsAreLeftOut) {
  RestartSetup s;
  s.ncb = 1;
  make(s);
  fill_state();
  for (i32 g = 1; g <= 3; ++g) IGRPRSTOUT(g) = 1;
  quietly([] { RESTOUT(0); });
  const auto main = lines_of(out_file("RESTART.OUT"));
  // Header, 3 cells of 11 + 6 lines, 3 groups x 4 sides x 2 boundary lines.
  const std::size_t upto = 1 + 3 * 17 + 3 * 8;
  ASSERT_EQ(main.size(), upto + 3);  // and the volume sources

  write_file("restmod.inp", "0\n");
  EXPECT_EQ(quietly([] { RESTMOD(); }), "READING RESTART FILE: RESTMOD.INP\n");
  EXPECT_EQ(out_file("RESTART.OUT"), join(main, upto));

  for (const char* list : {"1\n3 2\n", "2\n3 2\n3,2\n"}) {
    SCOPED_TRACE(list);
    write_file("restmod.inp", list);
    quietly([] { RESTMOD(); });
    const auto mod = lines_of(out_file("RESTART.OUT"));
    ASSERT_EQ(mod.size(), upto - 17);
    // Cell 2, then cell 4, then the boundary records.
    EXPECT_EQ(mod[1], main[1]);
    EXPECT_EQ(mod[18], main[35]);
    EXPECT_EQ(mod.back(), main[upto - 1]);
  }
}

// Group 4 of this layout is the first cohesive class with its top bed mass, group 5 the
// larvae; their boundary records use the group number as constituent index.
TEST_F(RestMod, SedimentAndLarvaeGroups) {
  RestartSetup s;
  s.ncb = 1;
  s.lists.nsed = 1;
  make(s);
  fill_state();
  IGRPRSTOUT(4) = 1;
  IGRPRSTOUT(5) = 1;
  write_file("restmod.inp", "0\n");
  quietly([] { RESTMOD(); });
  const auto mod = lines_of(out_file("RESTART.OUT"));
  ASSERT_EQ(mod.size(), 1u + 3u * 15u + 2u * 8u);
  EXPECT_EQ(mod[12],
            "   0.20020250E+05   0.21020250E+05   0.21020500E+05   0.21020750E+05");  // SEDB, SED
  EXPECT_EQ(mod[14], "   0.37020250E+05   0.37020500E+05   0.37020750E+05");          // SFL
  // The south steps of group 5: 199 - (10 + k + 500) - 200.
  EXPECT_EQ(mod[1 + 45 + 8], "      -512      -513      -514");
}

TEST_F(RestMod, BadListStopsAndKeepsTheEarlierSnapshot) {
  make(RestartSetup{});
  fill_state();
  quietly([] { RESTOUT(0); });
  const std::string before = out_file("RESTART.OUT");
  struct Case {
    const char* list;  // nullptr: no file
    std::string message;
  };
  const Case cases[] = {
      {nullptr, "INPUT FILE NOT FOUND: RESTMOD.INP"},
      {"1\n9 2\n", "RESTMOD.INP: RECORD 2: I,J = 9 2 IS NOT A WATER CELL"},
      {"1\n1 2\n", "RESTMOD.INP: RECORD 2: I,J = 1 2 IS NOT A WATER CELL"},
      {"3\n2 2\n3 2\n", "UNEXPECTED END OF INPUT FILE: RESTMOD.INP"},
      {"1\n2 x\n", "READ ERROR FOR FILE RESTMOD.INP"},
      {"-1\n", "RESTMOD.INP: RECORD 1: THE NUMBER OF CELLS TO LEAVE OUT IS -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::filesystem::remove("restmod.inp");
    if (c.list != nullptr) write_file("restmod.inp", c.list);
    EXPECT_EXIT(dying([] { RESTMOD(); }), ::testing::ExitedWithCode(1), literally(c.message));
    EXPECT_EQ(out_file("RESTART.OUT"), before);
    EXPECT_FALSE(std::filesystem::exists("#output/RESTART.OUT.tmp"));
    if (c.list == nullptr) {
      EXPECT_FALSE(std::filesystem::exists("restmod.inp"));
    }
  }
}

class RestIn2 : public RestMod {
 protected:
  // The snapshot of a three-layer run with salinity and one boundary cell a side, as
  // restart.inp.
  void three_layer_snapshot() {
    RestartSetup s;
    s.ncb = 1;
    make(s);
    fill_state();
    IGRPRSTOUT(1) = 1;
    write_file("restmod.inp", "0\n");
    quietly([] { RESTMOD(); });
    copy_to_project("RESTART.OUT", "restart.inp");
  }
};

// A three-layer snapshot read by runs of six and seven layers: each stored layer fills an
// even layer and the odd one below it, each stored interface an even interface, and an odd
// interface takes the mean of its neighbours; the seventh layer and interface, which no
// stored value reaches, copy the sixth.
TEST_F(RestIn2, HalfLayerSnapshotFillsTwiceTheLayers) {
  using testing::pattern;
  for (i32 kc : {6, 7}) {
    SCOPED_TRACE(kc);
    three_layer_snapshot();
    RestartSetup s;
    s.ncb = 1;
    s.kc = kc;
    make(s);
    RSTOVERRIDE(1) = 1;
    N = 50;
    EXPECT_EQ(quietly([] { RESTIN2(); }),
              "READING RESTIN2 FILE: RESTART.INP\n"
              " RESTART.INP HOLDS THE STATE OF TIME 2000.0000, BUT THE RUN STARTS AT TIME 0.0000 "
              "(CARD C8 "
              "VALUE 2): ITS CLOCK RUNS ABOUT 2000 S (200.0 STEPS) BEHIND ITS STATE\n");
    EXPECT_EQ(N, 0);
    const i32 l = 3;
    EXPECT_EQ(HP(l), pattern(1, l, 0));
    EXPECT_EQ(HWQSTEP0(l), pattern(4, l, 0));
    for (i32 j = 1; j <= 3; ++j) {
      EXPECT_EQ(UVEL1(l, 2 * j), pattern(10, l, j)) << j;
      EXPECT_EQ(UVEL1(l, 2 * j - 1), pattern(10, l, j)) << j;
      EXPECT_EQ(SAL(l, 2 * j), pattern(18, l, j)) << j;
      EXPECT_EQ(SAL(l, 2 * j - 1), pattern(18, l, j)) << j;
      EXPECT_EQ(OBCCLOS2(1, 2 * j - 1, 1), pattern(51, 1, j)) << j;
      EXPECT_EQ(OBCNLOS3(1, 2 * j - 1, 1), 199 - (30 + j + 100) - 200) << j;
    }
    for (i32 j = 0; j <= 3; ++j) EXPECT_EQ(TURBQ2(l, 2 * j), pattern(13, l, j)) << j;
    EXPECT_EQ(QQLOWER(l, 3), 0.5f * (pattern(17, l, 1) + pattern(17, l, 2)));
    EXPECT_EQ(TURBQ2(l, 1), 0.5f * (pattern(13, l, 0) + pattern(13, l, 1)));
    EXPECT_FLOAT_EQ(TURBQ(l, 5), std::sqrt(TURBQ2(l, 5)));
    if (kc == 7) {
      EXPECT_EQ(UVEL(l, 7), UVEL(l, 6));
      EXPECT_EQ(SAL1(l, 7), SAL1(l, 6));
      EXPECT_EQ(TURBQ2L(l, 7), TURBQ2L(l, 6));
      EXPECT_EQ(OBCCLOS4(1, 7, 1), OBCCLOS4(1, 6, 1));
    }
    // Face depths are plain means; the layer flows and potentials follow.
    EXPECT_EQ(HU(4), 0.5f * (HP(4) + HP(3)));
    EXPECT_FLOAT_EQ(P(l), (HP(l) + BELV(l)) * GRAV);
    EXPECT_EQ(QXLAY(4, 2), YLENU(4) * HU(4) * UVEL(4, 2));
    EXPECT_EQ(VFLOWHD(4), 1.0f / HU(4));
  }
}

TEST_F(RestIn2, BadInputStops) {
  // One layer: the layout holds no layer values.
  make(RestartSetup{});
  KC = 1;
  EXPECT_EXIT(dying([] { RESTIN2(); }), ::testing::ExitedWithCode(1),
              literally("RESTART.INP: THE HALF-LAYER RESTART LAYOUT (RESTARTINMODE = 2, CARD C2 "
                        "VALUE 1) HOLDS ONE VALUE FOR EACH PAIR OF LAYERS; WITH KC = 1"));
  // No file.
  make(RestartSetup{});
  EXPECT_EXIT(dying([] { RESTIN2(); }), ::testing::ExitedWithCode(1),
              literally("INPUT FILE NOT FOUND: RESTART.INP"));
  EXPECT_FALSE(std::filesystem::exists("restart.inp"));

  // A dry cell stops naming it before any reciprocal is formed.
  three_layer_snapshot();
  const auto lines = lines_of(testing::slurp("restart.inp"));
  std::vector<std::string> dry = lines;
  dry.at(1 + 13) = "   0.00000000E+00   0.10000000E+01   0.1E+01   0.1E+01  -0.6E+01";
  write_file("restart.inp", join(dry, dry.size()));
  RestartSetup s6;
  s6.ncb = 1;
  s6.kc = 6;
  make(s6);
  RSTOVERRIDE(1) = 1;
  EXPECT_EXIT(dying([] { RESTIN2(); }), ::testing::ExitedWithCode(1),
              literally("RESTART.INP: CELL L = 3 (I,J = 3 2) GETS THE DEPTHS HP = 0"));

  // A file cut in the boundary records stops naming the record, its side and boundary cell.
  write_file("restart.inp", join(lines, lines.size() - 1));
  EXPECT_EXIT(dying([] { RESTIN2(); }), ::testing::ExitedWithCode(1),
              literally("  READ ERROR ON FILE RESTART.INP \n RECORD 22 (OUTFLOW CONCENTRATIONS OF "
                        "THE EVEN LAYERS) OF NORTH BOUNDARY CELL M = 1, GROUP 1 (CONSTITUENT 1): "
                        "THE FILE ENDED WHERE THIS RECORD BEGINS"));
  // A header that is not an integer.
  std::vector<std::string> bad = lines;
  bad.at(0) = "   1.5";
  write_file("restart.inp", join(bad, bad.size()));
  EXPECT_EXIT(dying([] { RESTIN2(); }), ::testing::ExitedWithCode(1),
              literally("  READ ERROR ON FILE RESTART.INP \n THE HEADER"));
}

}  // namespace
}  // namespace kova
