// Test frame of the restart files: a water body drawn as text and started up (initial state
// and face switches), a model state filled with distinct exactly representable values, the
// snapshot files read back, "restart.inp" written from text, and the group, boundary and
// channel counts of a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grid/grid.hpp"
#include "grid/startup_fixture.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova::testing {

// A value of array number a at cell l and layer (or interface) k: distinct for every array,
// cell and layer, and exact in 32 bits and in 8 significant digits.
inline f32 pattern(int a, i32 l, i32 k) {
  return static_cast<f32>(a * 1000 + l * 10) + 0.25f * static_cast<f32>(k);
}

// Counts and switches of a restart test beyond the drawn basin.
struct RestartSetup {
  std::vector<std::string> rows = {"99999", "95559", "99999"};  // three cells in a row
  i32 kc = 3;
  Lists lists;
  i32 ncb = 0;        // concentration open-boundary cells on each side
  i32 nchancon = 0;   // subgrid-channel links
  i32 gwexchopt = 0;  // groundwater exchange
};

class RestartTest : public StartupTest {
 protected:
  // Draws and starts up the basin, then sets the counts the restart files read: every group
  // switch 0, the boundary cells, channel links and groundwater switch of the setup, the step
  // counter 200 of a run with DT = 10 s from time 0 in seconds.
  void make(const RestartSetup& s) {
    Lists n = s.lists;
    n.ncbs = n.ncbw = n.ncbe = n.ncbn = s.ncb;
    n.nchan = s.nchancon;
    draw_basin(s.rows, s.kc, 100.0f, 100.0f, 5.0f, -5.0f, n);
    quietly([] { run_startup(); });
    IGRPRSTOUT.fill(0);
    RSTOVERRIDE.fill(0);
    ISTRAN.fill(0);
    for (i32 nt = 1; nt <= NTOXDIM; ++nt) TOXCONIDX(nt) = 4 + nt;
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) SEDCONIDX(ns) = 4 + NTOX + ns;
    for (i32 nx = 1; nx <= NSNDDIM; ++nx) SNDCONIDX(nx) = 4 + NTOX + NSED + nx;
    NCBS = NCBW = NCBE = NCBN = s.ncb;
    NCHANCON = s.nchancon;
    GWEXCHOPT = s.gwexchopt;
    N = 200;
    DT = 10.0f;
    TIMEUNITSEC = 1.0f;
    STARTTIME = 0.0f;
    TIMEDAY = 0.0;
    DYNSTEP_FLAG = 0;
    RESTARTINMODE = 1;
    RESTARTOUTMODE = 1;
    TIMELOOPOPT = 0;  // each level's vertical velocity on its own (the three-time-level loop)
    WETDRY = 0;
    ISWAVE = 0;
    CONCOPT66A = 0;
    SEDTOXDIAG = 0;
    NSTEPTOTAL = 1000;
  }

  // Every field a snapshot holds set from pattern(): depths, flows, velocities, turbulence,
  // constituents, bed, boundary memory (outflow steps 199 - 10 x side - k - 100 x nc, before the
  // step counter 200), volume sources, channel flows and groundwater terms. Beds at -5 - 0.5 l m.
  static void fill_state() {
    const i32 kb = std::min(KB, KBDIM);
    for (i32 l = 2; l <= LA; ++l) {
      HP(l) = pattern(1, l, 0);
      H1P(l) = pattern(2, l, 0);
      HWQSTEP(l) = pattern(3, l, 0);
      HWQSTEP0(l) = pattern(4, l, 0);
      BELV(l) = -5.0f - 0.5f * static_cast<f32>(l);
      QXEXT(l) = pattern(5, l, 0);
      QXEXT1(l) = pattern(6, l, 0);
      QYEXT(l) = pattern(7, l, 0);
      QYEXT1(l) = pattern(8, l, 0);
      for (i32 k = 1; k <= KC; ++k) {
        UVEL(l, k) = pattern(9, l, k);
        UVEL1(l, k) = pattern(10, l, k);
        VVEL(l, k) = pattern(11, l, k);
        VVEL1(l, k) = pattern(12, l, k);
        SAL(l, k) = pattern(18, l, k);
        SAL1(l, k) = pattern(19, l, k);
        TEM(l, k) = pattern(32, l, k);
        TEM1(l, k) = pattern(33, l, k);
        DYE(l, k) = pattern(34, l, k);
        DYE1(l, k) = pattern(35, l, k);
        SFL(l, k) = pattern(37, l, k);
        SFL1(l, k) = pattern(38, l, k);
        QSUMLK(l, k) = pattern(29, l, k);
        for (i32 n = 1; n <= NSEDDIM; ++n) {
          SED(l, k, n) = pattern(21, l, k) + 100.0f * static_cast<f32>(n - 1);
          SED1(l, k, n) = pattern(23, l, k) + 100.0f * static_cast<f32>(n - 1);
        }
        for (i32 n = 1; n <= NSNDDIM; ++n) {
          SND(l, k, n) = pattern(41, l, k) + 100.0f * static_cast<f32>(n - 1);
          SND1(l, k, n) = pattern(42, l, k) + 100.0f * static_cast<f32>(n - 1);
        }
        for (i32 n = 1; n <= NTOXDIM; ++n) {
          TOX(l, k, n) = pattern(43, l, k) + 100.0f * static_cast<f32>(n - 1);
          TOX1(l, k, n) = pattern(44, l, k) + 100.0f * static_cast<f32>(n - 1);
        }
      }
      for (i32 k = 0; k <= KC; ++k) {
        TURBQ2(l, k) = pattern(13, l, k);
        TURBQ2P(l, k) = pattern(14, l, k);
        TURBQ2L(l, k) = pattern(15, l, k);
        TURBQ2LP(l, k) = pattern(16, l, k);
        QQLOWER(l, k) = pattern(17, l, k);
      }
      for (i32 k = 1; k <= kb; ++k) {
        for (i32 n = 1; n <= NSEDDIM; ++n) {
          SEDB(l, k, n) = pattern(20, l, k) + 100.0f * static_cast<f32>(n - 1);
          SEDB1(l, k, n) = pattern(22, l, k) + 100.0f * static_cast<f32>(n - 1);
        }
        for (i32 n = 1; n <= NSNDDIM; ++n) {
          SNDB(l, k, n) = pattern(45, l, k) + 100.0f * static_cast<f32>(n - 1);
          SNDB1(l, k, n) = pattern(46, l, k) + 100.0f * static_cast<f32>(n - 1);
        }
        for (i32 n = 1; n <= NTOXDIM; ++n) {
          TOXB(l, k, n) = pattern(47, l, k) + 100.0f * static_cast<f32>(n - 1);
          TOXB1(l, k, n) = pattern(48, l, k) + 100.0f * static_cast<f32>(n - 1);
        }
        HBED(l, k) = pattern(24, l, k);
        HBED1(l, k) = pattern(25, l, k);
        VRDBED(l, k) = pattern(26, l, k);
        VRDBED1(l, k) = pattern(27, l, k);
      }
      SFLAUX(l) = pattern(36, l, 0);
      QSUMCELL(l) = pattern(28, l, 0);
      PSURFAUX(l) = pattern(30, l, 0);
      PSURFAUX2(l) = pattern(31, l, 0);
    }
    for (int side = 1; side <= 4; ++side) {
      FArray<i32, 3>& steps = side == 1   ? OBCNLOS1
                              : side == 2 ? OBCNLOS2
                              : side == 3 ? OBCNLOS3
                                          : OBCNLOS4;
      FArray<f32, 3>& concs = side == 1   ? OBCCLOS1
                              : side == 2 ? OBCCLOS2
                              : side == 3 ? OBCCLOS3
                                          : OBCCLOS4;
      for (i32 m = 1; m <= steps.ubound(1); ++m)
        for (i32 k = 1; k <= KC; ++k)
          for (i32 nc = 1; nc <= NCONDIM; ++nc) {
            steps(m, k, nc) = 199 - (10 * side + k + 100 * nc + 1000 * (m - 1));
            concs(m, k, nc) = pattern(49 + side, nc, k) + 500.0f * static_cast<f32>(m - 1);
          }
    }
    for (i32 n = 1; n <= NCHANCON; ++n) {
      CHAN_V3(n) = 2;
      CHANJ1(n) = 2;
      CHAN_V2(n) = 3;
      CHANJ2(n) = 2;
      CHAN_V1(n) = 4;
      CHANJ3(n) = 2;
      CHANFLOWB(n) = 1.25f * static_cast<f32>(n);
      CHANFLOWA(n) = -2.5f * static_cast<f32>(n);
    }
  }

  static std::string out_file(const std::string& name) { return slurp("#output/" + name); }
  // Copies a snapshot of the output folder to the project folder under another name.
  static void copy_to_project(const std::string& from, const std::string& to) {
    std::filesystem::copy_file("#output/" + from, to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The lines of a text.
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t b = 0;
    while (b < text.size()) {
      std::size_t e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      out.push_back(text.substr(b, e - b));
      b = e + 1;
    }
    return out;
  }
  static std::string join(const std::vector<std::string>& lines, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && i < lines.size(); ++i) s += lines[i] + "\n";
    return s;
  }
};

}  // namespace kova::testing
