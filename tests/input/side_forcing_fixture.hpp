// Test frame of the surface-forcing side files: a fresh project folder with #output and open
// run logs, a model state sized for a small grid (one row of four water cells framed by
// land) with the series and table extents the pre-scans would have found, and helpers that
// build side-file text with its skipped header lines.
#pragma once

#include <string>

#include "input/cards_fixture.hpp"
#include "input/side_forcing.hpp"
#include "state/state.hpp"

namespace kova::testing {

// Extents the pre-scans leave for the surface-forcing files.
struct ForcingDims {
  i32 natmser = 1, natmpts = 4;
  i32 nwindser = 1, nwindpts = 6;
  i32 icemapopt = 1, icepts = 3;
  i32 nvegclassmax = 100, nvegseries = 2, nvegpts = 3;
  i32 mhktypes = 2, mhkcells = 2;
  i32 nbankpair = 2, nbankser = 2, nbankpts = 3;
  i32 npmxzone = 3, npmxlay = 2;
};

// n numbered header lines, then the body.
inline std::string with_header(int n, const std::string& body) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += "HEADER LINE " + std::to_string(k) + "\n";
  return s + body;
}

// One record for each of the n water cells: three leading integers (not the cell's), then
// the values.
inline std::string cell_records(const std::string& values, int n = 4) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += " 9 9 9 " + values + "\n";
  return s;
}

class ForcingFolder : public ProjectFolder {
 protected:
  static constexpr i32 kCells = 4;  // water cells L = 2..5 at I = 2..5, J = 2

  // The state sized and zero with every switch and series count of the surface-forcing
  // files off, the cell map of the row built, cell sizes 10 x 20 m and bed elevation -5 m.
  void size(const ForcingDims& d = {}) {
    NATMSERDIM = std::max(1, d.natmser);
    NATMPTS = d.natmpts;
    NWINDSERDIM = std::max(1, d.nwindser);
    NWINDPTS = d.nwindpts;
    ICEMAPOPT = d.icemapopt;
    NICEPTS = d.icepts;
    NVEGCLASSMAX = d.nvegclassmax;
    NVEGCLASSDIM = std::max(1, d.nvegseries);
    NVEGPTSDIM = d.nvegpts;
    MHKTYPES = d.mhktypes;
    MHKCELLCNT = d.mhkcells;
    NBANKPAIRDIM = d.nbankpair;
    NBANKSERDIM = d.nbankser;
    NBANKPTSDIM = d.nbankpts;
    NPMXZONEDIM = d.npmxzone;
    NPMXLAYDIM = d.npmxlay;
    Dims g;
    g.ic = 6;
    g.jc = 3;
    g.lc = kCells + 2;
    g.ntox = 2;
    size_state(g);
    NATMSER = 0;
    NWINDSER = 0;
    ISTRAN.fill(0);
    IGRPOPT.fill(0);
    RESTARTINMODE = 0;
    VEGOPTION = 0;
    MHKSWITCH = false;
    ICEOPT = 0;
    IBANKERO = 0;
    NVEGSER = NVEGSERPTS = 0;
    NBANKPAIR = NBANKSER = 0;
    HEATPAR80 = 0;
    LA = LC - 1;
    for (i32 l = 2; l <= LA; ++l) {
      IL(l) = l;
      JL(l) = 2;
      LIJ(l, 2) = l;
      DXCELL(l) = 10.0f;
      DYCELL(l) = 20.0f;
      BELV(l) = -5.0f;
    }
  }
  // Allocates the ice arrays as the reader of card C46A does with ice cover on.
  static void create_ice_arrays() {
    for (const char* name :
         {"ICECELL", "ICETHK", "ICEWGT", "ICESERC", "ICESERH", "ICESERT", "ICETCONV", "ICETADD",
          "ICECURC", "ICECURH", "ICECELLI", "ICEPTR", "ICENPTS"})
      state::find_array(name)->allocate();
  }
  // Runs a stopping reader in a death-test child; the stop's text must show on the console
  // and in KOVALOG.OUT, and the project folder must not change.
  void expect_stop(const std::function<void()>& read, const std::string& message) {
    const std::string before = folder_listing();
    EXPECT_EXIT(dying(read), ::testing::ExitedWithCode(1), literally(message));
    EXPECT_GE(count_in(log_text(), message), 1);
    EXPECT_EQ(folder_listing(), before);
  }
};

}  // namespace kova::testing
