// End stage of the two-time-level balance: counts the base steps of the interval and, when
// it is complete, sums what the domain holds at the end, forms start minus out, the errors
// and relative errors of water, salt, dye, energy, momentum and every class (water column,
// bed, both), and writes BAL2T.OUT and its four one-line companions.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

f32 ratio(f32 num, f32 div) { return div == 0.0f ? -9999.0f : num / div; }

// One family of classes (cohesive, non-cohesive, toxic) and its arrays.
struct Family {
  i32 n;
  FArray<f32, 3>&conc, &bed;
  FArray<f32, 1>*beg[3], *out[3], *bmo[3], *end[3], *err[3], *rere[3], *rero[3];
};

Family families(int k) {
  if (k == 0)
    return {NSED,
            SED,
            SEDB,
            {&SEDBEG2T, &SEDBEG2TW, &SEDBEG2TB},
            {&SEDOUT2T, &SEDOUT2TW, &SEDOUT2TB},
            {&SEDBMO2T, &SEDBMO2TW, &SEDBMO2TB},
            {&SEDEND2T, &SEDEND2TW, &SEDEND2TB},
            {&SEDERR2T, &SEDERR2TW, &SEDERR2TB},
            {&RSEDERE2T, &RSEDERE2TW, &RSEDERE2TB},
            {&RSEDERO2T, &RSEDERO2TW, &RSEDERO2TB}};
  if (k == 1)
    return {NSND,
            SND,
            SNDB,
            {&SNDBEG2T, &SNDBEG2TW, &SNDBEG2TB},
            {&SNDOUT2T, &SNDOUT2TW, &SNDOUT2TB},
            {&SNDBMO2T, &SNDBMO2TW, &SNDBMO2TB},
            {&SNDEND2T, &SNDEND2TW, &SNDEND2TB},
            {&SNDERR2T, &SNDERR2TW, &SNDERR2TB},
            {&RSNDERE2T, &RSNDERE2TW, &RSNDERE2TB},
            {&RSNDERO2T, &RSNDERO2TW, &RSNDERO2TB}};
  return {NTOX,
          TOX,
          TOXB,
          {&TOXBEG2T, &TOXBEG2TW, &TOXBEG2TB},
          {&TOXOUT2T, &TOXOUT2TW, &TOXOUT2TB},
          {&TOXBMO2T, &TOXBMO2TW, &TOXBMO2TB},
          {&TOXEND2T, &TOXEND2TW, &TOXEND2TB},
          {&TOXERR2T, &TOXERR2TW, &TOXERR2TB},
          {&RTOXERE2T, &RTOXERE2TW, &RTOXERE2TB},
          {&RTOXERO2T, &RTOXERO2TW, &RTOXERO2TB}};
}

constexpr int kSed = 0, kSnd = 1, kTox = 2;

// The values the report prints, formed at the close of an interval.
struct Totals {
  f32 time = 0;
  Contents e;
  f32 amoend = 0, enebeg = 0, eneout = 0, eneend = 0;
  f32 bmo[6]{}, err[6]{}, rere[6]{}, rero[6]{};
  f32 volend2t = 0, bvolend2t = 0, volbmo2t = 0, volerr2t = 0, wvolbmo2t = 0, wvolerr2t = 0;
  f32 bvolerr2t = 0, dyeerr2t = 0, rverde2t = 0, rverdo2t = 0, rwverde2t = 0, rwverdo2t = 0;
  f32 rbverde2t = 0, rdyeere2t = 0, rdyeero2t = 0, volblout = 0;
};

void interval_totals(Totals& t) {
  DYEEND2T = 0.0f;
  for (int k = 0; k < 3; ++k) {
    Family f = families(k);
    for (i32 n = 1; n <= f.n; ++n) (*f.end[0])(n) = (*f.end[1])(n) = (*f.end[2])(n) = 0.0f;
  }
  t.e = domain_contents(false);
  t.amoend = std::sqrt(t.e.umo * t.e.umo + t.e.vmo * t.e.vmo);
  DYEEND2T = t.e.dye;
  f32 wvolend2t = t.e.vol;
  // The same sums as the interval's start (8 bytes, kept in 4).
  for (int k = 0; k < 3; ++k) {
    Family f = families(k);
    for (i32 n = 1; n <= f.n; ++n) {
      const f64 w = class_column_mass(f.conc, n), b = class_bed_mass(f.bed, n);
      (*f.end[1])(n) = f32(w);
      (*f.end[2])(n) = f32(b);
      (*f.end[0])(n) = f32(w + b);
    }
  }
  const f64 bvol = bed_volume();
  t.bvolend2t = f32(bvol);
  t.volend2t = f32(f64(t.e.vol) + bvol);
  t.enebeg = ((UUEBEG + VVEBEG) + PPEBEG) + BBEBEG;
  t.eneout = ((UUEOUT + VVEOUT) + PPEOUT) + BBEOUT;
  t.eneend = ((t.e.uue + t.e.vve) + t.e.ppe) + t.e.bbe;
  const f32 beg[6] = {VOLBEG, SALBEG, DYEBEG, t.enebeg, UMOBEG, VMOBEG};
  const f32 out[6] = {VOLOUT, BALACC2, BALACC1, t.eneout, UMOOUT, VMOOUT};
  const f32 end[6] = {t.e.vol, t.e.sal, t.e.dye, t.eneend, t.e.umo, t.e.vmo};
  for (int q = 0; q < 6; ++q) {
    t.bmo[q] = beg[q] - out[q];
    t.err[q] = end[q] - t.bmo[q];
  }
  t.volbmo2t = VOLBEG2T - VOLOUT;
  t.wvolbmo2t = WVOLBEG2T - WVOLOUT;
  DYEBMO2T = DYEBEG2T - DYEOUT2T;
  // Per-class out split: a positive exchange term went from the bed into the water column.
  for (i32 n = 1; n <= NTOX; ++n) {
    TOXOUT2TW(n) = ((TOXOUT2T(n) - TOXFLUXW2T(n)) - TOXFLUXB2T(n)) - TADFLUX2T(n);
    TOXOUT2TB(n) = ((TOXFLUXW2T(n) + TOXFLUXB2T(n)) + TADFLUX2T(n)) + TOXFBL2T(n);
    TOXOUT2T(n) = TOXOUT2T(n) + TOXBLB2T(n);
  }
  for (i32 n = 1; n <= NSED; ++n) {
    SEDOUT2TW(n) = SEDOUT2T(n) - SEDFLUX2T(n);
    SEDOUT2TB(n) = SEDFLUX2T(n);
  }
  for (i32 n = 1; n <= NSND; ++n) {
    SNDOUT2TW(n) = SNDOUT2T(n) - SNDFLUX2T(n);
    SNDOUT2TB(n) = SNDFLUX2T(n) + SNDFBL2T(n);
    SNDOUT2T(n) = SNDOUT2T(n) + SBLOUT2T(n);
  }
  for (int k : {kTox, kSed, kSnd}) {
    Family f = families(k);
    for (i32 n = 1; n <= f.n; ++n)
      for (int v = 0; v < 3; ++v) (*f.bmo[v])(n) = (*f.beg[v])(n) - (*f.out[v])(n);
  }
  t.volerr2t = t.volend2t - t.volbmo2t;
  t.wvolerr2t = wvolend2t - t.wvolbmo2t;
  t.bvolerr2t = t.bvolend2t - (BVOLBEG2T - BVOLOUT);
  t.dyeerr2t = DYEEND2T - DYEBMO2T;
  for (int k : {kSed, kSnd, kTox}) {
    Family f = families(k);
    for (i32 n = 1; n <= f.n; ++n)
      for (int v = 0; v < 3; ++v) (*f.err[v])(n) = (*f.end[v])(n) - (*f.bmo[v])(n);
  }
  // Relative errors; -9999 where the divisor is exactly zero.
  for (int q = 0; q < 6; ++q) {
    t.rere[q] = ratio(t.err[q], end[q]);
    t.rero[q] = ratio(t.err[q], out[q]);
  }
  t.rverde2t = ratio(t.volerr2t, t.volend2t);
  t.rbverde2t = ratio(t.bvolerr2t, t.bvolend2t);
  t.rwverde2t = ratio(t.wvolerr2t, wvolend2t);
  t.rdyeere2t = ratio(t.dyeerr2t, DYEEND2T);
  t.rverdo2t = ratio(t.volerr2t, VOLOUT);
  t.rwverdo2t = ratio(t.wvolerr2t, WVOLOUT);
  t.rdyeero2t = ratio(t.dyeerr2t, DYEOUT2T);
  for (int k = 0; k < 3; ++k) {
    Family f = families(k);
    for (i32 n = 1; n <= f.n; ++n)
      for (int v = 0; v < 3; ++v) {
        (*f.rere[v])(n) = (*f.rero[v])(n) = -9999.0f;
        const f32 h = ((*f.end[v])(n) + (*f.beg[v])(n)) * 0.5f;
        if (h != 0.0f) (*f.rere[v])(n) = (*f.err[v])(n) / h;
        if ((*f.out[v])(n) != 0.0f) (*f.rero[v])(n) = (*f.err[v])(n) / (*f.out[v])(n);
      }
  }
  // The bed load gone out as a volume, by the density value of its class.
  for (i32 n = 1; n <= NSND; ++n)
    t.volblout += SBLOUT2T(n) * (1.0f / (1.0e6f * SEDCLASSP1(NSED + n)));
}

const char* const kClassHeads[3] = {
    "  NSED SEDBEG2T(NS)     SEDOUT2T(NS)      SEDBMO2T(NS)  "
    "  SEDEND2T(NS)     SEDERR2T(NS)     RSEDERE2T(NS)"
    "    RSEDERO2T(NS)"
    "    SEDFLUX2T(NS)",
    "  NSND SNDBEG2T(NS)     SNDOUT2T(NS)     SNDBMO2T(NS)  "
    "   SNDEND2T(NS)     SNDERR2T(NS)     RSNDERE2T(NS)"
    "    RSNDERO2T(NS)"
    "    SNDFLUX2T(NS)    SBLOUT2T(NS)",
    "   NT  TOXBEG2T(NT)     TOXOUT2T(NT)     TOXBMO2T(NT)  "
    "   TOXEND2T(NT)     TOXERR2T(NT)     RTOXERE2T(NT)"
    "    RTOXERO2T(NT)"
    "    TOXFLUXW2T(NT)    TOXFLUXB2T(NT)   TADFLUX2T(NT)"};

const char* const kMassNotes[7] = {" _BEG_ = BEGINNING GLOBAL MASS",
                                   " _OUT_ = NET MASS GOING OUT OF DOMAIN",
                                   " _BMO_ = BEGINNING - OUT",
                                   " _END_ = ENDING GLOBAL MASS",
                                   " _ERR_ = END - BMO",
                                   " _R_E_ = RELATIVE ERROR = 2.*ERR/(END+BEG)",
                                   " _R_O_ = RELATIVE ERROR = ERR/OUT"};

void summary_blocks(BalanceReport& r, const Totals& t) {
  r.empty(5);
  r.write(Fmt("(' VOLUME, MASS, AND ENERGY BALANCE OVER',I12,' TIME STEPS',' ENDING AT TIME ',"
              "E12.4)")
          << NAVGINT << t.time);
  if (dye_decays()) r.line(kDyeDecayNote);
  r.empty(2);
  const f32 rows[7][7] = {{VOLBEG, SALBEG, DYEBEG, t.enebeg, UMOBEG, VMOBEG, AMOBEG},
                          {VOLOUT, BALACC2, BALACC1, t.eneout, UMOOUT, VMOOUT},
                          {t.bmo[0], t.bmo[1], t.bmo[2], t.bmo[3], t.bmo[4], t.bmo[5]},
                          {t.e.vol, t.e.sal, t.e.dye, t.eneend, t.e.umo, t.e.vmo, t.amoend},
                          {t.err[0], t.err[1], t.err[2], t.err[3], t.err[4], t.err[5]},
                          {t.rere[0], t.rere[1], t.rere[2], t.rere[3], t.rere[4], t.rere[5]},
                          {t.rero[0], t.rero[1], t.rero[2], t.rero[3], t.rero[4], t.rero[5]}};
  const char* const group[7] = {"INITIAL", "OUT", "INITIAL-OUT", "FINAL", "ERR", "R/END", "R/OUT"};
  const char* const what[7] = {"VOL", "SAL", "DYE", "ENE", "UMO", "VMO", "AMO"};
  for (int g = 0; g < 7; ++g) {
    if (g > 0) r.empty(3);
    r.line(kBalanceHeads[g]);
    r.empty(1);
    Fmt f("(1X,7(F14.6,2X))");
    const int n = (g == 0 || g == 3) ? 7 : 6;
    for (int q = 0; q < n; ++q)
      r.value(f, rows[g][q], std::string(group[g]) + " " + what[q], "(F14.6)");
    r.write(f);
  }
  r.empty(5);
  const struct {
    const char* name;
    f32 beg, out, end;
  } parts[4] = {{"UUE", UUEBEG, UUEOUT, t.e.uue},
                {"VVE", VVEBEG, VVEOUT, t.e.vve},
                {"PPE", PPEBEG, PPEOUT, t.e.ppe},
                {"BBE", BBEBEG, BBEOUT, t.e.bbe}};
  for (const auto& p : parts) {
    const f32 vals[4] = {p.beg, p.out, p.beg - p.out, p.end};
    const char* kinds[4] = {"BEG", "OUT", "BMO", "END"};
    for (int q = 0; q < 4; ++q) {
      const std::string label = std::string(p.name) + kinds[q];
      Fmt f("(A,F14.6)");
      f << " " + label + " =  ";
      r.value(f, vals[q], label, "(F14.6)");
      r.write(f);
    }
    r.empty(3);
  }
  r.empty(5);
}

// Block 3 (variant 0), 4 (water column) or 5 (bed) of the class balances.
void class_block(BalanceReport& r, int v, const Totals& t) {
  const char* const first[3] = {" NEW SEDIMENT-TOXIC MASS BALANCE W_COL+BED",
                                " NEW SEDIMENT-TOXIC MASS BALANCE WATER COL",
                                " NEW SEDIMENT-TOXIC MASS BALANCE  BED"};
  r.line(first[v]);
  for (const char* s : kMassNotes) r.line(s);
  if (v == 0) {
    r.empty(3);
    r.line(
        "  NDYE DYEBEG2T         DYEOUT2T         DYEBMO2T     "
        "    DYEEND2T         DYEERR2T         RDYEERE2T"
        "        RDYEERO2T    ");
    r.empty(1);
    Fmt f("(I5,12F17.9)");
    f << 0;
    const f32 d[7] = {DYEBEG2T, DYEOUT2T, DYEBMO2T, DYEEND2T, t.dyeerr2t, t.rdyeere2t, t.rdyeero2t};
    for (f32 x : d) r.value(f, x, "DYE TABLE", "(F17.9)");
    r.write(f);
  }
  for (int k = 0; k < 3; ++k) {
    const Family fam = families(k);
    r.empty(3);
    r.line(kClassHeads[k]);
    r.empty(1);
    for (i32 n = 1; n <= fam.n; ++n) {
      Fmt f("(I5,12F17.9)");
      f << n;
      FArray<f32, 1>* const cols[7] = {fam.beg[v], fam.out[v],  fam.bmo[v], fam.end[v],
                                       fam.err[v], fam.rere[v], fam.rero[v]};
      for (auto* c : cols) r.value(f, (*c)(n), "CLASS TABLE", "(F17.9)");
      if (k == kSed) r.value(f, SEDFLUX2T(n), "SEDFLUX2T", "(F17.9)");
      if (k == kSnd) {
        r.value(f, SNDFLUX2T(n), "SNDFLUX2T", "(F17.9)");
        r.value(f, SBLOUT2T(n), "SBLOUT2T", "(F17.9)");
      }
      if (k == kTox) {
        r.value(f, TOXFLUXW2T(n), "TOXFLUXW2T", "(F17.9)");
        r.value(f, TOXFLUXB2T(n), "TOXFLUXB2T", "(F17.9)");
        r.value(f, TADFLUX2T(n), "TADFLUX2T", "(F17.9)");
      }
      r.write(f);
    }
  }
}

void volume_blocks(BalanceReport& r, const Totals& t) {
  const char* const total[8] = {" NEW TOTAL VOLUME (W_C+BED,WAT+SED) VOLUME BALANCE",
                                " _BEG_ = BEGINNING GLOBAL VOLUME",
                                " _OUT_ = NET VOLUME GOING OUT OF DOMAIN",
                                " _BMO_ = BEGINNING - OUT",
                                " _END_ = ENDING GLOBAL VOLUME",
                                " _ERR_ = END - BMO",
                                " _R_E_ = RELATIVE ERROR = ERR/END",
                                " _R_O_ = RELATIVE ERROR = ERR/OUT"};
  const char* const water[8] = {" NEW WATER VOLUME (W_COL,WATER+SED) VOLUME BALANCE",
                                " _BEG_ = BEGINNING GLOBAL W_COL VOLUME",
                                " _OUT_ = NET W_COL VOLUME GOING OUT OF DOMAIN",
                                " _BMO_ = BEGINNING - OUT",
                                " _END_ = ENDING GLOBAL W_COL VOLUME",
                                " _ERR_ = END - BMO",
                                " _R_E_ = RELATIVE ERROR = ERR/END",
                                " _R_O_ = RELATIVE ERROR = ERR/OUT"};
  const auto block = [&r](const char* const* notes, const char* head, const f32* vals,
                          const char* name) {
    for (int q = 0; q < 8; ++q) r.line(notes[q]);
    r.empty(3);
    r.line(head);
    r.empty(1);
    Fmt f("(5X,12F17.9)");
    for (int q = 0; q < 8; ++q) r.value(f, vals[q], name, "(F17.9)");
    r.write(f);
    r.empty(3);
  };
  const f32 tvals[8] = {VOLBEG2T,   VOLOUT,     t.volbmo2t, t.volend2t,
                        t.volerr2t, t.rverde2t, t.rverdo2t, t.volblout};
  block(total,
        "       VOLBEG2T         VOLOUT           VOLBMO2T "
        "       "
        " VOLEND2T         VOLERR2T         RVERDE2T"
        "         RVERDO2T       VOLBLOUT",
        tvals, "TOTAL VOLUME");
  const f32 wv[8] = {WVOLBEG2T,   WVOLOUT,     t.wvolbmo2t, t.e.vol,
                     t.wvolerr2t, t.rwverde2t, t.rwverdo2t, VOLMORPH2T};
  block(water,
        "       WVOLBEG2T        WVOLOUT          WVOLBMO2T "
        "       "
        " WVOLEND2T       WVOLERR2T        RWVERDE2T"
        "        RWVERDO2T        VOLMORPH2T",
        wv, "WATER VOLUME");
}

// Block 8: the raw accumulators per class; the bed-load terms added at the close are taken
// back out of the class out sums first.
void notes_block(BalanceReport& r) {
  r.line(" SEE NOTES IN BAL2T5 FOR INTERPRETATION OF FOLLOWING");
  r.empty(3);
  const auto note = [&r](const char* label, f32 v) {
    Fmt f("(A18,F15.7)");
    f << label;
    r.value(f, v, label, "(F15.7)");
    r.write(f);
  };
  for (i32 n = 1; n <= NSED; ++n) {
    r.empty(3);
    note("SEDBEG2T(NS)    = ", SEDBEG2T(n));
    note("SEDBEG2TB(NS)   = ", SEDBEG2TB(n));
    note("SEDBEG2TW(NS)   = ", SEDBEG2TW(n));
    note("SEDEND2T(NS)    = ", SEDEND2T(n));
    note("SEDEND2TB(NS)   = ", SEDEND2TB(n));
    note("SEDEND2TW(NS)   = ", SEDEND2TW(n));
    note("SEDOUT2T(NS)    = ", SEDOUT2T(n));
    note("SEDFLUX2T(NS)   = ", SEDFLUX2T(n));
  }
  for (i32 n = 1; n <= NSND; ++n) {
    SNDOUT2T(n) = SNDOUT2T(n) - SBLOUT2T(n);
    r.empty(3);
    note("SNDBEG2T(NS)    = ", SNDBEG2T(n));
    note("SNDBEG2TB(NS)   = ", SNDBEG2TB(n));
    note("SNDBEG2TW(NS)   = ", SNDBEG2TW(n));
    note("SNDEND2T(NS)    = ", SNDEND2T(n));
    note("SNDEND2TB(NS)   = ", SNDEND2TB(n));
    note("SNDEND2TW(NS)   = ", SNDEND2TW(n));
    note("SNDOUT2T(NS)    = ", SNDOUT2T(n));
    note("SNDFLUX2T(NS)   = ", SNDFLUX2T(n));
    note("SNDFBL2T(NS)    = ", SNDFBL2T(n));
    note("SBLOUT2T(NS)    = ", SBLOUT2T(n));
  }
  for (i32 n = 1; n <= NTOX; ++n) {
    TOXOUT2T(n) = TOXOUT2T(n) - TOXBLB2T(n);
    r.empty(3);
    note("TOXBEG2T(NT)    = ", TOXBEG2T(n));
    note("TOXBEG2TB(NT)   = ", TOXBEG2TB(n));
    note("TOXBEG2TW(NT)   = ", TOXBEG2TW(n));
    note("TOXEND2T(NT)    = ", TOXEND2T(n));
    note("TOXEND2TB(NT)   = ", TOXEND2TB(n));
    note("TOXEND2TW(NT)   = ", TOXEND2TW(n));
    note("TOXOUT2T(NT)    = ", TOXOUT2T(n));
    note("TOXFLUXW2T(NT)  = ", TOXFLUXW2T(n));
    note("TOXFLUXB2T(NT)  = ", TOXFLUXB2T(n));
    note("TOXFBL2T(NT)    = ", TOXFBL2T(n));
    note("TOXBLB2T(NT)    = ", TOXBLB2T(n));
    note("TADFLUX2T(NT)   = ", TADFLUX2T(n));
  }
}

// One line of relative errors per class (of variant v), after the report time; eleven values
// at most a line, each further line again led by an E10.2 field.
void error_line(BalanceReport& r, f32 time, int v) {
  Fmt f("(E10.2,10F14.6)");
  f << time;
  for (int k = 0; k < 3; ++k) {
    const Family fam = families(k);
    for (i32 n = 1; n <= fam.n; ++n) r.value(f, (*fam.rere[v])(n), "CLASS ERROR", "(F14.6)");
  }
  r.write(f);
}

}  // namespace

void BAL2T5() {
  Totals t;
  if (DYNSTEP_FLAG == 0) {
    t.time = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TIMEUNITSEC;
    BAL5COUNT += 1;
  } else {
    t.time = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
    BAL5COUNT += NSTEP_INCR;
  }
  if (BAL5COUNT < NAVGINT) return;
  interval_totals(t);

  // The five files are opened in their order; the first report of the run makes them afresh.
  const i32 first = BAL5FIRST;
  i32 flags[5] = {first, first, first, first, first};
  BalanceReport main("BAL2T.OUT", flags[0], kWideBal2t);
  BalanceReport stt("BAL2TERSTT.OUT", flags[1], kWideBal2tStt);
  BalanceReport stw("BAL2TERSTW.OUT", flags[2], kWideBal2tStw);
  BalanceReport stb("BAL2TERSTB.OUT", flags[3], kWideBal2tStb);
  BalanceReport vwt("BAL2TERVWT.OUT", flags[4], kWideBal2tVwt);
  BAL5FIRST = 0;
  summary_blocks(main, t);
  error_line(stt, t.time, 0);
  class_block(main, 0, t);
  error_line(stw, t.time, 1);
  class_block(main, 1, t);
  error_line(stb, t.time, 2);
  class_block(main, 2, t);
  {
    Fmt f("(E10.2,10F14.6)");
    f << t.time;
    vwt.value(f, t.rverde2t, "RVERDE2T", "(F14.6)");
    vwt.value(f, t.rwverde2t, "RWVERDE2T", "(F14.6)");
    vwt.value(f, t.rbverde2t, "RBVERDE2T", "(F14.6)");
    vwt.write(f);
  }
  volume_blocks(main, t);
  notes_block(main);
  main.close();
  stt.close();
  stw.close();
  stb.close();
  vwt.close();
  // The next step starts the next interval from the state this one ended with.
  BAL5COUNT = 0;
  BAL5OPEN = 0;
}

}  // namespace kova
