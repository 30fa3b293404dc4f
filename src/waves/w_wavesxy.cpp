// Radiation stresses of the wind waves: wave energy [m3/s2], the depth-integrated stresses
// Sxx, Syy, Sxy and their shares per layer, the isotropic part by layer, the face depths and
// kh, the vertical profile terms of the faces, and from these the momentum forcing of every
// layer on the U faces (WAVERADB) and V faces (WAVERADA) [m4/s2]. Runs in the wave step when
// ISWAVE is 4; the first call of a restarted run reloads the wave field of wvqwcp.inp.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "common/common.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {
namespace {

bool has_waves(i32 l) { return WVCELLC(l) > 0.001f && HP(l) > HDRYMIN; }

// Loop 1: the depth-integrated stresses, held in layer KC until the layer shares are formed.
void integrated_stresses(i32 l) {
  const f32 h = WVCELLC(l);
  if (!has_waves(l)) {
    WVENERGY(l) = 0.0f;
    WVLAYER(l, KC) = 0.0f;
    WVSXY(l, KC) = WVSXX(l, KC) = WVSYY(l, KC) = 0.0f;
    HWVCELL(l) = HCELLINIT(l);
    return;
  }
  const f32 e = 9.81f * h * h * 0.0625f;
  WVENERGY(l) = e;
  WVLAYER(l, KC) = (GRAV * 0.25f * h * h) / static_cast<f32>(ZLJWAVE1(l));
  const f64 x = std::min(100.0, (4.0 * static_cast<f64>(PI) / WVLENGTH(l)) * HP(l));
  const f64 g = x / std::sinh(x);
  const f64 n = (1.0 + g) / 2.0;
  const f64 th = WAVEQTY1(l);
  const f64 c = std::cos(th), s = std::sin(th);
  WVSXY(l, KC) = static_cast<f32>(e * (g / 2.0 + n * c * c));
  WVSXX(l, KC) = static_cast<f32>(e * (g / 2.0 + n * s * s));
  WVSYY(l, KC) = static_cast<f32>(e * n * std::sin(2.0 * th) / 2.0);
  HWVCELL(l) = HCELLINIT(l) + h;
}

// Loop 3: the layer shares of the stresses, the energy flux and the isotropic part.
void layer_shares(i32 l) {
  if (!has_waves(l)) {
    for (i32 k = 1; k <= KC; ++k) {
      WVSXY(l, k) = WVSXX(l, k) = WVSYY(l, k) = 0.0f;
      WVLAYER(l, k) = WVSISO(l, k) = 0.0f;
    }
    return;
  }
  const f32 kh = WVCELLD(l);
  const f32 s2 = std::sinh(2.0f * kh);
  const f32 c1 = std::cosh(kh);
  const f32 np = kh > 0.0f ? kh / s2 + 0.5f : 1.0f;
  const f32 sxx = WVSXY(l, KC), syy = WVSXX(l, KC), sxy = WVSYY(l, KC), flux = WVLAYER(l, KC);
  for (i32 k = 1; k <= KC; ++k) {
    const f32 z1 = ZINTF(k), z0 = ZINTF(k - 1);
    const f32 w =
        kh > 0.0f
            ? (2.0f * kh * (z1 - z0) + std::sinh(2.0f * kh * z1) - std::sinh(2.0f * kh * z0)) /
                  (2.0f * kh + s2)
            : z1 - z0;
    WVSXY(l, k) = sxx * w;
    WVSXX(l, k) = syy * w;
    WVSYY(l, k) = sxy * w;
    WVLAYER(l, k) = flux * w;
    const f32 p1 = std::clamp(
        -(z1 - z0) / 2.0f + (std::cosh(kh * z1) * z1 - std::cosh(kh * z0) * z0) / c1, -0.5f, 0.5f);
    const f32 d = wave_guarded(s2 - 2.0f);
    const f32 p2 = std::clamp(
        (np - 1.0f) * ((std::sinh(2.0f * kh * z1) - std::sinh(2.0f * kh * z0)) - 2.0f * (z1 - z0)) /
            d,
        -0.5f, 0.5f);
    WVSISO(l, k) = (p1 + p2) * WVENERGY(l);
  }
}

}  // namespace

void W_WAVESXY() {
  const auto each = [](auto&& body) {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (WAVEMASK(l)) body(l);
    });
  };
  parallel_region([&] {
    each(integrated_stresses);
    each(wave_face_depths);
    each(layer_shares);
  });
  // The reload reads a file and may stop the run: on the calling thread, between the loops.
  if (RESTARTINMODE != 0 && !WVRESTARTDONE) read_wave_restart("WAVE: WVQWCP.INP");
  wave_face_forcing(WaveForcing::WindWaves);
}

}  // namespace kova
