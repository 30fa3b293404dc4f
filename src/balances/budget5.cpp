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
        "          WHAT CROSSES THEIR FACES WITH THE ELEVATION OPEN-BOUNDARY CELLS"})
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
        "WITH THOSE CELLS"})
    sal.line(std::string(6, ' ') + s);
  sal.empty(1);
  sal.line(
      " "
      "       N        SMASSBEG       SMASSIN        SMASSOUT"
      " "
      "       SMASSBMO       SMASSEND         SMASSERR");
  sal.empty(1);
}

}  // namespace

void BUDGET5() {
  if (BUD5OPEN == 0) return;  // no period started yet: the next stage 1 starts one
  if (BUD5COUNT != NAVGINT) {
    BUD5COUNT += 1;
    return;
  }
  const Contents d = level_offset();
  VOLMCORR += 0.5f * d.vol;
  SMASSCORR += 0.5f * d.sal;
  // Every period ends, as the balance's main set does, at the level the step made.
  const BudgetTotals t = budget_totals(true);
  VOLMEND = t.vol;
  SMASSEND = t.sal;
  BSEDEND = t.bed;
  SSEDEND = t.column;
  SEDIN = SEDIN * DT;
  SEDOUT = SEDOUT * DT;
  VOLMIN = VOLMIN * DT;
  SMASSIN = SMASSIN * DT;
  VOLMOUT = VOLMOUT * DT;
  SMASSOUT = SMASSOUT * DT;
  // What the level terms added counts as gone in, as in the balance.
  VOLMOUT -= VOLMCORR;
  SMASSOUT -= SMASSCORR;
  SEDBMO = SEDBEG + SEDIN - SEDOUT;
  const f32 volmbmo = VOLMBEG + VOLMIN - VOLMOUT;
  const f32 smassbmo = SMASSBEG + SMASSIN - SMASSOUT;
  SEDEND = SSEDEND + BSEDEND;
  const f32 volmerr = VOLMEND - volmbmo;
  const f32 smasserr = SMASSEND - smassbmo;
  SEDERR = SEDEND - SEDBMO;
  RSDERDE = SEDEND == 0.0f ? -9999.0f : SEDERR / SEDEND;
  RSDERDO = (SEDOUT == 0.0f || SEDIN + SEDOUT == 0.0f) ? -9999.0f : SEDERR / (SEDIN + SEDOUT);

  const i32 first = BUDGET5FIRST;
  i32 flags[3] = {first, first, first};
  BalanceReport sed_file("BUDGET.OUT", flags[0], kWideBudget);
  BalanceReport vol_file("BUDGET2.OUT", flags[1], kWideBudget2);
  BalanceReport sal_file("BUDGET3.OUT", flags[2], kWideBudget3);
  BUDGET5FIRST = 0;
  if (first == 1) headers(sed_file, vol_file, sal_file);
  {
    Fmt f("(1X,I9,10(2X,F14.6))");
    f << run_step();
    const std::pair<const char*, f32> v[10] = {
        {"BSEDBEG", BSEDBEG}, {"SSEDBEG", SSEDBEG}, {"SEDIN", SEDIN},     {"SEDOUT", SEDOUT},
        {"SEDBMO", SEDBMO},   {"BSEDEND", BSEDEND}, {"SSEDEND", SSEDEND}, {"SEDERR", SEDERR},
        {"RSDERDE", RSDERDE}, {"RSDERDO", RSDERDO}};
    for (const auto& [name, x] : v) sed_file.value(f, x, name, "(F14.6)");
    sed_file.write(f);
  }
  const auto line6 = [](BalanceReport& r, const std::pair<const char*, f32>(&v)[6]) {
    Fmt f("(1X,I9,6(2X,F14.6))");
    f << run_step();
    for (const auto& [name, x] : v) r.value(f, x, name, "(F14.6)");
    r.write(f);
  };
  line6(vol_file, {{"VOLMBEG", VOLMBEG},
                   {"VOLMIN", VOLMIN},
                   {"VOLMOUT", VOLMOUT},
                   {"VOLMBMO", volmbmo},
                   {"VOLMEND", VOLMEND},
                   {"VOLMERR", volmerr}});
  line6(sal_file, {{"SMASSBEG", SMASSBEG},
                   {"SMASSIN", SMASSIN},
                   {"SMASSOUT", SMASSOUT},
                   {"SMASSBMO", smassbmo},
                   {"SMASSEND", SMASSEND},
                   {"SMASSERR", smasserr}});
  sed_file.close();
  vol_file.close();
  sal_file.close();
  BUD5COUNT = 1;
  BUD5OPEN = 0;
}

}  // namespace kova
