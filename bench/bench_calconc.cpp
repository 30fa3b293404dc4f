// Benchmark: cell-steps per second of the constituent transport step (CALCONC) on a closed
// basin of 100 x 100 cells and 10 layers with a steady layered circulation, salinity,
// temperature and dye plus six sediment and toxic classes (two groups with the limited
// corrective pass), on 1 and N threads. The sediment step runs inside every transport step as
// in a project: two cohesive classes (constant settling, erosion above a critical stress,
// deposition below one), two sand classes (settling, equilibrium resuspension, bed load of the
// Meyer-Peter and Mueller form) and two toxics partitioned on all four, over one bed layer of
// constant porosity under the bed stress of the bottom-layer current. Checks that both thread
// counts give the same water and bed bit for bit, and that no field holds a NaN or an
// infinity; either failure makes the exit status 1.
// Usage: bench_calconc [threads [ni nj steps]]
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../tests/transport/transport_fixture.hpp"
#include "common/sediment_formulas.hpp"

namespace {

using namespace kova;

// The fields the run leaves, one after the other, with their names for the report.
struct Fields {
  std::vector<f32> values;
  std::vector<std::pair<std::string, size_t>> parts;  // name and first index
  template <class A>
  void add(const char* name, const A& a) {
    parts.emplace_back(name, values.size());
    values.insert(values.end(), a.begin(), a.end());
  }
};

// Cohesive and sand classes, toxics and their bed as the cards and the bed start-up of a
// project with these settings would leave them.
void sediment_settings() {
  NTIMELEVEL = 2;  // as the two-level loop sets them before its transport step
  TWOLEVEL_ARG = 1;
  NSEDSTEP = 1;
  QQCONST23 = std::pow(16.6f, 2.0f / 3.0f);
  SEDC13V1 = 0.4f;
  WAVEC14A1 = 2.5e-5;
  C37PAR5 = 0.4f;  // bed porosity
  BEDSCAL3C = C37PAR5 / (1.0f - C37PAR5);
  C37PAR6 = C37PAR7 = 5000.0f;  // certain deposition only above 5000 g/m3
  IBEDCONSOL = 0;
  ICOHSET = 0;
  ICOHERO(1) = 0;
  SEDCLASSOPT(1) = 0;
  IBEDLOAD = 1;
  BEDLOADOPT = 0;
  const f32 e0 = BEDSCAL3C;
  for (i32 c = 1; c <= NSED + NSND; ++c) {
    SEDCLASSP1(c) = 2.65f;
    SEDCLASPA(c) = 1.0f / 2.65e6f;
    SEDCLASSP2(c) = e0;
  }
  for (i32 ns = 1; ns <= NSED; ++ns) {
    SEDCLSP4(ns) = 1e-5f * static_cast<f32>(ns);  // settling velocity [m/s]
    SEDCLASSP3(ns) = 1e-4f;                       // critical stress of erosion [m2/s2]
    SEDCLASSP7(ns) = 5e-5f;                       // critical stress of deposition [m2/s2]
    SEDCLSINI(ns) = 1e-3f;                        // surface erosion rate [g/m2/s]
    SEDCLASSP5(ns) = 1.0f;
  }
  const f32 dsand[2] = {1.2e-4f, 2.5e-4f};
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const i32 c = NSED + nx;
    SEDCLASPC(c) = dsand[(nx - 1) % 2];
    SEDCLSP4(c) = SETSTVEL(SEDCLASPC(c), SEDCLASSP1(c));
    SNDCLASSP1(c) = 0.047f;
    f32 dstar = 0.0f, ustar = 0.0f;
    SETSHLD(SEDCLASSP3(c), SNDCLASSP1(c), SEDCLASPC(c), SEDCLASSP1(c), dstar, ustar);
    SEDCLASSP4(c) = SEDCLASSP3(c);
    SNDC42V1(c) = 1;  // reference concentration of the mixture, height 0.05 of the depth
    SNDC42V5(c) = 1;  // against the class's critical Shields parameter
    SNDC42V2(c) = 0;  // general bed-load formula: 8 (theta - theta_c)^1.5
    BLCARD8(nx) = 8.0f;
    BLCARD2(nx) = 1.5f;
    BLCARD4(nx) = 1.0f;
    BLCARD5(nx) = 1.0f;
  }
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    for (i32 c = 1; c <= NSED + NSND; ++c) {
      TOXKPWC(c, nt) = 1e-4f * static_cast<f32>(c);  // [m3/g]
      TOXKPBED(c, nt) = 1e-4f * static_cast<f32>(c);
    }
    TOXBPAR3(nt) = 1e-9f;
    TOXBPAR2(nt) = 1e-7f;
    TOXCARDC(nt) = 1e-9f;
    TOXBPAR1(nt) = 0.05f;
  }
}

// One bed layer of thickness h at the bed porosity, its solids shared among the classes, the
// cohesive erosion properties of the bed start-up with constant values.
void make_bed(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const f32 e = BEDSCAL3C, h = 0.1f;
  const f32 solids = h / (1.0f + e);  // [m3/m2]
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 1;
    HBED(l, 1) = HBED1(l, 1) = h;
    VRDBED(l, 1) = VRDBED1(l, 1) = e;
    PORBED(l, 1) = PORBED1(l, 1) = C37PAR5;
    f32 mass = 0.0f;
    const f32 coh = 0.2f + 0.2f * u(rng);  // cohesive share of the solids
    for (i32 ns = 1; ns <= NSED; ++ns) {
      const f32 m = coh / static_cast<f32>(NSED) * solids / SEDCLASPA(ns);
      SEDB(l, 1, ns) = SEDB1(l, 1, ns) = m;
      mass += m;
    }
    for (i32 nx = 1; nx <= NSND; ++nx) {
      const f32 m = (1.0f - coh) / static_cast<f32>(NSND) * solids / SEDCLASPA(NSED + nx);
      SNDB(l, 1, nx) = SNDB1(l, 1, nx) = m;
      mass += m;
    }
    BDENBED(l, 1) = BDENBED1(l, 1) = 1000.0f * PORBED(l, 1) + 0.001f * mass / h;
    for (i32 nt = 1; nt <= NTOX; ++nt) TOXB(l, 1, nt) = TOXB1(l, 1, nt) = 100.0f * u(rng);
    ERATESURF(l, 1) = SEDCLSINI(1);
    TAUCRSURF(l, 1) = SEDCLASSP3(1);
    ERATEMASS(l, 1) = 0.0f;
    TAUCRMASS(l, 1) = 1.0e6f;
  }
}

// The near-bed current of the bottom layer's flows at the faces and the bed stress of a drag
// coefficient 0.003, as the turbulence closure would give them.
void bed_current() {
  for (i32 l = 1; l <= LC; ++l) {
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    BEDCHG1(l) = BEDCHG2(l) = BEDCHG3(l) = BEDCHG4(l) = 1.0f;
    CELLFLAGB(l) = 1.0f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    // A layer flow is speed x face width x depth.
    UVEL(l, 1) = QXTRAN(l, 1) / (DYCELL(l) * HP(l));
    VVEL(l, 1) = QYTRAN(l, 1) / (DXCELL(l) * HP(l));
  }
  for (i32 l = 2; l <= LA; ++l) {
    const f32 ub = 0.5f * (UVEL(l, 1) + UVEL(l + 1, 1));
    const f32 vb = 0.5f * (VVEL(l, 1) + VVEL(LJPLUS(l), 1));
    TURBQ2(l, 0) = QQCONST23 * 3e-3f * (ub * ub + vb * vb);
  }
}

double run(int ni, int nj, int threads, int steps, Fields& out) {
  testing::TransportSetup s;
  s.ni = ni;
  s.nj = nj;
  s.kc = 10;
  s.threads = threads;
  s.ntox = 2;
  s.nsed = 2;
  s.nsnd = 2;
  testing::make_transport_basin(s);
  for (i32 k : {1, 2, 3, 5, 6, 7}) ISTRAN(k) = 1;
  ICORRPASS(1) = ILIMITPASS(1) = 1;
  ICORRPASS(3) = ILIMITPASS(3) = 1;
  sediment_settings();
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SAL(l, k) = 30.0f * u(rng);
      TEM(l, k) = 20.0f * u(rng);
      DYE(l, k) = u(rng);
      for (i32 n = 1; n <= 2; ++n) {
        TOX(l, k, n) = u(rng);
        SED(l, k, n) = 100.0f * u(rng);
        SND(l, k, n) = 50.0f * u(rng);
      }
      AB(l, k) = 1e-4f;
    }
  make_bed(rng);
  testing::FlowDriver flows(7, 0.3f, 0.0f, 1.0f);  // steady, divergence-free in every layer
  flows.step(1, 2);
  bed_current();
  for (int n = 0; n < 3; ++n) CALCONC(2, 1);  // the first calls make the work lists
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) CALCONC(2, 1);
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out = Fields{};
  out.add("SAL", SAL);
  out.add("TEM", TEM);
  out.add("DYE", DYE);
  out.add("TOX", TOX);
  out.add("SED", SED);
  out.add("SND", SND);
  out.add("SEDB", SEDB);
  out.add("SNDB", SNDB);
  out.add("TOXB", TOXB);
  out.add("HBED", HBED);
  return static_cast<double>(LA - 1) * steps / sec;
}

// Names the fields holding a NaN or an infinity, with their counts; true when there are none.
bool all_finite(const Fields& f, int threads) {
  bool ok = true;
  for (size_t p = 0; p < f.parts.size(); ++p) {
    const size_t end = p + 1 < f.parts.size() ? f.parts[p + 1].second : f.values.size();
    size_t bad = 0;
    for (size_t i = f.parts[p].second; i < end; ++i) bad += std::isfinite(f.values[i]) ? 0 : 1;
    if (bad > 0) {
      std::printf("  %s of %d thread(s): %zu values NaN or infinite\n", f.parts[p].first.c_str(),
                  threads, bad);
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 50;
  Fields f1, fn;
  const double r1 = run(ni, nj, 1, steps, f1);
  const double rn = run(ni, nj, threads, steps, fn);
  std::printf(
      "transport step (CALCONC) with the sediment step, %d x %d cells x 10 layers, 1 bed layer, "
      "9 constituents, %d steps\n",
      ni, nj, steps);
  std::printf("  1 thread : %12.0f cell-steps per second\n", r1);
  std::printf("  %d threads: %12.0f cell-steps per second (speed-up %.2f)\n", threads, rn, rn / r1);
  // Bits, not values: a NaN equals nothing, not even itself.
  const bool same =
      f1.values.size() == fn.values.size() &&
      std::memcmp(f1.values.data(), fn.values.data(), f1.values.size() * sizeof(f32)) == 0;
  std::printf("  water and bed of 1 and %d threads %s\n", threads,
              same ? "bit-identical" : "DIFFER");
  const bool finite = all_finite(f1, 1) & all_finite(fn, threads);
  if (!finite) std::printf("  fields NOT FINITE\n");
  return same && finite ? 0 : 1;
}
