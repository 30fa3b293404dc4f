// Sources and sinks of the two-time-level balance at the start of a transport step: the net
// volume of the volume sources and of drying, the potential energy of the source flows, and
// the salt, dye and class masses that sources, structures discharging out of the domain and
// withdrawal/return pairs carry in or out.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

// The mass the sources, outward structures and pairs move out for constituent c of
// previous-level field c1 (the dye takes the current level for the outflow of constant
// source flows): each term formed in 4 bytes, their sum in 8.
template <class Field>
f64 source_terms(const Field& c1, const Field& cq, i32 c, f32 dt) {
  f64 out = 0.0;
  const auto add = [&out](f32 d) { out += d; };
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LC; ++l) CONCSRC(l, k) = c1(l, k);
  for (i32 ns = 1; ns <= NQSIJ; ++ns) {
    const i32 l = QSIJL(ns);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 q = QSIJBAL(k, ns), qb = QSIJBALB(k, ns);
      add(-(std::max(q, 0.0f) * dt * QSCONC(k, ns, c)));
      add(-(std::min(q, 0.0f) * dt * cq(l, k)));
      add(-(std::max(qb, 0.0f) * dt * CSERNOW(k, QSCSER(ns, c), c)));
      add(-(std::min(qb, 0.0f) * dt * c1(l, k)));
    }
  }
  for (i32 ns = 1; ns <= NSTRUCT; ++ns) {
    if (STRUCT_ID(ns) != 0 || STRV3(ns) != 0) continue;
    const i32 lu = LIJ(STRUCT_IU(ns), STRV1(ns));
    if (lu < 2) continue;
    for (i32 k = 1; k <= KC; ++k) add(dt * QCTLLK(k, ns) * c1(lu, k));
  }
  for (i32 n = 1; n <= NWRCELL; ++n) {
    const i32 s = WRSERID(n);
    const f32 qs = WRFLOW(s);
    const i32 lw = qs >= 0.0f ? LIJ(WR_IU(n), WRIUP(n)) : LIJ(WR_ID(n), WRIDN(n));
    const i32 kw = qs >= 0.0f ? WRJUP(n) : WRJDN(n);
    if (lw < 2) continue;
    const f32 aq = std::fabs(qs), cw = CONCSRC(lw, kw);
    add(dt * (WRCARD(n) + aq) * cw);
    add(-(dt * (WRCARD(n) * (cw + WRCONCADD(n, c)) + aq * (cw + WRCONC(s, c)))));
  }
  return out;
}

// A class field (L, K, class) seen as one constituent's (L, K) field.
struct ClassField {
  const FArray<f32, 3>& a;
  i32 n;
  f32 operator()(i32 l, i32 k) const { return a(l, k, n); }
};

}  // namespace

void BAL2T3A() {
  DTSTEP = balance_step();
  const f32 dt = DTSTEP;
  f64 vol = 0.0, ppe = 0.0;
  for (i32 l = 2; l <= LA; ++l) vol -= dt * (QSUMCELL(l) - DRYLOSS(l));
  sums::volout().add(vol);
  sums::wvolout().add(vol);
  // The height of the layer centre in the source cell itself.
  for (i32 k = 1; k <= KC; ++k) {
    const f32 zk = ZINTF(k) + ZINTF(k - 1);
    for (i32 ns = 1; ns <= NQSIJ; ++ns) {
      const i32 l = QSIJL(ns);
      ppe -= dt * QSIJBAL(k, ns) * GRAV * (BELV(l) + 0.25f * (HP(l) + H2P(l)) * zk);
    }
  }
  sums::ppeout().add(ppe);
  if (ISTRAN(1) > 0) sums::balacc2().add(source_terms(SAL1, SAL1, 1, dt));
  if (ISTRAN(3) > 0) {
    const f64 d = source_terms(DYE1, DYE, 3, dt);
    sums::balacc1().add(d);
    sums::dyeout2t().add(d);
  }
  if (ISTRAN(5) > 0)
    for (i32 nt = 1; nt <= NTOX; ++nt) {
      const ClassField f{TOX1, nt};
      sums::toxout2t(nt).add(source_terms(f, f, TOXCONIDX(nt), dt));
    }
  if (ISTRAN(6) > 0)
    for (i32 ns = 1; ns <= NSED; ++ns) {
      const ClassField f{SED1, ns};
      sums::sedout2t(ns).add(source_terms(f, f, SEDCONIDX(ns), dt));
    }
  if (ISTRAN(7) > 0)
    for (i32 ns = 1; ns <= NSND; ++ns) {
      const ClassField f{SND1, ns};
      sums::sndout2t(ns).add(source_terms(f, f, SNDCONIDX(ns), dt));
    }
}

}  // namespace kova
