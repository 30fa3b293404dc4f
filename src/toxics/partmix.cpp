// Particle-mixing coefficients [m2/s] of the faces between adjacent bed layers for one toxic
// marked for particle mixing: the thickness-weighted harmonic mean of the two layers'
// coefficients over their mean mobile fraction. The layer coefficients have no source yet,
// so every face gets 0; no step calls it and nothing reads PMIXDIFF.
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {
namespace {

// The walk from the top layer down in tenths of each layer adds nothing to a layer's
// coefficient, so every layer keeps 0.
void layer_coefficients(i32 l) {
  for (i32 k = 1; k <= KB; ++k) PMIXLAY(k) = 0.0f;
  for (i32 k = KBT(l); k >= 1; --k) PMIXLAY(k) = PMIXLAY(k) / 10.0f;
}

}  // namespace

void PARTMIX(i32 nt) {
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) PMIXDIFF(l, k) = 0.0f;
  if (PMIXTOX(nt) != 1) return;
  for (i32 l = 2; l <= LA; ++l) {
    layer_coefficients(l);
    const i32 n = KBT(l);
    for (i32 k = 1; k <= n - 1; ++k) {
      const f32 h1 = HBED(l, k), h2 = HBED(l, k + 1);
      const f32 d1 = PMIXLAY(k), d2 = PMIXLAY(k + 1);
      // A layer without thickness adds no resistance; a layer of thickness without mixing
      // closes the face; two layers without thickness have no face to mix through.
      const f32 r1 = h1 > 0.0f ? (d1 > 0.0f ? h1 / d1 : -1.0f) : 0.0f;
      const f32 r2 = h2 > 0.0f ? (d2 > 0.0f ? h2 / d2 : -1.0f) : 0.0f;
      const f32 r = r1 + r2;
      PMIXDIFF(l, k) = r1 < 0.0f || r2 < 0.0f || !(r > 0.0f) ? 0.0f : (h1 + h2) / r;
    }
    for (i32 k = n - 1; k >= 1; --k) {
      const f32 mobile = 2.0f - TOXBFPART(l, k + 1, nt) - TOXBFPART(l, k, nt);
      PMIXDIFF(l, k) = mobile > 0.0f ? 2.0f * PMIXDIFF(l, k) / mobile : 0.0f;
    }
  }
}

}  // namespace kova
