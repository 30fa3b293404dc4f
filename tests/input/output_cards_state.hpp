// Model state for the tests of cards C46 to C90: the counts of the earlier cards and the
// dimensions the pre-scan derives, with every start-up array created again, zero, and
// the class-to-constituent maps of card C22 filled.
#pragma once

#include <algorithm>

#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct OutputDims {
  i32 lc = 12, kc = 3;
  i32 ntox = 2, nsed = 2, nsnd = 2;
  i32 ncbs = 2, ncbw = 2, ncbe = 2, ncbn = 2;
  i32 nc66a = 3, nc67 = 2;
  i32 nharmloc = 2, ntsloc = 2, ntssets = 2, ntswin = 2, nvsfppar = 2, nvsfp = 3;
  i32 niceser_pts = 1;
};

inline void size_output_state(const OutputDims& d = OutputDims{}) {
  const auto at_least_1 = [](i32 n) { return std::max<i32>(1, n); };
  IC = JC = 5;
  ICDIM = JCDIM = 6;
  LC = d.lc;
  LCDIM = d.lc + 1;
  KC = d.kc;
  KCDIM = KCDIM2 = d.kc + 1;
  KBDIM = 1;
  NTOX = d.ntox;
  NSED = d.nsed;
  NSND = d.nsnd;
  NTOXDIM = at_least_1(d.ntox);
  NSEDDIM = at_least_1(d.nsed);
  NSNDDIM = at_least_1(d.nsnd);
  NSTDIM = std::max(3, NTOXDIM + NSEDDIM + NSNDDIM);
  NCONDIM = std::max(7, 4 + NTOXDIM + NSEDDIM + NSNDDIM);
  NBBSM = at_least_1(d.ncbs);
  NBBWM = at_least_1(d.ncbw);
  NBBEM = at_least_1(d.ncbe);
  NBBNM = at_least_1(d.ncbn);
  NC66ADIM = d.nc66a;
  NC67DIM = at_least_1(d.nc67);
  NHARMLOCDIM = at_least_1(d.nharmloc);
  NTSLOCDIM = at_least_1(d.ntsloc);
  NTSWLISTDIM = at_least_1(d.ntssets);
  NTSWINDIM = at_least_1(d.ntswin);
  VSFPDIM = at_least_1(d.nvsfppar);
  VSFPPTDIM = at_least_1(d.nvsfp);
  NICEPTS = d.niceser_pts;
  using state::Alloc;
  for (state::ArrayInfo* a : state::registry())
    if (a->rule.by == Alloc::kVarAlloc || a->rule.by == Alloc::kOption ||
        a->rule.by == Alloc::kVarInit)
      a->allocate();
  for (i32 k = 1; k <= NTOX; ++k) TOXCONIDX(k) = 4 + k;
  for (i32 k = 1; k <= NSED; ++k) SEDCONIDX(k) = 4 + NTOX + k;
  for (i32 k = 1; k <= NSND; ++k) SNDCONIDX(k) = 4 + NTOX + NSED + k;
}

// A project folder with the state sized for the output cards.
class OutputCards : public ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    size_output_state();
  }
};

}  // namespace kova::testing
