// Benchmark: cell-steps per second of the two-time-level step (HDMT2T) on a basin of 100 x 100
// cells with a seiche, without time series and with a record at every step at 99 locations with
// every family switch on (salinity, temperature, dye, cohesive and sand classes, bed load, bed top,
// one toxic with its eight phases, and the nine hydrodynamic families: 25 files per location).
// Usage: bench_tmsr [threads [ni nj steps]]
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/common.hpp"
#include "hydro/loop_fixture.hpp"
#include "output/output.hpp"

namespace {

using namespace kova;

double run(int ni, int nj, int threads, int steps, bool series) {
  NTSLOCDIM = 99;
  NTSWLISTDIM = 1;
  NTSWINDIM = 1;
  KB = 1;
  KBDIM = 2;
  NSTDIM = 3;
  testing::BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.threads = threads;
  s.bed = [](int, int) { return -5.0f; };
  testing::LoopSetup t;
  t.nstepsperiod = 100;
  t.refperiod = 500.0f;  // DT = 5 s
  t.nperiods = steps / t.nstepsperiod + 2;
  testing::make_loop_basin(s, t);
  // A seiche from a tilted surface.
  for (i32 l = 2; l <= LA; ++l) {
    P(l) += GRAV * 0.1f * (static_cast<f32>(IL(l)) / static_cast<f32>(ni) - 0.5f);
    P1(l) = P(l);
    HP(l) = P(l) * GRAVINV - BELV(l);
    H1P(l) = HP(l);
  }
  RSQ_TOL = 1e-10f;
  if (series) {
    for (i32 l = 2; l <= LA; ++l) KBT(l) = 1;
    TSOUTOPT = 1;
    NTSLOC = 99;
    TSOUTV3 = 0;
    TSOUTV4 = 1 << 30;
    TSOUTV5 = 1;
    TSOUTV6 = 1;
    TSERTIMEUNIT = 3600.0f;
    TSVARSW(1) = 1;
    TMSRCODE(1, 1) = 0.0f;
    TMSRFLAG(1, 1) = 1e9f;
    TMSRFIRST = 1;
    HDMTV5 = 1;
    for (i32 m = 1; m <= NTSLOC; ++m) {
      TSLOC_I(m) = 1 + (m * 37) % ni;
      TSLOCI(m) = 1 + (m * 53) % nj;
      TSLOCJ(m) = 1;
      TSLOCNAME(m) = "POINT " + std::to_string(m);
      for (FArray<i32, 1>* sw :
           {&TSLOCSW1, &TSLOCSW2, &TSLOCSW3, &TSLOCSW4, &TSLOCSW5, &TSLOCSW6, &TSLOCSW7, &TSLOCSW8})
        (*sw)(m) = 1;
    }
  }
  if (series) tmsr_check_input();
  // The step of the loop, then the writer on its schedule as the loop's output stage calls it.
  // The transport groups and classes are switched on for the writer only, so that both runs
  // take the same physics and the writer finds every family on.
  const auto step = [series] {
    const i32 tsoutopt = TSOUTOPT;
    TSOUTOPT = 0;
    hdmt2t_step();
    TSOUTOPT = tsoutopt;
    if (!series || !tmsr_due(NSTEP_INCR)) return;
    for (i32 k : {1, 2, 3, 5, 6, 7}) ISTRAN(k) = 1;
    NSED = NSND = NTOX = 1;
    TMSR();
    for (i32 k : {1, 2, 3, 5, 6, 7}) ISTRAN(k) = 0;
    NSED = NSND = NTOX = 0;
  };
  hdmt2t_startup();
  for (int n = 0; n < 3; ++n) step();  // the first calls make the work arrays and files
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) step();
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return static_cast<double>(LA - 1) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int nmax = std::min(8, omp_get_max_threads());
  const int threads = argc > 1 ? std::atoi(argv[1]) : nmax;
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 50;
  // The files go into a scratch project folder.
  std::string dir = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 2;
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("#output");
  kova::kovalog().create();
  kova::kovalog().release();
  std::fflush(stdout);
  const double without = run(ni, nj, threads, steps, false);
  const double with = run(ni, nj, threads, steps, true);
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.path().extension() == ".OUT" &&
        e.path().filename().string().find("TS") != std::string::npos)
      ++files;
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  std::printf("two-time-level step (HDMT2T), %d x %d cells, %d steps, %d threads\n", ni, nj, steps,
              threads);
  std::printf("  without time series      : %12.0f cell-steps per second\n", without);
  std::printf("  99 locations, every step : %12.0f cell-steps per second (%zu files)\n", with,
              files);
  return 0;
}
