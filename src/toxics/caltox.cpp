// Water-column toxic step of one sediment step: the phases of every toxic in the water
// [ug/L] and the bed [mg/m2], the settling, deposition and resuspension rates built from
// the sediment fluxes [g/m2/s], the bed-load export of sorbed toxic, the implicit update of
// the water column with the top bed layer, the bank-pair transfer and the armour-layer
// exchange. Runs in the sediment step after the sediment work and before the bed layers.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"
#include "transport/settling.hpp"

namespace kova {
namespace {

// Carrier ratio of the water column: coefficient p [m3/g] times carrier c [g/m3] times the
// class factor f, by the form of the carrier: 0 constant, 1 raised to c^e, else nothing.
f32 carrier_ratio(i32 form, f32 c, f32 f, f32 p, f32 e) {
  if (form == 0) return c * f * p;
  if (form == 1) return (c > 0.0f ? std::pow(c, e) : 1.0f) * c * f * p;
  return 0.0f;
}

// The concentration factor of a settling class: c^e for form 1 and c > 0, else 1.
f32 form_factor(i32 form, f32 c, f32 e) { return form == 1 && c > 0.0f ? std::pow(c, e) : 1.0f; }

f32 water_factor(bool carbon, i32 l, i32 k, i32 ns) { return carbon ? FPOCWCL(l, k, ns) : 1.0f; }
f32 bed_factor(bool carbon, i32 l, i32 k, i32 ns) { return carbon ? FPOCBEDCL(l, k, ns) : 1.0f; }

bool has_doc(i32 nt) { return TOXC44OPT(nt) == 1 || TOXC44OPT(nt) == 2; }

// W1..W5: carrier fractions TOXFPW of every water layer; TOXWFPART keeps the sum S_w.
void water_partition() {
  const i32 ndoc = NSED + NSND + 1, npoc = NSED + NSND + 2;
  const bool aux = TSOUTOPT > 0 || IFOODCHAIN > 0;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const i32 oc = TOXC44OPT(nt);
    const bool carbon = toxic_uses_carbon(nt);
    TOXINT1(nt) = NSED + NSND + (oc == 1 ? 2 : oc == 2 ? 1 : 0);
    for (i32 ns = 1; ns <= TOXINT1(nt); ++ns)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) TOXFPW(l, k, ns, nt) = 0.0f;
    if (ISTRAN(GRP_SED) >= 1)
      for (i32 ns = 1; ns <= NSED; ++ns)
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = 2; l <= LA; ++l)
            TOXFPW(l, k, ns, nt) =
                carrier_ratio(TOXSEDOPT(ns, nt), SED(l, k, ns), water_factor(carbon, l, k, ns),
                              TOXKPWC(ns, nt), TOXPARTCOEF(ns, nt));
    if (ISTRAN(GRP_SND) >= 1)
      for (i32 nx = 1; nx <= NSND; ++nx) {
        const i32 ns = NSED + nx;
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = 2; l <= LA; ++l)
            TOXFPW(l, k, ns, nt) =
                carrier_ratio(TOXSEDOPT(ns, nt), SND(l, k, nx), water_factor(carbon, l, k, ns),
                              TOXKPWC(ns, nt), TOXPARTCOEF(ns, nt));
      }
    if (oc == 1 || oc == 2)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l)
          TOXFPW(l, k, ndoc, nt) = carrier_ratio(TOXSEDPAR(1, nt), WCORGC2(l, k), 1.0f,
                                                 TOXOCPARW(1, nt), TOXPARTPAR(1, nt));
    if (oc == 1)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l)
          TOXFPW(l, k, npoc, nt) = carrier_ratio(TOXSEDPAR(2, nt), WCORGC1(l, k), 1.0f,
                                                 TOXOCPARW(2, nt), TOXPARTPAR(2, nt));
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        f32 sw = 0.0f;
        for (i32 ns = 1; ns <= TOXINT1(nt); ++ns) sw += TOXFPW(l, k, ns, nt);
        TOXWFPART(l, k, nt) = sw;
        for (i32 ns = 1; ns <= TOXINT1(nt); ++ns)
          TOXFPW(l, k, ns, nt) = TOXFPW(l, k, ns, nt) / (1.0f + sw);
        if (aux) {
          TOXWAUX1(l, k, nt) = 1.0f / (1.0f + sw);
          TOXWAUX2(l, k, nt) = oc == 1 || oc == 2 ? TOXFPW(l, k, ndoc, nt) : 0.0f;
        }
      }
  }
}

// Step 5: settling rates through the interior interfaces [m/s], applied to the toxic of the
// layer above, and the deposition rate at the bed, applied to the bottom layer.
void settling_rates() {
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const bool carbon = toxic_uses_carbon(nt);
    for (i32 k = 0; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) TOXWFLX(l, k, nt) = 0.0f;
    for (i32 k = 1; k <= KC - 1; ++k) {
      if (ISTRAN(GRP_SED) >= 1)
        for (i32 ns = 1; ns <= NSED; ++ns) {
          const i32 form = TOXSEDOPT(ns, nt);
          if (form != 0 && form != 1) continue;
          for (i32 l = 2; l <= LA; ++l)
            TOXWFLX(l, k, nt) += SEDFLUXK(l, k, ns) * water_factor(carbon, l, k + 1, ns) *
                                 TOXKPWC(ns, nt) *
                                 form_factor(form, SED(l, k + 1, ns), TOXPARTCOEF(ns, nt));
        }
      if (ISTRAN(GRP_SND) >= 1)
        for (i32 nx = 1; nx <= NSND; ++nx) {
          const i32 ns = NSED + nx;
          const i32 form = TOXSEDOPT(ns, nt);
          if (form != 0 && form != 1) continue;
          for (i32 l = 2; l <= LA; ++l)
            TOXWFLX(l, k, nt) += SNDFLUXZ(l, k, nx) * water_factor(carbon, l, k + 1, ns) *
                                 TOXKPWC(ns, nt) *
                                 form_factor(form, SND(l, k + 1, nx), TOXPARTCOEF(ns, nt));
        }
      for (i32 l = 2; l <= LA; ++l)
        TOXWFLX(l, k, nt) = TOXWFLX(l, k, nt) / (1.0f + TOXWFPART(l, k + 1, nt));
    }
    if (ISTRAN(GRP_SED) >= 1)
      for (i32 ns = 1; ns <= NSED; ++ns) {
        const i32 form = TOXSEDOPT(ns, nt);
        if (form != 0 && form != 1) continue;
        for (i32 l = 2; l <= LA; ++l)
          TOXWFLX(l, 0, nt) += std::min(SEDFLUXK(l, 0, ns), 0.0f) * water_factor(carbon, l, 1, ns) *
                               TOXKPWC(ns, nt) *
                               form_factor(form, SED(l, 1, ns), TOXPARTCOEF(ns, nt));
      }
    if (ISTRAN(GRP_SND) >= 1)
      for (i32 nx = 1; nx <= NSND; ++nx) {
        const i32 ns = NSED + nx;
        const i32 form = TOXSEDOPT(ns, nt);
        if (form != 0 && form != 1) continue;
        for (i32 l = 2; l <= LA; ++l)
          TOXWFLX(l, 0, nt) += std::min(SNDFLUXZ(l, 0, nx) - SNDEQCONC(l, nx), 0.0f) *
                               water_factor(carbon, l, 1, ns) * TOXKPWC(ns, nt) *
                               form_factor(form, SND(l, 1, nx), TOXPARTCOEF(ns, nt));
      }
    for (i32 l = 2; l <= LA; ++l)
      TOXWFLX(l, 0, nt) = TOXWFLX(l, 0, nt) / (1.0f + TOXWFPART(l, 1, nt));
  }
}

// Pore water plus carrier weight of bed layer k [m] while TOXBFPART holds the weight.
f32 bed_base(i32 l, i32 k, i32 nt) { return PORBED(l, k) * HBED(l, k) + TOXBFPART(l, k, nt); }

i32 bank_cell(i32 np) { return LIJ(BE_I1(np), BE_J1(np)); }
i32 channel_cell(i32 np) { return LIJ(BE_I2(np), BE_J2(np)); }

// Step 6: resuspension rate of the top bed layer [1/s] and the bank-pair rates, per unit
// toxic of the top layer.
void resuspension_rates() {
  const bool sed = ISTRAN(GRP_SED) >= 1 && NSED > 0;
  const bool snd = ISTRAN(GRP_SND) >= 1 && NSND > 0;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const bool carbon = toxic_uses_carbon(nt);
    for (i32 l = 2; l <= LA; ++l) TOXBFLX(l, KBT(l), nt) = 0.0f;
    if (sed)
      for (i32 ns = 1; ns <= NSED; ++ns)
        for (i32 l = 2; l <= LA; ++l)
          TOXBFLX(l, KBT(l), nt) += std::max(SEDFLUXK(l, 0, ns), 0.0f) *
                                    bed_factor(carbon, l, KBT(l), ns) * TOXKPBED(ns, nt);
    if (snd)
      for (i32 nx = 1; nx <= NSND; ++nx) {
        const i32 ns = NSED + nx;
        for (i32 l = 2; l <= LA; ++l)
          TOXBFLX(l, KBT(l), nt) += std::max(SNDFLUXZ(l, 0, nx) - SNDEQCONC(l, nx), 0.0f) *
                                    bed_factor(carbon, l, KBT(l), ns) * TOXKPBED(ns, nt);
      }
    if (IBANKERO > 0) {
      for (i32 np = 1; np <= NBANKPAIR; ++np)
        TOXBANKA(np, nt) = TOXBANKB(np, nt) = TOXBANKC(np, nt) = 0.0f;
      for (i32 np = 1; np <= NBANKPAIR; ++np) {
        const i32 lb = bank_cell(np), kt = KBT(lb);
        if (sed)
          for (i32 ns = 1; ns <= NSED; ++ns) {
            const f32 q = bed_factor(carbon, lb, kt, ns) * TOXKPBED(ns, nt);
            TOXBANKB(np, nt) += SEDBANKB(np, ns) * q;
            TOXBANKA(np, nt) += SEDBANKA(np, ns) * q;
            TOXBANKC(np, nt) += SEDBANKC(np, ns) * q;
          }
        if (snd)
          for (i32 nx = 1; nx <= NSND; ++nx) {
            const f32 q = bed_factor(carbon, lb, kt, NSED + nx) * TOXKPBED(NSED + nx, nt);
            TOXBANKB(np, nt) += SNDBANKB(np, nx) * q;
            TOXBANKA(np, nt) += SNDBANKA(np, nx) * q;
            TOXBANKC(np, nt) += SNDBANKC(np, nx) * q;
          }
      }
    }
    for (i32 l = 2; l <= LA; ++l) {
      const i32 kt = KBT(l);
      const f32 den = bed_base(l, kt, nt);
      TOXBFLX(l, kt, nt) = HBED(l, kt) > 0.0f && den > 0.0f ? TOXBFLX(l, kt, nt) / den : 0.0f;
    }
    if (IBANKERO > 0)
      for (i32 np = 1; np <= NBANKPAIR; ++np) {
        const i32 lb = bank_cell(np), kt = KBT(lb);
        const f32 den = bed_base(lb, kt, nt);
        if (HBED(lb, kt) > 0.0f && den > 0.0f) {
          TOXBANKB(np, nt) = TOXBANKB(np, nt) / den;
          TOXBANKA(np, nt) = TOXBANKA(np, nt) / den;
          TOXBANKC(np, nt) = TOXBANKC(np, nt) / den;
        } else {
          TOXBANKA(np, nt) = TOXBANKB(np, nt) = TOXBANKC(np, nt) = 0.0f;
        }
      }
  }
}

// Step 7: the rates of the first toxic at the first step, on request.
void write_toxflx_dia() {
  if (!(SEDTOXDIAG == 1 && IDEBUG && N == 1)) return;
  const std::string path = out_path("TOXFLX.DIA");
  remove_if_exists(path);
  TextOut out;
  out.open_or_stop(path, FileMode::Create);
  for (i32 l = 2; l <= LA; ++l) {
    const i32 kt = KBT(l);
    out.write(Fmt("(2I5,4F14.5)") << IL(l) << JL(l) << HBED(l, kt) << TOXBFPART(l, kt, 1)
                                  << TOXBFLX(l, kt, 1) << TOXWFLX(l, 0, 1));
  }
  out.close();
}

// Step 8 (W6): particulate fractions of the water layers, the DOC-complexed part left out.
void water_finish() {
  const i32 ndoc = NSED + NSND + 1;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const bool doc = has_doc(nt);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 sw = TOXWFPART(l, k, nt);
        TOXWFPART(l, k, nt) = sw / (1.0f + sw) - (doc ? TOXFPW(l, k, ndoc, nt) : 0.0f);
      }
  }
}

// Sorbed toxic per mass of sand class nx in the top layer of cell c [mg/g]: the class's
// share of the layer's toxic over the class mass.
f32 sorbed_on_sand(i32 c, i32 nx, i32 nt) {
  if (c < 2 || c > LA) return 0.0f;
  const i32 kt = KBT(c);
  if (kt < 1 || !(SNDB(c, kt, nx) > 0.0f)) return 0.0f;
  return TOXFPB(c, kt, NSED + nx, nt) * TOXB(c, kt, nt) / SNDB(c, kt, nx);
}

// Step 9: net bed-load export of sorbed toxic per cell [mg/m2/s]; each face carries the
// sorbed concentration of its upstream cell, and each bed-load connection carries it with
// its sand on both loops, whatever the balances. TOXPAR5 is the domain total [mg/s], TOXPAR6
// what leaves through connections without a receiving cell.
void bed_load_export() {
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    TOXPAR6(nt) = 0.0f;
    for (i32 l = 2; l <= LA; ++l) TOXBLDFLX(l, nt) = 0.0f;
  }
  if (NSND > 0) {
    for (i32 nt = 1; nt <= NTOX; ++nt)
      for (i32 nx = 1; nx <= NSND; ++nx) {
        // SCRL2 holds the sorbed concentration of every cell, 0 outside the active cells.
        for (i32 l = 1; l <= LC; ++l) SCRL2(l) = sorbed_on_sand(l, nx, nt);
        for (i32 l = 2; l <= LA; ++l) {
          if (!CELLWET(l)) continue;
          const i32 le = l + 1, lw = l - 1, ln = LJPLUS(l), ls = LJMINUS(l);
          const f32 su_e = FACEU(le), su = FACEU(l), sv_n = FACEV(ln), sv = FACEV(l);
          const f32 qu_e = SNDBLFLUXY(le, nx), qu = SNDBLFLUXY(l, nx);
          const f32 qv_n = SNDBLFLUXX(ln, nx), qv = SNDBLFLUXX(l, nx);
          const f32 c = SCRL2(l);
          const f32 ce = su_e > 0.5f ? SCRL2(le) : 0.0f;
          const f32 cw = su > 0.5f ? SCRL2(lw) : 0.0f;
          const f32 cn = sv_n > 0.5f ? SCRL2(ln) : 0.0f;
          const f32 cs = sv > 0.5f ? SCRL2(ls) : 0.0f;
          const f32 sum = std::max(qu_e, 0.0f) * su_e * c + std::min(qu_e, 0.0f) * su_e * ce -
                          std::max(qu, 0.0f) * su * cw - std::min(qu, 0.0f) * su * c +
                          std::max(qv_n, 0.0f) * sv_n * c + std::min(qv_n, 0.0f) * sv_n * cn -
                          std::max(qv, 0.0f) * sv * cs - std::min(qv, 0.0f) * sv * c;
          TOXBLDFLX(l, nt) += CELLAREAINV(l) * sum;
        }
        for (i32 i = 1; i <= BEDLDFLAG; ++i) {
          if (BEDLOADSW2(i) != 0) continue;
          const i32 l1 = BEDLOADSW1(i);
          const f32 qc = SNDBLFLUX(l1, nx) * SCRL2(l1);
          TOXPAR6(nt) += qc;
          TOXBLDFLX(l1, nt) += CELLAREAINV(l1) * qc;
        }
        for (i32 i = 1; i <= BEDLDFLAG; ++i) {
          const i32 l2 = BEDLOADSW2(i);
          if (l2 == 0) continue;
          const i32 l1 = BEDLOADSW1(i);
          const f32 qc = SNDBLFLUX(l1, nx) * SCRL2(l1);
          TOXBLDFLX(l1, nt) += CELLAREAINV(l1) * qc;
          TOXBLDFLX(l2, nt) -= CELLAREAINV(l2) * qc;
        }
      }
  }
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    f32 s = 0.0f;
    for (i32 l = 2; l <= LA; ++l) s += CELLAREA(l) * TOXBLDFLX(l, nt);
    TOXPAR5(nt) = s;
  }
}

// Step 10: the water that crosses the bed surface carries the non-particulate toxic of the
// side it leaves.
void volume_flux_rates() {
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    for (i32 l = 2; l <= LA; ++l) {
      const i32 kt = KBT(l);
      TOXWFLX(l, 0, nt) += (std::min(BANKFLUXB(l), 0.0f) + std::min(BANKFLUXA(l), 0.0f)) *
                           (1.0f - TOXWFPART(l, 1, nt));
      if (HBED(l, kt) > 0.0f)
        TOXBFLX(l, kt, nt) += (std::max(BANKFLUXB(l), 0.0f) + std::max(BANKFLUXA(l), 0.0f)) /
                              HBED(l, kt) * (1.0f - TOXBFPART(l, kt, nt));
    }
    if (IBANKERO > 0)
      for (i32 np = 1; np <= NBANKPAIR; ++np) {
        const i32 lb = bank_cell(np), kt = KBT(lb);
        if (!(HBED(lb, kt) > 0.0f)) continue;
        const f32 f = (1.0f - TOXBFPART(lb, kt, nt)) / HBED(lb, kt);
        TOXBANKB(np, nt) += (BANKL6(np) + BANKL3(np)) * f;
        TOXBANKA(np, nt) += (BANKL5(np) + BANKL2(np)) * f;
        TOXBANKC(np, nt) += (BANKL4(np) + BANKL1(np)) * f;
      }
  }
}

// Step 11: implicit settling from the surface down, then the bottom layer and the top bed
// layer solved together (Cramer's rule on the pair); the deposition and resuspension rates
// become the fluxes [mg/m2/s] of the step. Each water layer is TOX with its remainder TOXREM
// and each layer above the bottom one passes on in double precision exactly what it loses: in
// a deep layer a step's settling is often below the spacing of the single-precision value. The
// top bed layer loses exactly what the water gains and the bed load takes, kept with its
// remainder TOXBREM: a step's exchange is often far below the spacing of the layer's toxic.
// A sediment flux upward through an interior interface (a layer making up its deficit from the
// one below) gives no settling speed: taken as a negative speed of the layer above, the
// implicit cascade divides by what may be 0 and turned a few ug/L into -2e4. Where the water
// left negative by the transport would take more from the top layer than it holds, the layer
// gives what it holds: no bed layer is left below 0, out of sight under a value of 0.
void column_update() {
  const f32 r = DTSTEPINV;
  const f64 dt = DTSTEP, rdt = 1.0 / dt;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    if (KC >= 2) {
      const SettlingColumn col{LayerField(TOX, nt), RemField(TOXREM, nt), LayerField()};
      settle_column<NegativeStart::kSettles>(
          col, 2, LA, [nt](i32 l, i32 k) { return std::max(-f64(TOXWFLX(l, k - 1, nt)), 0.0); });
    }
    for (i32 l = 2; l <= LA; ++l) {
      const f64 into = KC >= 2 ? SETTLEOUT(l, 1) : 0.0;
      const i32 kt = KBT(l);
      if (KC >= 2)
        TOXB1(l, kt, nt) = WSEDPAR2 * TOXB(l, kt, nt) + WSEDPAR1 * TOXB1(l, kt, nt);
      else
        TOXB1(l, kt, nt) = TOXB(l, kt, nt);
      const f64 a1 = layer_thickness(l, 1) * rdt;
      const f64 r1 = a1 * store_total(TOX(l, 1, nt), TOXREM(l, 1, nt)) + into;
      const f32 w0 = TOXWFLX(l, 0, nt), b = TOXBFLX(l, kt, nt), a1s = f32(a1), r1s = f32(r1);
      const f32 r2 = r * TOXB(l, kt, nt) - TOXBLDFLX(l, nt);
      const f32 d = (a1s - w0) * (r + b) + w0 * b;
      const f32 cw = ((r + b) * r1s + b * r2) / d;
      const f32 m = ((a1s - w0) * r2 - w0 * r1s) / d;
      TOXWFLX(l, 0, nt) = w0 * cw;
      TOXBFLX(l, kt, nt) = b * m;
      f64 gained = f64(TOXWFLX(l, 0, nt)) + f64(TOXBFLX(l, kt, nt));
      const f64 held = store_total(TOXB(l, kt, nt), TOXBREM(l, kt, nt));
      if (held - dt * (gained + f64(TOXBLDFLX(l, nt))) < 0.0 && held >= 0.0) {
        TOXBFLX(l, kt, nt) = f32(held * rdt - f64(TOXBLDFLX(l, nt)) - f64(TOXWFLX(l, 0, nt)));
        gained = f64(TOXWFLX(l, 0, nt)) + f64(TOXBFLX(l, kt, nt));
      }
      store_set_signed(TOX(l, 1, nt), TOXREM(l, 1, nt), (r1 + gained) / a1);
      store_add(TOXB(l, kt, nt), TOXBREM(l, kt, nt), -dt * (gained + f64(TOXBLDFLX(l, nt))));
    }
  }
}

// The bank pairs move toxic with their sediment: out of the bank cell's top layer, onto the
// channel cell's top layer and into its bottom water layer, whatever the layer count; the bed
// and water layers keep what they give and take with their remainders.
void bank_transfer() {
  if (IBANKERO <= 0) return;
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 np = 1; np <= NBANKPAIR; ++np) {
      const i32 lb = bank_cell(np), lc = channel_cell(np);
      const f32 q = TOXB(lb, KBT(lb), nt);
      TOXBANKB(np, nt) = TOXBANKB(np, nt) * q;
      TOXBANKA(np, nt) = TOXBANKA(np, nt) * q;
      TOXBANKC(np, nt) = TOXBANKC(np, nt) * q;
      store_add(TOXB(lb, KBT(lb), nt), TOXBREM(lb, KBT(lb), nt), -f64(DTSTEP) * TOXBANKB(np, nt));
      store_add(TOXB(lc, KBT(lc), nt), TOXBREM(lc, KBT(lc), nt), -f64(DTSTEP) * TOXBANKA(np, nt));
      store_add_signed(TOX(lc, 1, nt), TOXREM(lc, 1, nt),
                       f64(DTSTEP) * TOXBANKC(np, nt) / layer_thickness(lc, 1));
    }
}

// Mobile toxic per pore volume of bed layer k [mg/m3], 0 where the layer holds no water.
f32 pore_concentration(i32 l, i32 k, i32 nt) {
  const f32 v = PORBED(l, k) * HBED(l, k);
  return v > 0.0f ? (1.0f - TOXBFPART(l, k, nt)) * TOXB(l, k, nt) / v : 0.0f;
}

// Step 12: the sediment and pore water that the armour step moved between the layer below
// the top and the top layer carry the toxic of the layer they leave. A cell whose top layer
// is layer 1 has no layer below and exchanges nothing.
void armour_exchange() {
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    for (i32 l = 2; l <= LA; ++l) TOXALFLX(l) = 0.0f;
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 l = 2; l <= LA; ++l) {
        const i32 kt = KBT(l);
        if (kt < 2) continue;
        const f32 f = SEDCLA(l, ns);
        if (f > 0.0f && SEDB(l, kt - 1, ns) > 0.0f)
          TOXALFLX(l) += f * TOXFPB(l, kt - 1, ns, nt) / SEDB(l, kt - 1, ns) * TOXB(l, kt - 1, nt);
        if (f < 0.0f && SEDB(l, kt, ns) > 0.0f)
          TOXALFLX(l) += f * TOXFPB(l, kt, ns, nt) / SEDB(l, kt, ns) * TOXB(l, kt, nt);
      }
    for (i32 nx = 1; nx <= NSND; ++nx) {
      const i32 ns = NSED + nx;
      for (i32 l = 2; l <= LA; ++l) {
        const i32 kt = KBT(l);
        if (kt < 2) continue;
        const f32 f = SNDBEDFLX(l, nx);
        if (f > 0.0f && SNDB(l, kt - 1, nx) > 0.0f)
          TOXALFLX(l) += f * TOXFPB(l, kt - 1, ns, nt) / SNDB(l, kt - 1, nx) * TOXB(l, kt - 1, nt);
        if (f < 0.0f && SNDB(l, kt, nx) > 0.0f)
          TOXALFLX(l) += f * TOXFPB(l, kt, ns, nt) / SNDB(l, kt, nx) * TOXB(l, kt, nt);
      }
    }
    // TOXCELLA is the pore-water volume flux [m/s] from the layer below into the top layer.
    for (i32 l = 2; l <= LA; ++l) {
      const i32 kt = KBT(l);
      if (kt < 2) continue;
      if (TOXCELLA(l) > 0.0f) TOXALFLX(l) += TOXCELLA(l) * pore_concentration(l, kt - 1, nt);
      if (TOXCELLA(l) < 0.0f) TOXALFLX(l) += TOXCELLA(l) * pore_concentration(l, kt, nt);
    }
    for (i32 l = 2; l <= LA; ++l) {
      const i32 kt = KBT(l);
      if (kt < 2) continue;
      const f64 moved = f64(DTSTEP) * TOXALFLX(l);
      store_add(TOXB(l, kt, nt), TOXBREM(l, kt, nt), moved);
      store_add(TOXB(l, kt - 1, nt), TOXBREM(l, kt - 1, nt), -moved);
    }
  }
}

}  // namespace

void CALTOX() {
  if (!TOXALFLX.allocated()) state::find_array("TOXALFLX")->allocate();
  bool carbon_fractions = false;
  for (i32 nt = 1; nt <= NTOX; ++nt) carbon_fractions = carbon_fractions || TOXC44OPT(nt) >= 2;
  if (carbon_fractions && POCBOPT == 4) SETFPOCB(1);
  water_partition();
  bed_toxic_partition();
  settling_rates();
  resuspension_rates();
  write_toxflx_dia();
  water_finish();
  bed_toxic_finish();
  bed_load_export();
  volume_flux_rates();
  column_update();
  bank_transfer();
  if (ISNDAL >= 2) armour_exchange();
}

}  // namespace kova
