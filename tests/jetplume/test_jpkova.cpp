// The jet/plume model against known answers: the density function, the ambient column, a
// pure jet (dilution 1 + 4 alpha s/D), a pure plume (dilution as z^(5/3)), a neutral level in
// a linear stratification, the release layer, the layer coupling of the volume-source
// update, the zero-flow source and the output files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "hydro/hydro_test.hpp"
#include "hydro/sources_fixture.hpp"
#include "jetplume/jet_work.hpp"
#include "jetplume/jetplume.hpp"
#include "state/state.hpp"

namespace kova::testing {
namespace {

constexpr f64 kAlpha = 1.414 * 0.057;

TEST(Funden, SeaWaterDensityKnownValuesAndSedimentFactor) {
  f32 s = 0.0f, c = 0.0f, t = 4.0f;
  EXPECT_NEAR(FUNDEN(s, c, t), 999.975f, 1e-3f);
  s = 35.0f, t = 20.0f;
  EXPECT_NEAR(FUNDEN(s, c, t), 1024.763f, 1e-3f);
  const f32 clear = FUNDEN(s, c, t);
  c = 1000.0f;
  EXPECT_NEAR(FUNDEN(s, c, t) / clear, 1.0002f, 1e-6f);
  EXPECT_NEAR(funden64(35.0, 0.0, 20.0), 1024.763, 1e-3);
}

// A 4 x 3 basin whose cells are depth metres deep, in kc equal layers; one jet source of
// type 1 in cell (2, 2), fed by its constant flow, in still water of salinity 0 and 20 degC.
class Jet : public HydroTest {
 protected:
  void make(f32 depth, i32 kc, int toxics = 1) {
    BasinSetup s;
    s.kc = kc;
    s.bed = [depth](int, int) { return -depth; };
    SourceRoom r;
    r.classes = toxics;
    make_source_basin(s, r);
    set_layers(std::vector<f32>(static_cast<std::size_t>(kc), 1.0f / static_cast<f32>(kc)));
    for (i32 k = 0; k <= KC; ++k) ZCEN(k) = k == 0 ? 0.0f : ZINTF(k - 1) + 0.5f * LAYERFRAC(k);
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        SAL(l, k) = SAL1(l, k) = 0.0f;
        TEM(l, k) = TEM1(l, k) = 20.0f;
      }
    DTINV = 1.0f / DT;
    l_ = LIJ(2, 2);
    NQJPIJ = 1;
    JP_I(1) = 1, JP_J(1) = 2, JETA3(1) = 2, JETA4(1) = 1, JETA5(1) = 1;
    JETPAR(1) = -0.5f * depth;
    JETA11(1) = 0.1f;
    JETA12(1) = 2.0f;
    JETA13(1) = 1e-4f;
    JETB1(1) = 1000;
    JETB2(1) = 50;
    JPPARI4(1) = 1;
    JETB5(1) = 1;
    JETB7(1) = 12;
    JETCARDB(1) = 0.001f;
    JETCONCK(1, 1, 2) = 20.0f;
  }
  // Salinity of every layer of the host cell from its layer-centre elevation.
  template <class F>
  void stratify(F&& sal) {
    for (i32 k = 1; k <= KC; ++k)
      SAL(l_, k) = sal(BELV(l_) + HP(l_) * (ZINTF(k - 1) + 0.5f * LAYERFRAC(k)));
  }
  i32 l_ = 0;
};

TEST_F(Jet, AmbientColumnInterpolatesBetweenLayerCentresAndHoldsEndValues) {
  make(10.0f, 4);
  for (i32 k = 1; k <= 4; ++k) SAL(l_, k) = 10.0f * static_cast<f32>(k);
  jet::ambient_profile(l_);
  i32 one = 1;
  const struct {
    f32 z, sal;
  } cases[] = {{-9.9f, 10.0f},   // below the centre of layer 1
               {-8.75f, 10.0f},  // at it
               {-6.25f, 20.0f},  // at the centre of layer 2: weight 1 on it
               {-5.0f, 25.0f},   // half-way to layer 3
               {-1.25f, 40.0f},  // at the top centre
               {0.5f, 40.0f}};   // above it
  for (const auto& c : cases) {
    ZAMB = c.z;
    ACON(one);
    EXPECT_NEAR(SALAMB, c.sal, 1e-4f) << "z " << c.z;
  }
  EXPECT_EQ(KCAMB, 4);
}

// The discharge of one port: the constant and the series flow mixed by their shares (type 1),
// or the withdrawn water with the rises of the card and of the pair series (type 2).
TEST_F(Jet, DischargeMixesItsFlowsByTheirShares) {
  make(10.0f, 2);
  NFLOWSER = 1;
  NWRSER = 1;
  JETC2(1) = 1;
  JETCSER(1, 1) = 1;
  CSERNOW(1, 1, 1) = 20.0f;   // series salinity
  JETCONCK(1, 1, 1) = 10.0f;  // card salinity
  JETC3(1) = 1;
  JPPARI9(1) = 3, JETB10(1) = 1, JETB11(1) = 2;
  SAL1(LIJ(3, 1), 2) = 7.0f;  // the withdrawn water
  const struct {
    const char* name;
    i32 type;
    f32 card, series;  // constant flow and flow of the series or the pair [m3/s]
    f32 rise_card, rise_pair;
    bool flows;
    f32 q, sal;
  } cases[] = {
      {"type 1, series only", 1, 0.0f, 0.5f, 0, 0, true, 0.5f, 20.0f},
      {"type 1, constant only", 1, 0.5f, 0.0f, 0, 0, true, 0.5f, 10.0f},
      {"type 1, both", 1, 0.25f, 0.75f, 0, 0, true, 1.0f, 17.5f},
      {"type 1, no flow", 1, 0.0f, 1e-17f, 0, 0, false, 1e-17f, 0.0f},
      {"type 2, no rises", 2, 0.5f, 0.5f, 0, 0, true, 1.0f, 7.0f},
      {"type 2, rises", 2, 0.5f, 0.5f, 2.0f, 4.0f, true, 1.0f, 10.0f},
  };
  for (const auto& c : cases) {
    JP_I(1) = c.type;
    JETCARDB(1) = c.type == 1 ? c.card : 0.0f;
    JETCARDA(1) = c.type == 2 ? c.card : 0.0f;
    for (i32 k = 1; k <= KC; ++k) QSERLK(k, 1) = c.type == 1 ? 0.5f * c.series : 0.0f;
    WRFLOW(1) = c.type == 2 ? c.series : 0.0f;
    JETCONC(1, 1) = c.rise_card;
    WRCONC(1, 1) = c.rise_pair;
    SALJ0 = 0.0f;
    EXPECT_EQ(jet::discharge(1), c.flows) << c.name;
    EXPECT_FLOAT_EQ(QVJET, c.q) << c.name;
    if (c.flows) {
      EXPECT_FLOAT_EQ(SALJ0, c.sal) << c.name;
    }
  }
}

TEST_F(Jet, FirstCallAnnouncesTheModelOnce) {
  make(10.0f, 2);
  JETB1(1) = 1;
  ::testing::internal::CaptureStdout();
  JPKOVA();
  JPKOVA();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("JET/PLUME COMPUTATIONS STARTED.  NQJPIJ=       1\n"), 0u) << out;
  EXPECT_EQ(out.find("STARTED", 30), std::string::npos);
  EXPECT_EQ(NJPCALL, 2);
}

// A horizontal jet of the ambient density: the volume flux grows as 1 + 4 alpha s/D, and its
// momentum and the dye it carries stay with it.
TEST_F(Jet, PureJetDilutesLinearlyAndKeepsMomentumAndTracer) {
  make(100.0f, 10);
  JETCONCK(1, 1, 3) = 100.0f;  // dye
  const f64 b0 = 0.05, q0 = 0.001;
  const f64 rho = funden64(0.0, 0.0, 20.0);
  const f64 len0 = 0.1 * b0, v0 = q0 / (jet::kPi * b0 * b0);
  const f64 mass0 = rho * jet::kPi * b0 * b0 * len0;
  for (i32 elements : {1000, 3000, 8000, 12000}) {
    JETB1(1) = elements;
    JPKOVA();
    const JetElementView e = jet_last_element();
    const f64 sd = e.sig / 0.1;
    ASSERT_GT(sd, 10.0) << elements;
    ASSERT_LT(sd, 62.0) << elements;
    const f64 dilution = QVJTOT / static_cast<f64>(QVJET);
    EXPECT_NEAR(dilution / (1.0 + 4.0 * kAlpha * sd), 1.0, 0.01) << "s/D " << sd;
    EXPECT_NEAR(e.rma * e.uj / (mass0 * v0), 1.0, 1e-5) << "s/D " << sd;
    EXPECT_NEAR(e.rma * e.dyej / (mass0 * 100.0), 1.0, 1e-5) << "s/D " << sd;
    EXPECT_NEAR((100.0 / e.dyej) / (e.qvj / q0), 1.0, 1e-5) << "s/D " << sd;
    EXPECT_NEAR(e.zj, JETPAR(1), 1e-9);
    EXPECT_EQ(KFLAG, 0);
  }
}

// A vertical plume of fresh water into salinity 30: far from the port its dilution grows as
// z^(5/3), read at the output levels 30 m and 60 m above the port.
TEST_F(Jet, PurePlumeDilutionGrowsAsFiveThirdsPower) {
  make(100.0f, 10);
  for (i32 k = 1; k <= KC; ++k) SAL(l_, k) = 30.0f;
  JETPAR(1) = BELV(l_);
  JETCARDC(1) = 90.0f;
  JETA12(1) = 2.0f;
  JETB1(1) = 50000;
  JPPARI6(1) = 2;
  JETB7(1) = 12;  // levels every 10 m
  JPKOVA();
  const jet::Work& w = jet::work();
  auto dilution_at = [&](f64 height) {
    for (i32 i = 0; i < w.nrf_count; ++i) {
      const jet::NearFieldPoint& p = w.nrf[static_cast<std::size_t>(i)];
      if (p.ZJ - JETPAR(1) >= height) return 30.0 / (30.0 - p.SAL);
    }
    return 0.0;
  };
  const f64 s30 = dilution_at(30.0), s60 = dilution_at(60.0);
  ASSERT_GT(s30, 1.0);
  ASSERT_GT(s60, 1.0);
  EXPECT_NEAR(s60 / s30, 3.17, 0.03 * 3.17) << s30 << " " << s60;
}

TEST_F(Jet, LinearStratificationStopsThePlumeAtItsNeutralLevel) {
  make(50.0f, 10);
  stratify([](f32 z) { return 30.0f - 0.2f * (z + 50.0f); });  // 30 at the bed, 20 at the top
  JETPAR(1) = -49.0f;
  JETCARDC(1) = 90.0f;
  JETCONCK(1, 1, 1) = 25.0f;
  JETB1(1) = 50000;
  ::testing::internal::CaptureStdout();
  JPKOVA();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" JP @ NEUTRAL LEVEL NJ,NE,NI,Z = "), std::string::npos) << out;
  const JetElementView e = jet_last_element();
  EXPECT_GT(e.zj, -49.0);
  EXPECT_LT(e.zj, 0.0);
  EXPECT_EQ(JETL(1), jet_layer_of(l_, e.zj));
  EXPECT_NE(log_text().find(" JET/PLUME AT NEUTRAL LEVEL NJ,NE,NI,Z  = "), std::string::npos);
}

// An element that has not settled after JETB2 iterations ends the chain; the release layer
// stays where the last good computation put it.
TEST_F(Jet, IterationLimitEndsTheChainAndKeepsTheReleaseLayer) {
  make(10.0f, 4);
  JETB2(1) = 1;  // an element needs two iterations
  N = 5;
  JETL(1) = 3;
  ::testing::internal::CaptureStdout();
  JPKOVA();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" MAXIMUM ITERATIONS EXCEEDED NE,NI =      2     2 !!"), std::string::npos)
      << out;
  EXPECT_EQ(KFLAG, 1);
  EXPECT_EQ(JETL(1), 3);
  EXPECT_EQ(jet_last_element().ne, 2);
  EXPECT_NE(log_text().find(" MAXIMUM ITERATIONS EXCEEDED NE,NI ="), std::string::npos);
}

// The release layer is the layer that holds the end of the chain; a port-only chain ends at
// the port.
TEST_F(Jet, ReleaseLayerHoldsTheEndOfTheChain) {
  make(10.0f, 10);
  JETB1(1) = 1;
  const struct {
    f32 z;
    i32 layer;
  } cases[] = {{-10.5f, 1}, {0.5f, 10}, {-10.0f + 4.4f, 5}, {-10.0f + 4.6f, 5}, {-10.0f, 1}};
  for (const auto& c : cases) {
    JETPAR(1) = c.z;
    JPKOVA();
    EXPECT_EQ(JETL(1), c.layer) << "z " << c.z;
    for (i32 k = 1; k <= KC; ++k) EXPECT_EQ(JP_LAYER_FLOW(k, 1), 0.0f);
    EXPECT_EQ(JETAUX(1), 0.0f);
  }
}

// Through the volume-source update: the entrained water leaves the layers it was drawn from
// and returns with the discharge in the release layer, so the host column gains exactly
// ports x discharge at every step, computed or not.
TEST_F(Jet, LayerCouplingMovesEntrainedWaterInsideTheColumn) {
  make(20.0f, 5);
  for (i32 k = 1; k <= KC; ++k) SAL(l_, k) = 30.0f;
  JETPAR(1) = -19.5f;
  JETCARDC(1) = 90.0f;
  JETA5(1) = 3;
  JETB1(1) = 50000;
  JETB5(1) = 3;
  JETCAUX(1) = 1;
  for (i32 n = 1; n <= 6; ++n) {
    step_sources(n);
    f64 column = 0.0, entrained = 0.0;
    i32 layers = 0;
    for (i32 k = 1; k <= KC; ++k) {
      column += QSUMLK(l_, k);
      entrained += JP_LAYER_FLOW(k, 1);
      layers += JP_LAYER_FLOW(k, 1) > 0.0f ? 1 : 0;
    }
    const f64 moved = 3.0 * entrained;
    EXPECT_NEAR(column, 3.0 * 0.001, 1e-6 * moved) << "step " << n;
    EXPECT_NEAR(JETAUX(1), entrained, 1e-6 * entrained) << "step " << n;
    EXPECT_EQ(layers, KC) << "step " << n;   // the plume rises through every layer
    EXPECT_EQ(JETL(1), KC) << "step " << n;  // and ends at the surface
    EXPECT_GT(QVJTOT / QVJET, 100.0f);
  }
  EXPECT_EQ(NJPCALL, 3);  // steps 1, 3 and 6
}

// A source whose flow stops entrains nothing: its total goes with its layer flows, so the
// column gets no water from the earlier computation.
TEST_F(Jet, SourceWithoutFlowClearsItsEntrainmentAndReturnsToItsPortLayer) {
  make(20.0f, 5);
  JETCARDC(1) = 45.0f;
  JETCONCK(1, 1, 1) = 0.0f;
  for (i32 k = 1; k <= KC; ++k) SAL(l_, k) = 10.0f;
  JETA4(1) = 2;
  JETB1(1) = 5000;
  ::testing::internal::CaptureStdout();
  step_sources(1);
  ASSERT_GT(JETAUX(1), 0.0f);
  JETCARDB(1) = 0.0f;
  step_sources(2);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(JETAUX(1), 0.0f);
  EXPECT_EQ(JETL(1), 2);
  for (i32 k = 1; k <= KC; ++k) {
    EXPECT_EQ(JP_LAYER_FLOW(k, 1), 0.0f);
    EXPECT_EQ(QSUMLK(l_, k), 0.0f) << "layer " << k;
  }
}

TEST_F(Jet, DebugRunWritesElementFilesNearFieldListAndLogs) {
  make(20.0f, 5, 9);
  NTOX = 9;
  ISTRAN(GRP_TOX) = 1;
  for (i32 t = 1; t <= NTOX; ++t) TOXCONIDX(t) = 4 + t;
  for (i32 k = 1; k <= KC; ++k) SAL(l_, k) = 20.0f;
  JETCARDC(1) = 90.0f;
  JETB1(1) = 20000;
  JPPARI6(1) = 3;
  IDEBUG = true;
  N = 1;
  ::testing::internal::CaptureStdout();
  JPKOVA();
  ::testing::internal::GetCapturedStdout();
  const char* names[] = {"JPGEO01.OUT", "JPVEL01.OUT", "JPCON01.OUT", "JPTOX01.OUT", "JPTPF01.OUT",
                         "NRFLD01.OUT", "JPLOG01.OUT", "JPBUG.DIA",   "JPMOMENT.OUT"};
  for (const char* n : names)
    EXPECT_TRUE(std::filesystem::exists(std::string("#output/") + n)) << n;
  EXPECT_EQ(read("#output/JPGEO01.OUT")
                .find("    NJ    NE     TIME         XJ          YJ          ZJ         SIG"
                      "         RAD         LEN\n"),
            0u);
  EXPECT_EQ(read("#output/JPVEL01.OUT").find("    NJ    NE     TIME         QJ          UJ"), 0u);
  EXPECT_EQ(read("#output/JPCON01.OUT").find("    NJ    NE     TIME        SAL         TEM"), 0u);
  EXPECT_EQ(read("#output/JPTOX01.OUT").find("    NJ    NE     TIME     TOX(1,NTX)\n"), 0u);
  EXPECT_EQ(read("#output/JPTPF01.OUT").find("    NJ    NE     TIME    TOXPF(1,NTX)\n"), 0u);
  // Nine toxics: every element gives a record of eight and one of one.
  const std::string tox = read("#output/JPTOX01.OUT");
  std::vector<std::size_t> widths;
  std::size_t start = tox.find('\n') + 1;
  while (start < tox.size()) {
    const std::size_t end = tox.find('\n', start);
    widths.push_back(end - start);
    start = end + 1;
  }
  ASSERT_GE(widths.size(), 4u);
  for (std::size_t i = 0; i < widths.size(); ++i)
    EXPECT_EQ(widths[i], i % 2 == 0 ? 12u + 9u * 12u : 12u + 2u * 12u) << "record " << i;
  EXPECT_NE(read("#output/JPLOG01.OUT").find(" BEGIN JET/PLUME NJP,TIME = "), std::string::npos);
  EXPECT_NE(read("#output/JPMOMENT.OUT").find("NJP,N =     1         1"), std::string::npos);
  EXPECT_NE(log_text().find(" END JET/PLUME NJP,TIME,KFLAG,KEFFJP,KQJP,QVJET,QVJTOT = "),
            std::string::npos);
}

TEST_F(Jet, BinaryNearFieldFileHoldsEveryStoredPointInFramedRecords) {
  make(20.0f, 5);
  for (i32 k = 1; k <= KC; ++k) SAL(l_, k) = 20.0f;
  ISTRAN(GRP_SAL) = 1;
  JETCARDC(1) = 90.0f;
  JETPAR(1) = -19.5f;
  JETB1(1) = 50000;
  JPPARI6(1) = 4;
  JETB7(1) = 7;  // levels every 4 m: several points, more than one per list
  N = 1;
  ::testing::internal::CaptureStdout();
  JPKOVA();
  ::testing::internal::GetCapturedStdout();
  RecordIn in;
  ASSERT_TRUE(in.open("#output/NRFLD01.BIN"));
  std::vector<unsigned char> rec;
  ASSERT_TRUE(in.next(rec));
  ByteReader head(rec);
  EXPECT_EQ(head.get_i32(), 1);
  const i32 n = head.get_i32();
  EXPECT_GT(n, 2);
  EXPECT_EQ(n, jet::work().nrf_count);
  int fields = 0;
  while (in.next(rec)) {
    EXPECT_EQ(rec.size(), 4u * static_cast<std::size_t>(n)) << "field " << fields;
    ++fields;
  }
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(fields, 9);  // XJ .. WJ and the salinity
}

}  // namespace
}  // namespace kova::testing
