// The diagenesis control file wq3dsd.inp, read once at start-up in its plain or its comment
// layout and echoed to #output/WQ3D.OUT: switches, time-series window and locations, class
// splits, rates, partition and half-saturation constants, constant initial state, and the
// zone parameters; the unit conversions, derived fractions, temperature tables and zone step
// coefficients; the zone map wqsdmap.inp.
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"
#include "wq/sm_reader.hpp"
#include "wq/wq_reader.hpp"

namespace kova {

namespace {

// Both pads and cuts: resize drops what lies past n, so a heading of 95 characters echoed at 79
// loses its last 16.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Callers test on_grid before water, joined by ||, because water indexes IJCT with i and j as they
// stand and must not see a pair off the grid.
bool on_grid(i32 i, i32 j) { return i >= 1 && i <= IC && j >= 1 && j <= JC; }
bool water(i32 i, i32 j) { return IJCT(i, j) >= 1 && IJCT(i, j) <= 8; }

// The echo to WQ3D.OUT.
class Echo {
 public:
  // Keeps a reference, so the TextOut must outlive the Echo; SMRIN1 declares the writer first for
  // this.
  explicit Echo(TextOut& out) : out_(out) {}
  void blank() { out_.line(""); }
  void line(std::string_view s) { out_.line(s); }
  void write(const Fmt& f) { out_.write(f); }
  // A 50-column title, padded at its end.
  void title(std::string_view s) { out_.write(Fmt("(A50)") << pad(std::string(s), 50)); }
  // A text in a 50-column field as it stands (a shorter one right-aligned, longer cut).
  void a50(std::string_view s) { out_.write(Fmt("(A50)") << s); }
  // Takes one to three numbers: the pairs, such as RM1 and RM2, use the same format and leave its
  // third field unused.
  void split(std::string_view label, std::initializer_list<f32> v) {
    Fmt f("(A27,3(F8.4,2X))");
    f << label;
    for (f32 x : v) f << x;
    out_.write(f);
  }
  void split3(std::string_view label, const FArray<f32, 1>& a) { split(label, {a(1), a(2), a(3)}); }
  void value(std::string_view label, f32 v) { out_.write(Fmt("(A45,E11.4)") << label << v); }
  // A heading line read from the file, echoed as 79 columns.
  void heading(SmFile& f) { out_.write(Fmt("(A79)") << pad(f.next_line(), 79)); }

 private:
  TextOut& out_;
};

// A real as the free-format writer gives it, without its leading blank and line end.
std::string num(f32 v) {
  const std::string s = (ListOut() << v).str();
  return s.substr(1, s.size() - 2);
}

// A class split sums to 1 with no negative share, and is then made exactly 1.
void split_check(SmFile& f, f32& a, f32& b, f32& c, const char* message) {
  // The check works on the shares as read. Run after the adjustment, it could no longer see a
  // wrong sum.
  wq::check_split(f, {a, b, c}, message);
  wq::take_as_one({&a, &b, &c});
}

// Written as a negated comparison so that a NaN, for which v > 0 is false, stops the run as zero
// and negatives do.
void positive(SmFile& f, const char* name, f32 v) {
  if (!(v > 0.0f)) f.stop(std::string(name) + " = " + num(v) + " MUST BE ABOVE 0 (IT DIVIDES)");
}

// The constants of the file that only feed the tables of the sediment rates.
struct Rates {
  // Class g of 1 to 3 sits at index g - 1 here, while the state arrays count from 1. SMRIN1 holds
  // the one instance; cards 9 to 16 fill it and tables() uses it up, so a constant needed later in
  // the run has to go into the state instead.
  f32 kpon[3]{}, kpop[3]{}, kpoc[3]{}, thkn[3]{}, thkp[3]{}, thkc[3]{};
  f32 thdd = 0, thdp = 0, p1nh4 = 0, p2nh4 = 0, thnh4 = 0, thno3 = 0;
  f32 p1h2s = 0, p2h2s = 0, kh2sd1 = 0, kh2sp1 = 0, thh2s = 0, kmh2so2 = 0, kch4 = 0, thch4 = 0;
  f32 kpsi = 0, thpsi = 0;
  // Not read from the file: cards14_15 forms it from the H2S constants, and tables() scales it by
  // temperature.
  f32 h2sfac = 0;
};

f32 rnd(f32 x) { return std::round(x); }  // nearest, halves away from zero

void create_text(const char* name, std::string_view header) {
  TextOut o;
  o.open_or_stop(out_path(name), FileMode::Create);
  o.line(header);
}

constexpr const char* kTs1Header =
    "C   I    J      TIME       NH41      NH42        FNH4       NO31       NO32      FNO3       "
    " PO41       PO42      FPO4D      H2S1        H2S2      BFO2       BFCOD       SI1        SI2 "
    "      FSAD        SMT        BST        PON        POP        POC";
constexpr const char* kTs2Header =
    "C   I    J      TIME       CSOD      NSOD       D1PO4       D1SI        SS       JNIT       "
    "JDEN      JAQH2S     JGCH4       DGFN       DGFP       DGFC       DFN1       DFN2       DFN3 "
    "      DFP1       DFP2       DFP3       DFC1       DFC2       DFC3";

// Sets the zone count and the switches that the later cards branch on, so it runs before them. The
// values are echoed before the zone count is judged, which leaves a refused count visible in the
// output.
void card2(SmFile& f, Echo& e) {
  f.set_card("2");
  f.c_point();
  e.heading(f);
  f.s_point();
  f.read({&NSMZONE, &ISMICOPT, &ISMORST, &ISMHYS, &ISMZBLOG});
  // ISMICOPT is not in this list: a value other than 1 or 2 means constant initial conditions, and
  // cards17_18 makes the same test.
  wq::refuse_outside_switches(f,
                              {{"ISMORST", ISMORST}, {"ISMHYS", ISMHYS}, {"ISMZBLOG", ISMZBLOG}});
  e.write(Fmt("(A48,I10)") << "* # OF ZONES FOR SPAT. VARY. PARAMETERS IN SPM =" << NSMZONE);
  if (ISMICOPT == 1)
    e.a50("* SPATIALLY/TEMPORALLY-VARYING ICS FROM WQSDICI.INP");
  else if (ISMICOPT == 2)
    e.a50("* SPATIALLY/TEMPORALLY-VARYING ICS FROM WQSDRST.INP");
  else
    e.title("* SPATIALLY/TEMPORALLY CONSTANT INITIAL CONDITIONS");
  if (ISMORST == 1)
    e.a50("* WRITE SPATIAL DISTRIBUTIONS TO WQSDRST.OUT");
  else
    e.title("* NO WRITING TO ISMORST");
  e.title(ISMHYS == 1 ? "* HYSTERESIS IN BENTHIC MIXING IS ACTIVATED"
                      : "* HYSTERESIS IN BENTHIC MIXING IS NOT ACTIVATED");
  e.title(ISMZBLOG == 1 ? "* DIAGNOSTIC OUTPUT FOR FUNC ZBRENT (ZBRENT.LOG)"
                        : "* NO DIAGNOSTIC OUTPUT FOR FUNC ZBRENT");
  // Cards 19 and 20 fill their zone arrays from 1 to NSMZONE, so the count has to be bounded
  // before either runs.
  if (NSMZONE < 1 || NSMZONE > NWQBENDIM)
    f.stop("NSMZONE = " + std::to_string(NSMZONE) +
           " IS NOT 1 TO NWQBEN = " + std::to_string(NWQBENDIM) + " OF WQ3DWC.INP");
  // Comes after the zone check, so a run stopped there leaves an earlier ZBRENT.LOG as it was.
  if (ISMZBLOG == 1) {
    remove_if_exists(out_path("ZBRENT.LOG"));
    TextOut o;
    o.open_or_stop(out_path("ZBRENT.LOG"), FileMode::Create);
    o.write(Fmt("(A48)") << "   ITNWQ    L    I    J         SOD          ");
  }
  // From here on NWQBEN equals the sediment zone count, whatever it held before.
  NWQBEN = NSMZONE;
}

// Reads the output window in days and its interval in hours and turns them into counts of base
// steps. The output files are created only after every check of the card has passed.
void card3(SmFile& f, Echo& e) {
  f.set_card("3");
  f.s_point();
  f32 tsbeg = 0, tsend = 0, tsfreq = 0;
  f.read({&ISMTS, &tsbeg, &tsend, &tsfreq, &ISSDBIN});
  // Too many locations for NWQTS is the one excess that does not stop the run: with NWQTS = 10, an
  // ISMTS of 12 is reported and goes on as 10. The limits below then judge the reduced count.
  if (ISMTS > NWQTS) {
    e.a50("** ISMTS SHOULD BE <= NWQTS **         ");
    ISMTS = NWQTS;
  }
  if (ISMTS < 0) f.stop("ISMTS = " + std::to_string(ISMTS) + " IS NEGATIVE");
  // Card 4 fills LSMTS and ICSMTS up to ISMTS, so the count may not pass the room made for them; a
  // dimension of 0 still counts as room for one.
  if (ISMTS > std::max(1, WQC2V11DIM))
    f.stop("ISMTS = " + std::to_string(ISMTS) + " EXCEEDS THE " +
           std::to_string(std::max(1, WQC2V11DIM)) + " LOCATIONS THE PRE-SCAN SIZED");
  // Only the upper end is checked, since a negative value is a legal snapshot interval.
  if (ISSDBIN > 2)
    f.stop("ISSDBIN = " + std::to_string(ISSDBIN) +
           " IS NOT 0, 1 OR 2 (OR A NEGATIVE SNAPSHOT "
           "INTERVAL)");
  e.write(Fmt("(A,F10.4,A)") << "* TIME-SERIES OUTPUT FROM " << tsbeg << " DAY ");
  e.write(Fmt("(A,F10.4,A)") << "                       TO " << tsend << " DAY ");
  e.write(Fmt("(A,F10.4,A)") << "                    EVERY " << tsfreq << " HOUR");
  e.write(Fmt("(A,I8,A)") << "                       AT " << ISMTS << " LOCATIONS");
  e.write(Fmt("(A,I8,A10)") << " BIN FILE SWITCH ISSDBIN =" << ISSDBIN << " (0=OFF)");
  e.blank();
  // The window in base steps, formed before the binary file is opened so that its header
  // records the run's interval.
  SMTSBEG = static_cast<i32>(rnd(tsbeg / DTDAYS));
  SMTSEND = static_cast<i32>(rnd(tsend / DTDAYS));
  // Hours to seconds to steps, rounded to the nearest: 1 hour with DT = 7 s is 3600 / 7 = 514.3,
  // so 514 steps.
  SMTSFREQ = static_cast<i32>(rnd(tsfreq * 3600.0f / DT));
  // An interval of 0.001 hour is 3.6 s; with DT = 10 s that is 0.36 of a step and rounds to 0.
  // This matters only when series or binary output is on, so with both off the value passes.
  if (SMTSFREQ <= 0 && (ISMTS > 0 || ISSDBIN > 0))
    f.stop("TSFREQ = " + num(tsfreq) +
           " HOUR IS SHORTER THAN HALF A TIME STEP: THE INTERVAL WOULD BE 0 STEPS");
  if (ISMTS > 0) {
    remove_if_exists(out_path("WQSDTS1.OUT"));
    remove_if_exists(out_path("WQSDTS2.OUT"));
    create_text("WQSDTS1.OUT", kTs1Header);
    create_text("WQSDTS2.OUT", kTs2Header);
  }
  if (ISSDBIN > 0) {
    WQZERO4();
    INITBIN4();
  }
}

void card4(SmFile& f, Echo& e) {
  f.set_card("4");
  f.c_point();
  // Read whether or not there are locations, to keep the place in the file, and held back because
  // the explanatory lines are echoed ahead of it.
  const std::string head = pad(f.next_line(), 50);
  e.blank();
  if (ISMTS > 0) {
    e.a50(": ICSMTS(I)=1, TIME-SERIES OUTPUT FOR VARIABLE I");
    e.a50(": ICSMTS(I)\\=1, NO TIME-SERIES OUTPUT FOR VAR. I");
    e.blank();
    e.write(Fmt("(A50)") << head);
  }
  const i32 nv = 2 + WQC2V10;
  std::vector<i32> v(static_cast<std::size_t>(nv));
  for (i32 m = 1; m <= ISMTS; ++m) {
    std::string line;
    for (i32 k = 0; k < nv; ++k) {
      // A fresh line is taken at every tenth field, and k % 10 is the position within it: field k
      // = 12 is position 2 of the second line.
      if (k % 10 == 0) line = f.next_line();
      v[static_cast<std::size_t>(k)] = f.int_field(line, k % 10, 8);
    }
    const i32 i = v[0], j = v[1];
    // The cell is checked before LIJ turns it into a cell index; on_grid comes first because water
    // reads IJCT at that pair.
    if (!on_grid(i, j) || !water(i, j)) {
      console_text((ListOut() << "I, J = " << i << j).str());
      f.stop("ERROR!! INVALID (I,J): TIME-SERIES LOCATION");
    }
    LSMTS(m) = LIJ(i, j);
    for (i32 n = 1; n <= WQC2V10; ++n) ICSMTS(n, m) = v[static_cast<std::size_t>(n + 1)];
    Fmt o("(10I8)");
    for (i32 x : v) o << x;
    e.write(o);
  }
  e.write(Fmt("(A48,I10)") << ": TIME-SERIES STARTING TIME STEP (IN DT UNIT) = " << SMTSBEG);
  e.write(Fmt("(A48,I10)") << ": TIME-SERIES ENDING TIME STEP (IN DT UNIT)   = " << SMTSEND);
  e.write(Fmt("(A48,I10)") << ": FREQUENCY OF TS OUTPUT  (IN DT UNIT)        = " << SMTSFREQ);
}

// SMDIFT is checked and echoed in the file's unit, m^2/s, and only then converted.
void card5(SmFile& f, Echo& e) {
  f.set_card("5");
  f.s_point();
  e.blank();
  const std::string line = f.next_line();
  SMDIFT = f.real_field(line, 0, 8, 4);
  wq::refuse_negative(f, "SMDIFT", SMDIFT);
  e.value("* DIFF COEFF (M^2/S) FOR SED TEMPERATURE   = ", SMDIFT);
  e.blank();
  // Per second to per day, to match the step in days: 5.0e-7 becomes 0.0432. It must be done
  // before card 19, whose call of sm_step_coefficients builds the temperature diffusion terms from
  // it.
  SMDIFT = SMDIFT * 86400.0f;
}

// Describes one of cards 6, 7 and 8, which differ only in element, target arrays and messages. The
// array pointers lead straight into the state, so split_card writes the model's own values through
// them.
struct SplitCard {
  const char* card;
  const char* el;  // N, P or C
  FArray<f32, 1>*c, *d, *g;
  const char *mc, *md, *mg;
};

// Reads nine shares, three classes for each of three algal groups, and echoes them before
// split_check alters them, so the output shows the numbers as given. Only card 6 passes first =
// true, since it alone has the heading the three cards share.
void split_card(SmFile& f, Echo& e, const SplitCard& s, bool first) {
  f.set_card(s.card);
  if (first) {
    f.c_point();
    e.heading(f);
  }
  f.s_point();
  e.blank();
  FArray<f32, 1>&c = *s.c, &d = *s.d, &g = *s.g;
  {
    // One read takes all nine numbers, group by group: the three classes of c, then of d, then of
    // g.
    ListRead r = f.in.read();
    for (FArray<f32, 1>* a : {&c, &d, &g})
      for (i32 m = 1; m <= 3; ++m) r >> (*a)(m);
    f.check(r);
  }
  const std::string el(s.el);
  e.title("* CYANOBACTERIA-" + el + " SPLIT INTO G1, G2 & G3 CLASSES");
  e.split(" : (F" + el + "BC1, F" + el + "BC2, F" + el + "BC3) = ", {c(1), c(2), c(3)});
  e.title("* DIATOMS-" + el + " SPLIT INTO G1, G2 & G3 CLASSES");
  e.split(" : (F" + el + "BD1, F" + el + "BD2, F" + el + "BD3) = ", {d(1), d(2), d(3)});
  e.title("* BLUE-GREEN ALGAE-" + el + " SPLIT INTO G1, G2, G3 CLASSES");
  e.split(" : (F" + el + "BG1, F" + el + "BG2, F" + el + "BG3) = ", {g(1), g(2), g(3)});
  split_check(f, c(1), c(2), c(3), s.mc);
  split_check(f, d(1), d(2), d(3), s.md);
  split_check(f, g(1), g(2), g(3), s.mg);
}

// Card 9 gives the decay rates at 20 degrees and card 10 the bases of their temperature factors.
// Both stay in Rates until tables() combines them.
void cards9_10(SmFile& f, Echo& e, Rates& r) {
  f.set_card("9");
  f.c_point();
  e.heading(f);
  f.s_point();
  {
    ListRead rd = f.in.read();
    rd.items(r.kpon, 3).items(r.kpop, 3).items(r.kpoc, 3);
    f.check(rd);
  }
  e.title("* DIAGENESIS RATE AT 20OC IN LAYER 2 (/DAY)");
  e.split(" : (KPON1,KPON2,KPON3)   = ", {r.kpon[0], r.kpon[1], r.kpon[2]});
  e.split(" : (KPOP1,KPOP2,KPOP3)   = ", {r.kpop[0], r.kpop[1], r.kpop[2]});
  e.split(" : (KPOC1,KPOC2,KPOC3)   = ", {r.kpoc[0], r.kpoc[1], r.kpoc[2]});
  // A negative rate would grow a class out of nothing while its products are taken away.
  for (i32 g = 1; g <= 3; ++g) {
    const std::string n = std::to_string(g);
    wq::refuse_negative(f, "KPON" + n, r.kpon[g - 1]);
    wq::refuse_negative(f, "KPOP" + n, r.kpop[g - 1]);
    wq::refuse_negative(f, "KPOC" + n, r.kpoc[g - 1]);
  }
  // Moved on before the next read so that a stop names the card it belongs to.
  f.set_card("10");
  f.s_point();
  {
    ListRead rd = f.in.read();
    rd.items(r.thkn, 3).items(r.thkp, 3).items(r.thkc, 3);
    f.check(rd);
  }
  e.title("* TEMPERATURE EFFECT ON DIAGENESIS RATE");
  e.split(" : (THKN1,THKN2,THKN3)   = ", {r.thkn[0], r.thkn[1], r.thkn[2]});
  e.split(" : (THKP1,THKP2,THKP3)   = ", {r.thkp[0], r.thkp[1], r.thkp[2]});
  e.split(" : (THKC1,THKC2,THKC3)   = ", {r.thkc[0], r.thkc[1], r.thkc[2]});
  e.blank();
  // The rates are raised to the power T - 20 of these.
  for (i32 g = 1; g <= 3; ++g) {
    const std::string n = std::to_string(g);
    // The tables start at -10 degrees, where the exponent is -30: a base of 0 would give infinity
    // there, and a negative base gives NaN at fractional exponents.
    wq::refuse_not_above_zero(f, "THKN" + n, r.thkn[g - 1]);
    wq::refuse_not_above_zero(f, "THKP" + n, r.thkp[g - 1]);
    wq::refuse_not_above_zero(f, "THKC" + n, r.thkc[g - 1]);
  }
}

// Both cards are read before anything is echoed, because the echo mixes their values. RM1, RM2 and
// SMPOCR set here are used by cards 13, 14, 16 and 19, which therefore have to come later.
void cards11_12(SmFile& f, Echo& e, Rates& r) {
  f.set_card("11");
  f.c_point();
  e.heading(f);
  f.s_point();
  f.read({&RM1, &RM2, &r.thdd, &r.thdp, &SMPOCR, &KMO2DP, &KBST, &SMDDMIN, &RBIOIRR});
  wq::refuse_negatives(
      f, {{"RM1", RM1}, {"RM2", RM2}, {"KBST", KBST}, {"SMDDMIN", SMDDMIN}, {"RBIOIRR", RBIOIRR}});
  wq::refuse_not_above_zero(f, "THDD", r.thdd);
  wq::refuse_not_above_zero(f, "THDP", r.thdp);
  f.set_card("12");
  f.s_point();
  f.read({&SMO2BST, &SMBSTLAG, &SMBSTDUR});
  wq::refuse_negatives(f, {{"SMO2BST", SMO2BST}, {"SMBSTLAG", SMBSTLAG}, {"SMBSTDUR", SMBSTDUR}});
  e.title("* SOLID CONCENTRATIONS (KG/L) IN LAYERS 1 AND 2");
  e.split(" : (RM1, RM2)            = ", {RM1, RM2});
  e.title("* TEMP EFFECT ON MIXING IN DISSOLVED & PARTICULATE");
  e.split(" : (THDD, THDP)          = ", {r.thdd, r.thdp});
  e.value("* HALF-SAT. CONST OF O2 FOR PARTICLE MIXING= ", KMO2DP);
  e.value(": FIRST-ORDER DECAY RATE FOR STRESS (/DAY) = ", KBST);
  e.value("* RATIO OF BIO-IRRIGATION TO BIOTURBATION  = ", RBIOIRR);
  e.value("* REFERENCE CONC (GC/M^3) FOR GPOC(1)      = ", SMPOCR);
  e.value("* MINIMUM DIFFUSION COEFF (M^2/DAY)        = ", SMDDMIN);
  e.value("* CRITICAL O2 (G/M^3) FOR BENTH. HYSTERESIS= ", SMO2BST);
  e.value(": TIME LAG (DAYS) FOR MAX STRESS TO BE KEPT= ", SMBSTLAG);
  e.value(": TIME DURATION (D) ABOVE WHICH HYSTERESIS = ", SMBSTDUR);
  e.blank();
  // The two constants tested next were read from card 11, so the label goes back to it and a stop
  // names the right card.
  f.set_card("11");
  positive(f, "KMO2DP", KMO2DP);
  // SMPOCR does its dividing in card19, where it scales SMDPMX; KMO2DP divides two lines down.
  positive(f, "SMPOCR", SMPOCR);
  RKMO2DP = 1.0f / KMO2DP;
}

// Forms the dissolved and particulate fractions from the partition coefficients, using the solid
// concentrations RM1 and RM2 that card 11 has already set.
void card13(SmFile& f, Echo& e, Rates& r) {
  f.set_card("13");
  f.c_point();
  e.heading(f);
  f.s_point();
  f.read({&r.p1nh4, &r.p2nh4, &KMNH4, &KMNH4O2, &r.thnh4, &r.thno3, &P2PO4, &SMO2PO4});
  wq::refuse_negatives(f, {{"P1NH4", r.p1nh4},
                           {"P2NH4", r.p2nh4},
                           {"KMNH4O2", KMNH4O2},
                           {"P2PO4", P2PO4},
                           {"SMO2PO4", SMO2PO4}});
  wq::refuse_not_above_zero(f, "THNH4", r.thnh4);
  wq::refuse_not_above_zero(f, "THNO3", r.thno3);
  e.title("* PARTITION COEFF BET/ DISSOLVED AND SORBED NH4");
  e.split(" : (P1NH4, P2NH4)        = ", {r.p1nh4, r.p2nh4});
  e.title("* HALF-SAT. CONST FOR NITRI. (GN/M^3, GO2/M^3)");
  e.split(" : (KMNH4, KMNH4O2)      = ", {KMNH4, KMNH4O2});
  e.title("* TEMP EFFECT ON KNH4 & KNO3");
  e.split(" : (THNH4, THNO3)        = ", {r.thnh4, r.thno3});
  e.value("* ANAEROBIC (LAY1) PARTITION COEF FOR PO4 (L/KG) = ", P2PO4);
  e.value(": CRITICAL DO (MG/L) FOR PO4 SORPTION      = ", SMO2PO4);
  e.blank();
  positive(f, "KMNH4", KMNH4);
  // The dissolved share is 1 / (1 + solids * coefficient) and the particulate share is the rest,
  // so a pair sums to 1. RM1 = 0.5 with a coefficient of 1 gives 1 / 1.5 = 0.667 and 0.333; a
  // coefficient of 0 leaves all dissolved. Refusing negative inputs keeps the divisor at 1 or
  // more.
  FD1NH4 = 1.0f / (1.0f + RM1 * r.p1nh4);
  FP1NH4 = 1.0f - FD1NH4;
  FD2NH4 = 1.0f / (1.0f + RM2 * r.p2nh4);
  FP2NH4 = 1.0f - FD2NH4;
  FD2PO4 = 1.0f / (1.0f + RM2 * P2PO4);
  FP2PO4 = 1.0f - FD2PO4;
  // The state holds twice the file's number from here on: 2.0 on the card is stored as 4.0. The
  // echo above shows the undoubled value.
  KMNH4O2 = KMNH4O2 + KMNH4O2;
}

// Like card 13 it needs RM1 and RM2 for the fractions. Besides these it prepares h2sfac, the part
// of the H2S oxidation table that does not depend on temperature.
void cards14_15(SmFile& f, Echo& e, Rates& r) {
  f.set_card("14");
  f.c_point();
  e.heading(f);
  f.s_point();
  f.read({&r.p1h2s, &r.p2h2s, &r.kh2sd1, &r.kh2sp1, &r.thh2s, &r.kmh2so2, &r.kch4, &r.thch4,
          &SMSALCR});
  wq::refuse_negatives(f, {{"P1H2S", r.p1h2s},
                           {"P2H2S", r.p2h2s},
                           {"KH2SD1", r.kh2sd1},
                           {"KH2SP1", r.kh2sp1},
                           {"KCH4", r.kch4},
                           {"SMSALCR", SMSALCR}});
  wq::refuse_not_above_zero(f, "THH2S", r.thh2s);
  wq::refuse_not_above_zero(f, "THCH4", r.thch4);
  e.title("* PARTITION COEFF FOR H2S IN LAYER 1 (L/KG)");
  e.split(" : (P1H2S, P2H2S)        = ", {r.p1h2s, r.p2h2s});
  e.title("* REACTION VEL (M/D) FOR DISSOL & PART. IN LAYER 1");
  e.split(" : (KH2SD1, KH2SP1)      = ", {r.kh2sd1, r.kh2sp1});
  e.value("* CRITICAL SAL (PPT) FOR H2S/CH4 OXIDATION = ", SMSALCR);
  e.value("* TEMPERATURE EFFECT ON H2S OXIDATION RATE = ", r.thh2s);
  e.value(": OXYGEN EFFECT (MG/L) ON H2S OXIDATION    = ", r.kmh2so2);
  e.value("* METHANE OXIDATION REACTION VELOCITY (M/D)= ", r.kch4);
  e.value(": TEMPERATURE EFFECT ON CH4 OXIDATION RATE = ", r.thch4);
  positive(f, "KMH2SO2", r.kmh2so2);
  FD1H2S = 1.0f / (1.0f + RM1 * r.p1h2s);
  FP1H2S = 1.0f - FD1H2S;
  FD2H2S = 1.0f / (1.0f + RM2 * r.p2h2s);
  FP2H2S = 1.0f - FD2H2S;
  // The squared velocities, weighted by the dissolved and particulate shares, over twice the
  // oxygen constant, so both shares and the check on KMH2SO2 come first. Velocities 0.2 and 0.4,
  // shares of 0.5 and a constant of 4 give (0.02 + 0.08) / 8 = 0.0125.
  r.h2sfac = (r.kh2sd1 * r.kh2sd1 * FD1H2S + r.kh2sp1 * r.kh2sp1 * FP1H2S) / (2.0f * r.kmh2so2);
  f.set_card("15");
  f.s_point();
  f.read({&STCH2S, &STCDEN, &STO2NIT});
  wq::refuse_negatives(f, {{"STCH2S", STCH2S}, {"STCDEN", STCDEN}, {"STO2NIT", STO2NIT}});
  e.value("* STOICHI COEF FOR C USED BY H2S OX (GO2/GC)=", STCH2S);
  e.value(": STOICHI COEF FOR C USED BY DENITR (GO2/GN)=", STCDEN);
  e.value(": STOICHI COEF FOR O2 USED BY NITRI (GO2/GN)=", STO2NIT);
  e.blank();
}

// Fills the temperature tables so that the powers need not be taken again for each lookup. Rates
// must be complete: an unread base would still be 0.
void tables(const Rates& r) {
  SMTMAX = 50.0f;
  SMTMIN = -10.0f;
  // Entry m stands for SMTMIN + (m - 1) * SMTDEL. With NWQTEMP = 600 the spacing is 0.1 degree and
  // the last entry is at 49.9, one spacing below SMTMAX. SMRIN1 refuses NWQTEMP below 1, which
  // would break this division.
  SMTDEL = (SMTMAX - SMTMIN) / static_cast<f32>(NWQTEMP);
  f32 t = SMTMIN;
  for (i32 m = 1; m <= NWQTEMP; ++m) {
    const f32 x = t - 20.0f;
    for (i32 g = 1; g <= 3; ++g) {
      // At 20 degrees x is 0 and the entry is the rate itself. A rate of 0.035 with a base of 1.1
      // gives 0.035 * 2.594 = 0.091 at 30 degrees.
      TKPON(m, g) = r.kpon[g - 1] * std::pow(r.thkn[g - 1], x);
      TKPOP(m, g) = r.kpop[g - 1] * std::pow(r.thkp[g - 1], x);
      TKPOC(m, g) = r.kpoc[g - 1] * std::pow(r.thkc[g - 1], x);
    }
    TTHDP(m) = std::pow(r.thdp, x);
    TTHDD(m) = std::pow(r.thdd, x);
    TTHNH4(m) = std::pow(r.thnh4, x);
    TTHNO3(m) = std::pow(r.thno3, x);
    TKH2S(m) = std::pow(r.thh2s, x) * r.h2sfac;
    // The one table that takes nothing from the file. Its base is below 1, so it falls with
    // warming: 20 at 20 degrees, about 15.8 at 30.
    TCH4SAT(m) = std::pow(0.97656f, x) * 20.0f;
    TKCH4(m) = std::pow(r.thch4, x) * r.kch4;
    TKPSI(m) = std::pow(r.thpsi, x) * r.kpsi;
    t = t + SMTDEL;
  }
}

// The last card that feeds Rates, which is why the tables are built at its end.
void card16(SmFile& f, Echo& e, Rates& r) {
  f.set_card("16");
  f.c_point();
  e.heading(f);
  f.s_point();
  f.read({&r.kpsi, &r.thpsi, &KMPSI, &SISAT, &P2SI, &DP1SI, &SMO2SI, &JSIDET});
  wq::refuse_negatives(f, {{"KPSI", r.kpsi},
                           {"KMPSI", KMPSI},
                           {"SISAT", SISAT},
                           {"P2SI", P2SI},
                           {"DP1SI", DP1SI},
                           {"SMO2SI", SMO2SI},
                           {"JSIDET", JSIDET}});
  wq::refuse_not_above_zero(f, "THPSI", r.thpsi);
  e.value("* PSI DISSOL. RATE AT 20C IN LAYER 2 (/D)  = ", r.kpsi);
  e.value(": TEMPERATURE EFFECT ON PSI DISSOLUTION    = ", r.thpsi);
  e.value(": SAT. CONC. IN PORE WATER (G SI/M^3)      = ", SISAT);
  e.value("* PARTITION COEF FOR SI IN LAYER 2 (L/KG)  = ", P2SI);
  e.value(": INCREMENTAL IN PART. COEF IN LAYER1, P1SI= ", DP1SI);
  e.value(": CRITICAL DO (MG/L) FOR SI SORPTION       = ", SMO2SI);
  e.value("* DETRITAL FLUX (G/M^2/D) EXCEPT DIATOMS   = ", JSIDET);
  e.value("* DISSOLUTION HALF-SAT CONSTANT (G SI/M^3) = ", KMPSI);
  FD2SI = 1.0f / (1.0f + RM2 * P2SI);
  FP2SI = 1.0f - FD2SI;
  // Needs KPSI and THPSI just read as well as everything kept since card 9, h2sfac included.
  tables(r);
  e.blank();
}

// Reads the starting state into index 1 of the state arrays and, for constant conditions, spreads
// it over cells 2 to LA. The values are read and checked under every ISMICOPT, which keeps the
// place in the file for card 19.
void cards17_18(SmFile& f, Echo& e) {
  const bool constant = ISMICOPT != 1 && ISMICOPT != 2;
  f.set_card("17");
  f.c_point();
  e.heading(f);
  f.c_point();
  e.heading(f);
  {
    ListRead r = f.in.read();
    for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
      for (i32 m = 1; m <= 3; ++m) r >> (*a)(1, m);
    f.check(r);
  }
  // The starting concentrations of the bed.
  for (i32 m = 1; m <= 3; ++m) {
    const std::string g = "(" + std::to_string(m) + ")";
    // The names are temporary strings that live until the end of this statement, so the pointers
    // from c_str() hold during the call and no longer.
    wq::refuse_negatives(f, {{("GPON" + g).c_str(), GPON(1, m)},
                             {("GPOP" + g).c_str(), GPOP(1, m)},
                             {("GPOC" + g).c_str(), GPOC(1, m)}});
  }
  if (constant) {
    Fmt o("(9F8.2)");
    for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
      for (i32 m = 1; m <= 3; ++m) o << (*a)(1, m);
    e.write(o);
  }
  f.set_card("18");
  f.c_point();
  e.heading(f);
  // The order is that of the numbers in the file and of the names in kOne. GT stands last so that
  // the check over the first eight leaves it out: a temperature may be below zero.
  f32* const one[9] = {&G1NH4(1), &G2NH4(1), &G2NO3(1), &G2PO4(1), &G2H2S(1),
                       &GPSI(1),  &G2SI(1),  &GBST(1),  &GT(1)};
  {
    ListRead r = f.in.read();
    for (f32* p : one) r >> *p;
    f.check(r);
  }
  // All but the temperature GT.
  static constexpr const char* kOne[8] = {"G1NH4", "G2NH4", "G2NO3", "G2PO4",
                                          "G2H2S", "GPSI",  "G2SI",  "GBST"};
  for (int k = 0; k < 8; ++k) wq::refuse_negative(f, kOne[k], *one[k]);
  // With ISMICOPT 1 or 2 the cells are left alone here; only index 1 has been set.
  if (!constant) return;
  Fmt o("(9F8.2)");
  for (f32* p : one) o << *p;
  e.write(o);
  // WQC2V8 is at least 3, as SMRIN1 has checked, so the three classes read are all copied.
  for (i32 m = 1; m <= WQC2V8; ++m)
    for (i32 l = 2; l <= LA; ++l) {
      GPON(l, m) = GPON(1, m);
      GPOP(l, m) = GPOP(1, m);
      GPOC(l, m) = GPOC(1, m);
    }
  for (i32 l = 2; l <= LA; ++l) {
    G1NH4(l) = G1NH4(1);
    G2NH4(l) = G2NH4(1);
    G2NO3(l) = G2NO3(1);
    G2PO4(l) = G2PO4(1);
    G2H2S(l) = G2H2S(1);
    GPSI(l) = GPSI(1);
    G2SI(l) = G2SI(1);
    GBST(l) = GBST(1);
    GT(l) = GT(1);
    sm_drop_remainders(l);
  }
}

void zone_headings(SmFile& f, Echo& e) {
  e.blank();
  f.c_point();
  e.heading(f);
  f.c_point();
  e.heading(f);
}

// Each row is echoed as read, checked, then converted in place, so after the loop SMWBUR, SMDDIS,
// SMDPMX, SMVNIT and SMVDN1 no longer hold the file's numbers.
void card19(SmFile& f, Echo& e) {
  f.set_card("19");
  zone_headings(f, e);
  for (i32 m = 1; m <= NSMZONE; ++m) {
    // The zone number in the row is only echoed. Rows are stored by position, so the third row
    // describes zone 3 whatever number it bears.
    i32 zone = 0;
    f.read({&zone, &SMHSD(m), &SMWBUR(m), &SMDDIS(m), &SMDPMX(m), &SMVNIT(m), &SMVDN1(m),
            &SMVDN2(m), &DP1PO4(m), &SMSODF(m)});
    e.write(Fmt("(I8,3F8.3,E8.1,5F8.3)")
            << zone << SMHSD(m) << SMWBUR(m) << SMDDIS(m) << SMDPMX(m) << SMVNIT(m) << SMVDN1(m)
            << SMVDN2(m) << DP1PO4(m) << SMSODF(m));
    // The thickness divides below and again in sm_step_coefficients.
    positive(f, ("SMHSD(" + std::to_string(m) + ")").c_str(), SMHSD(m));
    const std::string z = "(" + std::to_string(m) + ")";
    wq::refuse_negatives(f, {{("SMWBUR" + z).c_str(), SMWBUR(m)},
                             {("SMDDIS" + z).c_str(), SMDDIS(m)},
                             {("SMDPMX" + z).c_str(), SMDPMX(m)},
                             {("SMVNIT" + z).c_str(), SMVNIT(m)},
                             {("SMVDN1" + z).c_str(), SMVDN1(m)},
                             {("SMVDN2" + z).c_str(), SMVDN2(m)},
                             {("DP1PO4" + z).c_str(), DP1PO4(m)},
                             {("SMSODF" + z).c_str(), SMSODF(m)}});
    const f32 h = SMHSD(m);
    // Brings the value to the unit of h / dtwq, to which sm_step_coefficients adds it: 0.365 on
    // the card becomes 1.0e-5.
    SMWBUR(m) = SMWBUR(m) * (1.0f / 36500.0f);
    // The added 1.0e-18 is lost in single precision beside an ordinary thickness: 0.1 stays 0.1.
    SMDDIS(m) = SMDDIS(m) / (h + 1.0e-18f);
    SMDPMX(m) = SMDPMX(m) / (h * SMPOCR + 1.0e-18f);
    // Stored squared and multiplied by KMNH4 from card 13: 0.1 with KMNH4 = 0.7 becomes 0.007.
    // SMVDN1 is squared too, while SMVDN2 stays as read.
    SMVNIT(m) = SMVNIT(m) * SMVNIT(m) * KMNH4;
    SMVDN1(m) = SMVDN1(m) * SMVDN1(m);
  }
  // Runs after the loop because it covers all zones and needs their converted SMWBUR, along with
  // SMDIFT of card 5 and SMDDMIN of card 11.
  sm_step_coefficients(DTWQACT);
}

// Gives each zone its class shares for N, P and C. As on card 19, the row's position decides the
// zone and the number read is only echoed.
void card20(SmFile& f, Echo& e) {
  f.set_card("20");
  zone_headings(f, e);
  for (i32 m = 1; m <= NSMZONE; ++m) {
    i32 zone = 0;
    f.read({&zone, &SMFNR(m, 1), &SMFNR(m, 2), &SMFNR(m, 3), &SMFPR(m, 1), &SMFPR(m, 2),
            &SMFPR(m, 3), &SMFCR(m, 1), &SMFCR(m, 2), &SMFCR(m, 3)});
    Fmt o("(I8,9F8.3)");
    o << zone;
    for (FArray<f32, 2>* a : {&SMFNR, &SMFPR, &SMFCR})
      for (i32 g = 1; g <= 3; ++g) o << (*a)(m, g);
    e.write(o);
    // Follows the echo, since it changes the shares it is given.
    split_check(f, SMFNR(m, 1), SMFNR(m, 2), SMFNR(m, 3),
                "ERROR!! SMFNR(I,1)+SMFNR(I,2)+SMFNR(I,3) SHOULD BE 1");
    split_check(f, SMFPR(m, 1), SMFPR(m, 2), SMFPR(m, 3),
                "ERROR!! SMFPR(I,1)+SMFPR(I,2)+SMFPR(I,3) SHOULD BE 1");
    split_check(f, SMFCR(m, 1), SMFCR(m, 2), SMFCR(m, 3),
                "ERROR!! SMFCR(I,1)+SMFCR(I,2)+SMFCR(I,3) SHOULD BE 1");
  }
}

// wqsdmap.inp: every water cell once or more, each line a valid cell and zone 1..NSMZONE.
void zone_map(Echo& e) {
  // Zone 1 is the default for every water cell, so a run with a single zone needs no map file.
  for (i32 l = 2; l <= LA; ++l) ISMZMAP(l) = 1;
  if (NSMZONE <= 1) return;
  SmFile f("wqsdmap.inp");
  f.open();
  e.blank();
  for (int n = 0; n < 3; ++n) e.heading(f);
  f.skip();
  e.blank();
  e.line("    L    I    J    ISMZMAP");
  // Indexed by cell number, hence LA + 1 entries; 0 and 1 stay unused because water cells start at
  // 2.
  std::vector<char> seen(static_cast<std::size_t>(LA + 1), 0);
  i32 count = 0;
  // Bounds the loop at one line per grid cell, multiplied in 64 bits so that a large grid cannot
  // overflow.
  const i64 most = static_cast<i64>(IC) * JC;
  while (count < most) {
    i32 i = 0, j = 0, z = 0;
    if (!f.read_or_end({&i, &j, &z})) break;
    ++count;
    if (!on_grid(i, j) || !water(i, j) || z > NSMZONE || z < 1) {
      // The pair may be off the grid here, so IJCT is looked up only when it is on it, and 0 is
      // shown otherwise.
      console_text(
          (ListOut() << "I, J, IJCT(I,J) = " << i << j << (on_grid(i, j) ? IJCT(i, j) : 0)).str());
      // The message about a zone below 1 is given only when the cell itself is valid; a bad cell
      // or a zone above NSMZONE gets the general one.
      f.stop(z < 1 && on_grid(i, j) && water(i, j)
                 ? "ERROR!! INVALID (I,J) IN FILE WQSDMAP.INP: ZONE " + std::to_string(z) +
                       " IS BELOW 1"
                 : "ERROR!! INVALID (I,J) IN FILE WQSDMAP.INP");
    }
    const i32 l = LIJ(i, j);
    ISMZMAP(l) = z;
    seen[static_cast<std::size_t>(l)] = 1;
    e.write(Fmt("(4I5)") << l << i << j << z);
  }
  // Cells 2 to LA make LA - 1 lines. A cell listed twice raises the count too, so this test alone
  // does not prove the map complete.
  if (count != LA - 1) {
    console_text((ListOut() << "ALL ACTIVE SED. CELLS SHOULD BE MAPPED FOR SED PAR.").str());
    f.stop("ERROR!! NUMBER OF LINES IN FILE WQSDMAP.INP =\\ (LA-1)");
  }
  // With LA = 4, lines for cells 2, 3 and 3 pass the count of 3 but leave cell 4 without a zone.
  // Both tests together mean that each cell is listed exactly once.
  for (i32 l = 2; l <= LA; ++l)
    if (!seen[static_cast<std::size_t>(l)])
      f.stop("ERROR!! CELL L = " + std::to_string(l) + " (I = " + std::to_string(IL(l)) +
             ", J = " + std::to_string(JL(l)) + ") IS NOT MAPPED IN FILE WQSDMAP.INP");
  f.close();
}

}  // namespace

// Recomputes whatever depends on the length of the kinetic step, so it has to be called again when
// dtwq changes. It reads the converted values of cards 5, 11 and 19 and changes none of them, so
// repeated calls do not compound. dtwq is in days and must be above 0, as it divides h.
void sm_step_coefficients(f32 dtwq) {
  SMDTWQ = dtwq;
  for (i32 m = 1; m <= NSMZONE; ++m) {
    const f32 h = SMHSD(m);
    const f32 dtoh = dtwq / h, hodt = h / dtwq;
    SMDTOH(m) = dtoh;
    SMHODT(m) = hodt;
    // The diffusion number of the step: SMDIFT = 0.0432, h = 0.1 and dtwq = 0.05 give 0.0432 * 0.5
    // / 0.1 = 0.216, and SMTDIFI is then 1 / 1.216 = 0.822.
    SMTDIFN(m) = SMDIFT * dtoh / (h + 1.0e-18f);
    SMTDIFI(m) = 1.0f / (1.0f + SMTDIFN(m));
    SMBURF(m) = dtoh * SMWBUR(m) + 1.0f;
    // The same quantity as SMBURF, times h / dtwq. With dtoh = 0.5 and SMWBUR = 1.0e-5, SMBURF is
    // 1.000005 and SMBURV is 2.00001.
    SMBURV(m) = SMWBUR(m) + hodt;
    SMKLMIN(m) = SMDDMIN / (h + 1.0e-18f);
  }
}

// Clears the hysteresis flag of every water cell, so that none starts out in that state.
void SMINIT() {
  for (i32 l = 2; l <= LA; ++l) SMHYSTF(l) = b32(false);
}

// Runs the cards in file order, which is also the order of their dependencies: solids before
// fractions, fractions before the tables, and cards 5, 11 and 13 before the zone conversions of
// card 19.
void SMRIN1() {
  TextOut out;
  // Opened to append, so that what WQ3D.OUT already holds is kept.
  out.open_or_stop(out_path("WQ3D.OUT"), FileMode::Append);
  Echo e(out);
  SmFile f("wq3dsd.inp");
  f.whole_records = true;
  f.open();
  console(" WQ: SD READING WQ3DSD.INP - MAIN DIAGENESIS CONTROL FILE");
  // The card routines address classes 1, 2 and 3 directly, so fewer would run past the arrays.
  if (WQC2V8 < 3)
    fatal_stop("THE DIAGENESIS MODEL NEEDS 3 G CLASSES: WQC2V8 = " + std::to_string(WQC2V8) +
               " ON CARD C02 OF WQ3DWC.INP");
  if (NWQTEMP < 1)
    fatal_stop("NWQTEMP = " + std::to_string(NWQTEMP) +
               " ON CARD C02 OF WQ3DWC.INP: THE DIAGENESIS TABLES NEED AT LEAST 1 ENTRY");
  // Hands out the address of a local writer. It is taken back with nullptr after the last card,
  // since the pointer would dangle once this function returns.
  set_skipcomm_copy(&out);
  f.detect_mode();
  f.set_card("1");
  e.blank();
  for (int n = 0; n < 3; ++n) e.heading(f);
  e.blank();
  Rates r;
  card2(f, e);
  card3(f, e);
  card4(f, e);
  card5(f, e);
  split_card(
      f, e,
      {"6", "N", &SMFNBC, &SMFNBD, &SMFNBG, "ERROR!! SMFNBC(1)+SMFNBC(2)+SMFNBC(3) SHOULD BE 1",
       "ERROR!! SMFNBD(1)+SMFNBD(2)+SMFNBD(3) SHOULD BE 1",
       "ERROR!! SMFNBG(1)+SMFNBG(2)+SMFNBG(3) SHOULD BE 1"},
      true);
  split_card(
      f, e,
      {"7", "P", &SMFPBC, &SMFPBD, &SMFPBG, "ERROR!! SMFPBC(1)+SMFPBC(2)+SMFPBC(3) SHOULD BE 1",
       "ERROR!! SMFPBD(1)+SMFPBD(2)+SMFPBD(3) SHOULD BE 1",
       "ERROR!! SMFPBG(1)+SMFPBG(2)+SMFPBG(3) SHOULD BE 1"},
      false);
  split_card(
      f, e,
      {"8", "C", &SMFCBC, &SMFCBD, &SMFCBG, "ERROR!! SMFCBC(1)+SMFCBC(2)+SMFCBC(3) SHOULD BE 1",
       "ERROR!! SMFPBD(1)+SMFCBD(2)+SMFCBD(3) SHOULD BE 1",
       "ERROR!! SMFCBG(1)+SMFCBG(2)+SMFCBG(3) SHOULD BE 1"},
      false);
  e.blank();
  cards9_10(f, e, r);
  cards11_12(f, e, r);
  card13(f, e, r);
  cards14_15(f, e, r);
  card16(f, e, r);
  cards17_18(f, e);
  card19(f, e);
  card20(f, e);
  f.close();
  set_skipcomm_copy(nullptr);
  // Comes last because it needs NSMZONE from card 2 and reads a file of its own.
  zone_map(e);
}

}  // namespace kova
