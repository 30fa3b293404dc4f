// Erosion and deposition of one wet cell of the multi-class bed model, in cgs units: the
// suspended and bed-load classes deposit into the active layer, the active layer keeps its
// target mass (shedding to layer 2, refilled from the parent layer, armouring), the bed then
// erodes layer by layer at the rates of the erosion-rate tables, the eroded mass of each class
// splits between bed load and suspension, and the bottom water layer takes the net exchange
// as the bed flux SEDFLUXK(L,0,NS) [g/m2/s], and what settled into it from the layer above. All
// rates act over the sediment step DTSTEP.
#include "sediment/sedzlj/sedzlj.hpp"

#include <algorithm>
#include <cmath>

#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"

namespace kova {
namespace zlj {
namespace {

constexpr f64 c(float v) { return static_cast<f64>(v); }

bool exists(i32 k, i32 l) { return ZLJBEDB(k, l) >= 1; }

}  // namespace

f64 mean_size(i32 k, i32 l) {
  f64 d = 0.0;
  for (i32 j = 1; j <= NSEDDIM; ++j) d += ZLJFRAC(j, k, l) * ZLJDIAM(j);
  return d;
}

// Mean sizes outside the table take the nearest end of it.
SizeBracket size_bracket(f64 d) {
  SizeBracket b;
  const i32 n = ZLJDIMB;
  b.d = std::min(std::max(d, ZLJINSIZE(1)), ZLJINSIZE(n));
  b.lo = n - 1;
  for (i32 i = 1; i <= n - 1; ++i)
    if (ZLJINSIZE(i) <= b.d && b.d < ZLJINSIZE(i + 1)) {
      b.lo = i;
      break;
    }
  b.hi = b.lo + 1;
  b.s_lo = std::trunc(ZLJINSIZE(b.lo));
  b.s_hi = std::trunc(ZLJINSIZE(b.hi));
  return b;
}

// A stress at or above the last level uses the last interval, one below the first level the
// first interval: the rate is extrapolated linearly in stress from the two nearest levels.
StressBracket stress_bracket(f64 tau) {
  StressBracket b;
  const i32 n = ZLJDIMA;
  b.lo = 1;
  if (tau >= ZLJTAULIST(n)) {
    b.lo = n - 1;
  } else {
    for (i32 j = 1; j <= n - 1; ++j)
      if (ZLJTAULIST(j) <= tau && tau < ZLJTAULIST(j + 1)) {
        b.lo = j;
        break;
      }
  }
  b.hi = b.lo + 1;
  const f64 tl = ZLJTAULIST(b.lo), th = ZLJTAULIST(b.hi);
  b.w_lo = (th - tau) / (th - tl);
  b.w_hi = (tl - tau) / (tl - th);
  return b;
}

namespace {
// Interpolation weights of a mean size between its two truncated table sizes.
void size_weights(const SizeBracket& s, f64& a_lo, f64& a_hi) {
  if (s.s_hi == s.s_lo) {
    a_lo = a_hi = 0.5;
    return;
  }
  a_lo = (s.s_hi - s.d) / (s.s_hi - s.s_lo);
  a_hi = (s.d - s.s_lo) / (s.s_hi - s.s_lo);
}
}  // namespace

f64 critical_stress(i32 k, i32 l, const SizeBracket& s) {
  if (k <= 2 || KB <= 2) {
    f64 a_lo, a_hi;
    size_weights(s, a_lo, a_hi);
    return ZLJINTCRE(s.lo) + a_hi * (ZLJINTCRE(s.hi) - ZLJINTCRE(s.lo));
  }
  if (k >= KB) return 1.0e6;
  const f64 m0 = ZLJBEDMASS0(k, l);
  const f64 fr = ZLJBEDA(k, l) / m0, fe = (m0 - ZLJBEDA(k, l)) / m0;
  return fr * ZLJTAUCRL(k, l) + fe * ZLJTAUCRL(k + 1, l);
}

f64 erosion_rate(i32 k, i32 l, f64 tau, const SizeBracket& s) {
  const StressBracket t = stress_bracket(tau);
  f64 e_lo, e_hi;
  if (k <= 2 || KB <= 2) {
    f64 a_lo, a_hi;
    size_weights(s, a_lo, a_hi);
    e_lo =
        std::exp(a_lo * std::log(ZLJINERATE(s.lo, t.lo)) + a_hi * std::log(ZLJINERATE(s.hi, t.lo)));
    e_hi =
        std::exp(a_lo * std::log(ZLJINERATE(s.lo, t.hi)) + a_hi * std::log(ZLJINERATE(s.hi, t.hi)));
  } else {
    const f64 m0 = ZLJBEDMASS0(k, l);
    const f64 fr = ZLJBEDA(k, l) / m0, fe = (m0 - ZLJBEDA(k, l)) / m0;
    if (k < KB) {
      e_lo =
          std::exp(fe * std::log(ZLJERATE(k + 1, l, t.lo)) + fr * std::log(ZLJERATE(k, l, t.lo)));
      e_hi =
          std::exp(fe * std::log(ZLJERATE(k + 1, l, t.hi)) + fr * std::log(ZLJERATE(k, l, t.hi)));
    } else {
      const f64 bottom = c(-20.7232666f);  // ln 1e-9: the rate at the base of the column
      e_lo = std::exp(fe * bottom + fr * std::log(ZLJERATE(k, l, t.lo)));
      e_hi = std::exp(fe * bottom + fr * std::log(ZLJERATE(k, l, t.hi)));
    }
  }
  const f64 e = std::sqrt(1.0 / ZLJSLOPEF(l)) * (t.w_lo * e_lo + t.w_hi * e_hi) * ZLJBEDDEN(k, l);
  return std::max(0.0, e);
}

f64 erf_approx(f64 x) {
  const f64 ax = std::fabs(x);
  const f64 t = 1.0 / (1.0 + c(0.47047f) * ax);
  const f64 r =
      1.0 - (c(0.34802f) * t + c(-0.09587f) * t * t + c(0.74785f) * t * t * t) * std::exp(-ax * ax);
  return x < 0 ? -r : r;
}

f64 deposition_probability(i32 k, f64 tau) {
  const f64 tcs = ZLJTCRSUS(k);
  if (ZLJDIAM(k) < 200.0) return tcs >= tau ? 1.0 - tau / tcs : 0.0;
  const f64 y = c(1.7544f) * (tcs / (tau + c(1.0e-18f)) - 1.0);
  return 0.5 * (1.0 + erf_approx(y / std::sqrt(2.0)));
}

void deposition_step(i32 l, Deposits& dep) {
  const f64 h = static_cast<f32>(100.0f * HP(l));
  const f64 tau = ZLJTAU(l);
  const f64 dt = DTSTEP;
  const f64 m1 = ZLJBEDA(1, l);
  dep.total = 0.0;
  for (i32 k = 1; k <= NSEDDIM; ++k) {
    const f64 ws = ZLJWSET(k);
    const f64 p = deposition_probability(k, tau);
    f64 cb;
    if (KC == 1) {
      const f64 kz = std::max(20.0, c(0.067f) * h * 100.0 * SNDCELLAUX(l));
      const f64 a = h * ws / kz;
      cb = SED(l, 1, k) * a / (1.0 - std::exp(-a)) * c(1.0e-6f);
    } else {
      cb = static_cast<f32>(SED(l, 1, k) * 1.0e-6f);
    }
    dep.dsus[k - 1] = 0.0;
    if (cb >= c(1.0e-20f)) {
      const f64 dmax = static_cast<f32>(SED(l, 1, k) * 1.0e-6f * LAYERFRAC(1)) * h * ZLJDEPMULT;
      dep.dsus[k - 1] = std::min(std::max(dt * ws * p * cb, 0.0), dmax);
    }
    dep.dbl[k - 1] = 0.0;
    const f64 cbl = ZLJBLFLUX(1, l, k);
    if (cbl > c(1.0e-10f) && ZLJUBL(l, k) > 0.0 && ZLJBLON(l, k) == 1) {
      const f64 q = ZLJEBLSUM(l) / (dt * ws);
      const f64 s = c(0.477f) * ZLJTSTAGE(l, k) / DISTAR(k) * c(0.65f);
      const f64 pq = s <= 0.0 ? 1.0 : std::min(q / s, 1.0);
      const f64 pb = q <= 0.0 ? p : pq;
      dep.dbl[k - 1] = std::min(std::max(pb * cbl * dt * ws, 0.0), ZLJCLSE(l, k) * cbl);
    }
    dep.total += dep.dsus[k - 1] + dep.dbl[k - 1];
  }
  if (dep.total > 0.0) {
    const f64 mnew = m1 + dep.total;
    for (i32 k = 1; k <= NSEDDIM; ++k)
      ZLJFRAC(k, 1, l) = (m1 * ZLJFRAC(k, 1, l) + dep.dbl[k - 1] + dep.dsus[k - 1]) / mnew;
    ZLJBEDA(1, l) = mnew;
    ZLJBEDB(1, l) = 1;
  }
}

void active_layer_step(i32 l) {
  for (i32 k = 2; k <= KB; ++k)
    if (ZLJBEDB(k, l) == 1) {
      ZLJTOPL(l) = k;
      break;
    }
  const i32 ks = ZLJBEDB(1, l) == 1 ? 1 : ZLJTOPL(l);
  const f64 tau = ZLJTAU(l);
  for (i32 k = 1; k <= KB; ++k) BEDLAYA(l, k) = static_cast<f32>(mean_size(k, l));
  if (ks < 1) return;  // no layer at all
  const f64 ds = mean_size(ks, l);
  ZLJCELLA(l) = ds;
  const SizeBracket sb = size_bracket(ds);
  f64 tces;
  if (ks <= 2) {
    tces = critical_stress(ks, l, sb);
    ZLJTAUCRL(ks, l) = tces;
  } else {
    tces = ZLJTAUCRL(ks, l);
  }
  // A surface without critical stress (a core layer given 0) takes no enlargement.
  const f64 excess = tces > 0.0 ? std::max(1.0, tau / tces) : 1.0;
  const f64 ta = ZLJBEDDEN(1, l) * ZLJTACTM * ds / 1.0e4 * excess;

  bool armour = false;
  for (i32 t = 1; t <= KB; ++t) {
    if (!exists(t, l)) continue;
    for (i32 k = 1; k <= NSEDDIM; ++k)
      if (ZLJFRAC(k, t, l) > 0.0 && ZLJTCRE(k) > tau && tau > tces) armour = true;
    break;
  }
  if (armour) ZLJBEDB(1, l) = 1;
  if (ZLJBEDB(1, l) != 1 || !(ZLJBEDA(1, l) > 0.0 || armour)) return;

  const f64 m1 = ZLJBEDA(1, l);
  if (m1 > ta) {
    const f64 x = m1 - ta, m2 = ZLJBEDA(2, l);
    for (i32 k = 1; k <= NSEDDIM; ++k)
      ZLJFRAC(k, 2, l) = (x * ZLJFRAC(k, 1, l) + ZLJFRAC(k, 2, l) * m2) / (x + m2);
    ZLJBEDB(2, l) = 1;
    ZLJTOPL(l) = 2;
    ZLJBEDA(2, l) = m2 + x;
    ZLJBEDA(1, l) = ta;
    return;
  }
  if (!(m1 < ta)) return;
  // Without an existing layer below the active layer there is nothing to refill from.
  const i32 n = ZLJTOPL(l);
  if (n < 2 || n > KB || !exists(n, l)) return;
  if (!(tau > ZLJTAUCRL(n, l))) return;
  const f64 mn = ZLJBEDA(n, l);
  if (m1 + mn > ta) {
    for (i32 k = 1; k <= NSEDDIM; ++k)
      ZLJFRAC(k, 1, l) = (ZLJFRAC(k, 1, l) * m1 + (ta - m1) * ZLJFRAC(k, n, l)) / ta;
    ZLJBEDA(n, l) = mn - (ta - m1);
    ZLJBEDA(1, l) = ta;
  } else {
    for (i32 k = 1; k <= NSEDDIM; ++k) {
      ZLJFRAC(k, 1, l) = (ZLJFRAC(k, 1, l) * m1 + ZLJFRAC(k, n, l) * mn) / (m1 + mn);
      ZLJFRAC(k, n, l) = 0.0;
    }
    ZLJBEDA(1, l) = m1 + mn;
    ZLJBEDA(n, l) = 0.0;
    ZLJBEDB(n, l) = 0;
    ZLJTOPL(l) = std::min(n + 1, KB);
  }
}

}  // namespace zlj

void SEDZLJ(i32 l) {
  using namespace zlj;
  const f64 dt = DTSTEP;
  const f64 tau = ZLJTAU(l);
  const f64 phi = ZLJSLOPEF(l);
  ZLJCELLC(l) = 0.0;
  f64 ero[64] = {}, e[64] = {}, m[64] = {};
  Deposits dep;
  deposition_step(l, dep);
  active_layer_step(l);

  for (i32 k = 1; k <= KB; ++k) {
    if (ZLJBEDB(k, l) == 0) continue;
    if (k > 1 && (ZLJBEDB(1, l) == 1 || ZLJBEDB(k - 1, l) == 1)) break;
    const f64 d = mean_size(k, l);
    ZLJCELLA(l) = d;
    const SizeBracket sb = size_bracket(d);
    const f64 tce = critical_stress(k, l, sb);
    if (k <= 2) ZLJTAUCRL(k, l) = tce;
    if (phi * tce > tau) break;
    const f64 a = dt * erosion_rate(k, l, tau, sb);
    const f64 mk = ZLJBEDA(k, l);
    for (i32 j = 1; j <= NSEDDIM; ++j) {
      const f64 fj = ZLJFRAC(j, k, l);
      if (tau >= ZLJTCRE(j)) {
        e[j - 1] = a * fj;
        m[j - 1] = mk * fj - e[j - 1];
        ero[j - 1] += e[j - 1];
      } else {
        e[j - 1] = 0.0;
        m[j - 1] = mk * fj;
      }
    }
    for (i32 j = 1; j <= NSEDDIM; ++j)
      if (m[j - 1] < 0.0) {
        const f64 fj = ZLJFRAC(j, k, l);
        ero[j - 1] = ero[j - 1] - a * fj + mk * fj;
        e[j - 1] = mk * fj;
        m[j - 1] = 0.0;
      }
    f64 sum_e = 0.0, sum_ero = 0.0;
    for (i32 j = 1; j <= NSEDDIM; ++j) {
      sum_e += e[j - 1];
      sum_ero += ero[j - 1];
    }
    ZLJCELLC(l) = sum_ero;
    const f64 r = mk - sum_e;
    if (r <= ZLJDIAM(1) / 1.0e6) {
      ZLJMASSADJ(l) -= r;  // the remainder leaves with the layer
      ZLJBEDA(k, l) = 0.0;
      ZLJBEDB(k, l) = 0;
      for (i32 j = 1; j <= NSEDDIM; ++j) ZLJFRAC(j, k, l) = 0.0;
    } else {
      ZLJBEDA(k, l) = r;
      for (i32 j = 1; j <= NSEDDIM; ++j) ZLJFRAC(j, k, l) = m[j - 1] / r;
    }
    if (IBEDMORPH == 0)
      HBED(l, KB + 1 - k) = static_cast<f32>(ZLJBEDA(k, l) * c(0.01f) / ZLJBEDDEN(k, l));
  }

  f64 x[64] = {};
  f64 ebl = 0.0, sum_ero = 0.0;
  for (i32 j = 1; j <= NSEDDIM; ++j) {
    const f64 fs = ZLJFSUS(l, j);
    if (ZLJBLON(l, j) == 1) {
      ZLJBLNET(l, j) = (1.0 - fs) * ero[j - 1] - dep.dbl[j - 1];
      x[j - 1] = fs * ero[j - 1] - dep.dsus[j - 1];
    } else {
      x[j - 1] = ero[j - 1] - dep.dsus[j - 1];
      ZLJBLNET(l, j) = 0.0;
    }
    if (ZLJUBL(l, j) > 0.0) ebl += (1.0 - fs) * ero[j - 1];
    sum_ero += ero[j - 1];
  }
  ZLJEBLSUM(l) = ebl;
  // The bottom layer (SED with its remainder SEDREM) takes exactly what the bed gave and what
  // settled into it from the layer above: a step's change is often far below the spacing of
  // its single-precision value.
  const f64 h = layer_thickness(l, 1);
  for (i32 j = 1; j <= NSEDDIM; ++j) {
    const f64 gain = x[j - 1] * 1.0e4 + (KC >= 2 ? SETTLEOUT(l, j) * dt : 0.0);  // [g/m2]
    SEDFLUXK(l, 0, j) = static_cast<f32>(x[j - 1] * 1.0e4 / dt);
    store_add_signed(SED(l, 1, j), SEDREM(l, 1, j), gain / h);
  }
  ZLJCELLC(l) = sum_ero / dt;
}

}  // namespace kova
