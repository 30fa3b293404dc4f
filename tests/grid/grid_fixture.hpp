// Test frame of the grid side files and the cell map: a fresh project folder with open run
// logs (the control-file frame), the model state sized for a small grid, cell-type maps
// drawn as text, and the card values the grid files read set to neutral values.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "grid/grid.hpp"
#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {

// Sets the grid, layer and class dimensions as the pre-scan leaves them and creates every
// array that start-up creates, all zero.
inline void size_grid_state(i32 ic, i32 jc, i32 lc, i32 kc = 2, i32 kb = 1) {
  IC = ic;
  JC = jc;
  LC = lc;
  LA = 0;
  KC = kc;
  KB = kb;
  ICDIM = ic + 1;
  JCDIM = jc + 1;
  LCDIM = lc + 1;
  KCDIM = KCDIM2 = kc + 1;
  KBDIM = kb + 1;
  for (i32* n : {&NTOXDIM, &NSEDDIM, &NSNDDIM, &NCHANDIM, &NGCELLMPDIM, &MHKCELLCNT})
    *n = std::max<i32>(*n, 1);
  NSTDIM = std::max(3, NTOXDIM + NSEDDIM + NSNDDIM);
  NCONDIM = std::max(7, 4 + NTOXDIM + NSEDDIM + NSNDDIM);
  using state::Alloc;
  for (state::ArrayInfo* a : state::registry())
    if (a->rule.by == Alloc::kVarAlloc || a->rule.by == Alloc::kOption ||
        a->rule.by == Alloc::kVarInit)
      a->allocate();
}

// Fills a cell-type map from rows drawn north first (the top row is J = JC), one digit per
// column I; a blank is 0.
inline void draw_types(FArray<i32, 2>& map, const std::vector<std::string>& rows) {
  const i32 jc = static_cast<i32>(rows.size());
  for (i32 r = 0; r < jc; ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      map(static_cast<i32>(c) + 1, jc - r) = rows[r][c] == ' ' ? 0 : rows[r][c] - '0';
}

// Sizes the state for drawn rows (LC from the count of water cells unless given) and draws
// both type maps from them.
inline void prepare_grid(const std::vector<std::string>& rows, i32 kc = 2, i32 lc = 0, i32 kb = 1) {
  const i32 jc = static_cast<i32>(rows.size());
  i32 ic = 0, water = 0;
  for (const std::string& r : rows) {
    ic = std::max(ic, static_cast<i32>(r.size()));
    for (char c : r) water += (c >= '1' && c <= '8');
  }
  size_grid_state(ic, jc, lc > 0 ? lc : water + 2, kc, kb);
  draw_types(IJCT, rows);
  draw_types(IJCTLT, rows);
}

// The cell map of drawn rows: prepare_grid, then CELLMAP.
inline void map_grid(const std::vector<std::string>& rows, i32 kc = 2, i32 lc = 0, i32 kb = 1) {
  prepare_grid(rows, kc, lc, kb);
  ::testing::internal::CaptureStdout();
  CELLMAP();
  ::testing::internal::GetCapturedStdout();
}

class GridProject : public ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    reset_switches();
  }
  // The switches and counts of the grid files back at their start values (the state
  // outlives a test; a table of cases resets it between its rows).
  static void reset_switches() {
    for (i32* v :
         {&MAPPGOPT,  &GRIDFLAG,   &WASP_OPTION, &LXLYOPT,   &OUT3DOPT,    &NMHKCELL, &VEGOPTION,
          &DXDYOPT,   &NCHANCON,   &BEDLDFLAG,   &GWEXCHOPT, &ISWAVE,      &ISDRIFT,  &ZLJMODE,
          &MODDXDYSW, &CHANOPTION, &GWOPTION,    &MOMOPT8,   &SEDROUGHOPT, &NTOX,     &NSED,
          &NSND,      &DOCWOPT,    &POCWOPT,     &DOCBOPT,   &POCBOPT,     &IBEDLOAD})
      *v = 0;
    MHKSWITCH = false;
    SEDZLJON = false;
    ISTRAN.fill(0);
  }
  // Runs a call with the console captured; returns what it wrote.
  template <class F>
  static std::string quietly(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
  }
};

}  // namespace kova::testing
