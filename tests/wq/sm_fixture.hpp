// Test frame of the diagenesis and RPEM routines in this process: a fresh project folder, a
// state sized for a small grid of water cells (type 5, framed by type 9) with the
// water-quality dimensions the diagenesis needs, and a diagenesis control file written in
// either of its two layouts from one list of card steps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/cards_fixture.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"

namespace kova::testing {

// One step of wq3dsd.inp: a comment point, a skip point, a heading or a data line.
struct SdStep {
  char kind;  // 'C', 'S', 'H', 'D'
  std::string text;
};

// The steps of a complete file, card by card; the values of the tests' basin.
inline std::vector<SdStep> sd_steps() {
  return {
      {'H', "TITLE 1: DIAGENESIS OF THE TEST BASIN"},
      {'H', "TITLE 2"},
      {'H', "TITLE 3"},
      {'C', ""},
      {'H', "** C02 SWITCHES"},
      {'S', ""},
      {'D', "  1  0  0  0  0"},
      {'S', ""},
      {'D', "  0  0.0  10.0  1.0  0"},
      {'C', ""},
      {'H', "** C04 I J ICSMTS"},
      {'S', ""},
      {'D', "1.8E-7"},
      {'C', ""},
      {'H', "** C06 SPLITS"},
      {'S', ""},
      {'D', "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15"},
      {'S', ""},
      {'D', "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15"},
      {'S', ""},
      {'D', "0.65 0.20 0.15  0.65 0.20 0.15  0.65 0.20 0.15"},
      {'C', ""},
      {'H', "** C09 RATES"},
      {'S', ""},
      {'D', "0.035 0.0018 0.0  0.035 0.0018 0.0  0.035 0.0018 0.0"},
      {'S', ""},
      {'D', "1.10 1.15 1.17  1.10 1.15 1.17  1.10 1.15 1.17"},
      {'C', ""},
      {'H', "** C11 MIXING"},
      {'S', ""},
      {'D', "0.5 0.5 1.08 1.117 0.1 4.0 0.03 0.001 1.0"},
      {'S', ""},
      {'D', "2.0 30.0 4.0"},
      {'C', ""},
      {'H', "** C13 NITROGEN"},
      {'S', ""},
      {'D', "1.0 1.0 0.728 0.74 1.123 1.08 100.0 2.0"},
      {'C', ""},
      {'H', "** C14 SULFIDE"},
      {'S', ""},
      {'D', "100.0 100.0 0.2 0.4 1.08 4.0 0.2 1.079 1.0"},
      {'S', ""},
      {'D', "2.6667 1.0 4.33"},
      {'C', ""},
      {'H', "** C16 SILICA"},
      {'S', ""},
      {'D', "0.5 1.1 5.0E7 40.0 100.0 10.0 1.0 0.0"},
      {'C', ""},
      {'H', "** C17 INITIAL POM"},
      {'C', ""},
      {'H', "** C17 PON PON PON POP ..."},
      {'D', "1.0 2.0 3.0 0.1 0.2 0.3 10.0 20.0 30.0"},
      {'C', ""},
      {'H', "** C18 INITIAL POOLS"},
      {'D', "1.0 2.0 0.1 3.0 0.5 40.0 5.0 0.0 12.0"},
      {'C', ""},
      {'H', "** C19 ZONES"},
      {'C', ""},
      {'H', "** C19 Z HSED WBUR DDIS DPMX VNIT VDN1 VDN2 DP1PO4 SODF"},
      {'D', "  1  0.1  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0"},
      {'C', ""},
      {'H', "** C20 REFRACTORY SPLITS"},
      {'C', ""},
      {'H', "** C20 Z FNR1..3 FPR1..3 FCR1..3"},
      {'D', "  1  0.0 0.65 0.35  0.0 0.65 0.35  0.0 0.65 0.35"},
  };
}

// The file text: the plain layout, or the comment layout with two comment lines at every
// comment point and skip point (and at its start).
inline std::string sd_file(const std::vector<SdStep>& steps, bool comments) {
  std::string s = comments ? "# DIAGENESIS CONTROL FILE\nc written by the tests\n" : "";
  for (const SdStep& st : steps) {
    switch (st.kind) {
      case 'C':
        if (comments) s += "# a comment point\nC another comment\n";
        break;
      case 'S':
        s += comments ? "# a skip point\n" : "a line that is skipped\n";
        break;
      default:
        s += st.text + "\n";
    }
  }
  return s;
}

// Replaces the first data or heading line equal to `from`.
inline std::vector<SdStep> with(std::vector<SdStep> v, const std::string& from,
                                const std::string& to) {
  for (SdStep& s : v)
    if (s.text == from) {
      s.text = to;
      return v;
    }
  ADD_FAILURE() << "no step '" << from << "'";
  return v;
}

class SmTest : public ProjectFolder {
 protected:
  void SetUp() override {
    new_run();
    ProjectFolder::SetUp();
    size_grid(3, 1);
  }
  // A grid of ni x nj water cells, L = 2.. row by row, with the water-quality dimensions.
  static void size_grid(i32 ni, i32 nj, i32 kc = 2) {
    Dims d;
    d.ic = ni + 2;
    d.jc = nj + 2;
    d.lc = ni * nj + 2;
    d.kc = kc;
    LCDIMWQ = d.lc + 1;
    NWQTEMP = 60;
    NWQTEMPDIM = 60;
    WQC2V8 = 3;
    WQC2V8DIM = 3;
    NWQBEN = 3;
    NWQBENDIM = 3;
    WQC2V10 = 9;
    WQC2V10DIM = 9;
    WQC2V11DIM = 4;
    NWQTS = 4;
    NWQCONST = 23;
    NWQCONSTDIM = 23;
    size_state(d);
    LA = LC - 1;
    i32 l = 1;
    for (i32 j = 1; j <= d.jc; ++j)
      for (i32 i = 1; i <= d.ic; ++i) {
        const bool w = i >= 2 && i <= ni + 1 && j >= 2 && j <= nj + 1;
        IJCT(i, j) = w ? 5 : 9;
        if (!w) continue;
        LIJ(i, j) = ++l;
        IL(l) = i;
        JL(l) = j;
      }
    for (i32 m = 1; m <= LC; ++m) {
      WQBCMASK(m) = m >= 2 && m <= LA ? 1.0f : 0.0f;
      CELLWET(m) = b32(true);
    }
    DT = 360.0f;
    DTDAYS = DT / 86400.0f;
    DTWQACT = 0.1f;
    TIMELOOPOPT = 1;  // the two-level loop: one driver call per step
    TIMEUNITSEC = 86400.0f;
    TSERTIMEUNIT = 86400.0f;
  }
  // Writes wq3dsd.inp and reads it.
  static void read_sd(const std::vector<SdStep>& steps, bool comments = false) {
    write("wq3dsd.inp", sd_file(steps, comments));
    SMINIT();
    SMRIN1();
  }
  static std::string echo() { return slurp("#output/WQ3D.OUT"); }
};

}  // namespace kova::testing
