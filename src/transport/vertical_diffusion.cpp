// Implicit vertical diffusion of constituents over the layers of each cell with the vertical
// diffusivity AB (stored divided by the depth, m/s): per cell one tridiagonal system, no flux
// through the bed or the surface. The system is solved for the change of each field over the
// step in double precision, its right-hand side the interface fluxes of the old field, so a
// uniform column gets exactly no change and the column content is kept to round-off of the
// change, not of the field; the new value is rounded once into the field.
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

void vertical_diffusion(const VerticalDiffusion& v, const CellBlock& b,
                        std::span<const LayerField> fields) {
  const i32 kc = KC;
  if (kc < 2) return;
  const f64 dt = v.dt;
  const FArray<f32, 1>& hinv = *v.hinv;
  FArray<f64, 2>& piv = VDIFPIV;
  FArray<f64, 2>& up = VDIFUP;
  FArray<f64, 2>& del = VDIFDEL;
  const i32 l0 = b.first, l1 = b.last;
  auto wet = [&](i32 l) { return v.wet == nullptr || static_cast<bool>((*v.wet)(l)); };
  // Exchange coefficient of layer k with the layer below (lower) and above (upper), both >= 0
  // and 0 through the bed, the surface and in a dry cell.
  auto lower = [&](i32 l, i32 k) {
    return k == 1 || !wet(l) ? 0.0 : dt * LAYERW3(k) * hinv(l) * AB(l, k - 1);
  };
  auto upper = [&](i32 l, i32 k) {
    return k == kc || !wet(l) ? 0.0 : dt * LAYERW1(k) * hinv(l) * AB(l, k);
  };

  // Elimination of the matrix, upwards, once for every field.
  for (i32 l = l0; l <= l1; ++l) {
    const f64 cu = upper(l, 1);
    piv(l, 1) = 1.0 / (1.0 + cu);
    up(l, 1) = -cu * piv(l, 1);
  }
  for (i32 k = 2; k <= kc; ++k)
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      const f64 cl = lower(l, k), cu = upper(l, k);
      piv(l, k) = 1.0 / (1.0 + cl + cu + cl * up(l, k - 1));
      up(l, k) = -cu * piv(l, k);
    }

  for (const LayerField& c : fields) {
    // Right-hand side: the flux divergence of the old field, eliminated upwards.
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) {
        const f64 ck = c(l, k);
        const f64 below = k > 1 ? lower(l, k) * (static_cast<f64>(c(l, k - 1)) - ck) : 0.0;
        const f64 above = k < kc ? upper(l, k) * (static_cast<f64>(c(l, k + 1)) - ck) : 0.0;
        const f64 prev = k > 1 ? lower(l, k) * del(l, k - 1) : 0.0;
        del(l, k) = (below + above + prev) * piv(l, k);
      }
    // Back substitution, downwards, then the change is added and rounded once.
    for (i32 k = kc - 1; k >= 1; --k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) del(l, k) = del(l, k) - up(l, k) * del(l, k + 1);
    for (i32 k = 1; k <= kc; ++k)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) c(l, k) = static_cast<f32>(c(l, k) + del(l, k));
  }
}

}  // namespace kova
