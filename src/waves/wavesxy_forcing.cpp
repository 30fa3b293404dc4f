// What the two radiation-stress models share: the area-weighted face depths [m], kh at the
// faces, the face factors and vertical profile terms, and from them the momentum forcing of
// every layer on the U faces (WAVERADB) and V faces (WAVERADA) [m4/s2]; the interface weights
// of the wave energy flux; and the reload of the restart wave field from wvqwcp.inp.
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

// kh at the faces. The wind waves take it from their own wavelength in 64 bits, and a cell
// without waves (or dry) gets 1e-12; the prescribed field takes it from the wavelength of
// wave.inp in 32 bits, and a cell without waves keeps what it had.
void face_kh(i32 l, WaveForcing model) {
  if (model == WaveForcing::Prescribed) {
    if (WVCELLC(l) <= 0.001f) return;
    KHU(l) = std::min(HWVU(l) * 2.0f * PI / WVLENSXY(l), 44.0f);
    KHV(l) = std::min(HWVV(l) * 2.0f * PI / WVLENSXY(l), 44.0f);
    return;
  }
  if (!(WVCELLC(l) > 0.001f && HP(l) > HDRYMIN)) {
    KHU(l) = KHV(l) = 1e-12f;
    return;
  }
  const f64 len = WVLENGTH(l);
  KHU(l) = static_cast<f32>(std::min(44.0, 2.0 * static_cast<f64>(PI) * HWVU(l) / len));
  KHV(l) = static_cast<f32>(std::min(44.0, 2.0 * static_cast<f64>(PI) * HWVV(l) / len));
}

// The face height is the mean of the two cells across an open face and the cell's own
// height across a closed one.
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

// The isotropic part and the depth gradient (multiplier v2), and the normal-stress difference
// across the face plus the shear-stress flux through its two sides (multiplier v1).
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

}  // namespace

void wave_face_depths(i32 l) {
  const i32 ls = LJMINUS(l);
  HWVU(l) =
      0.5f * (CELLAREA(l) * HWVCELL(l) + CELLAREA(l - 1) * HWVCELL(l - 1)) / (XLENU(l) * YLENU(l));
  HWVV(l) = 0.5f * (CELLAREA(l) * HWVCELL(l) + CELLAREA(ls) * HWVCELL(ls)) / (XLENV(l) * YLENV(l));
}

f32 wave_guarded(f32 d) {
  if (std::fabs(d) < 1e-8f) return d < 0.0f ? -1e-8f : 1e-8f;
  return d;
}

void wave_face_forcing(WaveForcing model) {
  const f32 v1 = static_cast<f32>(WAVEV1), v2 = static_cast<f32>(WAVEV2);
  const bool all = model == WaveForcing::Prescribed;
  const auto each = [all](auto&& body) {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (all || WAVEMASK(l)) body(l);
    });
  };
  // The forcing reads the stresses and face terms of the neighbours: a barrier closes each
  // loop.
  parallel_region([&] {
    each([model](i32 l) { face_kh(l, model); });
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

void wave_profile_weights() {
  const f32 c = WAVEC14B3;
  if (KC == 2) {
    WVPROFA(1) = c;
    WVPROFB(1) = c;
  } else if (KC == 3) {
    WVPROFA(1) = c / 2;
    WVPROFB(1) = c;
    WVPROFA(2) = c;
    WVPROFB(2) = c / 2;
  } else if (KC > 3) {
    for (i32 k = 2; k <= KS - 1; ++k) WVPROFA(k) = WVPROFB(k) = c / 2;
    WVPROFA(1) = c / 2;
    WVPROFB(1) = c;
    WVPROFA(KS) = c;
    WVPROFB(KS) = c / 2;
  }
}

void read_wave_restart(std::string_view progress) {
  console(progress);
  SideFile f("WVQWCP.INP", SideFile::Need::Required, SideFile::Progress::None);
  for (i32 l = 2; l <= LA; ++l) {
    i32 i = 0, j = 0;
    ListRead r = f.in().read();
    r >> i >> j >> WAVEPER(l) >> WAVEHGT(l) >> WAVEVARA(l) >> WAVEVARC(l) >> WAVEVARB(l);
    // The writer's further values may follow on the line: they are not read.
    f.check_leading(r, "RECORD " + std::to_string(l - 1) + " OF " + std::to_string(LA - 1) +
                           ": I, J (2 INTEGERS), THEN WAVEPER, WAVEHGT, WAVEVARA, WAVEVARC, "
                           "WAVEVARB (5 REALS)");
    // Records in another cell order would put each cell's waves into another cell.
    if (i != IL(l) || j != JL(l))
      fatal_stop("WVQWCP.INP: RECORD " + std::to_string(l - 1) + ": I,J = " + std::to_string(i) +
                 " " + std::to_string(j) + " IS NOT CELL L = " + std::to_string(l) + " AT I,J = " +
                 std::to_string(IL(l)) + " " + std::to_string(JL(l)) + "\n" + f.in().detail());
  }
  f.close();
  WVRESTARTDONE = true;
}

}  // namespace kova
