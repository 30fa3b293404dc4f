// The water-column toxic step: toxic on settling sediment against the sediment's own settling
// column, the per-cell balance with bed load, the closed channel and the outflow connection,
// the implicit water-bed pair, the deposition and resuspension rates, the bed-load faces,
// the bank pairs for one and two layers, the armour exchange and TOXFLX.DIA.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/sediment_formulas.hpp"
#include "toxics/tox_fixture.hpp"

namespace kova::testing {
namespace {

class CaltoxTest : public ToxTest {};

// The still-water column of the cohesive step: KC 20, a 50 um grain, no erosion. The toxic
// sorbs with Kd C0 = 1e6, so it rides on the sediment.
TEST_F(CaltoxTest, ToxicSettlesWithItsSediment) {
  ToxSetup s;
  s.nj = 1;
  s.kc = 20;
  s.hb = 0.0f;
  make_tox_column(s);
  for (i32 k = 1; k <= KC - 1; ++k) DZVARB(k) = 0.25f * DZINTFB(k) * DZINTFB(k);
  QQCONST23 = 1.0f;
  CSEDFULLDEP = 1e30f;
  for (i32 l = 1; l <= LC; ++l) {
    SEDCELLFAC(l) = 1.0f;
    BEDVOLFRAC(l, 1, 1) = 1.0f;
    BEDLAYH(l, 1) = 1.0f;
  }
  ICOHSET = 0;
  IDEPOPT(1) = 0;
  SEDCLSP4(1) = SETSTVEL(5e-5f, 2.65f);
  SEDCLASSP7(1) = 1.0f;
  TAUCRSURF(2, 1) = TAUCRMASS(2, 1) = 1.0f;
  TOXKPWC(1, 1) = TOXKPBED(1, 1) = 1e4f;
  for (i32 k = 1; k <= KC; ++k) {
    SED(2, k, 1) = 100.0f;
    TOX(2, k, 1) = 1000.0f;
  }
  const double t0 = column_tox(2, 1);
  int n = 0;
  for (const auto& [steps, want] : {std::pair{11, 0.24754}, {11, 0.49416}, {22, 0.8884}}) {
    for (int i = 0; i < steps; ++i, ++n) {
      BANKFLUXA(2) = BANKFLUXB(2) = 0.0f;
      for (i32 k = 1; k <= KC; ++k) SEDZLJK(2, k, 1) = SED(2, k, 1);
      CALSED();
      CALTOX();
      EXPECT_NEAR(column_tox(2, 1) + TOXB(2, 1, 1), t0, 1e-5 * t0) << "step " << n + 1;
    }
    EXPECT_NEAR(TOXB(2, 1, 1) / t0, want, 1e-4) << n;
  }
}

// Three cells in a row, two water layers, a cohesive and a sand class with settling,
// deposition, erosion and bed load between the cells; toxic everywhere.
void busy_channel(f32 faceu_mid = 1.0f) {
  ToxSetup s;
  s.ni = 3;
  s.nj = 1;
  s.kc = 2;
  s.nsnd = 1;
  make_tox_column(s);
  TOXKPWC(1, 1) = 1e-3f;
  TOXKPWC(2, 1) = 1e-4f;
  TOXKPBED(1, 1) = 2e-4f;
  TOXKPBED(2, 1) = 1e-5f;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 x = static_cast<f32>(l);
    for (i32 k = 1; k <= KC; ++k) {
      SED(l, k, 1) = 50.0f + 10.0f * x;
      SND(l, k, 1) = 20.0f;
      TOX(l, k, 1) = 5.0f * x + static_cast<f32>(k);
    }
    SEDB(l, 1, 1) = 500.0f;
    SNDB(l, 1, 1) = 4000.0f + 100.0f * x;
    TOXB(l, 1, 1) = 40.0f * x;
    SEDFLUXK(l, 1, 1) = -0.002f;
    SNDFLUXZ(l, 1, 1) = -0.01f;
  }
  SEDFLUXK(2, 0, 1) = -0.003f;  // deposits
  SEDFLUXK(3, 0, 1) = 0.004f;   // erodes
  SEDFLUXK(4, 0, 1) = -0.001f;
  SNDFLUXZ(2, 0, 1) = 0.02f;
  SNDFLUXZ(3, 0, 1) = -0.02f;
  SNDFLUXZ(4, 0, 1) = 0.01f;
  // Bed load east through the face between 2 and 3, west through that between 3 and 4
  // [g/s]; the channel's ends are closed.
  FACEU(3) = faceu_mid;
  SNDBLFLUXY(3, 1) = 5.0f;
  SNDBLFLUXY(4, 1) = -3.0f;
  SNDEQCONC(2, 1) = 5.0f * CELLAREAINV(2);
  SNDEQCONC(4, 1) = 3.0f * CELLAREAINV(4);
}

TEST_F(CaltoxTest, EachCellLosesOnlyItsBedLoadExport) {
  busy_channel();
  double before[5];
  for (i32 l = 2; l <= LA; ++l) before[l] = column_tox(l, 1) + TOXB(l, 1, 1);
  CALTOX();
  double moved = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    const double after = column_tox(l, 1) + TOXB(l, 1, 1);
    EXPECT_NEAR(after - before[l], -double(DTSTEP) * TOXBLDFLX(l, 1), 1e-5 * before[l]) << l;
    moved += std::fabs(double(CELLAREA(l)) * TOXBLDFLX(l, 1));
  }
  ASSERT_GT(moved, 0.0);
  // A closed channel: what one cell exports another receives.
  EXPECT_NEAR(TOXPAR5(1), 0.0, 1e-6 * moved);
  EXPECT_EQ(TOXPAR6(1), 0.0f);
}

// The sorbed toxic on the sand of the upstream top layer crosses each face.
TEST_F(CaltoxTest, BedLoadFacesCarryTheUpstreamConcentration) {
  struct Case {
    f32 faceu;
    bool dry3;
  };
  for (const Case c : {Case{1.0f, false}, Case{0.6f, false}, Case{0.5f, false}, Case{1.0f, true}}) {
    busy_channel(c.faceu);
    SNDBLFLUXY(3, 1) = -5.0f;  // both faces now carry toward cell 2 and out of cell 4
    SNDBLFLUXY(4, 1) = -3.0f;
    CELLWET(3) = !c.dry3;
    bed_toxic_partition();
    auto conc = [](i32 l) { return TOXFPB(l, 1, 2, 1) * TOXB(l, 1, 1) / SNDB(l, 1, 1); };
    const f32 c3 = conc(3), c4 = conc(4);
    CALTOX();
    const f32 a = CELLAREAINV(2);
    const f32 into2 = c.faceu > 0.5f ? -5.0f * c.faceu * c3 * a : 0.0f;
    EXPECT_FLOAT_EQ(TOXBLDFLX(2, 1), into2) << c.faceu;
    if (c.dry3) {
      EXPECT_EQ(TOXBLDFLX(3, 1), 0.0f);  // a dry cell exports nothing of its own
    } else {
      EXPECT_FLOAT_EQ(TOXBLDFLX(3, 1), (5.0f * c.faceu * c3 - 3.0f * c4) * a) << c.faceu;
    }
    EXPECT_FLOAT_EQ(TOXBLDFLX(4, 1), 3.0f * c4 * a);
  }
}

// A bed-load connection out of the grid takes the sorbed toxic with its sand on both loops,
// balances on or off, and the bed of its cell loses it.
TEST_F(CaltoxTest, OutflowConnectionGivesWhatLeaves) {
  for (const int loop : {0, 1})
    for (const int balances : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "loop " << loop << " balances " << balances);
      busy_channel();
      TIMELOOPOPT = loop;
      BALANCESWITCH = balances;
      BEDLDFLAG = 1;
      BEDLOADSW1(1) = 4;
      BEDLOADSW2(1) = 0;
      SNDBLFLUX(4, 1) = 2.0f;
      bed_toxic_partition();
      const f32 c4 = TOXFPB(4, 1, 2, 1) * TOXB(4, 1, 1) / SNDB(4, 1, 1);
      const double before = column_tox(4, 1) + TOXB(4, 1, 1);
      CALTOX();
      EXPECT_FLOAT_EQ(TOXPAR6(1), 2.0f * c4);
      EXPECT_NEAR(TOXPAR5(1), TOXPAR6(1), 1e-5f * 10.0f * c4);
      const double after = column_tox(4, 1) + TOXB(4, 1, 1);
      EXPECT_NEAR(after - before, -double(DTSTEP) * TOXBLDFLX(4, 1), 1e-5 * before);
      EXPECT_GT(TOXBLDFLX(4, 1), 0.0f);
    }
}

// Pure deposition, pure erosion, and a sand flux that is all bed load: the pair of equations
// holds with the rates the sediment fluxes give.
TEST_F(CaltoxTest, DepositionAndResuspensionSolveThePair) {
  ToxSetup s;
  s.nj = 3;
  s.nsed = 0;
  s.nsnd = 1;
  make_tox_column(s);
  const f32 kw = 1e-3f, kb = 2e-4f;
  TOXKPWC(1, 1) = kw;
  TOXKPBED(1, 1) = kb;
  for (i32 l = 2; l <= LA; ++l) {
    SND(l, 1, 1) = 100.0f;
    SNDB(l, 1, 1) = 3000.0f;
    TOX(l, 1, 1) = 10.0f;
    TOXB(l, 1, 1) = 200.0f;
  }
  SNDFLUXZ(2, 0, 1) = -0.05f;
  SNDFLUXZ(3, 0, 1) = 0.05f;
  SNDFLUXZ(4, 0, 1) = 0.05f;
  SNDEQCONC(4, 1) = 0.05f;
  CALTOX();
  const f32 a1 = HP(2) * DTSTEPINV;
  // Deposition: W0 = -0.05 kw / (1 + kw c), no resuspension.
  const f32 w0 = -0.05f * kw / (1.0f + kw * 100.0f);
  EXPECT_NEAR(TOXWFLX(2, 0, 1), w0 * TOX(2, 1, 1), 1e-6f);
  EXPECT_EQ(TOXBFLX(2, 1, 1), 0.0f);
  EXPECT_NEAR((TOX(2, 1, 1) - 10.0f) * a1, TOXWFLX(2, 0, 1), 1e-5f);
  EXPECT_NEAR((TOXB(2, 1, 1) - 200.0f) * DTSTEPINV, -TOXWFLX(2, 0, 1), 1e-5f);
  // Erosion, W0 = 0: M = R TOXB / (R + B), the water gains B M.
  const f32 b = 0.05f * kb / (0.05f + kb * 3000.0f);
  EXPECT_EQ(TOXWFLX(3, 0, 1), 0.0f);
  EXPECT_NEAR(TOXB(3, 1, 1), 200.0f * DTSTEPINV / (DTSTEPINV + b), 1e-4f);
  EXPECT_NEAR(TOXBFLX(3, 1, 1), b * TOXB(3, 1, 1), 1e-6f);
  EXPECT_NEAR((TOX(3, 1, 1) - 10.0f) * a1, TOXBFLX(3, 1, 1), 1e-5f);
  // All bed load: neither rate.
  EXPECT_EQ(TOXWFLX(4, 0, 1), 0.0f);
  EXPECT_EQ(TOXBFLX(4, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(TOX(4, 1, 1), 10.0f);
  EXPECT_FLOAT_EQ(TOXB(4, 1, 1), 200.0f);
}

// A toxic that does not partition on carbon sorbs on the whole class even where the class
// factors are carbon fractions (set by another toxic's options).
TEST_F(CaltoxTest, ToxicWithoutCarbonIgnoresTheCarbonFractions) {
  ToxSetup s;
  s.nj = 1;
  s.ntox = 2;
  make_tox_column(s);
  TOXC44OPT(2) = 1;
  for (i32 nt : {1, 2}) TOXKPWC(1, nt) = 1e-3f;
  SED(2, 1, 1) = 100.0f;
  FPOCWCL(2, 1, 1) = 0.0f;
  CALTOX();
  EXPECT_NEAR(TOXWFPART(2, 1, 1), 0.1f / 1.1f, 1e-6f);
  EXPECT_EQ(TOXWFPART(2, 1, 2), 0.0f);
}

// The bank pairs move toxic with the sediment for every layer count; water plus bed keep it.
TEST_F(CaltoxTest, BankPairsMoveToxicForOneAndTwoLayers) {
  for (const int kc : {1, 2}) {
    ToxSetup s;
    s.nj = 2;
    s.kc = kc;
    s.nbankpair = 1;
    make_tox_column(s);
    IBANKERO = 1;
    BE_I1(1) = 1;
    BE_J1(1) = 1;
    BE_I2(1) = 1;
    BE_J2(1) = 2;
    TOXKPBED(1, 1) = 1e-3f;
    for (i32 l = 2; l <= 3; ++l) {
      SEDB(l, 1, 1) = 1000.0f;
      TOXB(l, 1, 1) = 100.0f;
    }
    SEDBANKB(1, 1) = 0.01f;
    SEDBANKA(1, 1) = -0.006f;
    SEDBANKC(1, 1) = 0.004f;
    const double total = column_tox(2, 1) + column_tox(3, 1) + bed_tox(2, 1) + bed_tox(3, 1);
    CALTOX();
    EXPECT_LT(TOXB(2, 1, 1), 100.0f) << kc;
    EXPECT_GT(TOXB(3, 1, 1), 100.0f) << kc;
    EXPECT_GT(TOX(3, 1, 1), 0.0f) << kc;
    EXPECT_NEAR(column_tox(2, 1) + column_tox(3, 1) + bed_tox(2, 1) + bed_tox(3, 1), total,
                1e-5 * total)
        << kc;
  }
}

// The armour exchange: sediment and pore water from the layer below carry its toxic into the
// top layer; a cell whose top layer is layer 1 exchanges nothing.
TEST_F(CaltoxTest, ArmourExchangeCarriesTheToxicOfTheLayerLeft) {
  ToxSetup s;
  s.nj = 3;
  s.kb = 2;
  make_tox_column(s);
  ISNDAL = 2;
  TOXKPBED(1, 1) = 1e-3f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 2; ++k) {
      SEDB(l, k, 1) = 100.0f;
      TOXB(l, k, 1) = 50.0f * static_cast<f32>(k);
    }
  SEDCLA(2, 1) = 0.01f;  // sediment up from layer 1
  TOXCELLA(3) = 1e-5f;   // pore water up from layer 1
  KBT(4) = 1;
  SEDCLA(4, 1) = 0.01f;
  TOXCELLA(4) = 1e-5f;
  bed_toxic_partition();
  bed_toxic_finish();
  const f32 sorbed1 = TOXFPB(2, 1, 1, 1) * 50.0f / 100.0f;  // per gram of layer 1's sediment
  const f32 pore1 = (1.0f - TOXBFPART(3, 1, 1)) * 50.0f / (0.5f * 0.1f);
  CALTOX();
  EXPECT_NEAR(TOXB(2, 1, 1), 50.0f - DTSTEP * 0.01f * sorbed1, 1e-4f);
  EXPECT_NEAR(TOXB(2, 1, 1) + TOXB(2, 2, 1), 150.0f, 1e-4f);
  EXPECT_NEAR(TOXB(3, 1, 1), 50.0f - DTSTEP * 1e-5f * pore1, 1e-4f);
  EXPECT_FLOAT_EQ(TOXB(4, 1, 1), 50.0f);
  EXPECT_EQ(TOXB(4, 2, 1), 100.0f);
}

// TOXFLX.DIA: at the first step, with the diagnostics asked for and debug on.
TEST_F(CaltoxTest, ToxflxDiaAtTheFirstStepOnly) {
  namespace fs = std::filesystem;
  struct Case {
    i32 n;
    bool debug;
    bool written;
  };
  for (const Case c : {Case{1, true, true}, Case{2, true, false}, Case{1, false, false}}) {
    fs::remove("#output/TOXFLX.DIA");
    ToxSetup s;
    make_tox_column(s);
    SEDTOXDIAG = 1;
    IDEBUG = c.debug;
    N = c.n;
    CALTOX();
    ASSERT_EQ(fs::exists("#output/TOXFLX.DIA"), c.written) << c.n << c.debug;
    if (!c.written) continue;
    const std::string text = read("#output/TOXFLX.DIA");
    EXPECT_EQ(occurrences(text, "\n"), 3);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "    1    1       0.10000       0.00000       0.00000       0.00000");
  }
}

}  // namespace
}  // namespace kova::testing
