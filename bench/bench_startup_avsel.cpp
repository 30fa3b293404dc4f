// Benchmark: seconds of the start-up's area-volume-elevation table (the order of the cells by
// bed elevation, the table rows with AVSEL.OUT and the initial water-surface elevation) for a
// synthetic grid of LA water cells with scattered beds and many equal ones, in a temporary
// project folder. Only the arrays the table reads and writes are created.
// Usage: bench_startup_avsel [cells [repeats]]   (defaults 1000000 3)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/common.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace {

using namespace kova;

void make_grid(i32 cells) {
  LA = cells + 1;
  LC = LA + 1;
  LCDIM = LC + 1;
  for (FArray<f32, 1>* a : {&BELV, &CELLAREA, &HP, &SCRL5, &HDMTAUX1, &HDMTAUX2, &CELLAUX1})
    a->allocate(LCDIM);
  CELLSWITCH.allocate(Dim(0, LCDIM));
  LBELVSORT.allocate(LCDIM);
  // Beds between -20 m and 0 m in 1 cm steps, scattered by a fixed linear congruence, so
  // that every elevation is shared by about 500 cells; a few open-boundary cells take no part.
  std::uint32_t x = 12345u;
  for (i32 l = 2; l <= LA; ++l) {
    x = x * 1664525u + 1013904223u;
    BELV(l) = -0.01f * static_cast<f32>(x % 2000u);
    CELLAREA(l) = 2500.0f;
    HP(l) = 1.0f - BELV(l) * 0.5f;
    CELLSWITCH(l) = (l % 1000 == 0) ? 0.0f : 1.0f;
  }
  WETDRY = 1;
  HDRYMIN = 0.01f;
}

}  // namespace

int main(int argc, char** argv) {
  const i32 cells = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string dir = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  if (::chdir(dir.c_str()) != 0) return 1;
  std::filesystem::create_directory("#output");
  make_grid(cells);
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    AVSEL_TABLE();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  std::printf("area-volume table of %d cells (%d taking part): %.3f s (best of %d)\n", cells,
              HDMTFLAG2, best, repeats);
  std::printf("initial water surface %.4f m, area %.1f m2, volume %.6e m3\n", HDMTPAR54, STEPPAR2,
              PUVFACA4);
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
  return 0;
}
