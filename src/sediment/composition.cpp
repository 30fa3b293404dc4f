// Composition of every bed layer after the layer management of the sediment step: the solids
// volume BEDINITA [m], the volume fraction of each class in the solids [-], the cohesive and
// sand shares BEDLAYH/BEDLAYG [-] up to the top layer and the void ratios [-] of the cohesive
// and the sand fraction that consolidation reads next. One parallel pass over the cell blocks.
#include "common/blocks.hpp"
#include "sediment/bed_thickness.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

void composition_block(const CellBlock& b) {
  const i32 kb = KB;
  const i32 nsed = NSED;
  const i32 nsnd = NSND;
  const bool sed = ISTRAN(GRP_SED) >= 1;
  const bool snd = ISTRAN(GRP_SND) >= 1;
  for (i32 k = 1; k <= kb; ++k)
    for (i32 l = b.first; l <= b.last; ++l) BEDINITA(l, k) = 0.0f;
  for (i32 c = 1; c <= nsed + nsnd; ++c)
    for (i32 k = 1; k <= kb; ++k)
      for (i32 l = b.first; l <= b.last; ++l) BEDVOLFRAC(l, k, c) = 0.0f;

  // Class volumes per unit area, then their sum over the active kinds, cohesive first: the
  // sum is formed in this order so that it does not depend on how the loops are split.
  if (sed)
    for (i32 ns = 1; ns <= nsed; ++ns)
      for (i32 k = 1; k <= kb; ++k)
        for (i32 l = b.first; l <= b.last; ++l) {
          BEDVOLFRAC(l, k, ns) = solids_volume_per_mass(ns) * SEDB(l, k, ns);
          BEDINITA(l, k) += BEDVOLFRAC(l, k, ns);
        }
  if (snd)
    for (i32 nx = 1; nx <= nsnd; ++nx)
      for (i32 k = 1; k <= kb; ++k)
        for (i32 l = b.first; l <= b.last; ++l) {
          BEDVOLFRAC(l, k, nsed + nx) = solids_volume_per_mass(nsed + nx) * SNDB(l, k, nx);
          BEDINITA(l, k) += BEDVOLFRAC(l, k, nsed + nx);
        }
  const i32 c0 = sed ? 1 : nsed + 1;
  const i32 c1 = snd ? nsed + nsnd : nsed;
  for (i32 c = c0; c <= c1; ++c)
    for (i32 k = 1; k <= kb; ++k)
      for (i32 l = b.first; l <= b.last; ++l)
        BEDVOLFRAC(l, k, c) = BEDINITA(l, k) > 0.0f ? BEDVOLFRAC(l, k, c) / BEDINITA(l, k) : 0.0f;

  // Shares and the void ratios of the two fractions, for the layers up to the top only. The
  // cohesive void ratio is the one for which the share-weighted mean of the two equals the
  // layer's void ratio.
  const f32 esnd = BEDSCAL3C;
  for (i32 k = 1; k <= kb; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      f32 h = 0.0f;
      f32 g = 0.0f;
      if (k <= KBT(l)) {
        for (i32 ns = 1; ns <= nsed; ++ns) h += BEDVOLFRAC(l, k, ns);
        for (i32 nx = 1; nx <= nsnd; ++nx) g += BEDVOLFRAC(l, k, nsed + nx);
      }
      BEDLAYH(l, k) = h;
      BEDLAYG(l, k) = g;
      if (k > KBT(l)) {
        BEDVOIDAUX(l, k) = 0.0f;
        BEDCONSAUX2(l, k) = 0.0f;
      } else {
        BEDCONSAUX2(l, k) = esnd;
        BEDVOIDAUX(l, k) = h > 0.0f ? ((h + g) * VRDBED(l, k) - g * esnd) / h : 0.0f;
      }
    }
}

}  // namespace

void sediment_layer_composition() {
  blocks_parallel(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) { composition_block(b); });
}

}  // namespace kova
