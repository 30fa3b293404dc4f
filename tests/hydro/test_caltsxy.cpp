// Surface forcing: the wind stress of one and more layers, the shelter factor and the channel
// rules, the rotation table WINDSHELT.OUT, the atmospheric fields (saturation pressure,
// humidity, transfer coefficients), the ice cover with its time in 64 bits, the series
// interpolation with its last-value hold, and the series checks before the first step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hydro_test.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

struct ForcingSetup {
  int ni = 4, nj = 3;
  float dx = 100.0f, dy = 100.0f, dt = 10.0f;
  int kc = 1;
  int threads = 2;
  int nwind = 0, natm = 0, nice = 0;
  int npts = 2;  // points of every series
  std::function<bool(int, int)> water = [](int, int) { return true; };
};

class CaltsxyTest : public HydroTest {
 protected:
  void TearDown() override {
    NWINDSER = NATMSER = 0;
    NWINDSERDIM = NATMSERDIM = NWINDPTS = NATMPTS = 0;
    ICEOPT = ICEMAPOPT = 0;
    NICEPTS = 0;
    BSTRESSOPT = 0;
    CALTBXYFIRST = 0;
    IDEBUG = false;
    IGRPOPT(2) = 0;
    WINDPAR1 = WINDPAR2 = 0.0f;
    HydroTest::TearDown();
  }

  // A basin of unrotated cells with full wind exposure and the series counts of the setup;
  // every series starts at its first point.
  static void make(const ForcingSetup& f) {
    NWINDSER = f.nwind;
    NATMSER = f.natm;
    NWINDSERDIM = std::max(1, f.nwind);
    NATMSERDIM = std::max(1, f.natm);
    NWINDPTS = NATMPTS = f.npts;
    BasinSetup s;
    s.ni = f.ni;
    s.nj = f.nj;
    s.dx = f.dx;
    s.dy = f.dy;
    s.dt = f.dt;
    s.kc = f.kc;
    s.threads = f.threads;
    s.water = f.water;
    testing::make_basin(s);
    NPERIODS = 0;
    REFPERIOD = 0.0f;
    for (i32 l = 2; l <= LA; ++l) {
      ROTUE(l) = ROTVN(l) = 1.0f;
      CELLANGLE(l) = 1.0f;
    }
    for (int n = 1; n <= f.nwind; ++n) {
      WSERNPTS(n) = f.npts;
      WSERPAR(n) = 1.0f;
      WINDSERA(n) = 1;
    }
    for (int n = 1; n <= f.natm; ++n) {
      ASERNPTS(n) = f.npts;
      ASERPAR(n) = 1.0f;
      ATMSERPTR(n) = 1;
    }
    if (f.nice > 0) {
      ICEOPT = 1;
      ICEMAPOPT = f.nice;
      NICEPTS = f.npts;
      for (const char* a :
           {"ICECELL", "ICETHK", "ICEWGT", "ICESERC", "ICESERH", "ICESERT", "ICETCONV", "ICETADD",
            "ICECURC", "ICECURH", "ICECELLI", "ICEPTR", "ICENPTS"})
        state::find_array(a)->allocate();
      for (int n = 1; n <= f.nice; ++n) {
        ICENPTS(n) = f.npts;
        ICETCONV(n) = 1.0f;
        ICEPTR(n) = 1;
      }
    }
  }
  // Wind series n: a steady wind of the speed [m/s] toward the direction [degrees].
  static void steady_wind(int n, f32 speed, f32 dir) {
    for (int m = 1; m <= WSERNPTS(n); ++m) {
      WSERTAB3(m, n) = 1000.0f * static_cast<f32>(m - 1);
      WSERTAB1(m, n) = speed;
      WSERTAB2(m, n) = dir;
    }
  }
  // Atmospheric series n: steady pressure, dry and wet bulb (or humidity), rain, evaporation,
  // solar radiation and cloud cover.
  static void steady_air(int n, f32 pres, f32 tdry, f32 twet) {
    for (int m = 1; m <= ASERNPTS(n); ++m) {
      ASERTAB3(m, n) = 1000.0f * static_cast<f32>(m - 1);
      ASERTABB(m, n) = pres;
      ASERTAB2(m, n) = tdry;
      ASERTAB1(m, n) = twet;
      ASERTABA(m, n) = 1e-8f * static_cast<f32>(n);
      ASERTABC(m, n) = 2e-8f * static_cast<f32>(n);
      ASERTAB4(m, n) = 300.0f * static_cast<f32>(n);
      ATMSERTAB(m, n) = 0.25f * static_cast<f32>(n);
    }
  }
  static void first_calls() {
    N = -1;
    CALTSXY();
    N = 0;
    CALTSXY();
  }
};

constexpr f32 kStress10 = 1.74e-4f;  // 1.2e-6 (0.8 + 0.65) 10 x 10 [m2/s2]

TEST_F(CaltsxyTest, TenMetresPerSecondEastGivesTheDragLawStressForAnyLayerCount) {
  std::vector<f32> first;
  for (int kc : {1, 2}) {
    for (int threads : {1, 3}) {
      ForcingSetup f;
      f.kc = kc;
      f.threads = threads;
      f.nwind = 1;
      make(f);
      steady_wind(1, 10.0f, 90.0f);
      first_calls();
      std::vector<f32> got;
      for (i32 l = 2; l <= LA; ++l) {
        EXPECT_NEAR(WINDSTRY(l), kStress10, 1e-9f) << "KC " << kc;
        EXPECT_NEAR(WINDSTRX(l), 0.0f, 1e-10f) << "KC " << kc;
        EXPECT_NEAR(WINDSPD(l), 10.0f, 1e-5f) << "KC " << kc;
        EXPECT_NEAR(WINDWAVEY(l), 10.0f, 1e-5f);
        EXPECT_NEAR(WINDWAVEX(l), 0.0f, 1e-5f);
        got.push_back(WINDSTRY(l));
      }
      if (first.empty())
        first = got;
      else
        EXPECT_EQ(got, first) << "KC " << kc << ", " << threads << " threads";
    }
  }
}

TEST_F(CaltsxyTest, NorthWindOnARotatedCellAndWeightedSeries) {
  ForcingSetup f;
  f.nwind = 2;
  make(f);
  steady_wind(1, 10.0f, 0.0f);   // toward north
  steady_wind(2, 10.0f, 90.0f);  // toward east
  // Cell 2 takes series 1 only; cell 3 half of each; the grid of cell 4 is turned by 90
  // degrees (its I axis points north).
  for (i32 l = 2; l <= LA; ++l) WINDSERWT(l, 1) = 1.0f;
  WINDSERWT(3, 1) = 0.5f;
  WINDSERWT(3, 2) = 0.5f;
  ROTUE(4) = 0.0f;
  ROTUN(4) = 1.0f;
  ROTVE(4) = -1.0f;
  ROTVN(4) = 0.0f;
  first_calls();
  EXPECT_NEAR(WINDSTRX(2), kStress10, 1e-9f);
  EXPECT_NEAR(WINDSTRY(2), 0.0f, 1e-10f);
  const f32 w3 = 5.0f * std::sqrt(2.0f);
  const f32 t3 = (0.065f * w3 + 0.8f) * 1.2e-6f * w3 * 5.0f;
  EXPECT_NEAR(WINDSTRY(3), t3, 1e-9f);
  EXPECT_NEAR(WINDSTRX(3), t3, 1e-9f);
  EXPECT_NEAR(WINDSTRY(4), kStress10, 1e-9f);  // north is along I
  EXPECT_NEAR(WINDSTRX(4), 0.0f, 1e-10f);
}

TEST_F(CaltsxyTest, ShelterFactorAndChannelRules) {
  // One row of cells: both V faces of every cell are closed, a channel along I; the south and
  // north neighbours of the edge cells are off the grid and of no cell type.
  ForcingSetup f;
  f.ni = 4;
  f.nj = 1;
  f.nwind = 1;
  make(f);
  steady_wind(1, 10.0f, 45.0f);
  const i32 a = LIJ(1, 1), b = LIJ(2, 1), c = LIJ(3, 1);
  CELLANGLE(a) = 0.5f;   // sheltered: half the wind
  CELLANGLE(b) = -1.0f;  // channel rule
  CELLANGLE(c) = 0.0f;   // no wind computed
  WINDSTRY(c) = 3e-5f;
  WINDSPD(c) = 2.0f;
  first_calls();
  const f32 e = 10.0f * std::cos(45.0f / 57.29578f);
  const f32 k5 = (0.065f * 5.0f + 0.8f) * 1.2e-6f * 5.0f;
  EXPECT_NEAR(WINDSTRY(a), k5 * 0.5f * e, 1e-9f);
  EXPECT_NEAR(WINDSTRX(a), k5 * 0.5f * e, 1e-9f);
  EXPECT_NEAR(WINDSPD(a), 5.0f, 1e-5f);
  EXPECT_NEAR(WINDSTRY(b), (0.065f * e + 0.8f) * 1.2e-6f * e * e, 1e-9f);
  EXPECT_EQ(WINDSTRX(b), 0.0f);
  EXPECT_NEAR(WINDSPD(b), e, 1e-5f);
  EXPECT_EQ(WINDSTRY(c), 3e-5f);
  EXPECT_EQ(WINDSPD(c), 2.0f);

  // A column of cells: a channel along J driven by the north component; a cell of type 5
  // across a closed face keeps the general rule.
  f.ni = 1;
  f.nj = 3;
  make(f);
  steady_wind(1, 10.0f, 45.0f);
  for (i32 l = 2; l <= LA; ++l) CELLANGLE(l) = -1.0f;
  IJCT(2, 3) = 5;
  first_calls();
  const i32 s = LIJ(1, 1), n = LIJ(1, 3);
  EXPECT_EQ(WINDSTRY(s), 0.0f);
  EXPECT_NEAR(WINDSTRX(s), (0.065f * e + 0.8f) * 1.2e-6f * e * e, 1e-9f);
  EXPECT_NEAR(WINDSTRY(n), (0.065f * 10.0f + 0.8f) * 1.2e-6f * 10.0f * e, 1e-9f);
  EXPECT_NEAR(WINDSTRX(n), (0.065f * 10.0f + 0.8f) * 1.2e-6f * 10.0f * e, 1e-9f);
}

TEST_F(CaltsxyTest, WindsheltTableOnlyAtTheRotationCallUnderTheDebugSwitch) {
  ForcingSetup f;
  f.nwind = 1;
  make(f);
  steady_wind(1, 5.0f, 90.0f);
  const std::string path = "#output/WINDSHELT.OUT";
  first_calls();
  EXPECT_FALSE(std::filesystem::exists(path));
  IDEBUG = true;
  N = 0;
  CALTSXY();
  EXPECT_FALSE(std::filesystem::exists(path));
  N = -1;
  CALTSXY();
  const std::string text = read(path);
  EXPECT_EQ(testing::occurrences(text, "\n"), LA - 1);
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(first.size(), 80u);
  EXPECT_EQ(first.substr(0, 24), "    1    1  0.100000E+01");
  // A second rotation call replaces the file.
  CALTSXY();
  EXPECT_EQ(read(path), text);
}

TEST_F(CaltsxyTest, AtmosphericFieldsAndHumidity) {
  ForcingSetup f;
  f.natm = 2;
  make(f);
  steady_air(1, 1013.0f, 20.0f, 20.0f);  // wet bulb = dry bulb
  steady_air(2, 1013.0f, 30.0f, 5.0f);   // very dry
  for (i32 l = 2; l <= LA; ++l) ATMMAPW(l, 1) = 1.0f;
  ATMMAPW(3, 1) = 0.0f;
  ATMMAPW(3, 2) = 1.0f;
  first_calls();
  const f32 e20 = CELLSW5(2);
  EXPECT_NEAR(e20, 23.36f, 0.005f);
  EXPECT_NEAR(ATMCELLB(2), 1.0f, 1e-5f);
  EXPECT_NEAR(WINDDIR(2), e20, 1e-3f);
  EXPECT_EQ(ATMCELLB(3), 0.01f);  // the floor of the psychrometer humidity
  EXPECT_EQ(RAINCELL(2), 1013.0f);
  EXPECT_EQ(HEATCELL2(3), 30.0f);
  EXPECT_EQ(SOLARCELL(3), 600.0f);
  EXPECT_EQ(HEATAUX(2), 0.25f);
  EXPECT_EQ(SOLARCELL(1), 300.0f);  // series 1 also goes to element 1

  // Heat-exchange option 4 reads the column as the humidity itself; one series reaches every
  // cell whatever the weights.
  f.natm = 1;
  make(f);
  steady_air(1, 1000.0f, 10.0f, 0.4f);
  IGRPOPT(2) = 4;
  for (i32 l = 2; l <= LA; ++l) ATMMAPW(l, 1) = 0.0f;
  first_calls();
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(ATMCELLB(l), 0.4f);
}

TEST_F(CaltsxyTest, TransferCoefficientsFollowTheirSettings) {
  struct Case {
    f32 windpar2;
    f32 speed;
    f32 want;
  };
  const Case cases[] = {{-1.0f, 0.0f, 0.001f}, {-1.0f, 10.0f, 0.00145f}, {1.3f, 10.0f, 0.0013f}};
  for (const Case& c : cases) {
    ForcingSetup f;
    f.natm = 1;
    f.nwind = 1;
    make(f);
    steady_air(1, 1000.0f, 10.0f, 10.0f);
    steady_wind(1, c.speed, 90.0f);
    WINDPAR2 = c.windpar2;
    WINDPAR1 = c.windpar2;
    first_calls();
    for (i32 l = 2; l <= LA; ++l) {
      EXPECT_NEAR(WINDSHELT(l), c.want, 1e-9f) << c.windpar2 << " at " << c.speed;
      EXPECT_NEAR(WINDAUX(l), c.want, 1e-9f);
    }
  }
}

TEST_F(CaltsxyTest, FullIceTurnsTheStressIntoDragAgainstTheTopLayer) {
  for (f32 cover : {1.0f, 0.0f}) {
    ForcingSetup f;
    f.kc = 2;
    f.nwind = 1;
    f.nice = 1;
    make(f);
    steady_wind(1, 10.0f, 90.0f);
    for (int m = 1; m <= 2; ++m) {
      ICESERT(m, 1) = 1000.0f * static_cast<f32>(m - 1);
      ICESERC(m, 1) = cover;
      ICESERH(m, 1) = 0.3f;
    }
    for (i32 l = 2; l <= LA; ++l) {
      UVEL(l, KC) = 0.3f;
      VVEL(l, KC) = -0.4f;
      UVEL(l, 1) = 5.0f;  // not the top layer
    }
    first_calls();
    for (i32 l = 2; l <= LA; ++l) {
      if (cover == 1.0f) {
        EXPECT_EQ(WINDSPD(l), 0.0f);
        EXPECT_NEAR(WINDSTRY(l), -0.001f * 0.5f * 0.3f, 1e-9f);
        EXPECT_NEAR(WINDSTRX(l), -0.001f * 0.5f * -0.4f, 1e-9f);
        EXPECT_EQ(ICETHK(l), 0.3f);
        EXPECT_EQ(ICECELLI(l), 1);
      } else {
        EXPECT_NEAR(WINDSTRY(l), kStress10, 1e-9f);
        EXPECT_EQ(ICETHK(l), 0.0f);
      }
    }
  }
}

TEST_F(CaltsxyTest, IceTimeKeepsSecondsTenYearsIntoARun) {
  ForcingSetup f;
  f.nice = 1;
  make(f);
  TIMEUNITSEC = 1.0f;
  STARTTIME = 3.1536e8f;  // ten years in seconds
  DT = 1.0f;
  const f32 t0 = STARTTIME;
  ICESERT(1, 1) = t0;
  ICESERT(2, 1) = t0 + 4096.0f;
  ICESERC(1, 1) = 0.0f;
  ICESERC(2, 1) = 1.0f;
  N = 0;
  CALTSXY();
  for (i32 n : {1, 7, 2047, 2049}) {
    N = n;
    TIME_SECONDS = static_cast<f64>(n) + static_cast<f64>(t0);
    CALTSXY();
    EXPECT_NEAR(ICECURC(1), static_cast<f32>(n) / 4096.0f, 1e-6f) << "N = " << n;
  }
  EXPECT_EQ(ICECELL(2), 1.0f);  // 2049 / 4096 rounds up
}

TEST_F(CaltsxyTest, SeriesIndexMovesForwardOnlyAndHoldsTheLastValue) {
  ForcingSetup f;
  f.nwind = 1;
  f.npts = 3;
  make(f);
  const f32 t[3] = {0.0f, 100.0f, 200.0f};
  const f32 sp[3] = {0.0f, 10.0f, 4.0f};
  for (int m = 1; m <= 3; ++m) {
    WSERTAB3(m, 1) = t[m - 1];
    WSERTAB1(m, 1) = sp[m - 1];
    WSERTAB2(m, 1) = 90.0f;
  }
  N = -1;
  struct Step {
    f64 time;
    f32 east;
    i32 index;
  };
  const Step steps[] = {{50.0, 5.0f, 1},
                        {100.0, 10.0f, 1},
                        {150.0, 7.0f, 2},
                        {60.0, 12.4f, 2},  // back in time: the index stays, its interval
                                           // extrapolates
                        {200.0, 4.0f, 2},
                        {260.0, 4.0f, 2}};
  for (const Step& s : steps) {
    TIME_SECONDS = s.time;
    CALTSXY();
    N = 1;
    EXPECT_NEAR(WINDWAVEY(2), s.east, 1e-5f) << "t = " << s.time;
    EXPECT_EQ(WINDSERA(1), s.index) << "t = " << s.time;
  }
}

TEST_F(CaltsxyTest, SeriesThatCannotCoverTheRunStopBeforeTheFirstStep) {
  struct Case {
    const char* name;
    int kind;  // 0 wind, 1 atmosphere, 2 ice
    int bad;   // 0 times not ascending, 1 ending early, 2 time unit 0
    const char* message;
  };
  const Case cases[] = {
      {"wind times", 0, 0, "WSER.INP: SERIES 1 THE TIME 10.0 OF POINT 3 IS NOT AFTER"},
      {"wind end", 0, 1,
       "WSER.INP: SERIES 1 ITS LAST TIME 20.0 .POINT 3. LIES BEFORE THE END OF THE RUN AT 25.0"},
      {"air end", 1, 1,
       "ASER.INP: SERIES 1 ITS LAST TIME 20.0 .POINT 3. LIES BEFORE THE END OF THE RUN AT 25.0"},
      {"air unit", 1, 2, "ASER.INP: SERIES 1 ITS TIME-UNIT FACTOR 0.0 IS NOT ABOVE 0"},
      {"ice times", 2, 0, "ICECOVER.INP: SERIES 1 THE TIME 10.0 OF POINT 3 IS NOT AFTER"},
      {"ice end", 2, 1,
       "ICECOVER.INP: SERIES 1 ITS LAST TIME 20.0 .POINT 3. LIES BEFORE THE END OF THE RUN AT "
       "25.0"},
  };
  for (const Case& c : cases) {
    ForcingSetup f;
    f.npts = 3;
    f.nwind = c.kind == 0 ? 1 : 0;
    f.natm = c.kind == 1 ? 1 : 0;
    f.nice = c.kind == 2 ? 1 : 0;
    make(f);
    FArray<f32, 2>& times = c.kind == 0 ? WSERTAB3 : c.kind == 1 ? ASERTAB3 : ICESERT;
    times(1, 1) = 0.0f;
    times(2, 1) = 10.0f;
    times(3, 1) = c.bad == 0 ? 10.0f : 20.0f;
    // A run of 25 s: one period of 25 s.
    NPERIODS = 1;
    REFPERIOD = c.bad == 1 ? 25.0f : 20.0f;
    if (c.bad == 2) ASERPAR(1) = 0.0f;
    N = -1;
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(CALTSXY()), ::testing::ExitedWithCode(1), c.message)
        << c.name;
  }
}

// The closed seiche basin (10 km, 10 m deep, 40 cells) with one layer over a rough bed under a
// wind along its axis that rises slowly to 10 m/s: the surface tilts until the pressure
// gradient holds the stress, an end-cell difference of tau D / (g H) with tau = 1.74e-4 m2/s2
// and D = 9750 m between the end-cell centres, averaged over the last seiche period.
TEST_F(CaltsxyTest, SteadyWindSetsUpADepthAveragedBasin) {
  ForcingSetup f;
  f.ni = 40;
  f.nj = 1;
  f.dx = f.dy = 250.0f;
  f.nwind = 1;
  f.npts = 3;
  make(f);
  const f32 ramp = 20000.0f;
  const f32 times[3] = {0.0f, ramp, 1e9f}, speeds[3] = {0.0f, 10.0f, 10.0f};
  for (int m = 1; m <= 3; ++m) {
    WSERTAB3(m, 1) = times[m - 1];
    WSERTAB1(m, 1) = speeds[m - 1];
    WSERTAB2(m, 1) = 90.0f;
  }
  BSTRESSOPT = 2;
  CALTBXYFIRST = 0;
  for (i32 l = 2; l <= LA; ++l) {
    ROUGHCELL(l) = 0.02f;
    BOTROUGHX(l) = BOTROUGHY(l) = 1.0f;
    CELLWET(l) = true;
  }
  const i32 ntl = 2, two = 1;
  CALTBXY(ntl, two);
  first_calls();
  CALTBXY(ntl, two);

  const f64 period = 2.0 * 10000.0 / std::sqrt(9.81 * 10.0);
  const int steps = static_cast<int>((ramp + 2.0 * period) / DT);
  const int last_period = static_cast<int>(period / DT);
  const i32 west = LIJ(1, 1), east = LIJ(40, 1);
  f64 sum = 0.0;
  for (int n = 1; n <= steps; ++n) {
    N = n;
    TIME_SECONDS = static_cast<f64>(N) * static_cast<f64>(DT);
    CALTSXY();
    CALPUV2C();
    testing::single_layer_velocities();
    CALTBXY(ntl, two);
    if (n > steps - last_period) sum += (P(east) - P(west)) * GRAVINV;
  }
  const f64 setup = sum / last_period;
  const f64 want = 1.74e-4 * 9750.0 / (9.81 * 10.0);
  EXPECT_NEAR(setup, want, 0.03 * want) << "set-up " << setup << " m";
  EXPECT_NEAR(WINDSTRY(east), 1.74e-4f, 1e-9f);
  EXPECT_GT(BOTROUGHY(east), 0.0f);
}

}  // namespace
}  // namespace kova
