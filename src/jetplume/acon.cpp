// The water around a jet: the discharge of one port of a source [m3/s] with its
// concentrations, the vertical column of the host cell (layer-centre elevations [m],
// velocities [m/s] and constituents) built once per source and computation, and ACON, the
// ambient state at any elevation by linear interpolation between layer centres.
#include <cmath>

#include "common/common.hpp"
#include "jetplume/jet_work.hpp"
#include "jetplume/jetplume.hpp"
#include "state/state.hpp"

namespace kova {
namespace jet {
namespace {

// The discharge value of each constituent g, given as value(g).
template <class Value>
void set_discharge(Value&& value) {
  SALJ0 = value(1);
  TEMJ0 = value(2);
  DYEJ0 = value(3);
  SFLJ0 = value(4);
  for (i32 t = 1; t <= NTOX; ++t) TOXJ0(t) = value(TOXCONIDX(t));
  for (i32 s = 1; s <= NSED; ++s) SEDJ0(s) = value(SEDCONIDX(s));
  for (i32 n = 1; n <= NSND; ++n) SNDJ0(n) = value(SNDCONIDX(n));
}

// The concentration of constituent g at the previous level in cell l, layer k.
f32 withdrawn(i32 g, i32 l, i32 k) {
  if (g == 1) return SAL1(l, k);
  if (g == 2) return TEM1(l, k);
  if (g == 3) return DYE1(l, k);
  if (g == 4) return SFL1(l, k);
  for (i32 t = 1; t <= NTOX; ++t)
    if (g == TOXCONIDX(t)) return TOX1(l, k, t);
  for (i32 s = 1; s <= NSED; ++s)
    if (g == SEDCONIDX(s)) return SED1(l, k, s);
  for (i32 n = 1; n <= NSND; ++n)
    if (g == SNDCONIDX(n)) return SND1(l, k, n);
  return 0.0f;
}

}  // namespace

bool discharge(i32 nj) {
  if (JP_I(nj) == 1) {
    f32 qs = 0.0f;
    for (i32 k = 1; k <= KC; ++k) qs += QSERLK(k, JETC2(nj));
    QVJET = JETCARDB(nj) + qs;
    if (QVJET <= 1.0e-16f) return false;
    const f32 wb = JETCARDB(nj) / QVJET, ws = qs / QVJET;
    set_discharge(
        [&](i32 g) { return wb * JETCONCK(1, nj, g) + ws * CSERNOW(1, JETCSER(nj, g), g); });
  } else {
    const f32 qa = JETCARDA(nj), qw = WRFLOW(JETC3(nj));
    QVJET = qa + qw;
    if (QVJET <= 1.0e-16f) return false;
    const i32 lw = LIJ(JPPARI9(nj), JETB10(nj)), kw = JETB11(nj);
    // The card and series concentrations are rises over the withdrawn water.
    set_discharge([&](i32 g) {
      return (qa / QVJET) * JETCONC(nj, g) + (qw / QVJET) * WRCONC(JETC3(nj), g) +
             withdrawn(g, lw, kw);
    });
  }
  return true;
}

void ambient_profile(i32 l) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l), le = l + 1, lw = l - 1;
  f32 below = 0.0f;  // depth fraction below layer k
  for (i32 k = 1; k <= KC; ++k) {
    if (IDEBUG) bug_line(k, l);
    ZAJP(k, 1) = BELV(l) + HP(l) * (below + 0.5f * LAYERFRAC(k));
    below += LAYERFRAC(k);

    const f32 uc = 0.5f * (UVEL(l, k) + UVEL(le, k));
    const f32 vc = 0.5f * (VVEL(l, k) + VVEL(ln, k));
    UAJP(k, 1) = ROTUE(l) * uc + ROTVE(l) * vc;
    VAJP(k, 1) = ROTUN(l) * uc + ROTVN(l) * vc;

    // The sigma vertical velocity plus the motion of the layer centre: with the surface
    // (its rise in time and along the flow) and, below it, with the sloping bed.
    const f32 z = ZCEN(k);
    const f32 surface =
        (P(l) - P1(l)) * DTINV + 0.5f * ((P(le) - P(l)) * UVEL(le, k) * XLENVINV(le) +
                                         (P(l) - P(lw)) * UVEL(l, k) * XLENVINV(l) +
                                         (P(ln) - P(l)) * VVEL(ln, k) * YLENVINV(ln) +
                                         (P(l) - P(ls)) * VVEL(l, k) * YLENVINV(l));
    const f32 bed = 0.5f * ((BELV(le) - BELV(l)) * UVEL(le, k) * XLENVINV(le) +
                            (BELV(l) - BELV(lw)) * UVEL(l, k) * XLENVINV(l) +
                            (BELV(ln) - BELV(l)) * VVEL(ln, k) * YLENVINV(ln) +
                            (BELV(l) - BELV(ls)) * VVEL(l, k) * YLENVINV(l));
    WAJP(k, 1) = 0.5f * (WVEL(l, k) + WVEL(l, k - 1)) + z * GRAVINV * surface + (1.0f - z) * bed;

    SALAJP(k, 1) = SAL(l, k);
    TEMAJP(k, 1) = TEM(l, k);
    DYEAJP(k, 1) = DYE(l, k);
    SFLAJP(k, 1) = SFL(l, k);
    for (i32 t = 1; t <= NTOX; ++t) TOXAJP(k, 1, t) = TOX(l, k, t);
    for (i32 s = 1; s <= NSED; ++s) SEDAJP(k, 1, s) = SED(l, k, s);
    for (i32 n = 1; n <= NSND; ++n) SNDAJP(k, 1, n) = SND(l, k, n);
  }
  KCAMB = KC;
}

}  // namespace jet

void ACON(i32& column) {
  const i32 c = column;
  const i32 top = KCAMB;
  // Layers i and i + 1 with weights wi, wj: below the first centre and at or above the last
  // the nearest layer alone.
  i32 i = 1, j = 1;
  f32 wi = 1.0f, wj = 0.0f;
  if (ZAMB < ZAJP(1, c)) {
    i = j = 1;
  } else if (ZAMB >= ZAJP(top, c)) {
    i = j = top;
  } else {
    i = 1;
    while (i + 1 < top && !(ZAJP(i, c) <= ZAMB && ZAMB < ZAJP(i + 1, c))) ++i;
    j = i + 1;
    const f32 span = ZAJP(j, c) - ZAJP(i, c);
    wi = (ZAJP(j, c) - ZAMB) / span;
    wj = (ZAMB - ZAJP(i, c)) / span;
  }
  auto at = [&](auto&& v) { return v(i) * wi + v(j) * wj; };
  UAMB = at([&](i32 k) { return UAJP(k, c); });
  VAMB = at([&](i32 k) { return VAJP(k, c); });
  WAMB = at([&](i32 k) { return WAJP(k, c); });
  SALAMB = at([&](i32 k) { return SALAJP(k, c); });
  TEMAMB = at([&](i32 k) { return TEMAJP(k, c); });
  DYEAMB = at([&](i32 k) { return DYEAJP(k, c); });
  SFLAMB = at([&](i32 k) { return SFLAJP(k, c); });
  for (i32 t = 1; t <= NTOX; ++t) TOXAMB(t) = at([&](i32 k) { return TOXAJP(k, c, t); });
  for (i32 s = 1; s <= NSED; ++s) SEDAMB(s) = at([&](i32 k) { return SEDAJP(k, c, s); });
  for (i32 n = 1; n <= NSND; ++n) SNDAMB(n) = at([&](i32 k) { return SNDAJP(k, c, n); });
}

}  // namespace kova
