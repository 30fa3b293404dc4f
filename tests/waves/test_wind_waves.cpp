// The wind-wave step against known answers: fetch-limited growth, the deep-water limits, the
// depth limit, the wavelength against the exact linear dispersion relation, the friction
// factor branches, the wave bed stress; calm and dry cells; vegetation damping; the radiation
// stresses and their layer shares; the forcing of a uniform field; the TAUW.OUT blocks; the
// restart reload; and the dispersion table.
#include <cstring>
#include <filesystem>

#include "waves/wave_fixture.hpp"

namespace kova {
namespace {

using testing::channel_rows;
using testing::literally;

class WindWaves : public testing::WaveGrid {
 protected:
  // One cell with the fetch f in every sector, depth h, wind w toward the east.
  void one_cell(f64 f, f32 h, f32 w, i32 kc = 1) {
    make_grid(channel_rows(1), 100.0, 100.0, 0.0, kc, h);
    for (i32 k = 1; k <= 16; ++k) ZLJWAVE2(2, k) = f;
    wind(w, 90.0f);
    ISTRAN.fill(0);
    WAVEBLOPT = 0;
    VEGOPTION = 0;
    SNAPSHOT_INDEX = 1;
    SNAPSHOT_TIMES(1) = 1e9;
  }
};

TEST_F(WindWaves, GrowthOverFiveKilometresOfFetch) {
  one_cell(5000.0, 5.0f, 10.0f);
  WINDWAVECAL();
  EXPECT_NEAR(WVCELLC(2), 0.3089, 0.3089e-3);
  EXPECT_NEAR(ZLJWAVE1(2), 2.701, 2.701e-3);
  EXPECT_NEAR(WVLENGTH(2), 11.29, 11.29e-3);
  EXPECT_NEAR(WVCELLD(2), 2.782, 2.782e-3);
  EXPECT_NEAR(UBWAVE(2), 0.04467, 0.04467e-3);
  EXPECT_NEAR(WVCELLB(2), 2.0 * M_PI / ZLJWAVE1(2), 1e-5);
  // Wind toward the east on an unrotated grid: the waves run along I.
  EXPECT_NEAR(WAVEQTY1(2), 0.0, 1e-6);

  // The bed stress: ks 2.5e-5 m and nu 1.36e-6 m2/s give a laminar layer.
  one_cell(5000.0, 5.0f, 10.0f);
  WINDWAVETUR();
  const f64 ub = UBWAVE(2), a = ub / WVCELLB(2);
  EXPECT_LE(ub * a / 1.36e-6, 5e5);
  EXPECT_NEAR(2.0 / std::sqrt(ub * a / 1.36e-6), 0.0796, 0.0796e-3);
  EXPECT_NEAR(WAVEPER(2), 7.94e-5, 7.94e-5 * 1e-3);
  EXPECT_FLOAT_EQ(WAVEQTY2(2), static_cast<f32>(ub) * static_cast<f32>(ub));
  // The stress points along the wind: east.
  EXPECT_NEAR(TAUWE(2), 1000.0 * WAVEPER(2), 1e-6);
  EXPECT_NEAR(TAUWN(2), 0.0, 1e-9);
}

TEST_F(WindWaves, DeepWaterUnlimitedFetchAndTheDepthLimit) {
  for (const f32 w : {5.0f, 10.0f, 20.0f}) {
    one_cell(1e9, 5000.0f, w);
    WINDWAVECAL();
    EXPECT_NEAR(WVCELLC(2), 0.1981 * w * w / 9.81, 1e-3 * WVCELLC(2)) << w;
    EXPECT_NEAR(ZLJWAVE1(2), 0.8455 * w, 1e-3 * ZLJWAVE1(2)) << w;
  }
  for (const f32 h : {0.1f, 0.5f, 2.0f}) {
    one_cell(1e6, h, 30.0f);
    WINDWAVECAL();
    EXPECT_LE(WVCELLC(2), 0.75f * h) << h;
  }
}

TEST_F(WindWaves, WavelengthFollowsTheLinearDispersionRelation) {
  for (const f64 kh : {0.05, 0.1, 0.3, 1.0, 2.0, 4.0, 8.0}) {
    const f64 h = 10.0, k = kh / h;
    const f64 omega = std::sqrt(9.81 * k * std::tanh(kh));
    const f64 t = 2.0 * M_PI / omega;
    const f64 length = wave_celerity(omega, h) * t;
    EXPECT_NEAR(length, 2.0 * M_PI / k, 0.002 * 2.0 * M_PI / k) << kh;
  }
}

TEST(WaveFriction, LaminarSmoothAndRoughBranches) {
  struct Case {
    f32 re, r, fw;
  };
  const Case cases[] = {
      {5e5f, 10.0f, 2.0f / std::sqrt(5e5f)},                           // 5e5 is laminar
      {1e6f, 2.0f, 0.09f * std::pow(1e6f, -0.2f)},                     // smooth turbulent
      {1e6f, 1.57f, std::exp(5.2f * std::pow(1.57f, -0.19f) - 6.0f)},  // 1.57 is rough
      {1e6f, 0.01f, 0.3f},                                             // rough, capped
      {1e3f, 0.01f, 2.0f / std::sqrt(1e3f)},                           // laminar, no cap
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(wave_friction_factor(c.re, c.r), c.fw) << c.re;
}

TEST_F(WindWaves, CalmAndDryCellsHaveNoWavesAndNoStress) {
  one_cell(5000.0, 5.0f, 10.0f);
  WINDWAVETUR();
  ASSERT_GT(TAUWE(2), 0.0f);
  for (const bool dry : {false, true}) {
    if (dry) {
      wind(10.0f, 90.0f);
      HP(2) = 0.01f;
    } else {
      wind(0.0f, 90.0f);
    }
    WINDWAVETUR();
    WINDWAVETUR();
    EXPECT_EQ(WVCELLC(2), 0.0f);
    EXPECT_EQ(ZLJWAVE1(2), 0.0);
    EXPECT_EQ(WVCELLB(2), 1.0f);
    EXPECT_EQ(WAVEPER(2), QQLMIN);
    EXPECT_EQ(WAVEQTY2(2), 0.0f);
    // Not the last wind's direction scaled by 1000 QQLMIN at every step.
    EXPECT_EQ(TAUWE(2), 0.0f);
    EXPECT_EQ(TAUWN(2), 0.0f);
  }
}

TEST_F(WindWaves, WindDirectionPicksTheFetchOfItsSector) {
  struct Case {
    f32 d;
    f64 fetch;
  };
  // Toward the north, where rounding may carry the unit component past 1, and either side of
  // the sector limits.
  for (const Case c : {Case{0.0f, 1000.0}, Case{90.0f, 5000.0}, Case{11.0f, 1000.0},
                       Case{12.0f, 2000.0}, Case{359.0f, 1000.0}, Case{200.0f, 10000.0}}) {
    one_cell(0.0, 5.0f, 10.0f);
    for (i32 k = 1; k <= 16; ++k) ZLJWAVE2(2, k) = 1000.0 * k;
    wind(10.0f, c.d);
    WINDWAVECAL();
    const f32 h = WVCELLC(2);
    one_cell(c.fetch, 5.0f, 10.0f);
    wind(10.0f, c.d);
    WINDWAVECAL();
    EXPECT_EQ(h, WVCELLC(2)) << c.d;
    EXPECT_GT(h, 0.0f) << c.d;
  }
}

TEST_F(WindWaves, VegetationHalvesTheHeightOnceAStep) {
  // Two rows of two cells: L = 2, 3 in the south row, 4, 5 in the north one.
  make_grid({"9999", "9559", "9559", "9999"}, 100.0, 100.0, 0.0, 1, 5.0f);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= 16; ++k) ZLJWAVE2(l, k) = 5000.0;
  wind(10.0f, 90.0f);
  SNAPSHOT_INDEX = 1;
  SNAPSHOT_TIMES(1) = 1e9;
  WINDWAVECAL();
  const f32 free = WVCELLC(2);
  VEGOPTION = 1;
  WAVEFLAG2 = 1;
  for (i32 l = 1; l <= LC; ++l) VEGCLASS(l) = 1;
  VEGCLASS(LIJ(2, 3)) = 2;  // no waves in the north-west cell
  for (int step = 0; step < 3; ++step) {
    WINDWAVETUR();
    EXPECT_EQ(WVCELLC(LIJ(2, 3)), 0.0f) << step;
    EXPECT_EQ(WVCELLC(LIJ(2, 2)), 0.5f * free) << step;  // its north neighbour
    EXPECT_EQ(WVCELLC(LIJ(3, 3)), 0.5f * free) << step;  // its west neighbour
    // The next cell in number after the end of the south row is no neighbour of it.
    ASSERT_EQ(LIJ(3, 2) + 1, LIJ(2, 3));
    EXPECT_EQ(WVCELLC(LIJ(3, 2)), free) << step;
  }
}

TEST_F(WindWaves, TauwBlocksAtSnapshotTimes) {
  one_cell(5000.0, 5.0f, 10.0f);
  quietly([] { WINDWAVEINIT(); });
  for (i32 k = 1; k <= 16; ++k) ZLJWAVE2(2, k) = 5000.0;
  SNAPSHOT_INDEX = 1;
  SNAPSHOT_TIMES(1) = 0.5;
  TIMEDAY = 0.25;
  WINDWAVETUR();
  EXPECT_EQ(std::filesystem::file_size("#output/TAUW.OUT"), 0u);
  TIMEDAY = 0.5;
  WINDWAVETUR();
  const std::uintmax_t block = 20u * static_cast<std::uintmax_t>(LA - 1);
  EXPECT_EQ(std::filesystem::file_size("#output/TAUW.OUT"), block);
  const std::string bytes = testing::slurp("#output/TAUW.OUT");
  f32 v[5];
  std::memcpy(v, bytes.data(), sizeof v);
  EXPECT_EQ(v[0], WVCELLC(2));
  EXPECT_EQ(v[1], static_cast<f32>(ZLJWAVE1(2)));
  EXPECT_EQ(v[2], static_cast<f32>(WVLENGTH(2)));
  EXPECT_EQ(v[3], TAUWE(2));
  EXPECT_EQ(v[4], TAUWN(2));
}

// ---- Radiation stresses.

class RadiationStress : public testing::WaveGrid {
 protected:
  // A uniform wave field of height h, kh and direction theta over the grid.
  void field(f32 h, f64 kh, f64 theta_deg, f32 depth = 5.0f) {
    for (i32 l = 2; l <= LA; ++l) {
      WVCELLC(l) = h;
      HP(l) = HCELLINIT(l) = depth;
      WVLENGTH(l) = 2.0 * M_PI * depth / kh;
      WVCELLD(l) = static_cast<f32>(kh);
      ZLJWAVE1(l) = 3.0;
      WVCELLB(l) = static_cast<f32>(2.0 * M_PI / 3.0);
      WAVEQTY1(l) = static_cast<f32>(theta_deg * M_PI / 180.0);
    }
    RESTARTINMODE = 0;
    MAPPGOPT = 0;
  }
};

TEST_F(RadiationStress, StressesOfLinearWavesByDirectionAndDepth) {
  make_grid(channel_rows(3), 100.0, 100.0, 0.0, 1);
  for (const f64 kh : {0.1, 1.0, 5.0})
    for (const f64 theta : {0.0, 45.0, 90.0}) {
      field(0.5f, kh, theta);
      W_WAVESXY();
      const f64 e = 9.81 * 0.25 / 16.0;
      const f64 n = 0.5 * (1.0 + 2.0 * kh / std::sinh(2.0 * kh));
      const f64 c = std::cos(theta * M_PI / 180.0), s = std::sin(theta * M_PI / 180.0);
      const i32 l = LIJ(3, 2);
      EXPECT_NEAR(WVENERGY(l), e, 1e-5 * e);
      // Sxx in WVSXY, Syy in WVSXX, Sxy in WVSYY.
      EXPECT_NEAR(WVSXY(l, 1), e * (n - 0.5 + n * c * c), 1e-5 * e) << kh << " " << theta;
      EXPECT_NEAR(WVSXX(l, 1), e * (n - 0.5 + n * s * s), 1e-5 * e) << kh << " " << theta;
      EXPECT_NEAR(WVSYY(l, 1), e * n * s * c, 1e-5 * e) << kh << " " << theta;
      if (theta == 0.0) {
        EXPECT_NEAR(WVSXY(l, 1), e * (2.0 * n - 0.5), 1e-5 * e);
        EXPECT_NEAR(WVSXX(l, 1), e * (n - 0.5), 1e-5 * e);
        EXPECT_EQ(WVSYY(l, 1), 0.0f);
      }
      if (theta == 45.0) {
        EXPECT_NEAR(WVSYY(l, 1), e * n / 2.0, 1e-5 * e);
      }
    }
  // Deep and shallow limits of Sxx.
  field(0.5f, 30.0, 0.0, 50.0f);
  W_WAVESXY();
  const f64 e = 9.81 * 0.25 / 16.0;
  EXPECT_NEAR(WVSXY(3, 1), 0.5 * e, 1e-5 * e);
  field(0.5f, 1e-3, 0.0, 1.0f);
  W_WAVESXY();
  EXPECT_NEAR(WVSXY(3, 1), 1.5 * e, 1e-5 * e);
}

TEST_F(RadiationStress, LayerSharesSumToTheDepthIntegral) {
  for (const i32 kc : {1, 2, 3, 10}) {
    make_grid(channel_rows(3), 100.0, 100.0, 0.0, kc);
    field(0.5f, 1.3, 30.0);
    W_WAVESXY();
    const f64 e = 9.81 * 0.25 / 16.0;
    const f64 n = 0.5 * (1.0 + 2.0 * 1.3 / std::sinh(2.0 * 1.3));
    const f64 c = std::cos(M_PI / 6.0);
    f64 sxx = 0.0, flux = 0.0;
    for (i32 k = 1; k <= kc; ++k) {
      sxx += WVSXY(3, k);
      flux += WVLAYER(3, k);
    }
    EXPECT_NEAR(sxx, e * (n - 0.5 + n * c * c), 1e-5 * e) << kc;
    EXPECT_NEAR(flux, 9.81 * 0.25 * 0.25 / 3.0, 1e-5) << kc;
  }
}

TEST_F(RadiationStress, UniformFieldDrivesNoInteriorForcing) {
  make_grid({"9999999", "9555559", "9555559", "9555559", "9999999"}, 100.0, 100.0, 0.0, 3);
  field(0.5f, 1.3, 30.0);
  W_WAVESXY();
  const i32 l = LIJ(4, 3);
  for (i32 k = 1; k <= 3; ++k) {
    EXPECT_NEAR(WAVERADB(l, k), 0.0f, 1e-6f) << k;
    EXPECT_NEAR(WAVERADA(l, k), 0.0f, 1e-6f) << k;
  }
  // No multipliers, no forcing anywhere.
  WAVEV1 = WAVEV2 = 0;
  W_WAVESXY();
  for (i32 m = 2; m <= LA; ++m)
    for (i32 k = 1; k <= 3; ++k) {
      EXPECT_EQ(WAVERADB(m, k), 0.0f);
      EXPECT_EQ(WAVERADA(m, k), 0.0f);
    }
  // Both cells of a mapped connection get none either.
  WAVEV1 = WAVEV2 = 1;
  for (i32 m = 2; m <= LA; ++m) WVCELLC(m) = 0.2f + 0.05f * static_cast<f32>(m);
  MAPPGOPT = 2;
  GRIDFLAG = 1;
  MAPPG_I1(1) = 2, MAPJ1(1) = 3, MAPPG_I2(1) = 6, MAPJ2(1) = 3;
  W_WAVESXY();
  for (i32 k = 1; k <= 3; ++k) {
    EXPECT_EQ(WAVERADB(LIJ(2, 3), k), 0.0f);
    EXPECT_EQ(WAVERADA(LIJ(6, 3), k), 0.0f);
  }
  EXPECT_NE(WAVERADB(LIJ(4, 3), 1), 0.0f);
}

TEST_F(RadiationStress, RestartReloadsTheWaveFieldOnce) {
  make_grid(channel_rows(3), 100.0, 100.0, 0.0, 1);
  field(0.5f, 1.3, 0.0);
  RESTARTINMODE = 1;
  WVRESTARTDONE = false;
  write("wvqwcp.inp",
        " 2 2 0.1 0.2 0.3 0.4 0.5\n 3 2 1.1 1.2 1.3 1.4 1.5 9 9\n 4 2 2.1 2.2 2.3 2.4 2.5\n");
  const std::string out = quietly([] { W_WAVESXY(); });
  EXPECT_EQ(out, "WAVE: WVQWCP.INP\n");
  EXPECT_FLOAT_EQ(WAVEPER(3), 1.1f);
  EXPECT_FLOAT_EQ(WAVEHGT(3), 1.2f);
  EXPECT_FLOAT_EQ(WAVEVARA(3), 1.3f);
  EXPECT_FLOAT_EQ(WAVEVARC(3), 1.4f);
  EXPECT_FLOAT_EQ(WAVEVARB(3), 1.5f);
  // Read once: a second call neither prints nor needs the file.
  std::filesystem::remove("wvqwcp.inp");
  EXPECT_EQ(quietly([] { W_WAVESXY(); }), "");
}

TEST_F(RadiationStress, RestartFileStops) {
  // The stop comes after a parallel loop, which a forked child cannot run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  make_grid(channel_rows(3), 100.0, 100.0, 0.0, 1);
  field(0.5f, 1.3, 0.0);
  RESTARTINMODE = 1;
  WVRESTARTDONE = false;
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "INPUT FILE NOT FOUND: WVQWCP.INP"},
      {" 2 2 0.1 0.2 0.3 0.4 0.5\n 3 2 1.1 1.2 1.3 1.4 1.5\n",
       "UNEXPECTED END OF INPUT FILE: WVQWCP.INP"},
      {" 2 2 0.1 0.2 0.3 0.4 0.5\n 4 2 1.1 1.2 1.3 1.4 1.5\n 3 2 1 1 1 1 1\n",
       "WVQWCP.INP: RECORD 2: I,J = 4 2 IS NOT CELL L = 3 AT I,J = 3 2"},
      {" 2 2 0.1 0.2 x 0.4 0.5\n", "  READ ERROR FOR FILE WVQWCP.INP "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::filesystem::remove("wvqwcp.inp");
    if (c.text != nullptr) write("wvqwcp.inp", c.text);
    EXPECT_EXIT(dying([] { W_WAVESXY(); }), ::testing::ExitedWithCode(1), literally(c.message));
  }
}

// ---- Dispersion table.

class DispersionTable : public testing::GridProject {};

TEST_F(DispersionTable, LookupAtTheEndsAndTablePoints) {
  wave_dispersion_table();
  EXPECT_EQ(VALKH(0.02f), 0.02f * 0.02f);
  EXPECT_EQ(VALKH(-0.5f), 0.25f);
  EXPECT_EQ(VALKH(10.0f), 10.0f);
  EXPECT_EQ(VALKH(12.0f), 12.0f);
  const f32 x = WVTABX(501);
  EXPECT_NEAR(VALKH(x), WVTABY(501), 1e-6f);
  for (const f32 kh : {0.05f, 0.5f, 2.0f, 7.5f})
    EXPECT_NEAR(VALKH(kh), kh * std::tanh(kh), 1e-4f * kh) << kh;
  EXPECT_NEAR(WVTABX(1001), 10.0f, 1e-5f);
}

TEST_F(DispersionTable, ArgumentNoIntervalHoldsStops) {
  wave_dispersion_table();
  WVTABX(1) = 0.03f;
  const std::string m = " WAVE DISPERSION TABLE OUT OF BOUNDS KH = " + fmt("(E12.4)", WVTABY(1001));
  EXPECT_EXIT(dying([] { VALKH(0.025f); }), ::testing::ExitedWithCode(1), literally(m));
  wave_dispersion_table();
}

}  // namespace
}  // namespace kova
