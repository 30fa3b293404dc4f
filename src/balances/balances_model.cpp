// The balances and budgets as a sub-model: which stage routine runs at which stage of the
// step in each time loop, the flux stages of a step without transport, and the checks of
// the input the balances read.
#include <string>

#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"
#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "sediment/sediment.hpp"

namespace kova {
namespace {

bool two_level(const StepCall& c) { return c.loop == TimeLoop::TwoLevel; }

// Besides its flows, a three-level step changes what the domain holds in three ways no flow
// books: a correction pass computes the new level once more, from the level before over DT,
// in place of the leapfrog pass's result; the sediment step's bed change moves the new level
// itself (the depth takes what the bed gave up); and that step puts a level of its own in place
// of the previous one (it starts both levels from the new depth), from which the next leapfrog
// pass of the other parity then starts. Kept between the stages: what the leapfrog pass left,
// what the pass held at both levels before its sediment step, what each parity's last step
// ended with, and the level the main set and the budget take each parity's next step to start
// from: the end of its last step, or the previous level the sediment step put in place, whose
// change they book when it is made.
struct LevelChanges {
  bool pending = false;                // a correction pass follows the leapfrog pass of this step
  Contents8 before;                    // what the leapfrog pass left
  bool sediment_pending = false;       // a booked pass is in its sediment step
  Contents8 before_sediment;           // what the pass held before its sediment step
  Contents8 before_sediment_previous;  // the previous level before the sediment step
  bool ended[2] = {false, false};
  i32 last[2] = {0, 0};   // the last step of each parity
  Contents8 end[2];       // what the last step of each parity (the run's step mod 2) left
  Contents8 main_end[2];  // the level the main set and the budget start that parity's step from
  // The two-level loop: the water column's and the bed's volume before the sediment step.
  f64 water_before_bed = 0.0, bed_before = 0.0;
};
state::RunWork<LevelChanges> kept_levels{"balances level changes"};

// Books a change of the levels of the step's parity into the main set and the budget: half of
// it, as their sums of flows over DT move with the mean of the two newest levels.
void book_level_change_main(const Contents8& d) {
  if (BALANCESWITCH >= 1) book_correction(main_balance_set(), d, 0.5);
  if (BUDGETSWITCH > 0) {
    budget_volmcorr().add(0.5 * d.vol);
    budget_smasscorr().add(0.5 * d.sal);
    budget_sedcorr().add(0.5 * d.sed);
  }
}

// The set of the step's parity, which follows the levels of that parity.
BalanceSet parity_set() { return odd_run_step() ? odd_balance_set() : even_balance_set(); }

// Books what a pass's own level changed that no flow carried: into the main set and the budget
// half of it, into the set of the step's parity all.
void book_pass_change(const Contents8& d) {
  book_level_change_main(d);
  if (BALANCESWITCH >= 1) book_correction(parity_set(), d, 1.0);
}

// Stage 1 of the three-level sets and the budget at the top of a step, with the level this
// step's leapfrog pass starts from against the level the last step of the same parity ended
// with. The main set and the budget start from the current level and book the change only
// while their interval runs (one that starts now takes the levels as they are); the set of the
// step's parity books all of it, and one that starts now starts from what its last interval
// ended with, so that its intervals join. It runs on every step, a step with a correction pass
// too: a period that starts there books the step's leapfrog flows and what its correction pass
// changed, so that every step falls into the row of its period whatever the period's length.
void start_three_level() {
  LevelChanges& w = *kept_levels;
  const int p = odd_run_step() ? 1 : 0;
  const bool jump = w.ended[p] && !hdmt_cold_first_step();
  const Contents8 start = jump ? domain_sums(true) : Contents8{};
  const Contents8 d = jump ? difference(start, w.end[p]) : Contents8{};
  // The main set and the budget booked a change the sediment step made to this level when it
  // made it: what is left of the jump for them is counted from that level.
  if (jump) book_level_change_main(difference(start, w.main_end[p]));
  if (BALANCESWITCH >= 1) {
    CALBAL1();
    const BalanceSet s = parity_set();
    const i32 was_open = *s.open;
    if (odd_run_step())
      CBALOD1();
    else
      CBALEV1();
    if (jump && was_open == 0 && *s.open == 1) set_start(s, w.end[p]);
    if (jump) book_correction(s, d, 1.0);
  }
  if (BUDGETSWITCH > 0) BUDGET1();
}

// At the end of a step: what its correction pass changed, and what the step left.
void level_end() {
  LevelChanges& w = *kept_levels;
  const Contents8 now = domain_sums(false);
  if (w.pending) book_pass_change(difference(now, w.before));
  w.pending = false;
  const int p = odd_run_step() ? 1 : 0;
  w.end[p] = now;
  w.main_end[p] = now;
  w.ended[p] = true;
  w.last[p] = run_step();
}

// A pass whose flows the sets book: a leapfrog pass, or the two-level pass of a cold start's
// first step (a correction pass is booked whole by its change of the level).
bool booked_pass(i32 istl) { return istl != 2 || hdmt_cold_first_step(); }

// Around the sediment step of a booked pass: what the bed change did to the new level (a run
// without sediment has no sediment step).
void sediment_level_before(i32 istl) {
  LevelChanges& w = *kept_levels;
  w.sediment_pending = sediment_on() && booked_pass(istl);
  if (!w.sediment_pending) return;
  w.before_sediment = domain_sums(false);
  w.before_sediment_previous = domain_sums(true);
}

// The change of the new level books as a pass's own. The previous level the step put in place
// moves the mean of the two newest levels, which the main set and the budget follow, by half
// its change: they book it now, within the interval that reports this step, and count the next
// step of the other parity from it. (Booked at that step, as the parity sets book it, it fell
// after the report of an interval that ends here, which then missed half of it.)
void sediment_level_after() {
  LevelChanges& w = *kept_levels;
  if (w.sediment_pending) {
    book_pass_change(difference(domain_sums(false), w.before_sediment));
    const Contents8 previous = domain_sums(true);
    book_level_change_main(difference(previous, w.before_sediment_previous));
    w.main_end[odd_run_step() ? 0 : 1] = previous;
  }
  w.sediment_pending = false;
}

// The flux stages of a transport step, or of the place where a step without any transported
// constituent would have had one, so that a flow-only run still books its flows. The
// three-level loop books them before the step moves its levels on.
void flux_stages(const StepCall& c, i32 istl, bool bed_updated) {
  const bool bal = BALANCESWITCH >= 1;
  if (!two_level(c)) {
    // A correction pass computes its step once more: its flows are booked by the leapfrog
    // pass, what it changes by the level terms. The first step of a cold start is a two-level
    // pass of its own over DT, booked here.
    const bool cold = hdmt_cold_first_step();
    if (!booked_pass(istl)) return;
    if (bal && cold) {
      const PassFluxes b = boundary_fluxes(), s = source_fluxes();
      for (const BalanceSet& set : {main_balance_set(), odd_balance_set()}) {
        book_fluxes(set, b, 0.5);
        book_fluxes(set, s, 0.5);
      }
    } else if (bal) {
      CALBAL2();
      CALBAL3();
      if (odd_run_step()) {
        CBALOD2();
        CBALOD3();
      } else {
        CBALEV2();
        CBALEV3();
      }
    }
    if (BUDGETSWITCH >= 1 && cold) {
      budget_half_fluxes();
    } else if (BUDGETSWITCH >= 1) {
      BUDGET2();
      BUDGET3();
    }
    // The multi-class bed's load carried out of the counted cells, as a rate over DT.
    for (i32 ns = 1; BUDGETSWITCH >= 1 && bed_updated && SEDZLJON && ns <= NSED; ++ns)
      budget_sedout().add(zlj::class_bedload_out(ns) / DT);
  } else if (bal) {
    BAL2T2();
    const i32 flag = bed_updated ? 1 : 0;
    BedChange change;
    if (bed_updated) {
      const LevelChanges& w = *kept_levels;
      change.water = water_volume() - w.water_before_bed;
      change.bed = bed_volume() - w.bed_before;
    }
    BAL2T3B(flag, change);
  }
}

// The volumes of the two-level loop before a sediment step that may follow, whose change
// BAL2T3B books.
void bed_volumes_before() {
  if (BALANCESWITCH < 1 || !sediment_on()) return;
  LevelChanges& w = *kept_levels;
  w.water_before_bed = water_volume();
  w.bed_before = bed_volume();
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
        break;
      }
      start_three_level();
      break;
    case Stage::TransportStart:
      if (two_level(c)) {
        if (TIMELOOPOPT >= 1 && bal) BAL2T3A();
      } else {
        flux_stages(c, c.istl, false);
      }
      break;
    case Stage::SedimentStep:
      if (two_level(c))
        bed_volumes_before();
      else
        sediment_level_before(c.istl);
      break;
    case Stage::TransportBalance:
      if (two_level(c))
        flux_stages(c, c.istl, c.sediment_stepped);
      else
        sediment_level_after();
      break;
    case Stage::TransportSkipped:
      if (two_level(c) && bal) BAL2T3A();
      flux_stages(c, NTIMELEVEL, false);
      break;
    case Stage::AfterBuoyancy:
      if (two_level(c)) {
        if (bal) BAL2T4();
      } else if (NBALCOUNT == NBALSTEPS && NTIMELEVEL == 3) {
        kept_levels->before = domain_sums(false);
        kept_levels->pending = true;
      } else if (NBALCOUNT != NBALSTEPS && bal) {
        CALBAL4();
        if (odd_run_step())
          CBALOD4();
        else
          CBALEV4();
      }
      break;
    case Stage::Outputs:
      if (two_level(c)) {
        if (bal) BAL2T5();
      } else {
        level_end();
        if (bal) {
          CALBAL5();
          if (odd_run_step())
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
  if (two_level(c)) {
    if (BALANCESWITCH >= 1) bal2t_close_at_run_end();
    return;
  }
  // The steps after the last whole interval of each set and budget make a last, shorter one.
  const LevelChanges& w = *kept_levels;
  const i32 last = std::max(w.last[0], w.last[1]);
  if (BALANCESWITCH >= 1) {
    close_balance_set_at_run_end(main_balance_set(), last);
    close_balance_set_at_run_end(even_balance_set(), w.last[0]);
    close_balance_set_at_run_end(odd_balance_set(), w.last[1]);
  }
  if (BUDGETSWITCH > 0) close_budget_at_run_end(last);
}

}  // namespace kova
