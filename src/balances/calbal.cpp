// Stages 1 to 4 of the three-time-level balance, one implementation over the set record: the
// start contents of an interval, and the rates at which open boundaries, sources, structures
// and pairs take water, salt, dye and potential energy out of the domain and stresses,
// shear and mixing take out mechanical energy. The rates are summed per call; the report
// multiplies them by the step length of the set.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {

// The sums go in 8 bytes and are kept in 4: a 4-byte total of a large basin rounds every cell
// it adds to the total's last place (a closed basin of 2.9e11 m3 showed volume errors of
// 7.5e5 m3 from the sums alone). Water, salt and dye are what the model keeps: each depth and
// concentration with its remainder, each term formed in 8 bytes. The level terms are
// differences of these sums, thousands of them a day: a term rounded to 4 bytes, or a value
// read without its remainder, left each a few tenths of a psu m3 the transport had not moved,
// and a day's salt row of the closed channel booked 5 psu m3 out of it (2.2e-7 of the salt),
// its dye row with the bed moving 3.8e-6 of the dye.
Contents8 domain_sums(bool prev) {
  const FArray<f32, 1>& h = prev ? H1P : HP;
  const FArray<f32, 1>& p = prev ? P1 : P;
  const FArray<f32, 2>& sal = prev ? SAL1 : SAL;
  const FArray<f32, 2>& dye = prev ? DYE1 : DYE;
  const FArray<f32, 2>& uvel = prev ? UVEL1 : UVEL;
  const FArray<f32, 2>& vvel = prev ? VVEL1 : VVEL;
  const FArray<f32, 2>& buoy = prev ? DENSAUX : BUOY;
  const FArray<f64, 1>& hrem = prev ? H1PREM : HPREM;
  const FArray<f64, 2>& salrem = prev ? SAL1REM : SALREM;
  const FArray<f64, 2>& dyerem = prev ? DYE1REM : DYEREM;
  const auto depth = [&](i32 l) { return f64(h(l)) + hrem(l); };
  // Depth-mean face velocities; a face without depth at the previous level moves nothing.
  const auto u = [prev](i32 l) {
    if (!prev) return FACEFACU(l) * VFLOWHD(l) * QXEXT(l);
    return H1U(l) > 0.0f ? FACEFACU(l) * QXEXT1(l) / H1U(l) : 0.0f;
  };
  const auto v = [prev](i32 l) {
    if (!prev) return FACEFACV(l) * UFLOWHD(l) * QYEXT(l);
    return H1V(l) > 0.0f ? FACEFACV(l) * QYEXT1(l) / H1V(l) : 0.0f;
  };
  const f64 vol = water_volume(prev);
  f64 sl = 0, dy = 0, umo = 0, vmo = 0, uue = 0, vve = 0, ppe = 0, bbe = 0;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 s = CELLSWITCH(l), a = CELLAREA(l), hl = h(l);
    umo += s * 0.5f * a * hl * (u(l) + u(l + 1));
    vmo += s * 0.5f * a * hl * (v(l) + v(LJPLUS(l)));
    ppe += s * 0.5f * a * (GRAVINV * p(l) * p(l) - GRAV * BELV(l) * BELV(l));
  }
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dk = LAYERFRAC(k), zk = ZINTF(k) + ZINTF(k - 1);
    for (i32 l = 2; l <= LA; ++l) {
      const f64 w = f64(WQBCMASK(l)) * f64(CELLAREA(l)) * depth(l) * f64(dk);
      sl += w * (f64(sal(l, k)) + salrem(l, k));
      dy += w * (f64(dye(l, k)) + dyerem(l, k));
    }
    for (i32 l = 2; l <= LA; ++l) {
      const f32 w = 0.125f * CELLSWITCH(l) * CELLAREA(l) * h(l) * dk;
      const f32 uu = uvel(l, k) + uvel(l + 1, k), vv = vvel(l, k) + vvel(LJPLUS(l), k);
      uue += w * (uu * uu);
      vve += w * (vv * vv);
    }
    for (i32 l = 2; l <= LA; ++l) {
      const f32 s = CELLSWITCH(l), a = CELLAREA(l), hl = h(l);
      bbe += s * GBUOY * a * hl * dk * (0.5f * hl * zk + BELV(l)) * buoy(l, k);
    }
  }
  // The sediment the budget books: in the water column of the level and in the bed.
  const f64 sed = TIMELOOPOPT == 0 && BUDGETSWITCH > 0 ? budget_sediment(prev) : 0.0;
  return Contents8{vol, sl, dy, umo, vmo, uue, vve, ppe, bbe, sed};
}

Contents single(const Contents8& c) {
  return {f32(c.vol), f32(c.sal), f32(c.dye), f32(c.umo), f32(c.vmo),
          f32(c.uue), f32(c.vve), f32(c.ppe), f32(c.bbe)};
}

Contents domain_contents(bool prev) { return single(domain_sums(prev)); }

Contents8 difference(const Contents8& a, const Contents8& b) {
  return {a.vol - b.vol, a.sal - b.sal, a.dye - b.dye, a.umo - b.umo, a.vmo - b.vmo,
          a.uue - b.uue, a.vve - b.vve, a.ppe - b.ppe, a.bbe - b.bbe, a.sed - b.sed};
}

Contents8 level_offset() { return difference(domain_sums(false), domain_sums(true)); }

void book_correction(const BalanceSet& b, const Contents8& d, f64 share) {
  const f64 v[7] = {d.vol, d.sal, d.dye, d.uue, d.vve, d.ppe, d.bbe};
  for (int q = 0; q < 7; ++q) b.corr[q].add(share * v[q]);
}

void set_start(const BalanceSet& b, const Contents8& c) {
  b.volbeg.set(c.vol);
  b.salbeg.set(c.sal);
  b.dyebeg.set(c.dye);
  b.umobeg.set(c.umo);
  b.vmobeg.set(c.vmo);
  b.uuebeg.set(c.uue);
  b.vvebeg.set(c.vve);
  b.ppebeg.set(c.ppe);
  b.bbebeg.set(c.bbe);
  *b.amobeg = f32(std::sqrt(c.umo * c.umo + c.vmo * c.vmo));
}

void book_fluxes(const BalanceSet& b, const PassFluxes& f, f64 w) {
  b.volout.add(w * f.vol);
  b.balacc2.add(w * f.sal);
  b.balacc1.add(w * f.dye);
  b.ppeout.add(w * f.ppe);
  b.bbeout.add(w * f.bbe);
}

namespace {

void stage1(const BalanceSet& b) {
  if (*b.count > 1) return;
  set_start(b, domain_sums(b.previous_level));
  for (const ExactSum& s : {b.volout, b.balacc2, b.balacc1, b.uueout, b.vveout, b.ppeout, b.bbeout})
    s.clear();
  *b.umoout = *b.vmoout = 0.0f;
  for (const ExactSum& s : b.corr) s.clear();
  // The main set's flows over DT move the mean of the two newest levels: it starts from the
  // current level, half their difference away from that mean.
  if (!b.previous_level) book_correction(b, level_offset(), -0.5);
  *b.open = 1;
}

// One side of the open boundaries: sense +1 where a positive flow leaves the domain. Each
// term is formed in 4 bytes, the pass's sums in 8.
template <class Interior, class Flow>
void boundary_side(PassFluxes& s, i32 count, const FArray<i32, 1>& cells, Interior interior,
                   Flow flow, f32 sgn) {
  const FaceCarry sal{SAL, SAL1, GRP_SAL}, dye{DYE, DYE1, GRP_DYE};
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dk = LAYERFRAC(k), zk = ZINTF(k) + ZINTF(k - 1);
    for (i32 m = 1; m <= count; ++m) {
      const i32 l = cells(m), i = interior(l);
      const f32 q = flow(l, i, k);
      const f32 qi = sgn < 0.0f ? std::min(q, 0.0f) : std::max(q, 0.0f);
      const f32 ql = sgn < 0.0f ? std::max(q, 0.0f) : std::min(q, 0.0f);
      s.vol += sgn * q * dk;
      s.dye += sgn * (qi * dye.out(i, k) + ql * dye.in(i, l, k)) * dk;
      s.sal += sgn * (qi * sal.out(i, k) + ql * sal.in(i, l, k)) * dk;
      s.ppe += sgn * q * GRAV * dk *
               (0.5f * (BELV(l) + BELV(i)) + 0.125f * (HP(l) + H2P(l) + HP(i) + H2P(i)) * zk);
      s.bbe += sgn * dk * GBUOY *
               (qi * (0.5f * HP(i) * zk + BELV(i)) * DENSAUX(i, k) +
                ql * (0.5f * HP(l) * zk + BELV(l)) * DENSAUX(l, k));
    }
  }
}

}  // namespace

PassFluxes boundary_fluxes() {
  PassFluxes s;
  boundary_side(
      s, NCBS, OBCCL1, [](i32 l) { return LJPLUS(l); },
      [](i32, i32 i, i32 k) { return QYTRAN(i, k); }, -1.0f);
  boundary_side(
      s, NCBW, OBCCL2, [](i32 l) { return l + 1; }, [](i32, i32 i, i32 k) { return QXTRAN(i, k); },
      -1.0f);
  boundary_side(
      s, NCBE, OBCCL3, [](i32 l) { return l - 1; }, [](i32 l, i32, i32 k) { return QXTRAN(l, k); },
      1.0f);
  boundary_side(
      s, NCBN, OBCCL4, [](i32 l) { return LJMINUS(l); },
      [](i32 l, i32, i32 k) { return QYTRAN(l, k); }, 1.0f);
  return s;
}

namespace {

// Salt or dye carried by sources, structures discharging out of the domain and pairs.
void source_terms(f64& acc, const FArray<f32, 2>& c, i32 ci) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LC; ++l) CONCSRC(l, k) = c(l, k);
  for (i32 ll = 1; ll <= NQSIJ; ++ll) {
    const i32 l = QSIJL(ll);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 q1 = QSIJBAL(k, ll), q2 = QSIJBALB(k, ll);
      acc -= std::max(q1, 0.0f) * QSCONC(k, ll, ci);
      acc -= std::min(q1, 0.0f) * c(l, k);
      acc -= std::max(q2, 0.0f) * CSERNOW(k, QSCSER(ll, ci), ci);
      acc -= std::min(q2, 0.0f) * c(l, k);
    }
  }
  for (i32 nc = 1; nc <= NSTRUCT; ++nc) {
    const i32 lu = LIJ(STRUCT_IU(nc), STRV1(nc));
    if (lu < 2) continue;
    const f32 r = (STRUCT_ID(nc) != 0 || STRV3(nc) != 0) ? 1.0f : 0.0f;
    for (i32 k = 1; k <= KC; ++k)
      acc += QCTLLK(k, nc) * CONCSRC(lu, k) - QCTLLK(k, nc) * r * CONCSRC(lu, k);
  }
  for (i32 nw = 1; nw <= NWRCELL; ++nw) {
    const i32 ns = WRSERID(nw);
    const f32 f = WRFLOW(ns);
    const i32 lw = f >= 0.0f ? LIJ(WR_IU(nw), WRIUP(nw)) : LIJ(WR_ID(nw), WRIDN(nw));
    const i32 kw = f >= 0.0f ? WRJUP(nw) : WRJDN(nw);
    if (lw < 2) continue;
    const f32 q = std::fabs(f), cw = CONCSRC(lw, kw);
    acc += (WRCARD(nw) + q) * cw;
    acc -= (cw + WRCONCADD(nw, ci)) * WRCARD(nw) + q * (cw + WRCONC(ns, ci));
  }
}

void stage4(const BalanceSet& b) {
  f64 uue = 0.0, vve = 0.0, bbe = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    const f32 g = 0.5f * CELLSWITCH(l) * CELLAREA(l);
    uue += g * (UVEL(l, 1) * HDMTACC3(l) + UVEL(l + 1, 1) * HDMTACC3(l + 1) -
                UVEL(l, KC) * WINDSTRY(l) - UVEL(l + 1, KC) * WINDSTRY(l + 1));
    vve += g * (VVEL(l, 1) * HDMTACC1(l) + VVEL(ln, 1) * HDMTACC1(ln) - VVEL(l, KC) * WINDSTRX(l) -
                VVEL(ln, KC) * WINDSTRX(ln));
  }
  // Interior interfaces only: a single layer has none.
  for (i32 k = 1; k <= KC - 1; ++k) {
    for (i32 l = 2; l <= LA; ++l)
      bbe += WQBCMASK(l) * CELLAREA(l) * HP(l) * GBUOY * AB(l, k) * (BUOY(l, k + 1) - BUOY(l, k));
    const f32 d = LAYERFRAC(k + 1) + LAYERFRAC(k);
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l);
      const f32 v = 2.0f * CELLSWITCH(l) * CELLAREA(l) * AV(l, k);
      const f32 du = 0.5f * (UVEL(l, k + 1) + UVEL(l + 1, k + 1) - UVEL(l, k) - UVEL(l + 1, k));
      const f32 dv = 0.5f * (VVEL(l, k + 1) + VVEL(ln, k + 1) - VVEL(l, k) - VVEL(ln, k));
      uue += v * (du * du) / d;
      vve += v * (dv * dv) / d;
    }
  }
  b.uueout.add(uue);
  b.vveout.add(vve);
  b.bbeout.add(bbe);
}

}  // namespace

PassFluxes source_fluxes() {
  PassFluxes s;
  for (i32 l = 2; l <= LA; ++l) s.vol -= QSUMCELL(l);
  // The height of the layer centre in the source cell itself.
  for (i32 k = 1; k <= KC; ++k) {
    const f32 zk = ZINTF(k) + ZINTF(k - 1);
    for (i32 ll = 1; ll <= NQSIJ; ++ll) {
      const i32 l = QSIJL(ll);
      s.ppe -= QSIJBAL(k, ll) * GRAV * (BELV(l) + 0.25f * (HP(l) + H2P(l)) * zk);
    }
  }
  if (ISTRAN(1) > 0) source_terms(s.sal, SAL, 1);
  if (ISTRAN(3) > 0) source_terms(s.dye, DYE, 3);
  return s;
}

void CALBAL1() { stage1(main_balance_set()); }
void CALBAL2() { book_fluxes(main_balance_set(), boundary_fluxes(), 1.0); }
void CALBAL3() { book_fluxes(main_balance_set(), source_fluxes(), 1.0); }
void CALBAL4() { stage4(main_balance_set()); }
void CBALEV1() { stage1(even_balance_set()); }
void CBALEV2() { book_fluxes(even_balance_set(), boundary_fluxes(), 1.0); }
void CBALEV3() { book_fluxes(even_balance_set(), source_fluxes(), 1.0); }
void CBALEV4() { stage4(even_balance_set()); }
void CBALOD1() { stage1(odd_balance_set()); }
void CBALOD2() { book_fluxes(odd_balance_set(), boundary_fluxes(), 1.0); }
void CBALOD3() { book_fluxes(odd_balance_set(), source_fluxes(), 1.0); }
void CBALOD4() { stage4(odd_balance_set()); }

}  // namespace kova
