// The heat step: the relaxation options and the ice cover against their closed forms, the
// first-call set-up of the bed and the shade with its console lines and calheat.dia, the stops
// on bad temb.inp and pshade.inp records, the term-by-term balance (long-wave figure, short
// wave shared between the layers and the bed, dry cells), the equilibrium method (its fixed
// points, floors, per-block evaluation, one and four threads) and the solar position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../hydro/hydro_test.hpp"
#include "heat_fixture.hpp"

namespace kova {
namespace {

using testing::HeatSetup;
using testing::make_heat_basin;
using testing::set_depth;

class Heat : public testing::HydroTest {
 protected:
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name) << text;
  }
  static std::string run_captured(int steps = 1) {
    ::testing::internal::CaptureStdout();
    for (int n = 0; n < steps; ++n) CALHEAT(2);
    return ::testing::internal::GetCapturedStdout();
  }
};

// ---- Options 2 and 3, no exchange, and the ice cover.

TEST_F(Heat, RelaxationOptionsAndIceFollowTheirClosedForms) {
  struct Case {
    const char* what;
    int opt, kc;
    float depth, heataux, c46par3, tem;
    int iceopt;
    float icecell, iceparam;
    double expect;  // surface temperature after one step of 10 s
  };
  // Option 3 with 3 layers: a = HPAUX DT C46PAR3 KC = 0.1 x 10 x 1e-4 x 3.
  const double a3 = 0.1 * 10 * 1e-4 * 3;
  const Case cases[] = {
      {"option 3 relaxes by 1 - a", 3, 3, 10, 0, 1e-4f, 20, 0, 0, 0, 10 + 10 * (1 - a3)},
      {"option 3 in a thin cell stops at the target", 3, 1, 1e-3f, 0, 1e-3f, 20, 0, 0, 0, 10},
      {"option 2 with a = 1 takes HEATCELL2", 2, 2, 10, 0.5f, 0, 12, 0, 0, 0, 20},
      {"option 2 in a thin cell stops at the target", 2, 2, 1e-3f, 0.5f, 0, 12, 0, 0, 0, 20},
      {"option 2 without exchange", 2, 2, 10, 0, 0, 12, 0, 0, 0, 12},
      {"option 0 leaves TEM", 0, 2, 10, 0.5f, 1e-3f, 12, 0, 0, 0, 12},
      {"option 14 leaves TEM", 14, 1, 10, 0.5f, 1e-3f, 12, 0, 0, 0, 12},
      {"ice cover sets ICEPARAM", 0, 2, 10, 0, 0, 12, 1, 1, 0.5f, 0.5},
      {"open water above ICEPARAM stays", 0, 2, 10, 0, 0, 12, 1, 0, 0.5f, 12},
      {"open water below ICEPARAM is raised", 0, 2, 10, 0, 0, -1, 1, 0, 0.5f, 0.5},
  };
  for (const Case& c : cases) {
    HeatSetup h;
    h.kc = c.kc;
    h.opt = c.opt;
    h.depth = c.depth;
    make_heat_basin(h);
    C46PAR3 = c.c46par3;
    REFTEM = 10.0f;
    ICEOPT = c.iceopt;
    ICEPARAM = c.iceparam;
    for (i32 l = 2; l <= LA; ++l) {
      HEATAUX(l) = c.heataux;
      ICECELL(l) = c.icecell;
      for (i32 k = 1; k <= KC; ++k) TEM(l, k) = c.tem;
    }
    run_captured();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_NEAR(TEM(l, KC), c.expect, 1e-5 * std::fabs(c.expect) + 1e-6) << c.what;
      for (i32 k = 1; k < KC; ++k) EXPECT_EQ(TEM(l, k), c.tem) << c.what << ": lower layers stay";
    }
  }
}

// A part cover blends the surface value with its remainder, and the pair holds the blend; a
// full cover leaves the ice temperature without the old remainder; open water keeps the pair.
TEST_F(Heat, IceCoverBlendsTheValueWithItsRemainder) {
  const double rem = 3e-7;  // below half the spacing of 12 (4.8e-7)
  struct Case {
    float ice;
    double expect;
  };
  for (const Case& c :
       {Case{0.25f, 0.25 * 0.5 + 0.75 * (12.0 + rem)}, Case{1.0f, 0.5}, Case{0.0f, 12.0 + rem}}) {
    SCOPED_TRACE(c.ice);
    HeatSetup h;
    h.kc = 2;
    h.opt = 0;
    make_heat_basin(h);
    ICEOPT = 1;
    ICEPARAM = 0.5f;
    for (i32 l = 2; l <= LA; ++l) {
      ICECELL(l) = c.ice;
      for (i32 k = 1; k <= KC; ++k) {
        TEM(l, k) = 12.0f;
        TEMREM(l, k) = rem;
      }
    }
    run_captured();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_NEAR(double(TEM(l, KC)) + TEMREM(l, KC), c.expect, 1e-15);
      EXPECT_EQ(TEM(l, KC), f32(c.expect));
      EXPECT_EQ(double(TEM(l, 1)) + TEMREM(l, 1), 12.0 + rem) << "the lower layer stays";
    }
  }
}

// ---- First call.

TEST_F(Heat, FirstCallSetsBedAndShadeWithItsConsoleLines) {
  struct Case {
    const char* what;
    int opt, aserhdri;
    float heatpar1, heatpar80;
    int rstoverride;
    const char* temb;    // file text, or none
    const char* pshade;  // file text, or none (ASEROPT4 set when given)
    const char* lines;
    float thick2, temp2, thick3, temp3, shade2, shade3;
  };
  const char* header = "h\nh\nh\nh\n";
  const std::string temb = std::string(header) + "2 1 7.0 2.0\n";
  const std::string pshade = std::string(header) + "3 1 0.25\n";
  const Case cases[] = {
      {"constant thickness takes the bed temperature too", 4, 0, 0.5f, -12, 0, nullptr, nullptr,
       "CALHEAT: INITIALIZING\n CALHEAT: SETTING CONSTANT THICKNESS TO: 0.5E+00\n"
       " CALHEAT: SETTING CONSTANT SHADE TO: 1.0 (NO SHADE)\n",
       0.5f, 12, 0.5f, 12, 1, 1},
      {"constant thickness after a restart keeps the bed", 4, 0, 0.5f, -12, 1, nullptr, nullptr,
       "CALHEAT: INITIALIZING\n CALHEAT: SETTING CONSTANT THICKNESS TO: 0.5E+00\n"
       " CALHEAT: SETTING CONSTANT SHADE TO: 1.0 (NO SHADE)\n",
       0.5f, 5, 0.5f, 5, 1, 1},
      {"no temb.inp keeps the defaults", 4, 0, -0.5f, -12, 0, nullptr, nullptr,
       "CALHEAT: INITIALIZING\n"
       " CALHEAT: READ IN THE SPATIALLY VARYING INIT T AND BED THICKNESS: TEMB.INP\n"
       " CALHEAT: SETTING CONSTANT SHADE TO: 1.0 (NO SHADE)\n",
       0.5f, 12, 0.5f, 12, 1, 1},
      {"temb.inp sets its cells", 1, 0, -0.5f, -3, 0, temb.c_str(), nullptr,
       "CALHEAT: INITIALIZING\n"
       " CALHEAT: READ IN THE SPATIALLY VARYING INIT T AND BED THICKNESS: TEMB.INP\n"
       " CALHEAT: SETTING CONSTANT SHADE TO: 1.0 (NO SHADE)\n",
       2, 7, 0.5f, 3, 1, 1},
      {"temb.inp after a restart sets only the thickness", 1, 0, -0.5f, -3, 1, temb.c_str(),
       nullptr,
       "CALHEAT: INITIALIZING\n"
       " CALHEAT: READ IN THE SPATIALLY VARYING INIT T AND BED THICKNESS: TEMB.INP\n"
       " CALHEAT: SETTING CONSTANT SHADE TO: 1.0 (NO SHADE)\n",
       2, 5, 0.5f, 5, 1, 1},
      {"option 1 with all short wave at the surface has no bed", 1, 1, -0.5f, 3, 0, temb.c_str(),
       pshade.c_str(),
       "CALHEAT: INITIALIZING\n CALHEAT: READ IN SPATIALLY VARYING SHADE: PSHADE.INP\n", 0, 5, 0, 5,
       1, 0.25f},
      {"option 2 sets neither bed nor shade", 2, 0, 0.5f, 3, 0, temb.c_str(), pshade.c_str(),
       "CALHEAT: INITIALIZING\n", 0, 5, 0, 5, 0.7f, 0.7f},
  };
  for (const Case& c : cases) {
    HeatSetup h;
    h.opt = c.opt;
    make_heat_basin(h);
    ASERHDRI = c.aserhdri;
    HEATPAR1 = c.heatpar1;
    HEATPAR80 = c.heatpar80;
    RSTOVERRIDE(2) = c.rstoverride;
    for (i32 l = 2; l <= LA; ++l) {
      BEDTEMP(l) = 5.0f;
      HEATSHADE(l) = 0.7f;
    }
    std::filesystem::remove("temb.inp");
    std::filesystem::remove("PShade.INP");
    if (c.temb) write("temb.inp", c.temb);
    if (c.pshade) {
      write("PShade.INP", c.pshade);  // found whatever the letter case
      ASEROPT4 = true;
    }
    EXPECT_EQ(run_captured(2), c.lines) << c.what;
    const i32 l2 = LIJ(2, 1), l3 = LIJ(3, 1);
    EXPECT_EQ(BEDTHICK(l2), c.thick2) << c.what;
    EXPECT_EQ(BEDTEMP(l2), c.temp2) << c.what;
    EXPECT_EQ(BEDTHICK(l3), c.thick3) << c.what;
    EXPECT_EQ(BEDTEMP(l3), c.temp3) << c.what;
    EXPECT_EQ(HEATSHADE(l2), c.shade2) << c.what;
    EXPECT_EQ(HEATSHADE(l3), c.shade3) << c.what;
  }
  std::filesystem::remove("temb.inp");
  std::filesystem::remove("PShade.INP");
}

TEST_F(Heat, DebugRunReplacesCalheatDiaAndWritesHourlyRecords) {
  HeatSetup h;
  h.opt = 4;
  h.dt = 900.0f;
  make_heat_basin(h);
  write("#output/calheat.dia", "old run\n");
  IDEBUG = true;
  HEATPAR80 = -4.0f;
  const std::string out = run_captured(1);
  EXPECT_NE(out.find(" CALHEAT: Bed Temp(L=2): 0.4E+01\n"), std::string::npos) << out;
  const std::string head =
      "    TIMEDAY     SRON       ET     TD_C     TA_C   TDEW_F   TAIR_F       FW\n";
  // One record per model hour after the first: none yet.
  state::reset_run_work("CALHEAT");  // closes the file
  EXPECT_EQ(read("#output/calheat.dia"), head);

  make_heat_basin(h);
  IDEBUG = true;
  ::testing::internal::CaptureStdout();
  for (int n = 1; n <= 10; ++n) {
    TIMEDAY = n * 900.0 / 86400.0;
    CALHEAT(2);
  }
  ::testing::internal::GetCapturedStdout();
  state::reset_run_work("CALHEAT");  // closes the file
  const std::string dia = read("#output/calheat.dia");
  IDEBUG = false;
  ASSERT_EQ(dia.compare(0, head.size(), head), 0);
  // First call at 900 s: records are due after 4500 s, then an hour after the first.
  std::vector<std::string> recs;
  for (std::size_t p = head.size(), e; (e = dia.find('\n', p)) != std::string::npos; p = e + 1)
    recs.push_back(dia.substr(p, e - p));
  ASSERT_EQ(recs.size(), 2u) << dia;
  EXPECT_EQ(recs[0].size(), 11u + 8 * 9);
  EXPECT_EQ(recs[0].substr(0, 11), " 0.6250E-01");  // 5400 s
  EXPECT_EQ(recs[1].substr(0, 11), " 0.1042E+00");  // 9000 s
}

// ---- Bad side files.

TEST_F(Heat, BadBedAndShadeRecordsStopNamingFileAndLine) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    float heatpar1, heatpar80;
    const char* message;  // regular expression of the stop
  };
  const Case cases[] = {
      {"record that does not read", "temb.inp", "h\nh\nh\nh\n2 1 x 1.0\n", -1, 1,
       "READ ERROR FOR FILE TEMB.INP.*LINE 5 OF TEMB.INP"},
      {"cell that is not water", "temb.inp", "h\nh\nh\nh\n2 1 4 1\n7 1 4 1\n", -1, 1,
       "TEMB.INP: RECORD 2: I,J = 7 1 IS NOT A WATER CELL"},
      {"bed without thickness", "temb.inp", "h\nh\nh\nh\n2 1 4 0\n", -1, 1,
       "TEMB.INP: RECORD 1: BED THICKNESS 0 MUST BE ABOVE 0.*LINE 5 OF TEMB.INP"},
      {"default thickness 0 left on a cell", "temb.inp", "h\nh\nh\nh\n2 1 4 1\n", 0, 1,
       "ASER.INP: THE DEFAULT BED THICKNESS ABS\\(HEATPAR1\\) = 0 IS LEFT ON CELL I,J = 1 1"},
      {"shade above 1", "pshade.inp", "h\nh\nh\nh\n2 1 1.5\n", 1, 1,
       "PSHADE.INP: RECORD 1: SHADE FACTOR 1.5 IS OUTSIDE 0 TO 1.*LINE 5 OF PSHADE.INP"},
      {"shade record that does not read", "pshade.inp", "h\nh\nh\nh\n2 1 0.5\n3 one 0.5\n", 1, 1,
       "READ ERROR FOR FILE PSHADE.INP.*LINE 6 OF PSHADE.INP"},
  };
  for (const Case& c : cases) {
    HeatSetup h;
    h.opt = 4;
    make_heat_basin(h);
    HEATPAR1 = c.heatpar1;
    HEATPAR80 = c.heatpar80;
    ASEROPT4 = true;
    write(c.file, c.text);
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALHEAT(2)), ::testing::ExitedWithCode(1), c.message)
        << c.what;
    std::filesystem::remove(c.file);
  }
  // Without the bed update a bed of no thickness is harmless.
  HeatSetup h;
  h.opt = 4;
  make_heat_basin(h);
  HEATPAR1 = 0.0f;
  HEATPAR80 = -3.0f;
  run_captured();
  EXPECT_EQ(BEDTEMP(2), 3.0f);
}

// ---- Option 1.

TEST_F(Heat, TermBalanceOfEqualWaterAndAirIsTheLongWaveAlone) {
  HeatSetup h;
  h.opt = 1;
  make_heat_basin(h);
  ASERHDRI = 1;
  for (i32 l = 2; l <= LA; ++l) {
    TEM(l, 1) = HEATCELL2(l) = 20.0f;
    WINDDIR(l) = testing::saturation_mb(20.0f);
    WINDSPD(l) = HEATAUX(l) = SOLARCELL(l) = 0.0f;
  }
  run_captured();
  for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(HEATFLUXK(l, 1), -74.93, 0.05);
}

// The short wave taken up by the layers (the change of HEATFLUXK it makes) and the share the
// bed receives (from the bed's warming) add up to the short wave at the surface.
TEST_F(Heat, ShortWaveOfLayersAndBedAddsUpToTheSurfaceValue) {
  for (int kc : {1, 2, 3})
    for (float band : {1.5f, 0.6f}) {
      auto fluxes = [&](float sw, std::vector<double>& f, double& dbed) {
        HeatSetup h;
        h.opt = 1;
        h.kc = kc;
        h.depth = 3.0f;
        make_heat_basin(h);
        HEATPAR2 = band;
        HEATPAR1 = 1.0f;
        HEATPAR80 = 1e-20f;  // the bed evolves from (nearly) 0, where its change resolves
        for (i32 l = 2; l <= LA; ++l) SOLARCELL(l) = sw;
        run_captured();
        f.assign(KC + 1, 0.0);
        for (i32 k = 1; k <= KC; ++k) f[k] = HEATFLUXK(2, k);
        dbed = BEDTEMP(2);
      };
      std::vector<double> dark, lit;
      double bed0 = 0, bed1 = 0;
      fluxes(0.0f, dark, bed0);
      const float sw = 500.0f;
      fluxes(sw, lit, bed1);
      double layers = 0;
      for (i32 k = 1; k <= kc; ++k) layers += lit[k] - dark[k];
      const double bedshare = (bed1 - bed0) / (sw * 2.393e-7 * 10.0);
      EXPECT_NEAR((layers + sw * bedshare) / sw, 1.0, 1e-5) << kc << " " << band;
      EXPECT_NEAR(SWRTOP(2, 0), sw * bedshare, 1e-3) << kc << " " << band;
      EXPECT_GT(bedshare, 0.0);
    }
}

TEST_F(Heat, SurfaceOnlyShortWaveLeavesLowerLayersAndBed) {
  HeatSetup h;
  h.opt = 1;
  h.kc = 3;
  make_heat_basin(h);
  ASERHDRI = 1;
  HEATPAR80 = 8.0f;
  for (i32 l = 2; l <= LA; ++l) {
    SOLARCELL(l) = 400.0f;
    BEDTEMP(l) = 4.0f;
    UVEL(l, 1) = 0.3f;
  }
  HEATPAR7 = 1e-3f;
  run_captured();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(TEM(l, 1), 15.0f);
    EXPECT_EQ(TEM(l, 2), 15.0f);
    EXPECT_NE(TEM(l, 3), 15.0f);
    EXPECT_EQ(BEDTEMP(l), 4.0f);
  }
}

TEST_F(Heat, DryCellTakesTheAirTemperatureAboveFreezing) {
  for (int opt : {1, 4}) {
    HeatSetup h;
    h.opt = opt;
    h.kc = 2;
    make_heat_basin(h);
    WETDRY = 1;
    const i32 dry = LIJ(2, 1);
    CELLWET(dry) = false;
    HEATCELL2(dry) = -5.0f;
    HEATPAR80 = -7.0f;  // the bed starts at 7 degC and does not evolve
    run_captured();
    for (i32 k = 1; k <= KC; ++k)
      EXPECT_EQ(TEM(dry, k), opt == 1 ? 0.0f : 0.1f) << opt << ": fresh water floor of option 4";
    EXPECT_EQ(BEDTEMP(dry), opt == 1 ? 0.0f : 7.0f) << opt;
    WETDRY = 0;
  }
}

// ---- Option 4.

TEST_F(Heat, EquilibriumMethodFixedPointsAndFloors) {
  HeatSetup h;
  h.opt = 4;
  h.kc = 2;
  make_heat_basin(h);
  f32 et = 0, ex = 0;
  CALC_EQUIL_TEMP(WINDSPD(2), ATMCELLB(2), HEATCELL2(2), SOLARCELL(2), et, ex);
  ASSERT_GT(ex, 0.0f);

  // ET = TEM stays.
  for (i32 l = 2; l <= LA; ++l) TEM(l, 2) = et;
  run_captured();
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(TEM(l, 2), et);

  // EXCOEF DT = HP LAYERFRAC(KC) reaches ET in one step.
  make_heat_basin(h);
  DT = 2.0f * 0.5f / ex;
  set_depth(2.0f);
  run_captured();
  for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(TEM(l, 2), et, 1e-4);

  // Freezing floors of the surface layer, with and without salinity.
  struct Floor {
    int salt;
    float tem, sal, expect;
  };
  for (const Floor& f :
       {Floor{0, -5, 0, 0.1f}, Floor{1, -2, 17.5f, -0.65f}, Floor{1, -1, 17.5f, -1}}) {
    make_heat_basin(h);
    DT = 1e-3f;
    ISTRAN(1) = f.salt;
    for (i32 l = 2; l <= LA; ++l) {
      TEM(l, 2) = f.tem;
      SAL(l, 2) = f.sal;
    }
    run_captured();
    for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(TEM(l, 2), f.expect, 1e-4) << f.tem;
    ISTRAN(1) = 0;
  }
}

// One series and one shade: the first wet cell of a block fixes the terms of its block, so
// cells of different air temperature end alike; with two series every cell has its own.
TEST_F(Heat, EquilibriumTermsOncePerBlockWithOneSeries) {
  for (int nser : {1, 2}) {
    HeatSetup h;
    h.opt = 4;
    h.ni = 4;
    h.nj = 2;
    h.natmser = 2;
    make_heat_basin(h);
    NATMSER = nser;
    NDOMAIN = 2;
    DOMAINSIZE = 4;
    DT = 3600.0f;
    for (i32 l = 2; l <= LA; ++l) HEATCELL2(l) = 10.0f + static_cast<f32>(l);
    run_captured();
    for (i32 nd = 1; nd <= 2; ++nd) {
      const i32 first = 2 + (nd - 1) * 4;
      for (i32 l = first + 1; l <= first + 3; ++l)
        if (nser == 1)
          EXPECT_EQ(TEM(l, 1), TEM(first, 1)) << l;
        else
          EXPECT_NE(TEM(l, 1), TEM(first, 1)) << l;
    }
    EXPECT_NE(TEM(2, 1), TEM(6, 1)) << "each block evaluates its first wet cell";
  }
}

// By day the layers below the surface take the short wave the light field leaves in them; the
// surface layer's share is inside ET, and a single layer gets no second share.
TEST_F(Heat, EquilibriumShortWaveGoesBelowTheSurfaceLayerOnly) {
  for (int kc : {1, 3}) {
    HeatSetup h;
    h.opt = 4;
    h.kc = kc;
    make_heat_basin(h);
    LIGHTPAR1 = 0.3f;
    HEATPAR2 = 0.4f;
    for (i32 l = 1; l <= LA; ++l) SOLARCELL(l) = 600.0f;
    f32 et = 0, ex = 0;
    CALC_EQUIL_TEMP(WINDSPD(2), ATMCELLB(2), HEATCELL2(2), SOLARCELL(2), et, ex);
    const f32 t0 = 15.0f;
    run_captured();
    const f32 dt = DT;
    const f32 surface = t0 + ((et - t0) * ex) / (HP(2) * LAYERFRAC(KC)) * dt;
    EXPECT_EQ(TEM(2, KC), surface) << kc;
    EXPECT_GT(SWRBOT(2, 1), 0.0f) << kc << ": the light field is set";
    for (i32 k = 1; k < KC; ++k)
      EXPECT_NEAR(TEM(2, k) - t0, HPAUX(2) * dt * DZINTF(k) * 2.393e-7f * HEATFLUXK(2, k), 2e-6)
          << kc;
  }
}

struct Option4Run {
  std::vector<f32> tem, bed;
  std::string dia;
};

Option4Run option4_run(int threads) {
  HeatSetup h;
  h.opt = 4;
  h.ni = 7;
  h.nj = 5;
  h.kc = 3;
  h.threads = threads;
  h.dt = 600.0f;
  make_heat_basin(h);
  NDOMAIN = 4;
  DOMAINSIZE = 9;
  IDEBUG = true;
  HEATPAR80 = 6.0f;
  HEATPAR3 = 0.5f;
  HEATPAR7 = 5.0f * 2.393e-7f;
  WETDRY = 1;
  ASEROPT4 = true;
  LIGHTPAR1 = 0.4f;
  HEATPAR2 = 0.3f;
  for (i32 l = 2; l <= LA; ++l) {
    HEATSHADE(l) = l % 3 == 0 ? 0.5f : 1.0f;
    for (i32 k = 1; k <= KC; ++k) TEM(l, k) = 10.0f + 0.1f * static_cast<f32>(l + k);
  }
  CELLWET(LIJ(4, 3)) = false;
  ::testing::internal::CaptureStdout();
  for (int n = 1; n <= 30; ++n) {
    TIMEDAY = n * 600.0 / 86400.0;
    const f32 sun = n % 10 < 6 ? 500.0f : 0.0f;
    for (i32 l = 1; l <= LA; ++l) {
      SOLARCELL(l) = sun;
      HEATCELL2(l) = 12.0f + 0.1f * static_cast<f32>(n);
    }
    CALHEAT(2);
  }
  ::testing::internal::GetCapturedStdout();
  state::reset_run_work("CALHEAT");  // closes the file
  IDEBUG = false;
  WETDRY = 0;
  Option4Run r;
  r.tem.assign(TEM.begin(), TEM.end());
  r.bed.assign(BEDTEMP.begin(), BEDTEMP.end());
  std::ifstream f("#output/calheat.dia");
  r.dia.assign(std::istreambuf_iterator<char>(f), {});
  return r;
}

TEST_F(Heat, EquilibriumRunIsBitIdenticalOnOneAndFourThreads) {
  const Option4Run one = option4_run(1);
  const Option4Run four = option4_run(4);
  ASSERT_EQ(one.tem.size(), four.tem.size());
  EXPECT_EQ(std::memcmp(one.tem.data(), four.tem.data(), one.tem.size() * sizeof(f32)), 0);
  EXPECT_EQ(std::memcmp(one.bed.data(), four.bed.data(), one.bed.size() * sizeof(f32)), 0);
  EXPECT_EQ(one.dia, four.dia);
  EXPECT_EQ(std::count(one.dia.begin(), one.dia.end(), '\n'), 1 + 4) << one.dia;
}

// ---- Equilibrium terms and the solar position.

TEST_F(Heat, DewPointOfSaturatedAirIsTheAirTemperature) {
  HeatSetup h;
  make_heat_basin(h);
  EXPECT_NEAR(dew_point(1.0f, 20.0f), 19.996f, 0.002f);
  EXPECT_EQ(dew_point(5.0f, 20.0f), 5.0f) << "not a humidity: a dew point";
  EXPECT_TRUE(std::isfinite(dew_point(0.0f, 20.0f))) << "dry air is floored";
  ATMSERCELL(1) = 0;
  EXPECT_EQ(dew_point(0.5f, 20.0f), 0.5f) << "the series gives dew points";
}

TEST_F(Heat, SolarRadiationAtNoonOfDay80AndAtMidnight) {
  HeatSetup h;
  make_heat_basin(h);
  HEATPAR4 = 40.0f;
  HEATPAR5 = 0.0f;
  f32 sro = 0, sron = 0;
  TIMEDAY = 80.0 + (12.0 + 0.12337) / 24.0;
  CALC_SOLAR_RAD(0.0f, sro, sron);
  EXPECT_NEAR(sron, 684.0f, 0.5f);
  EXPECT_NEAR(sron, 0.94f * sro, 1e-3f);
  TIMEDAY = 80.0;
  CALC_SOLAR_RAD(0.0f, sro, sron);
  EXPECT_EQ(sron, 0.0f);
  EXPECT_EQ(sro, 0.0f);

  // Computed radiation for every cell, shaded where the shade file says.
  h.opt = 4;
  make_heat_basin(h);
  COMPUTESOLRAD = true;
  SOLARCELL(1) = 1.0f;
  TIMEDAY = 80.0 + (12.0 + 0.12337) / 24.0;
  write("pshade.inp", "h\nh\nh\nh\n3 1 0.5\n");
  ASEROPT4 = true;
  run_captured();
  std::filesystem::remove("pshade.inp");
  EXPECT_NEAR(SOLARCELL(LIJ(2, 1)), 684.0f, 0.5f);
  EXPECT_NEAR(SOLARCELL(LIJ(3, 1)), 342.0f, 0.25f);
  EXPECT_EQ(SOLARCELL(1), 1.0f);
}

}  // namespace
}  // namespace kova
