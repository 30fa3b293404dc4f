// Control-file pre-scan: reads the cards of KOVA.INP that fix the grid, layer, class,
// series and output counts, and the side files that size the vegetation, device,
// bank-erosion and particle-mixing tables, into the state variables the full reader fills
// again later; sets the dimension scalars that follow from single cards.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/run.hpp"
#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

// The name is copied into a string because a string_view cannot be joined to a literal with +. The
// read-error text comes first and the end-of-file text second, the order in which the scan files
// fill scan::Messages.
scan::Messages messages_for(std::string_view upper_name) {
  const std::string name(upper_name);
  return {"READ ERROR IN INPUT FILE: " + name, "UNEXPECTED END OF INPUT FILE: " + name};
}

// Needs NSED and NSND from card C22, and ZLJMODE = 0 and SEDZLJON = false set by the caller, since
// it only ever switches them on. Without sediment classes it reads no card, so KB and IBANKERO
// keep the values they had.
void scan_sediment_cards(InputFile& f) {
  if (NSED < 1 && NSND < 1) {
    KBDIM = 1;
    return;
  }
  Card c36(f, "36", CardMode::Scan);
  c36.whole_rows();
  scan::card_row(c36, BEDICOPT, BEDINITOPT2, SEDZLJOPT, WAVEBLOPT, C36OPT5, ICOHSET, SNDOPT7, KB,
                 SEDTOXDIAG);
  if (KB < 1) c36.stop_at(8, "KB MUST BE AT LEAST 1: KB = " + std::to_string(KB) + " (VALUE 8)");
  if (KB > scan::kMaxBedLayers)
    c36.stop_at(8, "KB = " + std::to_string(KB) + " (CARD C36 VALUE 8 OF KOVA.INP) EXCEEDS " +
                       std::to_string(scan::kMaxBedLayers) + " BED LAYERS");
  // The sum is formed in 64 bits before it is narrowed. KB = 5 gives KBDIM = 6.
  KBDIM = scan::dimension(std::int64_t{KB} + 1, "KBDIM", "CARD C36 KB + 1");

  Card c36a(f, "36A", CardMode::Scan);
  c36a.whole_rows();
  i32 v2 = 0, v3 = 0;
  f32 v4 = 0, v5 = 0;
  scan::card_row(c36a, SEDROUGHOPT, v2, v3, v4, v5, IBANKERO);

  if (ISTRAN(GRP_SED) > 0) {
    // Options 98 and 99 pick modes 1 and 2. With another value SEDZLJON stays false and card C40
    // below is read, where 98 can still switch it on.
    if (SEDZLJOPT == 98) {
      SEDZLJON = true;
      ZLJMODE = 1;
    } else if (SEDZLJOPT == 99) {
      SEDZLJON = true;
      ZLJMODE = 2;
    }
  }
  if (!SEDZLJON && ISTRAN(GRP_SED) > 0) {
    // The first value of card C40 shares its variable with card C36 value 9.
    SEDTOXDIAG = 0;
    scan::card(f, "40", SEDTOXDIAG);
    // SEDTOXDIAG holds the card C40 value from here on; what card C36 gave is gone. Here 98 leads
    // to mode 1, just as option 98 of card C36 does.
    if (SEDTOXDIAG == 98) {
      SEDZLJON = true;
      ZLJMODE = 1;
    }
  }
}

// Cards C44 and C45A; true when some toxic asks for particle mixing (ninth value < 0).
bool scan_toxic_cards(InputFile& f) {
  bool mixing = false;
  // Without toxics neither card is read and no mixing is asked for, so the variables of card C45A
  // keep their values.
  if (NTOX <= 0) return mixing;
  Card c44(f, "44", CardMode::Scan);
  c44.rows_on(RowLines::One).whole_rows();
  // Each toxic has one row. Two integers come before the reals, so r[6] is value 2 + 7 = 9. One
  // negative value is enough to set the flag, but the loop still reads the remaining rows.
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    i32 i1 = 0, i2 = 0;
    f32 r[8] = {};
    scan::card_row(c44, i1, i2, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    if (r[6] < 0) mixing = true;
  }
  scan::whole_card(f, "45A", DOCWOPT, POCWOPT, DOCBOPT, POCBOPT, TOXOPT5, TOXOPT6, TOXOPT7,
                   TOXOPT8);
  return mixing;
}

// Runs after the cards, because VEGOPTION comes from card C5 and DXDYOPT from card C9. Each file
// decides about the next: VEGE.INP gives the series count for VEGSER.INP, and the classes found in
// DXDY.INP decide whether MHK.INP is opened.
void scan_vegetation() {
  if (VEGOPTION <= 0) return;
  {
    InputFile f;
    f.open_input("VEGE.INP");
    const scan::Messages m = messages_for("VEGE.INP");
    scan::skip_lines(f, 12, m);
    scan::read(f, m, NVEGSER, WAVEFLAG2, NVEGSERPTS, TBXYPAR3C);
    // The maximum keeps a larger dimension that is already set; these two are not reset here.
    NVEGCLASSMAX = std::max(NVEGCLASSMAX, NVEGSER);
    NVEGCLASSDIM = std::max(NVEGCLASSDIM, NVEGSERPTS);
  }
  if (NVEGSERPTS > 0) {
    InputFile f;
    f.open_input("VEGSER.INP");
    const scan::Messages m = messages_for("VEGSER.INP");
    scan::skip_lines(f, 8, m);
    // NVEGSERPTS is the number of series here, not of points; the longest one raises NVEGPTSDIM.
    for (i32 s = 1; s <= NVEGSERPTS; ++s) {
      i32 npts = 0;
      f32 a = 0, b = 0;
      scan::read(f, m, npts, a, b);
      NVEGPTSDIM = std::max(NVEGPTSDIM, npts);
      // Points of time and three class values, walked as the series reader reads them.
      for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 4);
    }
  }
  // Both are cleared before the count, so a run with DXDYOPT = 0 does not keep the result of an
  // earlier one.
  MHKSWITCH = false;
  MHKCELLCNT = 0;
  // The reader opens DXDY.INP only when card C9 gives it records; so does the count.
  if (DXDYOPT > 0) {
    InputFile f;
    f.open_input("DXDY.INP");
    const scan::Messages m = messages_for("DXDY.INP");
    scan::skip_lines(f, 4, m);
    for (i32 n = 1; n <= DXDYOPT; ++n) {
      i32 i = 0, j = 0, vegclass = 0;
      f32 dx = 0, dy = 0, depth = 0, belv = 0, rough = 0;
      scan::read(f, m, i, j, dx, dy, depth, belv, rough, vegclass);
      // Class 90 is not counted, 91 is. The count goes by records, so a cell listed twice adds
      // two.
      if (vegclass > 90) {
        MHKSWITCH = true;
        ++MHKCELLCNT;
      }
    }
  }
  // One counted record is enough to open the file; with none, MHKTYPES keeps its value.
  if (MHKSWITCH) {
    InputFile f;
    f.open_input("MHK.INP");
    const scan::Messages m = messages_for("MHK.INP");
    scan::skip_lines(f, 29, m);
    scan::read(f, m, MHKTYPES);
  }
}

// IBANKERO comes from card C36A, so the sediment cards must be read first. When it is off, the
// bank dimensions are left untouched.
void scan_bank_erosion() {
  if (IBANKERO <= 0) return;
  {
    InputFile f;
    f.open_input("BEMAP.INP");
    const scan::Messages m = messages_for("BEMAP.INP");
    scan::skip_lines(f, 10, m);
    scan::read(f, m, NBANKPAIR, NBANKSER);
    NBANKPAIRDIM = NBANKPAIR;
    NBANKSERDIM = NBANKSER;
  }
  // Starting from 1 keeps the dimension usable when there are no series or when all of them are
  // empty.
  NBANKPTSDIM = 1;
  if (NBANKSER > 0) {
    InputFile f;
    f.open_input("BESER.INP");
    const scan::Messages m = messages_for("BESER.INP");
    for (i32 s = 1; s <= NBANKSER; ++s) {
      i32 npts = 0;
      f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
      scan::read_retried(f, m, npts, r1, r2, r3, r4);
      NBANKPTSDIM = std::max(NBANKPTSDIM, npts);
      // The points are read only to move the file on to the header of the next series.
      for (i32 p = 1; p <= npts; ++p) scan::read_values<f32>(f, m, 3);
    }
  }
}

// The flag is the result of scan_toxic_cards. Both dimensions are set to 1 first, so they have a
// value even when PARTMIX.INP is not opened.
void scan_particle_mixing(bool mixing) {
  NPMXZONEDIM = 1;
  NPMXLAYDIM = 1;
  if (!mixing) return;
  InputFile f;
  f.open_input("PARTMIX.INP");
  const scan::Messages m = messages_for("PARTMIX.INP");
  scan::skip_lines(f, 7, m);
  i32 a = 0, b = 0;
  f32 c = 0;
  scan::read(f, m, a, b, c);
  // The file gives the layer count first and the zone count second.
  NPMXLAYDIM = a;
  NPMXZONEDIM = b;
}

}  // namespace

// The four arguments are outputs, filled from card C22 for the series scans that take them as
// counts. Later steps lean on earlier cards: the class counts of C22 and the switches of C6 decide
// which sediment and toxic cards are read.
void SCANKOVA(i32& nsalser, i32& ntemser, i32& ndyeser, i32& nsflser) {
  using scan::at_least_1;
  using scan::dimension;
  scan::announce("KOVA.INP");
  InputFile f;
  f.open_input("KOVA.INP");

  Card c4(f, "4", CardMode::Scan);
  c4.whole_rows();
  scan::card_row(c4, ISLTMT, MMTOPT, C4OPT3, C4OPT4, IC4V5, IC4V6, C4V7, C4OPT8);
  if (ISLTMT > 0)
    c4.stop_at(1, "ISLTMT LONG TERM SIMULATION DISABLED!\n ISLTMT = " + std::to_string(ISLTMT) +
                      " (VALUE 1) MUST BE 0");

  Card c5(f, "5", CardMode::Scan);
  c5.whole_rows();
  scan::card_row(c5, MOMOPT, HDIFFOPT, ISDISP, WASP_OPTION, WETDRY, C5OPT6, C5OPT7, VEGOPTION,
                 TBXYOPT, BSTRESSOPT, C5OPT11, MOMOPT12);
  // This test must come before the one for values above 2, which would also catch 10 and give the
  // general message.
  if (MOMOPT == 10)
    c5.stop_at(1,
               "KOVA 1D CHANNEL MODE IS DISABLED IN THIS VERSION OF KOVA\n MOMOPT = 10 (VALUE 1)");
  if (MOMOPT > 2)
    c5.stop_at(
        1, "EXPERIMENTAL MOMENTUM OPTIONs ARE ARE DISABLED IN THIS VERSION OF KOVA\n MOMOPT = " +
               std::to_string(MOMOPT) + " (VALUE 1) IS ABOVE 2");

  Card c6(f, "6", CardMode::Scan);
  c6.rows_on(RowLines::One).whole_rows();
  // Nine rows, for indices 0 to 8. ISTRAN is used again below to decide on the sediment options
  // and card C40.
  for (int k = 0; k <= 8; ++k)
    scan::card_row(c6, ISTRAN(k), IGRPOPT(k), ISADVSCHEME(k), ICORRPASS(k), ILIMITPASS(k),
                   IC6COL6(k), IC6COL7(k), IC6COL8(k), RSTOVERRIDE(k), IGRPRSTOUT(k));

  scan::whole_card(f, "7", NPERIODS, NSTEPSPERIOD, NWINSTART, NWINLEN, C7V5, NBALSTEPS, C7V7, C7V8,
                   NAVGINT, NDTMULT, DRYLOSSOPT);
  NPERIODSDIM = NPERIODS;

  Card c9(f, "9", CardMode::Scan);
  c9.whole_rows();
  scan::card_row(c9, IC, JC, LC, DXDYOPT, LXLYOPT, NDOMAIN, DOMAINSIZE, SETBCOPT, MAPPGOPT, C9V10,
                 NSALTSMOOTH, GRIDC9V12, SMOOTHWT);
  // The grid holds a row and a column of cells around its water cells, and the cell numbering
  // two dummy cells: no grid is smaller.
  if (IC < 3) c9.stop_at(1, "IC MUST BE AT LEAST 3: IC = " + std::to_string(IC) + " (VALUE 1)");
  // Widening before the addition keeps the largest 32-bit IC from overflowing. IC = 3 gives ICDIM
  // = 4.
  ICDIM = dimension(std::int64_t{IC} + 1, "ICDIM", "CARD C9 IC + 1");
  if (JC < 3) c9.stop_at(2, "IJ MUST BE AT LEAST 3: JC = " + std::to_string(JC) + " (VALUE 2)");
  JCDIM = dimension(std::int64_t{JC} + 1, "JCDIM", "CARD C9 JC + 1");
  if (LC < 3) c9.stop_at(3, "LC MUST BE AT LEAST 3: LC = " + std::to_string(LC) + " (VALUE 3)");
  LCDIM = dimension(std::int64_t{LC} + 1, "LCDIM", "CARD C9 LC + 1");

  Card c9a(f, "9A", CardMode::Scan);
  c9a.whole_rows();
  scan::card_row(c9a, KC, C9AV2, IC9A3, C9AVAL4, C9AVAL5, IC9A6);
  // The sign is dropped: -8 gives KC = 8 and KCDIM = 9. The absolute value is taken in 64 bits
  // because the lowest 32-bit integer has no positive counterpart. Only zero is then left for the
  // next check to refuse.
  KC = dimension(std::llabs(std::int64_t{KC}), "KC", "CARD C9A |KC|");
  if (KC < 1) c9a.stop_at(1, "KC MUST BE AT LEAST 1: KC = 0 (VALUE 1)");
  KCDIM = dimension(std::int64_t{KC} + 1, "KCDIM", "CARD C9A KC + 1");

  Card c14(f, "14", CardMode::Scan);
  c14.whole_rows();
  i32 unused = 0;
  scan::card_row(c14, NTIDECON, NWINDSER, NATMSER, GWOPTION, CHANOPTION, ISWAVE, unused, C14OPT7,
                 MOMOPT8, NONHYDOPT);
  // The floor is applied before the addition, so NTIDECON = 0 gives 2.
  NTIDECONDIM =
      dimension(std::int64_t{at_least_1(NTIDECON)} + 1, "NTIDECONDIM", "CARD C14 NTIDECON + 1");
  NWINDSERDIM = at_least_1(NWINDSER);
  NATMSERDIM = at_least_1(NATMSER);
  // Starting values for the series scans, which raise the point counts by maximum; setting them
  // after those scans would wipe out their results.
  NGWATSERDIM = NATMPTS = NWINDPTS = NGWATPTS = 1;

  Card c16(f, "16", CardMode::Scan);
  c16.whole_rows();
  i32 forcrows = 0;
  scan::card_row(c16, NOBCS, NOBCW, NOBCE, NOBCN, forcrows, NOBCFORC, NELEVSER, PSERFAC);
  NOBC1DIM = at_least_1(NOBCS);
  NOBC2DIM = at_least_1(NOBCW);
  NOBC3DIM = at_least_1(NOBCE);
  NOBC4DIM = at_least_1(NOBCN);
  NELEVSERDIM = at_least_1(NELEVSER);
  // One dimension serves two counts, so it takes the larger: NELEVSER = 4 and forcrows = 7 give 7,
  // and two zeros give 1.
  NOBCFORCDIM = std::max({1, NELEVSER, forcrows});
  NELEVPTS = 1;

  Card c22(f, "22", CardMode::Scan);
  c22.whole_rows();
  scan::card_row(c22, NTOX, NSED, NSND, nsalser, ntemser, ndyeser, nsflser, NTOXSER, NSEDSER,
                 NSNDSER, BUDGETSWITCH);
  // The per-class tables of the sediment classes hold 20 classes (ICOHERO).
  if (std::int64_t{std::max(NSED, 0)} + std::max(NSND, 0) > ICOHERO.size())
    c22.stop_at(2, "NSED + NSND = " + std::to_string(std::int64_t{NSED} + NSND) +
                       " EXCEEDS THE 20 SEDIMENT CLASSES");
  NTOXDIM = at_least_1(NTOX);
  NSEDDIM = at_least_1(NSED);
  NSNDDIM = at_least_1(NSND);
  // The series of all seven kinds share this dimension, so it follows the largest count, not the
  // sum: counts of 2, 5 and 3 with the rest 0 give 5.
  NCONSERDIM = std::max({1, nsalser, ntemser, ndyeser, nsflser, NTOXSER, NSEDSER, NSNDSER});
  NCONSERPTS = 1;

  scan::whole_card(f, "23", NQSIJ, NQJPIJ, NFLOWSER, NSTRUCT, NCTLTAB, NWRCELL, NWRSER, QSERDIAG);
  NQSIJDIM = at_least_1(NQSIJ);
  NJETDIM = at_least_1(NQJPIJ);
  NFLOWSERDIM = at_least_1(NFLOWSER);
  NSTRUCTDIM = at_least_1(NSTRUCT);
  NCTLTABDIM = at_least_1(NCTLTAB);
  NWRCELLDIM = at_least_1(NWRCELL);
  NWRSERDIM = at_least_1(NWRSER);
  NFLOWPTS = NWRPTS = 1;
  // This reset has to come before scan_sediment_cards, which tests SEDZLJON and sets both only
  // when an option asks for it.
  ZLJMODE = 0;
  SEDZLJON = false;

  scan_sediment_cards(f);
  const bool mixing = scan_toxic_cards(f);

  scan::whole_card(f, "46", BUOYSCALE, REFTEM, C46PAR3, C46V4, C46V5, C46PAR6, NCBS, NCBW, NCBE,
                   NCBN);
  NBBSM = at_least_1(NCBS);
  NBBWM = at_least_1(NCBW);
  NBBEM = at_least_1(NCBE);
  NBBNM = at_least_1(NCBN);

  scan::whole_card(f, "46A", ICEOPT, ICEC46A2, ICEC46A3, ICEMAPOPT, ICEC46A5, ICEC46A6, ICEC46A7,
                   ICEC46A8, ICEC46A9, ICEC46A10, ICEPARAM);

  scan::whole_card(f, "66A", CONCOPT66A, CONCC66A2, IC6EXTRA(GRP_SAL), IC6EXTRA(GRP_TEM),
                   IC6EXTRA(GRP_DYE), IC6EXTRA(GRP_SFL), IC6EXTRA(GRP_TOX), IC6EXTRA(GRP_SED),
                   IC6EXTRA(GRP_SND));
  NC66ADIM = CONCOPT66A;

  scan::whole_card(f, "67", ISDRIFT, DRIFTERV2, DRIFTERV3, DRIFTERV4, DRIFTOPT5, DRIFTOPT6,
                   DRIFTOPT7, DRIFTERV8, DRIFTERV9, DRIFTERV10, DRIFTOPT11);
  NC67DIM = at_least_1(DRIFTERV2);

  scan::whole_card(f, "80", O3DSW, RO3DSW, OUT3DV3, OUT3DV4, OUT3DOPT, O3DPAR6, O3DPAR7, OUT3DV8,
                   OUT3DV9, O3DPAR10, C80VAL11, C80PAR12);
  OUT3DDIMA = at_least_1(OUT3DV4);

  scan::whole_card(f, "82", HARMSW, NHARMLOC, HARMV3, HARMOPT4, HTASW);
  NHARMLOCDIM = at_least_1(NHARMLOC);

  scan::whole_card(f, "84", TSOUTOPT, NTSLOC, TSOUTV3, TSOUTV4, TSOUTV5, TSOUTV6, TSERTIMEUNIT);
  NTSLOCDIM = at_least_1(NTSLOC);
  NTSWLISTDIM = at_least_1(TSOUTV6);
  NTSWINDIM = 1;

  // TSOUTV6 is the number of rows of card C85, which is read only when there is at least one.
  // NTSWINDIM becomes the largest window count of a row: 2, 6 and 3 give 6.
  if (TSOUTV6 >= 1) {
    Card c85(f, "85", CardMode::Scan);
    c85.rows_on(RowLines::One);
    for (i32 n = 1; n <= TSOUTV6; ++n) {
      i32 label = 0, windows = 0;
      scan::card_row(c85, label, windows);
      NTSWINDIM = std::max(NTSWINDIM, windows);
    }
  }

  scan::card(f, "88", VSFPOPT, VSFPOPT2, VSFPV3);
  // No card is read past this point; the side files below are each opened through their own
  // InputFile.
  f.close();

  scan_vegetation();
  scan_bank_erosion();
  scan_particle_mixing(mixing);
}

}  // namespace kova
