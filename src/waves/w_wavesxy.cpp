// Radiation stresses of the wind waves: wave energy [m3/s2], the depth-integrated stresses
// Sxx, Syy, Sxy and their shares per layer, the isotropic part by layer, the face depths and
// kh, the vertical profile terms of the faces, and from these the momentum forcing of every
// layer on the U faces (WAVERADB) and V faces (WAVERADA) [m4/s2]. Runs in the wave step when
// ISWAVE is 4; the first call of a restarted run reloads the wave field of wvqwcp.inp.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/blocks.hpp"
#include "common/common.hpp"
#include "input/sidefile.hpp"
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

void face_depths(i32 l) {
  const i32 ls = LJMINUS(l);
  HWVU(l) =
      0.5f * (CELLAREA(l) * HWVCELL(l) + CELLAREA(l - 1) * HWVCELL(l - 1)) / (XLENU(l) * YLENU(l));
  HWVV(l) = 0.5f * (CELLAREA(l) * HWVCELL(l) + CELLAREA(ls) * HWVCELL(ls)) / (XLENV(l) * YLENV(l));
}

// A denominator kept off 0 by at least 1e-8, its sign kept (+ for 0).
f32 guarded(f32 d) {
  if (std::fabs(d) < 1e-8f) return d < 0.0f ? -1e-8f : 1e-8f;
  return d;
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
    const f32 d = guarded(s2 - 2.0f);
    const f32 p2 = std::clamp(
        (np - 1.0f) * ((std::sinh(2.0f * kh * z1) - std::sinh(2.0f * kh * z0)) - 2.0f * (z1 - z0)) /
            d,
        -0.5f, 0.5f);
    WVSISO(l, k) = (p1 + p2) * WVENERGY(l);
  }
}

void face_kh(i32 l) {
  if (!has_waves(l)) {
    KHU(l) = KHV(l) = 1e-12f;
    return;
  }
  const f64 len = WVLENGTH(l);
  KHU(l) = static_cast<f32>(std::min(44.0, 2.0 * static_cast<f64>(PI) * HWVU(l) / len));
  KHV(l) = static_cast<f32>(std::min(44.0, 2.0 * static_cast<f64>(PI) * HWVV(l) / len));
}

void face_factors(i32 l) {
  const f32 q = 0.5f * WVCELLB(l) * WVCELLB(l);
  const i32 ls = LJMINUS(l);
  SHKHU(l) = std::max(std::sinh(KHU(l)), 1e-6f);
  const f32 hu = (FACEU(l) * WVCELLC(l - 1) + WVCELLC(l)) / (FACEU(l) + 1.0f);
  WVFACU(l) = q * hu * hu / (SHKHU(l) * SHKHU(l));
  SHKHV(l) = std::max(std::sinh(KHV(l)), 1e-6f);
  const f32 hv = (FACEV(l) * WVCELLC(ls) + WVCELLC(l)) / (FACEV(l) + 1.0f);
  WVFACV(l) = q * hv * hv / (SHKHV(l) * SHKHV(l));
}

void face_profiles(i32 l) {
  for (i32 k = 1; k <= KC; ++k) {
    const f32 z1 = ZINTF(k), z0 = ZINTF(k - 1);
    const f32 a1 = std::sinh(KHU(l) * z1), a0 = std::sinh(KHU(l) * z0);
    const f32 b1 = std::sinh(KHV(l) * z1), b0 = std::sinh(KHV(l) * z0);
    WVDPU(l, k) =
        ((1.0f - z1) * a1 * (z1 * SHKHU(l) - a1) - (1.0f - z0) * a0 * (z0 * SHKHU(l) - a0)) *
        WVFACU(l);
    WVDPV(l, k) =
        ((1.0f - z1) * b1 * (z1 * SHKHV(l) - b1) - (1.0f - z0) * b0 * (z0 * SHKHV(l) - b0)) *
        WVFACV(l);
  }
}

void forcing(i32 l, f32 v1, f32 v2) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l), lnw = LIMINUSJPLUS(l), lse = LIPLUSJMINUS(l);
  for (i32 k = 1; k <= KC; ++k) {
    const f32 r = 1.0f / LAYERFRAC(k);
    // Sxx is held in WVSXY, Syy in WVSXX and Sxy in WVSYY.
    WAVERADB(l, k) = FACEU(l) * r * CELLSWITCH(l) *
                     (v2 * ((WVSISO(l, k) - WVSISO(l - 1, k)) * YLENU(l) +
                            YLENU(l) * WVDPU(l, k) * (HWVCELL(l) - HWVCELL(l - 1))) +
                      v1 * (DYCELL(l) * WVSXY(l, k) - DYCELL(l - 1) * WVSXY(l - 1, k) +
                            0.5f * (XLENV(ln) + XLENV(lnw)) * WVSYY(ln, k) -
                            0.5f * (XLENV(l) + XLENV(l - 1)) * WVSYY(l, k)));
    WAVERADA(l, k) = FACEV(l) * r * CELLSWITCH(l) *
                     (v2 * ((WVSISO(l, k) - WVSISO(ls, k)) * XLENV(l) +
                            XLENV(l) * WVDPV(l, k) * (HWVCELL(l) - HWVCELL(ls))) +
                      v1 * (DXCELL(l) * WVSXX(l, k) - DXCELL(ls) * WVSXX(ls, k) +
                            0.5f * (YLENU(l + 1) + YLENU(lse)) * WVSYY(l + 1, k) -
                            0.5f * (YLENU(l) + YLENU(ls)) * WVSYY(l, k)));
  }
}

// The wave field a restart snapshot saved with the model state: one record per cell in cell
// order, I, J, then WAVEPER, WAVEHGT, WAVEVARA, WAVEVARC, WAVEVARB.
void reload_wave_field() {
  console("WAVE: WVQWCP.INP");
  SideFile f("WVQWCP.INP", SideFile::Need::Required, SideFile::Progress::None);
  for (i32 l = 2; l <= LA; ++l) {
    i32 i = 0, j = 0;
    ListRead r = f.in().read();
    r >> i >> j >> WAVEPER(l) >> WAVEHGT(l) >> WAVEVARA(l) >> WAVEVARC(l) >> WAVEVARB(l);
    f.check(r, "RECORD " + std::to_string(l - 1) + " OF " + std::to_string(LA - 1) +
                   ": I, J (2 INTEGERS), THEN WAVEPER, WAVEHGT, WAVEVARA, WAVEVARC, WAVEVARB "
                   "(5 REALS)");
    // Records in another cell order would put each cell's waves into another cell.
    if (i != IL(l) || j != JL(l))
      fatal_stop("WVQWCP.INP: RECORD " + std::to_string(l - 1) + ": I,J = " + std::to_string(i) +
                 " " + std::to_string(j) + " IS NOT CELL L = " + std::to_string(l) + " AT I,J = " +
                 std::to_string(IL(l)) + " " + std::to_string(JL(l)) + "\n" + f.in().detail());
  }
  f.close();
}

}  // namespace

void W_WAVESXY() {
  const f32 v1 = static_cast<f32>(WAVEV1), v2 = static_cast<f32>(WAVEV2);
  const auto each = [](auto&& body) {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (WAVEMASK(l)) body(l);
    });
  };
  parallel_region([&] {
    each(integrated_stresses);
    each(face_depths);
    each(layer_shares);
  });
  // The reload reads a file and may stop the run: on the calling thread, between the loops.
  if (RESTARTINMODE != 0 && !WVRESTARTDONE) {
    reload_wave_field();
    WVRESTARTDONE = true;
  }
  parallel_region([&] {
    each(face_kh);
    each(face_factors);
    each(face_profiles);
    each([&](i32 l) { forcing(l, v1, v2); });
  });
  if (MAPPGOPT > 1)
    for (i32 n = 1; n <= GRIDFLAG; ++n) {
      const i32 a = LIJ(MAPPG_I1(n), MAPJ1(n)), b = LIJ(MAPPG_I2(n), MAPJ2(n));
      for (i32 k = 1; k <= KC; ++k) {
        WAVERADA(a, k) = WAVERADB(a, k) = 0.0f;
        WAVERADA(b, k) = WAVERADB(b, k) = 0.0f;
      }
    }
}

}  // namespace kova
