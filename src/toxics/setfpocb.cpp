// Organic-carbon fraction [-] of the first four sediment classes of a bed layer, from the
// class volume fractions by empirical power laws, scaled so that the volume-weighted mean is
// the layer's bulk fraction FPOCTAB. At start-up (mode 0) for every layer of the bed, in the
// toxic step (mode 1) for the top layer.
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {
namespace {

// The power law of each class gives A; the constant added to ln A scales it.
f32 capped(f32 a, f32 lnscale) { return std::min(1.0f, std::exp(std::log(a) + lnscale)); }

void layer_fractions(i32 l, i32 k, i32 mode, i32 nclass) {
  // A class the run does not have holds no volume, and is not written.
  f32 v[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (i32 m = 1; m <= nclass; ++m) v[m] = BEDVOLFRAC(l, k, m);
  f32 f[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  if (v[1] > 0.0f) f[1] = capped(0.0384f * std::pow(100.0f * v[1], 0.0366f), 0.17731012f);
  if (v[2] > 0.0f)
    f[2] = capped(
        0.7428f * std::pow(v[1] / (v[2] + v[3] + v[4]), 0.9204f) / std::pow(100.0f * v[2], 0.9189f),
        0.6464982f);
  const bool fine = mode == 0 ? v[3] + v[4] > 0.0f : v[3] > 0.0f;
  if (fine) f[3] = f[4] = capped(0.4084f / std::pow(100.0f * (v[3] + v[4]), 1.116f), 1.0419905f);
  const f32 s = f[1] * v[1] + f[2] * v[2] + f[3] * v[3] + f[4] * v[4];
  for (i32 m = 1; m <= nclass; ++m) {
    if (s > 0.0f) f[m] = f[m] * FPOCTAB(l, k) / s;
    FPOCBEDCL(l, k, m) = std::min(f[m], 1.0f);
  }
}

}  // namespace

void SETFPOCB(i32 mode) {
  if (mode != 0 && mode != 1) return;
  const i32 nclass = std::min(4, NSED + NSND);
  for (i32 l = 2; l <= LA; ++l) {
    if (mode == 1) {
      if (KBT(l) >= 1) layer_fractions(l, KBT(l), mode, nclass);
      continue;
    }
    for (i32 k = 1; k <= std::min(KB, KBT(l)); ++k) layer_fractions(l, k, mode, nclass);
  }
}

}  // namespace kova
