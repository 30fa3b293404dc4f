// Benchmark: cell-toxic steps per second of the toxic water-column step CALTOX and the bed
// toxic step CALTOXB on 100 x 100 cells, 10 water layers, 5 bed layers, 2 toxics and 4
// sediment classes (2 cohesive, 2 sand) with settling, erosion, bed load and pore-water flow.
// Both run serially; the run is repeated to check that the results do not change.
// Usage: bench_caltox [ni nj steps]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/transport/transport_fixture.hpp"
#include "toxics/toxics.hpp"

namespace {

using namespace kova;

struct Rates {
  double caltox, caltoxb;  // cell-toxic steps per second
};

Rates run(int ni, int nj, int steps, std::vector<f32>& out) {
  testing::TransportSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = 10;
  s.kb = 5;
  s.ntox = 2;
  s.nsed = 2;
  s.nsnd = 2;
  s.depth = 5.0f;
  NSTDIM = 6;
  testing::make_transport_basin(s);
  ISTRAN(GRP_TOX) = ISTRAN(GRP_SED) = ISTRAN(GRP_SND) = 1;
  DTSTEP = 300.0f;
  DTSTEPINV = 1.0f / DTSTEP;
  WSEDPAR2 = 1.0f;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 nt = 1; nt <= 2; ++nt) {
    for (i32 ns = 1; ns <= 4; ++ns) {
      TOXKPWC(ns, nt) = 1e-4f * static_cast<f32>(ns);
      TOXKPBED(ns, nt) = 1e-4f * static_cast<f32>(ns);
    }
    TOXBPAR3(nt) = 1e-9f;
    TOXBPAR2(nt) = 1e-7f;
    TOXCARDC(nt) = 1e-9f;
    TOXBPAR1(nt) = 0.05f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 5;
    for (i32 k = 1; k <= KB; ++k) {
      HBED(l, k) = 0.02f + 0.02f * u(rng);
      PORBED(l, k) = 0.4f + 0.2f * u(rng);
      for (i32 ns = 1; ns <= 2; ++ns) SEDB(l, k, ns) = 5000.0f * u(rng);
      for (i32 nx = 1; nx <= 2; ++nx) SNDB(l, k, nx) = 10000.0f * u(rng);
      for (i32 nt = 1; nt <= 2; ++nt) TOXB(l, k, nt) = 100.0f * u(rng);
    }
    for (i32 k = 0; k <= KB; ++k) BEDLAYE(l, k) = 1e-7f * (u(rng) - 0.5f);
    for (i32 k = 1; k <= KC; ++k) {
      for (i32 ns = 1; ns <= 2; ++ns) SED(l, k, ns) = 20.0f * u(rng);
      for (i32 nx = 1; nx <= 2; ++nx) SND(l, k, nx) = 5.0f * u(rng);
      for (i32 nt = 1; nt <= 2; ++nt) TOX(l, k, nt) = 10.0f * u(rng);
    }
    for (i32 k = 0; k <= KC - 1; ++k) {
      for (i32 ns = 1; ns <= 2; ++ns)
        SEDFLUXK(l, k, ns) = k == 0 ? 0.002f * (u(rng) - 0.5f) : -0.001f * u(rng);
      for (i32 nx = 1; nx <= 2; ++nx)
        SNDFLUXZ(l, k, nx) = k == 0 ? 0.01f * (u(rng) - 0.5f) : -0.005f * u(rng);
    }
    for (i32 nx = 1; nx <= 2; ++nx) {
      SNDBLFLUXY(l, nx) = 0.5f * (u(rng) - 0.5f);
      SNDBLFLUXX(l, nx) = 0.5f * (u(rng) - 0.5f);
    }
  }
  // First calls outside the timing make the work arrays.
  CALTOX();
  CALTOXB();
  double ttox = 0.0, ttoxb = 0.0;
  for (int n = 0; n < steps; ++n) {
    const auto t0 = std::chrono::steady_clock::now();
    CALTOX();
    const auto t1 = std::chrono::steady_clock::now();
    CALTOXB();
    const auto t2 = std::chrono::steady_clock::now();
    ttox += std::chrono::duration<double>(t1 - t0).count();
    ttoxb += std::chrono::duration<double>(t2 - t1).count();
  }
  out.assign(TOX.begin(), TOX.end());
  out.insert(out.end(), TOXB.begin(), TOXB.end());
  out.insert(out.end(), TOXBFPART.begin(), TOXBFPART.end());
  const double cells = static_cast<double>(LA - 1) * NTOX * steps;
  return Rates{cells / ttox, cells / ttoxb};
}

}  // namespace

int main(int argc, char** argv) {
  const int ni = argc > 2 ? std::atoi(argv[1]) : 100;
  const int nj = argc > 2 ? std::atoi(argv[2]) : 100;
  const int steps = argc > 3 ? std::atoi(argv[3]) : 20;
  std::vector<f32> a, b;
  const Rates r = run(ni, nj, steps, a);
  run(ni, nj, steps, b);
  std::printf("CALTOX and CALTOXB, %d x %d cells x 10 layers, 5 bed layers, 2 toxics, 4 classes\n",
              ni, nj);
  std::printf("  CALTOX  %12.0f cell-toxic steps per second\n", r.caltox);
  std::printf("  CALTOXB %12.0f cell-toxic steps per second\n", r.caltoxb);
  std::printf("  repeated run %s\n", a == b ? "bit-identical" : "DIFFERS");
  return a == b ? 0 : 1;
}
