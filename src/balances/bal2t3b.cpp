// Bed terms of the two-time-level balance, counted in a transport step that updated the bed:
// the volumes the bed change gave the water column and the bed, and, each rate times the time
// since the previous update, the class masses exchanged across the bed surface, carried by the
// bed load and brought by bank erosion. The class exchange is weighted by WQBCMASK as the class
// masses are: the concentration open-boundary cells, whose water and bed the masses leave out,
// leave their exchange out too, so that the water-column and bed parts close each on its own.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

void copy_class(const FArray<f32, 3>& c, i32 n) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LC; ++l) CONCSRC(l, k) = c(l, k, n);
}

// Adds the bank-erosion input of every pair: rate b out of the bank cell's bed, a onto the
// channel cell's bed. The bank step keeps both rates by pair, not by cell. Like the bed
// exchange of the cells, each side counts only where the cell's masses are counted.
template <class Add>
void bank_terms(const FArray<f32, 2>& a, const FArray<f32, 2>& b, i32 n, f32 h, Add add) {
  if (IBANKERO <= 0) return;
  for (i32 np = 1; np <= NBANKPAIR; ++np) {
    const i32 l1 = LIJ(BE_I1(np), BE_J1(np)), l2 = LIJ(BE_I2(np), BE_J2(np));
    if (l1 < 2 || l2 < 2) continue;
    add(WQBCMASK(l1) * h * CELLAREA(l1) * b(np, n) + WQBCMASK(l2) * h * CELLAREA(l2) * a(np, n));
  }
}

}  // namespace

void BAL2T3B(const i32& bedup, const BedChange& change) {
  DTSTEP = balance_step();
  const f32 h = SEDSTEPACC;
  const bool up = bedup == 1;
  // The changes as they happened, with the remainders of depth and bed: what the bed gained and
  // the water column gained counts as come in, into the bed, the column and both together. A
  // moving bed gives the column what it loses (their sum is 0); a fixed bed keeps what it takes
  // in, and the water column stays as deep as before.
  if (up) {
    sums::wvolout().add(-change.water);
    sums::volmorph2t().add(change.water);
    sums::bvolout().add(-change.bed);
    sums::volout().add(-(change.water + change.bed));
  }
  // Each update's exchange is summed on its own (8 bytes) before it joins the interval's sum.
  if (ISTRAN(5) > 0)
    for (i32 nt = 1; nt <= NTOX; ++nt) {
      copy_class(TOX, nt);
      if (!up) continue;
      if (BEDLDFLAG > 0) sums::toxblb2t(nt).add(h * TOXPAR6(nt));
      f64 w = 0.0, b = 0.0, bed = 0.0;
      for (i32 l = 2; l <= LA; ++l) {
        const f32 m = WQBCMASK(l) * h * CELLAREA(l);
        w += m * TOXWFLX(l, 0, nt);
        b += m * TOXBFLX(l, std::max(KBT(l), 1), nt);
        bed += m * TOXBEDFLX(l, nt);
      }
      bank_terms(TOXBANKA, TOXBANKB, nt, h, [&b](f32 d) { b += d; });
      sums::toxfluxw2t(nt).add(w);
      sums::toxfluxb2t(nt).add(b);
      sums::tadflux2t(nt).add(bed);
      sums::toxfbl2t(nt).add(h * TOXPAR5(nt));
    }
  if (ISTRAN(6) > 0)
    for (i32 ns = 1; ns <= NSED; ++ns) {
      copy_class(SED, ns);
      if (!up) continue;
      f64 flux = 0.0;
      for (i32 l = 2; l <= LA; ++l) flux += WQBCMASK(l) * h * CELLAREA(l) * SEDFLUXK(l, 0, ns);
      bank_terms(SEDBANKA, SEDBANKB, ns, h, [&flux](f32 d) { flux += d; });
      // The multi-class bed's load carried out of the counted cells leaves from the bed.
      const f64 load_out = SEDZLJON ? zlj::class_bedload_out(ns) : 0.0;
      sums::sedflux2t(ns).add(flux + load_out);
      sums::sedout2t(ns).add(load_out);
    }
  if (ISTRAN(7) > 0)
    for (i32 ns = 1; ns <= NSND; ++ns) {
      copy_class(SND, ns);
      if (!up) continue;
      f64 out = 0.0;
      for (i32 j = 1; j <= BEDLDFLAG; ++j)
        if (BEDLOADSW2(j) == 0) out += h * SNDBLFLUX(BEDLOADSW1(j), ns);
      sums::sblout2t(ns).add(out);
      // A bank pair's input and its settling back are each large against their difference.
      f64 flux = 0.0, fbl = 0.0;
      for (i32 l = 2; l <= LA; ++l) {
        const f64 m = f64(WQBCMASK(l)) * f64(h) * f64(CELLAREA(l));
        flux += m * (f64(SNDFLUXZ(l, 0, ns)) - f64(SNDEQCONC(l, ns)));
        fbl += m * f64(SNDEQCONC(l, ns));
      }
      bank_terms(SNDBANKA, SNDBANKB, ns, h, [&flux](f32 d) { flux += d; });
      sums::sndflux2t(ns).add(flux);
      sums::sndfbl2t(ns).add(fbl);
    }
}

}  // namespace kova
