// Stage 5 of the three-time-level balance: at the end of an interval of a set, its final
// contents, the out sums turned into amounts by the step length of the set, start minus out,
// the errors and relative errors, appended as one table to the set's report file.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

// A quotient whose divisor is exactly zero takes the guard value.
f32 ratio(f32 num, f32 div, f32 guard) { return div == 0.0f ? guard : num / div; }

void stage5(const BalanceSet& b) {
  if (*b.open == 0) return;  // no interval started yet: the next stage 1 starts one
  if (*b.count != b.length) {
    *b.count += 1;
    return;
  }
  // The main set follows the mean of the two newest levels: half their difference takes it to
  // the current level.
  if (!b.previous_level) book_correction(b, level_offset(), 0.5f);
  const Contents e = domain_contents(false);
  const f32 amoend = std::sqrt(e.umo * e.umo + e.vmo * e.vmo);
  for (f32* o :
       {b.volout, b.balacc2, b.balacc1, b.umoout, b.vmoout, b.uueout, b.vveout, b.ppeout, b.bbeout})
    *o = b.step * *o;
  // What the level terms added to the domain counts as gone in.
  f32* const out_of[7] = {b.volout, b.balacc2, b.balacc1, b.uueout, b.vveout, b.ppeout, b.bbeout};
  for (int q = 0; q < 7; ++q) *out_of[q] -= *b.corr[q];
  const f32 enebeg = ((*b.uuebeg + *b.vvebeg) + *b.ppebeg) + *b.bbebeg;
  const f32 eneout = ((*b.uueout + *b.vveout) + *b.ppeout) + *b.bbeout;
  const f32 eneend = ((e.uue + e.vve) + e.ppe) + e.bbe;
  const f32 bmo[6] = {*b.volbeg - *b.volout, *b.salbeg - *b.balacc2, *b.dyebeg - *b.balacc1,
                      enebeg - eneout,       *b.umobeg - *b.umoout,  *b.vmobeg - *b.vmoout};
  const f32 end[6] = {e.vol, e.sal, e.dye, eneend, e.umo, e.vmo};
  const f32 out[6] = {*b.volout, *b.balacc2, *b.balacc1, eneout, *b.umoout, *b.vmoout};
  f32 err[6], rend[6], rout[6];
  for (int q = 0; q < 6; ++q) {
    err[q] = end[q] - bmo[q];
    const f32 guard = q >= 4 ? 0.0f : -9999.0f;
    rend[q] = ratio(err[q], end[q], guard);
    rout[q] = ratio(err[q], out[q], guard);
  }
  const char* const names[7][7] = {
      {"VOLBEG", "SALBEG", "DYEBEG", "ENEBEG", "UMOBEG", "VMOBEG", "AMOBEG"},
      {"VOLOUT", "SALT OUT", "DYE OUT", "ENEOUT", "UMOOUT", "VMOOUT", ""},
      {"VOLBMO", "SALBMO", "DYEBMO", "ENEBMO", "UMOBMO", "VMOBMO", ""},
      {"VOLEND", "SALEND", "DYEEND", "ENEEND", "UMOEND", "VMOEND", "AMOEND"},
      {"VOLERR", "SALERR", "DYEERR", "ENEERR", "UMOERR", "VMOERR", ""},
      {"RVOLERE", "RSALERE", "RDYEERE", "RENEERE", "RUMOERE", "RVMOERE", ""},
      {"RVOLERO", "RSALERO", "RDYEERO", "RENEERO", "RUMOERO", "RVMOERO", ""}};
  const f32 rows[7][7] = {
      {*b.volbeg, *b.salbeg, *b.dyebeg, enebeg, *b.umobeg, *b.vmobeg, *b.amobeg},
      {out[0], out[1], out[2], out[3], out[4], out[5], 0.0f},
      {bmo[0], bmo[1], bmo[2], bmo[3], bmo[4], bmo[5], 0.0f},
      {end[0], end[1], end[2], end[3], end[4], end[5], amoend},
      {err[0], err[1], err[2], err[3], err[4], err[5], 0.0f},
      {rend[0], rend[1], rend[2], rend[3], rend[4], rend[5], 0.0f},
      {rout[0], rout[1], rout[2], rout[3], rout[4], rout[5], 0.0f}};

  BalanceReport r(b.file, *b.first, b.wide_bit);
  r.write(Fmt("(' VOLUME, MASS, AND ENERGY BALANCE OVER',I5,' TIME STEPS',"
              "' ENDING AT TIME STEP',I5,/,/)")
          << b.length << run_step());
  if (dye_decays()) {
    r.line(kDyeDecayNote);
    r.empty(1);
  }
  for (int g = 0; g < 7; ++g) {
    if (g > 0) r.empty(3);
    r.line(kBalanceHeads[g]);
    r.empty(1);
    Fmt f("(1X,7(F14.6,2X))");
    const int n = (g == 0 || g == 3) ? 7 : 6;
    for (int q = 0; q < n; ++q) r.value(f, rows[g][q], names[g][q], "(F14.6)");
    r.write(f);
  }
  r.empty(5);
  const std::string sfx = b.suffix;
  const struct {
    const char* name;
    f32 beg, out, end;
  } parts[4] = {{"UUE", *b.uuebeg, *b.uueout, e.uue},
                {"VVE", *b.vvebeg, *b.vveout, e.vve},
                {"PPE", *b.ppebeg, *b.ppeout, e.ppe},
                {"BBE", *b.bbebeg, *b.bbeout, e.bbe}};
  for (int p = 0; p < 4; ++p) {
    if (p > 0) r.empty(3);
    const std::string n = parts[p].name;
    const f32 vals[4] = {parts[p].beg, parts[p].out, parts[p].beg - parts[p].out, parts[p].end};
    const char* kinds[4] = {"BEG", "OUT", "BMO", "END"};
    for (int q = 0; q < 4; ++q) {
      const std::string label = n + kinds[q] + sfx;
      Fmt f("(A,F14.6)");
      f << " " + label + " =  ";
      r.value(f, vals[q], label, "(F14.6)");
      r.write(f);
    }
  }
  r.empty(3);
  r.empty(5);
  r.close();
  *b.count = 1;
  *b.open = 0;
}

}  // namespace

void CALBAL5() { stage5(main_balance_set()); }
void CBALEV5() { stage5(even_balance_set()); }
void CBALOD5() { stage5(odd_balance_set()); }

}  // namespace kova
