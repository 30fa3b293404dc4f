// Cohesive sediment step: each cohesive class settles through the water column (implicit,
// from the surface down), exchanges mass with the top bed layer by resuspension and
// deposition, and adds its bed-surface solids and pore-water volumes [m/s] to BANKFLUXB and
// BANKFLUXA. Run by the sediment-toxic step before the sand step.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "common/sediment_formulas.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"

namespace kova {

namespace {

// Settling through the column above the bottom layer (KC > 1, the wet cells of a block): each
// layer loses its own settling flux implicitly and gains what settles from the layer above, on
// SED with its remainder SEDREM. A layer the transport left negative starts from 0 and borrows
// what it lacks from the layer below, in the end from the bed through the bottom layer; SEDFLUXK
// takes the interface fluxes, what crossed each interface. A dry column keeps its mass.
void settle_column(i32 ns, const CellBlock& b) {
  const SettlingColumn col{LayerField(SED, ns), RemField(SEDREM, ns), LayerField(SEDFLUXK, ns)};
  settle_column<NegativeStart::kLent>(
      col, b.first, b.last, [ns](i32 l, i32 k) { return f64(SEDKCLS(l, k - 1, ns)); },
      [](i32 l) { return static_cast<bool>(CELLWET(l)); });
}

// Erosion flux [g/m2/s] of class ns from the top layer kb of cell l; both critical-stress
// tests are strict.
f32 erosion_flux(i32 ns, i32 l, i32 kb, f32 eromax) {
  const f32 tau = BEDSTRESS2(l);
  const i32 ico = ICOHERO(1);
  if (tau > TAUCRMASS(l, kb))
    return std::min(SEDCELLFAC(l) * ERATEMASS(l, kb) * BEDVOLFRAC(l, kb, ns), eromax);
  if (!(tau > TAUCRSURF(l, kb))) return 0.0f;
  f32 tn = TAUCRSURF(l, kb), tc = TAUCRSURF(l, kb);
  if (ico >= 99) {
    tn = BEDEROPAR2(l, kb);
  } else if (ico == 2 || ico == 3) {
    tn = SEDCLASSP3(1);  // class 1's reference stress serves every class
  } else if (ico == 4) {
    tc = 0.0f;
  }
  const f32 tauexs = std::max((tau - tc) / tn, 0.0f);
  f32 hide = 1.0f;
  if (ISTRAN(GRP_SND) > 0 && SEDCLASSPAR(1) != 0.0f)
    hide = std::pow(BEDLAYH(l, kb), SEDCLASSPAR(1));
  const f32 expo = ico >= 99 ? BEDEROPAR1(l, kb) : SEDCLASSP5(ns);
  return std::min(
      SEDCELLFAC(l) * ERATESURF(l, kb) * BEDVOLFRAC(l, kb, ns) * hide * std::pow(tauexs, expo),
      eromax);
}

// Probability (0..1) that class ns settling onto the bed of cell l stays there.
f32 deposit_probability(i32 ns, i32 l) {
  const f32 taudep = ICOHERO(1) >= 99 ? BEDEROPAR0(l) : SEDCLASSP7(ns);
  const f32 tautrb = TURBQ2(l, 0) / QQCONST23;
  f32 p = 0.0f;
  switch (IDEPOPT(ns)) {
    case 0:
      p = taudep > BEDSTRESS2(l) ? (taudep - BEDSTRESS2(l)) / taudep : 0.0f;
      break;
    case 1:
      p = taudep > tautrb ? (taudep - tautrb) / taudep : 0.0f;
      break;
    case 2:
      p = taudep >= BEDSTRESS2(l) ? 1.0f : FPROBDEP(taudep, BEDSTRESS2(l));
      break;
    case 3:
      p = taudep >= tautrb ? 1.0f : FPROBDEP(taudep, tautrb);
      break;
    default:
      break;
  }
  if (SED(l, 1, ns) > CSEDFULLDEP) p = 1.0f;
  return p;
}

// Bottom layer and top bed layer of wet cell l (every KC), into the downward flux from the
// layer above [g/m2/s]. The layer's mass is SEDB with its remainder SEDBREM, the bottom
// layer's concentration SED with SEDREM: a step's exchange is often far below the spacing of
// either single-precision value, and the pairs keep it exactly, so the water takes the whole
// exchange and the bed gives it. Both take the net flux as SEDFLUXK(L,0) holds it. A bottom
// layer that starts below 0 (the transport may leave one where the flows of a step carry more
// than a thin layer holds), or that the layers above leave below 0 with the deficit they lent,
// takes what it lacks from the bed: the step starts from 0 and the bed pays the difference, as
// far as it holds it. Raised to 0 the layer would make the mass it lacked.
void bed_exchange(i32 ns, i32 l, f64 into) {
  const i32 kb = KBT(l);
  const f32 cfac = DTSTEP * HPAUX(l) * DZINTF(1);
  const f64 dt = DTSTEP;
  const f64 h = layer_thickness(l, 1);
  const f64 held_mass = store_total(SEDB(l, kb, ns), SEDBREM(l, kb, ns));
  const f32 eromax = DTSTEPINV * SEDCELLFAC(l) * SEDB(l, kb, ns);
  // An open-boundary cell without a concentration boundary holds its water value through the
  // transport, so nothing would carry eroded mass away; it settles nothing either (its
  // settling speeds carry CELLSWITCH), and like the sand it exchanges nothing with its bed.
  const bool held = CELLSWITCH(l) == 0.0f && WQBCMASK(l) != 0.0f;
  const f32 eroflx = held ? 0.0f : erosion_flux(ns, l, kb, eromax);
  const f32 wsbed = deposit_probability(ns, l) * SEDKCLS(l, 0, ns);
  const f64 held_water = store_total(SED(l, 1, ns), SEDREM(l, 1, ns));
  f64 start = std::max(held_water, 0.0);
  const f64 c = (start * h + (f64(eroflx) + into) * dt) / (h + f64(wsbed) * dt);
  f32 f0 = f32(f64(eroflx) - f64(wsbed) * c);
  if (start != held_water || c < 0.0) {
    // What the bed gives for the layer to end at the implicit value, or at 0, from its start.
    start = held_water;
    f0 = f32((std::max(c, 0.0) - held_water) * h / dt - into);
  }
  if (ICOHSET == 99) SEDLKA(l, 1) = SEDLKA(l, 1) / (1.0f + wsbed * cfac);
  SEDB1(l, kb, ns) = SEDB(l, kb, ns);
  f64 rest = held_mass - dt * f64(f0);
  if (rest < 0.0) {
    // The layer gives no more than it holds; the bottom layer is rebuilt from its start.
    start = held_water;
    f0 = f32(held_mass / dt);
    rest = held_mass - dt * f64(f0);
    SEDB(l, kb, ns) = 0.0f;
    SEDBREM(l, kb, ns) = rest;  // the last place of the flux's rounding
  } else {
    store_set(SEDB(l, kb, ns), SEDBREM(l, kb, ns), rest);
  }
  SEDFLUXK(l, 0, ns) = f0;
  store_set_signed(SED(l, 1, ns), SEDREM(l, 1, ns), start + (f64(f0) + into) * dt / h);
  // Eroded solids carry the layer's pore water, deposited ones that of fresh deposit.
  BANKFLUXB(l) += CLASSDENSINV * f0;
  BANKFLUXA(l) +=
      CLASSDENSINV * (std::max(f0, 0.0f) * VRDBED(l, kb) + std::min(f0, 0.0f) * SEDCLASSP2(ns));
  if (ICOHSET >= 99) SEDLKA(l, 1) += cfac * f0 * SEDLKB(l, 1);
}

void class_block(i32 ns, const CellBlock& b) {
  SEDSETTLE(ns, b.first, b.last);
  if (KC > 1) settle_column(ns, b);
  // A dry cell exchanges nothing with its bed: its bed flux is 0, not that of its last wet
  // step, for the toxics, the balances and the diagnostics that read it.
  for (i32 l = b.first; l <= b.last; ++l) {
    if (CELLWET(l))
      bed_exchange(ns, l, KC > 1 ? SETTLEOUT(l, 1) : 0.0);
    else
      SEDFLUXK(l, 0, ns) = 0.0f;
  }
  if (IGRPOPT(GRP_SED) == 1 && KC >= 2)
    SETTLE_ANTIDIFF(SED, SEDREM, SEDFLUXK, ns, ns, b.first, b.last);
  if (SEDDIAGOPT > 0)
    for (i32 l = b.first; l <= b.last; ++l) {
      SEDFDTAP(l, ns) += DTSTEP * std::max(SEDFLUXK(l, 0, ns), 0.0f);
      SEDFDTAN(l, ns) += DTSTEP * std::min(SEDFLUXK(l, 0, ns), 0.0f);
    }
}

// Negative concentrations below -1 mg/L and negative top-layer masses, class by class.
void list_negatives(f32 timesed) {
  TextOut out;
  auto open = [&] {
    if (!out.is_open()) out.open_or_stop(out_path("NEGSEDSND.OUT"), FileMode::Append);
  };
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l)
        if (SED(l, k, ns) < -1.0f) {
          open();
          out.write(Fmt("(' TIME,NS,I,J,K,NEGSED = ',E12.4,4I5,F13.4)")
                    << timesed << ns << IL(l) << JL(l) << k << SED(l, k, ns));
        }
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 l = 2; l <= LA; ++l)
      if (SEDB(l, KBT(l), ns) < 0.0f) {
        open();
        out.write(Fmt("(' TIME,NS,I,J,NEGSEDB,SEDF = ',E12.4,4I5,2F13.4)")
                  << timesed << ns << IL(l) << JL(l) << KBT(l) << SEDB(l, KBT(l), ns)
                  << SEDFLUXK(l, 0, ns));
      }
}

}  // namespace

void CALSED() {
  f32 timesed;
  if (DYNSTEP_FLAG != 0)
    timesed = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
  else
    timesed = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TIMEUNITSEC;
  for (i32 ns = 1; ns <= NSED; ++ns) {
    CLASSDENSINV = 1.0f / (1e6f * SEDCLASSP1(ns));
    // Columns are independent: one static loop over the blocks, no barrier inside.
    blocks_parallel(NDOMAIN, DOMAINSIZE, LA, [ns](const CellBlock& b) { class_block(ns, b); });
  }
  if (IDEBUG) list_negatives(timesed);
}

}  // namespace kova
