// Open-boundary fluxes of the two-time-level balance: what the layer flows of the transport
// step carry through the faces of the concentration open-boundary cells, taken upwind, into
// the volume, salt, dye, class, potential-energy and buoyancy-energy out sums.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

// One side: its cells, the interior neighbour and the layer flow of its face, the sense
// (-1: a positive flow enters). Sums over the side's faces what term gives for each (formed in
// 4 bytes) in 8 bytes.
struct Side {
  i32 count;
  const FArray<i32, 1>* cells;
  i32 (*interior)(i32 l);
  f32 (*flow)(i32 l, i32 i, i32 k);
  f32 sgn;
  bool west;  // the depth two levels back and the previous buoyancy for its energy terms
};

template <class Term>
f64 side_sum(const Side& d, Term term) {
  f64 sum = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 m = 1; m <= d.count; ++m) {
      const i32 l = (*d.cells)(m), i = d.interior(l);
      const f32 q = d.flow(l, i, k);
      const f32 qm = std::min(q, 0.0f), qp = std::max(q, 0.0f);
      // The part of the flow that comes from the interior cell and the part from the boundary.
      const f32 qi = d.sgn < 0.0f ? qm : qp, ql = d.sgn < 0.0f ? qp : qm;
      sum += term(l, i, k, q, qi, ql);
    }
  return sum;
}

// Over the four sides in their order, south, west, east and north.
template <class Term>
f64 sides_sum(Term term) {
  const Side sides[4] = {{NCBS, &OBCCL1, [](i32 l) { return LJPLUS(l); },
                          [](i32, i32 i, i32 k) { return QYTRAN(i, k); }, -1.0f, false},
                         {NCBW, &OBCCL2, [](i32 l) { return l + 1; },
                          [](i32, i32 i, i32 k) { return QXTRAN(i, k); }, -1.0f, true},
                         {NCBE, &OBCCL3, [](i32 l) { return l - 1; },
                          [](i32 l, i32, i32 k) { return QXTRAN(l, k); }, 1.0f, false},
                         {NCBN, &OBCCL4, [](i32 l) { return LJMINUS(l); },
                          [](i32 l, i32, i32 k) { return QYTRAN(l, k); }, 1.0f, false}};
  f64 sum = 0.0;
  for (const Side& d : sides)
    if (d.count > 0) sum += side_sum(d, [&](auto... a) { return term(d, a...); });
  return sum;
}

// What the step's flow carries of a constituent upwind: salt, dye and the classes cross every
// side at the level the transport moved them from (the level after transport would book the
// step's change of the cells on either side of the face as if it had crossed the face).
template <class Conc>
f64 carried(f32 dt, Conc c) {
  return sides_sum([dt, c](const Side& d, i32 l, i32 i, i32 k, f32, f32 qi, f32 ql) {
    const f32 f = LAYERFRAC(k);
    return d.sgn * (qi * dt * c(i, k) * f + ql * dt * c(l, k) * f);
  });
}

}  // namespace

void BAL2T2() {
  DTSTEP = balance_step();
  const f32 dt = DTSTEP;
  if (KC < 1) return;
  const f64 vol = sides_sum([dt](const Side& d, i32, i32, i32 k, f32 q, f32, f32) {
    return d.sgn * dt * q * LAYERFRAC(k);
  });
  sums::volout().add(vol);
  sums::wvolout().add(vol);
  sums::balacc2().add(carried(dt, [](i32 l, i32 k) { return SAL1(l, k); }));
  const f64 dye = carried(dt, [](i32 l, i32 k) { return DYE1(l, k); });
  sums::balacc1().add(dye);
  sums::dyeout2t().add(dye);
  for (i32 ns = 1; ns <= NSED; ++ns)
    sums::sedout2t(ns).add(carried(dt, [ns](i32 l, i32 k) { return SED1(l, k, ns); }));
  for (i32 ns = 1; ns <= NSND; ++ns)
    sums::sndout2t(ns).add(carried(dt, [ns](i32 l, i32 k) { return SND1(l, k, ns); }));
  for (i32 nt = 1; nt <= NTOX; ++nt)
    sums::toxout2t(nt).add(carried(dt, [nt](i32 l, i32 k) { return TOX1(l, k, nt); }));
  // Potential energy at the height of the layer centre on the face; buoyancy energy upwind.
  sums::ppeout().add(sides_sum([dt](const Side& d, i32 l, i32 i, i32 k, f32 q, f32, f32) {
    const FArray<f32, 1>& h0 = d.west ? H2P : H1P;
    const f32 f = LAYERFRAC(k), zc = ZINTF(k) + ZINTF(k - 1);
    const f32 zf = 0.5f * (BELV(l) + BELV(i)) + 0.125f * (HP(l) + h0(l) + HP(i) + h0(i)) * zc;
    return d.sgn * dt * q * GRAV * f * zf;
  }));
  sums::bbeout().add(sides_sum([dt](const Side& d, i32 l, i32 i, i32 k, f32, f32 qi, f32 ql) {
    const FArray<f32, 2>& b = d.west ? DENSAUX : BUOY;
    const f32 f = LAYERFRAC(k), zc = ZINTF(k) + ZINTF(k - 1);
    const f32 ei = (0.5f * HP(i) * zc + BELV(i)) * b(i, k);
    const f32 el = (0.5f * HP(l) * zc + BELV(l)) * b(l, k);
    return d.sgn * (qi * dt * f * GBUOY * ei + ql * dt * f * GBUOY * el);
  }));
}

}  // namespace kova
