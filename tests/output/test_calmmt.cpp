// The mean-mass-transport averaging CALMMT: period counting and paths, one period mean per sum
// group against the fields it averages, the linear field and the period restart, the
// withdrawal/return series, the curl identity of the vector-potential transport, the corner
// depth, RESTRAN.OUT and the stops on input it cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "residual_fixture.hpp"

namespace kova::testing {
namespace {

using CalmmtTest = ResidualTest;

// Calls CALMMT n times with HP = the call number, 1, 2, ... in every cell; returns HLPF(2)
// after each call.
std::vector<f32> depth_means(int n) {
  // Entry c - 1 belongs to call c. Callers look only at entries of calls that close a period.
  std::vector<f32> out;
  for (int c = 1; c <= n; ++c) {
    for (i32 l = 2; l <= LA; ++l) HP(l) = static_cast<f32>(c);
    N = c;
    CALMMT();
    out.push_back(HLPF(2));
  }
  return out;
}

// With NAVGINT 3 the depths 1, 2, 3 give 2 and 4, 5, 6 give 5. With the linkage and NAVGINT 4 the
// periods hold calls 1 to 3 and 4 to 5, so the means are 6 / 3 = 2 and 9 / 2 = 4.5.
TEST_F(CalmmtTest, PeriodsCloseOnTheirCountAndAverageTheCallsTheySummed) {
  // The vectors ends and means run in parallel, and ends must rise because its last entry sets how
  // many calls are made.
  struct Case {
    i32 navgint, icm;
    std::vector<int> ends;   // calls that close a period
    std::vector<f32> means;  // HLPF at those calls
  };
  const Case cases[] = {
      {1, 0, {1, 2, 3}, {1.0f, 2.0f, 3.0f}},
      {3, 0, {3, 6}, {2.0f, 5.0f}},
      // The linkage counts two steps a call: counts 1, 3, 5 in the run's first period, then
      // 2, 4. The mean divides by the calls summed, three and then two.
      {4, 1, {3, 5}, {2.0f, 4.5f}},
      {3, 1, {2, 4}, {1.5f, 3.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("NAVGINT " + std::to_string(c.navgint) + " ICM " + std::to_string(c.icm));
    // The linkage option of a run with ICM_LINK sizes the CE-QUAL-ICM writer's tables, which
    // the period ends call.
    WASP_OPTION = c.icm > 0 ? 99 : 0;
    make_residual({}, c.navgint, 100);
    // Set once the fixture stands, whereas WASP_OPTION has to be in place before it because the
    // tables are sized from it.
    ICM_LINK = c.icm;
    const std::vector<f32> m = depth_means(c.ends.back());
    // Calls are counted from 1 and the vector from 0, hence the minus 1.
    for (std::size_t e = 0; e < c.ends.size(); ++e) EXPECT_EQ(m[c.ends[e] - 1], c.means[e]);
    // Each case stops right on a period end, so this is the count the next period starts from: 1,
    // or 2 with the linkage, which is why its second period counts 2, 4.
    EXPECT_EQ(MMTCOUNT, c.icm > 0 ? 2 : 1);
    // Cells 1 and LC are not water; they carry the minimum depth and no mean.
    EXPECT_EQ(HLPF(1), HMINDEPTH);
    EXPECT_EQ(HLPF(LC), HMINDEPTH);
  }
}

TEST_F(CalmmtTest, ThePathFollowsTheReferencePeriod) {
  for (i32 nsteps : {4, 5}) {  // NAVGINT 4: long path at 4, short at 5
    make_residual({}, 4, nsteps);
    // Four calls close exactly one period of NAVGINT 4.
    depth_means(4);
    const bool long_path = nsteps == 4;
    // ULPF and UTMOMLPF serve as markers of the path: they are filled when the reference period
    // equals NAVGINT and stay 0 otherwise.
    EXPECT_EQ(ULPF(2, 1) != 0.0f, long_path) << nsteps;
    EXPECT_EQ(UTMOMLPF(2, 1) != 0.0f, long_path) << nsteps;
  }
}

// When the steps of a period are equal, each mean must equal its one-step term. Because the fields
// differ from cell to cell and layer to layer, a wrong subscript or neighbour shows up as a wrong
// value.
TEST_F(CalmmtTest, ConstantFieldsGiveMeansEqualToThemInEveryGroup) {
  // One layer has no interior interface, two have one, and 13 is a deeper column.
  for (i32 kc : {1, 2, 13}) {
    SCOPED_TRACE("KC " + std::to_string(kc));
    // Dimensions have to be set before make_residual; the active counts NFLOWSER and NSTRUCT
    // follow after it.
    NFLOWSERDIM = 1;
    NSTRUCTDIM = 1;
    make_residual({3, 3, kc, 2, 2, 1, 1}, 2, 2);  // long path
    // The last interior interface. It is 0 for one layer, so the rows that end at ki then check
    // nothing and the zero test further down takes over.
    const i32 ki = KC - 1;
    NFLOWSER = 1;
    NSTRUCT = 1;
    // Runs through LC, not LA, because the QXEXT term below reads the cell after the last water
    // cell.
    for (i32 l = 1; l <= LC; ++l) {
      QSUMCELL(l) = tag(l, 0, 1);
      ATMCELLA(l) = 1e-6f * static_cast<f32>(l);
      EVAPCELL(l) = 2e-6f * static_cast<f32>(l);
      QXEXT(l) = tag(l, 0, 2);
      QYEXT(l) = tag(l, 0, 3);
      for (i32 k = 1; k <= KC; ++k) {
        AB(l, k) = 1e-3f * tag(l, k);
        UVEL2(l, k) = tag(l, k, 4);
        VVEL2(l, k) = tag(l, k, 5);
        QSUMLK(l, k) = tag(l, k, 6);
        for (i32 n = 1; n <= NSED + NSND; ++n) TOXFPW(l, k, n, 1) = 0.001f * tag(l, k, n);
      }
    }
    for (i32 k = 1; k <= KC; ++k) {
      // Signs alternate by layer (1, -2, 3, ...), so that both the inflow and the outflow half of
      // the mean get something to hold.
      QSERLK(k, 1) = k % 2 == 0 ? -static_cast<f32>(k) : static_cast<f32>(k);
      QCTLLK(k, 1) = 0.5f * static_cast<f32>(k);
    }
    for (int c = 0; c < 2; ++c) CALMMT();  // two equal steps: the mean is the step
    using Term = std::function<f32(i32, i32)>;
    // The mean is held by reference and the term is evaluated in the check loop, after CALMMT,
    // from the instantaneous fields.
    struct Row {
      const char* name;
      const FArray<f32, 2>& mean;
      Term term;
      i32 k1, k2;
    };
    // Each term is what one step adds to the sum. QXLPF and QYLPF are transports divided by the
    // face length; VMMT averages a cell with cell l - 1 and UMMT with LJMINUS(l), so cell 2 also
    // reads cell 1, which the loops above and the fixture fill.
    const Row rows[] = {
        {"SALLPF", SALLPF, [](i32 l, i32 k) { return SAL(l, k); }, 1, KC},
        {"TEMLPF", TEMLPF, [](i32 l, i32 k) { return TEM(l, k); }, 1, KC},
        {"DYELPF", DYELPF, [](i32 l, i32 k) { return DYE(l, k); }, 1, KC},
        {"SFLLPF", SFLLPF, [](i32 l, i32 k) { return SFL(l, k); }, 1, KC},
        {"QXLPF", QXLPF, [](i32 l, i32 k) { return UVEL2(l, k) / YLENU(l); }, 1, KC},
        {"QYLPF", QYLPF, [](i32 l, i32 k) { return VVEL2(l, k) / XLENV(l); }, 1, KC},
        {"QSUMLKLPF", QSUMLKLPF, [](i32 l, i32 k) { return QSUMLK(l, k); }, 1, KC},
        {"VMMT", VMMT, [](i32 l, i32 k) { return (AHCELL(l, k) + AHCELL(l - 1, k)) * 0.5f; }, 1,
         KC},
        {"UMMT", UMMT, [](i32 l, i32 k) { return (AHCELL(l, k) + AHCELL(LJMINUS(l), k)) * 0.5f; },
         1, KC},
        {"ULPF", ULPF, [](i32 l, i32 k) { return UVEL(l, k); }, 1, KC},
        {"VLPF", VLPF, [](i32 l, i32 k) { return VVEL(l, k); }, 1, KC},
        {"WMMT", WMMT, [](i32 l, i32 k) { return AB(l, k); }, 1, ki},
        {"ABDSALLPF", ABDSALLPF,
         [](i32 l, i32 k) { return (SAL(l, k + 1) - SAL(l, k)) * AB(l, k); }, 1, ki},
        {"QZLPF", QZLPF, [](i32 l, i32 k) { return WVEL(l, k); }, 1, ki},
    };
    // Relative tolerance for the rounding of sum and division; the small absolute part keeps an
    // expected 0 from demanding an exact match.
    auto near = [](f32 a, f32 b) { return std::fabs(a - b) <= 1e-6f * std::fabs(b) + 1e-12f; };
    for (const Row& r : rows)
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = r.k1; k <= r.k2; ++k)
          ASSERT_TRUE(near(r.mean(l, k), r.term(l, k)))
              << r.name << " L " << l << " K " << k << ": " << r.mean(l, k) << " " << r.term(l, k);
    // One layer has no interior interface: its interface sums stay 0.
    for (i32 l = 2; l <= LA; ++l)
      for (const FArray<f32, 2>* a : {&WMMT, &ABDSALLPF, &QZLPF, &WXDISPLPF, &VZDISPLPF})
        EXPECT_EQ((*a)(l, KC), 0.0f);
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_TRUE(near(QSUMLPF(l), QSUMCELL(l)));
      // Rain and evaporation are rates per area; their means are multiplied by the cell area.
      EXPECT_TRUE(near(RAINLPF(l), CELLAREA(l) * ATMCELLA(l)));
      EXPECT_TRUE(near(EVPSLPF(l), CELLAREA(l) * EVAPCELL(l)));
      EXPECT_EQ(GWLPF(l), 0.0f);
      // The external transport is averaged over the two faces of the cell and turned into a
      // velocity by the width and the depth.
      const f32 u = ((QXEXT(l + 1) + QXEXT(l)) * 0.5f) / (DYCELL(l) * HP(l));
      EXPECT_TRUE(near(QXEXTLPF(l), u));
      for (i32 k = 1; k <= KB; ++k) {
        EXPECT_TRUE(near(SEDBLPF(l, k, 1), SEDB(l, k, 1)));
        EXPECT_TRUE(near(SNDBLPF(l, k, 1), SNDB(l, k, 1)));
        EXPECT_TRUE(near(TOXBLPF(l, k, 1), TOXB(l, k, 1)));
      }
      for (i32 k = 1; k <= KC; ++k) {
        EXPECT_TRUE(near(SEDLPF(l, k, 1), SED(l, k, 1)));
        EXPECT_TRUE(near(SNDLPF(l, k, 1), SND(l, k, 1)));
        EXPECT_TRUE(near(TOXLPF(l, k, 1), TOX(l, k, 1)));
        EXPECT_TRUE(near(TOXFPLPF(l, k, 2, 1), TOXFPW(l, k, 2, 1)));
      }
    }
    for (i32 k = 1; k <= KC; ++k) {
      // The series is split by sign: layer 1 with +1 gives 1 and 0, layer 2 with -2 gives 0 and
      // -2. The numbers are small and whole, so exact comparison holds.
      EXPECT_EQ(QSERLPFA(k, 1), std::max(QSERLK(k, 1), 0.0f));
      EXPECT_EQ(QSERLPFB(k, 1), std::min(QSERLK(k, 1), 0.0f));
      EXPECT_EQ(QCTLLPF(k, 1), QCTLLK(k, 1));
    }
  }
}

TEST_F(CalmmtTest, ALinearFieldGivesItsMidStepValueAndTheNextPeriodStartsAfresh) {
  make_residual({}, 4, 100);
  // Salinity rising by 1 a step from 1: the period mean is the value of mid-period, 2.5.
  for (int c = 1; c <= 4; ++c) {
    for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = static_cast<f32>(c);
    CALMMT();
  }
  // (1 + 2 + 3 + 4) / 4, which f32 holds exactly.
  EXPECT_EQ(SALLPF(2, 1), 2.5f);
  // The means stay until the next call, which holds nothing of the first period.
  for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = 100.0f;
  // If the first period's sum of 10 were carried over, the mean would be 410 / 4 = 102.5 instead
  // of 100.
  for (int c = 1; c <= 4; ++c) CALMMT();
  EXPECT_EQ(SALLPF(2, 1), 100.0f);
}

TEST_F(CalmmtTest, WithdrawalReturnMeansArePerSeries) {
  // Sizes the series arrays, so it must come before make_residual.
  NWRSERDIM = 3;
  make_residual({}, 1, 100);
  NWRSER = 3;
  NWRCELL = 1;
  // Slot 0 gets a flow of its own so that the zero expected of its mean shows that series count
  // from 1.
  WRFLOW(0) = 7.0f;
  WRFLOW(1) = 1.0f;
  WRFLOW(2) = 2.0f;
  WRFLOW(3) = 3.0f;
  CALMMT();
  EXPECT_EQ(WRFLOWLPF(0), 0.0f);
  EXPECT_EQ(WRFLOWLPF(1), 1.0f);
  EXPECT_EQ(WRFLOWLPF(2), 2.0f);
  EXPECT_EQ(WRFLOWLPF(3), 3.0f);
  // The dimension is a global that outlives the test; later tests are built with one series again.
  NWRSERDIM = 1;
}

// Pseudo-random face and interface velocities that change from call to call.
void stir(int c) {
  // The values depend only on cell, layer and call, so runs repeat exactly. Velocities are 0
  // outside cells 2 to LA, and the vertical one also at k = KC, the surface.
  for (i32 l = 1; l <= LC; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      // Lies between -0.5 and about 0.44: cell 2, layer 1, call 1 gives 56 % 17 = 5, so a = 5 / 17
      // - 0.5 = -0.206 and UVEL = -0.062.
      const f32 a = static_cast<f32>((l * 7 + k * 13 + c * 29) % 17) / 17.0f - 0.5f;
      const f32 b = static_cast<f32>((l * 11 + k * 5 + c * 3) % 19) / 19.0f - 0.5f;
      UVEL(l, k) = l >= 2 && l <= LA ? 0.3f * a : 0.0f;
      VVEL(l, k) = l >= 2 && l <= LA ? 0.2f * b : 0.0f;
      WVEL(l, k) = k < KC && l >= 2 && l <= LA ? 1e-3f * (a + b) : 0.0f;
      // Set in the layer loop, so the depth left behind is that of k = KC, between 4.95 and about
      // 5.04.
      HP(l) = 5.0f + 0.1f * a;
    }
}

TEST_F(CalmmtTest, TheVectorPotentialTransportIsFreeOfDivergence) {
  // NAVGINT equals the reference period, so the six calls below close one period on the long path.
  make_residual({5, 5, 3, 2}, 6, 6);
  for (int c = 1; c <= 6; ++c) {
    stir(c);
    N = c;
    CALMMT();
  }
  ASSERT_EQ(MMTCOUNT, 1);
  int checked = 0;
  // Only the inner 3 x 3 cells of the 5 x 5 basin, each of which has water on all four sides.
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 4; ++i) {
      const i32 l = LIJ(i, j), le = l + 1, ln = LJPLUS(l);
      for (i32 k = 1; k <= KC; ++k) {
        const f32 lf = LAYERFRAC(k);
        // Net outflow through the sides of the layer. VVELLPF goes with the YLENU faces towards
        // cell l + 1 and UVELLPF with the XLENV faces towards LJPLUS(l), the opposite of what the
        // letters suggest.
        const f32 out = (VVELLPF(le, k) * YLENU(le) - VVELLPF(l, k) * YLENU(l)) * lf +
                        (UVELLPF(ln, k) * XLENV(ln) - UVELLPF(l, k) * XLENV(l)) * lf;
        // Net outflow through the top, interface k, less the bottom, k - 1; interface 0 is the
        // bed.
        const f32 up = CELLAREA(l) * (UVWAVG(l, k) - UVWAVG(l, k - 1));
        // The size of the terms that should cancel, so the tolerance scales with the flow; the
        // 1e-6 keeps it above 0 in still water.
        const f32 size = std::fabs(VVELLPF(l, k) * YLENU(l)) + std::fabs(UVELLPF(l, k) * XLENV(l)) +
                         std::fabs(CELLAREA(l) * UVWAVG(l, k)) + 1e-6f;
        EXPECT_NEAR(out + up, 0.0f, 1e-5f * size) << "cell " << i << "," << j << " K " << k;
        checked += size > 1e-3f ? 1 : 0;
      }
    }
  // 9 cells of 3 layers make 27 checks, and more than 20 must carry a real flow.
  EXPECT_GT(checked, 20);  // the field is not trivially zero
}

TEST_F(CalmmtTest, TheCornerDepthOfEqualDepthsIsThatDepthWhateverTheSouthWestSwitch) {
  std::vector<f32> corner[2];
  for (int sw = 0; sw < 2; ++sw) {
    make_residual({3, 3, 2}, 3, 3);
    // Set after make_residual, the only difference between the two runs.
    for (i32 l = 2; l <= LA; ++l) FACESW3(l) = static_cast<f32>(sw);
    for (int c = 1; c <= 3; ++c) {
      stir(c);
      // Overrides the depths that stir() has just varied, edge cells included: with unequal depths
      // the switch could alter the corner value.
      for (i32 l = 1; l <= LC; ++l) HP(l) = 4.0f;
      CALMMT();
    }
    for (i32 l = 2; l <= LA; ++l) corner[sw].push_back(UYDISPLPF(l, 1));
  }
  EXPECT_EQ(corner[0], corner[1]);
  const i32 centre = LIJ(2, 2);
  // Without a nonzero value here the equality above could hold between two columns of zeros.
  EXPECT_NE(UYDISPLPF(centre, 1), 0.0f);
  EXPECT_EQ(UYDISPLPF(LIJ(1, 2), 1), 0.0f);  // its west face is closed
}

TEST_F(CalmmtTest, RestranHoldsOneBlockPerPeriodInTheLayoutOfThePath) {
  struct Case {
    i32 kc, nsteps;
    std::size_t lines_per_cell;
  };
  // Lines per cell are one heading, the layer records and the interface records: 6 and 3 on the
  // long path, 5 and 2 on the short. A line takes 12 values, so 13 layers need two lines for each
  // of the 6 layer records, while their 12 interfaces still fit on one.
  const Case cases[] = {{3, 2, 1 + 6 + 3}, {3, 3, 1 + 5 + 2}, {13, 2, 1 + 12 + 3 * 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("KC " + std::to_string(c.kc) + " NSTEPSPERIOD " + std::to_string(c.nsteps));
    make_residual({3, 1, c.kc}, 2, c.nsteps);
    // A leftover file: the first block has to replace it, or the line count and the first line
    // below would both be off.
    std::ofstream("#output/RESTRAN.OUT") << "an older file\n";
    RESIDOPT3 = 1;
    CALMMTFIRST = 1;
    for (int n = 1; n <= 4; ++n) CALMMT();
    const std::vector<std::string> v = lines("RESTRAN.OUT");
    // Four calls with NAVGINT 2 make two blocks of three cells, for example 2 * 3 * 10 = 60 lines
    // in the first case.
    EXPECT_EQ(v.size(), 2 * 3 * c.lines_per_cell);
    char first[64];
    // The means in memory are those of the second period, yet they match the first block because
    // no field changes between the calls.
    std::snprintf(first, sizeof first, "%12.4f%12.4f%12.4f", HCELLINIT(2), HLPF(2), QSUMLPF(2));
    EXPECT_EQ(v[0], first);
    if (c.kc == 13) {
      // Twelve values of 12 characters; the thirteenth goes alone on the next line.
      EXPECT_EQ(v[1].size(), 144u);
      EXPECT_EQ(v[2].size(), 12u);
    }
  }
}

TEST_F(CalmmtTest, AveragingOnlyForTheLastPeriodWritesOnlyThere) {
  make_residual({}, 2, 100);
  MMTOPT = 1;
  NSTEPTOTAL = 4;
  RESIDOPT3 = 1;
  CALMMTFIRST = 1;
  // Supplies the step number N as well as the depths; the last period is recognised from N and
  // NSTEPTOTAL.
  depth_means(4);
  EXPECT_EQ(lines("RESTRAN.OUT").size(), 3u * (1 + 5 + 2));  // one block, of N = 4
  // The mean of calls 3 and 4 only.
  EXPECT_EQ(HLPF(2), 3.5f);
  MMTOPT = 2;
  EXPECT_FALSE(residuals_on());
}

TEST_F(CalmmtTest, InputTheAveragingCannotUseStopsTheRun) {
  // set spoils one input, check is the routine that has to stop the run, and message is a regular
  // expression in which a dot matches any character, so brackets need no escaping.
  struct Case {
    const char* what;
    std::function<void()> set;
    void (*check)();
    const char* message;
  };
  // The section checks of the plot writers hold when only residual files are on.
  const Case cases[] = {
      {"no period", [] { NAVGINT = 0; }, calmmt_check_input, "NAVGINT .VALUE 9. IS 0.*ON CARD C7"},
      {"ten sections",
       [] {
         IC74V4(1) = 1;
         NSECTSALV = 10;
       },
       check_plot_input, "SECTIONS IS 10.*ON CARD C74"},
      {"cell off the grid",
       [] {
         IC74V4(6) = 1;
         NSECTSALV = 1;
         IVPLOT(1) = 2;
         VSECTSAL(1, 1) = 1;
         SPROFJ(1, 1) = 1;
         VSECTSAL(2, 1) = 9;
         SPROFJ(2, 1) = 1;
       },
       check_plot_input, "ROW 2 .SECTION 1, CELL 2.: I = 9, J = 1 LIES OFF THE GRID.*C76"},
      {"velocity section too long",
       [] {
         C77V4 = 1;
         NSECTVELV = 1;
         IVPLOTVEL(1) = 101;
       },
       check_plot_input, "AT MOST 100 CELLS.*C78"},
  };
  // The fast style forks the running test, so the child sees the globals just as c.set() left
  // them.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const Case& c : cases) {
    make_residual({}, 2, 100);
    // Plot switches go off before set() turns on the one its case needs, so each case meets its
    // own message.
    IVPLOTSW.fill(0);
    C77V3 = 0;
    VSFPOPT = 0;
    c.set();
    // GoogleTest matches the message against stderr only, so the child sends its stdout there
    // first. A check that returned instead of exiting with code 1 would fail the case.
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          c.check();
        },
        ::testing::ExitedWithCode(1), c.message)
        << c.what;
  }
}

}  // namespace
}  // namespace kova::testing
