// The balances and budgets as a sub-model: which stage routine runs at which stage of the
// step in each time loop, the flux stages of a step without transport, and the checks of
// the input the balances read.
#include <string>

#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"
#include "common/common.hpp"
#include "hydro/hydro.hpp"

namespace kova {
namespace {

bool two_level(const StepCall& c) { return c.loop == TimeLoop::TwoLevel; }

// The flux stages of a transport step, or of the place where a step without any transported
// constituent would have had one, so that a flow-only run still books its flows.
void flux_stages(const StepCall& c, i32 istl, bool bed_updated) {
  const bool bal = BALANCESWITCH >= 1;
  if (!two_level(c)) {
    // A correction pass computes its step once more: its flows are booked by the leapfrog
    // pass. The first step of a cold start is a two-level pass of its own, booked here.
    if (istl == 2 && !hdmt_cold_first_step()) return;
    if (bal) {
      CALBAL2();
      CALBAL3();
      if (N % 2 == 0) {
        CBALEV2();
        CBALEV3();
      } else {
        CBALOD2();
        CBALOD3();
      }
    }
    if (BUDGETSWITCH >= 1) {
      BUDGET2();
      BUDGET3();
    }
  } else if (bal) {
    BAL2T2();
    const i32 flag = bed_updated ? 1 : 0;
    BAL2T3B(flag);
  }
}

}  // namespace

bool balances_on() { return BALANCESWITCH >= 1 || BUDGETSWITCH >= 1; }

void balances_check_input(const StepCall& c) {
  const bool bal = BALANCESWITCH >= 1;
  const bool bud = BUDGETSWITCH >= 1 && !two_level(c);
  if ((bal || bud) && NAVGINT < 1)
    card_value_stop("C7", "NAVGINT = " + std::to_string(NAVGINT) +
                              " (VALUE 9): THE BALANCE AND BUDGET INTERVAL MUST BE AT LEAST 1 "
                              "STEP WHEN BALANCES OR BUDGETS ARE ON");
  if (two_level(c) && bal)
    for (i32 nx = 1; nx <= NSND; ++nx)
      if (!(SEDCLASSP1(NSED + nx) > 0.0f))
        card_value_stop("C41", "NON-COHESIVE CLASS " + std::to_string(nx) + ": VALUE 3 = " +
                                   fmt("(G12.5)", SEDCLASSP1(NSED + nx)).substr(0, 12) +
                                   " MUST BE POSITIVE: THE BALANCE TURNS THE BED LOAD GONE "
                                   "OUT INTO A VOLUME WITH IT");
  if (!two_level(c) && bal && NAVGINT == 1)
    log_warning(
        " WARNING: NAVGINT = 1 (CARD C7 VALUE 9): THE EVEN- AND ODD-STEP BALANCES "
        "BALE.OUT AND BALO.OUT NEVER REPORT",
        true);
  if (!two_level(c) && (bal || bud) && NBALSTEPS == 1)
    log_warning(
        " WARNING: NBALSTEPS = 1 (CARD C7 VALUE 6): EVERY STEP HAS A CORRECTION PASS, "
        "SO NO BALANCE OR BUDGET INTERVAL EVER STARTS",
        true);
  if (two_level(c) && BUDGETSWITCH >= 1)
    log_warning(" WARNING: BUDGETSWITCH = " + std::to_string(BUDGETSWITCH) +
                    " (CARD C22 VALUE 11): THE TWO-TIME-LEVEL LOOP KEEPS NO BUDGETS",
                true);
}

void balances_work(Stage s, StepCall& c) {
  const bool bal = BALANCESWITCH >= 1;
  switch (s) {
    case Stage::LoopEntry:
      balances_check_input(c);
      break;
    case Stage::StepStart:
      if (two_level(c)) {
        if (bal) BAL2T1();
      } else if (NBALCOUNT != NBALSTEPS) {
        if (bal) {
          CALBAL1();
          if (N % 2 != 0)
            CBALOD1();
          else
            CBALEV1();
        }
        if (BUDGETSWITCH > 0) BUDGET1();
      }
      break;
    case Stage::TransportStart:
      if (TIMELOOPOPT >= 1 && bal) BAL2T3A();
      break;
    case Stage::TransportBalance:
      flux_stages(c, c.istl, c.sediment_stepped);
      break;
    case Stage::TransportSkipped:
      if (two_level(c) && bal) BAL2T3A();
      flux_stages(c, NTIMELEVEL, false);
      break;
    case Stage::AfterBuoyancy:
      if (two_level(c)) {
        if (bal) BAL2T4();
      } else if (NBALCOUNT != NBALSTEPS && bal) {
        CALBAL4();
        if (N % 2 != 0)
          CBALOD4();
        else
          CBALEV4();
      }
      break;
    case Stage::Outputs:
      if (two_level(c)) {
        if (bal) BAL2T5();
      } else {
        if (bal) {
          CALBAL5();
          if (N % 2 != 0)
            CBALOD5();
          else
            CBALEV5();
        }
        if (BUDGETSWITCH > 0) BUDGET5();
      }
      break;
    default:
      break;
  }
}

void balances_end(const StepCall& c) {
  if (two_level(c) && BALANCESWITCH >= 1) BAL2T5();
}

}  // namespace kova
