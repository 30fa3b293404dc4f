// Benchmark: cell-steps per second of the explicit momentum terms (CALEXP2T) with momentum
// advection, Coriolis and horizontal diffusion (CALHDMF) on, on a synthetic basin of about
// 200 x 200 cells with 1 and 5 layers, on 1 and N threads; also checks that both give the same
// terms. The velocities and flows are a fixed field; each step recomputes every term from them.
// Usage: bench_momentum [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/hydro/momentum_fixture.hpp"

namespace {

using namespace kova;

void make_bench_basin(int ni, int nj, int kc, int threads) {
  testing::BasinSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = kc;
  s.dx = s.dy = 100.0f;
  s.dt = 5.0f;
  s.threads = threads;
  s.eta = 0.0f;
  s.bed = [ni, nj](int i, int j) {
    const float x = static_cast<float>(i) / ni, y = (static_cast<float>(j) - 0.5f * nj) / nj;
    return -(4.0f + 16.0f * (1.0f - x) * (1.0f - 2.0f * y * y));
  };
  // An island in the middle, so that walls and corners appear inside the domain.
  s.water = [ni, nj](int i, int j) {
    return !(i > ni / 3 && i < ni / 2 && j > nj / 3 && j < nj / 2);
  };
  testing::momentum_basin(s);
  testing::random_flow(17);
  MOMSRCLOG = true;
  for (i32 l = 2; l <= LA; ++l) EXPTERMG(l) = 1e-4f;
  HDIFFOPT = 1;
  HVISC0 = 1.0f;
  HVISCCOEF = 0.2f;
  NWINDSER = 1;
  for (i32 l = 2; l <= LA; ++l) WINDSTRY(l) = 1e-4f;
}

double run(int ni, int nj, int kc, int threads, int steps, std::vector<f32>& out) {
  make_bench_basin(ni, nj, kc, threads);
  for (int n = 0; n < 3; ++n) {  // the first calls make the work arrays
    CALHDMF();
    CALEXP2T();
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) {
    CALHDMF();
    CALEXP2T();
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.assign(MOMFX.begin(), MOMFX.end());
  out.insert(out.end(), EXPTERMD.begin(), EXPTERMD.end());
  out.insert(out.end(), WTEMP.begin(), WTEMP.end());
  return static_cast<double>(LA - 1) * steps / sec;
}

}  // namespace

int main(int argc, char** argv) {
  const int nmax = std::min(8, omp_get_max_threads());
  const int threads = argc > 1 ? std::atoi(argv[1]) : nmax;
  const int ni = argc > 3 ? std::atoi(argv[2]) : 200;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 200;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 100;
  bool same = true;
  for (int kc : {1, 5}) {
    std::vector<f32> t1, tn;
    const double r1 = run(ni, nj, kc, 1, steps, t1);
    const double rn = run(ni, nj, kc, threads, steps, tn);
    std::printf("momentum terms (CALEXP2T + CALHDMF), %d x %d cells, KC = %d, %d steps\n", ni, nj,
                kc, steps);
    std::printf("  1 thread : %12.0f cell-steps per second\n", r1);
    std::printf("  %d threads: %12.0f cell-steps per second (speed-up %.2f)\n", threads, rn,
                rn / r1);
    std::printf("  terms of 1 and %d threads %s\n", threads, t1 == tn ? "bit-identical" : "DIFFER");
    same = same && t1 == tn;
  }
  return same ? 0 : 1;
}
