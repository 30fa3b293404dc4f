// A small model state for the WASP linkage writers, made afresh for each test in a fresh
// project folder with #output: a row of four water cells (I = 2 .. 5 at J = 2 of a 6 x 3 grid
// ringed by land) whose west cell is a type-8 position of the second cell map, so that three
// linkage cells (I = 3 .. 5) lie behind it with WASP_OPTION 6, 7 and 17, and four (the type-8
// cell included) with 4 and 5; KC 2 layers of fractions 0.375 (bottom) and 0.625 (top); the
// second numbering built as the cell map builds it; the control values of KOVA.WSP set; and
// period means of two one-day periods of chosen values that tell cell, layer and period apart.
#pragma once

#include <fstream>
#include <functional>
#include <string>

#include "../../hydro/hydro_test.hpp"
#include "output/linkage/wasp.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct WaspSetup {
  int wasp_option = 7;
  int kc = 2;
  int ni = 6, nj = 3;
  // Model water at (i, j); default the row I = 2 .. 5 at J = 2.
  std::function<bool(int, int)> water = [](int i, int j) { return j == 2 && i >= 2 && i <= 5; };
  // Type of (i, j) in the second cell map; default 8 at (2, 2), 5 at the other water cells and
  // 9 (land) elsewhere.
  std::function<int(int, int)> link_type = [](int i, int j) {
    if (j != 2 || i < 2 || i > 5) return 9;
    return i == 2 ? 8 : 5;
  };
  float dx = 100.0f, dy = 200.0f;
  // Time: 30 s steps, one-day averaging and reference periods, a two-day run.
  float dt = 30.0f;
  int navgint = 2880;
  int nstepsperiod = 2880;
  int nsteptotal = 5760;
};

class WaspTest : public HydroTest {
 protected:
  void make_wasp(const WaspSetup& s = {}) {
    setup_ = s;
    WASP_OPTION = s.wasp_option;  // before the arrays are made: the linkage tables are full size
    BasinSetup b;
    b.ni = s.ni;
    b.nj = s.nj;
    b.kc = s.kc;
    b.dx = s.dx;
    b.dy = s.dy;
    b.dt = s.dt;
    b.water = s.water;
    make_basin(b);
    if (s.kc == 2) {
      set_layers({0.375f, 0.625f});
    } else {
      std::vector<f32> dzc(s.kc, 1.0f / static_cast<f32>(s.kc));
      set_layers(dzc);
    }
    DZINTFB(0) = 0.0f;
    DZINTFB(KC) = 0.0f;
    for (int j = 1; j <= s.nj; ++j)
      for (int i = 1; i <= s.ni; ++i) {
        IJCT(i, j) = s.water(i, j) ? 5 : 9;
        IJCTLT(i, j) = s.link_type(i, j);
      }
    number_link_cells();
    // The type-8 cell is an open-boundary cell of the model: no vertical or bed exchange.
    for (i32 l = 2; l <= LA; ++l) {
      const bool open = IJCTLT(IL(l), JL(l)) == 8;
      FACESW1(l) = open ? 0.0f : 1.0f;
      CELLSWITCH(l) = open ? 0.0f : 1.0f;
      XCELL(l) = 1000.0f + 100.0f * static_cast<f32>(IL(l));
      YCELL(l) = 2000.0f + 200.0f * static_cast<f32>(JL(l));
      HCELLINIT(l) = 2.0f + 0.5f * static_cast<f32>(l);
      HP(l) = HCELLINIT(l);
    }
    DT = s.dt;
    NAVGINT = s.navgint;
    NSTEPSPERIOD = s.nstepsperiod;
    NSTEPTOTAL = s.nsteptotal;
    NDTMULT = 1;
    TIMEUNITSEC = 86400.0f;
    STARTTIME = 0.0f;
    DYNSTEP_FLAG = 0;
    LINKFIRST = 1;
    set_control();
  }

  // The second numbering as the cell map makes it: J outer, I inner, types 1 to 8 of the second
  // map with WASP_OPTION up to 5, types 1 to 6 above.
  static void number_link_cells() {
    const i32 top = WASP_OPTION > 5 ? 7 : 9;
    i32 lt = 2;
    for (i32 j = 1; j <= JC; ++j)
      for (i32 i = 1; i <= IC; ++i) {
        LIJLT(i, j) = 0;
        const i32 t = IJCTLT(i, j);
        if (t <= 0 || t >= top) continue;
        ILLT(lt) = i;
        JLLT(lt) = j;
        LIJLT(i, j) = lt;
        ++lt;
      }
    NLINKCELL2 = lt;
    NLINKCELL = lt - 1;
    LJMINUSLT(1) = NLINKCELL2;
    for (i32 c = 2; c <= NLINKCELL; ++c) {
      const i32 j = JLLT(c) - 1;
      const i32 south = j >= 1 ? LIJLT(ILLT(c), j) : 0;
      LJMINUSLT(c) = south > 0 ? south : NLINKCELL2;
    }
  }

  // The values of kControlText, as the start-up would have read them for the EPA variant.
  static void set_control() {
    WVOLOPT = 1;
    WBEDOPT = 0;
    WVOLSCAL = 1.0f;
    WVOLCONV = 1.0f;
    WVELMULT = 0.25f;
    WVELEXPO = 0.5f;
    WDEPMULT = 1.5f;
    WDEPEXPO = 0.75f;
    WNEXCH = 2;
    WEXSCAL = 1.5f;
    WEXCONV = 2.0f;
    WHORZEX = 1;
    WFLOWOPT = 3;
    WNFLOW = 1;
    WFLSCAL = 1.25f;
    WFLCONV = 0.5f;
    WHYDNAME = "kovahyd.hyd";
    WDOUTSW = 1;
    WDHDSW = 1;
    WDELAYPER = 0;
    WBENDEP = 0.125f;
    WVOLPAR = 0.5f;
    WBENDIFF = 0.0625f;
    WSETVEL1 = 2.5f;
    WSETVEL2 = 1.0f;
    WSETVEL3 = 0.0f;
  }

  // KOVA.WSP with the full records of the EPA variant and the values of set_control().
  static constexpr const char* kControlText =
      "RECORD 1: VOLUMES\n"
      "WVOLOPT WBEDOPT WVOLSCAL WVOLCONV WVELMULT WVELEXPO WDEPMULT WDEPEXPO\n"
      "1 0 1.0 1.0 0.25 0.5 1.5 0.75\n"
      "RECORD 2: EXCHANGES\n"
      "WNEXCH WEXSCAL WEXCONV WHORZEX\n"
      "2 1.5 2.0 1\n"
      "RECORD 3: FLOWS\n"
      "WFLOWOPT WNFLOW WFLSCAL WFLCONV WHYDNAME WDOUTSW WDHDSW WDELAYPER\n"
      "3 1 1.25 0.5 'kovahyd.hyd' 1 1 0\n"
      "RECORD 4: BED\n"
      "WBENDEP WVOLPAR WBENDIFF WSETVEL1 WSETVEL2 WSETVEL3\n"
      "0.125 0.5 0.0625 2.5 1.0 0.0\n";

  // Writes a control file into the output folder (under the name given).
  static void write_control(const std::string& text, const std::string& name = "KOVA.WSP") {
    std::ofstream f("#output/" + name, std::ios::binary);
    f << text;
  }

  // The period means of period p (1 or 2), ending at step N = p * NAVGINT: values built from
  // the cell, the layer and the period, exact in binary so that a hand-made layout prints
  // them as they are.
  static void set_period(int p) {
    N = p * NAVGINT;
    TIME_SECONDS = static_cast<f64>(N) * DT;
    const f32 fp = static_cast<f32>(p);
    for (i32 l = 2; l <= LA; ++l) {
      const f32 fl = static_cast<f32>(l);
      HLPF(l) = 1.5f + 0.5f * fl + 0.25f * fp;
      QSUMLPF(l) = 0.5f * (fl - 3.0f);
      for (i32 k = 1; k <= KC; ++k) {
        const f32 fk = static_cast<f32>(k);
        QXLPF(l, k) = 0.5f + 0.25f * fl - 0.125f * fk + 0.0625f * fp;
        QYLPF(l, k) = 0.0f;
        VVELLPF(l, k) = 0.03125f * fk;
        UVELLPF(l, k) = 0.0f;
        VMMT(l, k) = 1.0f + 0.5f * fk + 0.25f * fp;
        UMMT(l, k) = 0.5f + 0.25f * fk;
        QSUMLKLPF(l, k) = QSUMLPF(l) * LAYERFRAC(k);
        SALLPF(l, k) = 30.0f + fl + 0.5f * fk + 0.25f * fp;
        TEMLPF(l, k) = 15.0f + 0.5f * fl + 0.25f * fk + 0.125f * fp;
      }
      for (i32 k = 0; k <= KC; ++k) {
        const f32 fk = static_cast<f32>(k);
        const bool interior = k >= 1 && k <= KC - 1;
        QZLPF(l, k) = interior ? (fl - 3.5f) * 0.0009765625f * fp : 0.0f;
        UVWAVG(l, k) = interior ? 0.000244140625f : 0.0f;
        if (k >= 1) WMMT(l, k) = interior ? 0.00390625f * (fl + fk + fp) : 0.0f;
      }
    }
  }

  WaspSetup setup_;
};

}  // namespace kova::testing
