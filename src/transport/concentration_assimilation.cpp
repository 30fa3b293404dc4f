// The concentration assimilation, the last step of the transport driver: the cells of card
// C66B are nudged by the weight CONCC66A2 toward a concentration series or toward another
// cell; the mass added per reference period and location goes into the tables CONSERTA..C,
// the mass added in the step is taken off the two-time-level balance, and CDATASM.DIA lists
// the salinity and temperature nudges on the first step and at the end of the first period.
#include <algorithm>
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "common/run.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

// A location must name water cells and existing series: a bad card would index outside the
// grid or the series table. (The message is made only when it is needed.)
[[noreturn]] void bad_location(i32 m, const std::string& what) {
  card_value_stop("C66B", "LOCATION " + std::to_string(m) + ": " + what);
}

std::string cell_text(i32 i, i32 j) { return std::to_string(i) + " " + std::to_string(j); }

void check_locations(i32 nloc) {
  if (nloc > NC66ADIM)
    card_value_stop("C66B", "THE " + std::to_string(nloc) + " LOCATIONS EXCEED THE " +
                                std::to_string(NC66ADIM) + " DIMENSIONED");
  auto water = [](i32 i, i32 j) {
    return i >= 1 && i <= IC && j >= 1 && j <= JC && LIJ(i, j) >= 2;
  };
  for (i32 m = 1; m <= nloc; ++m) {
    if (!water(CONCLOC_I(m), CONCMAPI(m)))
      bad_location(m, "THE NUDGED CELL I,J = " + cell_text(CONCLOC_I(m), CONCMAPI(m)) +
                          " IS NOT A WATER CELL");
    if (CONCLOC_L(m) == 1 && !water(CONCLOC_V(m), CONCMAPK(m)))
      bad_location(m, "THE SOURCE CELL I,J = " + cell_text(CONCLOC_V(m), CONCMAPK(m)) +
                          " IS NOT A WATER CELL");
    for (i32 mc = 1; mc <= 7; ++mc)
      if (CONCMAPSW(m, mc) > NCONSERDIM)
        bad_location(m, "SERIES " + std::to_string(CONCMAPSW(m, mc)) + " OF COLUMN " +
                            std::to_string(mc) + " EXCEEDS THE " + std::to_string(NCONSERDIM) +
                            " SERIES DIMENSIONED");
  }
}

struct Assim {
  TextOut dia;
  i32 nloc = 0;
  f32 w = 0;
  i32 nday = 0;
  bool rows = false;  // the step's period has a row in the tables
};

// One record of CDATASM.DIA for a salinity (mc = 1) or temperature (mc = 2) nudge.
void record(Assim& a, i32 mc, i32 m, i32 nser, i32 k, f32 c) {
  if (ASMDIAOPEN != 1) return;
  const f32 cs = nser > 0 ? CSERNOW(k, nser, mc) : 0.0f;
  a.dia.write(Fmt(mc == 1 ? "(' SAL ',5I5,2E10.3)" : "(' TEM ',5I5,2E10.3)")
              << N << m << CONCLOC_I(m) << CONCMAPI(m) << nser << cs << c);
}

// Nudges layer k of every location for the field c of constituent column mc (group grp),
// adding the mass each nudge adds to sum.
void nudge_layer(Assim& a, i32 grp, i32 mc, const LayerField& c, i32 k, f32& sum) {
  const f32 w = a.w;
  for (i32 m = 1; m <= a.nloc; ++m) {
    const i32 l = LIJ(CONCLOC_I(m), CONCMAPI(m));
    const f32 cold = c(l, k);
    const i32 nser = mc <= CONCMAPSW.ubound(2) ? CONCMAPSW(m, mc) : 0;
    const bool diag = grp == 1 || grp == 2;
    if (diag) record(a, mc, m, nser, k, c(l, k));
    if (CONCLOC_L(m) == 0 && nser > 0) {
      const f32 cs = CSERNOW(k, nser, mc);
      if (cs > 0.0f) {
        if (a.rows) {
          const f32 vol = w * LAYERFRAC(k) * CELLAREA(l) * HP(l);
          if (grp == 1) {
            CONSERTC(a.nday, m) = CONSERTC(a.nday, m) + vol * (cs - c(l, k));
            // The relative change has no meaning in fresh water.
            if (c(l, k) > 0.0f)
              CONSERTA(a.nday, m) = CONSERTA(a.nday, m) + vol * (1.0f - cs / c(l, k));
          }
          if (grp == 2) CONSERTB(a.nday, m) = CONSERTB(a.nday, m) + vol * (cs - c(l, k));
        }
        c(l, k) = w * cs + (1.0f - w) * c(l, k);
      }
    }
    if (diag) record(a, mc, m, nser, k, c(l, k));
    if (CONCLOC_L(m) == 1) {
      const i32 l2 = LIJ(CONCLOC_V(m), CONCMAPK(m));
      c(l, k) = w * c(l2, k) + (1.0f - w) * c(l, k);
    }
    sum += HP(l) * CELLAREA(l) * (c(l, k) - cold) * LAYERFRAC(k);
  }
}

state::RunWork<Assim> kept{"CONCENTRATION ASSIMILATION"};

}  // namespace

void concentration_assimilation() {
  Assim& a = *kept;
  a.nloc = CONCOPT66A;
  a.w = CONCC66A2;
  check_locations(a.nloc);
  const i32 kc = KC;

  // The sums of this call start from 0, the salt and dye sums as well as the class sums.
  for (i32 n = 1; n <= NTOX; ++n) ASMMASSTOX(n) = 0.0f;
  for (i32 n = 1; n <= NSED; ++n) ASMMASSSED(n) = 0.0f;
  for (i32 n = 1; n <= NSND; ++n) ASMMASSSND(n) = 0.0f;
  ASMSALSUM = 0.0f;
  ASMDYESUM = 0.0f;

  ASMDIAOPEN = 0;
  if (N == 1 && IDEBUG) {
    const std::string path = out_path("CDATASM.DIA");
    a.dia.close();
    remove_if_exists(path);
    a.dia.open_or_stop(path, FileMode::Create);
    for (i32 m = 1; m <= a.nloc; ++m)
      for (i32 p = 1; p <= std::min<i64>(NPERIODS, CONSERTA.ubound(1)); ++p)
        CONSERTA(p, m) = CONSERTB(p, m) = CONSERTC(p, m) = 0.0f;
    ASMDIAOPEN = 1;
  }
  NDAYA = (N - N % NSTEPSPERIOD) / NSTEPSPERIOD + 1;
  a.nday = NDAYA;
  // The last step of a run that ends on a period boundary has no row.
  a.rows = NDAYA >= 1 && NDAYA <= NPERIODS && NDAYA <= CONSERTA.ubound(1);
  if (N == NSTEPSPERIOD) {
    if (!a.dia.is_open()) a.dia.open_or_stop(out_path("CDATASM.DIA"), FileMode::Append);
    a.dia.write(Fmt("(' N,NDAYA = ',2I12)") << N << NDAYA);
    ASMDIAOPEN = 1;
  }

  // Groups 1 to 4 with their own column, then the class groups by the class's column.
  // Temperature and larvae keep no sum.
  const LayerField plain[4] = {LayerField(SAL), LayerField(TEM), LayerField(DYE), LayerField(SFL)};
  f32 nosum = 0.0f;
  f32* sums[4] = {&ASMSALSUM, &nosum, &ASMDYESUM, &nosum};
  for (i32 g = 1; g <= 4; ++g) {
    if (IC6EXTRA(g) < 1) continue;
    for (i32 k = 1; k <= kc; ++k) nudge_layer(a, g, g, plain[g - 1], k, *sums[g - 1]);
  }
  if (IC6EXTRA(GRP_TOX) >= 1)
    for (i32 n = 1; n <= NTOX; ++n)
      for (i32 k = 1; k <= kc; ++k)
        nudge_layer(a, 5, TOXCONIDX(n), LayerField(TOX, n), k, ASMMASSTOX(n));
  if (IC6EXTRA(GRP_SED) >= 1)
    for (i32 n = 1; n <= NSED; ++n)
      for (i32 k = 1; k <= kc; ++k)
        nudge_layer(a, 6, SEDCONIDX(n), LayerField(SED, n), k, ASMMASSSED(n));
  if (IC6EXTRA(GRP_SND) >= 1)
    for (i32 n = 1; n <= NSND; ++n)
      for (i32 k = 1; k <= kc; ++k)
        nudge_layer(a, 7, SNDCONIDX(n), LayerField(SND, n), k, ASMMASSSND(n));

  if (ASMDIAOPEN == 1) a.dia.close();

  if (TIMELOOPOPT >= 1 && BALANCESWITCH >= 1) {
    // The balance's out sums with their remainders.
    store_add_signed(BALACC2, BALACC2REM, -f64(ASMSALSUM));
    store_add_signed(BALACC1, BALACC1REM, -f64(ASMDYESUM));
    for (i32 n = 1; n <= NTOX; ++n)
      store_add_signed(TOXBALTOT(n), TOXOUT2TREM(n), -f64(ASMMASSTOX(n)));
    for (i32 n = 1; n <= NSED; ++n)
      store_add_signed(SEDMASSBAL(n), SEDOUT2TREM(n), -f64(ASMMASSSED(n)));
    for (i32 n = 1; n <= NSND; ++n)
      store_add_signed(SNDBALTOT(n), SNDOUT2TREM(n), -f64(ASMMASSSND(n)));
  }
}

}  // namespace kova
