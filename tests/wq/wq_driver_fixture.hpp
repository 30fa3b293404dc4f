// Test frame of the water-quality driver in this process: the wq-basin start-up of
// wq_fixture.hpp, a basin at rest (5 m deep, equal layers, no flow) and the clock of either
// time loop, stepping the driver as the loops call it (every step in the two-level loop, every
// second step in the three-level loop) and counting its kinetic steps.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "state/state.hpp"
#include "wq/wq.hpp"
#include "wq/wq_fixture.hpp"

namespace kova::testing {

struct DriverSetup {
  WqSetup wq;
  bool three_level = false;
  f32 start_day = 0.0f;  // STARTTIME [day]
  i32 periods = 1;       // run length [day]
};

class WqDriver {
 public:
  explicit WqDriver(const DriverSetup& s) : start_(s.wq), three_(s.three_level) {
    TIMELOOPOPT = s.three_level ? 0 : 1;
    TIMEUNITSEC = 86400.0f;
    TSERTIMEUNIT = 86400.0f;
    STARTTIME = s.start_day;
    REFPERIOD = 86400.0f;
    NPERIODS = s.periods;
    DTTWICE = 2.0f * DT;
    DXDYOPT = 12;
    for (i32 k = 1; k <= KC; ++k) LAYERFRAC(k) = 1.0f / static_cast<f32>(KC);
    for (i32 l = 1; l <= LC; ++l) {
      HP(l) = 5.0f;
      HWQSTEP(l) = HWQSTEP0(l) = 5.0f;
      for (i32 k = 1; k <= KC; ++k) {
        TEM(l, k) = 20.0f;
        SAL(l, k) = 0.0f;
      }
    }
    // The neighbour at J + 1, the dummy cell LC where there is none.
    for (i32 l = 2; l <= LA; ++l) {
      const i32 up = JL(l) + 1 <= JC ? LIJ(IL(l), JL(l) + 1) : 0;
      LJPLUS(l) = up >= 2 ? up : LC;
    }
    write_lxly();
    WQ3DINP();
  }

  // The clock of the next step the loop calls the driver at.
  void next_step() {
    N += three_ ? 2 : 1;
    TIME_SECONDS = static_cast<f64>(N) * DT + static_cast<f64>(STARTTIME) * TIMEUNITSEC;
    TIMEDAY = TIME_SECONDS / 86400.0;
    NTIMELEVEL = three_ ? 3 : 2;
    TWOLEVEL_ARG = three_ ? 0 : 1;
  }

  // One driver call at the next step the loop calls it at; true when it was a kinetic step.
  bool call() {
    next_step();
    const i32 istl = NTIMELEVEL, is2tl = TWOLEVEL_ARG;
    const i32 before = ITNWQ;
    WQ3D(istl, is2tl);
    EXPECT_EQ(ITNWQ, before + 1);
    const bool kinetic = WQTIMEACC == 0.0f;
    if (kinetic) {
      ++kinetic_steps;
      kinetic_time += static_cast<f64>(DTWQACT);
    }
    return kinetic;
  }
  // Model time since the start [day].
  f64 elapsed() const { return static_cast<f64>(N) * DT / 86400.0; }

  int kinetic_steps = 0;
  f64 kinetic_time = 0.0;  // sum of DTWQACT [day]

 private:
  static void write_lxly() {
    std::string t = "LXLY.INP\nHEADING\nHEADING\n  I  J  X  Y\n";
    for (i32 l = 2; l <= LA; ++l)
      t += std::to_string(IL(l)) + " " + std::to_string(JL(l)) + " " + std::to_string(100 * IL(l)) +
           ".5 " + std::to_string(100 * JL(l)) + ".25 0 0\n";
    write_file("LXLY.INP", t);
  }
  WqStartup start_;
  bool three_;
};

}  // namespace kova::testing

namespace kova::testing {

// A stopping call run in a death-test child with the console on stderr: the message must show
// there, and no file may appear or go in the project folder.
inline void expect_wq_stop(const std::function<void()>& f, const std::string& message) {
  const auto listing = [] {
    std::string s;
    for (const auto& e : std::filesystem::directory_iterator("."))
      s += e.path().filename().string() + "\n";
    return s;
  };
  const std::string before = listing();
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        kova_out().flush();
        kovalog().flush();
        ::dup2(2, 1);
        f();
      },
      ::testing::ExitedWithCode(1), literally(message));
  EXPECT_EQ(listing(), before);
}

// Allocates again the arrays named, after their dimension scalars changed.
inline void reallocate(std::initializer_list<const char*> names) {
  for (const char* n : names) state::find_array(n)->allocate();
}

}  // namespace kova::testing
