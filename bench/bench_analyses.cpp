// Benchmark: seconds per call of the harmonic tidal analysis at 100 x 100 cells and 10
// layers (within a window, no file written), and of the two dispersion variants for 10^4
// type-5 cells at 10 layers, on one thread, as the analyses run serially.
// Usage: bench_analyses [ni nj calls]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analyses/analyses.hpp"
#include "common/common.hpp"
#include "hydro/hydro_fixture.hpp"
#include "state/state.hpp"

namespace {

using namespace kova;

void make(int ni, int nj, int htasw, int isdisp) {
  HTASW = htasw;
  ISDISP = isdisp;
  HARMSW = 0;
  NSTEPSPERIOD = 744;
  NHTADIM = 2 * NSTEPSPERIOD;
  HARMDIM = 4;
  NHARMLOCDIM = 1;
  testing::BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = 10;
  s.dt = 60.0f;
  testing::make_basin(s);
  REFPERIOD = 744 * 60.0f;
  NDTMULT = 1;
  NPERIODS = 2;
  NSTEPTOTAL = 1 << 30;  // no call ends the period
  NSTEP2PER = 1 << 30;   // nor the window
  NLASTPERSTART = 1;
  HTACOUNT = 1;
  HTAFILES = 1;
  HMINDEPTH = 1.0f;
  for (i32 k = 1; k <= KC; ++k) LAYERFRAC(k) = 0.1f;
  for (i32 k = 1; k < KC; ++k) LAYERW1(k) = 100.0f;
  for (i32 k = 2; k <= KC; ++k) LAYERW3(k) = 100.0f;
  for (i32 l = 1; l <= LC; ++l) {
    ROTUE(l) = ROTVN(l) = 1.0f;
    LCELLTYPE(l) = 5;
    for (i32 k = 1; k <= KC; ++k) {
      UVEL(l, k) = 0.1f * static_cast<f32>(k);
      VVEL(l, k) = 0.05f * static_cast<f32>(k);
      if (k <= KS) AB(l, k) = 1e-4f;
    }
  }
  for (i32 m = 1; m <= std::min<i64>(NHTADIM, HTAAUX.ubound(1)); ++m) HTAAUX(m) = HARMPAR(m) = 0.5f;
}

template <class F>
double seconds_per_call(int calls, F&& f) {
  f();
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < calls; ++n) {
    N = n + 2;
    f();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const int ni = argc > 2 ? std::atoi(argv[1]) : 100;
  const int nj = argc > 2 ? std::atoi(argv[2]) : 100;
  const int calls = argc > 3 ? std::atoi(argv[3]) : 20;
  char tmpl[] = "/tmp/kova-bench-analyses-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  std::filesystem::current_path(tmpl);
  std::filesystem::create_directory("#output");
  make(ni, nj, 1, 0);
  const double hta = seconds_per_call(calls * 10, [] { CALHTA(); });
  std::printf("CALHTA   %d x %d x 10: %.3e s per call\n", ni, nj, hta);
  make(ni, nj, 0, 2);
  const double d2 = seconds_per_call(calls, [] { CALDISP2(1); });
  std::printf("CALDISP2 %d cells x 10 layers: %.3e s per call\n", ni * nj, d2);
  make(ni, nj, 0, 3);
  const double d3 = seconds_per_call(calls, [] { CALDISP3(1); });
  std::printf("CALDISP3 %d cells x 10 layers: %.3e s per call\n", ni * nj, d3);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(tmpl);
  return 0;
}
