// Stages 1 to 3 of the water, salt and sediment budgets of the three-time-level loop: what the
// domain holds at the start of a period, and the flow and flux sums of the open boundaries
// (out: the water through the faces of the elevation boundary cells, the salt and the sediment
// through those of the concentration boundary cells) and of sources, structures and
// withdrawal/return pairs (in), per step, without a time factor; the report multiplies them by
// DT.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"
#include "state/run_work.hpp"

namespace kova {

// Sums, over the bed layers, the bed mass per unit area of all cohesive and of all
// non-cohesive classes into the budget's own arrays, weighted by WQBCMASK when masked.
void budget_bed_layers(const FArray<f32, 3>& sedb, const FArray<f32, 3>& sndb, bool masked) {
  const auto w = [masked](i32 l) { return masked ? WQBCMASK(l) : 1.0f; };
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) BUDBEDLAYTOT(l, k) = BUDSNDBTOT(l, k) = 0.0f;
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) BUDBEDLAYTOT(l, k) += w(l) * sedb(l, k, ns);
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) BUDSNDBTOT(l, k) += w(l) * sndb(l, k, nx);
}

BudgetTotals budget_totals(bool masked_bed) {
  // Water and salt as the balance sums them, so that a budget period and the balance's main
  // set report the same water; the sediment as the level terms sum it.
  const Contents8 c = domain_sums(false);
  budget_bed_layers(SEDB, SNDB, masked_bed);
  return {c.vol, c.sal, budget_bed_sediment(), budget_column_sediment(false)};
}

namespace {
// The sediment the level terms added in the period [g], with its remainder.
struct SedimentCorrection {
  f32 value = 0.0f;
  f64 rem = 0.0;
};
state::RunWork<SedimentCorrection> kept_sedcorr{"budget sediment level terms"};
}  // namespace

ExactSum budget_sedcorr() { return exact(kept_sedcorr->value, kept_sedcorr->rem); }

void BUDGET1() {
  if (BUD5COUNT > 1) return;
  for (const ExactSum& s : {budget_sedin(), budget_sedout(), budget_volmout(), budget_smassout(),
                            budget_volmin(), budget_smassin()})
    s.clear();
  // The period starts from the level the balance's main set starts from, and books as it
  // does the offset of that level from the mean of the two newest.
  const Contents8 d = level_offset();
  budget_volmcorr().set(-0.5 * d.vol);
  budget_smasscorr().set(-0.5 * d.sal);
  budget_sedcorr().set(-0.5 * d.sed);
  const BudgetTotals t = budget_totals(false);
  budget_volmbeg().set(t.vol);
  budget_smassbeg().set(t.sal);
  budget_bsedbeg().set(t.bed);
  budget_ssedbeg().set(t.column);
  budget_sedbeg().set(t.bed + t.column);
  BUD5OPEN = 1;
}

namespace {

// What the boundaries and the sources of one pass move, as rates: each term formed in 4 bytes,
// the pass's sums in 8.
struct BudgetFluxes {
  f64 volout = 0, salout = 0, sedout = 0, volin = 0, salin = 0, sedin = 0;
};

// One side of the concentration open boundaries, for the salt and the sediment: sign +1 where a
// positive flow leaves the domain; a positive flow comes from cell `pos`, a negative one from
// `neg`, one of them the interior cell.
template <class Cells, class Flow>
void budget_side(BudgetFluxes& s, i32 count, const FArray<i32, 1>& list, Cells cells, Flow flow,
                 f32 sign) {
  const FaceCarry sal{SAL, SAL1, GRP_SAL};
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dk = LAYERFRAC(k);
    for (i32 m = 1; m <= count; ++m) {
      const i32 l = list(m);
      const auto [pos, neg] = cells(l);
      const i32 in = sign < 0.0f ? neg : pos, bc = sign < 0.0f ? pos : neg;
      const f32 f = flow(l, k);
      const f32 fm = std::min(f, 0.0f), fp = std::max(f, 0.0f);
      // The flow that leaves out of the interior cell, and the flow that enters.
      const f32 qo = sign < 0.0f ? fm : fp, qi = sign < 0.0f ? fp : fm;
      const auto carried = [&](const FaceCarry& c) {
        return sign * (qo * c.out(in, k) * dk) + sign * (qi * c.in(in, bc, k) * dk);
      };
      s.salout += carried(sal);
      for (i32 ns = 1; ns <= NSED; ++ns)
        s.sedout += carried(FaceCarry{LayerField(SED, ns), LayerField(SED1, ns), GRP_SED});
      for (i32 nx = 1; nx <= NSND; ++nx)
        s.sedout += carried(FaceCarry{LayerField(SND, nx), LayerField(SND1, nx), GRP_SND});
    }
  }
}

struct Pair {
  i32 pos, neg;
};

// A cell whose water the budget counts: a water cell of the surface system (CELLSWITCH not 0),
// not an elevation open-boundary cell, whose depth the boundary sets.
bool counted(i32 l) { return l >= 2 && l <= LA && CELLSWITCH(l) != 0.0f; }

// The water that leaves the counted cells into the elevation open-boundary cells, layer by
// layer: through each face of a boundary cell (each boundary cell once, in the order of its
// list, south, west, east and north) that it shares with a counted cell, whatever the
// concentration boundaries. The depths of the boundary cells follow the boundary, so their
// water is not counted, and nothing else crosses into or out of the counted cells.
void budget_boundary_water(BudgetFluxes& s) {
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dk = LAYERFRAC(k);
    for (i32 m = 1; m <= NOPENBC; ++m) {
      const i32 l = LTRANMASK(m);
      bool seen = false;
      for (i32 e = 1; e < m && !seen; ++e) seen = LTRANMASK(e) == l;
      if (seen) continue;
      const i32 ln = LJPLUS(l);
      // West and south faces: a positive flow enters the boundary cell; east and north: it
      // leaves it.
      if (counted(l - 1)) s.volout += QXTRAN(l, k) * dk;
      if (counted(l + 1)) s.volout -= QXTRAN(l + 1, k) * dk;
      if (counted(LJMINUS(l))) s.volout += QYTRAN(l, k) * dk;
      if (counted(ln)) s.volout -= QYTRAN(ln, k) * dk;
    }
  }
}

// What sources, structures and pairs bring of one constituent: cs the concentration an
// inflow takes along when it has none of its own, co the one an outflow carries away.
template <class Field>
void budget_sources(f64& acc, const Field& cs, const Field& co, i32 m) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LC; ++l) CONCSRC(l, k) = cs(l, k);
  for (i32 n = 1; n <= NQSIJ; ++n) {
    const i32 l = QSIJL(n);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 qa = QSIJBAL(k, n), qb = QSIJBALB(k, n);
      acc += std::max(qa, 0.0f) * QSCONC(k, n, m) + std::min(qa, 0.0f) * co(l, k) +
             std::max(qb, 0.0f) * CSERNOW(k, QSCSER(n, m), m) + std::min(qb, 0.0f) * co(l, k);
    }
  }
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    const i32 lu = LIJ(STRUCT_IU(n), STRV1(n));
    if (lu < 2) continue;
    const f32 r = (STRUCT_ID(n) == 0 && STRV3(n) == 0) ? 0.0f : 1.0f;
    for (i32 k = 1; k <= KC; ++k) {
      acc -= QCTLLK(k, n) * CONCSRC(lu, k);
      acc += r * QCTLLK(k, n) * CONCSRC(lu, k);
    }
  }
  for (i32 n = 1; n <= NWRCELL; ++n) {
    const i32 s = WRSERID(n);
    const f32 qs = WRFLOW(s), qc = WRCARD(n);
    const i32 lw = qs >= 0.0f ? LIJ(WR_IU(n), WRIUP(n)) : LIJ(WR_ID(n), WRIDN(n));
    const i32 kw = qs >= 0.0f ? WRJUP(n) : WRJDN(n);
    if (lw < 2) continue;
    const f32 aq = std::fabs(qs), cw = CONCSRC(lw, kw);
    acc -= (qc + aq) * cw;
    acc += qc * (cw + WRCONCADD(n, m)) + aq * (cw + WRCONC(s, m));
  }
}

struct ClassField {
  const FArray<f32, 3>& a;
  i32 n;
  f32 operator()(i32 l, i32 k) const { return a(l, k, n); }
};

BudgetFluxes boundary_budget() {
  BudgetFluxes s;
  budget_boundary_water(s);
  budget_side(
      s, NCBS, OBCCL1,
      [](i32 l) {
        return Pair{l, LJPLUS(l)};
      },
      [](i32 l, i32 k) { return QYTRAN(LJPLUS(l), k); }, -1.0f);
  budget_side(
      s, NCBW, OBCCL2,
      [](i32 l) {
        return Pair{l, l + 1};
      },
      [](i32 l, i32 k) { return QXTRAN(l + 1, k); }, -1.0f);
  budget_side(
      s, NCBE, OBCCL3,
      [](i32 l) {
        return Pair{l - 1, l};
      },
      [](i32 l, i32 k) { return QXTRAN(l, k); }, 1.0f);
  budget_side(
      s, NCBN, OBCCL4,
      [](i32 l) {
        return Pair{LJMINUS(l), l};
      },
      [](i32 l, i32 k) { return QYTRAN(l, k); }, 1.0f);
  return s;
}

BudgetFluxes source_budget() {
  BudgetFluxes s;
  // The sources of the counted cells: one in an elevation open-boundary cell does not reach
  // them (the boundary sets that cell's depth).
  for (i32 l = 2; l <= LA; ++l) s.volin += CELLSWITCH(l) * QSUMCELL(l);
  // Outflows leave at the current level, as the transport step's sources take them.
  if (ISTRAN(1) > 0) budget_sources(s.salin, SAL, SAL, 1);
  if (ISTRAN(6) > 0)
    for (i32 ns = 1; ns <= NSED; ++ns)
      budget_sources(s.sedin, ClassField{SED, ns}, ClassField{SED, ns}, SEDCONIDX(ns));
  if (ISTRAN(7) > 0)
    for (i32 nx = 1; nx <= NSND; ++nx)
      budget_sources(s.sedin, ClassField{SND, nx}, ClassField{SND, nx}, SNDCONIDX(nx));
  return s;
}

void book(const BudgetFluxes& f, f64 w) {
  budget_volmout().add(w * f.volout);
  budget_smassout().add(w * f.salout);
  budget_sedout().add(w * f.sedout);
  budget_volmin().add(w * f.volin);
  budget_smassin().add(w * f.salin);
  budget_sedin().add(w * f.sedin);
}

}  // namespace

void BUDGET2() { book(boundary_budget(), 1.0); }

void BUDGET3() { book(source_budget(), 1.0); }

void budget_half_fluxes() {
  book(boundary_budget(), 0.5);
  book(source_budget(), 0.5);
}

}  // namespace kova
