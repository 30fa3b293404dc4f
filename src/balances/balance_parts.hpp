// What the balance files share: the names of the two-time-level out sums, the record of one
// three-time-level balance set, and the report writer that checks each value against its
// field.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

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

// One set of the three-time-level balance: its accumulators, interval counter, first-report
// flag, interval state, file, step length, interval length and start level.
struct BalanceSet {
  f32 *volbeg, *salbeg, *dyebeg, *umobeg, *vmobeg, *amobeg, *uuebeg, *vvebeg, *ppebeg, *bbebeg;
  f32 *volout, *balacc2, *balacc1, *umoout, *vmoout, *uueout, *vveout, *ppeout, *bbeout;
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
  f32* const* corr;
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
// The same sums in 8 bytes, for the differences of two of them.
struct Contents8 {
  f64 vol = 0, sal = 0, dye = 0, umo = 0, vmo = 0, uue = 0, vve = 0, ppe = 0, bbe = 0;
};
Contents8 domain_sums(bool previous_level);
// a - b, each difference formed in 8 bytes.
Contents difference(const Contents8& a, const Contents8& b);

// What the domain holds of one class, summed in 8 bytes: in the water column (concentration
// times water volume of every layer) and in the bed (mass per unit area of every bed layer
// times the cell's area), both weighted by WQBCMASK; and the bed's volume, by CELLSWITCH.
inline f64 class_column_mass(const FArray<f32, 3>& conc, i32 n) {
  f64 sum = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      sum += WQBCMASK(l) * CELLAREA(l) * HP(l) * LAYERFRAC(k) * conc(l, k, n);
  return sum;
}
inline f64 class_bed_mass(const FArray<f32, 3>& mass, i32 n) {
  // The multi-class bed keeps the cohesive classes in its own layers; SEDB holds their start.
  if (SEDZLJON && &mass == &SEDB) return zlj::class_bed_mass(n);
  f64 sum = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KBT(l); ++k) sum += WQBCMASK(l) * CELLAREA(l) * mass(l, k, n);
  return sum;
}
inline f64 bed_volume() {
  f64 sum = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KBT(l); ++k) sum += CELLSWITCH(l) * CELLAREA(l) * HBED(l, k);
  return sum;
}

// The open-boundary and source stages of a three-level set at half weight, for the first step
// of a cold start: one two-level pass over DT. The even and odd sets scale their rates by 2 DT;
// the main set's rates over DT move the mean of the two newest levels, of which this pass
// moves only the newer one.
void half_fluxes(const BalanceSet& b);

// What the domain holds at the current level less what it holds at the previous one. The main
// set and the budget follow the mean of the two levels, and book half of this at the start and
// at the end of an interval to reach the current level itself.
Contents level_offset();

// Books into a set the share of what a correction pass changed (d, after minus before).
void book_correction(const BalanceSet& b, const Contents& d, f32 share);

// The budget's per-layer bed sums: the bed mass per unit area of all cohesive and of all
// non-cohesive classes, weighted by WQBCMASK when masked (kept apart from the bed model's own
// layer totals, which later writers of the step read).
void budget_bed_layers(const FArray<f32, 3>& sedb, const FArray<f32, 3>& sndb, bool masked);

// What the domain holds for the budgets: water, salt, bed and suspended sediment.
struct BudgetTotals {
  f32 vol, sal, bed, column;
};
BudgetTotals budget_totals(bool masked_bed);
// The budget's open-boundary and source stages at half weight (the first step of a cold
// start, as the balance's main set).
void budget_half_fluxes();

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
