// Implicit vertical diffusion of constituents over the layers of each cell with the vertical
// diffusivity AB (stored divided by the depth, m/s): per cell one tridiagonal system, no flux
// through the bed or the surface, eliminated upwards and solved back downwards. The
// coefficients of a cell and layer are formed once and used for every field.
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

void vertical_diffusion(const VerticalDiffusion& v, const CellBlock& b,
                        std::span<const LayerField> fields) {
  const i32 kc = KC;
  if (kc < 2) return;
  const f32 dt = v.dt;
  const FArray<f32, 1>& hinv = *v.hinv;
  FArray<f32, 1>& piv = *v.piv;
  FArray<f32, 1>& low = *v.low;
  FArray<f32, 2>& up = *v.up;
  auto wet = [&](i32 l) { return v.wet == nullptr || static_cast<bool>((*v.wet)(l)); };
  const i32 l0 = b.first, l1 = b.last;

// Bottom layer: no exchange through the bed.
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    if (wet(l)) {
      const f32 cu = -dt * LAYERW1(1) * hinv(l) * AB(l, 1);
      piv(l) = 1.0f / (1.0f - cu);
      up(l, 1) = cu * piv(l);
    } else {
      piv(l) = 1.0f;
      up(l, 1) = 0.0f;
    }
  }
  for (const LayerField& c : fields)
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) c(l, 1) = c(l, 1) * piv(l);

  // Middle layers, upwards.
  for (i32 k = 2; k <= kc - 1; ++k) {
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      if (wet(l)) {
        const f32 cl = -dt * LAYERW3(k) * hinv(l) * AB(l, k - 1);
        const f32 cu = -dt * LAYERW1(k) * hinv(l) * AB(l, k);
        low(l) = cl;
        piv(l) = 1.0f / (1.0f - cl - cu - cl * up(l, k - 1));
        up(l, k) = cu * piv(l);
      } else {
        piv(l) = 1.0f;
        low(l) = 0.0f;
        up(l, k) = 0.0f;
      }
    }
    for (const LayerField& c : fields)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) c(l, k) = (c(l, k) - low(l) * c(l, k - 1)) * piv(l);
  }

// Top layer: no exchange through the surface.
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    if (wet(l)) {
      const f32 cl = -dt * LAYERW3(kc) * hinv(l) * AB(l, kc - 1);
      low(l) = cl;
      piv(l) = 1.0f / (1.0f - cl - cl * up(l, kc - 1));
    } else {
      piv(l) = 1.0f;
      low(l) = 0.0f;
      up(l, kc) = 0.0f;
    }
  }
  for (const LayerField& c : fields)
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) c(l, kc) = (c(l, kc) - low(l) * c(l, kc - 1)) * piv(l);

  // Back substitution, downwards.
  for (i32 k = kc - 1; k >= 1; --k)
    for (const LayerField& c : fields)
#pragma omp simd
      for (i32 l = l0; l <= l1; ++l) c(l, k) = c(l, k) - up(l, k) * c(l, k + 1);
}

}  // namespace kova
