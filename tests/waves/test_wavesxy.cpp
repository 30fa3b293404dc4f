// The prescribed wave field of wave option 2 against known answers: the height of the file's
// energy, the header in place of card C14B, cells without waves, the layer shares adding up
// to the file totals at every pass, the passes every NWVINT calls, the wave bed stress, the
// face forcing of a uniform field and of a stress gradient, the restart reload, the stops of
// bad input, the seam of the time loops, and 1 and 4 threads bit for bit.
#include <omp.h>

#include <filesystem>
#include <vector>

#include "waves/wave_fixture.hpp"

namespace kova {
namespace {

using testing::count_in;
using testing::literally;

// E = 9.81 (0.5)² / 16 [m3/s2]: the energy of waves 0.5 m high.
constexpr f32 kEnergy = 9.81f * 0.25f / 16.0f;

// One cell record of wave.inp.
struct Record {
  i32 i, j;
  f32 e, sxx, syy, sxy, flux, dir, t, len;
};

std::string text_of(const Record& r) {
  std::string s = " " + std::to_string(r.i) + " " + std::to_string(r.j) + " " +
                  fmt("(8(1X,G16.9))", r.e, r.sxx, r.syy, r.sxy, r.flux, r.dir, r.t, r.len);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

class PrescribedWaves : public testing::WaveGrid {
 protected:
  void SetUp() override {
    WaveGrid::SetUp();
    // Card C14B values that the header of wave.inp must replace.
    WAVEV1 = WAVEV2 = 7;
    WAVEC14B3 = WAVEC14B4 = WAVEC14B5 = 9.0f;
    WAVESXYOPT = 9;
    WAVEFLAG = 9;
  }
  // A grid, then the sediment and bed-stress switches of a run without sediment.
  void grid(const std::vector<std::string>& rows, i32 kc = 1, f32 h = 5.0f) {
    make_grid(rows, 100.0, 100.0, 0.0, kc, h);
    ISWAVE = 2;
    ISTRAN.fill(0);
    WAVEBLOPT = 0;
    QQCONST23 = 6.5f;
    RESTARTINMODE = 0;
    MAPPGOPT = 0;
    WAVEFIRST = 0;
    NWVCALL = 0;
    WVRESTARTDONE = false;
    for (i32 l = 1; l <= LC; ++l) {
      KBT(l) = 1;
      WAVEMASK(l) = false;
    }
  }
  // wave.inp with two comment lines, the header and the records.
  static void wave_inp(const std::vector<Record>& records, i32 v1 = 1, i32 v2 = 1, i32 nwvint = 1) {
    std::string s = "* prescribed waves\n* N FLAG V1 V2 NWVINT COUNT C3 - C4 C5 SXYOPT DIAG\n";
    s += " " + std::to_string(records.size()) + " 2 " + std::to_string(v1) + " " +
         std::to_string(v2) + " " + std::to_string(nwvint) + " 100 0.8 0 0.25 0.5 1 0\n";
    for (const Record& r : records) s += text_of(r) + "\n";
    write("wave.inp", s);
  }
  // The same waves in every water cell.
  static std::vector<Record> uniform(f32 e, f32 dir, f32 t = 4.0f, f32 len = 20.0f) {
    std::vector<Record> v;
    for (i32 l = 2; l <= LA; ++l)
      v.push_back({IL(l), JL(l), e, 3.0f, 2.0f, 0.5f, 0.05f, dir, t, len});
    return v;
  }
  static std::string first_call() {
    return quietly([] { WAVESXY(); });
  }
};

TEST_F(PrescribedWaves, ReadsTheFieldAndItsHeader) {
  grid(testing::channel_rows(4), 3);
  // The third cell has no waves; a record off the grid and one on land are skipped and take
  // no place among the four cells the list can hold.
  wave_inp({{9, 9, kEnergy, 1, 1, 1, 1, 1, 1, 1},
            {2, 2, kEnergy, 3.0f, 2.0f, 0.5f, 0.05f, 90.0f, 4.0f, 20.0f},
            {1, 1, kEnergy, 1, 1, 1, 1, 1, 1, 1},
            {3, 2, kEnergy, 3.0f, 2.0f, 0.5f, 0.05f, 180.0f, 4.0f, 20.0f},
            {4, 2, 0.0f, 3.0f, 2.0f, 0.5f, 0.05f, 45.0f, 4.0f, 20.0f}});
  const std::string out = first_call();
  EXPECT_EQ(out, "WAVE: READING WAVE.INP\n");
  EXPECT_EQ(count_in(log_text(), "WAVE.INP: 2 RECORDS NAME NO WATER CELL AND ARE SKIPPED"), 1);
  // The header in place of card C14B.
  EXPECT_EQ(WAVEFLAG, 2);
  EXPECT_EQ(WAVEV1, 1);
  EXPECT_EQ(WAVEV2, 1);
  EXPECT_EQ(NWVINT, 1);
  EXPECT_EQ(WAVECOUNT, 100);
  EXPECT_EQ(WAVEC14B3, 0.8f);
  EXPECT_EQ(WAVEC14B4, 0.25f);
  EXPECT_EQ(WAVEC14B5, 0.5f);
  EXPECT_EQ(WAVESXYOPT, 1);
  EXPECT_EQ(IWVDIAG, 0);
  // The interface weights of three layers from the header's scale.
  EXPECT_EQ(WVPROFA(1), 0.4f);
  EXPECT_EQ(WVPROFA(2), 0.8f);
  EXPECT_EQ(WVPROFB(1), 0.8f);
  EXPECT_EQ(WVPROFB(2), 0.4f);

  EXPECT_EQ(NWAVECELL, 3);
  EXPECT_EQ(WAVECELL(1), LIJ(2, 2));
  EXPECT_EQ(WAVECELL(3), LIJ(4, 2));
  const i32 a = LIJ(2, 2), b = LIJ(3, 2), c = LIJ(4, 2), d = LIJ(5, 2);
  EXPECT_FLOAT_EQ(WVCELLC(a), 0.5f);
  EXPECT_FLOAT_EQ(WVCELLB(a), 2.0f * PI / 4.0f);
  EXPECT_FLOAT_EQ(WVSXXTOT(a), 3e-3f);
  EXPECT_FLOAT_EQ(WVFLUXTOT(a), 0.05f);
  // North on an unrotated grid is the J axis; west is the negative I axis.
  EXPECT_NEAR(WAVEQTY1(a), PI / 2.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(WAVEQTY1(b)), PI, 1e-6f);
  EXPECT_FLOAT_EQ(WVCELLD(a), std::min(5.0f * 2.0f * PI / 20.0f, 44.0f));
  EXPECT_TRUE(WAVEMASK(a) && WAVEMASK(b) && WAVEMASK(c));
  EXPECT_FALSE(WAVEMASK(d));
  // Energy 0: no height, frequency 1, no direction; every layer share 1e-6 and the smallest
  // bed stress. So too for the cell the file does not name.
  for (const i32 l : {c, d}) {
    EXPECT_EQ(WVCELLC(l), 0.0f);
    EXPECT_EQ(WVCELLB(l), 1.0f);
    EXPECT_EQ(WAVEQTY1(l), 0.0f);
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_EQ(WVSXY(l, k), 1e-6f);
      EXPECT_EQ(WVSXX(l, k), 1e-6f);
      EXPECT_EQ(WVSYY(l, k), 1e-6f);
      EXPECT_EQ(WVLAYER(l, k), 1e-6f);
      EXPECT_EQ(WVSISO(l, k), 1e-6f);
    }
    EXPECT_EQ(WAVEPER(l), QQLMIN);
    EXPECT_EQ(WAVEHGT(l), QQLMIN);
  }
  // The face depths: the static depth plus the height, the mean of the two cells.
  EXPECT_FLOAT_EQ(HWVCELL(a), 5.5f);
  EXPECT_FLOAT_EQ(HWVU(b), 5.5f);
  EXPECT_FLOAT_EQ(HWVU(c), 0.5f * (5.5f + 5.0f));
}

TEST_F(PrescribedWaves, AFullListReadsNoFurther) {
  grid(testing::channel_rows(2));
  // The first cell twice: it counts twice, the second record's waves hold, and the list of
  // two cells is full before the record of the second cell.
  std::vector<Record> v = uniform(kEnergy, 0.0f);
  v.insert(v.begin() + 1, v[0]);
  v[1].e = 2.0f * kEnergy;
  for (const bool more : {false, true}) {
    wave_inp(more ? v : std::vector<Record>(v.begin(), v.begin() + 2));
    WAVEFIRST = 0;
    first_call();
    EXPECT_EQ(NWAVECELL, 2);
    EXPECT_EQ(WAVECELL(1), 2);
    EXPECT_EQ(WAVECELL(2), 2);
    EXPECT_EQ(WVENERGY(2), 2.0f * kEnergy);
    EXPECT_FALSE(WAVEMASK(3));
    EXPECT_EQ(count_in(log_text(),
                       "WAVE.INP: 2 CELLS ARE LISTED AFTER RECORD 2; THE RECORDS "
                       "AFTER IT ARE NOT READ"),
              more ? 1 : 0);
  }
}

TEST_F(PrescribedWaves, LayerSharesAddUpToTheFileTotalsAtEveryPass) {
  for (const i32 kc : {1, 2, 3, 10}) {
    grid(testing::channel_rows(3), kc);
    wave_inp(uniform(kEnergy, 30.0f));
    first_call();
    const i32 l = LIJ(3, 2);
    // Depths that give kh from shallow to deep, one that gives no waves, and back.
    for (const f32 h : {5.0f, 0.3f, 12.0f, 1e-4f, 2.0f, 40.0f}) {
      for (i32 m = 2; m <= LA; ++m) HP(m) = h;
      WAVESXY();
      const f32 kh = std::min(h * 2.0f * PI / 20.0f, 44.0f);
      EXPECT_FLOAT_EQ(WVCELLD(l), kh) << kc << " " << h;
      f64 sxx = 0, syy = 0, sxy = 0, flux = 0;
      for (i32 k = 1; k <= kc; ++k) {
        sxx += WVSXY(l, k);
        syy += WVSXX(l, k);
        sxy += WVSYY(l, k);
        flux += WVLAYER(l, k);
      }
      if (kh <= 0.001f) {
        EXPECT_EQ(WVSXY(l, 1), 1e-6f) << kc;
        EXPECT_EQ(WAVEPER(l), QQLMIN) << kc;
        EXPECT_EQ(WAVEQTY2(l), 0.0f) << kc;
        continue;
      }
      SCOPED_TRACE(::testing::Message() << "KC " << kc << " depth " << h);
      EXPECT_NEAR(sxx, 3e-3, 3e-3 * 1e-5);
      EXPECT_NEAR(syy, 2e-3, 2e-3 * 1e-5);
      EXPECT_NEAR(sxy, 5e-4, 5e-4 * 1e-5);
      EXPECT_NEAR(flux, 0.05, 0.05 * 1e-5);
      if (kc == 1) {
        // One layer: weight 1, isotropic part E (n - 1/2).
        const f64 n = 0.5 + kh / std::sinh(2.0 * kh);
        EXPECT_NEAR(WVSISO(l, 1), kEnergy * (n - 0.5), 1e-5 * kEnergy);
      }
    }
  }
}

TEST_F(PrescribedWaves, PassesEveryNwvintCalls) {
  struct Case {
    i32 nwvint;
    std::vector<int> passes;  // calls, from 1, that run a pass
  };
  for (const Case& c :
       {Case{0, {1, 2, 3, 4, 5, 6, 7}}, Case{1, {1, 2, 3, 4, 5, 6, 7}}, Case{3, {1, 4, 7}}}) {
    grid(testing::channel_rows(2));
    wave_inp(uniform(kEnergy, 0.0f), 1, 1, c.nwvint);
    std::vector<int> seen;
    for (int call = 1; call <= 7; ++call) {
      // A new depth before every call: kh follows it only on a pass.
      for (i32 l = 2; l <= LA; ++l) HP(l) = 1.0f + 0.25f * static_cast<f32>(call);
      quietly([] { WAVESXY(); });
      if (WVCELLD(2) == std::min(HP(2) * 2.0f * PI / 20.0f, 44.0f)) seen.push_back(call);
    }
    EXPECT_EQ(seen, c.passes) << c.nwvint;
  }
}

TEST_F(PrescribedWaves, BedStressOfLinearWaves) {
  grid(testing::channel_rows(1));
  wave_inp(uniform(kEnergy, 0.0f, 4.0f, 20.0f));
  first_call();
  const f64 kh = 5.0 * 2.0 * M_PI / 20.0, omega = 2.0 * M_PI / 4.0;
  const f64 a = 0.5 * 0.5 / std::sinh(kh), ub = omega * a;
  EXPECT_NEAR(WAVEQTY2(2), ub * ub, 1e-5 * ub * ub);
  // A laminar layer under these waves: fw = 2 / sqrt(RE).
  const f64 re = ub * a / 1.36e-6;
  ASSERT_LT(re, 5e5);
  EXPECT_NEAR(WAVEPER(2), 0.5 * (2.0 / std::sqrt(re)) * ub * ub, 1e-4 * WAVEPER(2));
  const f64 fw2 = std::min(std::exp(5.57 * std::pow(30.0 * 2.5e-5 / a, 0.2) - 6.13), 0.22);
  EXPECT_NEAR(WAVEHGT(2), fw2 * 0.5 * ub * ub * 6.5, 1e-4 * WAVEHGT(2));
  EXPECT_FLOAT_EQ(WVCELLA(2), 2.5e-5f);

  // Sand transported: the roughness grows from 2.5 grain diameters at every pass.
  ISTRAN(7) = 1;
  BEDLAYA(2, 1) = 2e-4f;
  SEDCLASSP3(NSED + 1) = 0.5f;
  for (int p = 0; p < 2; ++p) {
    WAVESXY();
    const f64 ks0 = 2.5 * 2e-4;
    const f64 x = ub * std::sqrt(a / (30.0 * ks0)) / 0.5;
    EXPECT_NEAR(WVCELLA(2), (1.2 * x / (0.2 * x + 1.0) + 1.0) * ks0, 1e-5 * ks0) << p;
  }
}

TEST_F(PrescribedWaves, UniformFieldDrivesNoInteriorForcing) {
  grid({"9999999", "9555559", "9555559", "9555559", "9999999"}, 3);
  wave_inp(uniform(kEnergy, 30.0f));
  first_call();
  // The middle row, away from the ends: every neighbour of the faces is a water cell.
  for (i32 l = 2; l <= LA; ++l) {
    if (JL(l) != 3 || IL(l) < 3 || IL(l) > 5) continue;
    for (i32 k = 1; k <= 3; ++k) {
      EXPECT_EQ(WAVERADB(l, k), 0.0f) << l << " " << k;
      EXPECT_EQ(WAVERADA(l, k), 0.0f) << l << " " << k;
    }
  }
}

TEST_F(PrescribedWaves, StressGradientDrivesTheFaceBetween) {
  // One layer, no isotropic part: the U face of cell L carries dy (Sxx(L) - Sxx(L - 1)).
  grid(testing::channel_rows(3));
  std::vector<Record> v = uniform(kEnergy, 0.0f);
  for (Record& r : v) r.sxy = 0.0f;
  v[1].sxx = 5.0f;
  wave_inp(v, 1, 0);
  // The channel's V faces are closed.
  for (i32 l = 1; l <= LC; ++l) FACEV(l) = 0.0f;
  first_call();
  const i32 l = LIJ(3, 2), e = LIJ(4, 2);
  EXPECT_NEAR(WAVERADB(l, 1), 100.0f * (5e-3f - 3e-3f), 1e-6f);
  EXPECT_NEAR(WAVERADB(e, 1), 100.0f * (3e-3f - 5e-3f), 1e-6f);
  for (i32 m = 2; m <= LA; ++m) EXPECT_EQ(WAVERADA(m, 1), 0.0f) << m;
}

TEST_F(PrescribedWaves, NoMultipliersNoForcing) {
  grid({"999999", "955559", "955559", "999999"}, 3);
  std::vector<Record> v = uniform(kEnergy, 30.0f);
  for (std::size_t n = 0; n < v.size(); ++n) {
    v[n].e *= 1.0f + 0.3f * static_cast<f32>(n);
    v[n].sxx *= 1.0f + 0.3f * static_cast<f32>(n);
  }
  struct Case {
    i32 v1, v2;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}}) {
    wave_inp(v, c.v1, c.v2);
    WAVEFIRST = 0;
    first_call();
    bool any = false;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= 3; ++k) any = any || WAVERADB(l, k) != 0.0f || WAVERADA(l, k) != 0.0f;
    EXPECT_EQ(any, c.v1 + c.v2 > 0) << c.v1 << " " << c.v2;
  }
}

TEST_F(PrescribedWaves, FaceDepthsStayAsTheFirstCallFoundThem) {
  grid(testing::channel_rows(3));
  wave_inp(uniform(kEnergy, 0.0f));
  first_call();
  const f32 hu = HWVU(3);
  for (i32 l = 2; l <= LA; ++l) HCELLINIT(l) = HP(l) = 8.0f;
  WAVESXY();
  EXPECT_EQ(HWVU(3), hu);
  EXPECT_FLOAT_EQ(KHU(3), hu * 2.0f * PI / 20.0f);
}

TEST_F(PrescribedWaves, RestartHoldsTheSavedStressesForTheFirstPass) {
  grid(testing::channel_rows(3));
  wave_inp(uniform(kEnergy, 0.0f));
  first_call();
  const f32 per = WAVEPER(3), hgt = WAVEHGT(3);
  WAVEFIRST = 0;
  RESTARTINMODE = 1;
  WVRESTARTDONE = false;
  write("wvqwcp.inp",
        "    2    2  0.1 0.2 0.3 0.4 0.5 9\n    3    2  1.1 1.2 1.3 1.4 1.5 9\n"
        "    4    2  2.1 2.2 2.3 2.4 2.5 9\n");
  EXPECT_EQ(first_call(), "WAVE: READING WAVE.INP\nWAVE: READING WVQWCP.INP\n");
  EXPECT_FLOAT_EQ(WAVEPER(3), 1.1f);
  EXPECT_FLOAT_EQ(WAVEHGT(3), 1.2f);
  EXPECT_FLOAT_EQ(WAVEVARA(3), 1.3f);
  EXPECT_FLOAT_EQ(WAVEVARC(3), 1.4f);
  EXPECT_FLOAT_EQ(WAVEVARB(3), 1.5f);
  // Read once: the second pass recomputes and needs the file no more.
  std::filesystem::remove("wvqwcp.inp");
  EXPECT_EQ(quietly([] { WAVESXY(); }), "");
  EXPECT_EQ(WAVEPER(3), per);
  EXPECT_EQ(WAVEHGT(3), hgt);
  EXPECT_FLOAT_EQ(WAVEVARA(3), 1.3f);
}

TEST_F(PrescribedWaves, BadInputStops) {
  // The stops come after parallel loops, which a forked child cannot run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string head = "* waves\n 2 2 1 1 1 100 0.8 0 0.25 0.5 1 0\n";
  struct Case {
    const char* text;  // wave.inp; none when null
    std::string message;
  };
  const Case cases[] = {
      {nullptr, "INPUT FILE NOT FOUND: WAVE.INP"},
      {"* waves\n 2 2 1 x 1 100 0.8 0 0.25 0.5 1 0\n",
       "  READ ERROR ON FILE WAVE.INP , 1ST DATA\n LINE 2 OF WAVE.INP"},
      {" 2 2 0.15 3 2 0.5 0.05 0 4 20\n 3 2 0.15 3 2 zero 0.05 0 4 20\n",
       "  READ ERROR ON FILE WAVE.INP , 2ND DATA, NWV =     3\n LINE 4 OF WAVE.INP"},
      {" 2 2 0.15 3 2 0.5 0.05 0 4\n",
       "  READ ERROR ON FILE WAVE.INP , 2ND DATA, NWV =     2\n LINE 3 OF WAVE.INP"},
      {" 2 2 0.15 3 2 0.5 0.05 0 0 20\n",
       "WAVE.INP: RECORD 1 (I,J = 2 2) HAS WAVES, BUT ITS PERIOD"},
      {" 2 2 0.15 3 2 0.5 0.05 0 4 -20\n", "MUST BOTH BE ABOVE 0\n LINE 3 OF WAVE.INP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    grid(testing::channel_rows(2));
    std::filesystem::remove("wave.inp");
    if (c.text != nullptr) {
      const std::string t = c.text;
      write("wave.inp", t.rfind("*", 0) == 0 ? t : head + t);
    }
    EXPECT_EXIT(dying([] { WAVESXY(); }), ::testing::ExitedWithCode(1), literally(c.message));
    // An input file is never created.
    if (c.text == nullptr) {
      EXPECT_FALSE(std::filesystem::exists("wave.inp"));
    }
  }
  // Sand transported, and the first sand class without its property.
  grid(testing::channel_rows(2));
  wave_inp(uniform(kEnergy, 0.0f));
  ISTRAN(7) = 1;
  NSED = 0;
  SEDCLASSP3(1) = 0.0f;
  EXPECT_EXIT(
      dying([] { WAVESXY(); }), ::testing::ExitedWithCode(1),
      literally("THE CRITICAL STRESS OF THE FIRST SAND CLASS, SEDCLASSP3(1) OF CARD C42 ="));
}

TEST_F(PrescribedWaves, TheTimeLoopsRunItThroughTheSeam) {
  grid(testing::channel_rows(3));
  wave_inp(uniform(kEnergy, 0.0f), 1, 1, 2);
  ASSERT_TRUE(waves_on());
  StepCall call{};
  const std::string out = quietly([&] { waves_start_up(call); });
  EXPECT_NE(out.find("WAVE: READING WAVE.INP"), std::string::npos);
  EXPECT_EQ(WAVEFIRST, 1);
  EXPECT_GT(WVCELLD(3), 0.0f);
  waves_work(Stage{}, call);
  EXPECT_EQ(NWVCALL, 1);
  waves_work(Stage{}, call);
  EXPECT_EQ(NWVCALL, 0);
}

TEST_F(PrescribedWaves, OneAndFourThreadsGiveTheSameBits) {
  const std::vector<std::string> rows = {"9999999999", "9555555559", "9555555559",
                                         "9555995559", "9555555559", "9999999999"};
  std::vector<std::vector<f32>> result;
  const int team = omp_get_max_threads();
  for (const int threads : {1, 4}) {
    grid(rows, 4);
    std::vector<Record> v = uniform(kEnergy, 20.0f);
    for (std::size_t n = 0; n < v.size(); ++n) {
      v[n].e *= 0.5f + 0.05f * static_cast<f32>(n);
      v[n].sxx *= 1.0f + 0.02f * static_cast<f32>(n % 7);
      v[n].dir += 7.0f * static_cast<f32>(n % 5);
      v[n].len += static_cast<f32>(n % 3);
    }
    wave_inp(v);
    for (i32 l = 2; l <= LA; ++l) HP(l) = HCELLINIT(l) = 2.0f + 0.1f * static_cast<f32>(l);
    omp_set_num_threads(threads);
    NDOMAIN = threads;
    DOMAINSIZE = (LA - 1 + threads - 1) / threads;
    first_call();
    WAVESXY();
    omp_set_num_threads(team);
    std::vector<f32> out;
    for (const auto* a : {&WVCELLD, &WAVEPER, &WAVEHGT, &WAVEQTY2, &KHU, &KHV})
      out.insert(out.end(), a->begin(), a->end());
    for (const auto* a : {&WVSXY, &WVSISO, &WVDPU, &WVDPV, &WAVERADA, &WAVERADB})
      out.insert(out.end(), a->begin(), a->end());
    result.push_back(out);
  }
  ASSERT_FALSE(result[0].empty());
  EXPECT_TRUE(result[0] == result[1]);
}

}  // namespace
}  // namespace kova
