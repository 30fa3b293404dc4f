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
#include "state/state.hpp"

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

// The budget's per-layer bed sums: the bed mass per unit area of all cohesive and of all
// non-cohesive classes, weighted by WQBCMASK when masked (kept apart from the bed model's own
// layer totals, which later writers of the step read).
void budget_bed_layers(const FArray<f32, 3>& sedb, const FArray<f32, 3>& sndb, bool masked);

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
