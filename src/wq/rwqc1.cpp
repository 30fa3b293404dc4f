// The water-quality control file wq3dwc.inp, read once at start-up card by card in order (the
// card ids are not looked at), in either of its two layouts: the comment layout, whose first
// character is "#" and whose comment lines ("#", "C", "c" in column 1) stand between the
// cards, or the fixed layout with a set number of heading lines before each card. Everything
// read is echoed to #output/WQ3D.OUT. Besides the constants of the kinetics it builds the
// temperature tables, the boundary, initial, load and zone tables, and reads the side files
// macalgmp.inp, kinetics.inp, wqwcmap.inp and wqbenmap.inp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "input/card.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"
#include "wq/wq_reader.hpp"

namespace kova {

namespace {

// General constituent number of water-quality constituent nw in the shared tables.
i32 general(i32 nw) { return 4 + NTOX + NSED + NSND + nw; }

// Tests the indices against the grid before anything is looked up with them. The callers write
// !on_grid(i, j) || !water(i, j), so that the second test, which reads IJCT(i, j), is not reached
// with an index outside 1..IC or 1..JC. Keep that order in new checks.
bool on_grid(i32 i, i32 j) { return i >= 1 && i <= IC && j >= 1 && j <= JC; }
// Takes the cell types 1 to 8 as water and refuses 0 and 9 or more. It does not test i and j
// itself, so it needs on_grid first. LIJ is asked for a cell number after both tests have passed.
bool water(i32 i, i32 j) { return IJCT(i, j) >= 1 && IJCT(i, j) <= 8; }
// Looks at the first four characters and takes them in capitals or in small letters, not mixed:
// "NONE.INP" counts as none, "None" does not. An empty name does not count as none either, so card
// C51 refuses a blank line for a file whose switch is off.
bool is_none(std::string_view s) { return s.substr(0, 4) == "NONE" || s.substr(0, 4) == "none"; }

using wq::pad;
using wq::Vals;
using wq::WqReader;

// The values of the control file that only feed the temperature tables.
struct TableConstants {
  // Lower (1) and upper (2) edge of the optimum window of growth, in degrees Celsius; the growth
  // factor is 1 between them. The c, d, g and db pairs feed WQTTAB13, 12, 11 and 09 through
  // window().
  f32 tmc1 = 0, tmc2 = 0, tmd1 = 0, tmd2 = 0, tmg1 = 0, tmg2 = 0, tmdb1 = 0, tmdb2 = 0;
  // Strength of the fall-off below (1) and above (2) the window of the same letter. The cards
  // refuse negative values, since the factor is exp(-K d^2).
  f32 ktg1c = 0, ktg2c = 0, ktg1d = 0, ktg2d = 0, ktg1g = 0, ktg2g = 0, ktdb1 = 0, ktdb2 = 0;
  // Reference temperatures and exponents of metabolism, used as exp(K (T - Tref)), which is 1 at
  // the reference. The macroalgae's trm is used with macroalgae modelled, together with the shared
  // KTBM.
  f32 trc = 0, trd = 0, trm = 0, ktbc = 0, ktbd = 0, ktbg = 0;
  f32 trhdr = 0, trmnl = 0, kthdr = 0, ktmnl = 0;
  // Nitrification has one optimum temperature instead of a window: knit1 holds at and below tnit,
  // knit2 above it.
  f32 tnit = 0, knit1 = 0, knit2 = 0;
  f32 ksua = 0, trsua = 0, ktsua = 0;
  f32 trcod = 0, ktcod = 0;
  f32 tamanoxrel = 0, trtam = 0, kttam = 0;
};

// A value the pre-scan sized an array from must read the same here.
void same_as_scan(WqReader& f, const char* what, i32 scanned, i32 read) {
  if (scanned != read)
    f.stop(std::string(what) + " = " + std::to_string(read) + " DIFFERS FROM " +
           std::to_string(scanned) + " READ BY THE PRE-SCAN");
}

// Concentrations or loads of the constituents first .. last (c[nw]) cannot be negative: the
// name of the value is what plus the constituent. Called after the record that holds them, so the
// stop quotes the line they stand on.
void refuse_negative_constituents(const WqReader& f, const std::string& what, const f32* c,
                                  i32 first, i32 last) {
  // c is indexed by the constituent number itself, so its element 0 is not looked at and the array
  // needs last + 1 elements. The loop also ends at NWQCONST and at 22: a call for 14 to 22 with
  // NWQCONST = 21 tests 14 to 21.
  for (i32 nw = first; nw <= last && nw <= NWQCONST && nw <= 22; ++nw)
    wq::refuse_negative(f, what + " " + std::to_string(nw) + " (" + wq_constituent_name(nw) + ")",
                        c[nw]);
}

// A metabolism split gives a pool's metabolised mass to its forms: one that misses 1 by more
// than 1e-3 (the sum of the values read) makes or loses mass at every step and is refused,
// naming the element, the constituent and the sum; one within 1e-3 is made exactly 1. The
// bound leaves room for shares written with three or four decimals.
constexpr f64 kMetabolismSplitWithin = 1.0e-3;

// The shares of a split read on an earlier card (the first `count` of the split, at `at`) and on
// the card being read (the rest): the stop names the card of each share that is not 0, or both
// cards when every share is 0.
struct EarlierShares {
  // Where the earlier card was read. It has to be taken with f.here() right after that card's
  // read, before the reader moves on to the next card.
  WqReader::Place at;
  // How many leading entries of the list given to metabolism_split came from the earlier card. The
  // list must therefore name the earlier card's shares first.
  int count = 0;
};

// Sums the shares, stops if the sum is off, and otherwise corrects the shares in place, which is
// why they come as pointers to the shared values. Call it after the read of the card that
// completes the split. Signs are not looked at here: 1.2 and -0.2 add up to 1 and pass, so the
// callers refuse negative shares themselves.
void metabolism_split(WqReader& f, const char* element, const char* constituent,
                      std::initializer_list<f32*> v, const char* names,
                      const EarlierShares* earlier = nullptr) {
  // The sum is formed in double precision, so that adding the shares brings in no single-precision
  // rounding of its own next to the 1e-3 bound.
  f64 s = 0.0;
  for (f32* x : v) s += static_cast<f64>(*x);
  // A millionth of slack keeps a sum written as 0.999 or 1.001 on the taken side.
  if (!(std::fabs(s - 1.0) <= kMetabolismSplitWithin * (1.0 + 1.0e-6))) {
    // The test above is written as "not within the bound", so a sum that is not a number ends up
    // here too instead of passing.
    const std::string what = "THE " + std::string(element) + " METABOLISM SPLIT OF " + constituent +
                             " " + names + " = " + wq::list_value(static_cast<f32>(s)) +
                             " MISSES 1 BY MORE THAN 1E-3";
    if (earlier == nullptr) f.stop(what);
    bool before = false, here = false;
    int n = 0;
    // The first earlier->count shares set before, the rest set here, and a share of 0 sets
    // neither. With count 2 and the shares 0.4, 0.4, 0, 0 only before becomes true, and the stop
    // quotes the earlier card alone; 0.3, 0.3, 0.2, 0.1 sets both and falls through to the stop
    // that quotes both cards.
    for (f32* x : v) (n++ < earlier->count ? before : here) |= *x != 0.0f;
    if (before && !here) f.stop_at({earlier->at}, what);
    if (here && !before) f.stop(what);
    f.stop_at({earlier->at, f.here()}, what);
  }
  // The same widened bound as in the test above, so a sum that was just accepted is not measured
  // against a tighter one here.
  wq::take_as_one(v, kMetabolismSplitWithin * (1.0 + 1.0e-6));
}

// Shares of one mass among its pools, each 0 to 1, by name.
void refuse_outside_shares(const WqReader& f,
                           std::initializer_list<std::pair<const char*, f32>> v) {
  for (const auto& [name, x] : v) wq::refuse_outside_share(f, name, x);
}

// The highest reaeration formula the chosen kinetics option knows.
i32 last_reaeration_formula() { return IWQKINOPT <= 1 ? 5 : 4; }

// Serves card C03 and the zone records of kinetics.inp: f is the reader of whichever file holds
// the value. IWQKINOPT must have been read from card C02 before. Formula 5 passes with option 0 or
// 1 and is refused with options 2 to 4.
void check_reaeration(WqReader& f, i32 ka) {
  if (ka < 0 || ka > last_reaeration_formula())
    f.stop("IWQKA = " + std::to_string(ka) + " IS NOT A REAERATION FORMULA OF KINETICS OPTION " +
           std::to_string(IWQKINOPT) + " (0 TO " + std::to_string(last_reaeration_formula()) + ")");
}

// The options of card C03, each held to its values where the card was read; c02 is where
// card C02 was read, with the kinetic step dtwq_seconds [s].
void card_c03_options(WqReader& f, const WqReader::Place& c02, f32 dtwq_seconds) {
  // The step in use is DTWQ; IWQDT is read and echoed as the same step in steps of DT. Nothing
  // reads it, so a count that gives another step (0 included, which files that give their step
  // by DTWQ alone hold) is only said.
  const f64 by_count = static_cast<f64>(DT) * IWQDT, by_dtwq = dtwq_seconds;
  // Both sides are seconds and the bound is relative to the larger of them. With DT = 10 and DTWQ
  // = 60, IWQDT = 6 gives 60 and says nothing, while IWQDT = 0 gives a difference of 60 against a
  // bound of 0.00006 and is logged. The run goes on either way.
  if (std::fabs(by_count - by_dtwq) > 1.0e-6 * std::max(by_count, std::fabs(by_dtwq)))
    log_warning(" WQ3DWC.INP CARD C03: IWQDT = " + std::to_string(IWQDT) +
                " STEPS OF DT =" + list_text(DT) + " S ARE NOT DTWQ =" + list_text(dtwq_seconds) +
                " S OF CARD C02 VALUE 12: THE KINETIC STEP IS DTWQ");
  // The texts stand in the order of the option numbers, starting at 0, so the place of a text in
  // the list is the value it describes. An added option needs its text at the matching place.
  wq::refuse_outside_options(f, "IWQBEN", IWQBEN,
                             {"THE CONSTANT FLUXES OF CARD C46", "THE DIAGENESIS BED OF WQ3DSD.INP",
                              "THE BENTHIC-FLUX FILE"},
                             "** ERROR!!! INVALID IWQBEN VALUE **: ");
  wq::refuse_outside_options(f, "IWQVELLIM", IWQVELLIM,
                             {"NO VELOCITY LIMIT OF MACROALGAE GROWTH", "MICHAELIS-MENTEN",
                              "THE FIVE-PARAMETER LOGISTIC"});
  if (IWQSRP == 2 && ISTRAN(GRP_SED) != 1)
    f.stop(
        "ERROR! INCOMPATIBLE ISTRAN(6)/IWQSRP: IWQSRP = 2 SORBS PHOSPHATE AND SILICA ON THE "
        "COHESIVE SEDIMENT, WHICH IS NOT TRANSPORTED (ISTRAN(6), CARD C6 ROW 6 OF KOVA.INP)");
  // Option 0 is the reduced oxygen model: DOC, ammonium and oxygen react and every other
  // constituent is off. It settles nothing onto a diagenesis bed, and of the bed's fluxes it
  // could take the ammonium and the oxygen only: the bed would book its nitrate, phosphate and
  // silica out of its pools into constituents that are not there. Its sediment oxygen demand
  // comes from the constant fluxes or the benthic-flux file.
  if (IWQKINOPT == 0 && IWQBEN == 1)
    f.stop_at(
        {c02, f.here()},
        "KINETICS OPTION KINOPT = 0 (CARD C02 VALUE 1) TAKES NO DIAGENESIS BED (IWQBEN = 1, "
        "CARD C03 VALUE 3): OPTION 0 KEEPS ONLY DOC, NH4 AND DO, SETTLES NOTHING ONTO THE BED "
        "AND HAS NO NITRATE, PHOSPHATE OR SILICA TO TAKE THE BED'S FLUXES, SO THE BED WOULD "
        "LOSE ITS NITROGEN, PHOSPHORUS AND SILICA. SET IWQBEN TO 0 (THE CONSTANT FLUXES OF "
        "CARD C46) OR 2 (THE BENTHIC-FLUX FILE) FOR THE SEDIMENT OXYGEN DEMAND OF OPTION 0, "
        "OR KINOPT TO 1, 2, 3 OR 4 FOR THE BED");
}

// ---------------------------------------------------------------- C01 to C06
void cards_c01_c06(WqReader& f) {
  // The functions of this group must run first: they set the option switches, the number of
  // constituents and the time step on which the reads and checks of the later cards depend. C01
  // itself holds no values, just text that is echoed.
  f.set_card("C01");
  for (int n = 0; n < 3; ++n) f.echo_text();
  f.blank();
  f.comments();
  f.echo_text();
  f.blank();

  f.set_card("C02");
  f.sep();
  // The values go straight into the shared state, so the checks that follow have to come before
  // NWQCONST, NWQTEMP or WQC2V7 serves as a loop limit or an index.
  f.read(Vals()(IWQKINOPT)(
      NWQCONST)(NWQZ)(NWQPS)(NWQTEMP)(NWQTS)(WQC2V7)(WQC2V8)(NWQBEN)(WQC2V10)(WQC2V11)(DTWQ)(IRPEM));
  // The place is kept because a conflict between KINOPT on this card and IWQBEN on card C03 can be
  // seen only after C03 is read, and its stop quotes both. DTWQ is still in seconds here; it is
  // turned into days after card C05.
  const WqReader::Place c02 = f.here();
  const f32 dtwq_seconds = DTWQ;
  if (IWQKINOPT < 0 || IWQKINOPT > 4) f.stop("BAD KINETICS OPTION");
  // Constituent 22 is the carbon dioxide: with 21 it is absent, and the echoes print it on a line
  // of its own because their formats hold 21 values.
  if (NWQCONST != 21 && NWQCONST != 22)
    f.stop("NWQCONST = " + std::to_string(NWQCONST) + " IS NEITHER 21 NOR 22");
  same_as_scan(f, "NWQCONST", WQSCANNWQCONST, NWQCONST);
  same_as_scan(f, "NWQZ", WQSCANNWQZ, NWQZ);
  same_as_scan(f, "NWQPS", WQSCANNWQPS, NWQPS);
  same_as_scan(f, "NWQTEMP", WQSCANNWQTEMP, NWQTEMP);
  same_as_scan(f, "NWQTS", WQSCANNWQTS, NWQTS);
  same_as_scan(f, "NWQBEN", WQSCANNWQBEN, NWQBEN);
  // The plants are read with IRPEM above 0 and stepped with IRPEM = 1.
  wq::refuse_outside_switch(f, "IRPEM", IRPEM);
  // The plants take phosphate and nitrate and give organic carbon, nitrogen and phosphorus to
  // constituents that option 0, which keeps DOC, ammonium and oxygen only, does not hold.
  if (IWQKINOPT == 0 && IRPEM == 1)
    f.stop(
        "KINETICS OPTION KINOPT = 0 (CARD C02 VALUE 1) TAKES NO ROOTED PLANTS (IRPEM = 1, CARD "
        "C02 VALUE 13): OPTION 0 KEEPS ONLY DOC, NH4 AND DO, AND THE PLANTS WOULD TAKE AND GIVE "
        "PHOSPHATE, NITRATE AND ORGANIC NITROGEN AND PHOSPHORUS THAT ARE NOT THERE, SO THEY "
        "WOULD LOSE AND MAKE NITROGEN AND PHOSPHORUS. SET IRPEM TO 0, OR KINOPT TO 1, 2, 3 OR 4 "
        "FOR THE PLANTS");
  // The kinetics look a temperature up in the tables, limited to 1..NWQTEMP.
  if (NWQTEMP < 1)
    f.stop("NWQTEMP = " + std::to_string(NWQTEMP) + " LEAVES THE TEMPERATURE TABLES EMPTY");
  // WQC2V7 is the last constituent number with a switch in the time-series table of card C06,
  // where it limits the reads into sw and the echo. It therefore has to stay within the
  // constituents.
  if (WQC2V7 < 0 || WQC2V7 > NWQCONST)
    f.stop("WQC2V7 = " + std::to_string(WQC2V7) +
           " IS NOT 0 TO NWQCONST = " + std::to_string(NWQCONST));
  f.sep();
  {
    // The list is built to NWQCONST values, so its length follows the count that has just been
    // checked.
    Vals v;
    for (i32 n = 1; n <= NWQCONST; ++n) v(IWQACT(n));
    f.read(v);
  }
  // The transport moves a constituent whose switch is not 0, the outputs list one whose switch
  // is 1.
  for (i32 n = 1; n <= NWQCONST; ++n)
    wq::refuse_outside_switch(
        f, "IWQACT(" + std::to_string(n) + ") (VALUE " + std::to_string(n) + " OF THE SECOND LINE)",
        IWQACT(n));
  if (IWQKINOPT == 0) {
    // Option 0 replaces whatever switches the card holds: everything is cleared first and then 6
    // (DOC), 14 (NH4) and 19 (DO) are set. This comes after the switch test, so a value other than
    // 0 or 1 is refused with this option as well.
    for (i32 n = 1; n <= NWQCONST; ++n) IWQACT(n) = 0;
    IWQACT(6) = IWQACT(14) = IWQACT(19) = 1;
  }

  f.set_card("C03");
  f.sep();
  f.read(Vals()(IWQDT)(WQC3V2)(IWQBEN)(IWQSIL)(IWQFCBSW)(IWQSRP)(IWQSALTOX)(IWQKA(1))(IWQVELLIM));
  check_reaeration(f, IWQKA(1));
  wq::refuse_outside_switches(
      f, {{"IWQSIL", IWQSIL}, {"IWQFCBSW", IWQFCBSW}, {"IWQSALTOX", IWQSALTOX}});
  card_c03_options(f, c02, dtwq_seconds);

  f.set_card("C04");
  f.sep();
  {
    // Read without the usual f.read and echoed by hand further down, since MACALGIDX changes its
    // meaning in between: the echo shows the constituent number it has become, not the switch that
    // stood on the card.
    ListRead r = f.in.read();
    r >> IWQZ >> IWQNC >> IWQORST >> WQC4V4 >> WQC4V5 >> WQC4V6 >> WQC4V7 >> MACALGIDX;
    f.check(r);
  }
  // The pre-scan holds the raw switch, so the comparison must come before MACALGIDX is replaced.
  // After that it is the macroalgae's place behind the constituents, 22 with NWQCONST = 21 and 23
  // with 22, or 0 without macroalgae.
  same_as_scan(f, "MACALGIDX", WQSCANMACALG, MACALGIDX);
  wq::refuse_outside_switches(f, {{"IWQNC", IWQNC}, {"IWQORST", IWQORST}});
  // A switch at or below 0 means no macroalgae: stored as 0, since later steps test for 0.
  MACALGIDX = MACALGIDX > 0 ? NWQCONST + 1 : 0;
  f.echo(Vals()(IWQZ)(IWQNC)(IWQORST)(WQC4V4)(WQC4V5)(WQC4V6)(WQC4V7)(MACALGIDX));
  if (IWQZ > NWQZ)
    f.stop("ERROR!! IWQZ SHOULD BE <= NWQZ: IWQZ = " + std::to_string(IWQZ) +
           " ZONES, NWQZ = " + std::to_string(NWQZ) + " (CARD C02 VALUE 3)");
  // The water cells are numbered 2 to LA, hence LA - 1 of them. The product has to match exactly,
  // with no tolerance: 40 x 25 fits LA = 1001.
  if (IWQKINOPT == 4 && WQC4V4 * WQC4V5 != static_cast<f32>(LA - 1))
    f.stop("WQC4V4 x WQC4V5 =" + list_text(WQC4V4 * WQC4V5) +
           " MUST EQUAL THE LA - 1 = " + std::to_string(LA - 1) + " WATER CELLS OF OPTION 4");
  if (IWQKINOPT >= 2) {
    // A value of 0 or less asks for no output and is let through. The product is formed in 64 bits
    // so that a large value cannot overflow before it is halved. A value of 1 with NSTEPSPERIOD =
    // 1 comes out below one step and stops the run.
    for (auto [name, v] : {std::pair{"WQC4V6", WQC4V6}, std::pair{"WQC4V7", WQC4V7}})
      if (v > 0 && (static_cast<std::int64_t>(v) * NSTEPSPERIOD) / 2 < 1)
        f.stop(std::string(name) + " = " + std::to_string(v) +
               " GIVES AN OUTPUT PERIOD BELOW ONE STEP: NOTHING WOULD BE WRITTEN");
  }

  f.set_card("C05");
  f.sep();
  // Hours, as on the card. Only the step count NDIURDO made from it below is kept.
  f32 diurdohrs = 0;
  f.read(
      Vals()(IWQICI)(IWQAGR)(IWQSTL)(IWQSOLAR)(IWQPSOPT)(IWQNPL)(DOCOMPSW)(diurdohrs)(IWQKINFILE));
  same_as_scan(f, "IWQPSOPT", WQSCANIWQPSOPT, IWQPSOPT);
  wq::refuse_outside_switches(
      f, {{"IWQAGR", IWQAGR}, {"IWQSTL", IWQSTL}, {"IWQNPL", IWQNPL}, {"IWQKINFILE", IWQKINFILE}});
  wq::refuse_outside_options(f, "IWQICI", IWQICI,
                             {"THE CONSTANT VALUES OF CARD C43", "THE INITIAL-CONDITION FILE",
                              "THE WATER-COLUMN RESTART WQWCRST.INP"});
  wq::refuse_outside_options(
      f, "IWQSOLAR", IWQSOLAR,
      {"THE CONSTANT RADIATION AND DAY LENGTH OF CARD C09", "THE DAILY FILE SUNDAY.INP",
       "ATMOSPHERIC SERIES 1, ITS DAILY MEAN FOR THE OPTIMUM AND ITS CELL VALUES FOR THE LIGHT",
       "ATMOSPHERIC SERIES 1, ITS DAILY MEAN AND DAYLIGHT FRACTION"});
  wq::refuse_outside_options(f, "IWQPSOPT", IWQPSOPT,
                             {"THE CONSTANT LOADS OF CARD C48", "THE POINT-SOURCE LOAD FILE",
                              "THE CONCENTRATION SERIES OF THE VOLUME SOURCES"});
  // The upper bound is tested apart to give the reason in its own message; what the next call
  // still has to refuse is a value below 0.
  if (DOCOMPSW > 2)
    f.stop("DOCOMPSW = " + std::to_string(DOCOMPSW) + " IS ABOVE 2: NO OUTPUT HAS THAT HEADER");
  wq::refuse_outside_switch(f, "DOCOMPSW", DOCOMPSW, 2);
  // Hours to steps of DT: 1 hour with DT = 60 s gives 60. The result is tested before it is turned
  // into an integer, because converting a float that is infinite, not a number or too large for 32
  // bits is undefined in C++; 2.0e9 lies just below the largest i32, 2147483647.
  const f32 steps = diurdohrs * 3600.0f / DT;
  if (!std::isfinite(steps) || std::fabs(steps) > 2.0e9f)
    f.stop("DIURDOHRS =" + list_text(diurdohrs) + " GIVES NO STEP COUNT");
  NDIURDO = static_cast<i32>(std::round(steps));
  // Tested after rounding, since a short interval can round to nothing: 0.01 hour with DT = 100 s
  // is 0.36 step and becomes 0. With the output off the interval may be 0.
  if (DOCOMPSW > 0 && NDIURDO < 1)
    f.stop("NDIURDO = " + std::to_string(NDIURDO) +
           " STEPS: THE DIURNAL OUTPUT INTERVAL MUST BE AT LEAST ONE STEP");
  f.ai(": FREQUENCY OF DIURNAL DO OUTPUT (IN DT UNIT) =", NDIURDO);
  f.ai("* IWQDT (DTWQ(D) = DT(S)*IWQDT/86400)        = ", IWQDT);
  // From here on DTWQ is in days, to go with the rates per day: 3600 s becomes 0.0417. Code that
  // needs seconds must run before this line or use a copy. DTWQHALF is needed by
  // temperature_tables for the bacteria's die-off, so this must happen before the tables are
  // built.
  DTWQ = DTWQ / 86400.0f;
  DTDAYS = DT / 86400.0f;
  DTWQACT = DTWQ;
  DTWQHALF = 0.5f * DTWQ;

  f.a50("* FULL VERSION WITH 21 VARIABLES IS ACTIVATED     ");
  if (IWQBEN == 0)
    f.a50("* SPATIALLY/TEMPORALLY CONSTANT BF IS SPECIFIED   ");
  else if (IWQBEN == 1)
    f.a50("* SEDIMENT PROCESS MODEL IS ACTIVATED             ");
  else
    f.a50("* SPATIALLY AND/OR TEMPORALLY-VARYING BF SPECIFIED");
  f.a50(IWQSIL == 1 ? "* SILICA STATE VARIABLES (SU & SA) ARE MODELED    "
                    : "* NO SILICA (SU & SU) LIMITATION                  ");
  f.a50(IWQFCBSW == 1 ? "* FCB (FECAL COLIFORM BACTERIA) IS MODELED        "
                      : "* FCB (FECAL COLIFORM BACTERIA) IS NOT MODELED    ");
  if (IWQSRP == 1) {
    f.a50("* TAM IS USED FOR SORPTION OF PO4T/SA: MODEL TAM  ");
  } else if (IWQSRP == 2) {
    f.a50("* TSS IS USED FOR SORPTION OF PO4T/SA: MODEL TSS  ");
  } else {
    f.a50("* NO SORPTION OF PO4T/SA: MAY MODEL TSS & NO TAM  ");
  }
  f.a50(IWQSALTOX == 1 ? "* SALINITY TOXICITY IS APPLIED TO CYANOBACTERIA   "
                       : "* NO SALINITY TOXICITY: SALTWATER CYANOBACTERIA   ");
  switch (IWQKA(1)) {
    case 0:
      f.a50("* USER-SPECIFIED CONSTANT REAERATION SET TO WQKRO ");
      f.a50("*   REAERATION DUE TO WIND SET TO ZERO            ");
      break;
    case 1:
      f.a50("* USER-SPECIFIED CONSTANT REAERATION SET TO WQKRO ");
      f.a50("*   REAERATION DUE TO WIND ADDED TO WQKRO         ");
      break;
    case 2:
      f.a50("* OCONNOR-DOBBINS REAERATION FORMULA IS USED      ");
      break;
    case 3:
      f.a50("* OWENS & GIBBS (1964) REAERATION FORMULA IS USED ");
      break;
    case 4:
      f.a50("* MODIFIED OWENS & GIBBS REAERATION IS USED       ");
      break;
    default:
      break;
  }
  if (IWQVELLIM == 0)
    f.a50("* MACROALGAE GROWTH IS NOT LIMITED BY VELOCITY    ");
  else if (IWQVELLIM == 1)
    f.a50("* MACROALGAE VELOCITY LIMIT, MICHAELIS-MENTON EQU.");
  else if (IWQVELLIM == 2)
    f.a50("*MACROALGAE VEL. LIMIT, 5-PARAM LOGISTIC FUNCTION");
  f.ai("* # OF ZONES FOR SPATIALLY VARYING PARAMETERS =", IWQZ);
  f.a50(IWQNC == 1 ? "* WRITE NEGATIVE CONC. INFORMATION TO NEG-CONC.LOG"
                   : "* NO WRTING OF NEGATIVE CONCENTRATION INFORMATION ");
  f.a50(IWQORST == 1 ? "* WRITE SPATIAL DISTRIBUTIONS TO IWQORST          "
                     : "* NO WRITING TO IWQORST                           ");
  f.blank();
  if (IWQICI == 1)
    f.a50("* SPATIALLY/TEMPORALLY-VARYING ICS FROM INWQICI   ");
  else if (IWQICI == 2)
    f.a50("* SPATIALLY/TEMPORALLY-VARYING ICS FROM INWQRST   ");
  else
    f.a50("* SPATIALLY/TEMPORALLY CONSTANT INITIAL CONDITIONS");
  f.a50(IWQAGR == 1 ? "* SPATIALLY A/O TEMPORALLY-VARYING ALGAL KINETICS "
                    : "* SPATIALLY/TEMPORALLY CONSTANT ALGAL KINETICS    ");
  f.a50(IWQSTL == 1 ? "* SPATIALLY AND/OR TEMPORALLY-VARYING SETTLING VEL"
                    : "* SPATIALLY/TEMPORALLY CONSTANT SETTLING VELOCITY ");
  f.a50(IWQSOLAR < 1 ? "* TEMPORALLY CONSTANT IO & FD                     "
                     : "* TEMPORALLY-VARYING IO & FD                      ");
  f.a50(IWQNPL == 1 ? "* SPATIALLY AND/OR TEMPORALLY-VARYING NPS INPUT   "
                    : "* SPATIALLY/TEMPORALLY CONSTANT NPS INPUT         ");
  f.a50(IWQKINFILE == 1 ? "* SPATIALLY VARYING KINETICS FROM KINETICS.INP    "
                        : "* FILE KINETICS.INP NOT USED                      ");
  f.blank();

  f.set_card("C06");
  f.sep();
  f.read(Vals()(IWQTS)(WQTSBEG)(WQTSEND)(WQTSINTV)(ISWQAVG)(ISWQMIN)(ISWQMAX)(ISCOMP));
  same_as_scan(f, "IWQTS", WQSCANIWQTS, IWQTS);
  for (auto [name, v] : {std::pair{"ISWQAVG", ISWQAVG}, std::pair{"ISWQMIN", ISWQMIN},
                         std::pair{"ISWQMAX", ISWQMAX}, std::pair{"ISCOMP", ISCOMP}})
    if (v > 2)
      f.stop(std::string(name) + " = " + std::to_string(v) +
             " IS ABOVE 2: THE BINARY WRITER HAS NO HEADER FOR IT");
    else
      wq::refuse_outside_switch(f, name, v, 2);
  // INITBIN3 follows WQZERO3 and both run while the card is being read, before the time-series
  // table, so they see the output switches but not yet the locations.
  if (ISCOMP > 0) {
    WQZERO3();
    INITBIN3();
  }
  // The count on the card is kept apart because IWQTS may be cut to NWQTS just below. Too many
  // locations are reported in the echo and do not stop the run, but the file still holds nrecords
  // entries that have to be read.
  const i32 nrecords = IWQTS;
  if (IWQTS > NWQTS) {
    f.a50("** IWQTS SHOULD BE <= NWQTS **                    ");
    IWQTS = NWQTS;
  }
  f.write(Fmt("(3(A26,F10.4,A5,/),5(A26,I8,A10,/))")
          << "* TIME-SERIES OUTPUT FROM " << WQTSBEG << " DAY "
          << "                       TO " << WQTSEND << " DAY "
          << "                    EVERY " << WQTSINTV << " HOUR"
          << "                       AT " << IWQTS << " LOCATIONS"
          << " BIN FILE SWITCH ISWQAVG =" << ISWQAVG << " (0=OFF)  "
          << " BIN FILE SWITCH ISWQMIN =" << ISWQMIN << " (0=OFF)  "
          << " BIN FILE SWITCH ISWQMAX =" << ISWQMAX << " (0=OFF)  "
          << " BIN FILE SWITCH ISCOMP  =" << ISCOMP << " (0=OFF)  ");
  f.blank();
  f.sep();
  // Both heading lines are taken from the file even when the table is empty, so that card C07
  // starts at its own line; they are echoed only above a table.
  const std::string head1 = f.text79();
  const std::string head2 = f.text79();
  if (nrecords > 0) {
    f.a50(": ICWQTS(I)=1, TIME-SERIES OUTPUT FOR VARIABLE I  ");
    f.a50(": ICWQTS(I)\\=1, NO TIME-SERIES OUTPUT FOR VAR. I  ");
    f.blank();
    f.line(head1);
    f.line(head2);
  }
  // Every record is read and checked, also those beyond NWQTS that are not kept, so that the
  // cards after the table are read from their own lines.
  std::vector<i32> sw(static_cast<std::size_t>(NWQCONSTDIM) + 2, 0);
  for (i32 m = 1; m <= nrecords; ++m) {
    i32 i = 0, j = 0;
    // The writer lists a constituent whose switch is 1; a switch is 0 or 1.
    const auto switches = [&](i32 first, i32 last, i32 value) {
      for (i32 n = first; n <= last; ++n)
        wq::refuse_outside_switch(f,
                                  "LOCATION " + std::to_string(m) + ": THE TIME-SERIES SWITCH OF " +
                                      (n == MACALGIDX ? std::string("THE MACROALGAE")
                                                      : "CONSTITUENT " + std::to_string(n)) +
                                      " (VALUE " + std::to_string(value + n - first) +
                                      " OF THE LINE)",
                                  sw[static_cast<std::size_t>(n)]);
    };
    {
      Vals v;
      v(i)(j);
      for (i32 n = 1; n <= 13; ++n) v(sw[n]);
      f.read(v);
    }
    switches(1, 13, 3);
    {
      Vals v;
      for (i32 n = 14; n <= WQC2V7; ++n) v(sw[n]);
      // The macroalgae's switch ends the second line whether or not macroalgae are modelled.
      // Without them MACALGIDX is 0 and the value goes to sw[0], a slot no constituent has, so the
      // line is read the same way in both cases.
      v(sw[MACALGIDX]);
      f.read(v);
    }
    switches(14, WQC2V7, 1);
    // The place of the macroalgae's switch on the second line: with WQC2V7 = 21 the constituents
    // 14 to 21 fill eight places and it is value 9. With WQC2V7 of 13 or less no constituent
    // stands on that line and it is value 1.
    switches(MACALGIDX, MACALGIDX, std::max(WQC2V7 - 13, 0) + 1);
    if (!on_grid(i, j) || !water(i, j)) {
      f.write(Fmt("(' I,J,M = ',3I10)") << i << j << m);
      f.a50("ERROR!! INVALID (I,J): TIME-SERIES LOCATION");
      f.stop("ERROR!! INVALID (I,J): TIME-SERIES LOCATION\n I,J,M = " + std::to_string(i) + " " +
             std::to_string(j) + " " + std::to_string(m));
    }
    Fmt e("(2I5,13I5,/,10X,9I5)");
    e << i << j;
    // One slot beyond WQC2V7 is printed, which is the macroalgae's when WQC2V7 equals NWQCONST and
    // macroalgae are on. For 21 that makes 22 values, the 13 and 9 of the format.
    for (i32 n = 1; n <= WQC2V7 + 1; ++n) e << sw[n];
    f.write(e);
    // Locations past the cut count are checked and echoed like the others but not stored.
    if (m > IWQTS) continue;
    LWQTS(m) = LIJ(i, j);
    for (i32 n = 0; n <= NWQCONSTDIM; ++n) ICWQTS(n, m) = sw[n];
  }
  f.blank();
}

// ---------------------------------------------------------------- C07 to C12
void cards_c07_c12(WqReader& f, TableConstants& t) {
  f.set_card("C07");
  f.section();
  // The four half-saturations of carbon dioxide stand on the line only when constituent 22 is
  // switched on: the card holds 14 values then and 10 otherwise. Their echo and sign test follow
  // the same flag.
  const bool co2 = IWQACT(22) >= 1;
  {
    Vals v;
    v(KHNC)(KHND)(KHNG)(KHNM)(KHPC)(KHPD)(KHPG)(KHPM)(KHS)(SALHALFMIC);
    if (co2) v(KHCO2C)(KHCO2D)(KHCO2G)(KHCO2M);
    f.read(v);
  }
  f.a50("* HALF-SAT. CONSTANT (G/M^3) FOR NUTRIENT UPTAKE ");
  if (!co2) {
    f.a27(" : (KHNC, KHPC)       =    ", {KHNC, KHPC});
    f.a27(" : (KHND, KHPD, KHS)  =     ", {KHND, KHPD, KHS});
    f.a27(" : (KHNG, KHPG)       =     ", {KHNG, KHPG});
    f.a27(" : (KHNM, KHPM)       =     ", {KHNM, KHPM});
  } else {
    f.a27(" : (KHNC, KHPC, KHCO2C)       =    ", {KHNC, KHPC, KHCO2C});
    f.a27(" : (KHND, KHPD, KHS, KHCO2D)  =     ", {KHND, KHPD, KHS, KHCO2D});
    f.a27(" : (KHNG, KHPG, KHCO2G)       =     ", {KHNG, KHPG, KHCO2G});
    f.a27(" : (KHNM, KHPM, KHCO2M)       =     ", {KHNM, KHPM, KHCO2M});
  }
  f.af("* SAL. WHERE MICROSYSTIS GROWTH IS HALVED  = ", SALHALFMIC);
  wq::refuse_negatives(f, {{"KHNC", KHNC},
                           {"KHND", KHND},
                           {"KHNG", KHNG},
                           {"KHNM", KHNM},
                           {"KHPC", KHPC},
                           {"KHPD", KHPD},
                           {"KHPG", KHPG},
                           {"KHPM", KHPM},
                           {"KHS", KHS},
                           {"SALHALFMIC", SALHALFMIC}});
  if (co2)
    wq::refuse_negatives(
        f, {{"KHCO2C", KHCO2C}, {"KHCO2D", KHCO2D}, {"KHCO2G", KHCO2G}, {"KHCO2M", KHCO2M}});
  // Stored squared, so later code has to expect the square: 2 on the card becomes 4. Echo and sign
  // test come first because squaring would hide a negative value, -2 giving 4 as well.
  SALHALFMIC = SALHALFMIC * SALHALFMIC;

  // One line of 13 values: a short line would leave the chlorophyll ratios at 0, and their
  // inverses at 1e12.
  f.set_card("C08");
  f.sep();
  {
    // The line is first looked at as text, because a list read that runs short simply goes on to
    // the next line. Characters beyond column 254 are not counted.
    std::string text = f.next_line();
    if (text.size() > 254) text.resize(254);
    int count = 0;
    bool in_value = false;
    for (char ch : text) {
      const bool sep = ch == ' ' || ch == ',' || ch == '\t';
      // A value is counted where a separator, or the start of the line, is followed by anything
      // else. "1.0, 2.0" counts 2, since the comma and the blank run together as one gap. Words
      // count like numbers, so the count alone does not prove that there are 13 numbers.
      if (!sep && !in_value) ++count;
      in_value = !sep;
    }
    if (count < 13)
      f.stop("THE LINE HOLDS " + std::to_string(count) + " VALUES, NOT THE 13 OF THE CARD");
    // Hands the counted line back for the real read. The line number is noted after the step back,
    // not before, so that comparing it once more after the read shows whether the read has gone on
    // to a further line.
    f.in.step_back();
    const int line = f.in.line_number();
    Vals v;
    v(KETSS)(KECHL)(
        KECHLE)(KEPOM)(KEFIFTH)(CCHLC)(CCHLD)(CCHLG)(CCHLM)(DOPTC)(DOPTD)(DOPTG)(DOPTM(1));
    f.read(v);
    if (f.in.line_number() != line) f.stop("THE LINE HOLDS FEWER THAN THE 13 VALUES OF THE CARD");
  }
  // Without cohesive and noncohesive sediment there is nothing for the coefficient to act on. It
  // is cleared ahead of the echo and the sign test, so the echo shows the 0 in use and the card's
  // own value has no effect.
  if (ISTRAN(GRP_SED) == 0 && ISTRAN(GRP_SND) == 0) {
    KETSS = 0.0f;
    f.a50(": SINCE TSS IS NOT MODELED, KETSS IS FORCED TO 0  ");
  }
  f.a50("* LIGHT EXTINC. COEFF. DUE TO TSS, CHL & POM      ");
  f.a27(" : KETSS (/M PER G/M^3)  = ", {KETSS});
  f.a27(" : KECHL (/M PER MG/M^3) = ", {KECHL});
  f.a27(" : KECHLE (CHL EXPONENT) = ", {KECHLE});
  if (KECHL < 0.0f) {
    f.a50("* USE RILEY (1956) EQUATION FOR WQKECHL          ");
    f.a50(" : KECHL = 0.054*CHL**0.667 + 0.0088*CHL         ");
  }
  f.a27(" : KEPOM (/M PER G/M^3)  = ", {KEPOM});
  f.a50("* CARBON-TO-CHL RATIO (G C PER MG CHL)            ");
  f.a27(" : (CCHLC, CCHLD, CCHLG) = ", {CCHLC, CCHLD, CCHLG});
  f.a50("* DEPTH (M) OF MAXIMUM ALGAL GROWTH               ");
  f.a27(" : (DOPTC, DOPTD, DOPTG) = ", {DOPTC, DOPTD, DOPTG});
  // A negative KECHL chooses the Riley formula; the other extinction coefficients, the
  // carbon-to-chlorophyll ratios and the depths of maximum growth cannot be negative.
  wq::refuse_negatives(f, {{"KETSS", KETSS},
                           {"KEPOM", KEPOM},
                           {"CCHLC", CCHLC},
                           {"CCHLD", CCHLD},
                           {"CCHLG", CCHLG},
                           {"CCHLM", CCHLM},
                           {"DOPTC", DOPTC},
                           {"DOPTD", DOPTD},
                           {"DOPTG", DOPTG},
                           {"DOPTM", DOPTM(1)}});
  // The ratios are kept as their reciprocals, chlorophyll per carbon, after echo and sign test
  // have seen the card's values: 0.06 becomes 16.7. Card C43 multiplies the algae by them. The
  // 1e-12 keeps a ratio of 0 from dividing by zero and gives 1e12 instead. CCHLM is not inverted.
  CCHLC = 1.0f / (CCHLC + 1.0e-12f);
  CCHLD = 1.0f / (CCHLD + 1.0e-12f);
  CCHLG = 1.0f / (CCHLG + 1.0e-12f);

  f.set_card("C09");
  f.sep();
  // REAC(1) is read again on card C45, and the value given there is the one that stays.
  f.read(Vals()(RADCURR)(RADOPTMIN)(FD)(RADWT0)(RADWT1)(RADWT2)(RADWT3)(REAC(1))(WQSOLARPAR));
  f.af("*INITIAL IO (LY/D) AT WATER SURFACE       = ", RADCURR);
  f.af(" MINIMUM OPTIMUM SOLAR RADIATION (LY/D)   = ", RADOPTMIN);
  f.af(" FRACTIONAL DAYLENGTH                     = ", FD);
  f.af(" WEIGHTING FACTOR FOR RAD. AT CURRENT DAY = ", RADWT0);
  f.af(" WEIGHTING FACTOR FOR RAD. AT (-1) DAY    = ", RADWT1);
  f.af(" WEIGHTING FACTOR FOR RAD. AT (-2) DAYS   = ", RADWT2);
  f.af(" FRACTION OF SOLAR RADIATION THAT IS PAR  = ", WQSOLARPAR);
  // Written so that a value that is not a number is refused as well.
  if (!(FD >= 0.0f && FD <= 1.0f))
    f.stop("FD =" + list_text(FD) + " LIES OUTSIDE 0..1 (FRACTION OF THE DAY WITH DAYLIGHT)");
  wq::refuse_negatives(f, {{"RADCURR", RADCURR},
                           {"RADOPTMIN", RADOPTMIN},
                           {"RADWT0", RADWT0},
                           {"RADWT1", RADWT1},
                           {"RADWT2", RADWT2},
                           {"RADWT3", RADWT3},
                           {"REAC", REAC(1)},
                           {"WQSOLARPAR", WQSOLARPAR}});
  // Only the photosynthetically active part is kept: 400 with a fraction of 0.43 becomes 172. The
  // three preceding days start from the same value, since no history exists at the start. The echo
  // above shows the radiation as it stood on the card.
  RADCURR = WQSOLARPAR * RADCURR;
  RADPREV1 = RADPREV2 = RADPREV3 = RADCURR;
  RADOPTDAY = 0.0f;
  // With option 2 the lower limit of the optimum radiation is removed, whatever the card gives.
  if (IWQSOLAR == 2) RADOPTMIN = 0.0f;

  f.set_card("C10");
  f.sep();
  // The macroalgae's window and fall-offs (TMM1, TMM2 and, on the next card, KTG1M, KTG2M) go to
  // the shared state, the others to t, which lasts as long as RWQC1 runs. Growth outside the
  // window is worked out in window().
  f.read(Vals()(t.tmc1)(t.tmc2)(t.tmd1)(t.tmd2)(t.tmg1)(t.tmg2)(TMM1)(TMM2)(t.tmdb1)(t.tmdb2));
  f.set_card("C11");
  f.sep();
  f.read(
      Vals()(t.ktg1c)(t.ktg2c)(t.ktg1d)(t.ktg2d)(t.ktg1g)(t.ktg2g)(KTG1M)(KTG2M)(t.ktdb1)(t.ktdb2));
  f.a50("* LOWER OPTIMUM TEMP FOR ALGAL GROWTH (DEGC)     ");
  f.a27(" : (TMC1, TMD1, TMG1   ) = ", {t.tmc1, t.tmd1, t.tmg1});
  f.a50("* UPPER OPTIMUM TEMP FOR ALGAL GROWTH (DEGC)     ");
  f.a27(" : (TMC2, TMD2, TMG2   ) = ", {t.tmc2, t.tmd2, t.tmg2});
  // The fall-off of growth outside its optimum window is exp(-K (T - Topt)^2): a negative K
  // would raise growth above its maximum away from the optimum. The temperatures of C10 are
  // degrees Celsius and keep their sign.
  wq::refuse_negatives(f, {{"KTG1C", t.ktg1c},
                           {"KTG2C", t.ktg2c},
                           {"KTG1D", t.ktg1d},
                           {"KTG2D", t.ktg2d},
                           {"KTG1G", t.ktg1g},
                           {"KTG2G", t.ktg2g},
                           {"KTG1M", KTG1M},
                           {"KTG2M", KTG2M},
                           {"KTDB1", t.ktdb1},
                           {"KTDB2", t.ktdb2}});

  f.set_card("C12");
  f.sep();
  f.read(Vals()(t.trc)(t.trd)(TRG)(t.trm)(t.ktbc)(t.ktbd)(t.ktbg)(KTBM));
  f.a50("* REFERENCE TEMPERATURE FOR ALGAL METABOLISM (OC) ");
  f.a27(" : (TRC, TRD, TRG)       = ", {t.trc, t.trd, TRG});
  f.a50("* TEMPERATURE EFFECT FOR ALGAL METABOLISM         ");
  f.a27(" : (KTBC, KTBD, KTBG)    = ", {t.ktbc, t.ktbd, t.ktbg});
  f.blank();
}

// ---------------------------------------------------------------- C13 to C25
void cards_c13_c25(WqReader& f, TableConstants& t) {
  f.set_card("C13");
  f.section();
  f.read(Vals()(FCRP)(FCLP)(FCDP)(FCDC)(FCDD)(FCDG)(KHRC)(KHRD)(KHRG));
  f.a50("* CARBON DISTRIBUTION COEFF FOR ALGAL PREDATION   ");
  f.a27(" : (FCRP, FCLP, FCDP)    = ", {FCRP, FCLP, FCDP});
  f.a50("* CARBON DISTRIBUTION COEFF FOR ALGAL METABOLISM  ");
  f.a27(" : (FCDC, FCDD, FCDG)    = ", {FCDC, FCDD, FCDG});
  f.a50("* HALF-SAT. CONSTANT (GO/M*3) FOR ALGAL DOC EXCRET");
  f.a27(" : (KHRC, KHRD, KHRG)    = ", {KHRC, KHRD, KHRG});
  // The part of the metabolised carbon that is respired: FCDC = 0.1 leaves 0.9. A share outside 0
  // to 1 is refused a few lines below, before these values can be used.
  WQRC1PAR1 = 1.0f - FCDC;
  WQRC1PAR2 = 1.0f - FCDD;
  WQRC1PAR3 = 1.0f - FCDG;
  // The predation splits of each element give every gram of it to one pool: a split that
  // misses 1, or gives a pool a negative share, makes or loses mass at every step.
  wq::check_split(f, {FCRP, FCLP, FCDP}, "ERROR!! FCRP+FCLP+FCDP SHOULD BE 1");
  // Comes after check_split, so what is left to correct is a small miss. The addresses are passed
  // because the shares themselves change; the echo above shows them as read.
  wq::take_as_one({&FCRP, &FCLP, &FCDP});
  // Metabolised carbon goes to DOC by these shares and is respired by the rest.
  wq::refuse_outside_share(f, "FCDC", FCDC);
  wq::refuse_outside_share(f, "FCDD", FCDD);
  wq::refuse_outside_share(f, "FCDG", FCDG);
  wq::refuse_negatives(f, {{"KHRC", KHRC}, {"KHRD", KHRD}, {"KHRG", KHRG}});

  // The macroalgae's splits are held to the same rules while macroalgae are modelled; without
  // them the cards' values are read and not used.
  const bool mac = MACALGIDX > 0;
  f.set_card("C14");
  f.section();
  f.read(Vals()(FCRPM)(FCLPM)(FCDPM)(FCDM)(KHRM(1)));
  if (mac) wq::check_split(f, {FCRPM, FCLPM, FCDPM}, "ERROR!! FCRPM+FCLPM+FCDPM SHOULD BE 1");
  if (mac) wq::take_as_one({&FCRPM, &FCLPM, &FCDPM});
  // Negative values are refused without macroalgae too, unlike the sum: a card filled with zeros
  // passes when macroalgae are off.
  wq::refuse_negatives(f,
                       {{"FCRPM", FCRPM}, {"FCLPM", FCLPM}, {"FCDPM", FCDPM}, {"KHRM", KHRM(1)}});
  wq::refuse_outside_share(f, "FCDM", FCDM);

  f.set_card("C15");
  f.sep();
  f.read(Vals()(KRC)(KLC)(KDC(1))(KRCALG)(KLCALG)(KDCALG)(KDCALGM(1)));
  f.a50("* MINIMUM DISSOLUTION RATE (/DAY) OF ORGANIC C    ");
  f.a27(" : (KRC, KLC, KDC)       = ", {KRC, KLC, KDC(1)});
  f.a50("* CONSTANT RELATING DISSOLUTION RATE TO ALGAE     ");
  f.a27(" : (KRCALG,KLCALG,KDCALG)= ", {KRCALG, KLCALG, KDCALG});
  // A negative dissolution rate turns the loss of a pool into a gain (KDCALG = -1 doubles the
  // DOC in a day).
  wq::refuse_negatives(f, {{"KRC", KRC},
                           {"KLC", KLC},
                           {"KDC", KDC(1)},
                           {"KRCALG", KRCALG},
                           {"KLCALG", KLCALG},
                           {"KDCALG", KDCALG},
                           {"KDCALGM", KDCALGM(1)}});

  f.set_card("C16");
  f.sep();
  f.read(Vals()(t.trhdr)(t.trmnl)(t.kthdr)(t.ktmnl)(KHORDO)(KHDNN)(AANOX));
  f.a50("* REFERENCE TEMP FOR HYDROLYSIS/MINERALIZATION(OC)");
  f.a27(" : (TRHDR, TRMNL)        = ", {t.trhdr, t.trmnl});
  f.a50("* TEMPERATURE EFFECT ON HYDROLYSIS/MINERALIZATION ");
  f.a27(" : (KTHDR, KTMNL)        = ", {t.kthdr, t.ktmnl});
  f.a50("* HALF-SAT. CONSTANT FOR OXIC RESP/DENITRIFICATION");
  f.a27(" : (KHORDO, KHDNN)       = ", {KHORDO, KHDNN});
  f.a50("* RATION OF DENITRIFICATION TO OXIC DOC RESP      ");
  f.a27(" : (AANOX)               = ", {AANOX});
  // The reference temperatures and the temperature effects of C16 keep their sign.
  wq::refuse_negatives(f, {{"KHORDO", KHORDO}, {"KHDNN", KHDNN}, {"AANOX", AANOX}});
  // The stored value is the card's ratio times the half-saturation: 0.5 with KHORDO = 0.5 becomes
  // 0.25. Code that uses AANOX must not multiply by KHORDO again. Both factors have been echoed
  // and tested by now.
  AANOX = AANOX * KHORDO;
  f.blank();

  f.set_card("C17");
  f.section();
  f.read(Vals()(FPRP)(FPLP)(FPDP)(FPIP)(FPRC)(FPRD)(FPRG)(FPLC)(FPLD)(FPLG));
  f.a50("* PHOSPHORUS DISTRIBUTION COEF FOR ALGAL PREDATION");
  f.a27(" : (FPRP,FPLP,FPDP,FPIP) = ", {FPRP, FPLP, FPDP, FPIP});
  f.a50("* PHOSPHORUS DIST COEF OF RPOP FOR ALGAL METABOLIS");
  f.a27(" : (FPRC, FPRD, FPRG)    = ", {FPRC, FPRD, FPRG});
  f.a50("* PHOSPHORUS DIST COEF OF LPOP FOR ALGAL METABOLIS");
  f.a27(" : (FPLC, FPLD, FPLG)    = ", {FPLC, FPLD, FPLG});
  wq::check_split(f, {FPRP, FPLP, FPDP, FPIP}, "ERROR!! FPRP+FPLP+FPDP+FPIP SHOULD BE 1");
  wq::take_as_one({&FPRP, &FPLP, &FPDP, &FPIP});
  // The metabolism shares of this card complete their splits on card C19.
  refuse_outside_shares(f, {{"FPRC", FPRC},
                            {"FPRD", FPRD},
                            {"FPRG", FPRG},
                            {"FPLC", FPLC},
                            {"FPLD", FPLD},
                            {"FPLG", FPLG}});
  // Taken here, while the reader still stands on C17. Two shares of each algal group, the FPR and
  // FPL ones, come from this card and two more from C19.
  const EarlierShares c17{f.here(), 2};

  f.set_card("C18");
  f.section(2);
  f.read(Vals()(FPRPM)(FPLPM)(FPDPM)(FPIPM)(FPRM)(FPLM)(APCM));
  if (mac)
    wq::check_split(f, {FPRPM, FPLPM, FPDPM, FPIPM}, "ERROR!! FPRPM+FPLPM+FPDPM+FPIPM SHOULD BE 1");
  if (mac) wq::take_as_one({&FPRPM, &FPLPM, &FPDPM, &FPIPM});
  wq::refuse_negatives(
      f, {{"FPRPM", FPRPM}, {"FPLPM", FPLPM}, {"FPDPM", FPDPM}, {"FPIPM", FPIPM}, {"APCM", APCM}});
  if (mac) refuse_outside_shares(f, {{"FPRM", FPRM}, {"FPLM", FPLM}});
  wq::refuse_negatives(f, {{"FPRM", FPRM}, {"FPLM", FPLM}});
  // The same for the macroalgae, whose first two shares stand on C18 and not on C17.
  const EarlierShares c18{f.here(), 2};

  f.set_card("C19");
  f.sep();
  f.read(Vals()(FPDC)(FPDD)(FPDG)(FPDM)(FPIC)(FPID)(FPIG)(FPIM)(KPO4P));
  // With neither sorbent chosen the coefficient is cleared before echo and sign test, so the
  // card's value is ignored. KSAP of card C26 is treated in the same way for silica.
  if (IWQSRP != 1 && IWQSRP != 2) {
    KPO4P = 0.0f;
    f.a50(": NO SORPTION OF PO4T/SA, SO KPO4P IS FORCED TO 0 ");
  }
  f.a50("* PHOSPHORUS DIST COEF OF DOP FOR ALGAL METABOLISM");
  f.a27(" : (FPDC, FPDD, FPDG)    = ", {FPDC, FPDD, FPDG});
  f.a50("* PHOSPHORUS DIST COEF OF NH4 FOR ALGAL METABOLISM");
  f.a27(" : (FPIC, FPID, FPIG)    = ", {FPIC, FPID, FPIG});
  f.af("* PARITITION COEFF FOR SORBED/DISSOLVED PO4 =", KPO4P);
  // Each list names the two shares of the earlier card first and then the two of this one, the
  // order the count 2 in c17 and c18 relies on. With 0.3 and 0.3 on C17 and 0.2 and 0.1 here the
  // sum is 0.9, and the stop quotes both cards; with 0.3, 0.3, 0.2 and 0.2005 the sum of 1.0005 is
  // accepted and brought to 1.
  metabolism_split(f, "PHOSPHORUS", "CYANOBACTERIA", {&FPRC, &FPLC, &FPDC, &FPIC},
                   "FPRC+FPLC+FPDC+FPIC", &c17);
  metabolism_split(f, "PHOSPHORUS", "DIATOMS", {&FPRD, &FPLD, &FPDD, &FPID}, "FPRD+FPLD+FPDD+FPID",
                   &c17);
  metabolism_split(f, "PHOSPHORUS", "GREEN ALGAE", {&FPRG, &FPLG, &FPDG, &FPIG},
                   "FPRG+FPLG+FPDG+FPIG", &c17);
  if (mac)
    metabolism_split(f, "PHOSPHORUS", "MACROALGAE", {&FPRM, &FPLM, &FPDM, &FPIM},
                     "FPRM+FPLM+FPDM+FPIM", &c18);
  // No pool of a metabolism split takes a negative share.
  wq::refuse_negatives(f, {{"FPRC", FPRC},
                           {"FPRD", FPRD},
                           {"FPRG", FPRG},
                           {"FPRM", FPRM},
                           {"FPLC", FPLC},
                           {"FPLD", FPLD},
                           {"FPLG", FPLG},
                           {"FPLM", FPLM},
                           {"FPDC", FPDC},
                           {"FPDD", FPDD},
                           {"FPDG", FPDG},
                           {"FPDM", FPDM},
                           {"FPIC", FPIC},
                           {"FPID", FPID},
                           {"FPIG", FPIG},
                           {"FPIM", FPIM},
                           {"KPO4P", KPO4P}});

  f.set_card("C20");
  f.sep();
  f.read(Vals()(KRP)(KLP)(KDP)(KRPALG)(KLPALG)(KDPALG)(CPPRM1)(CPPRM2)(CPPRM3));
  // The algal carbon-to-phosphorus ratio is CPPRM1 + CPPRM2 exp(-CPPRM3 PO4); its reciprocal
  // is the P:C ratio of every algal flux, so the ratio must stay positive for any phosphate:
  // CPPRM1 is its floor, and only without the phosphate term may CPPRM2 stand alone.
  const bool ratio_ok = CPPRM1 >= 0.0f && CPPRM2 >= 0.0f && CPPRM3 >= 0.0f &&
                        (CPPRM1 > 0.0f || (CPPRM3 == 0.0f && CPPRM2 > 0.0f));
  // With 42, 85 and 200 the ratio runs from 127 without phosphate down towards 42, so it stays
  // positive. With 0, 50 and 0 it is 50 throughout and passes; with 0, 50 and 200 it would sink
  // towards 0 and is refused. A value that is not a number fails the comparisons and is refused
  // too.
  if (!ratio_ok)
    f.stop("(CPPRM1,CPPRM2,CPPRM3) =" + list_text(CPPRM1) + list_text(CPPRM2) + list_text(CPPRM3) +
           " GIVE NO POSITIVE CARBON-TO-PHOSPHORUS RATIO FOR EVERY PHOSPHATE: NONE MAY BE "
           "NEGATIVE, AND CPPRM1 MUST BE ABOVE 0 UNLESS CPPRM3 IS 0 AND CPPRM2 ABOVE 0");
  f.a50("* MINIMUM HYDROLYSIS RATE (/DAY) OF ORGANIC P     ");
  f.a27(" : (KRP, KLP, KDP)       = ", {KRP, KLP, KDP});
  f.a50("* CONSTANT RELATING HYDROLYSIS RATE TO ALGAE      ");
  f.a27(" : (KRPALG,KLPALG,KDPALG)= ", {KRPALG, KLPALG, KDPALG});
  f.a50("* CONSTANT USED IN DETERMINING P-TO-C RATIO       ");
  f.a27(" : (CPPRM1,CPPRM2,CPPRM3)= ", {CPPRM1, CPPRM2, CPPRM3});
  wq::refuse_negatives(f, {{"KRP", KRP},
                           {"KLP", KLP},
                           {"KDP", KDP},
                           {"KRPALG", KRPALG},
                           {"KLPALG", KLPALG},
                           {"KDPALG", KDPALG}});
  f.blank();

  f.set_card("C21");
  f.section();
  f.read(Vals()(FNRP)(FNLP)(FNDP)(FNIP)(FNRC)(FNRD)(FNRG)(FNLC)(FNLD)(FNLG));
  f.a50("* NITROGEN DISTRIBUTION COEFF FOR ALGAL PREDATION ");
  f.a27(" : (FNRP,FNLP,FNDP,FNIP) = ", {FNRP, FNLP, FNDP, FNIP});
  f.a50("* NITROGEN DIST COEF OF RPON FOR ALGAL METABOLISM ");
  f.a27(" : (FNRC, FNRD, FNRG)    = ", {FNRC, FNRD, FNRG});
  f.a50("* NITROGEN DIST COEF OF LPON FOR ALGAL METABOLISM ");
  f.a27(" : (FNLC, FNLD, FNLG)    = ", {FNLC, FNLD, FNLG});
  wq::check_split(f, {FNRP, FNLP, FNDP, FNIP}, "ERROR!! FNRP+FNLP+FNDP+FNIP SHOULD BE 1");
  wq::take_as_one({&FNRP, &FNLP, &FNDP, &FNIP});
  // The metabolism shares of this card complete their splits on card C23.
  refuse_outside_shares(f, {{"FNRC", FNRC},
                            {"FNRD", FNRD},
                            {"FNRG", FNRG},
                            {"FNLC", FNLC},
                            {"FNLD", FNLD},
                            {"FNLG", FNLG}});
  // Used as on card C17: two nitrogen shares of each algal group stand here, the other two on C23.
  // c22 below does the same for the macroalgae.
  const EarlierShares c21{f.here(), 2};
  f.blank();

  f.set_card("C22");
  f.section();
  f.read(Vals()(FNRPM)(FNLPM)(FNDPM)(FNIPM)(FNRM)(FNLM));
  if (mac)
    wq::check_split(f, {FNRPM, FNLPM, FNDPM, FNIPM}, "ERROR!! FNRPM+FNLPM+FNDPM+FNIPM SHOULD BE 1");
  if (mac) wq::take_as_one({&FNRPM, &FNLPM, &FNDPM, &FNIPM});
  wq::refuse_negatives(f, {{"FNRPM", FNRPM}, {"FNLPM", FNLPM}, {"FNDPM", FNDPM}, {"FNIPM", FNIPM}});
  if (mac) refuse_outside_shares(f, {{"FNRM", FNRM}, {"FNLM", FNLM}});
  wq::refuse_negatives(f, {{"FNRM", FNRM}, {"FNLM", FNLM}});
  const EarlierShares c22{f.here(), 2};

  f.set_card("C23");
  f.sep();
  f.read(Vals()(FNDC)(FNDD)(FNDG)(FNDM)(FNIC)(FNID)(FNIG)(FNIM)(ANCC)(ANCD)(ANCG)(ANCM));
  f.a50("* NITROGEN DIST COEF OF DON FOR ALGAL METABOLISM  ");
  f.a27(" : (FNDC, FNDD, FNDG)    = ", {FNDC, FNDD, FNDG});
  f.a50("* NITROGEN DIST COEF OF NH4 FOR ALGAL METABOLISM  ");
  f.a27(" : (FNIC, FNID, FNIG)    = ", {FNIC, FNID, FNIG});
  f.a50("* NITROGEN-TO-CARBON RATIO IN ALGAE               ");
  f.a27(" : (ANCC, ANCD, ANCG)    = ", {ANCC, ANCD, ANCG});
  metabolism_split(f, "NITROGEN", "CYANOBACTERIA", {&FNRC, &FNLC, &FNDC, &FNIC},
                   "FNRC+FNLC+FNDC+FNIC", &c21);
  metabolism_split(f, "NITROGEN", "DIATOMS", {&FNRD, &FNLD, &FNDD, &FNID}, "FNRD+FNLD+FNDD+FNID",
                   &c21);
  metabolism_split(f, "NITROGEN", "GREEN ALGAE", {&FNRG, &FNLG, &FNDG, &FNIG},
                   "FNRG+FNLG+FNDG+FNIG", &c21);
  if (mac)
    metabolism_split(f, "NITROGEN", "MACROALGAE", {&FNRM, &FNLM, &FNDM, &FNIM},
                     "FNRM+FNLM+FNDM+FNIM", &c22);
  wq::refuse_negatives(
      f, {{"FNRC", FNRC}, {"FNRD", FNRD}, {"FNRG", FNRG}, {"FNRM", FNRM}, {"FNLC", FNLC},
          {"FNLD", FNLD}, {"FNLG", FNLG}, {"FNLM", FNLM}, {"FNDC", FNDC}, {"FNDD", FNDD},
          {"FNDG", FNDG}, {"FNDM", FNDM}, {"FNIC", FNIC}, {"FNID", FNID}, {"FNIG", FNIG},
          {"FNIM", FNIM}, {"ANCC", ANCC}, {"ANCD", ANCD}, {"ANCG", ANCG}, {"ANCM", ANCM}});

  f.set_card("C24");
  f.sep();
  f.read(Vals()(NO3PERDOC)(NITM)(KHNITDO)(KHNITN)(t.tnit)(t.knit1)(t.knit2));
  f.af("* MASS NO3 REDUCED PER DOC OXIDIZED (GN/GC)= ", NO3PERDOC);
  f.af("* MAXIMUM NITRIFICATION RATE (G N /M^3/D)  = ", NITM);
  f.af("  REFERENCE TEMP FOR NITRIFICATION (DEGC)  = ", t.tnit);
  f.a50("* NITRIFICATION HALF-SAT CONSTANT FOR DO & NH4    ");
  f.a27(" : (KHNITDO, KHNITN)     = ", {KHNITDO, KHNITN});
  f.a50("* SUB & SUPER-OPTIMUM TEMP EFFECT ON NITRIFICATION");
  f.a27(" : (KNIT1, KNIT2)        = ", {t.knit1, t.knit2});
  // Ratios, rates and half-saturations that only take a sign in error, and the fall-offs of
  // nitrification below and above its optimum (a Gaussian, as for growth); the optimum
  // temperature, in degrees Celsius, keeps its sign.
  wq::refuse_negatives(f, {{"NO3PERDOC", NO3PERDOC},
                           {"NITM", NITM},
                           {"KHNITDO", KHNITDO},
                           {"KHNITN", KHNITN},
                           {"KNIT1", t.knit1},
                           {"KNIT2", t.knit2}});

  f.set_card("C25");
  f.sep();
  f.read(Vals()(KRN)(KLN)(KDN)(KRNALG)(KLNALG)(KDNALG));
  f.a50("* MINIMUM HYDROLYSIS RATE (/DAY) OF ORGANIC N     ");
  f.a27(" : (KRN, KLN, KDN)       = ", {KRN, KLN, KDN});
  f.a50("* CONSTANT RELATING HYDROLYSIS RATE TO ALGAE      ");
  f.a27(" : (KRNALG,KLNALG,KDNALG)= ", {KRNALG, KLNALG, KDNALG});
  wq::refuse_negatives(f, {{"KRN", KRN},
                           {"KLN", KLN},
                           {"KDN", KDN},
                           {"KRNALG", KRNALG},
                           {"KLNALG", KLNALG},
                           {"KDNALG", KDNALG}});
  f.blank();
}

// ---------------------------------------------------------------- C26 to C28
void cards_c26_c28(WqReader& f, TableConstants& t) {
  f.set_card("C26");
  f.section();
  f.read(Vals()(FSPP)(FSIP)(FSPD)(FSID)(SICRATIO)(KSAP)(t.ksua)(t.trsua)(t.ktsua));
  if (IWQSRP != 1 && IWQSRP != 2) {
    KSAP = 0.0f;
    f.a50(": NO SORPTION OF PO4T/SA, SO KSAP IS FORCED TO 0  ");
  }
  f.a50("* SILICA DISTRIBUTION COEFF FOR DIATOM PREDATION  ");
  f.a27(" : (FSPP, FSIP)          = ", {FSPP, FSIP});
  f.a50("* SILICA DISTRIBUTION COEFF FOR DIATOM METABOLISM ");
  f.a27(" : (FSPD, FSID)          = ", {FSPD, FSID});
  f.af("*SILICA-TO-CARBON RATIO IN DIATOMS        = ", SICRATIO);
  f.af("*PARITITION COEFF FOR SORBED/DISSOLVED SA = ", KSAP);
  f.af("*DISSOLUTION RATE (/D) OF PSI             = ", t.ksua);
  f.af(" REFERENCE TEMP FOR PSI DISSOLUTION (OC)  = ", t.trsua);
  f.af(" TEMPERATURE EFFECT ON PSI DISSOLUTION    = ", t.ktsua);
  // With silica modelled its predation and metabolism splits are held as the algae's are.
  if (IWQSIL == 1) {
    wq::check_split(f, {FSPP, FSIP}, "ERROR!! FSPP+FSIP SHOULD BE 1");
    wq::take_as_one({&FSPP, &FSIP});
    // Both shares stand on this card, so no earlier place is given and the stop quotes the present
    // line.
    metabolism_split(f, "SILICA", "DIATOMS", {&FSPD, &FSID}, "FSPD+FSID");
  }
  wq::refuse_negatives(f, {{"FSPP", FSPP},
                           {"FSIP", FSIP},
                           {"FSPD", FSPD},
                           {"FSID", FSID},
                           {"SICRATIO", SICRATIO},
                           {"KSAP", KSAP},
                           {"KSUA", t.ksua}});
  f.blank();

  f.set_card("C27");
  f.section();
  // The values with index 1 are those of zone 1. zones() copies them to the other zones, and
  // kinetics.inp may then replace them zone by zone, zone 1 included.
  f.read(Vals()(DOCRESP)(DOPERNIT)(KRO(1))(WQKTR(1))(KHCOD(1))(KCD(1))(t.trcod)(t.ktcod)(
      DOCMACPHO)(DOCMACRES));
  f.af("* DO-TO-CARBON RATIO IN RESPIRATION        = ", DOCRESP);
  f.af(":MASS DO CONSUMED PER NH4-N NITRIFIED     = ", DOPERNIT);
  f.af(":PROPORN. CONSTANT FOR DO-REAERATION (MKS)= ", KRO(1));
  f.af(" TEMPERATURE EFFECT ON DO-REAERATION      = ", WQKTR(1));
  f.af("*HALF-SAT CONSTANT OF DO FOR COD (GO2/M^3)= ", KHCOD(1));
  f.af(":OXIDATION RATE OF COD (/DAY)             = ", KCD(1));
  f.af("  REFERENCE TEMP FOR COD OXIDATION (OC)    = ", t.trcod);
  f.af("  TEMPERATURE EFFECT ON COD OXIDATION      = ", t.ktcod);
  f.af(": DO-TO-CARBON RATIO MACROALGAE PHOTOSYNTH = ", DOCMACPHO);
  f.af(": DO-TO-CARBON RATIO MACROALGAE RESPIRATION= ", DOCMACRES);
  wq::refuse_negatives(f, {{"DOCRESP", DOCRESP},
                           {"DOPERNIT", DOPERNIT},
                           {"KRO", KRO(1)},
                           {"KHCOD", KHCOD(1)},
                           {"KCD", KCD(1)},
                           {"DOCMACPHO", DOCMACPHO},
                           {"DOCMACRES", DOCMACRES}});
  // It is the base of WQKTR^(T - 20), and the table starts at -10 degC: a base of 0 gives infinity
  // below 20 degC, and a negative base is not a number for fractional exponents.
  wq::refuse_not_above_zero(f, "WQKTR", WQKTR(1));
  f.blank();

  f.set_card("C28");
  f.section();
  f.read(Vals()(TAMHALFDO)(t.tamanoxrel)(t.trtam)(t.kttam)(TAMSOLANOX)(TAMSOLDO)(KFCB)(TFCB));
  f.af("* DO WHERE TAM RELEASE IS HALF ANOXIC ONE  = ", TAMHALFDO);
  f.af("  ANOXIC RELEASE OF TAM (MOL/M^2/D)        = ", t.tamanoxrel);
  f.af("  REFERENCE TEMP FOR TAM RELEASE (OC)      = ", t.trtam);
  f.af("  TEMPERATURE EFFECT ON TAM RELEASE        = ", t.kttam);
  f.af(": TAM SOLUBILITY AT ANOXIC COND. (MOL/M^3) = ", TAMSOLANOX);
  f.af("  CONSTANT RELATING TAM SOLUBILITY TO DO   = ", TAMSOLDO);
  f.af("* FIRST-ORDER DIE-OFF RATE AT 20OC (/D)    = ", KFCB);
  f.af("  TEMPERATURE EFFECT ON BACTERIA DIE-OFF   = ", TFCB);
  // The metal's solubility falls as exp(-TAMSOLDO DO) with the oxygen.
  wq::refuse_negatives(f, {{"TAMHALFDO", TAMHALFDO},
                           {"TAMANOXREL", t.tamanoxrel},
                           {"TAMSOLANOX", TAMSOLANOX},
                           {"TAMSOLDO", TAMSOLDO},
                           {"KFCB", KFCB}});
  if (IWQFCBSW == 1) wq::refuse_not_above_zero(f, "TFCB", TFCB);
}

// The growth factor inside the optimum window [t1, t2], a Gaussian fall-off outside it.
f32 window(f32 t, f32 t1, f32 t2, f32 k1, f32 k2) {
  // The distance is measured from the nearer edge, so the factor is 1 at the edge and has no jump
  // there. With t = 30, t2 = 25 and k2 = 0.01 it is exp(-0.25) = 0.78. Both fall-offs have to be 0
  // or more to keep the result at or below 1, which the cards see to.
  if (t > t2) {
    const f32 d = t - t2;
    return std::exp(-((d * k2) * d));
  }
  if (t < t1) {
    const f32 d = t - t1;
    return std::exp(-((d * k1) * d));
  }
  return 1.0f;
}

// Every temperature factor of the kinetics at NWQTEMP temperatures from -10 degC in steps of
// 60/NWQTEMP degC, the temperatures formed by a running single-precision sum.
void temperature_tables(WqReader& f, const TableConstants& c) {
  // NWQTEMP is at least 1, tested on card C02, so the division is defined. With 600 entries the
  // step is 0.1 degC; the first entry is -10 and the last about 49.9, since the upper end itself
  // has no entry.
  TEMTBLMAX = 50.0f;
  TEMTBLMIN = -10.0f;
  TEMTBLSTEP = (TEMTBLMAX - TEMTBLMIN) / static_cast<f32>(NWQTEMP);
  f32 t = TEMTBLMIN;
  for (i32 k = 1; k <= NWQTEMP; ++k) {
    WQTTEMP(k) = t;
    WQTTAB13(k) = window(t, c.tmc1, c.tmc2, c.ktg1c, c.ktg2c);
    WQTTAB12(k) = window(t, c.tmd1, c.tmd2, c.ktg1d, c.ktg2d);
    WQTTAB11(k) = window(t, c.tmg1, c.tmg2, c.ktg1g, c.ktg2g);
    // Without macroalgae their growth factor is a plain 1 and the metabolism table WQTTAB02 is not
    // filled.
    if (MACALGIDX <= 0) {
      WQTTAB10(k) = 1.0f;
    } else {
      WQTTAB10(k) = window(t, TMM1, TMM2, KTG1M, KTG2M);
      WQTTAB02(k) = std::exp(KTBM * (t - c.trm));
    }
    WQTTAB09(k) = window(t, c.tmdb1, c.tmdb2, c.ktdb1, c.ktdb2);
    // From here on the factors are exponentials that equal 1 at their reference temperature. With
    // an exponent of 0.069 a temperature 10 degC above it gives about 2. The sign of the exponent
    // is not restricted by the cards.
    WQTTAB05(k) = std::exp(c.ktbc * (t - c.trc));
    WQTTAB04(k) = std::exp(c.ktbd * (t - c.trd));
    WQTTAB03(k) = std::exp(c.ktbg * (t - TRG));
    WQTTAB08(k) = std::exp(c.kthdr * (t - c.trhdr));
    WQTTAB07(k) = std::exp(c.ktmnl * (t - c.trmnl));
    const f32 dn = t - c.tnit;
    const f32 kn = t <= c.tnit ? c.knit1 : c.knit2;
    // The maximum rate is multiplied in, so this table holds a rate and not a factor of 0 to 1.
    // The same goes for WQTTAB16, WQTTABZ2 and WQTTAB01, each of which carries its own rate
    // constants.
    WQTTAB06(k) = NITM * std::exp(-((dn * kn) * dn));
    WQTTAB16(k) = c.ksua * std::exp(c.ktsua * (t - c.trsua));
    // Filled for zone 1 only. zones() works out this table and WQTDKR again for zones 1 to IWQZ,
    // after kinetics.inp may have changed KCD and WQKTR.
    WQTTABZ2(k, 1) = KCD(1) * std::exp(c.ktcod * (t - c.trcod));
    WQTDKR(k, 1) = std::pow(WQKTR(1), t - 20.0f);
    f.write(Fmt("(' M,WQKTR(1),WQTDKR(M,1) = ',I5,2F10.4)") << k << WQKTR(1) << WQTDKR(k, 1));
    WQTTAB01(k) = TAMHALFDO * c.tamanoxrel * std::exp(c.kttam * (t - c.trtam));
    // The bacteria's die-off over half a kinetic step, with KFCB per day and DTWQHALF in days. The
    // two tables below are the explicit and the implicit half of a centred step: KFCB = 1 at 20
    // degC with DTWQHALF = 0.05 gives 0.95 and 0.952.
    const f32 x = KFCB * std::pow(TFCB, t - 20.0f) * DTWQHALF;
    WQTTAB15(k) = 1.0f - x;
    WQTTAB14(k) = 1.0f / (1.0f + x);
    t = t + TEMTBLSTEP;
  }
  f.blank();
}

// ---------------------------------------------------------------- C29 to C42
struct Side {
  const char* name;
  // Points at the side's count, a local of cards_c29_c42 that is read before the Side is used. A
  // count of 0 leaves the headings of the side's three cards to be read and no rows.
  i32* count;
  i32 bound;
  // The references are bound to the shared arrays of one side, so what side_cards reads lands in
  // the state directly. iwq and jwq are the cells as the water-quality file lists them.
  FArray<i32, 1>& iwq;
  FArray<i32, 1>& jwq;
  // Series numbers by boundary row and constituent, and below them the constant concentrations by
  // row, level (1 or 2) and constituent. Both use the constituent's own number 1..NWQCONST.
  FArray<i32, 2>& ser;
  FArray<f32, 3>& conc;
  // The side's open boundary cells as the model already holds them. Row m of the series card must
  // name cell m of this list.
  FArray<i32, 1>& icb;
  FArray<i32, 1>& jcb;
  // The transport's copies of ser and conc, held under general(nw), the number in the tables
  // shared with the other transported variables. Changing one copy without the other leaves the
  // two apart.
  FArray<i32, 2>& obcser;
  FArray<f32, 3>& obccon;
  const char* mismatch;
};

void concentration_row_echo(WqReader& f, i32 i, i32 j, const FArray<f32, 3>& c, i32 m, i32 lev) {
  Fmt e("(2I4,6F8.3,/,8X,7F8.3,/,8X,8F8.3)");
  e << i << j;
  // The format holds 6 + 7 + 8 = 21 values after the cell, so constituent 22 is written on a line
  // of its own.
  for (i32 nw = 1; nw <= std::min(NWQCONST, 21); ++nw) e << c(m, lev, nw);
  f.write(e);
  if (NWQCONST > 21) f.write(Fmt("(8X,F8.3)") << c(m, lev, 22));
}

// Reads three cards of a side: first_card with the series numbers, then one card of constant
// concentrations for each of the levels 1 and 2. The series card comes first because it checks the
// list of cells. The reads follow the file's order, so the number of heading lines taken before
// the rows matters as much as the rows.
void side_cards(WqReader& f, Side& s, int first_card) {
  f.set_card("C" + std::to_string(first_card));
  f.comments();
  for (int n = 0; n < 6; ++n) f.echo_text();
  for (i32 m = 1; m <= *s.count; ++m) {
    Vals v;
    v(s.iwq(m))(s.jwq(m));
    for (i32 nw = 1; nw <= NWQCONST; ++nw) v(s.ser(m, nw));
    f.read(v);
    // Compared row by row, so the same cells in another order stop the run as well. It comes
    // before the copy, which puts row m under boundary cell m.
    if (s.iwq(m) != s.icb(m) || s.jwq(m) != s.jcb(m)) f.stop(s.mismatch);
    for (i32 nw = 1; nw <= NWQCONST; ++nw) s.obcser(m, general(nw)) = s.ser(m, nw);
    Fmt e("(2I4,1X,21I3)");
    e << s.iwq(m) << s.jwq(m);
    for (i32 nw = 1; nw <= NWQCONST; ++nw) e << s.ser(m, nw);
    f.write(e);
  }
  for (i32 lev = 1; lev <= 2; ++lev) {
    f.set_card("C" + std::to_string(first_card + lev));
    f.comments();
    for (int n = 0; n < 5; ++n) f.echo_text();
    for (i32 m = 1; m <= *s.count; ++m) {
      i32 i = 0, j = 0;
      Vals v;
      v(i)(j);
      for (i32 nw = 1; nw <= NWQCONST; ++nw) v(s.conc(m, lev, nw));
      f.read(v);
      s.iwq(m) = i;
      s.jwq(m) = j;
      // A row that is not the side's M-th boundary cell is not copied (the series card has
      // checked the list).
      if (i == s.icb(m) && j == s.jcb(m))
        for (i32 nw = 1; nw <= NWQCONST; ++nw) s.obccon(m, lev, general(nw)) = s.conc(m, lev, nw);
      concentration_row_echo(f, i, j, s.conc, m, lev);
    }
  }
}

// Goes from the general to the particular: C29 gives the number of series of each constituent, C30
// the number of boundary cells of each side, and C31 to C42 the rows themselves, whose number
// follows from C30.
void cards_c29_c42(WqReader& f) {
  f.set_card("C29");
  f.comments();
  for (int n = 0; n < 6; ++n) f.echo_text();
  {
    Vals v;
    for (i32 nw = 1; nw <= NWQCONST; ++nw) v(NWQCSER(nw));
    f.read(v);
  }
  {
    Fmt e("(1X,21I3)");
    for (i32 nw = 1; nw <= NWQCONST; ++nw) e << NWQCSER(nw);
    f.write(e);
  }
  for (i32 nw = 1; nw <= NWQCONST; ++nw) {
    same_as_scan(f, ("NWQCSER(" + std::to_string(nw) + ")").c_str(), WQSCANCSER(nw), NWQCSER(nw));
    const std::string count = "VALUE " + std::to_string(nw) + ": NWQCSER(" + std::to_string(nw) +
                              ") = " + std::to_string(NWQCSER(nw)) + " SERIES OF VARIABLE " +
                              std::to_string(nw);
    if (NWQCSER(nw) < 0) f.stop(count + " IS NEGATIVE");
    // The series files are read with the point sources on: a series counted here would stay
    // empty, and the run could not interpolate it.
    if (NWQCSER(nw) > 0 && IWQPSOPT == 0) {
      char file[16];
      // The constituent number is written with two digits: constituent 6 gives CWQSR06.INP.
      std::snprintf(file, sizeof file, "CWQSR%02d.INP", static_cast<int>(nw));
      f.stop(count + ", BUT THE CONCENTRATION-SERIES FILES (HERE " + file +
             ") ARE READ ONLY WITH THE POINT SOURCES ON, AND IWQPSOPT (CARD C05 VALUE 5) = 0: SET "
             "THE COUNT TO 0 OR SWITCH THE POINT SOURCES ON");
    }
    // The count is stored under the general number too. With NTOX = 1, NSED = 2 and NSND = 1,
    // constituent 6 is number 4 + 1 + 2 + 1 + 6 = 14.
    CSERCOUNT(general(nw)) = NWQCSER(nw);
  }

  f.set_card("C30");
  f.comments();
  f.echo_text();
  f.sep();
  i32 nwqobs = 0, nwqobw = 0, nwqobe = 0, nwqobn = 0;
  f.read(Vals()(nwqobs)(nwqobw)(nwqobe)(nwqobn));
  f.write(Fmt("(A46,I5)") << "* # OF OPEN BDRY CELLS ON SOUTH BDRY       = " << nwqobs);
  f.write(Fmt("(A46,I5)") << "* # OF OPEN BDRY CELLS ON WEST BDRY        = " << nwqobw);
  f.write(Fmt("(A46,I5)") << "* # OF OPEN BDRY CELLS ON EAST BDRY        = " << nwqobe);
  f.write(Fmt("(A46,I5)") << "* # OF OPEN BDRY CELLS ON NORTH BDRY       = " << nwqobn);
  f.blank();
  f.a50("* CONSTANT OBC AT (ICBX(M),JCBX(M)) IF IWQOBX(M)=0");
  f.a50(": READ TIME-SERIES OBCS IWQOBX TIMES IF IWQOBX > 0");
  f.blank();
  // The limits are tested before a single row is read, because side_cards indexes the arrays of
  // the side up to these counts.
  if (nwqobs > NBBSM) f.stop("ERROR!! NWQOBS SHOULD <= NBBSM");
  if (nwqobw > NBBWM) f.stop("ERROR!! NWQOBW SHOULD <= NBBWM");
  if (nwqobe > NBBEM) f.stop("ERROR!! NWQOBE SHOULD <= NBBEM");
  if (nwqobn > NBBNM) f.stop("ERROR!! NWQOBN SHOULD <= NBBNM");

  Side sides[4] = {
      {"SOUTH", &nwqobs, NBBSM, IWQCBS, JWQCBS, IWQOBS, WQOBCS, ICBS, OBCCJ1, OBCCSER1, OBCCON1,
       "  WQ: SOUTH OBC: MISS MATCH BETWEEN NCBS & NWQOBS"},
      {"WEST", &nwqobw, NBBWM, IWQCBW, JWQCBW, IWQOBW, WQOBCW, ICBW, OBCCJ2, OBCCSER2, OBCCON2,
       "  WQ: WST OBC: MISS MATCH BETWEEN NCBW & NWQOBW"},
      {"EAST", &nwqobe, NBBEM, IWQCBE, JWQCBE, IWQOBE, WQOBCE, ICBE, OBCCJ3, OBCCSER3, OBCCON3,
       "  WQ: EAST OBC: MISS MATCH BETWEEN NCBE & NWQOBE"},
      {"NORTH", &nwqobn, NBBNM, IWQCBN, JWQCBN, IWQOBN, WQOBCN, ICBN, OBCCJ4, OBCCSER4, OBCCON4,
       "  WQ: NORTH OBC: MISS MATCH BETWEEN NCBN & NWQOBN"},
  };
  // The sides follow in the order of the array: C31 to C33 south, C34 to C36 west, C37 to C39 east
  // and C40 to C42 north. Reordering the entries would give a side the rows of another.
  for (int s = 0; s < 4; ++s) side_cards(f, sides[s], 31 + 3 * s);
}

// ---------------------------------------------------------------- C43 and macalgmp.inp
void macroalgae_map(TextOut& out, WqReader& f) {
  // The map has its own reader, so a stop raised through m belongs to macalgmp.inp, while f goes
  // on writing the echo of the control file. Both write to the same output.
  WqReader m(out, "macalgmp.inp");
  m.open();
  SKIPCOMM(m.in, '#');
  f.line("");
  for (const char* s :
       {" MACALGMP.INP - MACROALGAE MAP FILE",
        " PSHADE = SHADE FACTOR FOR TREE CANOPY (1.0=NO CANOPY)",
        " KMV    = MACROALGAE HALF-SATURATION VELOCITY (M/SEC)",
        " KMVMIN = MACROALGAE VELOCITY LIMITATION MINIMUM (M/SEC)",
        " KBP    = MACROALGAE HALF-SATURATION DENSITY (G C/M2)",
        " KMVA   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. A",
        " KMVB   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. B",
        " KMVC   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. C",
        " KMVD   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. D",
        " KMVE   = MACROALGAE VEL. LIMIT LOGISTIC FUNC. PARAM. E",
        "   I   J   L PSHADE    KMV KMVMIN    KBP   KMVA   KMVB   KMVC   KMVD   KMVE"})
    f.line(s);
  console(" WQ: MACALGMP.INP");
  for (;;) {
    i32 i = 0, j = 0;
    f32 v[9] = {};
    if (!skip_to_data(m.in)) break;  // comment lines may follow the last record
    ListRead r = m.in.read();
    r >> i >> j;
    r.items(v, 9);
    const ReadStatus st = r.status();
    // The end of the file with nothing taken from it is a regular end of the list. An end in the
    // middle of a record goes on to the check below.
    if (st == ReadStatus::END && r.taken() == 0) break;
    m.check(r);
    if (i < 1) break;
    if (!on_grid(i, j) || !water(i, j)) {
      console(
          (ListOut() << "I, J, IJCT(I,J) = " << i << j << (on_grid(i, j) ? IJCT(i, j) : -1)).str());
      m.stop("ERROR!! INVALID (I,J) IN FILE MACALGMP.INP");
    }
    // Velocities, a density and the bounds of the limitation factor are not negative; the
    // logistic's velocity scale divides.
    wq::refuse_negatives(
        m, {{"KMV", v[1]}, {"KMVMIN", v[2]}, {"KBP", v[3]}, {"KMVA", v[4]}, {"KMVD", v[7]}});
    wq::refuse_not_above_zero(m, "KMVC", v[6]);
    const i32 l = LIJ(i, j);
    // Marks the cell as one that holds macroalgae. card_c43 has set the mark to 0 everywhere
    // before this call and looks at it afterwards to decide where the initial stock stays.
    WQCELL0(l) = 1.0f;
    KMV(l) = v[1];
    KMVMIN(l) = v[2];
    KBP(l) = v[3];
    KMVA(l) = v[4];
    KMVB(l) = v[5];
    KMVC(l) = v[6];
    KMVD(l) = v[7];
    KMVE(l) = v[8];
    f.write(Fmt("(' ',I4,' ',I4,' ',I5,9F7.3)")
            << i << j << l << PSHADE(l) << KMV(l) << KMVMIN(l) << KBP(l) << KMVA(l) << KMVB(l)
            << KMVC(l) << KMVD(l) << KMVE(l));
  }
}

// Reads the start values into cell 1, layer 1, derives chlorophyll and the dissolved shares from
// them there, and only then spreads the results over the grid. With macroalgae on it also sets
// their defaults and reads their map. It relies on the constants of C08, C19, C26 and C28.
void card_c43(TextOut& out, WqReader& f) {
  f.set_card("C43");
  f.comments();
  const std::string title = f.text79();
  f.sep(3);
  f32 mac = 0;
  // Cell 1, layer 1 is the holding place of the start values while the card is being worked on. It
  // is not one of the water cells 2 to LA.
  const auto c = [](i32 n) { return WQCONC(1, 1, n); };
  // Each of the three records is checked as it is read.
  const auto refuse_negative_starts = [&](i32 first, i32 last) {
    std::vector<f32> start(static_cast<std::size_t>(NWQCONST) + 1, 0.0f);
    for (i32 nw = first; nw <= last; ++nw) start[static_cast<std::size_t>(nw)] = c(nw);
    refuse_negative_constituents(f, "THE INITIAL CONCENTRATION OF CONSTITUENT", start.data(), first,
                                 last);
  };
  {
    Vals v;
    for (i32 nw = 1; nw <= 6; ++nw) v(WQCONC(1, 1, nw));
    f.read(v);
    refuse_negative_starts(1, 6);
  }
  {
    Vals v;
    for (i32 nw = 7; nw <= 13; ++nw) v(WQCONC(1, 1, nw));
    f.read(v);
    refuse_negative_starts(7, 13);
  }
  {
    Vals v;
    for (i32 nw = 14; nw <= NWQCONST; ++nw) v(WQCONC(1, 1, nw));
    // The macroalgae's stock and WQZONEPAR close the third record and have to be there even when
    // macroalgae are off.
    v(mac)(WQZONEPAR);
    f.read(v);
    refuse_negative_starts(14, NWQCONST);
    wq::refuse_negatives(f, {{"THE INITIAL MACROALGAE", mac}, {"WQZONEPAR", WQZONEPAR}});
  }
  f.blank();
  f.line(title);
  f.a27e(" : (BC, BD, BG)         = ", {c(1), c(2), c(3)});
  f.a27e(" : (RPOC, LPOC, DOC)    = ", {c(4), c(5), c(6)});
  f.a27e(" : (RPOP,LPOP,DOP,PO4T) = ", {c(7), c(8), c(9), c(10)});
  f.a27e(" : (RPON, LPON, DON)    = ", {c(11), c(12), c(13)});
  f.a27e(" : (NH4, NO3)           = ", {c(14), c(15)});
  f.a27e(" : (SU, SA, COD, DO)    = ", {c(16), c(17), c(18), c(19)});
  {
    std::vector<f32> last;
    for (i32 nw = 20; nw <= NWQCONST; ++nw) last.push_back(c(nw));
    last.push_back(mac);
    f.a27e(" : (TAM, FCB, CO2, MAC)= ", last);
  }

  // Chlorophyll and the dissolved shares of phosphate and silica of the start values.
  LIGHTEXT(1, 1) = c(1) * CCHLC + c(2) * CCHLD + c(3) * CCHLG;
  if (IWQSRP == 1) {
    // The oxygen sets how much metal can stay dissolved; a negative oxygen is counted as 0. The
    // smaller of that limit and the metal present is dissolved and the rest is particulate, so it
    // cannot fall below 0: 1.0 of metal with a limit of 0.3 leaves 0.7, and 0.2 of metal leaves 0.
    const f32 tamd = TAMSOLANOX * std::exp(-TAMSOLDO * std::max(c(19), 0.0f));
    WQCELLK3(1, 1) = c(20) - std::min(tamd, c(20));
    // Equilibrium partitioning: dissolved = total / (K s + 1), with s the sorbent. Phosphate of
    // 0.1 with K = 2 and s = 0.7 leaves 0.1 / 2.4 = 0.042 dissolved. Silica follows the same form
    // with KSAP.
    WQCELLK2(1, 1) = c(10) / (KPO4P * WQCELLK3(1, 1) + 1.0f);
    WQCELLK1(1, 1) = c(17) / (KSAP * WQCELLK3(1, 1) + 1.0f);
  } else if (IWQSRP == 2) {
    const f32 s = WQLIGHT(1, 1);
    WQCELLK2(1, 1) = c(10) / (KPO4P * s + 1.0f);
    WQCELLK1(1, 1) = c(17) / (KSAP * s + 1.0f);
  } else {
    // Without a sorbent the whole of the phosphate and silica counts as dissolved.
    WQCELLK2(1, 1) = c(10);
    WQCELLK1(1, 1) = c(17);
  }
  // Spreads each start value over the layers. Cells 1 and LC, outside the water cells, get the
  // present and the previous concentration here; the water cells 2 to LA get the present one.
  for (i32 nw = 1; nw <= NWQCONST; ++nw) {
    const f32 v = c(nw);
    for (i32 k = 1; k <= KC; ++k) {
      WQCONC(1, k, nw) = WQCONC(LC, k, nw) = v;
      WQCONCOLD(1, k, nw) = WQCONCOLD(LC, k, nw) = v;
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, nw) = v;
    }
  }
  for (FArray<f32, 2>* a : {&LIGHTEXT, &WQCELLK3, &WQCELLK2, &WQCELLK1}) {
    const f32 v = (*a)(1, 1);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) (*a)(l, k) = v;
  }
  if (MACALGIDX > 0) {
    // Sets defaults and a cleared mark in every cell before the map is read. The order matters:
    // run after macroalgae_map, this loop would wipe out the mapped values and marks. The stock
    // stands in layer 1 only.
    for (i32 l = 1; l <= LCDIMWQ; ++l) {
      WQCONC(l, 1, MACALGIDX) = WQCONCOLD(l, 1, MACALGIDX) = mac;
      KMVE(l) = 2.0f;
      KMVD(l) = 0.25f;
      KMVC(l) = 0.3f;
      KMVB(l) = 12.0f;
      KMVA(l) = 1.0f;
      KBP(l) = 6.5f;
      KMVMIN(l) = 0.15f;
      KMV(l) = 0.25f;
      WQCELL0(l) = 0.0f;
    }
    macroalgae_map(out, f);
    WQCONC(1, 1, MACALGIDX) = 0.0f;
    // Macroalgae live where their map puts them and the kinetics keep none elsewhere: the stock
    // of this card starts in the mapped cells only, where it would vanish from the others at
    // the first kinetic step.
    i32 mapped = 0;
    for (i32 l = 2; l <= LA; ++l) {
      if (WQCELL0(l) > 0.0f) {
        ++mapped;
        continue;
      }
      WQCONC(l, 1, MACALGIDX) = WQCONCOLD(l, 1, MACALGIDX) = 0.0f;
    }
    // Said only when it changes something: with a stock of 0, or with a map that covers the LA - 1
    // water cells, nothing is taken away.
    if (mac > 0.0f && mapped < LA - 1) {
      const std::string said = " THE INITIAL MACROALGAE OF CARD C43 (" + wq::list_value(mac) +
                               ") START IN THE " + std::to_string(mapped) + " OF " +
                               std::to_string(LA - 1) +
                               " WATER CELLS THAT MACALGMP.INP MAPS, AND AT 0 IN THE OTHERS";
      log_warning(" WQ3DWC.INP:" + said);
    }
  }
}

// ---------------------------------------------------------------- C44 to C46
void cards_c44_c46(WqReader& f) {
  // Takes the heading common to the three cards and returns its title instead of echoing it,
  // because the title is printed only when the constants of the card are the ones in use.
  const auto head = [&](const char* card) {
    f.set_card(card);
    f.comments();
    const std::string title = f.text79();
    f.sep();
    return title;
  };
  std::string title = head("C44");
  f.read(Vals()(PMC(1))(PMD(1))(PMG(1))(PMM(1))(BMRC(1))(BMRD(1))(BMRG(1))(BMRM(1))(PRRC(1))(
      PRRD(1))(PRRG(1))(PRRM(1))(EXTBASE(1)));
  // The card is checked even with IWQAGR = 1, when the algal rates are read from a file: the
  // values still have to be on the card and in range.
  wq::check_algal_rates(f, {PMC(1), PMD(1), PMG(1), PMM(1), BMRC(1), BMRD(1), BMRG(1), BMRM(1),
                            PRRC(1), PRRD(1), PRRG(1), PRRM(1), EXTBASE(1)});
  if (IWQAGR != 1) {
    f.blank();
    f.line(title);
    f.a50("* ALGAL GROWTH RATE (/DAY)                        ");
    f.a27e(" : (PMC, PMD, PMG)       = ", {PMC(1), PMD(1), PMG(1)});
    f.a50("* ALGAL BASAL METABOLISM RATE (/DAY)              ");
    f.a27e(" : (BMRC, BMRD, BMRG)    = ", {BMRC(1), BMRD(1), BMRG(1)});
    f.a50("* ALGAL PREDATION RATE (/DAY)                     ");
    f.a27e(" : (PRRC, PRRD, PRRG)    = ", {PRRC(1), PRRD(1), PRRG(1)});
    f.af("* BASE LIGHT EXTINCTION COEFFICIENT (/M)   = ", EXTBASE(1));
    // The card gives zone 1, and the loop copies it to the zones 2 to IWQZ. With IWQAGR = 1 only
    // zone 1 is set here.
    for (i32 z = 2; z <= IWQZ; ++z)
      for (FArray<f32, 1>* a : {&PMC, &PMD, &PMG, &PMM, &BMRC, &BMRD, &BMRG, &BMRM, &PRRC, &PRRD,
                                &PRRG, &PRRM, &EXTBASE})
        (*a)(z) = (*a)(1);
  }
  f.blank();

  title = head("C45");
  f.read(Vals()(WSC(1))(WSD(1))(WSG(1))(WSRP(1))(WSLP(1))(WSS(1))(WQSETLSCAL)(REAC(1)));
  // Algae may rise (a negative velocity); organic matter and particulate metal only settle: a
  // negative velocity would take from the bed what never settled.
  wq::refuse_negatives(f, {{"WSRP", WSRP(1)}, {"WSLP", WSLP(1)}, {"WSS", WSS(1)}});
  if (IWQSTL != 1) {
    f.blank();
    f.line(title);
    f.a50("* ALGAL SETTLING RATE (M/DAY)                     ");
    f.a27e(" : (WSC, WSD, WSG)       = ", {WSC(1), WSD(1), WSG(1)});
    f.a50("* POM SETTLING RATE (M/DAY)                       ");
    f.a27e(" : (WSRP, WSLP)          = ", {WSRP(1), WSLP(1)});
    f.a50("* SETTLING RATE OF PARTICULATE METAL (M/DAY)      ");
    f.a27e(" : (WSS)                 = ", {WSS(1)});
    // REAC travels with the settling velocities because it stands on the same card. zones() copies
    // it from zone 1 once more, and kinetics.inp may then replace it.
    for (i32 z = 2; z <= IWQZ; ++z)
      for (FArray<f32, 1>* a : {&WSC, &WSD, &WSG, &WSRP, &WSLP, &WSS, &REAC}) (*a)(z) = (*a)(1);
  }
  f.blank();

  title = head("C46");
  // The card's order is not that of the array names: it runs phosphate, ammonium, nitrate, silica,
  // COD, oxygen, which are the arrays 5, 2, 3, 6, 1 and 4.
  f.read(Vals()(BENFLUX5(1))(BENFLUX2(1))(BENFLUX3(1))(BENFLUX6(1))(BENFLUX1(1))(BENFLUX4(1))(
      WQCARDV7));
  // The kinetics raise it to the power T - 20.
  if (IWQKINOPT >= 1 && WQCARDV7 <= 0.0f)
    f.stop("WQCARDV7 =" + list_text(WQCARDV7) +
           ": THE TEMPERATURE BASE OF THE BENTHIC OXYGEN FLUX MUST BE ABOVE 0");
  if (IWQBEN == 0) {
    f.blank();
    f.line(title);
    f.a27e(" : (PO4D, NH4, NO3)     = ", {BENFLUX5(1), BENFLUX2(1), BENFLUX3(1)});
    f.a27e(" : (SAD, COD, DO)       = ", {BENFLUX6(1), BENFLUX1(1), BENFLUX4(1)});
    // These arrays are indexed by cell, not by zone. Element 1 holds the card's value and is
    // copied to the water cells when the constant fluxes are chosen.
    for (i32 l = 2; l <= LA; ++l)
      for (FArray<f32, 1>* a : {&BENFLUX5, &BENFLUX2, &BENFLUX3, &BENFLUX6, &BENFLUX1, &BENFLUX4})
        (*a)(l) = (*a)(1);
  }
  f.blank();
}

// ---------------------------------------------------------------- C48 to C50
void load_echo(WqReader& f, const std::vector<f32>& c, const char* const labels[7]) {
  // Takes the constituents a to b, both included, out of a list indexed by constituent number. The
  // last part runs from 20 to NWQCONST and so has two or three values.
  const auto part = [&](i32 a, i32 b) {
    std::vector<f32> v;
    for (i32 n = a; n <= b; ++n) v.push_back(c[static_cast<std::size_t>(n)]);
    return v;
  };
  f.a27e(labels[0], part(1, 3));
  f.a27e(labels[1], part(4, 6));
  f.a27e(labels[2], part(7, 10));
  f.a27e(labels[3], part(11, 13));
  f.a27e(labels[4], part(14, 15));
  f.a27e(labels[5], part(16, 19));
  f.a27e(labels[6], part(20, NWQCONST));
}

// Reads the point sources, the non-point-source loads and the concentrations in rain. The list c
// is shared by C48 and C49: each record overwrites the part that it reads, so by the end of C49
// nothing of the last point source is left in 1..NWQCONST.
void cards_c48_c50(WqReader& f) {
  f.set_card("C48");
  f.comments();
  std::string title = f.text79();
  f.blank();
  f.line(title);
  f.sep();
  f.read(Vals()(IWQPS)(WQC48V2));
  f.write(Fmt("(A46,I5)") << "* NUMBER OF CELLS FOR POINT SOURCE INPUT  = " << IWQPS);
  f.write(Fmt("(A46,I5)") << "* NUMBER WITH VARIABLE POINT SOURCE INPUT = " << WQC48V2);
  if (IWQPS > NWQPS) f.stop("ERROR!! IWQPS SHOULD BE <= NWQPS");
  same_as_scan(f, "IWQPS", WQSCANIWQPS, IWQPS);
  same_as_scan(f, "WQC48V2", WQSCANWQC48V2, WQC48V2);
  if (IWQPSOPT == 2 && IWQPS > NQSIJ)
    f.stop("IWQPS = " + std::to_string(IWQPS) + " EXCEEDS THE NQSIJ = " + std::to_string(NQSIJ) +
           " VOLUME SOURCES THAT CARRY THE LOADS OF IWQPSOPT 2");
  for (int n = 0; n < 3; ++n) f.echo_text();
  // The series number of a source means a concentration series with option 2 and a load series
  // otherwise, so the highest number allowed differs. 0 stands for no series.
  const i32 nseries = IWQPSOPT == 2 ? NCONSERDIM : NWQPSLSERDIM;
  std::vector<f32> c(static_cast<std::size_t>(NWQCONSTDIM) + 1, 0.0f);
  for (i32 n = 1; n <= IWQPS; ++n) {
    i32 i = 0, j = 0, k = 0, its = 0;
    f32 q = 0;
    // A load only brings mass in, as the series of loads do: its flow and its concentrations
    // are not negative. Each record is checked as it is read.
    const std::string source = "POINT SOURCE " + std::to_string(n) + ": ";
    const std::string conc = source + "THE CONCENTRATION OF CONSTITUENT";
    {
      Vals v;
      v(i)(j)(k)(its)(q);
      for (i32 nw = 1; nw <= 6; ++nw) v(c[nw]);
      f.read(v);
      wq::refuse_negative(f, source + "THE FLOW Q", q);
      refuse_negative_constituents(f, conc, c.data(), 1, 6);
    }
    {
      Vals v;
      for (i32 nw = 7; nw <= 13; ++nw) v(c[nw]);
      f.read(v);
      refuse_negative_constituents(f, conc, c.data(), 7, 13);
    }
    {
      Vals v;
      for (i32 nw = 14; nw <= NWQCONST; ++nw) v(c[nw]);
      f.read(v);
      refuse_negative_constituents(f, conc, c.data(), 14, NWQCONST);
    }
    {
      Fmt e("(2I4,2I3,7F8.3,/,14X,7F8.3,/,14X,8F8.3)");
      e << i << j << k << its << q;
      for (i32 nw = 1; nw <= std::min(NWQCONST, 21); ++nw) e << c[nw];
      f.write(e);
      if (NWQCONST > 21) f.write(Fmt("(14X,F8.3)") << c[22]);
    }
    if (!on_grid(i, j) || !water(i, j)) {
      console(fmt("(/,' I,J = ',2I5)", i, j));
      f.stop("ERROR!! INVALID (I,J) IN FILE WQ3DWC.INP FOR PSL");
    }
    if (k > KC)
      f.stop("POINT SOURCE " + std::to_string(n) + ": LAYER K = " + std::to_string(k) +
             " IS ABOVE KC = " + std::to_string(KC));
    if (its < 0 || its > nseries)
      f.stop("POINT SOURCE " + std::to_string(n) + ": SERIES " + std::to_string(its) +
             " IS NOT 0 TO " + std::to_string(nseries));
    const i32 l = LIJ(i, j);
    if (IWQPSOPT == 2) {
      // With option 2 the loads ride on the volume sources: source n of this card has to lie in
      // the cell of volume source n. Its concentrations then go to the transport under the general
      // numbers, the same in every layer.
      if (l != QSIJL(n)) f.stop(" MISMATCH NQSIJ BETWEEN KOVA.INP & WQ3DWC.INP");
      for (i32 nw = 1; nw <= NWQCONST; ++nw) {
        QSCSER(n, general(nw)) = its;
        for (i32 kk = 1; kk <= KC; ++kk) QSCONC(kk, n, general(nw)) = c[nw];
      }
    }
    for (i32 kk = 1; kk <= KC; ++kk) {
      WQPSIDX(l, kk) = n;
      WQPSSERIDX(l, kk) = its;
    }
    WQPSI(n) = i;
    WQPSJ(n) = j;
    WQPSK(n) = k;
    WQPSSER(n) = its;
    // Metal loads are given as loads, without the flow.
    for (i32 nw = 1; nw <= NWQCONST; ++nw)
      WQPSLOADS(n, nw) = nw == 20 ? c[nw] : c[nw] * q * 86400.0f;
    // Concentration times flow per second times 86400 gives a load per day: 2 g/m3 in 0.5 m3/s
    // make 86400 g/day. Constant loads are shared equally among the layers, 21600 each with KC =
    // 4. They are added up, so several sources in one cell all count.
    if (IWQPSOPT == 0)
      for (i32 kk = 1; kk <= KC; ++kk)
        for (i32 nw = 1; nw <= NWQCONST; ++nw)
          WQPSLOAD(l, kk, nw) += WQPSLOADS(n, nw) / static_cast<f32>(KC);
  }

  f.set_card("C49");
  f.comments();
  title = f.text79();
  f.skip(3);
  f32 dsq = 0;
  const std::string load = "THE NON-POINT-SOURCE LOAD OF CONSTITUENT";
  {
    Vals v;
    v(dsq);
    for (i32 nw = 1; nw <= 6; ++nw) v(c[nw]);
    f.read(v);
    wq::refuse_negative(f, "THE NON-POINT-SOURCE FLOW DSQ", dsq);
    refuse_negative_constituents(f, load, c.data(), 1, 6);
  }
  {
    Vals v;
    for (i32 nw = 7; nw <= 13; ++nw) v(c[nw]);
    f.read(v);
    refuse_negative_constituents(f, load, c.data(), 7, 13);
  }
  {
    Vals v;
    for (i32 nw = 14; nw <= NWQCONST; ++nw) v(c[nw]);
    f.read(v);
    refuse_negative_constituents(f, load, c.data(), 14, NWQCONST);
  }
  // With IWQNPL = 1 the loads come from a file; the card has been read and checked all the same,
  // but is neither echoed nor used.
  if (IWQNPL != 1) {
    f.blank();
    f.line(title);
    // The first line holds DSQ before the first three constituents.
    f.a27e(" : (DSQ, CHC, CHD, CHG)  = ", {dsq, c[1], c[2], c[3]});
    static const char* const labels[7] = {"",
                                          " : (ROC, LOC, DOC)       = ",
                                          " : (ROP, LOP, DOP, P4D)  = ",
                                          " : (RON, LON, DON)       = ",
                                          " : (NHX, NOX)            = ",
                                          " : (SUU, SAA, COD, DOX)  = ",
                                          " : (TAM, FCB, CO2)  = "};
    const auto part = [&](i32 a, i32 b) {
      std::vector<f32> v;
      for (i32 n = a; n <= b; ++n) v.push_back(c[static_cast<std::size_t>(n)]);
      return v;
    };
    f.a27e(labels[1], part(4, 6));
    f.a27e(labels[2], part(7, 10));
    f.a27e(labels[3], part(11, 13));
    f.a27e(labels[4], part(14, 15));
    f.a27e(labels[5], part(16, 19));
    f.a27e(labels[6], part(20, NWQCONST));
    // The loads go into the top layer KC. The card gives them per unit area, hence the factor
    // CELLAREA. The metal, constituent 20, is given per cell: its line has to follow the loop,
    // whose product it replaces.
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 nw = 1; nw <= NWQCONST; ++nw) WQCONCB(l, KC, nw) = c[nw] * CELLAREA(l);
      WQCONCB(l, KC, 20) = c[20];
    }
  }

  f.set_card("C50");
  f.comments();
  title = f.text79();
  f.blank();
  f.skip(3);
  std::vector<f32> a(static_cast<std::size_t>(NWQCONST) + 1, 0.0f);
  const auto refuse_negative_rain = [&](i32 first, i32 last) {
    // Copies the part just read out of WQATM, since the test and the echo want a plain list. After
    // the third record a holds 1 to NWQCONST and can go to load_echo.
    for (i32 nw = first; nw <= last; ++nw) a[static_cast<std::size_t>(nw)] = WQATM(nw);
    refuse_negative_constituents(f, "THE CONCENTRATION IN RAIN OF CONSTITUENT", a.data(), first,
                                 last);
  };
  {
    Vals v;
    for (i32 nw = 1; nw <= 6; ++nw) v(WQATM(nw));
    f.read(v);
    refuse_negative_rain(1, 6);
  }
  {
    Vals v;
    for (i32 nw = 7; nw <= 13; ++nw) v(WQATM(nw));
    f.read(v);
    refuse_negative_rain(7, 13);
  }
  {
    Vals v;
    for (i32 nw = 14; nw <= NWQCONST; ++nw) v(WQATM(nw));
    f.read(v);
    refuse_negative_rain(14, NWQCONST);
  }
  f.blank();
  f.line(title);
  static const char* const labels[7] = {
      " : (CHC, CHD, CHG)       = ", " : (ROC, LOC, DOC)       = ", " : (ROP, LOP, DOP, P4D)  = ",
      " : (RON, LON, DON)       = ", " : (NHX, NOX)            = ", " : (SUU, SAA, COD, DOX)  = ",
      " : (TAM, FCB, CO2)       = "};
  load_echo(f, a, labels);
}

// ---------------------------------------------------------------- C51
// An output named on the card lies in the output folder under its bare name: a path could
// reach (and wipe) any file, the control file itself included.
std::string_view trimmed_name(const Text<50>& name) {
  // The result is a view into name, not a copy: it is good only as long as name exists and is not
  // assigned again. A name of blanks alone comes back empty.
  std::string_view t = name.trimmed();
  const std::size_t b = t.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : t.substr(b);
}

// Stops on an empty name, on a slash or backslash and on two dots in a row wherever they stand, so
// "a..b" is refused too. Otherwise it returns the path in the output folder. It has to run before
// the file is opened, since opening with Create starts the file anew.
std::string bare_output(WqReader& f, const char* label, const Text<50>& name) {
  const std::string_view s = trimmed_name(name);
  if (s.empty() || s.find('/') != std::string_view::npos ||
      s.find('\\') != std::string_view::npos || s.find("..") != std::string_view::npos)
    f.stop(std::string(label) + " = '" + std::string(s) +
           "' IS NOT A BARE FILE NAME FOR THE OUTPUT FOLDER");
  return out_path(s);
}

// An input a switch calls for must be named and present.
void called_for(WqReader& f, const char* label, const Text<50>& name) {
  const std::string_view t = trimmed_name(name);
  // The cheap tests come first, so the search is made only with a real name.
  if (t.empty() || is_none(t) || !find_input(t))
    f.stop(std::string(label) + " = '" + std::string(t) +
           "': THE FILE ITS SWITCH CALLS FOR IS NOT FOUND");
}

// Reads the file names one line at a time in a fixed order and holds each against its switch: a
// file in use must exist or be a permitted output name, and one not in use must be given as NONE.
// This is the last card, so the control file is closed here.
void card_c51(WqReader& f) {
  f.set_card("C51");
  f.comments();
  const std::string title = f.text79();
  f.blank();
  f.line(title);
  const auto name = [&](const char* label, Text<50>& v) {
    std::string s = f.next_line();
    // Columns 1 to 44 of the line are a label and are ignored; the name starts in column 45 and
    // may have 50 characters. A line of 44 characters or fewer gives an empty name. The echo
    // prints the label of the program, not that of the file.
    s = s.size() > 44 ? s.substr(44, 50) : std::string();
    v.assign(s);
    f.write(Fmt("(A44,A50)") << label << v);
  };
  name("* OUTPUT FILE FOR RESTART WRITING         = ", RSTOFN);
  if (IWQORST == 1) {
    // The file is created now with its heading alone. o ends with this block, so whoever writes
    // the data has to open the file again, and without creating it anew.
    TextOut o;
    o.open_or_stop(bare_output(f, "RSTOFN", RSTOFN), FileMode::Create);
    o.line(
        "    L    K          BC          BD          BG        RPOC        LPOC         DOC"
        "        RPOP        LPOP         DOP        PO4T        RPON        LPON         DON"
        "         NH4         NO3          SU          SA         COD          O2         TAM"
        "         FCB\t\t\tCO2\t\t\tMAC");
  } else if (!is_none(RSTOFN.view())) {
    f.stop("ERROR!! INVALID IWQORST/RSTOFN");
  }
  name("* FILE FOR INITIAL CONDITIONS             = ", ICIFN);
  if (IWQICI == 1)
    called_for(f, "ICIFN", ICIFN);
  else if (IWQICI != 2 && !is_none(ICIFN.view()))
    f.stop("ERROR!! INVALID IWQICI/ICIFN");
  name("* FILE FOR ALGAL GROWTH, RESP., PREDATAT. = ", AGRFN);
  if (IWQAGR == 1)
    called_for(f, "AGRFN", AGRFN);
  else if (!is_none(AGRFN.view()))
    f.stop("ERROR!! INVALID IWQAGR/AGRFN");
  name("* FILE FOR SETTLING RATES OF ALGAE, PART. = ", STLFN);
  if (IWQSTL == 1)
    called_for(f, "STLFN", STLFN);
  else if (!is_none(STLFN.view()))
    f.stop("ERROR!! INVALID IWQSTL/STLFN");
  // This name, like the one for point sources below, is read and echoed but not held against its
  // switch here.
  name("* FILE FOR IO, FD, TE, KT                 = ", SUNFN);
  name("* FILE FOR BENTHIC FLUX                   = ", BENFN);
  if (IWQBEN == 2)
    called_for(f, "BENFN", BENFN);
  else if (!is_none(BENFN.view()))
    f.stop("ERROR!! INVALID IWQBEN/BENFN");
  name("* FILE FOR POINT SOURCE INPUT             = ", PSLFN);
  name("* FILE FOR NPS INPUT INCLUDING ATM. INPUT = ", NPLFN);
  if (IWQNPL != 1 && !is_none(NPLFN.view())) f.stop("ERROR!! INVALID IWQNPL/NPLFN");
  name("* DIAGNOSTIC FILE FOR NEGATIVE CONCENTRAT = ", NCOFN);
  // Closes the input only. f is still used by zones() to write the echo of the side files.
  f.close();
  if (IWQNC == 1) {
    TextOut o;
    o.open_or_stop(bare_output(f, "NCOFN", NCOFN), FileMode::Create);
    o.write(Fmt("(A32)") << "* NEGATIVE CONCENTRATION OCCURS:");
    o.line("NAME    ITNWQ    L    I    J    K       CONC");
  } else if (!is_none(NCOFN.view())) {
    f.stop("ERROR!! INVALID IWQNC/NCOFN");
  }
}

// ---------------------------------------------------------------- zones and maps
void zone_kinetics(TextOut& out, WqReader& f) {
  WqReader z(out, "kinetics.inp");
  z.open();
  SKIPCOMM(z.in, '#');
  f.list_text(" ");
  f.list_text(" SPATIALLY-VARYING KINETICS.INP FILE");
  f.line("");
  f.line("ZONE IWQKA   KRO   KTR  REAC   KDC KDCALGM  KHRM DOPTM   KCD KHCOD");
  console(" WQ: KINETICS.INP");
  // The loop reads exactly IWQZ records, each with a zone from 1 to IWQZ and none twice, which
  // together means that every zone gets its values. No separate test for a missing zone is needed.
  std::vector<bool> seen(static_cast<std::size_t>(IWQZ) + 1, false);
  for (i32 n = 1; n <= IWQZ; ++n) {
    i32 iz = 0, ka = 0;
    f32 v[9] = {};
    Vals vals;
    vals(iz)(ka);
    for (f32& x : v) vals(x);
    z.read(vals);
    if (iz < 1 || iz > IWQZ)
      z.stop("ZONE " + std::to_string(iz) + " IS NOT 1 TO IWQZ = " + std::to_string(IWQZ));
    if (seen[static_cast<std::size_t>(iz)]) z.stop("ZONE " + std::to_string(iz) + " IS REPEATED");
    seen[static_cast<std::size_t>(iz)] = true;
    check_reaeration(z, ka);
    wq::refuse_negatives(z, {{"KRO", v[0]},
                             {"REAC", v[2]},
                             {"KDC", v[3]},
                             {"KDCALGM", v[4]},
                             {"KHRM", v[5]},
                             {"DOPTM", v[6]},
                             {"KCD", v[7]},
                             {"KHCOD", v[8]}});
    wq::refuse_not_above_zero(z, "WQKTR", v[1]);
    // Replaces the copy of zone 1 that zones() has put into this zone. The values are stored after
    // the record has passed its checks, and the tables that depend on WQKTR and KCD are worked out
    // afterwards.
    IWQKA(iz) = ka;
    KRO(iz) = v[0];
    WQKTR(iz) = v[1];
    REAC(iz) = v[2];
    KDC(iz) = v[3];
    KDCALGM(iz) = v[4];
    KHRM(iz) = v[5];
    DOPTM(iz) = v[6];
    KCD(iz) = v[7];
    KHCOD(iz) = v[8];
    f.write(Fmt("(I4,I6,4F6.3,F8.3,4F6.3)")
            << iz << ka << v[0] << v[1] << v[2] << v[3] << v[4] << v[5] << v[6] << v[7] << v[8]);
  }
}

// Gives each layer of each water cell its zone. The order of the records is free; what is required
// is that each cell and layer comes exactly once.
void zone_map(TextOut& out, WqReader& f) {
  WqReader m(out, "wqwcmap.inp");
  m.open();
  f.blank();
  for (int n = 0; n < 3; ++n) f.line(m.text79());
  m.skip(1);
  f.blank();
  f.line("    L    I    J    L IWQZMAP");
  std::vector<char> seen(static_cast<std::size_t>(LCDIMWQ + 1) * static_cast<std::size_t>(KC + 1),
                         0);
  // An upper limit on the number of records, one for each point of the grid, formed in 64 bits so
  // that the product of the three sizes cannot overflow.
  const std::int64_t most = std::int64_t{IC} * JC * KC;
  i32 count = 0;
  for (std::int64_t r = 0; r < most; ++r) {
    i32 i = 0, j = 0, k = 0, iz = 0;
    if (!skip_to_data(m.in)) break;  // comment lines may follow the last record
    ListRead rd = m.in.read();
    rd >> i >> j >> k >> iz;
    const ReadStatus st = rd.status();
    if (st == ReadStatus::END && rd.taken() == 0) break;
    m.check(rd);
    if (!on_grid(i, j) || !water(i, j)) {
      console(
          (ListOut() << "I, J, K, IJCT(I,J) = " << i << j << k << (on_grid(i, j) ? IJCT(i, j) : -1))
              .str());
      m.stop("ERROR!! INVALID (I,J) IN FILE WQWCMAP.INP");
    }
    if (k < 1 || k > KC) m.stop("LAYER K = " + std::to_string(k) + " IS NOT 1 TO KC");
    if (iz < 1 || iz > IWQZ)
      m.stop("ZONE " + std::to_string(iz) + " IS NOT 1 TO IWQZ = " + std::to_string(IWQZ));
    const i32 l = LIJ(i, j);
    // Cell and layer are folded into one index with KC + 1 places for each cell: with KC = 4, cell
    // 10 and layer 3 use 10 * 5 + 3 = 53.
    char& s = seen[static_cast<std::size_t>(l) * static_cast<std::size_t>(KC + 1) +
                   static_cast<std::size_t>(k)];
    if (s)
      m.stop("CELL (I,J,K) = (" + std::to_string(i) + "," + std::to_string(j) + "," +
             std::to_string(k) + ") IS MAPPED TWICE");
    s = 1;
    ++count;
    WQZONEMAP(l, k) = iz;
    f.write(Fmt("(15I5)") << l << i << j << k << WQZONEMAP(l, k));
  }
  // Repeats have been refused, so the right count means that every water cell is mapped in every
  // layer: LA = 101 and KC = 4 need 400 records. This is what makes the starting zone of 1 set in
  // zones() disappear.
  if (count != KC * (LA - 1)) {
    console("ALL ACTIVE WATER CELLS SHOULD BE MAPPED FOR WQ PAR.");
    m.stop("ERROR!! NUMBER OF LINES IN FILE WQWCMAP.INP =\\ (LA-1)");
  }
}

// Sets a starting value for each water cell and then reads the mud share and the two bed zones,
// one for mud and one for sand, from the map. As the map has to name every water cell, the
// starting values do not survive a successful read.
void benthic_map(TextOut& out, WqReader& f) {
  for (i32 l = 2; l <= LA; ++l) {
    WQBENMUD(l) = 0.5f;
    WQBENZONE(l, 1) = WQBENZONE(l, 2) = 1;
  }
  WqReader m(out, "wqbenmap.inp");
  m.open();
  for (int n = 0; n < 4; ++n) f.line(m.text79());
  // The first four lines have been read for the echo alone. The file is taken from its start again
  // so that the comment lines are passed in the usual way, however many there are.
  m.in.rewind();
  SKIPCOMM(m.in, '#');
  f.blank();
  f.line("     L    I    J   MUD IZMUD IZSAND");
  std::vector<char> seen(static_cast<std::size_t>(LCDIMWQ + 1), 0);
  const std::int64_t most = std::int64_t{IC} * JC;
  i32 count = 0;
  for (std::int64_t r = 0; r < most; ++r) {
    i32 i = 0, j = 0, izm = 0, izs = 0;
    f32 mud = 0;
    if (!skip_to_data(m.in)) break;  // comment lines may follow the last record
    ListRead rd = m.in.read();
    rd >> i >> j >> mud >> izm >> izs;
    const ReadStatus st = rd.status();
    if (st == ReadStatus::END && rd.taken() == 0) break;
    m.check(rd);
    if (!on_grid(i, j) || !water(i, j)) {
      console((ListOut() << "I, J, K, IJCT(I,J) = " << i << j << (on_grid(i, j) ? IJCT(i, j) : -1))
                  .str());
      m.stop("ERROR!! INVALID (I,J) IN FILE WQBENMAP.INP");
    }
    // Mud is given in percent and stored as a fraction, 35 becoming 0.35. The form of the test
    // also refuses a value that is not a number.
    if (!(mud >= 0.0f && mud <= 100.0f))
      m.stop("MUD =" + list_text(mud) + " PERCENT IS NOT 0 TO 100");
    for (i32 iz : {izm, izs})
      if (iz < 1 || iz > NWQBENDIM)
        m.stop("ZONE " + std::to_string(iz) + " IS NOT 1 TO NWQBEN = " + std::to_string(NWQBENDIM));
    const i32 l = LIJ(i, j);
    if (seen[static_cast<std::size_t>(l)])
      m.stop("CELL (I,J) = (" + std::to_string(i) + "," + std::to_string(j) + ") IS MAPPED TWICE");
    seen[static_cast<std::size_t>(l)] = 1;
    ++count;
    WQBENZONE(l, 1) = izm;
    WQBENZONE(l, 2) = izs;
    WQBENMUD(l) = mud / 100.0f;
    f.write(Fmt("(' ',3I5,F6.2,2I6)") << l << i << j << WQBENMUD(l) << izm << izs);
  }
  if (LA != count + 1) {
    console("ALL ACTIVE WATER CELLS SHOULD BE MAPPED FOR WQ PAR.");
    m.stop("ERROR!! NUMBER OF LINES IN FILE WQBENMAP.INP <> (LA-1)");
  }
}

// The order counts: zone 1 is copied to all zones, kinetics.inp replaces values, and only then are
// the zone tables computed from the final ones. The cell maps come last. It needs WQTTEMP, so
// temperature_tables must have run.
void zones(TextOut& out, WqReader& f, const TableConstants& t) {
  for (i32 z = 1; z <= IWQZ; ++z) {
    IWQKA(z) = IWQKA(1);
    for (FArray<f32, 1>* a : {&KRO, &WQKTR, &REAC, &KDC, &KDCALGM, &KHRM, &DOPTM, &KCD, &KHCOD})
      (*a)(z) = (*a)(1);
  }
  // With a single zone the file is not read, even when IWQKINFILE asks for it, and the values of
  // the cards stand.
  if (IWQZ > 1 && IWQKINFILE > 0) zone_kinetics(out, f);
  for (i32 m = 1; m <= NWQTEMP; ++m) {
    // The temperatures are taken back from the table and not formed anew, so these entries belong
    // to exactly the same temperatures as the other tables.
    const f32 temp = WQTTEMP(m);
    for (i32 z = 1; z <= IWQZ; ++z) {
      WQTTABZ2(m, z) = KCD(z) * std::exp(t.ktcod * (temp - t.trcod));
      WQTDKR(m, z) = std::pow(WQKTR(z), temp - 20.0f);
      f.write(Fmt("(' M,I,WQKTR(1),WQTDKR(M,I) = ',2I5,2F10.4)")
              << m << z << WQKTR(z) << WQTDKR(m, z));
    }
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) WQZONEMAP(l, k) = 1;
  // A single zone needs no map: the 1 just set everywhere is then the answer. wqwcmap.inp has to
  // exist only with two or more zones.
  if (IWQZ > 1) zone_map(out, f);
  if (IWQBEN == 2) benthic_map(out, f);
}

}  // namespace

// Runs the card groups strictly in the order of the file, since each one goes on reading where the
// one before stopped. The order also carries the dependencies: the switches of C02 to C05 steer
// the later reads, the tables need the constants up to C28, and zones() needs the tables.
void RWQC1() {
  TextOut out;
  // Opened for appending, so what the file already holds stays in front of this echo.
  out.open_or_stop(out_path("WQ3D.OUT"), FileMode::Append);
  console("WQ: READING WQ3DWC.INP - MAIN WATER QUALITY CONTROL FILE");
  WqReader f(out, "wq3dwc.inp");
  f.open();
  // Hands out the address of a local variable. It has to be taken back before the function
  // returns, which the last line does; an early return added in between would leave a dangling
  // pointer.
  set_skipcomm_copy(&out);
  {
    // Looks at the first line and puts it back, so the reading still starts at the top. An empty
    // file, or a first line that is empty, counts as the fixed layout. The layout must be known
    // before the first card, because the reader's heading calls go by it.
    std::string first;
    if (f.in.next_line(first)) f.in.step_back();
    f.comment_layout = !first.empty() && first[0] == '#';
  }
  if (f.comment_layout) SKIPCOMM(f.in, '#');

  // Starts with zeros, is filled by the cards C10 to C28 and then handed unchanged to
  // temperature_tables and zones.
  TableConstants t;
  cards_c01_c06(f);
  cards_c07_c12(f, t);
  cards_c13_c25(f, t);
  cards_c26_c28(f, t);
  temperature_tables(f, t);
  cards_c29_c42(f);
  card_c43(out, f);
  cards_c44_c46(f);
  cards_c48_c50(f);
  card_c51(f);
  zones(out, f, t);
  set_skipcomm_copy(nullptr);
}

}  // namespace kova
