// Test frame of the water-quality start-up in this process: the wq-basin example's control
// and side files in a fresh project folder, with edits, a state sized for its closed basin
// (4 x 3 water cells of 100 m x 100 m, type 5, framed by type 9) with the given layers and
// class counts, the pre-scan and the start-up run in their order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "input/cards_fixture.hpp"
#include "input/input.hpp"
#include "main/child_process.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"

namespace kova::testing {

struct WqEdit {
  std::string file, from, to;
};

struct WqSetup {
  i32 kc = 2;
  i32 ntox = 0, nsed = 0, nsnd = 0;
  i32 ncbs = 0;     // south concentration boundary cells, at (2, 2), (3, 2) ...
  f32 dt = 900.0f;  // base time step [s]
  std::vector<WqEdit> edits = {};
  std::vector<std::pair<std::string, std::string>> files = {};  // further side files: name, text
  bool fixed = false;  // the control file in the fixed layout (the twin of the example's)
};

inline const char* const kWqFiles[] = {"wq3dwc.inp",  "macalgmp.inp", "kinetics.inp",
                                       "wqwcmap.inp", "wqbenmap.inp", "wqbenflx.inp",
                                       "wq3dsd.inp",  "wqrpem.inp",   "lxly.inp"};

// A project folder made current for the life of the object, with #output and the run logs.
class WqStartup {
 public:
  explicit WqStartup(const WqSetup& s) {
    new_run();
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::filesystem::create_directory("#output");
    kova_out().create();
    kovalog().create();
    for (const char* name : kWqFiles)
      write_file(name, read_file(std::string(KOVA_SOURCE_DIR) + "/examples/wq-basin/" + name));
    for (const WqEdit& e : s.edits) {
      std::string text = read_file(e.file);
      const std::size_t p = text.find(e.from);
      EXPECT_NE(p, std::string::npos) << e.file << " holds no '" << e.from << "'";
      if (p == std::string::npos) continue;
      text.replace(p, e.from.size(), e.to);
      write_file(e.file, text);
    }
    for (const auto& [name, text] : s.files) write_file(name, text);
    ISTRAN.fill(0);
    ISTRAN(GRP_WQ) = 1;
    DT = s.dt;
    NSTEPSPERIOD = 96;
    NTOX = s.ntox;
    NSED = s.nsed;
    NSND = s.nsnd;
    SCANWQ();
    size(s);
  }
  ~WqStartup() {
    kova_out().release();
    kovalog().release();
    std::filesystem::current_path(home_);
  }
  static std::string echo() { return read_file("#output/WQ3D.OUT"); }

 private:
  // The dimensions the dimensioning driver would give the basin, every array created anew.
  static void size(const WqSetup& s) {
    Dims d;
    d.ic = 6;
    d.jc = 5;
    d.lc = 14;
    d.kc = s.kc;
    d.ntox = s.ntox;
    d.nsed = s.nsed;
    d.nsnd = s.nsnd;
    size_state(d);
    NTOX = s.ntox;
    NSED = s.nsed;
    NSND = s.nsnd;
    LCDIMWQ = LCDIM;
    NCONDIM = std::max(7, 4 + NTOXDIM + NSEDDIM + NSNDDIM + NWQCONST);
    NBBSM = std::max(1, s.ncbs);
    NBBWM = NBBEM = NBBNM = 1;
    for (state::ArrayInfo* a : state::registry())
      if (a->rule.by == state::Alloc::kVarAlloc || a->rule.by == state::Alloc::kOption ||
          a->rule.by == state::Alloc::kVarInit)
        a->allocate();
    HEATSHADE.fill(1.0f);
    LA = LC - 1;
    i32 l = 1;
    for (i32 j = 1; j <= 5; ++j)
      for (i32 i = 1; i <= 6; ++i) {
        const bool water = i >= 2 && i <= 5 && j >= 2 && j <= 4;
        IJCT(i, j) = water ? 5 : 9;
        if (!water) continue;
        LIJ(i, j) = ++l;
        IL(l) = i;
        JL(l) = j;
      }
    for (i32 m = 1; m <= LC; ++m) CELLAREA(m) = 1.0e4f;
    NCBS = s.ncbs;
    for (i32 m = 1; m <= s.ncbs; ++m) {
      ICBS(m) = 1 + m;
      OBCCJ1(m) = 2;
    }
  }

  TempDir dir_;
  std::filesystem::path home_;
};

}  // namespace kova::testing
