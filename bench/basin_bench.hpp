// The stratified coastal basin of examples/coastal-basin made at any size: ni x nj water cells
// of 1 km in a frame of land, the bed sloping across the basin from 27 m at the west coast to
// 150 m at the east coast, 16 layers, salinity and temperature with the antidiffusive
// correction and its limiter, the sea-water buoyancy, the turbulence closure, Coriolis and a
// steady wind. The control file is the example's with the grid cards changed; the side files
// are written for the size. A run is the program's start-up and its time steps in-process, in
// a scratch folder.
#pragma once

#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace kova::bench {

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Replaces the line after the one that starts with head (the values of that card).
inline bool change_card(std::string& inp, const std::string& head, const std::string& values) {
  const std::size_t h = inp.find("\n" + head + " ");
  if (h == std::string::npos) return false;
  const std::size_t a = inp.find('\n', h + 1);
  const std::size_t b = inp.find('\n', a + 1);
  if (a == std::string::npos || b == std::string::npos) return false;
  inp.replace(a + 1, b - a - 1, values);
  return true;
}

// Writes the project of an ni x nj basin into the current folder: the example's five days of
// 288 steps of 300 s, of which a benchmark runs the first few.
inline bool write_basin_project(int ni, int nj) {
  const std::filesystem::path ex =
      std::filesystem::path(KOVA_SOURCE_DIR) / "examples" / "coastal-basin";
  std::string inp = read_text(ex / "KOVA.INP");
  const int ic = ni + 2, jc = nj + 2, cells = ni * nj;
  char buf[256];
  std::snprintf(buf, sizeof buf, "   %d %d %d %d  1    1  %d     0     0   0       0  0.       0.",
                ic, jc, cells + 2, cells, cells);
  if (!change_card(inp, "C9 IC", buf)) return false;
  write_text("KOVA.INP", inp);
  write_text("WSER.INP", read_text(ex / "WSER.INP"));

  std::string map = "C CELL TYPES\nC\nC\nC\n";
  for (int j = jc; j >= 1; --j) {
    std::snprintf(buf, sizeof buf, "%3d  ", j);
    map += buf;
    for (int i = 1; i <= ic; ++i) map += (i == 1 || i == ic || j == 1 || j == jc) ? '9' : '5';
    map += '\n';
  }
  write_text("CELL.INP", map);
  write_text("CELLLT.INP", map);

  const int kc = 16;
  std::string dxdy = "C\nC\nC\nC\n", lxly = "C\nC\nC\nC\n";
  std::string salt = "C\nC\nC\nC\n  0\n", temp = salt;
  for (int j = 2; j <= nj + 1; ++j)
    for (int i = 2; i <= ni + 1; ++i) {
      const double d =
          27.0 + 123.0 * (1.0 - std::cos(3.141592653589793 * (i - 2) / std::max(ni - 1, 1))) / 2.0;
      std::snprintf(buf, sizeof buf, "%4d %4d  1000.0  1000.0 %10.4f %10.4f  0.0030\n", i, j, d,
                    -d);
      dxdy += buf;
      std::snprintf(buf, sizeof buf, "%4d %4d %10.1f %10.1f  1.0  0.0  0.0  1.0  1.0\n", i, j,
                    1000.0 * (i - 1.5), 1000.0 * (j - 1.5));
      lxly += buf;
      for (int k = 1; k <= kc; ++k) {
        const double z = -d * (1.0 - (k - 0.5) / kc);
        std::snprintf(buf, sizeof buf, k < kc ? "%.4f " : "%.4f\n",
                      14.0 + 8.0 * std::exp(z / 50.0));
        temp += buf;
        salt += k < kc ? "35.0 " : "35.0\n";
      }
    }
  write_text("DXDY.INP", dxdy);
  write_text("LXLY.INP", lxly);
  write_text("SALT.INP", salt);
  write_text("TEMP.INP", temp);
  return true;
}

// The state a run ends with, for the comparison of thread counts.
inline std::vector<f32> basin_state() {
  std::vector<f32> out(P.begin(), P.end());
  for (const FArray<f32, 2>* a : {&UVEL, &VVEL, &SAL, &TEM, &TURBQ2})
    out.insert(out.end(), a->begin(), a->end());
  return out;
}

// Starts the project in the current folder on the given threads and times its steps after the
// first few (which make the work arrays), on a team held for the run as kova holds it. Returns
// the seconds of the timed steps; cells gets the number of water cells.
inline double run_basin(int threads, int steps, std::vector<f32>& state, long& cells) {
  new_run();
  ::mkdir("#output", 0777);
  kova_out().create();
  kovalog().create();
  THREADCOUNT = threads;
  omp_set_num_threads(threads);
  double sec = 0.0;
  with_thread_team(threads, [&] {
    start_up();
    hdmt2t_startup();
    for (int n = 0; n < 3; ++n) hdmt2t_step();
    const auto t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < steps; ++n) hdmt2t_step();
    sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  });
  state = basin_state();
  cells = LA - 1;
  kova_out().release();
  kovalog().release();
  return sec;
}

// For a child process of a benchmark: runs the project in the current folder as run_basin does,
// with the run's console sent to stderr, and writes the seconds of the timed steps alone on
// stdout, for the parent to read. Returns the child's exit status.
inline int print_basin_seconds(int threads, int steps) {
  std::vector<f32> state;
  long cells = 0;
  std::fflush(stdout);
  const int out = ::dup(1);
  ::dup2(2, 1);
  const double sec = run_basin(threads, steps, state, cells);
  const std::string text = std::to_string(sec) + "\n";
  return ::write(out, text.data(), text.size()) < 0 ? 3 : 0;
}

// A scratch folder, made and entered; left and removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    dir_ = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
    ok_ = ::mkdtemp(dir_.data()) != nullptr;
    if (ok_) std::filesystem::current_path(dir_);
  }
  ~ScratchFolder() {
    if (!ok_) return;
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir_);
  }
  bool ok() const { return ok_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

}  // namespace kova::bench
