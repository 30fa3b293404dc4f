// Stage 5 of the three-time-level balance: at the end of an interval of a set, its final
// contents, the out sums turned into amounts by the step length of the set, start minus out,
// the errors and relative errors, appended as one table to the set's report file.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

// Closes the interval of a set that covered `steps` of its steps and ended at step `at`: the
// final contents, the out sums turned into amounts by the set's step length, start minus out,
// the errors and relative errors, formed in 8 bytes from the totals with their remainders and
// written as one table.
void report(const BalanceSet& b, i32 steps, i32 at) {
  // The main set follows the mean of the two newest levels: half their difference takes it to
  // the current level.
  if (!b.previous_level) book_correction(b, level_offset(), 0.5);
  const Contents8 e = domain_sums(false);
  const f64 amoend = std::sqrt(e.umo * e.umo + e.vmo * e.vmo);
  // What the level terms added to the domain counts as gone in.
  const ExactSum out_of[7] = {b.volout, b.balacc2, b.balacc1, b.uueout,
                              b.vveout, b.ppeout,  b.bbeout};
  for (int q = 0; q < 7; ++q) out_of[q].set(f64(b.step) * out_of[q].total() - b.corr[q].total());
  *b.umoout = b.step * *b.umoout;
  *b.vmoout = b.step * *b.vmoout;
  const f64 enebeg = ((b.uuebeg.total() + b.vvebeg.total()) + b.ppebeg.total()) + b.bbebeg.total();
  const f64 eneout = ((b.uueout.total() + b.vveout.total()) + b.ppeout.total()) + b.bbeout.total();
  const f64 eneend = ((e.uue + e.vve) + e.ppe) + e.bbe;
  const f64 beg[6] = {b.volbeg.total(), b.salbeg.total(), b.dyebeg.total(),
                      enebeg,           b.umobeg.total(), b.vmobeg.total()};
  const f64 out[6] = {b.volout.total(), b.balacc2.total(), b.balacc1.total(),
                      eneout,           *b.umoout,         *b.vmoout};
  const f64 end[6] = {e.vol, e.sal, e.dye, eneend, e.umo, e.vmo};
  f64 bmo[6], err[6], rend[6], rout[6];
  for (int q = 0; q < 6; ++q) {
    bmo[q] = beg[q] - out[q];
    err[q] = end[q] - bmo[q];
    const f64 guard = q >= 4 ? 0.0 : -9999.0;
    rend[q] = ratio8(err[q], end[q], guard);
    rout[q] = ratio8(err[q], out[q], guard);
  }
  const char* const names[7][7] = {
      {"VOLBEG", "SALBEG", "DYEBEG", "ENEBEG", "UMOBEG", "VMOBEG", "AMOBEG"},
      {"VOLOUT", "SALT OUT", "DYE OUT", "ENEOUT", "UMOOUT", "VMOOUT", ""},
      {"VOLBMO", "SALBMO", "DYEBMO", "ENEBMO", "UMOBMO", "VMOBMO", ""},
      {"VOLEND", "SALEND", "DYEEND", "ENEEND", "UMOEND", "VMOEND", "AMOEND"},
      {"VOLERR", "SALERR", "DYEERR", "ENEERR", "UMOERR", "VMOERR", ""},
      {"RVOLERE", "RSALERE", "RDYEERE", "RENEERE", "RUMOERE", "RVMOERE", ""},
      {"RVOLERO", "RSALERO", "RDYEERO", "RENEERO", "RUMOERO", "RVMOERO", ""}};
  const f64 rows[7][7] = {{beg[0], beg[1], beg[2], beg[3], beg[4], beg[5], *b.amobeg},
                          {out[0], out[1], out[2], out[3], out[4], out[5], 0.0},
                          {bmo[0], bmo[1], bmo[2], bmo[3], bmo[4], bmo[5], 0.0},
                          {end[0], end[1], end[2], end[3], end[4], end[5], amoend},
                          {err[0], err[1], err[2], err[3], err[4], err[5], 0.0},
                          {rend[0], rend[1], rend[2], rend[3], rend[4], rend[5], 0.0},
                          {rout[0], rout[1], rout[2], rout[3], rout[4], rout[5], 0.0}};

  BalanceReport r(b.file, *b.first, b.wide_bit);
  r.write(Fmt("(' VOLUME, MASS, AND ENERGY BALANCE OVER',I5,' TIME STEPS',"
              "' ENDING AT TIME STEP',I5,/,/)")
          << steps << at);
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
    for (int q = 0; q < n; ++q) r.value(f, f32(rows[g][q]), names[g][q], "(F14.6)");
    r.write(f);
  }
  r.empty(5);
  const std::string sfx = b.suffix;
  const struct {
    const char* name;
    f64 beg, out, end;
  } parts[4] = {{"UUE", b.uuebeg.total(), b.uueout.total(), e.uue},
                {"VVE", b.vvebeg.total(), b.vveout.total(), e.vve},
                {"PPE", b.ppebeg.total(), b.ppeout.total(), e.ppe},
                {"BBE", b.bbebeg.total(), b.bbeout.total(), e.bbe}};
  for (int p = 0; p < 4; ++p) {
    if (p > 0) r.empty(3);
    const std::string n = parts[p].name;
    const f64 vals[4] = {parts[p].beg, parts[p].out, parts[p].beg - parts[p].out, parts[p].end};
    const char* kinds[4] = {"BEG", "OUT", "BMO", "END"};
    for (int q = 0; q < 4; ++q) {
      const std::string label = n + kinds[q] + sfx;
      Fmt f("(A,F14.6)");
      f << " " + label + " =  ";
      r.value(f, f32(vals[q]), label, "(F14.6)");
      r.write(f);
    }
  }
  r.empty(3);
  r.empty(5);
  r.close();
  *b.count = 1;
  *b.open = 0;
}

void stage5(const BalanceSet& b) {
  if (*b.open == 0) return;  // no interval started yet: the next stage 1 starts one
  if (*b.count != b.length) {
    *b.count += 1;
    return;
  }
  report(b, b.length, run_step());
}

}  // namespace

void CALBAL5() { stage5(main_balance_set()); }
void CBALEV5() { stage5(even_balance_set()); }
void CBALOD5() { stage5(odd_balance_set()); }

void close_balance_set_at_run_end(const BalanceSet& b, i32 last_step) {
  // An open interval has counted one more than the steps it holds; a set whose interval is
  // shorter than a step never reports.
  if (*b.open == 0 || b.length < 1 || *b.count < 2) return;
  report(b, *b.count - 1, last_step);
}

}  // namespace kova
