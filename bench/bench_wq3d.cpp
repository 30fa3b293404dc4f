// Benchmark: cell-steps per second of the water-quality driver (WQ3D: inputs, transport, the
// start-of-step copies every kinetic step) and of the binary writer's gathering pass
// (WWQTSBIN) on a closed basin of 100 x 100 cells and 10 layers with a steady layered
// circulation and 22 constituents, on 1 and N threads; also checks that both give the same
// fields. The kinetics are a separate sub-model and not part of this count.
// Usage: bench_wq3d [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/transport/heat_fixture.hpp"
#include "wq/wq.hpp"

namespace {

using namespace kova;

struct Rates {
  double driver = 0.0, writer = 0.0;
};

Rates run(int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  testing::HeatSetup h;
  h.ni = ni;
  h.nj = nj;
  h.kc = 10;
  h.threads = threads;
  h.nwq = 22;
  testing::make_heat_basin(h);
  NWQTSM = 1;
  NWQTEMPDIM = 1;
  for (const char* name :
       {"WQCONCOLD",   "WQCONCSTART", "WQATMLOAD", "WQPSLOAD", "WQCONCB", "DOTRANSACC",
        "DOTRANSACC2", "WQTTAB14",    "WQTTAB15",  "WQVSUM",   "WQVMIN",  "WQVMAX",
        "SALSUM",      "SALMIN",      "SALMAX",    "TEMSUM",   "TEMMIN",  "TEMMAX",
        "TSSSUM",      "TSSMIN",      "TSSMAX",    "KETSUM",   "KETMIN",  "KETMAX",
        "TOCSUM",      "TOCMIN",      "TOCMAX",    "POCSUM",   "POCMIN",  "POCMAX",
        "TNNSUM",      "TNNMIN",      "TNNMAX",    "PONSUM",   "PONMIN",  "PONMAX",
        "TPPSUM",      "TPPMIN",      "TPPMAX",    "POPSUM",   "POPMIN",  "POPMAX",
        "SADSUM",      "SADMIN",      "SADMAX",    "MACSUM",   "MACMIN",  "MACMAX",
        "P4DSUM",      "SITSUM",      "BODSUM",    "WQLAYK1",  "LWQTS",   "IWQKA",
        "KRO",         "KDC",         "KCD",       "WQKPAR2",  "WQKPAR3", "WQKPAR4",
        "SEDCONC0",    "SALDIU",      "TEMDIU",    "DOSDIU",   "DOODIU",  "SODDIU",
        "RKADIU",      "DEPDIU",      "CYADIU",    "DIADIU",   "GRNDIU",  "MACDIU",
        "PRODIU",      "RESDIU"})
    state::find_array(name)->allocate();
  ISTRAN(2) = 0;
  ISTRAN(8) = 1;
  IWQKINOPT = 1;
  IWQACT.fill(0);
  for (i32 nw = 1; nw <= 21; ++nw) IWQACT(nw) = 1;
  MACALGIDX = 0;
  NWQTEMP = 0;
  IWQSOLAR = 0;
  IWQTS = 1;
  LWQTS(1) = 2;
  WQTSBEG = 0.0f;
  WQTSEND = 100.0f;
  WQTSINTV = 100.0f;  // no snapshot inside the benchmark: the gathering pass alone
  for (i32 z = 1; z <= NWQZDIM; ++z) IWQKA(z) = 1;
  WQZONEMAP.fill(1);
  DTWQ = DT / 86400.0f;
  TIMELOOPOPT = 1;
  TSERTIMEUNIT = TIMEUNITSEC = 86400.0f;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 nw = 1; nw <= 22; ++nw)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, nw) = u(rng);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) AB(l, k) = 1e-4f;
  testing::FlowDriver flows(7, 0.3f, 0.0f, 1.0f);
  flows.step(1, 2);
  for (i32 l = 2; l <= LA; ++l) HWQSTEP(l) = HP(l);
  WQZERO();
  const auto step = [](i32 n) {
    N = n;
    TIME_SECONDS = static_cast<f64>(N) * DT;
    TIMEDAY = TIME_SECONDS / 86400.0;
    WQ3D(2, 1);
  };
  for (int n = 1; n <= 3; ++n) step(n);  // the first calls make the work lists
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 4; n < 4 + steps; ++n) step(n);
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto t1 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) WWQTSBIN();
  const double wsec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  out.assign(WQCONC.begin(), WQCONC.end());
  out.insert(out.end(), WQVSUM.begin(), WQVSUM.end());
  const double cells = static_cast<double>(LA - 1) * KC * steps;
  return {cells / sec, cells / wsec};
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 20;
  std::vector<f32> f1, fn;
  const Rates r1 = run(ni, nj, 1, steps, f1);
  const Rates rn = run(ni, nj, threads, steps, fn);
  std::printf(
      "water-quality driver (WQ3D) and writer (WWQTSBIN), %d x %d cells x 10 layers, "
      "22 constituents, %d steps\n",
      ni, nj, steps);
  std::printf("  driver  1 thread : %12.0f cell-layer-steps per second\n", r1.driver);
  std::printf("  driver  %d threads: %12.0f cell-layer-steps per second (speed-up %.2f)\n", threads,
              rn.driver, rn.driver / r1.driver);
  std::printf("  writer  (serial)  : %12.0f cell-layer-steps per second\n", r1.writer);
  std::printf("  fields of 1 and %d threads %s\n", threads, f1 == fn ? "bit-identical" : "DIFFER");
  return f1 == fn ? 0 : 1;
}
