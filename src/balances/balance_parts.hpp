// What the balance files share: the names of the two-time-level out sums, the record of one
// three-time-level balance set, and the report writer that checks each value against its
// field.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/exact_store.hpp"
#include "common/format.hpp"
#include "common/textio.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

// The two-time-level per-class out sums; the concentration assimilation corrects them too.
inline FArray<f32, 1>& SEDOUT2T = SEDMASSBAL;
inline FArray<f32, 1>& SNDOUT2T = SNDBALTOT;
inline FArray<f32, 1>& TOXOUT2T = TOXBALTOT;

// The line the balance reports carry under their heading when the dye decays (card C46
// value 6): their dye rows have no term for what decay takes, so the dye error holds it.
inline constexpr const char* kDyeDecayNote =
    " DYE DECAY (CARD C46 VALUE 6) IS NOT BOOKED: THE DYE ERROR HOLDS THE DECAYED MASS";
inline bool dye_decays() { return ISTRAN(3) > 0 && C46PAR6 != 0.0f; }

// The three-time-level stages of the transport fluxes run before the transport step moves the
// levels on (Stage::TransportStart): the step shifts the current level into the previous one,
// so the level its upwind fluxes came from is gone after it, and the current level its sources
// and sinks took is then the previous one.
//
// What a concentration boundary face carried of a constituent per unit flow in the transport
// step of the pass, from the levels as they stand before it (c current, c1 previous): upwind
// from the previous level; in a leapfrog pass of the central scheme (1) an inflow at the mean
// of the two cells' current values, and of the mid-level scheme (2) upwind from the mean of
// the two levels (the half step of a source in a cell beside the boundary aside).
struct FaceCarry {
  LayerField c, c1;
  i32 scheme;
  FaceCarry(LayerField now, LayerField prev, i32 grp) : c(now), c1(prev), scheme(0) {
    const i32 s = ISADVSCHEME(grp);
    if (NTIMELEVEL == 3 && (s == 1 || s == 2)) scheme = s;
  }
  // Water leaving the domain out of interior cell i.
  f32 out(i32 i, i32 k) const { return scheme == 2 ? 0.5f * (c(i, k) + c1(i, k)) : c1(i, k); }
  // Water entering interior cell i from boundary cell l.
  f32 in(i32 i, i32 l, i32 k) const {
    if (scheme == 1) return 0.5f * (c(i, k) + c(l, k));
    return scheme == 2 ? 0.5f * (c(l, k) + c1(l, k)) : c1(l, k);
  }
};

// The run's own step, counted from its cold start through any restart (as RESTART.OUT counts
// it): the three-time-level reports number their intervals by it, and its parity decides the
// even and odd sets.
inline i32 run_step() { return N + NSTEPSBEFORE; }
inline bool odd_run_step() { return run_step() % 2 != 0; }

// Step length of the two-time-level balance stages.
inline f32 balance_step() { return DYNSTEP_FLAG != 0 ? DTDYN : DT; }

// A sum over the steps of an interval: its single-precision value and the double remainder
// beside it that the value cannot hold, through the one remainder store. A step's terms are
// summed in double and added once, so that a sum of thousands of steps keeps them all: a day's
// salt out of 1.7e7 psu m3 (a spacing of 2) lost 66 psu m3 in its last places.
struct ExactSum {
  f32* v;
  f64* r;
  void add(f64 d) const { store_add_signed(*v, *r, d); }
  void set(f64 total) const { store_set_signed(*v, *r, total); }
  void clear() const {
    *v = 0.0f;
    *r = 0.0;
  }
  f64 total() const { return store_total(*v, *r); }
};
inline ExactSum exact(f32& v, f64& r) { return {&v, &r}; }
inline ExactSum exact(FArray<f32, 1>& v, FArray<f64, 1>& r, i32 n) { return {&v(n), &r(n)}; }

// The sums of the two-time-level balance, each with its remainder (the scalars shared with the
// main set of the three-level balance).
namespace sums {
inline ExactSum volbeg() { return exact(VOLBEG, VOLBEGREM); }
inline ExactSum salbeg() { return exact(SALBEG, SALBEGREM); }
inline ExactSum dyebeg() { return exact(DYEBEG, DYEBEGREM); }
inline ExactSum umobeg() { return exact(UMOBEG, UMOBEGREM); }
inline ExactSum vmobeg() { return exact(VMOBEG, VMOBEGREM); }
inline ExactSum uuebeg() { return exact(UUEBEG, UUEBEGREM); }
inline ExactSum vvebeg() { return exact(VVEBEG, VVEBEGREM); }
inline ExactSum ppebeg() { return exact(PPEBEG, PPEBEGREM); }
inline ExactSum bbebeg() { return exact(BBEBEG, BBEBEGREM); }
inline ExactSum volbeg2t() { return exact(VOLBEG2T, VOLBEG2TREM); }
inline ExactSum wvolbeg2t() { return exact(WVOLBEG2T, WVOLBEG2TREM); }
inline ExactSum bvolbeg2t() { return exact(BVOLBEG2T, BVOLBEG2TREM); }
inline ExactSum dyebeg2t() { return exact(DYEBEG2T, DYEBEG2TREM); }
inline ExactSum volout() { return exact(VOLOUT, VOLOUTREM); }
inline ExactSum wvolout() { return exact(WVOLOUT, WVOLOUTREM); }
inline ExactSum bvolout() { return exact(BVOLOUT, BVOLOUTREM); }
inline ExactSum volmorph2t() { return exact(VOLMORPH2T, VOLMORPH2TREM); }
inline ExactSum balacc2() { return exact(BALACC2, BALACC2REM); }
inline ExactSum balacc1() { return exact(BALACC1, BALACC1REM); }
inline ExactSum dyeout2t() { return exact(DYEOUT2T, DYEOUT2TREM); }
inline ExactSum uueout() { return exact(UUEOUT, UUEOUTREM); }
inline ExactSum vveout() { return exact(VVEOUT, VVEOUTREM); }
inline ExactSum ppeout() { return exact(PPEOUT, PPEOUTREM); }
inline ExactSum bbeout() { return exact(BBEOUT, BBEOUTREM); }
inline ExactSum sedout2t(i32 n) { return exact(SEDOUT2T, SEDOUT2TREM, n); }
inline ExactSum sndout2t(i32 n) { return exact(SNDOUT2T, SNDOUT2TREM, n); }
inline ExactSum toxout2t(i32 n) { return exact(TOXOUT2T, TOXOUT2TREM, n); }
inline ExactSum sedflux2t(i32 n) { return exact(SEDFLUX2T, SEDFLUX2TREM, n); }
inline ExactSum sndflux2t(i32 n) { return exact(SNDFLUX2T, SNDFLUX2TREM, n); }
inline ExactSum sndfbl2t(i32 n) { return exact(SNDFBL2T, SNDFBL2TREM, n); }
inline ExactSum sblout2t(i32 n) { return exact(SBLOUT2T, SBLOUT2TREM, n); }
inline ExactSum toxfluxw2t(i32 n) { return exact(TOXFLUXW2T, TOXFLUXW2TREM, n); }
inline ExactSum toxfluxb2t(i32 n) { return exact(TOXFLUXB2T, TOXFLUXB2TREM, n); }
inline ExactSum tadflux2t(i32 n) { return exact(TADFLUX2T, TADFLUX2TREM, n); }
inline ExactSum toxfbl2t(i32 n) { return exact(TOXFBL2T, TOXFBL2TREM, n); }
inline ExactSum toxblb2t(i32 n) { return exact(TOXBLB2T, TOXBLB2TREM, n); }
}  // namespace sums

// A quotient in double whose divisor is exactly zero takes the guard value.
inline f64 ratio8(f64 num, f64 div, f64 guard) { return div == 0.0 ? guard : num / div; }

// One set of the three-time-level balance: its accumulators, interval counter, first-report
// flag, interval state, file, step length, interval length and start level.
struct BalanceSet {
  ExactSum volbeg, salbeg, dyebeg, umobeg, vmobeg;
  f32* amobeg;
  ExactSum uuebeg, vvebeg, ppebeg, bbebeg;
  ExactSum volout, balacc2, balacc1;
  f32 *umoout, *vmoout;  // no stage adds to the momenta: they stay 0
  ExactSum uueout, vveout, ppeout, bbeout;
  i32* count;
  i32* first;
  i32* open;
  const char* file;
  const char* suffix;   // "" main, "E" even, "O" odd: the energy labels carry it
  f32 step;             // DT or DTTWICE
  i32 length;           // NAVGINT or NAVGINT / 2
  bool previous_level;  // stage 1 sums the previous time level
  int wide_bit;         // this file's bit of BALWIDEWARN
  // The level terms of the interval (water, salt, dye and the four energies, in the order of
  // Contents): what changed in the domain that no flow carried.
  ExactSum corr[7];
};
BalanceSet main_balance_set();
BalanceSet even_balance_set();
BalanceSet odd_balance_set();

// What the domain holds: water volume, salt and dye, momentum and the four energies, summed
// over the active cells at the current level, or at the previous one (depth, concentrations,
// velocities, surface potential, buoyancy and face flows of the level before).
struct Contents {
  f32 vol = 0, sal = 0, dye = 0, umo = 0, vmo = 0, uue = 0, vve = 0, ppe = 0, bbe = 0;
};
Contents domain_contents(bool previous_level);
// The same sums in 8 bytes, for the differences of two of them and for the errors; on the
// three-level loop with the budgets on, also the sediment of the budget (sed: every class in the
// water column of the level and in the bed).
struct Contents8 {
  f64 vol = 0, sal = 0, dye = 0, umo = 0, vmo = 0, uue = 0, vve = 0, ppe = 0, bbe = 0, sed = 0;
};
Contents8 domain_sums(bool previous_level);
// The sums kept in 4 bytes.
Contents single(const Contents8& c);
// a - b, each difference formed in 8 bytes.
Contents8 difference(const Contents8& a, const Contents8& b);

// What the flux stages of a three-level set take out of the domain in one pass, as rates:
// water, salt, dye and the potential and buoyancy energies.
struct PassFluxes {
  f64 vol = 0, sal = 0, dye = 0, ppe = 0, bbe = 0;
};
PassFluxes boundary_fluxes();  // through the concentration open boundaries (stage 2)
PassFluxes source_fluxes();    // by sources, structures and pairs (stage 3)
// Adds fluxes at weight w to a set's out sums.
void book_fluxes(const BalanceSet& b, const PassFluxes& f, f64 w);
// Sets a set's start totals to what the domain holds (c).
void set_start(const BalanceSet& b, const Contents8& c);

// The water the domain holds, weighted by CELLSWITCH: each depth with its remainder, at the
// current level or with prev at the previous one, summed in 8 bytes [m3].
inline f64 water_volume(bool prev = false) {
  const FArray<f32, 1>& h = prev ? H1P : HP;
  const FArray<f64, 1>& hrem = prev ? H1PREM : HPREM;
  f64 sum = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    sum += f64(CELLSWITCH(l)) * f64(CELLAREA(l)) * (f64(h(l)) + hrem(l));
  return sum;
}

// What the domain holds of one class, summed in 8 bytes from each value with its remainder:
// in the water column (concentration times water volume of every layer, at the current level
// or with prev at the previous one) and in the bed (mass per unit area of every bed layer
// times the cell's area), both weighted by WQBCMASK; and the bed's volume, by CELLSWITCH.
inline f64 class_column_mass(const FArray<f32, 3>& conc, const FArray<f64, 3>& rem, i32 n,
                             bool prev = false) {
  const FArray<f32, 1>& h = prev ? H1P : HP;
  const FArray<f64, 1>& hrem = prev ? H1PREM : HPREM;
  f64 sum = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      sum += f64(WQBCMASK(l)) * f64(CELLAREA(l)) * (f64(h(l)) + hrem(l)) * f64(LAYERFRAC(k)) *
             (f64(conc(l, k, n)) + rem(l, k, n));
  return sum;
}
inline f64 class_bed_mass(const FArray<f32, 3>& mass, const FArray<f64, 3>& rem, i32 n) {
  // The multi-class bed keeps the cohesive classes in its own layers; SEDB holds their start.
  if (SEDZLJON && &mass == &SEDB) return zlj::class_bed_mass(n);
  f64 sum = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KBT(l); ++k)
      sum += f64(WQBCMASK(l)) * f64(CELLAREA(l)) * (f64(mass(l, k, n)) + rem(l, k, n));
  return sum;
}
inline f64 bed_volume() {
  f64 sum = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KBT(l); ++k)
      sum += f64(CELLSWITCH(l)) * f64(CELLAREA(l)) * (f64(HBED(l, k)) + HBEDREM(l, k));
  return sum;
}

// The sediment of the budget: every cohesive and sand class in the water column, at the current
// level or with prev at the previous one, and in the bed, which has one level.
inline f64 budget_column_sediment(bool prev) {
  f64 sum = 0.0;
  for (i32 ns = 1; ns <= NSED; ++ns)
    sum += class_column_mass(prev ? SED1 : SED, prev ? SED1REM : SEDREM, ns, prev);
  for (i32 nx = 1; nx <= NSND; ++nx)
    sum += class_column_mass(prev ? SND1 : SND, prev ? SND1REM : SNDREM, nx, prev);
  return sum;
}
inline f64 budget_bed_sediment() {
  const auto layers = [](const FArray<f32, 3>& mass, const FArray<f64, 3>& rem, i32 n) {
    f64 sum = 0.0;
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l)
        sum += f64(WQBCMASK(l)) * f64(CELLAREA(l)) * (f64(mass(l, k, n)) + rem(l, k, n));
    return sum;
  };
  f64 sum = 0.0;
  for (i32 ns = 1; ns <= NSED; ++ns)
    sum += SEDZLJON ? zlj::class_bed_mass(ns) : layers(SEDB, SEDBREM, ns);
  for (i32 nx = 1; nx <= NSND; ++nx) sum += layers(SNDB, SNDBREM, nx);
  return sum;
}
inline f64 budget_sediment(bool prev) {
  return budget_column_sediment(prev) + budget_bed_sediment();
}

// What the domain holds at the current level less what it holds at the previous one. The main
// set and the budget follow the mean of the two newest levels, and book half of this at the start
// and at the end of an interval to reach the current level itself.
Contents8 level_offset();

// Books into a set the share of what a correction pass changed (d, after minus before).
void book_correction(const BalanceSet& b, const Contents8& d, f64 share);

// The budget's per-layer bed sums: the bed mass per unit area of all cohesive and of all
// non-cohesive classes, weighted by WQBCMASK when masked (kept apart from the bed model's own
// layer totals, which later writers of the step read).
void budget_bed_layers(const FArray<f32, 3>& sedb, const FArray<f32, 3>& sndb, bool masked);

// What the domain holds for the budgets, in 8 bytes: water, salt, bed and suspended sediment.
struct BudgetTotals {
  f64 vol, sal, bed, column;
};
BudgetTotals budget_totals(bool masked_bed);
// The budget's open-boundary and source stages at half weight (the first step of a cold
// start, as the balance's main set).
void budget_half_fluxes();

// The sums of the budget, each with its remainder.
inline ExactSum budget_volmbeg() { return exact(VOLMBEG, VOLMBEGREM); }
inline ExactSum budget_smassbeg() { return exact(SMASSBEG, SMASSBEGREM); }
inline ExactSum budget_bsedbeg() { return exact(BSEDBEG, BSEDBEGREM); }
inline ExactSum budget_ssedbeg() { return exact(SSEDBEG, SSEDBEGREM); }
inline ExactSum budget_sedbeg() { return exact(SEDBEG, SEDBEGREM); }
inline ExactSum budget_volmin() { return exact(VOLMIN, VOLMINREM); }
inline ExactSum budget_volmout() { return exact(VOLMOUT, VOLMOUTREM); }
inline ExactSum budget_smassin() { return exact(SMASSIN, SMASSINREM); }
inline ExactSum budget_smassout() { return exact(SMASSOUT, SMASSOUTREM); }
inline ExactSum budget_sedin() { return exact(SEDIN, SEDINREM); }
inline ExactSum budget_sedout() { return exact(SEDOUT, SEDOUTREM); }
inline ExactSum budget_volmcorr() { return exact(VOLMCORR, VOLMCORRREM); }
inline ExactSum budget_smasscorr() { return exact(SMASSCORR, SMASSCORRREM); }
// The sediment the level terms added, kept by the budget's own work.
ExactSum budget_sedcorr();

// At the end of a run: closes the interval of a three-level set, or the budget period, that
// holds steps not yet reported, as a shorter last one ending at step last_step.
void close_balance_set_at_run_end(const BalanceSet& b, i32 last_step);
void close_budget_at_run_end(i32 last_step);

// Bits of BALWIDEWARN, one per report file.
enum WideBit : int {
  kWideBal2t = 1,
  kWideBal = 2,
  kWideBale = 4,
  kWideBalo = 8,
  kWideBudget = 16,
  kWideBudget2 = 32,
  kWideBudget3 = 64,
  kWideBal2tStt = 128,
  kWideBal2tStw = 256,
  kWideBal2tStb = 512,
  kWideBal2tVwt = 1024
};

// A report file: opened afresh while its first-report flag is 1 (which it clears), else
// appended to; a file that cannot be opened stops the run naming it. A value too wide for its
// field is written in exponent form in the field's width, and the first such value of the run
// in each file is named in KOVALOG.OUT.
class BalanceReport {
 public:
  BalanceReport(std::string_view name, i32& first, int wide_bit);
  // Puts the value into the formatted write, noting it when it does not fit the field.
  void value(Fmt& f, f32 v, std::string_view name, std::string_view field);
  void write(const Fmt& f) { out_.write(f); }
  void line(std::string_view s) { out_.line(s); }
  void empty(int n) {
    for (int k = 0; k < n; ++k) out_.line("");
  }
  void close() { out_.close(); }

 private:
  TextOut out_;
  std::string name_;
  int wide_bit_;
};

// The headings of the seven rows of a balance table, shared by the two-time-level report and
// the three-time-level sets.
inline constexpr const char* kBalanceHeads[7] = {
    " INITIAL VOLUME    INITIAL SALT    INITIAL DYE     "
    "INITIAL ENER    INITIAL UMO     INITIAL VMO     "
    "INITIAL AMO",
    " VOLUME OUT        SALT OUT        DYE OUT         "
    "ENERGY OUT      UMO OUT         VMO OUT",
    " INITIAL-OUT VOL   INIT-OUT SALT   INIT-OUT DYE    "
    "INIT-OUT ENER   INIT-OUT UMO    INIT-OUT VMO",
    " FINAL VOLUME      FINAL SALT      FINAL DYE       "
    "FINAL ENERGY    FINAL UMO       FINAL VMO       "
    "FINAL AMO",
    " VOLUME ERR        SALT ERR        DYE ERR         "
    "ENERGY ERR      UMO ERR         VMO ERR",
    " R VOL/END ER      R SAL/END ER    R DYE/END ER    "
    "R ENE/END ER    R UMO/END ER    R VMO/END ER",
    " R VOL/OUT ER      R SAL/OUT ER    R DYE/OUT ER    "
    "R ENE/OUT ER    R UMO/OUT ER    R VMO/OUT ER"};

}  // namespace kova
