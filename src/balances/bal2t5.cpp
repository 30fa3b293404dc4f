// End stage of the two-time-level balance: counts the base steps of the interval and, when
// it is complete, sums what the domain holds at the end, forms start minus out, the errors
// and relative errors of water, salt, dye, energy, momentum and every class (water column,
// bed, both), and writes BAL2T.OUT and its four one-line companions.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

// One family of classes (cohesive, non-cohesive, toxic) and its arrays.
struct Family {
  i32 n;
  FArray<f32, 3>&conc, &bed;
  FArray<f64, 3>&conc_rem, &bed_rem;  // their remainders
  FArray<f32, 1>*beg[3], *out[3], *bmo[3], *end[3], *err[3], *rere[3], *rero[3];
  FArray<f64, 1>* begrem[3];  // the remainders of the start totals
};

Family families(int k) {
  if (k == 0)
    return {NSED,
            SED,
            SEDB,
            SEDREM,
            SEDBREM,
            {&SEDBEG2T, &SEDBEG2TW, &SEDBEG2TB},
            {&SEDOUT2T, &SEDOUT2TW, &SEDOUT2TB},
            {&SEDBMO2T, &SEDBMO2TW, &SEDBMO2TB},
            {&SEDEND2T, &SEDEND2TW, &SEDEND2TB},
            {&SEDERR2T, &SEDERR2TW, &SEDERR2TB},
            {&RSEDERE2T, &RSEDERE2TW, &RSEDERE2TB},
            {&RSEDERO2T, &RSEDERO2TW, &RSEDERO2TB},
            {&SEDBEG2TREM, &SEDBEG2TWREM, &SEDBEG2TBREM}};
  if (k == 1)
    return {NSND,
            SND,
            SNDB,
            SNDREM,
            SNDBREM,
            {&SNDBEG2T, &SNDBEG2TW, &SNDBEG2TB},
            {&SNDOUT2T, &SNDOUT2TW, &SNDOUT2TB},
            {&SNDBMO2T, &SNDBMO2TW, &SNDBMO2TB},
            {&SNDEND2T, &SNDEND2TW, &SNDEND2TB},
            {&SNDERR2T, &SNDERR2TW, &SNDERR2TB},
            {&RSNDERE2T, &RSNDERE2TW, &RSNDERE2TB},
            {&RSNDERO2T, &RSNDERO2TW, &RSNDERO2TB},
            {&SNDBEG2TREM, &SNDBEG2TWREM, &SNDBEG2TBREM}};
  return {NTOX,
          TOX,
          TOXB,
          TOXREM,
          TOXBREM,
          {&TOXBEG2T, &TOXBEG2TW, &TOXBEG2TB},
          {&TOXOUT2T, &TOXOUT2TW, &TOXOUT2TB},
          {&TOXBMO2T, &TOXBMO2TW, &TOXBMO2TB},
          {&TOXEND2T, &TOXEND2TW, &TOXEND2TB},
          {&TOXERR2T, &TOXERR2TW, &TOXERR2TB},
          {&RTOXERE2T, &RTOXERE2TW, &RTOXERE2TB},
          {&RTOXERO2T, &RTOXERO2TW, &RTOXERO2TB},
          {&TOXBEG2TREM, &TOXBEG2TWREM, &TOXBEG2TBREM}};
}

constexpr int kSed = 0, kSnd = 1, kTox = 2;

// The values the report prints, formed at the close of an interval.
struct Totals {
  f32 time = 0;
  i32 steps = 0;  // the base steps the interval covers
  Contents e;
  f32 amoend = 0, enebeg = 0, eneout = 0, eneend = 0;
  f32 out[6]{}, bmo[6]{}, err[6]{}, rere[6]{}, rero[6]{};
  f32 volend2t = 0, bvolend2t = 0, volbmo2t = 0, volerr2t = 0, wvolbmo2t = 0, wvolerr2t = 0;
  f32 bvolerr2t = 0, dyeerr2t = 0, rverde2t = 0, rverdo2t = 0, rwverde2t = 0, rwverdo2t = 0;
  f32 rbverde2t = 0, rdyeere2t = 0, rdyeero2t = 0, volblout = 0;
};

// What went out of class n of a family, in the three variants (column and bed, column, bed),
// from the sums and their remainders. A positive exchange term went from the bed into the water
// column; the bed load that left the domain is out of the bed and so of both.
void class_out(int k, i32 n, f64 out[3]) {
  if (k == kTox) {
    const f64 w = sums::toxfluxw2t(n).total(), b = sums::toxfluxb2t(n).total(),
              a = sums::tadflux2t(n).total(), o = sums::toxout2t(n).total();
    out[0] = o + sums::toxblb2t(n).total();
    out[1] = ((o - w) - b) - a;
    out[2] = ((w + b) + a) + sums::toxfbl2t(n).total();
  } else if (k == kSed) {
    const f64 o = sums::sedout2t(n).total(), f = sums::sedflux2t(n).total();
    out[0] = o;
    out[1] = o - f;
    out[2] = f;
  } else {
    const f64 o = sums::sndout2t(n).total(), f = sums::sndflux2t(n).total();
    out[0] = o + sums::sblout2t(n).total();
    out[1] = o - f;
    out[2] = f + sums::sndfbl2t(n).total();
  }
}

// The interval's totals in 8 bytes, kept in 4 where the state and the report hold them.
void interval_totals(Totals& t) {
  DYEEND2T = 0.0f;
  for (int k = 0; k < 3; ++k) {
    Family f = families(k);
    for (i32 n = 1; n <= f.n; ++n) (*f.end[0])(n) = (*f.end[1])(n) = (*f.end[2])(n) = 0.0f;
  }
  // What the domain holds, summed in 8 bytes as the next interval will start from it; the errors
  // take it and the totals and sums with their remainders.
  const Contents8 e = domain_sums(false);
  t.e = single(e);
  t.amoend = f32(std::sqrt(e.umo * e.umo + e.vmo * e.vmo));
  DYEEND2T = t.e.dye;
  const f64 bvol = bed_volume();
  const f64 volend2t = e.vol + bvol;
  t.bvolend2t = f32(bvol);
  t.volend2t = f32(volend2t);
  const f64 enebeg = ((sums::uuebeg().total() + sums::vvebeg().total()) + sums::ppebeg().total()) +
                     sums::bbebeg().total();
  const f64 eneout = ((sums::uueout().total() + sums::vveout().total()) + sums::ppeout().total()) +
                     sums::bbeout().total();
  const f64 eneend = ((e.uue + e.vve) + e.ppe) + e.bbe;
  t.enebeg = f32(enebeg);
  t.eneout = f32(eneout);
  t.eneend = f32(eneend);
  // The water column's volume gone out takes what the bed's motion gave it, so that the
  // water's row closes as its column does.
  const f64 wvolout = sums::wvolout().total(), volout = sums::volout().total();
  const f64 beg[6] = {sums::volbeg().total(), sums::salbeg().total(),
                      sums::dyebeg().total(), enebeg,
                      sums::umobeg().total(), sums::vmobeg().total()};
  const f64 out[6] = {wvolout, sums::balacc2().total(), sums::balacc1().total(), eneout, UMOOUT,
                      VMOOUT};
  const f64 end[6] = {e.vol, e.sal, e.dye, eneend, e.umo, e.vmo};
  for (int q = 0; q < 6; ++q) {
    const f64 bmo = beg[q] - out[q], err = end[q] - bmo;
    t.out[q] = f32(out[q]);
    t.bmo[q] = f32(bmo);
    t.err[q] = f32(err);
    // Relative errors; -9999 where the divisor is exactly zero.
    t.rere[q] = f32(ratio8(err, end[q], -9999.0));
    t.rero[q] = f32(ratio8(err, out[q], -9999.0));
  }
  const f64 volbmo2t = sums::volbeg2t().total() - volout;
  const f64 wvolbmo2t = sums::wvolbeg2t().total() - wvolout;
  const f64 volerr2t = volend2t - volbmo2t, wvolerr2t = e.vol - wvolbmo2t;
  const f64 bvolerr2t = bvol - (sums::bvolbeg2t().total() - sums::bvolout().total());
  const f64 dyeout2t = sums::dyeout2t().total();
  const f64 dyebmo2t = sums::dyebeg2t().total() - dyeout2t, dyeerr2t = e.dye - dyebmo2t;
  t.volbmo2t = f32(volbmo2t);
  t.wvolbmo2t = f32(wvolbmo2t);
  t.volerr2t = f32(volerr2t);
  t.wvolerr2t = f32(wvolerr2t);
  t.bvolerr2t = f32(bvolerr2t);
  DYEBMO2T = f32(dyebmo2t);
  t.dyeerr2t = f32(dyeerr2t);
  t.rverde2t = f32(ratio8(volerr2t, volend2t, -9999.0));
  t.rbverde2t = f32(ratio8(bvolerr2t, bvol, -9999.0));
  t.rwverde2t = f32(ratio8(wvolerr2t, e.vol, -9999.0));
  t.rdyeere2t = f32(ratio8(dyeerr2t, e.dye, -9999.0));
  t.rverdo2t = f32(ratio8(volerr2t, volout, -9999.0));
  t.rwverdo2t = f32(ratio8(wvolerr2t, wvolout, -9999.0));
  t.rdyeero2t = f32(ratio8(dyeerr2t, dyeout2t, -9999.0));
  // Every class in its three variants: the same sums as the interval's start.
  for (int k : {kSed, kSnd, kTox}) {
    Family f = families(k);
    for (i32 n = 1; n <= f.n; ++n) {
      const f64 w = class_column_mass(f.conc, f.conc_rem, n),
                b = class_bed_mass(f.bed, f.bed_rem, n);
      const f64 cend[3] = {w + b, w, b};
      f64 cout[3];
      class_out(k, n, cout);
      for (int v = 0; v < 3; ++v) {
        const f64 cbeg = exact(*f.beg[v], *f.begrem[v], n).total();
        const f64 bmo = cbeg - cout[v], err = cend[v] - bmo;
        const f64 mean = (cend[v] + cbeg) * 0.5;
        (*f.end[v])(n) = f32(cend[v]);
        (*f.bmo[v])(n) = f32(bmo);
        (*f.err[v])(n) = f32(err);
        (*f.rere[v])(n) = f32(ratio8(err, mean, -9999.0));
        (*f.rero[v])(n) = f32(ratio8(err, cout[v], -9999.0));
        // The parts of what went out; the total's own sum keeps what the stages booked.
        if (v > 0) (*f.out[v])(n) = f32(cout[v]);
      }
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
          << t.steps << t.time);
  if (dye_decays()) r.line(kDyeDecayNote);
  r.empty(2);
  const f32 rows[7][7] = {{VOLBEG, SALBEG, DYEBEG, t.enebeg, UMOBEG, VMOBEG, AMOBEG},
                          {t.out[0], t.out[1], t.out[2], t.out[3], t.out[4], t.out[5]},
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
      // Column and bed together: what the stages booked and the bed load that left.
      f64 out[3];
      class_out(k, n, out);
      const f32 cols[7] = {(*fam.beg[v])(n), v == 0 ? f32(out[0]) : (*fam.out[v])(n),
                           (*fam.bmo[v])(n), (*fam.end[v])(n),
                           (*fam.err[v])(n), (*fam.rere[v])(n),
                           (*fam.rero[v])(n)};
      for (f32 c : cols) r.value(f, c, "CLASS TABLE", "(F17.9)");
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

// Block 8: the raw accumulators per class, the out sums as the stages booked them (without the
// bed load that left, which the tables above add).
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

// The report time: the step's time in the time unit.
f32 report_time() {
  if (DYNSTEP_FLAG == 0) return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TIMEUNITSEC;
  return static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
}

// Closes the interval of `steps` base steps: its totals, the five files, and the next step
// starts the next interval from the state this one ended with.
void close_interval(i32 steps) {
  Totals t;
  t.time = report_time();
  t.steps = steps;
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
  BAL5COUNT = 0;
  BAL5OPEN = 0;
}

}  // namespace

void BAL2T5() {
  BAL5COUNT += DYNSTEP_FLAG == 0 ? 1 : NSTEP_INCR;
  if (BAL5COUNT < NAVGINT) return;
  close_interval(NAVGINT);
}

void bal2t_close_at_run_end() {
  // The steps the loop ran after the last whole interval make a last, shorter one.
  if (BAL5OPEN == 0 || BAL5COUNT < 1) return;
  close_interval(BAL5COUNT);
}

}  // namespace kova
