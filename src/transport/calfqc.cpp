// Source and sink mass rates of one constituent for its transport step: flow sources, jets,
// hydraulic structures, withdrawal/return pairs, subgrid-channel links, groundwater, seepage
// and, for temperature, rain and evaporation. Fills one thread's slab of TRNTHRH (net rate,
// concentration x m3/s), TRNTHRE (mass rate of the recorded inflows) and TRNTHRD (their volume
// rate, m3/s); inflows carry their own concentration, outflows leave at the cell's own.
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

namespace {

inline f32 pos(f32 q) { return std::max(q, 0.0f); }
inline f32 neg(f32 q) { return std::min(q, 0.0f); }

// The concentration at which outflows leave a cell, by the time level of the call: the current
// level, the mean of the two levels (two-level correction step of the three-level loop) or the
// extrapolation to the half step (two-time-level loop); 0 where no rule applies.
struct SourceConc {
  enum class Rule { kZero, kNow, kMean, kHalfStep };
  Rule rule;
  const LayerField& cnow;
  const LayerField& cprev;
  f32 operator()(i32 l, i32 k) const {
    switch (rule) {
      case Rule::kNow:
        return cnow(l, k);
      case Rule::kMean:
        return 0.5f * (cnow(l, k) + cprev(l, k));
      case Rule::kHalfStep:
        return 0.5f * (3.0f * cnow(l, k) - cprev(l, k));
      case Rule::kZero:
        break;
    }
    return 0.0f;
  }
};

SourceConc::Rule source_rule(i32 istl, i32 is2tl, i32 mvar) {
  if (istl == 3) return SourceConc::Rule::kNow;
  if (istl == 2 && is2tl == 0) return SourceConc::Rule::kMean;
  if (istl == 2 && is2tl == 1) return SourceConc::Rule::kHalfStep;
  return mvar == 8 ? SourceConc::Rule::kNow : SourceConc::Rule::kZero;
}

bool has_downstream(i32 n) { return !(STRUCT_ID(n) == 0 && STRV3(n) == 0); }

// Every cell a term of this routine writes, and the listed boundary and source cells, once
// or more each.
template <class F>
void for_each_source_cell(F&& f) {
  for (i32 i = 1; i <= NBCLIST; ++i) f(LBCFLAG(i));
  for (i32 n = 1; n <= NQSIJ; ++n) f(QSIJL(n));
  for (i32 n = 1; n <= NQJPIJ; ++n) {
    f(LIJ(JP_J(n), JETA3(n)));
    if (JP_I(n) == 2) f(LIJ(JPPARI9(n), JETB10(n)));
  }
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    f(LIJ(STRUCT_IU(n), STRV1(n)));
    if (has_downstream(n)) f(LIJ(STRUCT_ID(n), STRV3(n)));
  }
  for (i32 n = 1; n <= NWRCELL; ++n) {
    f(LIJ(WR_IU(n), WRIUP(n)));
    f(LIJ(WR_ID(n), WRIDN(n)));
  }
  for (i32 n = 1; n <= NCHANCON; ++n) {
    f(CHANLCHAN2(n));
    f(CHANLCHAN(n));
    f(CHANLHOST(n));
  }
}

void clear_layer(FArray<f32, 3>& a, i32 k, i32 it, i32 lend) {
  f32* p = a.ptr(1, k, it);
  std::fill(p, p + lend, 0.0f);
}

// The three outputs of the call, slab ITHREAD.
struct Out {
  LayerField h, e, d;
};

// Clears every place a term of this call can write, so that what the call returns does not
// depend on what earlier calls on the same thread left: on one layer the whole layer; on more,
// all layers of every source and listed cell, layer 1 when groundwater acts and layer KC of
// temperature (rain and evaporation reach every cell there).
void clear_outputs(i32 mvar, i32 it) {
  if (KC == 1) {
    clear_layer(TRNTHRH, 1, it, LCDIM);
    clear_layer(TRNTHRE, 1, it, LCDIM);
    clear_layer(TRNTHRD, 1, it, LCDIM);
    return;
  }
  if (NGWATSER > 0 || GWOPTION != 0) clear_layer(TRNTHRH, 1, it, LC);
  if (mvar == 2) {
    clear_layer(TRNTHRH, KC, it, LC);
    clear_layer(TRNTHRE, KC, it, LC);
    clear_layer(TRNTHRD, KC, it, LC);
  }
  for_each_source_cell([&](i32 l) {
    for (i32 k = 1; k <= KC; ++k) {
      TRNTHRH(l, k, it) = 0.0f;
      TRNTHRE(l, k, it) = 0.0f;
      TRNTHRD(l, k, it) = 0.0f;
    }
  });
}

// Flow sources. With only_net the inflow records are left alone (larvae).
template <class C>
void flow_sources(const Out& o, const C& c, i32 index, bool only_net) {
  for (i32 ns = 1; ns <= NQSIJ; ++ns) {
    const i32 l = QSIJL(ns);
    const i32 ncs = QSCSER(ns, index);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 qc = QSIJBAL(k, ns), qs = QSIJBALB(k, ns);
      const f32 cc = QSCONC(k, ns, index), cs = CSERNOW(k, ncs, index);
      const f32 ck = c(l, k);
      o.h(l, k) += pos(qc) * cc + neg(qc) * ck + pos(qs) * cs + neg(qs) * ck;
      if (only_net) continue;
      o.e(l, k) += pos(qc) * cc + pos(qs) * cs;
      o.d(l, k) += pos(qc) + pos(qs);
    }
  }
}

void jets(const Out& o, const SourceConc& c, i32 index) {
  for (i32 nj = 1; nj <= NQJPIJ; ++nj) {
    const i32 kind = JP_I(nj);
    if (kind != 1 && kind != 2) continue;
    const i32 l = LIJ(JP_J(nj), JETA3(nj));
    const i32 ke = JETL(nj);
    const f32 n = static_cast<f32>(JETA5(nj));
    f32 e = 0.0f, m = 0.0f;
    for (i32 k = 1; k <= KC; ++k) {
      const f32 ek = JP_LAYER_FLOW(k, nj);
      const f32 ck = c(l, k);
      o.h(l, k) -= n * ek * ck;
      e += ek;
      m += ek * ck;
    }
    if (kind == 1) {
      const f32 qc = JETCARDB(nj);
      f32 qs = 0.0f;
      for (i32 k = 1; k <= KC; ++k) qs += QSERLK(k, JETC2(nj));
      const f32 cc = JETCONCK(1, nj, index);
      const f32 cs = CSERNOW(1, JETCSER(nj, index), index);
      const f32 add = n * m + n * qc * cc + n * qs * cs;
      o.h(l, ke) += add;
      o.e(l, ke) += add;
      o.d(l, ke) += n * e + n * qc + n * qs;
    } else {
      const i32 lw = LIJ(JPPARI9(nj), JETB10(nj));
      const i32 kw = JETB11(nj);
      const f32 cw = c(lw, kw);
      const f32 qc = JETCARDA(nj);
      const i32 nw = JETC3(nj);
      const f32 qs = WRFLOW(nw);  // with its sign: a negative series flow is not reversed
      const f32 rc = JETCONC(nj, index), rs = WRCONC(nw, index);
      const f32 add = n * m + n * qc * (cw + rc) + n * qs * (cw + rs);
      o.h(l, ke) += add;
      o.e(l, ke) += add;
      o.d(l, ke) += n * e + n * qc + n * qs;
      o.h(lw, kw) -= n * qc * cw + n * qs * cw;
    }
  }
}

// Hydraulic structures. Water leaves its donor at the donor's concentration: the upstream
// cell for a forward flow, the downstream cell for a reversed one (which is then recorded as
// an inflow of the upstream cell). A structure out of the grid has no downstream cell.
template <class C>
void structures(const Out& o, const C& c, bool only_net) {
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    const i32 lu = LIJ(STRUCT_IU(n), STRV1(n));
    const bool down = has_downstream(n);
    const i32 ld = down ? LIJ(STRUCT_ID(n), STRV3(n)) : 0;
    for (i32 k = 1; k <= KC; ++k) {
      const f32 q = QCTLLK(k, n);
      if (q < 0.0f && down) {
        const f32 cd = c(ld, k);
        o.h(ld, k) += q * cd;
        o.h(lu, k) -= q * cd;
        if (only_net) continue;
        o.e(lu, k) -= q * cd;
        o.d(lu, k) -= q;
        continue;
      }
      const f32 cu = c(lu, k);
      o.h(lu, k) -= q * cu;
      if (!down) continue;
      if (!only_net) {
        o.e(ld, k) += q * cu;
        o.d(ld, k) += q;
      }
      o.h(ld, k) += q * cu;
    }
  }
}

// Withdrawal/return pairs; a negative series flow reverses the pair and drops its constant
// flow. pass is the fraction of the withdrawn concentration that arrives (larvae), else 1.
template <class C>
void pairs(const Out& o, const C& c, i32 index, bool only_net, bool use_pass) {
  for (i32 n = 1; n <= NWRCELL; ++n) {
    const i32 ns = WRSERID(n);
    const f32 q = WRFLOW(ns);
    const bool rev = q < 0.0f;
    const f32 qc = rev ? 0.0f : WRCARD(n);
    const f32 qa = std::fabs(q);
    const i32 lw = LIJ(WR_IU(n), WRIUP(n)), kw = WRJUP(n);
    const i32 lr = LIJ(WR_ID(n), WRIDN(n)), kr = WRJDN(n);
    const i32 lu = rev ? lr : lw, ku = rev ? kr : kw;
    const i32 ld = rev ? lw : lr, kd = rev ? kw : kr;
    const f32 cu = c(lu, ku);
    o.h(lu, ku) -= (qc + qa) * cu;
    if (use_pass) {
      const f32 pc = FQCPAR60 * cu;
      o.h(ld, kd) += (pc + WRCONCADD(n, index)) * qc + (pc + WRCONC(ns, index)) * qa;
      continue;
    }
    const f32 add = (cu + WRCONCADD(n, index)) * qc + (cu + WRCONC(ns, index)) * qa;
    o.h(ld, kd) += add;
    if (only_net) continue;
    o.e(ld, kd) += add;
    o.d(ld, kd) += qc + qa;
  }
}

// Subgrid-channel links: upwind exchange in every layer, net rate only.
template <class C>
void channel_links(const Out& o, const C& c) {
  if (NCHANCON <= 0) return;
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 n = 1; n <= NCHANCON; ++n) {
      const i32 t = CHANTYPE(n);
      const f32 qu = (t == 1 || t == 3) ? CHANFLOWB(n) * LAYERFRAC(k) : 0.0f;
      const f32 qv = (t == 2 || t == 3) ? CHANFLOWA(n) * LAYERFRAC(k) : 0.0f;
      const i32 lc = CHANLCHAN2(n), lu = CHANLCHAN(n), lv = CHANLHOST(n);
      const f32 ucell = pos(qu) * c(lu, k) + neg(qu) * c(lc, k);
      const f32 vcell = pos(qv) * c(lv, k) + neg(qv) * c(lc, k);
      o.h(lc, k) += ucell + vcell;
      o.h(lu, k) -= ucell;
      o.h(lv, k) -= vcell;
    }
  }
}

template <class C>
void groundwater(const Out& o, const C& c) {
  if (GWEXCHOPT != 0)
    for (i32 l = 2; l <= LA; ++l) o.h(l, 1) -= SEEPCLASS(l) * c(l, 1);
  if (GWOPTION == 3)
    for (i32 l = 2; l <= LA; ++l)
      if (H1P(l) > HDRYMIN) o.h(l, 1) -= SEEPCLASS(l) * c(l, 1);
}

// Rain and evaporation of temperature, by the heat-exchange option.
void surface_heat(const Out& o, const SourceConc& c) {
  const i32 h = IGRPOPT(GRP_TEM);
  const i32 kc = KC;
  if (h == 1 || h == 2 || h == 4) {
    for (i32 l = 2; l <= LA; ++l) {
      const f32 r = ATMCELLA(l) * CELLAREA(l);
      o.h(l, kc) += r * HEATCELL2(l);
      o.e(l, kc) += r * HEATCELL2(l);
      o.d(l, kc) += r;
    }
  } else if (h == 0 || h == 3) {
    for (i32 l = 2; l <= LA; ++l) {
      o.h(l, kc) += ATMCELLA(l) * REFTEM * CELLAREA(l);
      if (h == 0) o.h(l, kc) -= DIVEXCELL(l) * c(l, kc);
    }
  }
}

}  // namespace

void CALFQC(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon,
            const LayerField& cnow, const LayerField& cprev, const i32& ithread) {
  const i32 it = ithread;
  clear_outputs(mvar, it);
  const Out o{LayerField(TRNTHRH, it), LayerField(TRNTHRE, it), LayerField(TRNTHRD, it)};
  const i32 wqshift = NTOX + NSED + NSND + 4;

  // Water quality with load files: the loads come from the water-quality inputs, so only the
  // outflows (at the previous level) and the inflow volumes are formed here.
  if (mvar == 8 && IWQPSOPT != 2) {
    auto c = [&](i32 l, i32 k) { return cprev(l, k); };
    for (i32 ns = 1; ns <= NQSIJ; ++ns) {
      const i32 l = QSIJL(ns);
      for (i32 k = 1; k <= KC; ++k) {
        const f32 qc = QSIJBAL(k, ns), qs = QSIJBALB(k, ns);
        o.h(l, k) += (neg(qc) + neg(qs)) * cprev(l, k);
        o.d(l, k) += pos(qc) + pos(qs);
      }
    }
    structures(o, c, false);
    pairs(o, c, mcon + wqshift, false, false);
    channel_links(o, c);
    groundwater(o, c);
    return;
  }

  const SourceConc c{source_rule(istl, is2tl, mvar), cnow, cprev};
  if (mvar == 4) {
    flow_sources(o, c, mcon, true);
    structures(o, c, true);
    pairs(o, c, mcon, true, true);
    channel_links(o, c);
    return;
  }

  const i32 index = mvar == 8 ? mcon + wqshift : mcon;
  if (!(istl == 3 || (istl == 2 && (is2tl == 0 || is2tl == 1)))) return;
  flow_sources(o, c, index, false);
  jets(o, c, index);
  structures(o, c, false);
  pairs(o, c, index, false, false);
  channel_links(o, c);
  groundwater(o, c);
  if (index == 2) surface_heat(o, c);
}

}  // namespace kova
