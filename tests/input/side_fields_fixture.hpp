// Test frame of the initial-field, bed-layer and series readers: a fresh project folder with
// open run logs, the model state created afresh for a small grid (cells 2 to LC - 1, KC
// layers, KB bed layers, a few classes), every switch the readers consult reset, and helpers
// that write a side file with its header lines and read a stop's message back.
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include "input/cards_fixture.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova::testing {

// One row of a bad-input table: what is wrong, the files and switches that set it up, and
// the message the stop must give.
struct BadInput {
  const char* what;
  std::function<void()> set_up;
  std::string message;
};

// Sizes of one test's model state.
struct Sizes {
  i32 lc = 5;  // cells 2, 3, 4 are water
  i32 kc = 2;
  i32 kb = 3;
  i32 ntox = 0, nsed = 0, nsnd = 0;
  i32 nelevser = 0, nelevpts = 1;
  i32 nflowser = 0, nflowpts = 1;
  i32 nwrser = 0, nwrpts = 1;
  i32 ngwatser = 0, ngwatpts = 1;
  i32 nconser = 1, nconpts = 1;
  i32 nctltab = 0, nstructpts = 1;
};

// "n" header lines, each a line of free text.
inline std::string header_text(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += "HEADER LINE " + std::to_string(k) + " OF THE FILE\n";
  return s;
}

class SideFields : public ProjectFolder {
 protected:
  void SetUp() override {
    ProjectFolder::SetUp();
    size(Sizes{});
  }

  // Creates the model state afresh for the sizes; every array zero, every switch off.
  static void size(const Sizes& z) {
    LC = z.lc;
    LA = z.lc - 1;
    LCDIM = z.lc + 1;
    KC = z.kc;
    KCDIM = KCDIM2 = z.kc + 1;
    KB = z.kb;
    KBDIM = z.kb + 1;
    NTOX = z.ntox;
    NSED = z.nsed;
    NSND = z.nsnd;
    NTOXDIM = std::max(1, z.ntox);
    NSEDDIM = std::max(1, z.nsed);
    NSNDDIM = std::max(1, z.nsnd);
    NSTDIM = std::max(3, NTOXDIM + NSEDDIM + NSNDDIM);
    NWQCONST = 0;
    NCONDIM = std::max(7, 4 + NTOXDIM + NSEDDIM + NSNDDIM);
    NELEVSER = z.nelevser;
    NELEVSERDIM = std::max(1, z.nelevser);
    NELEVPTS = z.nelevpts;
    NFLOWSER = z.nflowser;
    NFLOWSERDIM = std::max(1, z.nflowser);
    NFLOWPTS = z.nflowpts;
    NWRSER = z.nwrser;
    NWRSERDIM = std::max(1, z.nwrser);
    NWRPTS = z.nwrpts;
    NGWATSER = z.ngwatser;
    NGWATSERDIM = std::max(1, z.ngwatser);
    NGWATPTS = z.ngwatpts;
    NCONSERDIM = z.nconser;
    NCONSERPTS = z.nconpts;
    NCTLTAB = z.nctltab;
    NCTLTABDIM = std::max(1, z.nctltab);
    NSTRUCTPTS = NSTRUCTPTS2 = z.nstructpts;
    NSTRUCT = 0;
    GRAV = 9.81f;
    IDEBUG = false;
    RESTARTINMODE = 0;
    ISTEMPINI = 0;
    IBEDCONSOL = 0;
    GWOPTION = 0;
    ISLTMT = 0;
    BEDICOPT = 0;
    SEDZLJON = false;
    REFTEM = 0;
    for (auto* t : {&ISTRAN, &IGRPOPT, &RSTOVERRIDE}) t->fill(0);
    for (state::ArrayInfo* a : state::registry())
      if (a->rule.by == state::Alloc::kVarAlloc || a->rule.by == state::Alloc::kOption ||
          a->rule.by == state::Alloc::kVarInit)
        a->allocate();
    // INPUT's work tables, made as INPUT makes them.
    CSERMULT.allocate(NSTDIM);
    CSERADD.allocate(NSTDIM);
    QSERWORK.allocate(NFLOWPTS, KCDIM);
    for (i32 n = 1; n <= NTOX; ++n) TOXCONIDX(n) = 4 + n;
    for (i32 n = 1; n <= NSED; ++n) SEDCONIDX(n) = 4 + NTOX + n;
    for (i32 n = 1; n <= NSND; ++n) SNDCONIDX(n) = 4 + NTOX + NSED + n;
  }

  // Runs the readers with the console captured; returns what they wrote there.
  static std::string run() {
    ::testing::internal::CaptureStdout();
    read_side_fields();
    return ::testing::internal::GetCapturedStdout();
  }

  // Each row in a death-test child: the readers must stop with exit status 1 and the
  // message on the console and in KOVALOG.OUT, and the project folder must hold the same
  // entries afterwards. The state is sized afresh before each row.
  void expect_stops(const Sizes& z, std::initializer_list<BadInput> rows) {
    for (const BadInput& b : rows) {
      SCOPED_TRACE(b.what);
      for (const auto& e : fs::directory_iterator(".")) {
        if (e.path().filename() != "#output") fs::remove_all(e.path());
      }
      kovalog().create();
      size(z);
      b.set_up();
      const std::string before = folder_listing();
      EXPECT_EXIT(dying([] { read_side_fields(); }), ::testing::ExitedWithCode(1),
                  literally(b.message));
      EXPECT_GE(count_in(log_text(), b.message), 1) << log_text();
      EXPECT_EQ(folder_listing(), before);
    }
  }
};

}  // namespace kova::testing
