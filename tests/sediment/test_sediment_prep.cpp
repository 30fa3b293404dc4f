// The preparation pass of the sediment step: bed composition and top-layer shares, top-layer
// erosion properties, sand grain statistics, the near-bed flow and total stress with waves,
// the stress partition of every sediment-roughness option (and its guards), the total bed
// thickness, and one block against many.
#include <cmath>
#include <vector>

#include "common/sediment_formulas.hpp"
#include "sediment/sedstep_fixture.hpp"

namespace kova::testing {
namespace {

class SedimentPrepTest : public SedStepTest {};

// A 1 x 3 strip (or ni x nj) with the face weights of open interior faces, the driver's saved
// work made and uniform bottom-layer flow u along I.
void make_prep(SedStepSetup s, float u = 0.0f) {
  make_sed_column(s);
  for (const char* name : {"DELHBEDT", "VELRATIO2", "VELRATIOP", "BEDSTRESS2P", "SNDLNVAR",
                           "ROUGHDIA", "Z0GRAIN", "Z0TOTAL"}) {
    state::find_array(name)->allocate();
    state::find_array(name)->set_start();
  }
  for (i32 l = 1; l <= LC; ++l) {
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    BEDCHG1(l) = BEDCHG2(l) = BEDCHG3(l) = BEDCHG4(l) = 1.0f;
    CELLFLAGB(l) = 1.0f;
    SEDTMPA(l) = 1.0f;
    for (i32 k = 1; k <= KC; ++k) UVEL(l, k) = u;
  }
  for (i32 c = 1; c <= NSED + NSND; ++c) SEDCLASPA(c) = 1.0f / 2.65e6f;
  WAVEC14A1 = 2.5e-5;
}

TEST_F(SedimentPrepTest, LayerFractionsTotalsAndTopSharesFollowTheBedMasses) {
  SedStepSetup s;
  s.kb = 3;
  s.nsnd = 1;
  make_prep(s);
  SEDCLASPC(2) = 2e-4f;
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 2;
    SEDB(l, 1, 1) = 100.0f;
    SNDB(l, 1, 1) = 300.0f;
    SEDB(l, 3, 1) = 50.0f;  // above the top: a fraction, but no share
    BANKFLUXA(l) = BANKFLUXB(l) = 1.0f;
    for (i32 k = 1; k <= KB; ++k) BEDLAYH(l, k) = BEDLAYG(l, k) = 7.0f;
  }
  sediment_prepare();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_FLOAT_EQ(BEDLAYTOT(l, 1), 100.0f);
    EXPECT_FLOAT_EQ(SNDBTOT(l, 1), 300.0f);
    EXPECT_FLOAT_EQ(BEDVOLFRAC(l, 1, 1), 0.25f);
    EXPECT_FLOAT_EQ(BEDVOLFRAC(l, 1, 2), 0.75f);
    EXPECT_FLOAT_EQ(BEDINITA(l, 1), 400.0f / 2.65e6f);
    EXPECT_EQ(BEDVOLFRAC(l, 2, 1), 0.0f);  // an empty layer has no fractions
    EXPECT_EQ(BEDVOLFRAC(l, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(BEDVOLFRAC(l, 3, 1), 1.0f);
    EXPECT_FLOAT_EQ(BEDLAYH(l, 1), 0.25f);
    EXPECT_FLOAT_EQ(BEDLAYG(l, 1), 0.75f);
    EXPECT_EQ(BEDLAYH(l, 3), 0.0f);
    EXPECT_EQ(BEDLAYG(l, 3), 0.0f);
    EXPECT_EQ(BANKFLUXA(l), 0.0f);
    EXPECT_EQ(BANKFLUXB(l), 0.0f);
  }
  // Sand transport off: no sand total and no sand fraction.
  ISTRAN(GRP_SND) = 0;
  sediment_prepare();
  EXPECT_EQ(SNDBTOT(2, 1), 0.0f);
  EXPECT_EQ(BEDVOLFRAC(2, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(BEDVOLFRAC(2, 1, 1), 1.0f);
}

TEST_F(SedimentPrepTest, TopLayerErosionPropertiesOnlyByTheFormulaOptions) {
  struct Case {
    i32 icohero, massopt;
    bool surface, mass;
  };
  for (const Case c : {Case{1, 0, true, false}, Case{5, 1, true, true}, Case{0, 1, false, true},
                       Case{99, 0, false, false}}) {
    SedStepSetup s;
    s.kb = 2;
    make_prep(s);
    ICOHERO(1) = c.icohero;
    SEDCLASSOPT(1) = c.massopt;
    SEDCLASSP3(1) = 2e-4f;
    SEDCLSINI(1) = 0.05f;
    SEDCLASSP6(1) = 1.0f;
    for (i32 l = 2; l <= LA; ++l) {
      BDENBED(l, 2) = 1500.0f;
      VRDBED(l, 2) = 2.0f;
      TAUCRSURF(l, 2) = ERATESURF(l, 2) = TAUCRMASS(l, 2) = ERATEMASS(l, 2) = -9.0f;
      TAUCRSURF(l, 1) = -7.0f;
    }
    sediment_prepare();
    SCOPED_TRACE(c.icohero);
    const f32 ts = c.surface ? CSEDTAUS(1500.0f, 2e-4f, 1.0f, 2.0f, 2.0f, c.icohero, 2) : -9.0f;
    const f32 rs = c.surface ? CSEDRESS(1500.0f, 0.05f, 1.0f, 2.0f, 2.0f, c.icohero) : -9.0f;
    EXPECT_EQ(TAUCRSURF(2, 2), ts);
    EXPECT_EQ(ERATESURF(2, 2), rs);
    EXPECT_EQ(TAUCRMASS(2, 2), c.mass ? CSEDTAUB(1500.0f, 2e-4f, 1.0f, 2.0f, 2.0f, 1) : -9.0f);
    EXPECT_EQ(TAUCRSURF(2, 1), -7.0f);  // layers below the top keep theirs
  }
}

TEST_F(SedimentPrepTest, GrainStatisticsOfTheSandOfEachLayer) {
  const f32 d1 = 2e-4f, d2 = 8e-4f;
  struct Case {
    f32 m1, m2;
    i32 opt;
    f32 mean, d90, rough;
  };
  const f32 mean2 = std::sqrt(d1 * d2);
  const f32 var2 = std::pow(0.5f * std::log(d1 / d2), 2.0f);
  const f32 d90_2 = mean2 * std::exp(1.28f * var2);
  const Case cases[] = {
      {500.0f, 0.0f, 0, d1, d1, d1},             // one class: its own diameter
      {500.0f, 500.0f, 0, mean2, d90_2, mean2},  // two equal masses
      {500.0f, 500.0f, 1, mean2, d90_2, 2.0f * mean2},
      {500.0f, 500.0f, 2, mean2, d90_2, d90_2},
      {500.0f, 500.0f, 3, mean2, d90_2, 2.0f * d90_2},
      {500.0f, 500.0f, 4, mean2, d90_2, -1.0f},  // unknown option: ROUGHDIA untouched
      {0.0f, 0.0f, 0, 1e-5f, 1e-5f, 1e-5f},      // no sand: C14A value 1 / 2.5
  };
  for (const Case& c : cases) {
    SedStepSetup s;
    s.nsed = 0;
    s.nsnd = 2;
    make_prep(s);
    SEDCLASPC(1) = d1;
    SEDCLASPC(2) = d2;
    ISEDOPT36A2 = c.opt;
    for (i32 l = 2; l <= LA; ++l) {
      SNDB(l, 1, 1) = c.m1;
      SNDB(l, 1, 2) = c.m2;
      ROUGHDIA(l, 1) = -1.0f;
    }
    sediment_prepare();
    SCOPED_TRACE(::testing::Message() << c.m1 << " " << c.m2 << " option " << c.opt);
    EXPECT_NEAR(BEDLAYA(2, 1), c.mean, 1e-6f * c.mean);
    EXPECT_NEAR(SNDD90(2, 1), c.d90, 1e-5f * c.d90);
    EXPECT_NEAR(ROUGHDIA(2, 1), c.rough, 1e-5f * std::fabs(c.rough));
    EXPECT_FLOAT_EQ(SNDBTOT(2, 1), c.m1 + c.m2);
  }
}

// Current stress 4e-4 and wave stress 3e-4 m2/s2, the waves along or against the current.
TEST_F(SedimentPrepTest, WavesAddToTheCurrentStressByTheirAngle) {
  struct Case {
    i32 iswave;
    f32 wavedir;
    bool inmask;
    f32 tau;
  };
  const f32 pi = 3.14159265f;
  for (const Case c :
       {Case{2, 0.0f, true, 7e-4f}, Case{4, pi, true, 1e-4f}, Case{2, 0.5f * pi, true, 5e-4f},
        Case{2, 0.0f, false, 4e-4f}, Case{1, 0.0f, true, 4e-4f}, Case{3, 0.0f, true, 4e-4f}}) {
    SedStepSetup s;
    make_prep(s, 0.3f);
    ISWAVE = c.iswave;
    for (i32 l = 2; l <= LA; ++l) {
      TURBQ2(l, 0) = 4e-4f;
      WAVEHGT(l) = 3e-4f;
      WAVEQTY1(l) = c.wavedir;
      WAVEMASK(l) = c.inmask;
    }
    sediment_prepare();
    SCOPED_TRACE(::testing::Message() << "ISWAVE " << c.iswave << " angle " << c.wavedir);
    EXPECT_NEAR(BEDSTRESS3(2), c.tau, 1e-9f);
    EXPECT_FLOAT_EQ(SNDCELLAUX(2), std::sqrt(BEDSTRESS3(2)));
    EXPECT_EQ(BEDSTRESS1(2), BEDSTRESS3(2));
    EXPECT_EQ(BEDSTRESS2(2), BEDSTRESS3(2));
  }
}

TEST_F(SedimentPrepTest, NearBedSpeedDirectionDragAndSpeedRatios) {
  SedStepSetup s;
  s.kc = 2;
  s.ni = 3;
  s.nj = 1;
  make_prep(s, 0.25f);
  SEDSTEPOPT = 1;  // SEDTMPB/C stay 0: each component is replaced by 1
  for (i32 l = 1; l <= LC; ++l) {
    TURBQ2(l, 0) = 1e-3f;
    QXEXT(l) = 0.5f * HP(2) * DYCELL(2);  // depth-averaged 0.5 m/s, twice the bottom speed
  }
  for (i32 k = 1; k <= KC; ++k) UVEL(LA, k) = UVEL(LC, k) = 0.0f;  // last cell at rest
  sediment_prepare();
  EXPECT_FLOAT_EQ(VELBED(2), 0.25f);
  EXPECT_FLOAT_EQ(UDIRBED(2), 1.0f);
  EXPECT_EQ(VDIRBED(2), 0.0f);
  EXPECT_FLOAT_EQ(CDBED(2), 1e-3f / 0.0625f);
  EXPECT_FLOAT_EQ(VELRATIO2(2), 4.0f);
  EXPECT_FLOAT_EQ(VELRATIOP(2), std::pow(2.0f, 16.0f / 7.0f));
  EXPECT_FLOAT_EQ(SEDTMPA(2), std::sqrt(2.0f));
  const i32 l = LA;
  EXPECT_EQ(VELBED(l), 0.0f);
  EXPECT_EQ(UDIRBED(l), 0.0f);
  EXPECT_EQ(CDBED(l), 0.0f);
  EXPECT_EQ(VELRATIO2(l), 1.0f);
  EXPECT_EQ(VELRATIOP(l), 1.0f);
}

// Flow of 0.5 m/s at the bed over 2 m of water, total stress 1e-3 m2/s2, top layer of 40 %
// cohesive and 60 % sand of roughness diameter 1 mm.
struct PartitionCase {
  i32 opt;
  f32 lay_h = 0.4f, lay_g = 0.6f;
};

void make_partition(const PartitionCase& c) {
  SedStepSetup s;
  s.nsnd = 1;
  make_prep(s, 0.5f);
  SEDROUGHOPT = c.opt;
  SEDROUGHPAR = 1.0f;
  SEDC36A5 = 1e-6f;  // kinematic viscosity of water [m2/s]
  ISEDOPT36A2 = 0;
  SEDCLASPC(2) = 1e-3f;
  N = 5;
  if (c.opt == 3) {
    SEDONE.allocate(LCDIM);
    for (i32 l = 1; l <= LC; ++l) SEDONE(l) = 1e-3f;
  }
  for (i32 l = 1; l <= LC; ++l) {
    TURBQ2(l, 0) = 1e-3f;
    ROUGHCELL(l) = 0.01f;
    SEDB(l, 1, 1) = 400.0f * c.lay_h;
    SNDB(l, 1, 1) = 400.0f * c.lay_g;
  }
}

TEST_F(SedimentPrepTest, RoughnessOptionsShareTheTotalStress) {
  for (i32 opt = 0; opt <= 5; ++opt) {
    make_partition({opt});
    sediment_prepare();
    SCOPED_TRACE(opt);
    const f32 t = BEDSTRESS3(2);
    ASSERT_FLOAT_EQ(t, 1e-3f);
    if (opt == 0) {
      EXPECT_EQ(BEDSTRESS1(2), t);
      EXPECT_EQ(BEDSTRESS2(2), t);
      EXPECT_EQ(BEDUSTAR1(2), SNDCELLAUX(2));
      continue;
    }
    EXPECT_GT(BEDSTRESS1(2), 0.0f);
    EXPECT_FLOAT_EQ(BEDUSTAR1(2), std::sqrt(BEDSTRESS1(2)));
    if (opt == 1) {
      EXPECT_NE(BEDSTRESS1(2), BEDSTRESS2(2));
      EXPECT_EQ(BEDSTRESS2P(2), BEDSTRESS2(2));
      // Sand stress: 0.014 (d/H)^(1/3) F^(1/3) U^2 with F the inverse of the capped factor.
      const f32 cd = t / 0.25f;
      f32 sf = 0.014f * (0.6f * std::pow(1e-3f / 2.0f, 0.333333f)) / cd;
      sf = 1.0f / std::min(std::pow(sf, 0.75f), 1.0f);
      EXPECT_NEAR(BEDSTRESS1(2),
                  0.014f * std::pow(5e-4f, 0.333333f) * std::pow(sf, 0.333333f) * 0.25f,
                  1e-5f * BEDSTRESS1(2));
    } else if (opt == 2) {
      EXPECT_EQ(BEDSTRESS1(2), BEDSTRESS2(2));
    } else if (opt == 3) {
      const f32 d = std::log(2.0f / 1e-3f) - 1.0f;
      EXPECT_FLOAT_EQ(BEDSTRESS1(2), 0.16f / (d * d) * 0.25f);
    } else {
      EXPECT_LE(BEDSTRESS1(2), t);  // the grain share never exceeds the total
      EXPECT_EQ(BEDSTRESS1(2), BEDSTRESS2(2));
    }
  }
}

TEST_F(SedimentPrepTest, OptionOneBlendsOnTheFirstStepOnly) {
  make_partition({2});
  sediment_prepare();
  const f32 blended = BEDSTRESS1(2);
  make_partition({1});
  N = 1;
  sediment_prepare();
  EXPECT_EQ(BEDSTRESS1(2), blended);
  EXPECT_EQ(BEDSTRESS2(2), blended);
  // A purely cohesive top: option 2 gives the cohesive stress to both.
  make_partition({2, 1.0f, 0.0f});
  sediment_prepare();
  const f32 coh = BEDSTRESS2(2);
  make_partition({1, 1.0f, 0.0f});
  sediment_prepare();
  EXPECT_FLOAT_EQ(BEDSTRESS2(2), coh);
}

TEST_F(SedimentPrepTest, DryCellsAndZeroStressKeepTheTotal) {
  make_partition({1});
  CELLWET(2) = false;
  BEDSTRESS2P(3) = 5e-4f;
  TURBQ2(3, 0) = 0.0f;
  sediment_prepare();
  EXPECT_EQ(BEDSTRESS1(2), BEDSTRESS3(2));
  EXPECT_EQ(BEDUSTAR1(2), SNDCELLAUX(2));
  EXPECT_EQ(BEDSTRESS1(3), 0.0f);
  EXPECT_EQ(BEDSTRESS2(3), 0.0f);
  EXPECT_EQ(BEDSTRESS2P(3), 5e-4f);
  // Waves bound the shares to 0.2 .. 2 times the total.
  make_partition({1});
  ISWAVE = 1;
  for (i32 l = 2; l <= LA; ++l) {
    WAVEMASK(l) = true;
    SEDSTEPAUX(l) = 1e-9f;
  }
  sediment_prepare();
  EXPECT_FLOAT_EQ(BEDSTRESS1(2), 2.0f * BEDSTRESS3(2));
}

// Where the log law has no finite answer the sediment stresses stay the total stress.
TEST_F(SedimentPrepTest, LogLawOptionsKeepTheTotalWithoutAFiniteAnswer) {
  struct Case {
    i32 opt;
    const char* what;
  };
  for (const Case c : {Case{3, "depth below e times the roughness"}, Case{3, "zero roughness"},
                       Case{4, "zero grain roughness"}, Case{4, "grain roughness above the depth"},
                       Case{5, "zero roughness ratio"}, Case{5, "zero total roughness"}}) {
    make_partition({c.opt, 1.0f, 0.0f});
    SCOPED_TRACE(c.what);
    const std::string w = c.what;
    for (i32 l = 1; l <= LC; ++l) {
      if (w == "depth below e times the roughness") SEDONE(l) = HP(l) / 2.7f;
      if (w == "zero roughness") SEDONE(l) = 0.0f;
      if (w == "zero total roughness") {
        ROUGHCELL(l) = 0.0f;
        TURBQ2(l, 0) = 0.0f;  // no drag coefficient
      }
      if (w == "zero grain roughness" || w == "zero roughness ratio") TURBQ2(l, 0) = 0.0f;
    }
    if (w == "grain roughness above the depth") SEDC36A5 = 1.0e3f;  // a cohesive roughness of km
    sediment_prepare();
    EXPECT_TRUE(std::isfinite(BEDSTRESS1(2)));
    EXPECT_EQ(BEDSTRESS1(2), BEDSTRESS3(2));
    EXPECT_EQ(BEDSTRESS2(2), BEDSTRESS3(2));
    EXPECT_EQ(BEDUSTAR1(2), SNDCELLAUX(2));
  }
}

TEST_F(SedimentPrepTest, OptionFiveGivesTheTotalWhereTheGrainIsRougher) {
  make_partition({5});
  for (i32 l = 1; l <= LC; ++l) ROUGHCELL(l) = 1e-9f;
  for (i32 l = 1; l <= LC; ++l) TURBQ2(l, 0) = 1e-12f;  // tiny drag: tiny total roughness
  sediment_prepare();
  EXPECT_EQ(BEDSTRESS1(2), BEDSTRESS3(2));
}

TEST_F(SedimentPrepTest, TotalBedThicknessUpToTheTopLayer) {
  SedStepSetup s;
  s.kb = 3;
  make_prep(s);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k) HBED(l, k) = 0.1f * static_cast<f32>(k);
  KBT(2) = 2;
  KBT(3) = 0;
  sediment_prepare();
  EXPECT_FLOAT_EQ(HBEDT(2), 0.3f);
  EXPECT_EQ(HBEDT(3), 0.0f);
  EXPECT_FLOAT_EQ(HBEDT(4), 0.6f);
}

// Every output of the pass is the same with one block as with several, the last one short.
TEST_F(SedimentPrepTest, OneBlockAndManyBlocksAgree) {
  auto run = [](int ndomain) {
    SedStepSetup s;
    s.ni = 4;
    s.nj = 5;
    s.kc = 3;
    s.kb = 2;
    s.nsnd = 2;
    make_prep(s);
    SEDROUGHOPT = 2;
    SEDROUGHPAR = 1.0f;
    SEDC36A5 = 1e-6f;
    SEDCLASPC(2) = 2e-4f;
    SEDCLASPC(3) = 6e-4f;
    NDOMAIN = ndomain;
    DOMAINSIZE = (LA - 1 + ndomain - 1) / ndomain;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 x = static_cast<f32>(l);
      TURBQ2(l, 0) = 1e-4f * x;
      UVEL(l, 1) = 0.02f * x;
      VVEL(l, 1) = 0.01f * (30.0f - x);
      QXEXT(l) = 3.0f * x;
      for (i32 k = 1; k <= KB; ++k) {
        SEDB(l, k, 1) = 10.0f * x;
        SNDB(l, k, 1) = 100.0f + x;
        SNDB(l, k, 2) = 400.0f - x;
      }
    }
    sediment_prepare();
    std::vector<f32> out;
    for (i32 l = 2; l <= LA; ++l)
      for (f32 v : {BEDSTRESS1(l), BEDSTRESS2(l), BEDUSTAR1(l), CDBED(l), VELRATIOP(l),
                    BEDLAYA(l, 1), SNDD90(l, 2), BEDVOLFRAC(l, 2, 3), BEDLAYG(l, 1)})
        out.push_back(v);
    return out;
  };
  const std::vector<f32> one = run(1);
  EXPECT_EQ(one, run(3));
  EXPECT_EQ(one, run(7));
}

}  // namespace
}  // namespace kova::testing
