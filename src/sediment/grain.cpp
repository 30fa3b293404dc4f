// Grain properties of the top bed layer for the sand step: the phi spread of the sand sizes,
// the hiding and exposure factors of each sand class among the sand of the layer, and the
// critical Shields parameter of the layer's mean grain. Runs at the start of every sand step,
// before the classes; each per-cell piece is one pass over the cell blocks.
#include <cmath>

#include "common/blocks.hpp"
#include "common/sediment_formulas.hpp"
#include "sediment/sand_steps.hpp"
#include "state/state.hpp"

namespace kova {

void sand_grain_prepare() {
  PHISIZE.allocate(NSTDIM);
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const i32 ns = NSED + nx;
    // ln 2 as a single-precision constant: phi = -log2(d in mm).
    PHISIZE(ns) = -std::log(1000.0f * SEDCLASPC(ns)) / 0.6931472f;
  }
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) SIGPHIBED(l, k) = 0.0f;
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 l = 2; l <= LA; ++l) {
      SNDEXPOSURE(l, nx) = 1.0f;
      SNDHIDING(l, nx) = 1.0f;
    }
  for (i32 nx = 1; nx <= NSND; ++nx) BEDSCAL38 = std::max(BEDSCAL38, SEDCLASPC(NSED + nx));
}

namespace {

// Volume-weighted spread of the phi sizes of the sand of the top layer of cell l.
void phi_spread(i32 l) {
  const i32 kt = KBT(l);
  f32 vol = 0.0f, mean = 0.0f;
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const i32 ns = NSED + nx;
    vol += BEDVOLFRAC(l, kt, ns);
    mean += PHISIZE(ns) * BEDVOLFRAC(l, kt, ns);
  }
  if (vol <= 0.0f) vol = 1.0f;
  mean /= vol;
  f32 var = 0.0f;
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const i32 ns = NSED + nx;
    const f32 dphi = PHISIZE(ns) - mean;
    var += dphi * dphi * BEDVOLFRAC(l, kt, ns) / vol;
  }
  // Negative only with negative fractions: keep the sign of the sum.
  SIGPHIBED(l, kt) = var >= 0.0f ? std::sqrt(var) : -std::sqrt(-var);
}

// Hiding and exposure of each sand class among the sand masses of the top layer of cell l.
void hiding_exposure(i32 l) {
  const i32 kt = KBT(l);
  f32 tot = 0.0f;
  for (i32 j = 1; j <= NSND; ++j) tot += SNDB(l, kt, j);
  SNDBTOT(l, kt) = tot;
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const f32 d = SEDCLASPC(NSED + nx);
    f32 expo = 0.0f, hide = 0.0f;
    for (i32 j = 1; j <= NSND; ++j) {
      const f32 dj = SEDCLASPC(NSED + j);
      expo += SNDB(l, kt, j) * d / (d + dj);
      hide += SNDB(l, kt, j) * dj / (d + dj);
    }
    if (tot <= 0.0f) {
      SNDEXPOSURE(l, nx) = 1.0f;
      SNDHIDING(l, nx) = 1.0f;
    } else {
      SNDEXPOSURE(l, nx) = expo / tot;
      SNDHIDING(l, nx) = hide / tot;
    }
  }
}

}  // namespace

void sand_grain_statistics() {
  bool spread = false, hiding = false;
  for (i32 nx = 1; nx <= NSND; ++nx) {
    if (SNDC42V1(NSED + nx) == 1) spread = true;
    if (SNDC42V2(NSED + nx) > 1) hiding = true;
  }
  hiding = hiding || spread;
  if (!hiding) return;
  parallel_region(THREADCOUNT, [&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        if (spread) phi_spread(l);
        hiding_exposure(l);
      }
    });
  });
}

void sand_critical_shields() {
  parallel_region(THREADCOUNT, [] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      f32 sg = SEDCLASSP1(NSED + 1);
      for (i32 l = b.first; l <= b.last; ++l) {
        // A top layer without sand has no mean grain: it takes the grain size of sand-free
        // layers (card C14A value 1), which the reader keeps positive with sand on.
        f32 d = BEDLAYA(l, KBT(l));
        if (!(d > 0.0f)) d = static_cast<f32>(WAVEC14A1);
        f32 taucr = 0.0f, thetac = 0.0f, dstar = 0.0f, ustarc = 0.0f;
        SETSHLD(taucr, thetac, d, sg, dstar, ustarc);
        SHIELDSD50(l) = thetac;
      }
    });
  });
}

}  // namespace kova
