// Stage 5 of the budgets: at the last step of a period, what the domain holds at its end, the
// in and out sums turned into volumes and masses by DT, the balance and its error for water,
// salt and sediment, one line appended to each of BUDGET.OUT, BUDGET2.OUT and BUDGET3.OUT.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

void headers(BalanceReport& sed, BalanceReport& vol, BalanceReport& sal) {
  sed.line("       SEDIMENT BUDGET CALCULATIONS");
  sed.empty(1);
  sed.write(Fmt("(6X,'SEDIMENT BUDGET OVER ',I5,' TIME STEPS')") << NAVGINT);
  sed.write(Fmt("(6X,'STARTING ON JULIAN DAY ',E8.2)") << STARTTIME);
  for (const char* s :
       {"N       = LAST TIME STEP IN PERIOD",
        "BSEDBEG  = TOTAL BED SEDIMENT IN MODEL DOMAIN     AT BEGINNING"
        " OF TIME PERIOD",
        "SSEDBEG  = TOTAL SUSPENDED SEDIMENT IN MODEL DOMAIN AT"
        " BEGINNING OF TIME PERIOD",
        "SEDIN   = SEDIMENT ADDED TO MODEL FROM OUTFALL",
        "SEDOUT  = SEDIMENT REMOVED ACROSS MODEL BOUNDARIES", "SEDBMO  = SEDBEG+SEDIN-SEDOUT",
        "SEDEND  = SEDIMENT REMAINING IN MODEL DOMAIN", "SEDERR  = SEDEND-SEDBMO",
        "RSDERDE = ERROR AS A FRACTION OF SEDIMENT IN  MODEL DOMAIN",
        "RSDERDO = ERROR AS A FRACTION OF  SEDIMENT ADDED/REMOVED"})
    sed.line(std::string(6, ' ') + s);
  sed.empty(1);
  sed.line(
      " "
      "       N         BSEDBEG          SSEDBEG        SEDIN"
      " "
      "          SEDOUT          SEDBMO      "
      " "
      "    BSEDEND          SSEDEND          SEDERR         RSDERDE"
      " "
      "         RSDERDO");
  sed.empty(1);

  vol.line("       MASS BALANCE CALCULATIONS");
  vol.empty(1);
  vol.write(Fmt("(6X,'MASS BALANCE OVER ',I5,' TIME STEPS')") << NAVGINT);
  vol.write(Fmt("(6X,'STARTING ON JULIAN DAY ',E8.2)") << STARTTIME);
  for (const char* s :
       {"N       = LAST TIME STEP IN PERIOD",
        "VOLMBEG = TOTAL WATER VOLUME IN MODEL DOMAIN     AT BEGINNING"
        " OF TIME PERIOD",
        "VOLMIN  = WATER VOLUME ADDED TO MODEL FROM INFLOWS",
        "VOLMOUT = WATER VOLUME REMOVED ACROSS MODEL BOUNDARIES",
        "VOLMBMO = VOLMBEG-(VOLMIN+VOLMOUT)", "VOLMEND = WATER VOLUME REMAINING IN MODEL DOMAIN",
        "VOLMERR = VOLMEND-VOLMBMO",
        // Which cells the water and its flows cover: the same for all, so that a row closes.
        "CELLS   = THE WATER CELLS THAT ARE NO ELEVATION OPEN-BOUNDARY CELL (CARDS C18 TO C21):",
        "          VOLMBEG AND VOLMEND HOLD THEIR WATER, VOLMIN WHAT THEIR SOURCES BRING, VOLMOUT",
        "          WHAT CROSSES THEIR FACES WITH THE ELEVATION OPEN-BOUNDARY CELLS",
        // The line VOLMBMO = above is the file's fixed text; the column is the balance.
        "COLUMNS = VOLMBMO HOLDS VOLMBEG+VOLMIN-VOLMOUT"})
    vol.line(std::string(6, ' ') + s);
  vol.empty(1);
  vol.line(
      " "
      "       N         VOLMBEG        VOLMIN         VOLMOUT"
      " "
      "        VOLMBMO        VOLMEND          VOLMERR");
  vol.empty(1);

  sal.line("       SALT BALANCE CALCULATIONS");
  sal.empty(1);
  sal.write(Fmt("(6X,'SALT BALANCE OVER ',I5,' TIME STEPS')") << NAVGINT);
  sal.write(Fmt("(6X,'STARTING ON JULIAN DAY ',E8.2)") << STARTTIME);
  for (const char* s :
       {"N        = LAST TIME STEP IN PERIOD",
        "SMASSBEG = TOTAL WATER VOLUME IN MODEL DOMAIN     AT BEGINNING"
        " OF TIME PERIOD",
        "SMASSIN  = WATER VOLUME ADDED TO MODEL FROM INFLOWS",
        "SMASSOUT = WATER VOLUME REMOVED ACROSS MODEL BOUNDARIES",
        "SMASSBMO = VOLMBEG-(VOLMIN+VOLMOUT)", "SMASSEND = WATER VOLUME REMAINING IN MODEL DOMAIN",
        "SMASSERR = VOLMEND-VOLMBMO",
        // Which cells the salt and its fluxes cover: the same for both, so that a row closes.
        "CELLS    = THE WATER CELLS THAT ARE NO CONCENTRATION OPEN-BOUNDARY CELL (CARDS C47 TO "
        "C50):",
        "           SMASSBEG AND SMASSEND HOLD THEIR SALT, SMASSOUT WHAT CROSSES THEIR FACES "
        "WITH THOSE CELLS",
        "COLUMNS  = SALT [PSU M3]: SMASSBMO HOLDS SMASSBEG+SMASSIN-SMASSOUT, SMASSERR "
        "SMASSEND-SMASSBMO"})
    sal.line(std::string(6, ' ') + s);
  sal.empty(1);
  sal.line(
      " "
      "       N        SMASSBEG       SMASSIN        SMASSOUT"
      " "
      "       SMASSBMO       SMASSEND         SMASSERR");
  sal.empty(1);
}

// Closes the budget period at the step `at`: the end totals, the in and out sums turned into
// volumes and masses by DT, the balances and errors formed in 8 bytes from the sums and their
// remainders, and one line appended to each file.
void close_period(i32 at) {
  const Contents8 d = level_offset();
  budget_volmcorr().add(0.5 * d.vol);
  budget_smasscorr().add(0.5 * d.sal);
  budget_sedcorr().add(0.5 * d.sed);
  // Every period ends, as the balance's main set does, at the level the step made.
  const BudgetTotals t = budget_totals(true);
  VOLMEND = f32(t.vol);
  SMASSEND = f32(t.sal);
  BSEDEND = f32(t.bed);
  SSEDEND = f32(t.column);
  const f64 dt = DT;
  for (const ExactSum& s : {budget_sedin(), budget_volmin(), budget_smassin()})
    s.set(dt * s.total());
  // What the level terms added counts as gone in, as in the balance.
  budget_volmout().set(dt * budget_volmout().total() - budget_volmcorr().total());
  budget_smassout().set(dt * budget_smassout().total() - budget_smasscorr().total());
  budget_sedout().set(dt * budget_sedout().total() - budget_sedcorr().total());
  const f64 sedin = budget_sedin().total(), sedout = budget_sedout().total();
  const f64 sedbmo = budget_sedbeg().total() + sedin - sedout;
  const f64 volmbmo = budget_volmbeg().total() + budget_volmin().total() - budget_volmout().total();
  const f64 smassbmo =
      budget_smassbeg().total() + budget_smassin().total() - budget_smassout().total();
  const f64 sedend = t.column + t.bed;
  const f64 volmerr = t.vol - volmbmo;
  const f64 smasserr = t.sal - smassbmo;
  const f64 sederr = sedend - sedbmo;
  SEDBMO = f32(sedbmo);
  SEDEND = f32(sedend);
  SEDERR = f32(sederr);
  RSDERDE = f32(ratio8(sederr, sedend, -9999.0));
  RSDERDO = f32((sedout == 0.0 || sedin + sedout == 0.0) ? -9999.0 : sederr / (sedin + sedout));

  const i32 first = BUDGET5FIRST;
  i32 flags[3] = {first, first, first};
  BalanceReport sed_file("BUDGET.OUT", flags[0], kWideBudget);
  BalanceReport vol_file("BUDGET2.OUT", flags[1], kWideBudget2);
  BalanceReport sal_file("BUDGET3.OUT", flags[2], kWideBudget3);
  BUDGET5FIRST = 0;
  if (first == 1) headers(sed_file, vol_file, sal_file);
  {
    Fmt f("(1X,I9,10(2X,F14.6))");
    f << at;
    const std::pair<const char*, f32> v[10] = {
        {"BSEDBEG", BSEDBEG}, {"SSEDBEG", SSEDBEG}, {"SEDIN", SEDIN},     {"SEDOUT", SEDOUT},
        {"SEDBMO", SEDBMO},   {"BSEDEND", BSEDEND}, {"SSEDEND", SSEDEND}, {"SEDERR", SEDERR},
        {"RSDERDE", RSDERDE}, {"RSDERDO", RSDERDO}};
    for (const auto& [name, x] : v) sed_file.value(f, x, name, "(F14.6)");
    sed_file.write(f);
  }
  const auto line6 = [at](BalanceReport& r, const std::pair<const char*, f32>(&v)[6]) {
    Fmt f("(1X,I9,6(2X,F14.6))");
    f << at;
    for (const auto& [name, x] : v) r.value(f, x, name, "(F14.6)");
    r.write(f);
  };
  line6(vol_file, {{"VOLMBEG", VOLMBEG},
                   {"VOLMIN", VOLMIN},
                   {"VOLMOUT", VOLMOUT},
                   {"VOLMBMO", f32(volmbmo)},
                   {"VOLMEND", VOLMEND},
                   {"VOLMERR", f32(volmerr)}});
  line6(sal_file, {{"SMASSBEG", SMASSBEG},
                   {"SMASSIN", SMASSIN},
                   {"SMASSOUT", SMASSOUT},
                   {"SMASSBMO", f32(smassbmo)},
                   {"SMASSEND", SMASSEND},
                   {"SMASSERR", f32(smasserr)}});
  sed_file.close();
  vol_file.close();
  sal_file.close();
  BUD5COUNT = 1;
  BUD5OPEN = 0;
}

}  // namespace

void BUDGET5() {
  if (BUD5OPEN == 0) return;  // no period started yet: the next stage 1 starts one
  if (BUD5COUNT != NAVGINT) {
    BUD5COUNT += 1;
    return;
  }
  close_period(run_step());
}

void close_budget_at_run_end(i32 last_step) {
  // An open period has counted one more than the steps it holds.
  if (BUD5OPEN == 0 || NAVGINT < 1 || BUD5COUNT < 2) return;
  close_period(last_step);
}

}  // namespace kova
