// Benchmark: the machine's own limits to thread speed-up, against which the speed-ups of the
// other benchmarks are read. On 1, 2, 4 and 8 threads: a compute-only loop (independent
// multiply-add chains in registers, no memory traffic), a triad a = b + s c over three float
// arrays of 128 MB each (main memory) and the same triad over three arrays of 8 MB each (inside
// the last-level cache), and the triad over fields of the basin's shape in the cell blocks of
// the model (whole lines to each thread), with shares that meet inside lines, and spaced apart.
// Prints the rate of each and its speed-up over one thread; the best of several repetitions counts.
// Usage: bench_limits [repetitions]   (default 7)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Multiply-add operations a second [1/s] on the given threads: eight independent chains per
// thread so the floating-point pipes stay full.
double compute_rate(int threads, int reps) {
  constexpr long kIter = 40'000'000;
  double best = 1e30, sink = 0.0;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = Clock::now();
#pragma omp parallel num_threads(threads) reduction(+ : sink)
    {
      float x[8];
      for (int c = 0; c < 8; ++c) x[c] = 1.0f + 1e-3f * (omp_get_thread_num() + c);
      for (long i = 0; i < kIter; ++i)
        for (int c = 0; c < 8; ++c) x[c] = x[c] * 0.9999999f + 1e-7f;
      for (int c = 0; c < 8; ++c) sink += x[c];
    }
    best = std::min(best, seconds_since(t0));
  }
  if (sink == 42.0) std::printf(" ");
  return 8.0 * kIter * threads / best;
}

// Bytes a second [B/s] of the triad over three arrays of n floats, each thread on its own
// contiguous share, first touched by that thread (so its pages lie near it) and swept there
// again and again without waiting for the others: a barrier per sweep would measure how the
// threads are scheduled, not what the memory delivers.
double triad_rate(int threads, long n, int reps) {
  std::vector<float> a(n), b(n), c(n);
  const int sweeps = static_cast<int>(std::max(1L, (1L << 28) / n));
  double best = 1e30;
  auto share = [&](long& lo, long& hi) {
    const long t = omp_get_thread_num(), nt = omp_get_num_threads();
    lo = n * t / nt;
    hi = n * (t + 1) / nt;
  };
#pragma omp parallel num_threads(threads)
  {
    long lo, hi;
    share(lo, hi);
    for (long i = lo; i < hi; ++i) {
      a[i] = 0.0f;
      b[i] = 1.0f;
      c[i] = 2.0f;
    }
  }
  for (int r = 0; r < reps; ++r) {
    const auto t0 = Clock::now();
#pragma omp parallel num_threads(threads)
    {
      long lo, hi;
      share(lo, hi);
      for (int s = 0; s < sweeps; ++s) {
        const float q = 0.5f + 1e-9f * static_cast<float>(s);
        for (long i = lo; i < hi; ++i) a[i] = b[i] + q * c[i];
      }
    }
    best = std::min(best, seconds_since(t0));
  }
  if (a[n / 2] == 0.0f) std::printf(" ");
  return 3.0 * sizeof(float) * n * sweeps / best;
}

// Bytes a second [B/s] of the same triad over fields of the basin's shape: 16 layers of 3,280
// cells, one layer after the other in memory, each thread on the same share of the cells in
// every layer, as the cell blocks give it. With unit 16 the shares are whole numbers of 16
// cells and every layer starts a cache line, as the model lays out its cell arrays and blocks:
// each share then has lines of its own. With unit 1 the shares meet inside lines, which two
// cores then both write. With a gap the shares also lie that many floats apart in every layer:
// the difference is what the threads lose where their shares meet (the prefetcher of a core
// running on past the end of its share into lines that the next core writes).
double layered_rate(int threads, long unit, long gap, int reps) {
  constexpr long kCells = 3280, kLayers = 16;
  const long share_cells = ((kCells + threads - 1) / threads + unit - 1) / unit * unit;
  const long layer = threads * (share_cells + gap);
  const long n = layer * kLayers;
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  auto field = [n](float v) {
    std::unique_ptr<float, Free> f(
        static_cast<float*>(std::aligned_alloc(128, (n * sizeof(float) + 127) / 128 * 128)));
    std::fill(f.get(), f.get() + n, v);
    return f;
  };
  const auto fa = field(0.0f), fb = field(1.0f), fc = field(2.0f);
  float *a = fa.get(), *b = fb.get(), *c = fc.get();
  const int sweeps = static_cast<int>((1L << 28) / (kCells * kLayers));
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = Clock::now();
#pragma omp parallel num_threads(threads)
    {
      const long t = omp_get_thread_num();
      const long first = t * share_cells, last = std::min(kCells, (t + 1) * share_cells);
      const long offset = t * gap;
      for (int s = 0; s < sweeps; ++s) {
        const float q = 0.5f + 1e-9f * static_cast<float>(s);
        for (long k = 0; k < kLayers; ++k) {
          const long base = k * layer + offset;
          for (long i = base + first; i < base + last; ++i) a[i] = b[i] + q * c[i];
        }
      }
    }
    best = std::min(best, seconds_since(t0));
  }
  if (a[n / 2] == 42.0f) std::printf(" ");
  return 3.0 * sizeof(float) * kCells * kLayers * sweeps / best;
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int counts[] = {1, 2, 4, 8};
  constexpr long kMain = 128L * 1024 * 1024 / sizeof(float);
  constexpr long kCache = 8L * 1024 * 1024 / sizeof(float);
  double c1 = 0.0, m1 = 0.0, k1 = 0.0, b1 = 0.0, u1 = 0.0, g1 = 0.0;
  std::printf("machine limits (best of %d), rate and speed-up over 1 thread\n", reps);
  std::printf(
      "  threads   compute [Gflop/s]    triad 3 x 128 MB [GB/s]    triad 3 x 8 MB [GB/s]    "
      "basin blocks [GB/s]    shares meeting in lines [GB/s]    spaced 1 KB apart [GB/s]\n");
  for (int t : counts) {
    const double c = 2.0 * compute_rate(t, reps);
    const double m = triad_rate(t, kMain, reps);
    const double k = triad_rate(t, kCache, reps);
    const double b = layered_rate(t, 16, 0, reps);
    const double u = layered_rate(t, 1, 0, reps);
    const double g = layered_rate(t, 1, 256, reps);
    if (t == 1) c1 = c, m1 = m, k1 = k, b1 = b, u1 = u, g1 = g;
    std::printf(
        "  %7d   %8.1f  %5.2fx       %8.1f  %5.2fx             %8.1f  %5.2fx           %8.1f  "
        "%5.2fx         %8.1f  %5.2fx                     %8.1f  %5.2fx\n",
        t, c / 1e9, c / c1, m / 1e9, m / m1, k / 1e9, k / k1, b / 1e9, b / b1, u / 1e9, u / u1,
        g / 1e9, g / g1);
    std::fflush(stdout);
  }
  return 0;
}
