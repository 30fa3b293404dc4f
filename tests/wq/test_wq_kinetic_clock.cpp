// The kinetic step of the water-quality driver falls due after exactly DTWQ on both loops, for
// steps whose sum a single-precision clock rounds short of it, and a restarted run takes the
// clock of a file written when the clock was single precision.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::WqDriver;
using testing::WqEdit;

const char* const kC02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";
const char* const kC03 = "  4  0  2  0  0  0  0  1  0";
const char* const kC05 = "  0  0  0  0  0  0  0  1.0  1";

// Card C02 with the kinetic step dtwq and card C03 with IWQDT dtwq / dt.
std::vector<WqEdit> kinetic_step(double dtwq, double dt) {
  char c02[120], c03[80];
  std::snprintf(c02, sizeof c02, "  1  21  2  2  60  2  21  0  1  0  0  %.1f  0", dtwq);
  std::snprintf(c03, sizeof c03, "  %ld  0  2  0  0  0  0  1  0", std::lround(dtwq / dt));
  return {{"wq3dwc.inp", kC02, c02}, {"wq3dwc.inp", kC03, c03}};
}

// The calls (from 1) that ran the kinetics: the first, then one every DTWQ / (the time of a
// call), on a step of DT and on the three-level loop's double step; a DTWQ that is no multiple
// of the call's time waits for the first call past it, and the log says once, before the loop,
// the step the run takes and why.
TEST(WqKineticClock, KineticStepsFallAfterExactlyDtwqOnBothLoops) {
  struct Case {
    bool three_level;
    f32 dt;                      // [s]
    double dtwq;                 // [s]
    int calls;                   // driver calls made
    int every;                   // calls between kinetic steps
    const char* note = nullptr;  // the log's line of the step taken; nullptr: none
  };
  const Case cases[] = {
      {false, 900.0f, 7200.0, 96, 8},    // a day; a single-precision sum took 9
      {false, 900.0f, 21600.0, 96, 24},  //
      {false, 900.0f, 86400.0, 193, 96},
      {true, 900.0f, 7200.0, 48, 4},
      {true, 900.0f, 21600.0, 48, 12},   // a single-precision sum took 13
      {true, 900.0f, 86400.0, 97, 48},   // and 49
      {false, 7.2f, 3600.0, 1001, 500},  // a step no binary number holds
      {false, 900.0f, 1000.0, 9, 2,      // no multiple: 1800 s
       " WQ3DWC.INP CARD C02: DTWQ = 1000.0 S IS NO WHOLE NUMBER OF THE 900.0 S OF THE STEP OF THE "
       "TWO-LEVEL LOOP (DT = 900.0 S): THE KINETIC STEP IS 1800.0 S, 2 CALLS OF THE WATER-QUALITY "
       "DRIVER"},
      // One step of DT on the three-level loop, which moves the water quality over two at a time.
      {true, 900.0f, 900.0, 9, 1,
       " WQ3DWC.INP CARD C02: DTWQ = 900.0 S IS NO WHOLE NUMBER OF THE 1800.0 S THE THREE-LEVEL "
       "LOOP MOVES THE WATER QUALITY OVER AT A TIME (TWO STEPS OF DT = 900.0 S): THE KINETIC STEP "
       "IS 1800.0 S, 1 CALL OF THE WATER-QUALITY DRIVER"},
      {true, 900.0f, 2700.0, 9, 2,
       " WQ3DWC.INP CARD C02: DTWQ = 2700.0 S IS NO WHOLE NUMBER OF THE 1800.0 S THE THREE-LEVEL "
       "LOOP MOVES THE WATER QUALITY OVER AT A TIME (TWO STEPS OF DT = 900.0 S): THE KINETIC STEP "
       "IS 3600.0 S, 2 CALLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.three_level ? "three-level" : "two-level") << " DT "
                                      << c.dt << " DTWQ " << c.dtwq);
    DriverSetup s;
    s.three_level = c.three_level;
    s.periods = 3;
    s.wq.dt = c.dt;
    s.wq.edits = kinetic_step(c.dtwq, c.dt);
    WqDriver d(s);
    wq_check_before_loop();
    kovalog().flush();
    const std::string log = testing::read_file("#output/KOVALOG.OUT");
    if (c.note != nullptr)
      EXPECT_NE(log.find(c.note), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("CARD C02: DTWQ"), std::string::npos) << log;
    std::vector<int> at, want;
    for (int call = 1; call <= c.calls; ++call) {
      if (!d.call()) continue;
      at.push_back(call);
      // Every kinetic step after the first integrates the step asked, or the first call past it.
      const double call_time = (c.three_level ? 2.0 : 1.0) * c.dt;
      if (call > 1) {
        EXPECT_FLOAT_EQ(DTWQACT, float(c.every * call_time / 86400.0)) << call;
      }
    }
    for (int call = 1; call <= c.calls; call += c.every) want.push_back(call);
    EXPECT_EQ(at, want);
    // The kinetic steps and the time still gathered cover the elapsed time.
    EXPECT_NEAR(d.kinetic_time + WQTIMEACC, d.elapsed(), 1e-6);
  }
}

// A clock file of a run whose driver summed its time in single precision holds the time
// gathered as E16.8: a restarted run takes it and its kinetic steps fall where the whole run's
// do. The file written now holds the sum in double precision, to its last bit.
TEST(WqKineticClock, ARestartTakesTheSingleOrDoublePrecisionClock) {
  constexpr int kBefore = 13, kAfter = 20;  // two kinetic steps of 8 calls, then 4 calls on
  std::string column, clock;
  f32 restart_day = 0.0f;
  std::vector<int> whole;
  {
    DriverSetup s;
    s.wq.edits = kinetic_step(7200.0, 900.0);
    WqDriver d(s);
    for (int call = 1; call <= kBefore + kAfter; ++call) {
      const bool k = d.call();
      if (call == kBefore) {
        ASSERT_FALSE(k);
        WWQRST();
        WWQCLKRST();
        column = testing::read_file("#output/WQWCRST.OUT");
        clock = testing::read_file("#output/WQWCCLKRST.OUT");
        restart_day = static_cast<f32>(d.elapsed());
      }
      if (call > kBefore && k) whole.push_back(call - kBefore);
    }
  }
  ASSERT_EQ(whole, (std::vector<int>{4, 12, 20}));
  // The double sum as written, and the same time as the single-precision writer gave it.
  const std::size_t at = clock.find("   WQTIMEACC");
  ASSERT_NE(at, std::string::npos) << clock;
  const std::size_t end = clock.find('\n', at);
  const std::string line = clock.substr(at, end - at);
  EXPECT_EQ(line.size(), 12u + 25u) << line;
  char older[64];
  std::snprintf(older, sizeof older, "%12s%16.8E", "WQTIMEACC", float(4 * 900.0 / 86400.0));
  std::string single = clock;
  single.replace(at, end - at, older);
  for (const std::string& file : {clock, single}) {
    SCOPED_TRACE(file == clock ? "double precision" : "single precision");
    DriverSetup s;
    s.start_day = restart_day;
    s.wq.edits = kinetic_step(7200.0, 900.0);
    s.wq.edits.push_back({"wq3dwc.inp", kC05, "  2  0  0  0  0  0  0  1.0  1"});
    s.wq.files = {{"wqwcrst.inp", column}, {"wqwcclkrst.inp", file}};
    WqDriver d(s);
    ::testing::internal::CaptureStdout();
    std::vector<int> again;
    for (int call = 1; call <= kAfter; ++call) {
      // The first call takes up the call count of the file: no d.call(), which wants one more.
      d.next_step();
      const i32 istl = NTIMELEVEL, is2tl = TWOLEVEL_ARG;
      WQ3D(istl, is2tl);
      if (WQTIMEACC == 0.0) again.push_back(call);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(again, whole);
    EXPECT_EQ(ITNWQ, kBefore + kAfter);
    EXPECT_NE(out.find("WQ: RESTART: WQWCCLKRST.INP, DRIVER CALLS ="), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kova
