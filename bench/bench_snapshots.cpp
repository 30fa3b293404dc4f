// Benchmark: cell-steps per second of the two-time-level step on a synthetic basin of about
// 200 x 200 cells, without snapshots and with a snapshot at every step (the water column with
// salinity, the depth snapshot and the face-velocity snapshot, each opened, appended and closed
// per call), on one thread, as the snapshot writers run serially.
// Usage: bench_snapshots [ni nj steps]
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

double run(int ni, int nj, int steps, bool snapshots) {
  testing::BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.threads = 1;
  s.bed = [](int, int) { return -8.0f; };
  testing::LoopSetup t;
  t.nstepsperiod = 100;
  t.refperiod = 500.0f;  // DT = 5 s
  t.nperiods = steps / t.nstepsperiod + 2;
  testing::make_loop_basin(s, t);
  for (i32 l = 2; l <= LA; ++l) SAL(l, 1) = 30.0f;
  ISTRAN(1) = 1;
  QQCONST23 = 6.51f;
  QQMIN = 1e-8f;
  QV_WC_FLAG = snapshots ? 1 : 0;
  QV_WC_NPER = 1;
  SURFPLTOPT = 3;
  VELPLTOPT = snapshots ? 1 : 0;
  VELPLTV4 = 3;
  SURFPLTFIRST = VELPLTHFIRST = 1;
  if (snapshots) {
    // A snapshot time at every step: the table holds the day of each step and the stop entry.
    SNAPSHOT_TIMES.allocate(steps + 10);
    for (int n = 1; n <= steps + 9; ++n)
      SNAPSHOT_TIMES(n) = static_cast<f64>(n) * static_cast<f64>(DT) / 86400.0;
    NSNAPSHOTS = steps + 9;
  }
  snapshot_startup();
  if (snapshots) QVXPOUT(1);
  hdmt2t_startup();
  for (int n = 0; n < 5; ++n) hdmt2t_step();
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) hdmt2t_step();
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return static_cast<double>(LA - 1) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int ni = argc > 2 ? std::atoi(argv[1]) : 200;
  const int nj = argc > 2 ? std::atoi(argv[2]) : 200;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 50;
  std::string dir = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 2;
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("#output");
  kova::kovalog().create();
  kova::kovalog().release();
  const double without = run(ni, nj, steps, false);
  const double with = run(ni, nj, steps, true);
  const auto bytes = std::filesystem::file_size("#output/QV_WC.OUT") +
                     std::filesystem::file_size("#output/QV_WS.OUT") +
                     std::filesystem::file_size("#output/QV_VEL.OUT");
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  std::printf("two-time-level step with snapshot files, %d x %d cells, %d steps, 1 thread\n", ni,
              nj, steps);
  std::printf("  without snapshots     : %12.0f cell-steps per second\n", without);
  std::printf("  a snapshot every step : %12.0f cell-steps per second (%.2f of it), %.1f MB\n",
              with, with / without, static_cast<double>(bytes) / 1e6);
  return 0;
}
