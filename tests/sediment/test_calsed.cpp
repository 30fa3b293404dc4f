// The cohesive sediment step: the still-water settling column against its known answers,
// the strict erosion threshold, the deposition options, an emptied top layer, the bed-surface
// volumes, the listing of negative values and the thread independence.
#include <cmath>
#include <filesystem>
#include <vector>

#include "common/sediment_formulas.hpp"
#include "sediment/sedstep_fixture.hpp"

namespace kova::testing {
namespace {

class CalsedTest : public SedStepTest {};

// Still water, the Stokes speed of a 50 um grain, no erosion, every settled grain stays.
void settling_column(int kc, float c0) {
  SedStepSetup s;
  s.kc = kc;
  s.nj = 1;
  make_sed_column(s);
  ICOHSET = 0;
  IDEPOPT(1) = 0;
  SEDCLSP4(1) = SETSTVEL(5e-5f, 2.65f);
  SEDCLASSP7(1) = 1.0f;  // critical deposition stress far above the zero bed stress
  TAUCRSURF(2, 1) = TAUCRMASS(2, 1) = 1.0f;
  for (i32 k = 1; k <= KC; ++k) SED(2, k, 1) = c0;
}

// Deposited fraction of the starting column mass after n steps; checks water + bed on the way.
double deposited_after(int n, double m0) {
  for (int i = 0; i < n; ++i) {
    for (i32 k = 1; k <= KC; ++k) SEDZLJK(2, k, 1) = SED(2, k, 1);
    CALSED();
    EXPECT_NEAR(column_sed(2, 1) + SEDB(2, 1, 1), m0, 1e-5 * m0) << "step " << i + 1;
  }
  return SEDB(2, 1, 1) / m0;
}

TEST_F(CalsedTest, OneLayerColumnDepositsAtTheImplicitRate) {
  settling_column(1, 100.0f);
  EXPECT_NEAR(SEDCLSP4(1), 2.2504e-3f, 1e-7f);
  const double m0 = column_sed(2, 1);
  const double f = deposited_after(44, m0);
  EXPECT_NEAR(f, 1.0 - std::pow(1.0 + 2.2504e-3 * 20.0 / 2.0, -44.0), 1e-4);
  EXPECT_NEAR(f, 0.62439, 1e-4);
}

TEST_F(CalsedTest, TwentyLayerColumnEmptiesInTheSettlingTime) {
  settling_column(20, 100.0f);
  const double m0 = column_sed(2, 1);
  EXPECT_NEAR(deposited_after(11, m0), 0.24754, 1e-4);
  EXPECT_NEAR(deposited_after(11, m0), 0.49416, 1e-4);
  EXPECT_NEAR(deposited_after(22, m0), 0.8884, 1e-4);
  EXPECT_NEAR(deposited_after(45, m0), 0.99988, 1e-4);
}

TEST_F(CalsedTest, AntiDiffusionSharpensTheSettlingFront) {
  settling_column(20, 100.0f);
  IGRPOPT(GRP_SED) = 1;
  const double m0 = column_sed(2, 1);
  EXPECT_NEAR(deposited_after(44, m0), 0.9349, 1e-3);
}

// ---- A thick bed: 1e5 g/m2 in the top layer, whose single-precision spacing (7.8e-3 g/m2) is
// many times a step's exchange. The layer's mass is SEDB with its remainder SEDBREM.

double bed_mass(i32 l, i32 k, i32 ns) { return double(SEDB(l, k, ns)) + SEDBREM(l, k, ns); }

// The column after n steps of the implicit scheme from the surface down, every grain that
// reaches the bed staying there: each layer keeps c / (1 + a) of its own and gains from the one
// above, a = ws dt / (layer thickness). Returns the column mass [g/m2].
double implicit_column(std::vector<double> c, double ws, double dt, double h, int n) {
  const int kc = static_cast<int>(c.size());
  const double a = ws * dt * kc / h;  // equal layers
  for (int i = 0; i < n; ++i)
    for (int k = kc - 1; k >= 0; --k) {
      const double in = k + 1 < kc ? a * c[k + 1] : 0.0;
      c[k] = (c[k] + in) / (1.0 + a);
    }
  double m = 0.0;
  for (double v : c) m += v * h / kc;
  return m;
}

// Fine sediment (5 mg/L, 1e-5 m/s) over the thick bed, 60 s steps, 150 of them: the column
// loses what the implicit scheme settles (4.780 mg/L in one layer), within 1e-3 of the change,
// and the bed takes it; water and bed together keep their mass to 1e-9.
TEST_F(CalsedTest, FineSedimentSettlesOntoAThickBedAtTheImplicitRate) {
  for (const int kc : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << kc << " layers");
    SedStepSetup s;
    s.kc = kc;
    s.nj = 1;
    s.dt = 60.0f;
    make_sed_column(s);
    ICOHSET = 0;
    IDEPOPT(1) = 0;
    SEDCLSP4(1) = 1e-5f;
    SEDCLASSP7(1) = 1.0f;  // every grain that reaches the still bed stays
    TAUCRSURF(2, 1) = TAUCRMASS(2, 1) = 1.0f;
    SEDB(2, 1, 1) = 1e5f;
    for (i32 k = 1; k <= KC; ++k) SED(2, k, 1) = 5.0f;
    const double w0 = column_sed(2, 1), total0 = w0 + bed_mass(2, 1, 1);
    for (int i = 0; i < 150; ++i) {
      for (i32 k = 1; k <= KC; ++k) SEDZLJK(2, k, 1) = SED(2, k, 1);
      CALSED();
    }
    const double want = w0 - implicit_column(std::vector<double>(kc, 5.0), 1e-5, 60.0, 2.0, 150);
    const double lost = w0 - column_sed(2, 1);
    EXPECT_NEAR(lost, want, 1e-3 * want);
    if (kc == 1) {
      EXPECT_NEAR(SED(2, 1, 1), 4.780, 5e-4);
    }
    EXPECT_NEAR(bed_mass(2, 1, 1) - 1e5, lost, 1e-3 * want);
    EXPECT_NEAR(column_sed(2, 1) + bed_mass(2, 1, 1), total0, 1e-9 * total0);
  }
}

// Slow surface erosion of the thick bed, 1.2e-3 g/m2 a step (a sixth of the layer's spacing):
// the water gains E dt every step and the bed loses it.
TEST_F(CalsedTest, ThickBedErodesSlowlyAtItsRate) {
  for (const int kc : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << kc << " layers");
    SedStepSetup s;
    s.kc = kc;
    s.nj = 1;
    s.dt = 60.0f;
    make_sed_column(s);
    ICOHSET = 0;
    ICOHERO(1) = 4;  // E = rate x stress / critical stress
    SEDCLSP4(1) = 0.0f;
    SEDB(2, 1, 1) = 1e5f;
    TAUCRSURF(2, 1) = 1e-4f;
    TAUCRMASS(2, 1) = 1.0f;
    ERATESURF(2, 1) = 1e-5f;
    SEDCLASSP5(1) = 1.0f;
    BEDSTRESS2(2) = 2e-4f;
    const double e = 2e-5;  // [g/m2/s]
    const double total0 = bed_mass(2, 1, 1);
    for (int i = 0; i < 150; ++i) {
      for (i32 k = 1; k <= KC; ++k) SEDZLJK(2, k, 1) = SED(2, k, 1);
      CALSED();
    }
    const double want = 150 * 60.0 * e;
    EXPECT_NEAR(column_sed(2, 1), want, 1e-3 * want);
    EXPECT_NEAR(total0 - bed_mass(2, 1, 1), want, 1e-3 * want);
    EXPECT_NEAR(column_sed(2, 1) + bed_mass(2, 1, 1), total0, 1e-9 * total0);
  }
}

// Erosion only above the critical stress, for the erosion options' normalising stresses.
TEST_F(CalsedTest, NoErosionAtTheCriticalStressSomeJustAbove) {
  for (i32 ico : {1, 2, 4, 99}) {
    SedStepSetup s;
    s.nj = 1;
    make_sed_column(s);
    ICOHERO(1) = ico;
    ICOHSET = 0;
    SEDCLSP4(1) = 0.0f;
    SEDB(2, 1, 1) = 1000.0f;
    TAUCRSURF(2, 1) = 0.2e-3f;
    TAUCRMASS(2, 1) = 1.0f;
    ERATESURF(2, 1) = 0.01f;
    SEDCLASSP5(1) = 1.0f;
    SEDCLASSP3(1) = 0.2e-3f;
    BEDEROPAR1(2, 1) = 1.0f;
    BEDEROPAR2(2, 1) = 0.2e-3f;
    BEDSTRESS2(2) = 0.2e-3f;
    CALSED();
    EXPECT_EQ(SEDFLUXK(2, 0, 1), 0.0f) << "ICOHERO " << ico;
    EXPECT_EQ(SEDB(2, 1, 1), 1000.0f);
    BEDSTRESS2(2) = 0.2e-3f * 1.01f;
    CALSED();
    EXPECT_GT(SEDFLUXK(2, 0, 1), 0.0f) << "ICOHERO " << ico;
    const f32 expected = ico == 4 ? 0.01f * 1.01f : 0.01f * 0.01f;
    // The flux is that of the layer's mass as stored: within half its spacing over the step.
    const f32 spacing = std::nextafter(1000.0f, 2000.0f) - 1000.0f;
    EXPECT_NEAR(SEDFLUXK(2, 0, 1), expected, 1e-3f * expected + 0.5f * spacing / DTSTEP)
        << "ICOHERO " << ico;
    EXPECT_NEAR(SED(2, 1, 1) * 2.0f, SEDFLUXK(2, 0, 1) * 20.0f, 1e-6f);
  }
}

// An open-boundary cell (CELLSWITCH 0) keeps its water value through the transport unless it
// has a concentration boundary: without one its bed does not erode into it; with one the
// boundary carries the eroded mass away and the bed erodes.
TEST_F(CalsedTest, OpenBoundaryCellErodesOnlyWithAConcentrationBoundary) {
  struct Case {
    f32 cellswitch, mask;
    bool erodes;
  };
  for (const Case c : {Case{0.0f, 1.0f, false}, Case{0.0f, 0.0f, true}, Case{1.0f, 1.0f, true}}) {
    SCOPED_TRACE(::testing::Message() << c.cellswitch << " " << c.mask);
    SedStepSetup s;
    s.nj = 1;
    make_sed_column(s);
    ICOHERO(1) = 4;
    ICOHSET = 0;
    SEDCLSP4(1) = 0.0f;
    SEDB(2, 1, 1) = 1000.0f;
    TAUCRSURF(2, 1) = 0.2e-3f;
    TAUCRMASS(2, 1) = 1.0f;
    ERATESURF(2, 1) = 0.01f;
    BEDSTRESS2(2) = 0.4e-3f;
    CELLSWITCH(2) = c.cellswitch;
    WQBCMASK(2) = c.mask;
    CALSED();
    if (c.erodes) {
      EXPECT_GT(SEDFLUXK(2, 0, 1), 0.0f);
      EXPECT_LT(SEDB(2, 1, 1), 1000.0f);
    } else {
      EXPECT_EQ(SEDFLUXK(2, 0, 1), 0.0f);
      EXPECT_EQ(SEDB(2, 1, 1), 1000.0f);
      EXPECT_EQ(SED(2, 1, 1), 0.0f);
    }
  }
}

TEST_F(CalsedTest, AboveTheMassErosionStressOnlyTheMassRateActs) {
  SedStepSetup s;
  s.nj = 1;
  make_sed_column(s);
  ICOHSET = 0;
  SEDB(2, 1, 1) = 1000.0f;
  TAUCRSURF(2, 1) = 0.1e-3f;
  ERATESURF(2, 1) = 0.01f;
  SEDCLASSP5(1) = 1.0f;
  TAUCRMASS(2, 1) = 0.5e-3f;
  ERATEMASS(2, 1) = 0.0f;
  BEDSTRESS2(2) = 1e-3f;
  CALSED();
  EXPECT_EQ(SEDFLUXK(2, 0, 1), 0.0f);
}

// Probability of deposition by option, seen through the bottom-layer update of one layer.
TEST_F(CalsedTest, DepositionOptionsGiveTheirProbabilities) {
  struct Case {
    i32 opt;
    f32 taub, turb;  // bed stress and bed turbulence stress [m2/s2]
    f32 conc;        // bottom concentration [g/m3]
    f32 fulldep;     // concentration of full deposition [g/m3]
    f32 expect;
  };
  const f32 td = 0.2e-3f;
  const Case cases[] = {
      {0, 0.05e-3f, 0.0f, 50.0f, 1e30f, 0.75f},
      {0, 0.3e-3f, 0.0f, 50.0f, 1e30f, 0.0f},
      {1, 0.0f, 0.1e-3f, 50.0f, 1e30f, 0.5f},
      {1, 0.0f, 0.2e-3f, 50.0f, 1e30f, 0.0f},
      {2, 0.2e-3f, 0.0f, 50.0f, 1e30f, 1.0f},  // equal: full deposition without FPROBDEP
      {2, 0.3e-3f, 0.0f, 50.0f, 1e30f, FPROBDEP(td, 0.3e-3f)},
      {3, 0.0f, 0.2e-3f, 50.0f, 1e30f, 1.0f},
      {3, 0.0f, 0.4e-3f, 50.0f, 1e30f, FPROBDEP(td, 0.4e-3f)},
      {7, 0.0f, 0.0f, 50.0f, 1e30f, 0.0f},
      {7, 0.0f, 0.0f, 50.0f, 40.0f, 1.0f},     // above the full-deposition concentration
      {0, 0.3e-3f, 0.0f, 50.0f, 50.0f, 0.0f},  // at it: the option's own value
  };
  for (const Case& c : cases) {
    SedStepSetup s;
    s.nj = 1;
    make_sed_column(s);
    ICOHSET = 0;
    IDEPOPT(1) = c.opt;
    SEDCLSP4(1) = 1e-3f;
    SEDCLASSP7(1) = td;
    TAUCRSURF(2, 1) = TAUCRMASS(2, 1) = 1.0f;
    BEDSTRESS2(2) = c.taub;
    TURBQ2(2, 0) = c.turb;
    CSEDFULLDEP = c.fulldep;
    SED(2, 1, 1) = SEDZLJK(2, 1, 1) = c.conc;
    CALSED();
    const f32 cfac = 20.0f / 2.0f;
    const f32 wsbed = (c.conc / SED(2, 1, 1) - 1.0f) / cfac;
    EXPECT_NEAR(wsbed / 1e-3f, c.expect, 1e-4f) << "IDEPOPT " << c.opt << " tau " << c.taub;
    EXPECT_NEAR(SEDFLUXK(2, 0, 1), -wsbed * SED(2, 1, 1), 1e-5f);
  }
}

// A top layer that would go below zero gives exactly its mass; water + bed keep their mass.
TEST_F(CalsedTest, EmptiedTopLayerEndsAtZeroAndKeepsTheMass) {
  SedStepSetup s;
  s.nj = 1;
  s.kc = 2;
  make_sed_column(s);
  ICOHSET = 0;
  SEDCELLFAC(2) = 3.0f;  // the erosion rate may ask for more than the layer holds
  SEDB(2, 1, 1) = 2.0f;
  TAUCRSURF(2, 1) = 0.1e-3f;
  TAUCRMASS(2, 1) = 1.0f;
  ERATESURF(2, 1) = 1.0f;
  SEDCLASSP5(1) = 1.0f;
  BEDSTRESS2(2) = 1e-3f;
  SED(2, 1, 1) = SEDZLJK(2, 1, 1) = 10.0f;
  SED(2, 2, 1) = SEDZLJK(2, 2, 1) = 10.0f;
  const double m0 = column_sed(2, 1) + SEDB(2, 1, 1);
  CALSED();
  EXPECT_EQ(SEDB(2, 1, 1), 0.0f);
  EXPECT_EQ(SEDB1(2, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(SEDFLUXK(2, 0, 1), 2.0f / 20.0f);
  EXPECT_NEAR(column_sed(2, 1), m0, 1e-5 * m0);
}

// Two classes add their solids and pore-water volumes to the same cell's accumulators.
TEST_F(CalsedTest, ClassesAddTheirBedSurfaceVolumes) {
  SedStepSetup s;
  s.nj = 1;
  s.nsed = 2;
  make_sed_column(s);
  ICOHSET = 0;
  SEDCLASSP1(2) = 2.0f;
  SEDCLASSP2(1) = SEDCLASSP2(2) = 1.5f;
  VRDBED(2, 1) = 0.8f;
  SEDB(2, 1, 1) = SEDB(2, 1, 2) = 1000.0f;
  BEDVOLFRAC(2, 1, 1) = BEDVOLFRAC(2, 1, 2) = 0.5f;
  TAUCRSURF(2, 1) = 0.1e-3f;
  TAUCRMASS(2, 1) = 1.0f;
  ERATESURF(2, 1) = 0.02f;
  SEDCLASSP5(1) = SEDCLASSP5(2) = 1.0f;
  BEDSTRESS2(2) = 0.2e-3f;  // class 1 erodes 0.01 g/m2/s
  SEDCLSP4(2) = 1e-3f;      // class 2 also settles
  SEDCLASSP7(2) = 1.0f;
  SED(2, 1, 2) = SEDZLJK(2, 1, 2) = 100.0f;
  BANKFLUXA(2) = BANKFLUXB(2) = 0.0f;
  CALSED();
  const f32 f1 = SEDFLUXK(2, 0, 1), f2 = SEDFLUXK(2, 0, 2);
  EXPECT_GT(f1, 0.0f);
  EXPECT_LT(f2, 0.0f);
  const f32 v1 = 1.0f / 2.65e6f, v2 = 1.0f / 2.0e6f;
  EXPECT_NEAR(BANKFLUXB(2), v1 * f1 + v2 * f2, 1e-14f);
  EXPECT_NEAR(BANKFLUXA(2), v1 * f1 * 0.8f + v2 * f2 * 1.5f, 1e-14f);
}

// The listing takes values below -1 only; it changes nothing, and without the debug switch
// no file is made.
TEST_F(CalsedTest, NegativeValuesAreListedOnlyWithTheDebugSwitch) {
  auto run = [](bool debug) {
    SedStepSetup s;
    s.kc = 2;
    make_sed_column(s);
    IDEBUG = debug;
    ICOHSET = 0;
    SEDCLSP4(1) = 1e-3f;
    CELLWET(2) = CELLWET(3) = false;  // dry cells keep their values
    SED(2, 2, 1) = SEDZLJK(2, 2, 1) = -1.5f;
    SED(3, 1, 1) = SEDZLJK(3, 1, 1) = -0.5f;
    SEDB(4, 1, 1) = 500.0f;
    N = 7;
    DT = 20.0f;
    CALSED();
    std::vector<f32> v;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) v.push_back(SED(l, k, 1));
    for (i32 l = 2; l <= LA; ++l) v.push_back(SEDB(l, 1, 1));
    return v;
  };
  const std::string path = "#output/NEGSEDSND.OUT";
  const auto quiet = run(false);
  EXPECT_FALSE(std::filesystem::exists(path));
  const auto listed = run(true);
  EXPECT_EQ(quiet, listed);
  EXPECT_EQ(read(path), " TIME,NS,I,J,K,NEGSED =   0.1400E+03    1    1    1    2      -1.5000\n");
}

// Blocks of cells on 1 and 3 threads give the same bits; only the top bed layer takes part.
TEST_F(CalsedTest, OneAndThreeThreadsAgreeBitForBit) {
  auto run = [](int threads) {
    SedStepSetup s;
    s.ni = 3;
    s.nj = 3;
    s.kc = 3;
    s.kb = 3;
    s.threads = threads;
    make_sed_column(s);
    ICOHSET = 2;
    SEDC13V1 = 0.4f;
    IGRPOPT(GRP_SED) = 1;
    for (i32 l = 2; l <= LA; ++l) {
      TURBQ2(l, 0) = 1e-4f * l;
      BEDSTRESS2(l) = 0.1e-3f * l;
      TAUCRSURF(l, 3) = 0.3e-3f;
      TAUCRMASS(l, 3) = 1.0f;
      ERATESURF(l, 3) = 0.01f;
      for (i32 k = 1; k <= KB; ++k) SEDB(l, k, 1) = 100.0f;
      for (i32 k = 1; k <= KC; ++k) SED(l, k, 1) = SEDZLJK(l, k, 1) = 10.0f * k + l;
    }
    SEDCLASSP5(1) = 1.0f;
    SEDCLASSP7(1) = 0.5e-3f;
    for (int i = 0; i < 5; ++i) CALSED();
    std::vector<f32> v;
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 k = 1; k <= KC; ++k) v.push_back(SED(l, k, 1));
      v.push_back(SEDB(l, 3, 1));
      // Only the top layer exchanges with the water.
      EXPECT_EQ(SEDB(l, 1, 1), 100.0f);
      EXPECT_EQ(SEDB(l, 2, 1), 100.0f);
    }
    return v;
  };
  EXPECT_EQ(run(1), run(3));
}

}  // namespace
}  // namespace kova::testing
