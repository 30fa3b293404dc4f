// CALEBI: reduces the layered buoyancy BUOY of every water cell to three column values: the depth
// mean BUOYAVG, the layer-weighted buoyancy integrated down from the surface to each layer centre
// BUOYINT1, and BUOYINT2 = BUOYINT1 plus the first moment of the buoyancy about the bed. The
// external mode combines them of two cells into the depth-integrated baroclinic face force.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Cells whose columns one pass takes at once.
constexpr i32 kRunCells = 128;

// The columns of cells first .. first + n - 1, layer by layer over the cells, so that the loops
// run over contiguous cells and on several at once; each cell gets the operations of a column
// loop in their order. b and c hold a run's layer terms and centre sums (row k for layer k), s
// the running sum from the surface.
void column_sums(i32 first, i32 n, f32* b, f32* c, f32* s) {
  const i32 kc = KC;
  for (i32 k = 1; k <= kc; ++k) {
    const f32 frac = LAYERFRAC(k);
    const f32* const buoy = &BUOY(first, k);
    f32* const bk = b + static_cast<std::ptrdiff_t>(k) * kRunCells;
#pragma omp simd
    for (i32 i = 0; i < n; ++i) bk[i] = frac * buoy[i];
  }
  for (i32 i = 0; i < n; ++i) s[i] = 0.0f;
  for (i32 k = kc; k >= 1; --k) {
    const f32* const bk = b + static_cast<std::ptrdiff_t>(k) * kRunCells;
    f32* const ck = c + static_cast<std::ptrdiff_t>(k) * kRunCells;
#pragma omp simd
    for (i32 i = 0; i < n; ++i) {
      s[i] = s[i] + bk[i];
      ck[i] = s[i] - 0.5f * bk[i];
    }
  }
  f32* const avg = &BUOYAVG(first);
  f32* const int1 = &BUOYINT1(first);
  f32* const int2 = &BUOYINT2(first);
  for (i32 i = 0; i < n; ++i) avg[i] = int1[i] = int2[i] = 0.0f;
  for (i32 k = 1; k <= kc; ++k) {
    const f32 frac = LAYERFRAC(k), mid = 0.5f * (ZINTF(k - 1) + ZINTF(k));
    const f32* const bk = b + static_cast<std::ptrdiff_t>(k) * kRunCells;
    const f32* const ck = c + static_cast<std::ptrdiff_t>(k) * kRunCells;
#pragma omp simd
    for (i32 i = 0; i < n; ++i) {
      avg[i] = avg[i] + bk[i];
      const f32 t = frac * ck[i];
      int1[i] = int1[i] + t;
      int2[i] = int2[i] + (t + mid * bk[i]);
    }
  }
}

}  // namespace

void CALEBI() {
  parallel_region([&] {
    // The work columns of this thread; they grow only on a first call.
    thread_local std::vector<f32> bcol, ccol, sum;
    const std::size_t need = static_cast<std::size_t>(KC + 1) * kRunCells;
    if (bcol.size() < need) {
      bcol.assign(need, 0.0f);
      ccol.assign(need, 0.0f);
      sum.assign(kRunCells, 0.0f);
    }
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& blk) {
      for (i32 first = blk.first; first <= blk.last; first += kRunCells)
        column_sums(first, std::min(kRunCells, blk.last - first + 1), bcol.data(), ccol.data(),
                    sum.data());
    });
  });
}

}  // namespace kova
