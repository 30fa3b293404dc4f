// Start of an interval of the two-time-level balance: clears the out sums and sums what the
// domain holds at the start of the step: water (m3) in the column and the bed, salt and dye,
// momentum and mechanical energy, and every sediment and toxic class in column and bed.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {

void BAL2T1() {
  if (BAL5COUNT > 1) return;
  VOLBEG = VOLBEG2T = WVOLBEG2T = BVOLBEG2T = SALBEG = DYEBEG = 0.0f;
  UMOBEG = VMOBEG = UUEBEG = VVEBEG = PPEBEG = BBEBEG = DYEBEG2T = 0.0f;
  for (i32 ns = 1; ns <= NSED; ++ns) SEDBEG2T(ns) = SEDBEG2TW(ns) = SEDBEG2TB(ns) = 0.0f;
  for (i32 ns = 1; ns <= NSND; ++ns) SNDBEG2T(ns) = SNDBEG2TW(ns) = SNDBEG2TB(ns) = 0.0f;
  for (i32 nt = 1; nt <= NTOX; ++nt) TOXBEG2T(nt) = TOXBEG2TW(nt) = TOXBEG2TB(nt) = 0.0f;
  VOLOUT = WVOLOUT = BVOLOUT = BALACC2 = BALACC1 = UMOOUT = VMOOUT = 0.0f;
  UUEOUT = VVEOUT = PPEOUT = BBEOUT = DYEOUT2T = VOLMORPH2T = 0.0f;
  for (i32 ns = 1; ns <= NSED; ++ns) SEDOUT2T(ns) = SEDFLUX2T(ns) = 0.0f;
  for (i32 ns = 1; ns <= NSND; ++ns)
    SNDFLUX2T(ns) = SBLOUT2T(ns) = SNDFBL2T(ns) = SNDOUT2T(ns) = 0.0f;
  for (i32 nt = 1; nt <= NTOX; ++nt)
    TOXFBL2T(nt) = TOXBLB2T(nt) = TADFLUX2T(nt) = TOXFLUXW2T(nt) = TOXFLUXB2T(nt) = TOXOUT2T(nt) =
        0.0f;

  for (i32 l = 2; l <= LA; ++l) {
    const f32 s = CELLSWITCH(l), a = CELLAREA(l), h = HP(l);
    const i32 ln = LJPLUS(l);
    const f32 u = FACEFACU(l) * VFLOWHD(l) * QXEXT(l);
    const f32 ue = FACEFACU(l + 1) * VFLOWHD(l + 1) * QXEXT(l + 1);
    const f32 v = FACEFACV(l) * UFLOWHD(l) * QYEXT(l);
    const f32 vn = FACEFACV(ln) * UFLOWHD(ln) * QYEXT(ln);
    const f32 vol = s * a * h;
    VOLBEG += vol;
    VOLBEG2T += vol;
    WVOLBEG2T += vol;
    UMOBEG += 0.5f * s * a * h * (u + ue);
    VMOBEG += 0.5f * s * a * h * (v + vn);
    PPEBEG += 0.5f * s * a * (GRAVINV * P(l) * P(l) - GRAV * BELV(l) * BELV(l));
  }
  AMOBEG = std::sqrt(UMOBEG * UMOBEG + VMOBEG * VMOBEG);
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dz = LAYERFRAC(k);
    for (i32 l = 2; l <= LA; ++l) {
      const f32 w = WQBCMASK(l), a = CELLAREA(l), h = HP(l);
      const f32 dye = w * a * h * DYE(l, k) * dz;
      DYEBEG += dye;
      DYEBEG2T += dye;
      SALBEG += w * a * h * SAL(l, k) * dz;
    }
    for (i32 l = 2; l <= LA; ++l) {
      const f32 s = CELLSWITCH(l), a = CELLAREA(l), h = HP(l);
      const f32 uu = UVEL(l, k) + UVEL(l + 1, k), vv = VVEL(l, k) + VVEL(LJPLUS(l), k);
      UUEBEG += 0.125f * s * a * h * dz * (uu * uu);
      VVEBEG += 0.125f * s * a * h * dz * (vv * vv);
    }
    for (i32 l = 2; l <= LA; ++l) {
      const f32 s = CELLSWITCH(l), a = CELLAREA(l), h = HP(l);
      BBEBEG +=
          s * GBUOY * a * h * dz * (BELV(l) + 0.5f * h * (ZINTF(k - 1) + ZINTF(k))) * BUOY(l, k);
    }
  }
  const auto column = [](auto& conc, auto& total, auto& part, i32 n) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 m = WQBCMASK(l) * CELLAREA(l) * HP(l) * LAYERFRAC(k) * conc(l, k, n);
        total(n) += m;
        part(n) += m;
      }
  };
  const auto bed = [](auto& mass, auto& total, auto& part, i32 n) {
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KBT(l); ++k) {
        const f32 b = WQBCMASK(l) * CELLAREA(l) * mass(l, k, n);
        total(n) += b;
        part(n) += b;
      }
  };
  for (i32 ns = 1; ns <= NSED; ++ns) column(SED, SEDBEG2T, SEDBEG2TW, ns);
  for (i32 ns = 1; ns <= NSND; ++ns) column(SND, SNDBEG2T, SNDBEG2TW, ns);
  for (i32 nt = 1; nt <= NTOX; ++nt) column(TOX, TOXBEG2T, TOXBEG2TW, nt);
  for (i32 ns = 1; ns <= NSED; ++ns) bed(SEDB, SEDBEG2T, SEDBEG2TB, ns);
  for (i32 ns = 1; ns <= NSND; ++ns) bed(SNDB, SNDBEG2T, SNDBEG2TB, ns);
  for (i32 nt = 1; nt <= NTOX; ++nt) bed(TOXB, TOXBEG2T, TOXBEG2TB, nt);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KBT(l); ++k) {
      const f32 v = CELLSWITCH(l) * CELLAREA(l) * HBED(l, k);
      BVOLBEG2T += v;
      VOLBEG2T += v;
    }
}

}  // namespace kova
