// The basin of the external-mode tests with what the momentum routines read besides: wet flags,
// unit boundary factors and cell rotations, the layer-geometry constants and the background
// vertical viscosity of the shear equations; and one step of the two-time-level loop as far as
// it exists: the momentum step chosen by TIMELOOPOPT, the external mode, the single-layer
// velocities and the horizontal diffusion.
#pragma once

#include <cmath>
#include <cstdint>

#include "hydro_fixture.hpp"

namespace kova::testing {

// Layer constants of the start-up, from LAYERFRAC.
inline void layer_constants() {
  const i32 ks = KC > 1 ? KC - 1 : 1;
  ZINTF(0) = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    ZINTF(k) = ZINTF(k - 1) + LAYERFRAC(k);
    DZINTF(k) = 1.0f / LAYERFRAC(k);
    ZCEN(k) = ZINTF(k) - 0.5f * LAYERFRAC(k);
  }
  for (i32 k = 1; k <= KC - 1; ++k) {
    const f32 a = LAYERFRAC(k), b = LAYERFRAC(k + 1);
    DZINTFB(k) = 1.0f / (0.5f * (a + b));
    LAYERW8(k) = a * b / (a + b);
    LAYERW2(k) = -a / (a + b);
  }
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 1; l <= LC; ++l) UVINTF1(l, k) = UVINTF2(l, k) = 1.0f / 1.0e-3f;
}

// Layer fractions given from the bed up (they must sum to 1).
inline void set_layers(std::initializer_list<f32> fractions) {
  i32 k = 0;
  for (f32 f : fractions) LAYERFRAC(++k) = f;
  layer_constants();
}

// Room for two withdrawal/return pairs and series and two device types; the north-east
// neighbour map, which the external-mode basin does not need.
inline void momentum_basin(const BasinSetup& s) {
  NWRCELLDIM = 2;
  NWRSERDIM = 2;
  MHKTYPES = 2;
  make_basin(s);
  for (i32 l = 1; l <= LC; ++l) {
    CELLWET(l) = true;
    CELLFLAGB(l) = 1.0f;
    ROTUE(l) = ROTVN(l) = 1.0f;
    ROTUN(l) = ROTVE(l) = 0.0f;
  }
  for (i32 l = 1; l <= LC; ++l) LIPLUSJPLUS(l) = LC;
  for (i32 l = 2; l <= LA; ++l)
    if (IL(l) < s.ni && JL(l) < s.nj && LIJ(IL(l) + 1, JL(l) + 1) > 0)
      LIPLUSJPLUS(l) = LIJ(IL(l) + 1, JL(l) + 1);
  for (i32 l = 0; l <= LCDIM; ++l) OBCFACA(l) = OBCFACB(l) = OBCFACC(l) = OBCFACD(l) = 1.0f;
  layer_constants();
  MOMSRCLOG = false;
  C8OPT6 = 0;
  MOMFLAG2 = 0;
  TIMELOOPOPT = 1;
  HDIFFOPT = 0;
  MOMOPT8 = 0;
  NONHYDOPT = 0;
  ISWAVE = 0;
  CHANOPTION = 0;
  NWRCELL = 0;
  NBCLIST = 0;
  BCEXTRAN = 0;
  MHKSWITCH = false;
  MHKOPT = 0;
  NWINDSER = 0;
  MOMOPT12 = 0;
  HVISC0 = 0.0f;
  HVISCCOEF = 0.0f;
}

// Single-layer velocities from the new face flows, and the layer flows per unit layer fraction.
inline void layer_velocities() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QXLAY(l, k) = QXEXT(l);
      QYLAY(l, k) = QYEXT(l);
      UVEL(l, k) = QXEXT(l) * VFLOWHD(l) * FACEFACU(l);
      VVEL(l, k) = QYEXT(l) * UFLOWHD(l) * FACEFACV(l);
    }
}

// One step of the two-time-level loop with uniform velocity over the depth.
inline void momentum_step() {
  N = N + 1;
  TIME_SECONDS = static_cast<f64>(N) * static_cast<f64>(DT);
  TIMEDAY = TIME_SECONDS / 86400.0;
  if (TIMELOOPOPT == 2)
    CALIMP2T();
  else
    CALEXP2T();
  CALPUV2C();
  layer_velocities();
  if (HDIFFOPT > 0) CALHDMF();
}

// A reproducible field of values in [lo, hi) from the cell, layer and a seed.
inline f32 noise(i32 l, i32 k, std::uint32_t seed, f32 lo, f32 hi) {
  std::uint32_t x = static_cast<std::uint32_t>(l) * 73856093u ^
                    static_cast<std::uint32_t>(k) * 19349663u ^ seed * 83492791u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return lo + (hi - lo) * static_cast<f32>(x & 0xffffffu) / static_cast<f32>(0x1000000u);
}

// Flows, velocities and vertical velocities of every water cell and layer from a seed.
inline void random_flow(std::uint32_t seed) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVEL(l, k) = noise(l, k, seed, -0.5f, 0.5f) * FACEU(l);
      VVEL(l, k) = noise(l, k, seed + 1, -0.5f, 0.5f) * FACEV(l);
      QXLAY(l, k) = UVEL(l, k) * HU(l) * YLENU(l);
      QYLAY(l, k) = VVEL(l, k) * HV(l) * XLENV(l);
      if (k < KC) WVEL(l, k) = noise(l, k, seed + 2, -1e-3f, 1e-3f);
    }
}

}  // namespace kova::testing
