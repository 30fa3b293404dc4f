// Top bed layer update of the sediment step: the net solids and pore-water volume fluxes out
// of the top layer, BANKFLUXB/BANKFLUXA [m/s], change its thickness [m] and void ratio [-];
// the values before the update stay in HBED1/VRDBED1. With armouring (ISNDAL 2) the volume the
// top layer loses is first refilled from the layer beneath it with that layer's composition,
// and a net gain is passed down with the top layer's. Runs after the class steps and the bank
// erosion, before the water-column toxics; one parallel pass over the cell blocks.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "sediment/bed_thickness.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

// Refill of one class between the top layer kt and the parent layer kt - 1 of cell l: the mass
// flux F [g/m2/s] (positive upwards), limited so that neither layer's class mass goes below 0
// over the step; the refill volume fluxes of the cell take the limited flux. The class masses
// are moved with their remainders (rem): a step's transfer is often far below the spacing of a
// thick layer's single-precision mass.
template <class Mass, class Rem>
f32 refill_flux(Mass& mass, Rem& rem, i32 l, i32 kt, i32 nc, i32 c, f32 dt) {
  const i32 km = kt - 1;
  f32 up;
  f32 down;
  if (SSEDOPT3 == 0) {
    const f32 q = BANKFLUXB(l) + BANKFLUXA(l);
    up = std::max(q / (1.0f + VRDBED1(l, km)), 0.0f);
    down = std::min(q / (1.0f + VRDBED1(l, kt)), 0.0f);
  } else {
    up = std::max(BANKFLUXB(l), 0.0f);
    down = std::min(BANKFLUXB(l), 0.0f);
  }
  const f32 g = SEDCLASSP1(c) * 1000000.0f;
  f32 f = (up * BEDVOLFRAC(l, km, c) + down * BEDVOLFRAC(l, kt, c)) * g;
  // The donor layer gives at most what it holds of the class; when it gives all, it is left
  // at exactly 0 with no remainder, and the receiver takes the whole pair (the last places of
  // an earlier exchange included).
  const i32 from = f > 0.0f ? km : kt;
  const i32 to = f > 0.0f ? kt : km;
  const f64 total = store_total(mass(l, from, nc), rem(l, from, nc));
  const f64 held = std::max(total, 0.0);
  f64 moved = f64(dt) * std::fabs(f64(f));
  const bool all = f != 0.0f && moved >= held;
  if (all) {
    moved = total;
    f = f32((f > 0.0f ? held : -held) / f64(dt));
  }
  TOXCELLB(l) += f / g;
  TOXCELLA(l) += (std::max(f, 0.0f) * VRDBED(l, km) + std::min(f, 0.0f) * VRDBED(l, kt)) / g;
  if (all) {
    store_add(mass(l, to, nc), rem(l, to, nc), moved);
    mass(l, from, nc) = 0.0f;
    rem(l, from, nc) = 0.0;
  } else if (f != 0.0f) {
    store_add(mass(l, to, nc), rem(l, to, nc), moved);
    store_add(mass(l, from, nc), rem(l, from, nc), -moved);
  }
  return f;
}

void top_layer_block(const CellBlock& b) {
  const f32 dt = DTSTEP;
  const bool armour = ISNDAL == 2;
  for (i32 l = b.first; l <= b.last; ++l) {
    TOXCELLA(l) = 0.0f;
    TOXCELLB(l) = 0.0f;
  }

  if (armour) {
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 l = b.first; l <= b.last; ++l)
        if (KBT(l) >= 2) SEDCLA(l, ns) = refill_flux(SEDB, SEDBREM, l, KBT(l), ns, ns, dt);
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 l = b.first; l <= b.last; ++l)
        if (KBT(l) >= 2)
          SNDBEDFLX(l, nx) = refill_flux(SNDB, SNDBREM, l, KBT(l), nx, NSED + nx, dt);
  }

  // The thicknesses and solids thicknesses in double precision, the new thickness kept with
  // its remainder: a step's change is often far below the spacing of a thick layer's
  // single-precision thickness.
  const f64 dtd = dt;
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 k = KBT(l);
    if (k < 1) continue;
    const f64 h1 = layer_thickness(l, k);
    HBED1(l, k) = HBED(l, k);
    VRDBED1(l, k) = VRDBED(l, k);
    f64 h = h1 - dtd * (f64(BANKFLUXB(l)) + f64(BANKFLUXA(l))) +
            dtd * (f64(TOXCELLB(l)) + f64(TOXCELLA(l)));
    if (k == 1 && h < 0.00001) {
      h = 0.0;
      PORBED(l, 1) = 0.0f;
      BEDORGC1(l, 1) = 0.0f;
      BEDORGC2(l, 1) = 0.0f;
    }
    set_layer_thickness(l, k, h);
    const f64 s = h1 / (1.0 + f64(VRDBED1(l, k))) - dtd * (f64(BANKFLUXB(l)) - f64(TOXCELLB(l)));
    if (s > 0.0) {
      VRDBED(l, k) = f32(h / s - 1.0);
      if (k == 1 && (VRDBED(l, 1) < 0.01f || VRDBED(l, 1) > 99.0f)) VRDBED(l, 1) = 0.0f;
    } else {
      VRDBED(l, k) = 0.0f;
    }
  }

  if (armour)
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 km = KBT(l) - 1;
      if (km < 1) continue;
      const f64 h1 = layer_thickness(l, km);
      HBED1(l, km) = HBED(l, km);
      VRDBED1(l, km) = VRDBED(l, km);
      f64 h = h1 - dtd * (f64(TOXCELLB(l)) + f64(TOXCELLA(l)));
      if (km == 1 && h < 0.0) {
        h = 0.0;
        PORBED(l, 1) = 0.0f;
        BEDORGC1(l, 1) = 0.0f;
        BEDORGC2(l, 1) = 0.0f;
      }
      set_layer_thickness(l, km, h);
      const f64 s = h1 / (1.0 + f64(VRDBED1(l, km))) - dtd * f64(TOXCELLB(l));
      VRDBED(l, km) = s > 0.0 ? f32(h / s - 1.0) : 0.0f;
    }

  // The buried layers' previous level, except on the correction step of the three-level loop;
  // with armouring the parent layer keeps the value set above.
  if (KB > 1 && WSEDPAR2 > 0.5f) {
    const i32 below = ISNDAL == 0 ? 0 : 1;
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = b.first; l <= b.last; ++l)
        if (k < KBT(l) - below) {
          HBED1(l, k) = HBED(l, k);
          VRDBED1(l, k) = VRDBED(l, k);
        }
  }
}

}  // namespace

void sediment_top_layer() {
  blocks_parallel(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) { top_layer_block(b); });
}

}  // namespace kova
