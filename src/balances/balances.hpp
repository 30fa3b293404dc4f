// Mass, momentum and energy balances of both time loops and the water, salt and sediment
// budgets of the three-time-level loop: the stage routines that sum what the domain holds and
// what leaves it during an interval, the report writers, and the sub-model record that hangs
// them on the stages of the step.
#pragma once

#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// ---- Two-time-level balance (BAL2T.OUT and its four one-line companions).
void BAL2T1();   // interval start: beginning totals, out sums cleared
void BAL2T2();   // open-boundary fluxes of the transport step
void BAL2T3A();  // sources, dry losses, structures, withdrawal/return pairs
// What a sediment step changed of the volumes [m3]: the water column's (the moving bed's gain)
// and the bed's (its deposition and erosion, which move the water only with the bed moving).
struct BedChange {
  f64 water = 0.0, bed = 0.0;
};
// Bed exchange and bed change, when the bed was updated.
void BAL2T3B(const i32& bedup, const BedChange& change);
void BAL2T4();                  // stress, buoyancy-flux and shear work
void BAL2T5();                  // step count; interval totals and the report at its end
void bal2t_close_at_run_end();  // the run's last steps after the last whole interval

// ---- Three-time-level balance: main set (BAL.OUT), even steps (BALE.OUT), odd (BALO.OUT).
void CALBAL1();
void CALBAL2();
void CALBAL3();
void CALBAL4();
void CALBAL5();
void CBALEV1();
void CBALEV2();
void CBALEV3();
void CBALEV4();
void CBALEV5();
void CBALOD1();
void CBALOD2();
void CBALOD3();
void CBALOD4();
void CBALOD5();

// ---- Budgets of the three-time-level loop (BUDGET.OUT, BUDGET2.OUT, BUDGET3.OUT).
void BUDGET1();
void BUDGET2();
void BUDGET3();
void BUDGET5();

// ---- The sub-model record.
bool balances_on();
void balances_work(Stage s, StepCall& c);
void balances_end(const StepCall& c);
// Stops on a balance interval or a bed-load class value the balances cannot use; warns of
// settings under which no interval, or no even/odd interval, ever closes.
void balances_check_input(const StepCall& c);

}  // namespace kova
