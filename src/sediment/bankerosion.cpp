// Bank erosion of the sediment step: each pair of BEMAP.INP takes its series' erosion rate
// [g/s] of every class, in the class's volume share of the bank cell's top layer, out of that
// layer and gives the share FR to the channel cell's bottom water layer and the rest to its top
// bed layer. Rates per unit area [g/m2/s], volume rates [m/s], a loss from the bed positive.
// Serial, after the class steps; the driver adds the pair volume rates to BANKFLUXA/B.
#include <algorithm>

#include "common/exact_store.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"
#include "transport/water_column.hpp"

namespace kova {

namespace {

// One class of every pair, pair after pair: each pair is tested against the class mass the
// bank cell's top layer still holds after the pairs before it, so that pairs sharing a bank
// cell never take more than it has. bed/water are SEDB/SED or SNDB/SND, rem and wrem the
// remainders of the bed masses (SEDBREM or SNDBREM) and of the water's concentrations (SEDREM
// or SNDREM), nc the class within its kind, c the class in the shared tables.
template <class Bed, class Rem, class Water, class Rates>
void pair_transfer(Bed& bed, Rem& rem, Water& water, Rem& wrem, Rates& ra, Rates& rb, Rates& rc,
                   i32 nc, i32 c) {
  const f32 dt = DTSTEP;
  for (i32 n = 1; n <= NBANKPAIR; ++n) {
    const i32 lb = LIJ(BE_I1(n), BE_J1(n));
    const i32 lch = LIJ(BE_I2(n), BE_J2(n));
    const i32 kb = KBT(lb);
    const i32 is = BE_SER(n);
    const f32 fr = BESERV2(is);
    const f32 flux = BEDVOLFRAC(lb, kb, c) * BE_R5(n) * BESERV3(is);
    f32 a = 0.0f;
    f32 b = 0.0f;
    f32 cw = 0.0f;
    const f32 loss = flux * CELLAREAINV(lb);
    const i32 kc = KBT(lch);
    const double taken = double(dt) * double(loss);  // [g/m2]
    if (taken <= store_total(bed(lb, kb, nc), rem(lb, kb, nc))) {
      // Both layers and the water keep their masses with their remainders: a step's transfer
      // is small against the layers it leaves and reaches, and their single-precision values
      // alone would round it away. The bank gives what the rate takes, the channel's bed its
      // share and the water the rest, each exactly.
      store_add(bed(lb, kb, nc), rem(lb, kb, nc), -taken);
      const double given = taken * double(CELLAREA(lb));  // [g]
      const double kept = (1.0 - double(fr)) * given;
      store_add(bed(lch, kc, nc), rem(lch, kc, nc), kept / double(CELLAREA(lch)));
      const double to_water = given - kept;
      const double volume =
          double(CELLAREA(lch)) * std::max(depth_total(lch), 1.0e-6) * double(LAYERFRAC(1));
      b = loss;
      a = -f32(kept / (double(dt) * double(CELLAREA(lch))));
      cw = f32(to_water / (double(dt) * double(CELLAREA(lch))));
      store_add_signed(water(lch, 1, nc), wrem(lch, 1, nc), to_water / volume);
    }
    ra(n, nc) = a;
    rb(n, nc) = b;
    rc(n, nc) = cw;
  }
}

// The solids and pore volume rates of the bank cell of every pair from one class's mass rate.
template <class Rates>
void pair_volumes(const Rates& rb, i32 nc, i32 c) {
  const bool layer_density = IBEDCONSOL == 1 && CONSOLRATE < 0.0f;
  if (!layer_density) CLASSDENSINV = 1.0f / (1000000.0f * SEDCLASSP1(c));
  for (i32 n = 1; n <= NBANKPAIR; ++n) {
    const i32 lb = LIJ(BE_I1(n), BE_J1(n));
    const i32 kb = KBT(lb);
    const f32 b = rb(n, nc);
    if (layer_density) {
      BANKL6(n) += 0.001f * b / BEDLAYC(lb, kb);
      BANKL3(n) += VRDBED(lb, kb) * 0.001f * b / BEDLAYC(lb, kb);
    } else {
      BANKL6(n) += CLASSDENSINV * b;
      BANKL3(n) += CLASSDENSINV * VRDBED(lb, kb) * b;
    }
  }
}

}  // namespace

void BANKEROSED() {
  const i32 lc = LC;
  for (i32 l = 1; l <= lc; ++l) {
    BANKL1(l) = 0.0f;
    BANKL2(l) = 0.0f;
    BANKL3(l) = 0.0f;
    BANKL4(l) = 0.0f;
    BANKL5(l) = 0.0f;
    BANKL6(l) = 0.0f;
  }
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 l = 1; l <= lc; ++l) {
      SEDBANKA(l, ns) = 0.0f;
      SEDBANKB(l, ns) = 0.0f;
      SEDBANKC(l, ns) = 0.0f;
    }
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 l = 1; l <= lc; ++l) {
      SNDBANKA(l, nx) = 0.0f;
      SNDBANKB(l, nx) = 0.0f;
      SNDBANKC(l, nx) = 0.0f;
    }
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 l = 1; l <= lc; ++l) {
      TOXBANKA(l, nt) = 0.0f;
      TOXBANKB(l, nt) = 0.0f;
      TOXBANKC(l, nt) = 0.0f;
    }

  const bool sed = ISTRAN(GRP_SED) > 0;
  const bool snd = ISTRAN(GRP_SND) > 0;
  if (sed)
    for (i32 ns = 1; ns <= NSED; ++ns)
      pair_transfer(SEDB, SEDBREM, SED, SEDREM, SEDBANKA, SEDBANKB, SEDBANKC, ns, ns);
  if (snd)
    for (i32 nx = 1; nx <= NSND; ++nx)
      pair_transfer(SNDB, SNDBREM, SND, SNDREM, SNDBANKA, SNDBANKB, SNDBANKC, nx, NSED + nx);

  if (sed)
    for (i32 ns = 1; ns <= NSED; ++ns) pair_volumes(SEDBANKB, ns, ns);
  if (snd)
    for (i32 nx = 1; nx <= NSND; ++nx) pair_volumes(SNDBANKB, nx, NSED + nx);

  for (i32 n = 1; n <= NBANKPAIR; ++n) {
    const i32 lb = LIJ(BE_I1(n), BE_J1(n));
    const i32 lch = LIJ(BE_I2(n), BE_J2(n));
    const f32 fr = BESERV2(BE_SER(n));
    const f32 ar = CELLAREA(lb) * CELLAREAINV(lch);
    BANKL5(n) = -(1.0f - fr) * ar * BANKL6(n);
    BANKL2(n) = -(1.0f - fr) * ar * BANKL3(n);
    BANKL4(n) = fr * ar * BANKL6(n);
    BANKL1(n) = fr * ar * BANKL3(n);
  }
}

}  // namespace kova
