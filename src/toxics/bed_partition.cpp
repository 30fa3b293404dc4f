// Equilibrium partition of every toxic in every bed layer among its carriers: the sediment
// classes and the organic carbon, each a weight [m] (partition coefficient [m3/g] times the
// carrier per bed area [g/m2]) beside the pore-water volume per area phi h [m]. Run twice a
// sediment step, in the water-column toxic step and at the start of the bed toxic step.
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {
namespace {

// Pore water plus carrier weights of layer k [m]; 0 marks a layer whose fractions are 0:
// one without thickness, or one with neither pore water nor carrier.
f32 partition_base(i32 l, i32 k, i32 nt) {
  const f32 h = HBED(l, k);
  if (!(h > 0.0f)) return 0.0f;
  const f32 den = PORBED(l, k) * h + TOXBFPART(l, k, nt);
  return den > 0.0f ? den : 0.0f;
}

}  // namespace

bool toxic_uses_carbon(i32 nt) { return TOXC44OPT(nt) > 0; }

void bed_toxic_partition() {
  const i32 ndoc = NSED + NSND + 1, npoc = NSED + NSND + 2;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const i32 oc = TOXC44OPT(nt);
    TOXINT1(nt) = NSED + NSND + (oc == 1 ? 2 : oc == 2 ? 1 : 0);
    const bool carbon = toxic_uses_carbon(nt);
    for (i32 ns = 1; ns <= TOXINT1(nt); ++ns)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l) TOXFPB(l, k, ns, nt) = 0.0f;
    if (ISTRAN(GRP_SED) > 0)
      for (i32 ns = 1; ns <= NSED; ++ns)
        for (i32 k = 1; k <= KB; ++k)
          for (i32 l = 2; l <= LA; ++l)
            TOXFPB(l, k, ns, nt) =
                SEDB(l, k, ns) * (carbon ? FPOCBEDCL(l, k, ns) : 1.0f) * TOXKPBED(ns, nt);
    if (ISTRAN(GRP_SND) > 0)
      for (i32 nx = 1; nx <= NSND; ++nx) {
        const i32 ns = NSED + nx;
        for (i32 k = 1; k <= KB; ++k)
          for (i32 l = 2; l <= LA; ++l)
            TOXFPB(l, k, ns, nt) =
                SNDB(l, k, nx) * (carbon ? FPOCBEDCL(l, k, ns) : 1.0f) * TOXKPBED(ns, nt);
      }
    // Dissolved carbon sorbs in the pore water, particulate carbon in the whole layer.
    if (oc == 1 || oc == 2)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l)
          TOXFPB(l, k, ndoc, nt) = PORBED(l, k) * HBED(l, k) * BEDORGC1(l, k) * TOXOCPARB(1, nt);
    if (oc == 1)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l)
          TOXFPB(l, k, npoc, nt) = HBED(l, k) * BEDORGC2(l, k) * TOXOCPARB(2, nt);
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        f32 sw = 0.0f;
        for (i32 ns = 1; ns <= TOXINT1(nt); ++ns) sw += TOXFPB(l, k, ns, nt);
        TOXBFPART(l, k, nt) = sw;
      }
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 den = partition_base(l, k, nt);
        for (i32 ns = 1; ns <= TOXINT1(nt); ++ns)
          TOXFPB(l, k, ns, nt) = den > 0.0f ? TOXFPB(l, k, ns, nt) / den : 0.0f;
        const f32 fdoc = oc == 1 || oc == 2 ? TOXFPB(l, k, ndoc, nt) : 0.0f;
        TOXBAUX1(l, k, nt) = den > 0.0f ? PORBED(l, k) * HBED(l, k) / den : 0.0f;
        TOXBAUX2(l, k, nt) = den > 0.0f ? fdoc : 0.0f;
      }
  }
}

void bed_toxic_finish() {
  const i32 ndoc = NSED + NSND + 1;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const bool doc = TOXC44OPT(nt) == 1 || TOXC44OPT(nt) == 2;
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 den = partition_base(l, k, nt);
        const f32 fdoc = doc ? TOXFPB(l, k, ndoc, nt) : 0.0f;
        TOXBFPART(l, k, nt) = den > 0.0f ? TOXBFPART(l, k, nt) / den - fdoc : 0.0f;
      }
  }
}

}  // namespace kova
