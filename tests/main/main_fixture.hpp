// Test frame of the start-up steps: a fresh project folder with #output and open run logs
// (from the control-file reader's frame), a model state sized for a small grid drawn as a
// map of cell types, its cells numbered as the cell map numbers them, and console capture.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/cards_fixture.hpp"
#include "main/main.hpp"
#include "state/state.hpp"
#include "state/var_run.hpp"

namespace kova::testing {

// Sizes the state for a grid drawn row by row from the top row (J = JC) down, one digit a
// column (the cell type; 0 or 9 no water), and numbers the water cells J outer, I inner
// from L = 2, as the cell map does. Cells get sizes dx by dy [m]; neighbours that hold no
// water give the dummy cell LC.
inline void numbered_grid(const std::vector<std::string>& rows, i32 kc = 2, f32 dx = 100.0f,
                          f32 dy = 100.0f) {
  const i32 jc = static_cast<i32>(rows.size());
  const i32 ic = static_cast<i32>(rows.front().size());
  const auto type_at = [&](i32 i, i32 j) {
    return rows[static_cast<std::size_t>(jc - j)][static_cast<std::size_t>(i - 1)] - '0';
  };
  const auto water = [&](i32 t) { return t >= 1 && t <= 8; };
  i32 nwater = 0;
  for (i32 j = 1; j <= jc; ++j)
    for (i32 i = 1; i <= ic; ++i) nwater += water(type_at(i, j)) ? 1 : 0;
  Dims d;
  d.ic = ic;
  d.jc = jc;
  d.lc = nwater + 2;
  d.kc = kc;
  size_state(d);
  LA = LC - 1;
  i32 l = 1;
  for (i32 j = 1; j <= jc; ++j)
    for (i32 i = 1; i <= ic; ++i) {
      IJCT(i, j) = type_at(i, j);
      if (!water(type_at(i, j))) continue;
      ++l;
      LIJ(i, j) = l;
      IL(l) = i;
      JL(l) = j;
    }
  for (i32 m = 2; m <= LA; ++m) {
    const i32 i = IL(m), j = JL(m);
    LJPLUS(m) = j < jc && LIJ(i, j + 1) >= 2 ? LIJ(i, j + 1) : LC;
    LJMINUS(m) = j > 1 && LIJ(i, j - 1) >= 2 ? LIJ(i, j - 1) : LC;
    DXCELL(m) = dx;
    DYCELL(m) = dy;
    XLENU(m) = dx;
    YLENU(m) = dy;
    XLENV(m) = dx;
    YLENV(m) = dy;
    ROTUE(m) = ROTVN(m) = 1.0f;
    CELLFLAGB(m) = 1.0f;
  }
}

// A project folder with the run logs open and a state of the usual run settings: one day
// in 96 steps, from day 0.
class MainStepTest : public ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    numbered_grid({"999", "959", "999"});
    reset_settings();
  }
  static void reset_settings() {
    NPERIODS = 1;
    NSTEPSPERIOD = 96;
    NDTMULT = 1;
    REFPERIOD = 86400.0f;
    STARTTIME = 0.0f;
    TIMEUNITSEC = 86400.0f;
    DT = 900.0f;
    NSTEPTOTAL = 96;
    SURFPLTSW = 0;
    C72V2 = 0;
    THREADCOUNT = 1;
  }
  static void capture() { ::testing::internal::CaptureStdout(); }
  static std::string captured() { return ::testing::internal::GetCapturedStdout(); }
};

}  // namespace kova::testing
