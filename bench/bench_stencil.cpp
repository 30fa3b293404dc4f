// Benchmark: cell-updates per second of a five-point diffusion stencil over
// (LCDIM, KCDIM) f32 fields on a rectangular grid, with the neighbours taken from
// index maps as the model's cell loops do, once indexed through FArray and once
// through raw pointers, on 1 and N threads, through the cell-block helpers.
// Usage: bench_stencil [threads [IC JC KC sweeps]]
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/blocks.hpp"
#include "common/farray.hpp"
#include "common/types.hpp"

namespace {

using kova::CellBlock;
using kova::Dim;
using kova::f32;
using kova::FArray;
using kova::i32;

struct Grid {
  int ic, jc, kc;
  int la, lc, lcdim;
  // Cell maps: east, west, north, south neighbour of cell L; a neighbour beyond the
  // edge of the grid is the cell itself, so the edge carries no flux.
  FArray<i32, 1> lip{"LIPLUS"}, lim{"LIMINUS"}, ljp{"LJPLUS"}, ljm{"LJMINUS"};
};

void build_grid(Grid& g, int ic, int jc, int kc) {
  g.ic = ic;
  g.jc = jc;
  g.kc = kc;
  g.la = 1 + ic * jc;  // cells 2..LA are water, cell 1 and LC are the dummy cells
  g.lc = g.la + 1;
  g.lcdim = g.lc + 1;
  for (FArray<i32, 1>* m : {&g.lip, &g.lim, &g.ljp, &g.ljm}) m->allocate(Dim(g.lcdim));
  for (int l = 1; l <= g.lcdim; ++l) {
    g.lip(l) = g.lim(l) = g.ljp(l) = g.ljm(l) = l;
  }
  for (int j = 1; j <= jc; ++j)
    for (int i = 1; i <= ic; ++i) {
      const int l = 2 + (i - 1) + (j - 1) * ic;
      g.lip(l) = i < ic ? l + 1 : l;
      g.lim(l) = i > 1 ? l - 1 : l;
      g.ljp(l) = j < jc ? l + ic : l;
      g.ljm(l) = j > 1 ? l - ic : l;
    }
}

constexpr f32 kCoef = 0.125f;

// One sweep dst = src + c * (sum of the four neighbours - 4 src), through FArray.
void sweep_farray(const Grid& g, int ndomain, int domainsize, const FArray<f32, 2>& src,
                  FArray<f32, 2>& dst) {
  kova::parallel_region([&] {
    kova::blocks_static(ndomain, domainsize, g.la, [&](const CellBlock& b) {
      for (int k = 1; k <= g.kc; ++k)
        for (int l = b.first; l <= b.last; ++l) {
          const f32 c = src(l, k);
          dst(l, k) = c + kCoef * (src(g.lip(l), k) + src(g.lim(l), k) + src(g.ljp(l), k) +
                                   src(g.ljm(l), k) - 4.0f * c);
        }
    });
  });
}

// The same sweep on plain pointers: element (L, K) at (L-1) + (K-1)*ld, ld the distance
// between the columns of both fields (their stride(2), which padding makes at least LCDIM).
void sweep_raw(const Grid& g, int ndomain, int domainsize, const f32* src, f32* dst,
               std::int64_t ld) {
  const i32* lip = g.lip.data();
  const i32* lim = g.lim.data();
  const i32* ljp = g.ljp.data();
  const i32* ljm = g.ljm.data();
  kova::parallel_region([&] {
    kova::blocks_static(ndomain, domainsize, g.la, [&](const CellBlock& b) {
      for (int k = 1; k <= g.kc; ++k) {
        const std::int64_t ko = (k - 1) * ld - 1;
        for (int l = b.first; l <= b.last; ++l) {
          const f32 c = src[ko + l];
          dst[ko + l] = c + kCoef * (src[ko + lip[l - 1]] + src[ko + lim[l - 1]] +
                                     src[ko + ljp[l - 1]] + src[ko + ljm[l - 1]] - 4.0f * c);
        }
      }
    });
  });
}

void initial_field(const Grid& g, FArray<f32, 2>& a) {
  for (int k = 1; k <= g.kc; ++k)
    for (int l = 1; l <= g.lcdim; ++l)
      a(l, k) = static_cast<f32>((l * 7919 + k * 104729) % 1000) * 0.001f;
}

enum class Variant { FArrayIndex, RawPointer };

// Runs the sweeps from the starting field and returns the seconds they took; the
// result is left in a.
double timed_sweeps(const Grid& g, Variant v, int threads, int sweeps, FArray<f32, 2>& a,
                    FArray<f32, 2>& b) {
  const int ndomain = threads;
  const int domainsize = (g.lc - 2) / threads + 1;
  initial_field(g, a);
  initial_field(g, b);
  const double t0 = omp_get_wtime();
  for (int s = 0; s < sweeps; s += 2) {
    if (v == Variant::FArrayIndex) {
      sweep_farray(g, ndomain, domainsize, a, b);
      sweep_farray(g, ndomain, domainsize, b, a);
    } else {
      sweep_raw(g, ndomain, domainsize, a.data(), b.data(), a.stride(2));
      sweep_raw(g, ndomain, domainsize, b.data(), a.data(), a.stride(2));
    }
  }
  return omp_get_wtime() - t0;
}

struct Result {
  double rate[2] = {0.0, 0.0};  // cell-updates per second by variant, best of the repeats
  std::vector<f32> field[2];    // the field after the sweeps, by variant
};

// The two variants take turns in every repeat, so a change in the load of a shared
// machine falls on both alike.
Result run(const Grid& g, int threads, int sweeps, int repeats) {
  omp_set_num_threads(threads);
  FArray<f32, 2> a("A"), b("B");
  a.allocate(Dim(g.lcdim), Dim(g.kc));
  b.allocate(Dim(g.lcdim), Dim(g.kc));
  const double updates = static_cast<double>(g.la - 1) * g.kc * sweeps;
  Result r;
  for (int rep = 0; rep < repeats; ++rep)
    for (const Variant v : {Variant::FArrayIndex, Variant::RawPointer}) {
      const int i = v == Variant::FArrayIndex ? 0 : 1;
      const double t = timed_sweeps(g, v, threads, sweeps, a, b);
      r.rate[i] = std::max(r.rate[i], updates / t);
      if (rep == 0) r.field[i].assign(a.begin(), a.end());
    }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int nthreads = omp_get_max_threads();
  int ic = 400, jc = 400, kc = 8, sweeps = 40;
  if (argc > 1) nthreads = std::atoi(argv[1]);
  if (argc > 5) {
    ic = std::atoi(argv[2]);
    jc = std::atoi(argv[3]);
    kc = std::atoi(argv[4]);
    sweeps = std::atoi(argv[5]);
  }
  sweeps += sweeps % 2;  // sweeps go in pairs, ending in the first field
  if ((argc != 1 && argc != 2 && argc != 6) || nthreads < 1 || ic < 1 || jc < 1 || kc < 1 ||
      sweeps < 2) {
    std::fprintf(stderr, "usage: bench_stencil [threads [IC JC KC sweeps]]\n");
    return 2;
  }
  const int repeats = 7;
  Grid g;
  build_grid(g, ic, jc, kc);

#ifdef KOVA_BOUNDS_CHECK
  const char* checking = "ON (checked build: figures are not representative)";
#else
  const char* checking = "off";
#endif
  std::printf("five-point stencil, IC x JC = %d x %d, KC = %d, LCDIM = %d, %d sweeps, best of %d\n",
              ic, jc, kc, g.lcdim, sweeps, repeats);
  std::printf("array index checking: %s\n", checking);
  std::printf("%8s  %-8s  %18s\n", "threads", "indexing", "cell-updates/s");

  std::vector<int> counts = {1};
  if (nthreads != 1) counts.push_back(nthreads);
  std::vector<f32> reference;
  bool identical = true;
  for (const int t : counts) {
    const Result r = run(g, t, sweeps, repeats);
    std::printf("%8d  %-8s  %18.4e\n", t, "FArray", r.rate[0]);
    std::printf("%8d  %-8s  %18.4e\n", t, "raw", r.rate[1]);
    std::printf("%8d  %-10s  %16.3f\n", t, "FArray/raw", r.rate[0] / r.rate[1]);
    if (reference.empty()) reference = r.field[0];
    for (const std::vector<f32>* f : {&r.field[0], &r.field[1]})
      if (f->size() != reference.size() ||
          std::memcmp(f->data(), reference.data(), reference.size() * sizeof(f32)) != 0)
        identical = false;
  }
  std::printf("fields bit-identical across indexing and thread counts: %s\n",
              identical ? "yes" : "NO");
  return identical ? 0 : 1;
}
