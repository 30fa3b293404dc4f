// Scalars of the mass, momentum and energy balances and of the budgets: the beginning totals
// and out sums of an interval (the two-time-level balance shares the main set of the
// three-time-level balance; the even and odd sets carry the endings E and O), the
// two-time-level volume and dye sums, the pending-start flags of the sets, and the water,
// salt and sediment budget sums. Out sums count what leaves the domain as positive.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Balance, main set and two-time-level balance.
inline f32 VOLBEG = 0;  // water volume at the interval start [m3]
inline f32 SALBEG = 0;  // salt mass at the interval start [psu m3]
inline f32 DYEBEG = 0;  // dye mass at the interval start [m3 x unit]
inline f32 UMOBEG = 0;  // x-momentum at the interval start [m4/s]
inline f32 VMOBEG = 0;  // y-momentum at the interval start [m4/s]
inline f32 AMOBEG = 0;  // magnitude of the momentum at the interval start [m4/s]
inline f32 UUEBEG = 0;  // x kinetic energy at the interval start [m5/s2]
inline f32 VVEBEG = 0;  // y kinetic energy at the interval start [m5/s2]
inline f32 PPEBEG = 0;  // surface potential energy at the interval start [m5/s2]
inline f32 BBEBEG = 0;  // buoyancy potential energy at the interval start [m5/s2]
inline f32 VOLOUT =
    0;  // water volume gone out during the interval (3T: rate sums until the report) [m3]
inline f32 UMOOUT =
    0;  // x-momentum gone out during the interval (3T: rate sums until the report) [m4/s]
inline f32 VMOOUT =
    0;  // y-momentum gone out during the interval (3T: rate sums until the report) [m4/s]
inline f32 UUEOUT =
    0;  // x kinetic energy gone out during the interval (3T: rate sums until the report) [m5/s2]
inline f32 VVEOUT =
    0;  // y kinetic energy gone out during the interval (3T: rate sums until the report) [m5/s2]
inline f32 PPEOUT = 0;  // surface potential energy gone out during the interval (3T: rate sums
                        // until the report) [m5/s2]
inline f32 BBEOUT = 0;  // buoyancy potential energy gone out during the interval (3T: rate sums
                        // until the report) [m5/s2]

// ---- Balance, even-step set.
inline f32 VOLBEGE = 0;  // water volume at the interval start [m3]
inline f32 SALBEGE = 0;  // salt mass at the interval start [psu m3]
inline f32 DYEBEGE = 0;  // dye mass at the interval start [m3 x unit]
inline f32 UMOBEGE = 0;  // x-momentum at the interval start [m4/s]
inline f32 VMOBEGE = 0;  // y-momentum at the interval start [m4/s]
inline f32 AMOBEGE = 0;  // magnitude of the momentum at the interval start [m4/s]
inline f32 UUEBEGE = 0;  // x kinetic energy at the interval start [m5/s2]
inline f32 VVEBEGE = 0;  // y kinetic energy at the interval start [m5/s2]
inline f32 PPEBEGE = 0;  // surface potential energy at the interval start [m5/s2]
inline f32 BBEBEGE = 0;  // buoyancy potential energy at the interval start [m5/s2]
inline f32 VOLOUTE =
    0;  // water volume gone out during the interval (3T: rate sums until the report) [m3]
inline f32 UMOOUTE =
    0;  // x-momentum gone out during the interval (3T: rate sums until the report) [m4/s]
inline f32 VMOOUTE =
    0;  // y-momentum gone out during the interval (3T: rate sums until the report) [m4/s]
inline f32 UUEOUTE =
    0;  // x kinetic energy gone out during the interval (3T: rate sums until the report) [m5/s2]
inline f32 VVEOUTE =
    0;  // y kinetic energy gone out during the interval (3T: rate sums until the report) [m5/s2]
inline f32 PPEOUTE = 0;   // surface potential energy gone out during the interval (3T: rate sums
                          // until the report) [m5/s2]
inline f32 BBEOUTE = 0;   // buoyancy potential energy gone out during the interval (3T: rate sums
                          // until the report) [m5/s2]
inline f32 BALACC1E = 0;  // dye mass gone out during the interval [m3 x unit]
inline f32 BALACC2E = 0;  // salt mass gone out during the interval [psu m3]

// ---- Balance, odd-step set.
inline f32 VOLBEGO = 0;  // water volume at the interval start [m3]
inline f32 SALBEGO = 0;  // salt mass at the interval start [psu m3]
inline f32 DYEBEGO = 0;  // dye mass at the interval start [m3 x unit]
inline f32 UMOBEGO = 0;  // x-momentum at the interval start [m4/s]
inline f32 VMOBEGO = 0;  // y-momentum at the interval start [m4/s]
inline f32 AMOBEGO = 0;  // magnitude of the momentum at the interval start [m4/s]
inline f32 UUEBEGO = 0;  // x kinetic energy at the interval start [m5/s2]
inline f32 VVEBEGO = 0;  // y kinetic energy at the interval start [m5/s2]
inline f32 PPEBEGO = 0;  // surface potential energy at the interval start [m5/s2]
inline f32 BBEBEGO = 0;  // buoyancy potential energy at the interval start [m5/s2]
inline f32 VOLOUTO =
    0;  // water volume gone out during the interval (3T: rate sums until the report) [m3]
inline f32 UMOOUTO =
    0;  // x-momentum gone out during the interval (3T: rate sums until the report) [m4/s]
inline f32 VMOOUTO =
    0;  // y-momentum gone out during the interval (3T: rate sums until the report) [m4/s]
inline f32 UUEOUTO =
    0;  // x kinetic energy gone out during the interval (3T: rate sums until the report) [m5/s2]
inline f32 VVEOUTO =
    0;  // y kinetic energy gone out during the interval (3T: rate sums until the report) [m5/s2]
inline f32 PPEOUTO = 0;   // surface potential energy gone out during the interval (3T: rate sums
                          // until the report) [m5/s2]
inline f32 BBEOUTO = 0;   // buoyancy potential energy gone out during the interval (3T: rate sums
                          // until the report) [m5/s2]
inline f32 BALACC1O = 0;  // dye mass gone out during the interval [m3 x unit]
inline f32 BALACC2O = 0;  // salt mass gone out during the interval [psu m3]

// ---- Level terms of the three-time-level balance and budget: what changed in the domain
// that no flow carried. A correction pass's new level against the leapfrog pass's, and a level
// put in place of the previous one (the sediment step's bed change), go wholly to the set of
// the step's parity and by half to the main set and the budget, which follow the mean of the
// two newest levels and also book half the difference of the two at an interval's start and
// end. Each set takes its term off its out sums at the report. Positive where it added.
inline f32 VOLCORR = 0;    // water added by level terms, main set [m3]
inline f32 SALCORR = 0;    // salt added by level terms, main set [psu m3]
inline f32 DYECORR = 0;    // dye added by level terms, main set [m3 x unit]
inline f32 UUECORR = 0;    // x kinetic energy added by level terms, main set [m5/s2]
inline f32 VVECORR = 0;    // y kinetic energy added by level terms, main set [m5/s2]
inline f32 PPECORR = 0;    // surface potential energy added by level terms, main [m5/s2]
inline f32 BBECORR = 0;    // buoyancy energy added by level terms, main set [m5/s2]
inline f32 VOLCORRE = 0;   // water added by level terms, even set [m3]
inline f32 SALCORRE = 0;   // salt added by level terms, even set [psu m3]
inline f32 DYECORRE = 0;   // dye added by level terms, even set [m3 x unit]
inline f32 UUECORRE = 0;   // x kinetic energy added by level terms, even set [m5/s2]
inline f32 VVECORRE = 0;   // y kinetic energy added by level terms, even set [m5/s2]
inline f32 PPECORRE = 0;   // surface potential energy added by level terms, even [m5/s2]
inline f32 BBECORRE = 0;   // buoyancy energy added by level terms, even set [m5/s2]
inline f32 VOLCORRO = 0;   // water added by level terms, odd set [m3]
inline f32 SALCORRO = 0;   // salt added by level terms, odd set [psu m3]
inline f32 DYECORRO = 0;   // dye added by level terms, odd set [m3 x unit]
inline f32 UUECORRO = 0;   // x kinetic energy added by level terms, odd set [m5/s2]
inline f32 VVECORRO = 0;   // y kinetic energy added by level terms, odd set [m5/s2]
inline f32 PPECORRO = 0;   // surface potential energy added by level terms, odd [m5/s2]
inline f32 BBECORRO = 0;   // buoyancy energy added by level terms, odd set [m5/s2]
inline f32 VOLMCORR = 0;   // water added by level terms, budget [m3]
inline f32 SMASSCORR = 0;  // salt added by level terms, budget [psu m3]

// ---- Two-time-level volume and dye sums (water column W, bed B, both 2T).
inline f32 VOLBEG2T = 0;    // volume of water column and bed at the interval start [m3]
inline f32 WVOLBEG2T = 0;   // water-column volume at the interval start [m3]
inline f32 BVOLBEG2T = 0;   // bed volume at the interval start [m3]
inline f32 DYEBEG2T = 0;    // dye mass at the interval start, dye table [m3 x unit]
inline f32 WVOLOUT = 0;     // water-column volume gone out, bed change included [m3]
inline f32 BVOLOUT = 0;     // bed volume given to the water column by bed change [m3]
inline f32 VOLMORPH2T = 0;  // volume moved from the bed to the water column [m3]
inline f32 DYEOUT2T = 0;    // dye mass gone out, dye table [m3 x unit]
inline f32 DYEEND2T = 0;    // dye mass at the last report [m3 x unit]
inline f32 DYEBMO2T = 0;    // dye beginning minus out at the last report [m3 x unit]

// ---- Interval states of the three-time-level sets and the budget: 1 from the stage-1 call
// that starts an interval to its report; stage 5 counts only an open interval.
inline i32 BAL5OPEN = 0;    // interval started and not yet reported [switch]
inline i32 CBALEVOPEN = 0;  // interval started and not yet reported [switch]
inline i32 CBALODOPEN = 0;  // interval started and not yet reported [switch]
inline i32 BUD5OPEN = 0;    // interval started and not yet reported [switch]
inline i32 BALWIDEWARN =
    0;  // report files that have had a value too wide for its field, one bit per file [-]

// ---- Remainders of the start totals and of the sums over the steps of an interval: what each
// single-precision value cannot hold of its double-precision sum or of the steps' terms, kept
// through the one remainder store, so that a sum of thousands of steps holds them to double
// precision (a daily salt sum of 1.7e7 psu m3 has a single-precision spacing of 2) and an
// interval's error is formed from the totals themselves. Each is its value plus its remainder.
inline f64 VOLBEGREM = 0;      // remainder of VOLBEG, main set and two-time-level [m3]
inline f64 SALBEGREM = 0;      // remainder of SALBEG, main set and two-time-level [psu m3]
inline f64 DYEBEGREM = 0;      // remainder of DYEBEG, main set and two-time-level [m3 x unit]
inline f64 UMOBEGREM = 0;      // remainder of UMOBEG, main set and two-time-level [m4/s]
inline f64 VMOBEGREM = 0;      // remainder of VMOBEG, main set and two-time-level [m4/s]
inline f64 UUEBEGREM = 0;      // remainder of UUEBEG, main set and two-time-level [m5/s2]
inline f64 VVEBEGREM = 0;      // remainder of VVEBEG, main set and two-time-level [m5/s2]
inline f64 PPEBEGREM = 0;      // remainder of PPEBEG, main set and two-time-level [m5/s2]
inline f64 BBEBEGREM = 0;      // remainder of BBEBEG, main set and two-time-level [m5/s2]
inline f64 VOLBEGEREM = 0;     // remainder of VOLBEGE, even set [m3]
inline f64 SALBEGEREM = 0;     // remainder of SALBEGE, even set [psu m3]
inline f64 DYEBEGEREM = 0;     // remainder of DYEBEGE, even set [m3 x unit]
inline f64 UMOBEGEREM = 0;     // remainder of UMOBEGE, even set [m4/s]
inline f64 VMOBEGEREM = 0;     // remainder of VMOBEGE, even set [m4/s]
inline f64 UUEBEGEREM = 0;     // remainder of UUEBEGE, even set [m5/s2]
inline f64 VVEBEGEREM = 0;     // remainder of VVEBEGE, even set [m5/s2]
inline f64 PPEBEGEREM = 0;     // remainder of PPEBEGE, even set [m5/s2]
inline f64 BBEBEGEREM = 0;     // remainder of BBEBEGE, even set [m5/s2]
inline f64 VOLBEGOREM = 0;     // remainder of VOLBEGO, odd set [m3]
inline f64 SALBEGOREM = 0;     // remainder of SALBEGO, odd set [psu m3]
inline f64 DYEBEGOREM = 0;     // remainder of DYEBEGO, odd set [m3 x unit]
inline f64 UMOBEGOREM = 0;     // remainder of UMOBEGO, odd set [m4/s]
inline f64 VMOBEGOREM = 0;     // remainder of VMOBEGO, odd set [m4/s]
inline f64 UUEBEGOREM = 0;     // remainder of UUEBEGO, odd set [m5/s2]
inline f64 VVEBEGOREM = 0;     // remainder of VVEBEGO, odd set [m5/s2]
inline f64 PPEBEGOREM = 0;     // remainder of PPEBEGO, odd set [m5/s2]
inline f64 BBEBEGOREM = 0;     // remainder of BBEBEGO, odd set [m5/s2]
inline f64 VOLBEG2TREM = 0;    // remainder of VOLBEG2T [m3]
inline f64 WVOLBEG2TREM = 0;   // remainder of WVOLBEG2T [m3]
inline f64 BVOLBEG2TREM = 0;   // remainder of BVOLBEG2T [m3]
inline f64 DYEBEG2TREM = 0;    // remainder of DYEBEG2T [m3 x unit]
inline f64 VOLMBEGREM = 0;     // remainder of VOLMBEG [m3]
inline f64 SMASSBEGREM = 0;    // remainder of SMASSBEG [psu m3]
inline f64 BSEDBEGREM = 0;     // remainder of BSEDBEG [g]
inline f64 SSEDBEGREM = 0;     // remainder of SSEDBEG [g]
inline f64 SEDBEGREM = 0;      // remainder of SEDBEG [g]
inline f64 VOLOUTREM = 0;      // remainder of VOLOUT, main set and two-time-level [m3]
inline f64 BALACC2REM = 0;     // remainder of BALACC2, the salt out [psu m3]
inline f64 BALACC1REM = 0;     // remainder of BALACC1, the dye out [m3 x unit]
inline f64 UUEOUTREM = 0;      // remainder of UUEOUT [m5/s2]
inline f64 VVEOUTREM = 0;      // remainder of VVEOUT [m5/s2]
inline f64 PPEOUTREM = 0;      // remainder of PPEOUT [m5/s2]
inline f64 BBEOUTREM = 0;      // remainder of BBEOUT [m5/s2]
inline f64 VOLOUTEREM = 0;     // remainder of VOLOUTE [m3]
inline f64 BALACC2EREM = 0;    // remainder of BALACC2E [psu m3]
inline f64 BALACC1EREM = 0;    // remainder of BALACC1E [m3 x unit]
inline f64 UUEOUTEREM = 0;     // remainder of UUEOUTE [m5/s2]
inline f64 VVEOUTEREM = 0;     // remainder of VVEOUTE [m5/s2]
inline f64 PPEOUTEREM = 0;     // remainder of PPEOUTE [m5/s2]
inline f64 BBEOUTEREM = 0;     // remainder of BBEOUTE [m5/s2]
inline f64 VOLOUTOREM = 0;     // remainder of VOLOUTO [m3]
inline f64 BALACC2OREM = 0;    // remainder of BALACC2O [psu m3]
inline f64 BALACC1OREM = 0;    // remainder of BALACC1O [m3 x unit]
inline f64 UUEOUTOREM = 0;     // remainder of UUEOUTO [m5/s2]
inline f64 VVEOUTOREM = 0;     // remainder of VVEOUTO [m5/s2]
inline f64 PPEOUTOREM = 0;     // remainder of PPEOUTO [m5/s2]
inline f64 BBEOUTOREM = 0;     // remainder of BBEOUTO [m5/s2]
inline f64 VOLCORRREM = 0;     // remainder of VOLCORR [m3]
inline f64 SALCORRREM = 0;     // remainder of SALCORR [psu m3]
inline f64 DYECORRREM = 0;     // remainder of DYECORR [m3 x unit]
inline f64 UUECORRREM = 0;     // remainder of UUECORR [m5/s2]
inline f64 VVECORRREM = 0;     // remainder of VVECORR [m5/s2]
inline f64 PPECORRREM = 0;     // remainder of PPECORR [m5/s2]
inline f64 BBECORRREM = 0;     // remainder of BBECORR [m5/s2]
inline f64 VOLCORREREM = 0;    // remainder of VOLCORRE [m3]
inline f64 SALCORREREM = 0;    // remainder of SALCORRE [psu m3]
inline f64 DYECORREREM = 0;    // remainder of DYECORRE [m3 x unit]
inline f64 UUECORREREM = 0;    // remainder of UUECORRE [m5/s2]
inline f64 VVECORREREM = 0;    // remainder of VVECORRE [m5/s2]
inline f64 PPECORREREM = 0;    // remainder of PPECORRE [m5/s2]
inline f64 BBECORREREM = 0;    // remainder of BBECORRE [m5/s2]
inline f64 VOLCORROREM = 0;    // remainder of VOLCORRO [m3]
inline f64 SALCORROREM = 0;    // remainder of SALCORRO [psu m3]
inline f64 DYECORROREM = 0;    // remainder of DYECORRO [m3 x unit]
inline f64 UUECORROREM = 0;    // remainder of UUECORRO [m5/s2]
inline f64 VVECORROREM = 0;    // remainder of VVECORRO [m5/s2]
inline f64 PPECORROREM = 0;    // remainder of PPECORRO [m5/s2]
inline f64 BBECORROREM = 0;    // remainder of BBECORRO [m5/s2]
inline f64 WVOLOUTREM = 0;     // remainder of WVOLOUT [m3]
inline f64 BVOLOUTREM = 0;     // remainder of BVOLOUT [m3]
inline f64 VOLMORPH2TREM = 0;  // remainder of VOLMORPH2T [m3]
inline f64 DYEOUT2TREM = 0;    // remainder of DYEOUT2T [m3 x unit]
inline f64 VOLMINREM = 0;      // remainder of VOLMIN [m3/s, then m3]
inline f64 VOLMOUTREM = 0;     // remainder of VOLMOUT [m3/s, then m3]
inline f64 SMASSINREM = 0;     // remainder of SMASSIN [psu m3/s, then psu m3]
inline f64 SMASSOUTREM = 0;    // remainder of SMASSOUT [psu m3/s, then psu m3]
inline f64 SEDINREM = 0;       // remainder of SEDIN [g/s, then g]
inline f64 SEDOUTREM = 0;      // remainder of SEDOUT [g/s, then g]
inline f64 VOLMCORRREM = 0;    // remainder of VOLMCORR [m3]
inline f64 SMASSCORRREM = 0;   // remainder of SMASSCORR [psu m3]

// ---- Budgets of the three-time-level loop.
inline f32 VOLMBEG = 0;  // water volume at the period start [m3]
inline f32 VOLMIN =
    0;  // water volume added by sources: flow sum, times DT at the report [m3/s, then m3]
inline f32 VOLMOUT = 0;  // water volume gone out through open boundaries: flow sum, times DT at the
                         // report [m3/s, then m3]
inline f32 VOLMEND = 0;  // water volume at the period end [m3]
inline f32 SMASSBEG = 0;  // salt mass at the period start [psu m3]
inline f32 SMASSIN = 0;   // salt added: flux sum, times DT at the report [psu m3/s, then psu m3]
inline f32 SMASSOUT = 0;  // salt gone out: flux sum, times DT at the report [psu m3/s, then psu m3]
inline f32 SMASSEND = 0;  // salt mass at the period end [psu m3]
inline f32 BSEDBEG = 0;   // sediment mass in the bed at the period start [g]
inline f32 SSEDBEG = 0;   // suspended sediment mass at the period start [g]
inline f32 SEDBEG = 0;    // sediment mass at the period start, bed and suspended [g]
inline f32 SEDIN = 0;     // sediment added: flux sum, times DT at the report [g/s, then g]
inline f32 SEDOUT = 0;    // sediment gone out: flux sum, times DT at the report [g/s, then g]
inline f32 BSEDEND = 0;   // sediment mass in the bed at the period end [g]
inline f32 SSEDEND = 0;   // suspended sediment mass at the period end [g]
inline f32 SEDEND = 0;    // sediment mass at the period end [g]
inline f32 SEDBMO = 0;    // sediment beginning plus in minus out [g]
inline f32 SEDERR = 0;    // sediment end minus SEDBMO [g]
inline f32 RSDERDE = 0;   // SEDERR per SEDEND, -9999 when SEDEND is 0 [-]
inline f32 RSDERDO = 0;   // SEDERR per SEDIN + SEDOUT, -9999 when SEDOUT is 0 [-]

}  // namespace kova
