// Start of an interval of the two-time-level balance: clears the out sums and sums what the
// domain holds at the start of the step: water (m3) in the column and the bed, salt and dye,
// momentum and mechanical energy, and every sediment and toxic class in column and bed.
// An interval starts at the first step after the report of the one before, so that it begins
// with the state the previous one ended with.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {

void BAL2T1() {
  if (BAL5OPEN != 0) return;
  BAL5OPEN = 1;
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

  // The same sums as the interval's end, so that an interval starts from exactly the totals
  // the one before it ended with.
  const Contents c = domain_contents(false);
  VOLBEG = VOLBEG2T = WVOLBEG2T = c.vol;
  UMOBEG = c.umo;
  VMOBEG = c.vmo;
  PPEBEG = c.ppe;
  AMOBEG = std::sqrt(UMOBEG * UMOBEG + VMOBEG * VMOBEG);
  DYEBEG = DYEBEG2T = c.dye;
  SALBEG = c.sal;
  UUEBEG = c.uue;
  VVEBEG = c.vve;
  BBEBEG = c.bbe;
  const auto classes = [](const FArray<f32, 3>& conc, const FArray<f32, 3>& mass,
                          FArray<f32, 1>& total, FArray<f32, 1>& water, FArray<f32, 1>& bed,
                          i32 count) {
    for (i32 n = 1; n <= count; ++n) {
      const f64 w = class_column_mass(conc, n), b = class_bed_mass(mass, n);
      water(n) = f32(w);
      bed(n) = f32(b);
      total(n) = f32(w + b);
    }
  };
  classes(SED, SEDB, SEDBEG2T, SEDBEG2TW, SEDBEG2TB, NSED);
  classes(SND, SNDB, SNDBEG2T, SNDBEG2TW, SNDBEG2TB, NSND);
  classes(TOX, TOXB, TOXBEG2T, TOXBEG2TW, TOXBEG2TB, NTOX);
  const f64 bvol = bed_volume();
  BVOLBEG2T = f32(bvol);
  VOLBEG2T = f32(f64(c.vol) + bvol);
}

}  // namespace kova
