// Start of an interval of the two-time-level balance: clears the out sums and sums what the
// domain holds at the start of the step: water (m3) in the column and the bed, salt and dye,
// momentum and mechanical energy, and every sediment and toxic class in column and bed.
// An interval starts at the first step after the report of the one before, so that it begins
// with the state the previous one ended with, and holds NAVGINT base steps.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {

void BAL2T1() {
  if (BAL5OPEN != 0) return;
  BAL5OPEN = 1;
  // The interval counts its own steps, the first of them this one.
  BAL5COUNT = 0;
  for (const ExactSum& s : {sums::volout(), sums::wvolout(), sums::bvolout(), sums::balacc2(),
                            sums::balacc1(), sums::uueout(), sums::vveout(), sums::ppeout(),
                            sums::bbeout(), sums::dyeout2t(), sums::volmorph2t()})
    s.clear();
  UMOOUT = VMOOUT = 0.0f;
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (const ExactSum& s : {sums::sedout2t(ns), sums::sedflux2t(ns)}) s.clear();
  for (i32 ns = 1; ns <= NSND; ++ns)
    for (const ExactSum& s :
         {sums::sndflux2t(ns), sums::sblout2t(ns), sums::sndfbl2t(ns), sums::sndout2t(ns)})
      s.clear();
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (const ExactSum& s : {sums::toxfbl2t(nt), sums::toxblb2t(nt), sums::tadflux2t(nt),
                              sums::toxfluxw2t(nt), sums::toxfluxb2t(nt), sums::toxout2t(nt)})
      s.clear();

  // The same sums as the interval's end, each total with its remainder, so that an interval
  // starts from exactly the totals the one before it ended with.
  const Contents8 c = domain_sums(false);
  const f64 bvol = bed_volume();
  sums::volbeg().set(c.vol);
  sums::wvolbeg2t().set(c.vol);
  sums::bvolbeg2t().set(bvol);
  sums::volbeg2t().set(c.vol + bvol);
  sums::salbeg().set(c.sal);
  sums::dyebeg().set(c.dye);
  sums::dyebeg2t().set(c.dye);
  sums::umobeg().set(c.umo);
  sums::vmobeg().set(c.vmo);
  AMOBEG = f32(std::sqrt(c.umo * c.umo + c.vmo * c.vmo));
  sums::uuebeg().set(c.uue);
  sums::vvebeg().set(c.vve);
  sums::ppebeg().set(c.ppe);
  sums::bbebeg().set(c.bbe);
  const auto classes = [](const FArray<f32, 3>& conc, const FArray<f64, 3>& conc_rem,
                          const FArray<f32, 3>& mass, const FArray<f64, 3>& mass_rem,
                          FArray<f32, 1>& total, FArray<f64, 1>& total_rem, FArray<f32, 1>& water,
                          FArray<f64, 1>& water_rem, FArray<f32, 1>& bed, FArray<f64, 1>& bed_rem,
                          i32 count) {
    for (i32 n = 1; n <= count; ++n) {
      const f64 w = class_column_mass(conc, conc_rem, n), b = class_bed_mass(mass, mass_rem, n);
      exact(water, water_rem, n).set(w);
      exact(bed, bed_rem, n).set(b);
      exact(total, total_rem, n).set(w + b);
    }
  };
  classes(SED, SEDREM, SEDB, SEDBREM, SEDBEG2T, SEDBEG2TREM, SEDBEG2TW, SEDBEG2TWREM, SEDBEG2TB,
          SEDBEG2TBREM, NSED);
  classes(SND, SNDREM, SNDB, SNDBREM, SNDBEG2T, SNDBEG2TREM, SNDBEG2TW, SNDBEG2TWREM, SNDBEG2TB,
          SNDBEG2TBREM, NSND);
  classes(TOX, TOXREM, TOXB, TOXBREM, TOXBEG2T, TOXBEG2TREM, TOXBEG2TW, TOXBEG2TWREM, TOXBEG2TB,
          TOXBEG2TBREM, NTOX);
}

}  // namespace kova
