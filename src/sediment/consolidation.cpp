// Per-cell consolidation steps shared by CALBED and CALBED9: void ratios [-], thicknesses [m],
// pore-water discharges [m/s] up through the layer faces, bulk densities [kg/m3]. Every
// change of void ratio keeps the layer's solids thickness HBED / (1 + VRDBED): the new
// thickness is formed from the solids the layer's masses hold (with their remainders) and kept
// with its remainder, so that a thick layer's thickness follows every gram it gains or loses.
#include "sediment/consolidation.hpp"

#include <cmath>

#include "sediment/bed_thickness.hpp"
#include "state/state.hpp"

namespace kova::consolidation {

void constant_porosity_top(i32 l, f32 e0) {
  const i32 k = KBT(l);
  const f32 e = VRDBED(l, k);
  const f32 h = HBED(l, k);
  set_layer_thickness(l, k, (1.0 + f64(e0)) * layer_solids(l, k));
  const f32 hnew = HBED(l, k);
  BANKFLUXA(l) = (e * h / (1.0f + e) - e0 * hnew / (1.0f + e0)) * DTSTEPINV;
  const f32 base = BEDQVS(l) / CELLAREA(l);
  BEDLAYE(l, k) = BANKFLUXA(l) + base;
  VRDBED(l, k) = e0;
  // The porosity goes with the void ratio, or the bulk density formed from it afterwards
  // would mix the old porosity with the new thickness.
  PORBED(l, k) = e0 / (1.0f + e0);
  for (i32 kk = 0; kk <= k - 1; ++kk) BEDLAYE(l, kk) = base;
}

Relaxation relaxation(f32& factor) {
  factor = 1.0f;
  if (CONSOLRATE > 1.0e-4f) {
    factor = std::exp(-DTSTEP / CONSOLRATE);
    return Relaxation::Exponential;
  }
  if (CONSOLRATE >= 0.0f) return Relaxation::AtOnce;
  return Relaxation::ToStored;
}

namespace {
void relax_layer(i32 l, i32 k, f32 enew) {
  VRDBED1(l, k) = VRDBED(l, k);
  HBED1(l, k) = HBED(l, k);
  VRDBED(l, k) = enew;
  set_layer_thickness(l, k, (1.0 + f64(enew)) * layer_solids(l, k));
}
}  // namespace

void relax_cell(i32 l, Relaxation law, f32 factor) {
  const i32 t = KBT(l);
  switch (law) {
    case Relaxation::Exponential:
      for (i32 k = 1; k <= t; ++k)
        relax_layer(l, k, EVOIDFINAL + (VRDBED(l, k) - EVOIDFINAL) * factor);
      break;
    case Relaxation::AtOnce:
      for (i32 k = 1; k <= t; ++k) relax_layer(l, k, EVOIDFINAL);
      break;
    case Relaxation::ToStored:
      // Only the two top layers return to their stored void ratio; the layers below keep
      // the previous level of their last change.
      if (t >= 2) relax_layer(l, t - 1, BEDCONSAUX(l, t - 1));
      relax_layer(l, t, BEDCONSAUX(l, t));
      break;
  }
  porosity_and_expelled_water(l);
}

void porosity_and_expelled_water(i32 l) {
  const i32 t = KBT(l);
  for (i32 k = 1; k <= t; ++k) {
    PORBED(l, k) = VRDBED(l, k) / (1.0f + VRDBED(l, k));
    PORBED1(l, k) = VRDBED1(l, k) / (1.0f + VRDBED1(l, k));
  }
  BEDLAYE(l, 0) = BEDQVS(l) / CELLAREA(l);
  for (i32 k = 1; k <= t; ++k)
    BEDLAYE(l, k) = BEDLAYE(l, k - 1) -
                    HBED(l, k) / (1.0f + VRDBED(l, k)) * DTSTEPINV * (VRDBED(l, k) - VRDBED1(l, k));
}

void totals_and_density(const CellBlock& b) {
  const bool coh = ISTRAN(6) > 0 && NSED > 0;
  const bool snd = ISTRAN(7) > 0 && NSND > 0;
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      f32 coht = 0.0f;
      f32 sndt = 0.0f;
      if (coh)
        for (i32 ns = 1; ns <= NSED; ++ns) coht += SEDB(l, k, ns);
      if (snd)
        for (i32 nx = 1; nx <= NSND; ++nx) sndt += SNDB(l, k, nx);
      BEDLAYTOT(l, k) = coht;
      SNDBTOT(l, k) = sndt;
      BDENBED(l, k) =
          HBED(l, k) > 0.0f ? 1000.0f * PORBED(l, k) + 0.001f * (coht + sndt) / HBED(l, k) : 0.0f;
    }
}

// The beds of the bed-load connection cells do not consolidate: every layer takes its
// initial porosity and void ratio back. Its solids stay as the exchange of the step left
// them, so the thickness follows from the solids at that void ratio and the bulk density
// from solids and thickness; a merged layer keeps the thickness of both layers' solids.
void reset_boundary_cells() {
  const bool coh = ISTRAN(6) > 0 && NSED > 0;
  const bool snd = ISTRAN(7) > 0 && NSND > 0;
  for (i32 i = 1; i <= BEDLDFLAG; ++i) {
    const i32 l = BEDLOADSW1(i);
    if (l <= 0 || KBT(l) <= 0) continue;
    for (i32 k = 1; k <= KBT(l); ++k) {
      PORBED(l, k) = PORBEDINIT(l, k);
      VRDBED(l, k) = VRDBEDINIT(l, k);
      if (!coh && !snd) {
        // No class moves: the bed keeps its initial layers.
        HBED(l, k) = HBEDINIT(l, k);
        HBEDREM(l, k) = 0.0;
        BDENBED(l, k) = BDENBEDINIT(l, k);
        continue;
      }
      f32 mass = 0.0f;
      f64 volume = 0.0;  // solids volume per area, masses with their remainders [m]
      if (coh)
        for (i32 ns = 1; ns <= NSED; ++ns) {
          mass += SEDB(l, k, ns);
          volume += store_total(SEDB(l, k, ns), SEDBREM(l, k, ns)) / (1.0e6 * f64(SEDCLASSP1(ns)));
        }
      if (snd)
        for (i32 nx = 1; nx <= NSND; ++nx) {
          mass += SNDB(l, k, nx);
          volume +=
              store_total(SNDB(l, k, nx), SNDBREM(l, k, nx)) / (1.0e6 * f64(SEDCLASSP1(NSED + nx)));
        }
      set_layer_thickness(l, k, (1.0 + f64(VRDBED(l, k))) * volume);
      BDENBED(l, k) =
          HBED(l, k) > 0.0f ? 1000.0f * PORBED(l, k) + 0.001f * mass / HBED(l, k) : 0.0f;
    }
  }
}

}  // namespace kova::consolidation
