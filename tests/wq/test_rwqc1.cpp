// The water-quality control file read into the state: the values each card stores or
// derives, the temperature tables against their formulas, the constant initial field, the
// loads, the open-boundary slots of the shared constituent tables and the zone maps.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hydro/state_dump.hpp"
#include "wq/wq_driver_fixture.hpp"
#include "wq/wq_fixture.hpp"

namespace kova {
namespace {

using testing::WqEdit;
using testing::WqSetup;
using testing::WqStartup;

// The tolerance is 1e-6 relative to the expected value b once |b| exceeds 1, and 1e-6 absolute
// below that: 129 may be off by 1.29e-4, 0.02 by 1e-6. A NaN on either side compares false and
// fails the check.
bool near(f32 a, f32 b) { return std::fabs(a - b) <= 1.0e-6f * std::max(1.0f, std::fabs(b)); }

// One start-up variant and what must hold after it. The setup decides which input files WqStartup
// lays out, WQ3DINP then reads them, and check looks at the resulting state. Because check returns
// void it may use ASSERT macros, which leave that one check while the loop over the cases goes on.
struct ValueCase {
  const char* what;
  WqSetup setup;
  std::function<void()> check;  // EXPECTs on the state after the start-up
};

// These rows are the search text of the edits, so each has to match the example's input file
// character for character, leading blanks included. A case changes a card by giving the same row
// with one value different: the fifth value of C02 is the number of temperature entries, the sixth
// is NWQTS.
const char* const kC02 = "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0";
const char* const kC03 = "  4  0  2  0  0  0  0  1  0";
const char* const kC04 = "  2  1  1  1  1  0  0  5";
const char* const kC05 = "  0  0  0  0  0  0  0  1.0  1";
// The first eight values belong to constituents 14 to 21, the ninth to the macroalgae and the
// tenth to WQZONEPAR. The 8.0 in sixth place is therefore constituent 19, and a case that wants
// metal, constituent 20, fills the seventh place.
const char* const kC43 = "  0.1 0.0 0.0 0.0 0.0 8.0 0.0 0.0 2.0 0.01";

i32 cell(i32 i, i32 j) { return LIJ(i, j); }

std::vector<ValueCase> value_cases() {
  std::vector<ValueCase> v;
  v.push_back({"macroalgae index and clocks", {}, [] {
                 // The 21 constituents come first and the macroalgae take the index after them, so
                 // the tests below read them as constituent 22.
                 EXPECT_EQ(MACALGIDX, 22);
                 // The kinetic step is kept in days: the 3600 s of card C02 are divided by the
                 // 86400 s of a day.
                 EXPECT_EQ(DTWQ, 3600.0f / 86400.0f);
                 EXPECT_EQ(DTWQHALF, 0.5f * DTWQ);
                 EXPECT_EQ(DTWQACT, DTWQ);
                 EXPECT_EQ(NDIURDO, 4);
                 EXPECT_EQ(ITNWQ, 0);
                 EXPECT_EQ(WQTIMEACC, 0.0f);
                 EXPECT_EQ(SHOWVARLBL(22), "MAC");
               }});
  v.push_back({"diurnal interval of 1 h at 7.2 s", {.dt = 7.2f, .edits = {}}, [] {
                 // The interval on card C05 is 1.0 h, and 3600 s / 7.2 s = 500 steps.
                 EXPECT_EQ(NDIURDO, 500);
               }});
  // The eighth value of C05 is the interval in hours: 0.25 * 3600 / 120 = 7.5 steps. Truncation
  // would give 7, so this case pins the rounding.
  v.push_back({"diurnal interval of 0.25 h at 120 s rounds 7.5 up",
               {.dt = 120.0f, .edits = {{"wq3dwc.inp", kC05, "  0  0  0  0  0  0  0  0.25  1"}}},
               [] { EXPECT_EQ(NDIURDO, 8); }});
  v.push_back({"light, radiation and carbon constants", {}, [] {
                 EXPECT_TRUE(near(CCHLC, 0.02f)) << CCHLC;
                 EXPECT_EQ(SALHALFMIC, 64.0f);
                 EXPECT_TRUE(near(RADCURR, 129.0f)) << RADCURR;
                 // The three earlier radiation values start equal to the current one, so there is
                 // no jump between them at the first step.
                 EXPECT_EQ(RADPREV1, RADCURR);
                 EXPECT_EQ(RADPREV2, RADCURR);
                 EXPECT_EQ(RADPREV3, RADCURR);
                 EXPECT_EQ(AANOX, 0.25f);
                 EXPECT_TRUE(near(WQRC1PAR1, 0.9f)) << WQRC1PAR1;
                 EXPECT_EQ(KETSS, 0.0f);    // no sediment transported
                 EXPECT_EQ(REAC(1), 1.0f);  // card C45 again
               }});
  v.push_back({"sorption off forces both partition coefficients to 0", {}, [] {
                 // The card itself holds 2.5 for KPO4P, as the case with sorption on metal shows.
                 // The 0 here comes from the switch on card C03, and the echo must print the
                 // forced 0.0000 instead of the card's figure.
                 EXPECT_EQ(KPO4P, 0.0f);
                 EXPECT_EQ(KSAP, 0.0f);
                 const std::string e = WqStartup::echo();
                 EXPECT_NE(e.find(": NO SORPTION OF PO4T/SA, SO KPO4P IS FORCED TO 0 \n"),
                           std::string::npos);
                 EXPECT_NE(e.find("* PARITITION COEFF FOR SORBED/DISSOLVED PO4 =  0.0000\n"),
                           std::string::npos);
               }});
  v.push_back({"sums of 1.00005 and 1.0002 are taken as 1", {}, [] {
                 EXPECT_NEAR(double(FPRP) + FPLP + FPDP + FPIP, 1.0, 1e-7);
                 // Each share is divided by the sum of its split: 0.20005 / 1.00005 = 0.20004. The
                 // share as typed would be 1e-5 away, far outside the tolerance.
                 EXPECT_NEAR(FPIP, 0.20005 / 1.00005, 1e-7);
                 EXPECT_NEAR(double(FPRG) + FPLG + FPDG + FPIG, 1.0, 1e-7);
                 // The tolerance is tighter here because the share is small. Dividing 0.0002 by
                 // 1.0002 moves it by just 4e-8, so a tolerance of 1e-7 would also accept a share
                 // that had not been scaled.
                 EXPECT_NEAR(FPIG, 0.0002 / 1.0002, 1e-9);
                 EXPECT_EQ(testing::count_of(WqStartup::echo(), "WARNING!"), 0);
               }});
  v.push_back({"window rule and the 60-entry table", {}, [] {
                 // Entry k holds -10 + (k - 1) degC.
                 EXPECT_TRUE(near(WQTTAB13(21), std::exp(-0.5f))) << WQTTAB13(21);
                 // Entry 33 is 22 degC, inside the window, where the factor is exactly 1. Entries
                 // 21 and 41 are 10 and 30 degC, one on each side of it, and the two sides fall
                 // off by different amounts.
                 EXPECT_EQ(WQTTAB13(33), 1.0f);
                 EXPECT_TRUE(near(WQTTAB13(41), std::exp(-0.25f))) << WQTTAB13(41);
                 EXPECT_EQ(WQTTEMP(31), 20.0f);
                 // Entry 31 is 20 degC, the reference temperature, so the factor is 1 in both
                 // zones although their bases are 1.024 and 1.030.
                 EXPECT_EQ(WQTDKR(31, 1), 1.0f);
                 EXPECT_EQ(WQTDKR(31, 2), 1.0f);
                 EXPECT_NE(WqStartup::echo().find(" M,WQKTR(1),WQTDKR(M,1) =    31    1.0240    "
                                                  "1.0000\n"),
                           std::string::npos);
                 // Nitrification rises to its maximum at 27 degC and stays there above it.
                 EXPECT_EQ(WQTTAB06(60), 0.07f);
                 // Entry 1 is -10 degC, 37 degrees below the optimum of 27, so the exponent is
                 // -0.0045 * 37 * 37 = -6.16. The 0.07 and the 0.0045 come from card C24.
                 EXPECT_TRUE(near(WQTTAB06(1), 0.07f * std::exp(-(37.0f * 0.0045f) * 37.0f)));
               }});
  v.push_back(
      {"600 entries by a running single-precision sum",
       {.edits = {{"wq3dwc.inp", kC02, "  1  21  2  2  600  2  21  0  1  0  0  3600.0  0"}}},
       [] {
         EXPECT_EQ(TEMTBLSTEP, 60.0f / 600.0f);
         // The expected temperatures are built by the same repeated single-precision addition as
         // the table. The step of 0.1 has no exact binary form, so its rounding piles up over 600
         // entries and a closed form such as -10 + (k - 1) * step need not match bit for bit,
         // which the exact comparison demands.
         f32 t = -10.0f;
         for (i32 k = 1; k <= 600; ++k) {
           ASSERT_EQ(WQTTEMP(k), t) << k;
           t += TEMTBLSTEP;
         }
       }});
  v.push_back({"layer light depths of four layers",
               {.kc = 4, .edits = {{"wq3dwc.inp", kC04, "  1  1  1  1  1  0  0  5"}}},
               [] {
                 // The value for layer k of four equal layers is 1 - k / 4, the share of the depth
                 // lying above the top of the layer. Layer 1 is at the bottom and gets 0.75, the
                 // surface layer gets 0. Quarters are exact in binary, hence the exact
                 // comparisons.
                 EXPECT_EQ(WQLAYPAR(1), 0.75f);
                 EXPECT_EQ(WQLAYPAR(2), 0.5f);
                 EXPECT_EQ(WQLAYPAR(3), 0.25f);
                 EXPECT_EQ(WQLAYPAR(4), 0.0f);
                 EXPECT_EQ(WQZONEMAP(13, 4), 1);  // one zone: no map read
               }});
  v.push_back({"constant initial field, chlorophyll and macroalgae", {}, [] {
                 for (i32 k = 1; k <= KC; ++k)
                   for (i32 l = 1; l <= LC; ++l) {
                     // The constant field fills the columns 1 and LC too, not just the water cells
                     // 2 to LA, so the loop covers the whole range.
                     ASSERT_EQ(WQCONC(l, k, 6), 2.0f) << l << " " << k;
                     ASSERT_EQ(WQCONC(l, k, 19), 8.0f) << l << " " << k;
                     ASSERT_TRUE(near(LIGHTEXT(l, k), 0.5f * CCHLC)) << l << " " << k;
                     // Without sorption the divisor KPO4P * metal + 1 is 1, and the whole 0.02 of
                     // phosphate counts as dissolved. The metal case below has the same quantity
                     // with a divisor above 1.
                     ASSERT_EQ(WQCELLK2(l, k), 0.02f);
                   }
                 // Unlike the constituents above, macroalgae are not spread over the whole array:
                 // column 1, the cells that the map leaves out and the upper layer stay at 0.
                 EXPECT_EQ(WQCONC(1, 1, 22), 0.0f);
                 // Macroalgae start where their map puts them, in the bottom layer.
                 EXPECT_EQ(WQCONC(cell(3, 3), 1, 22), 2.0f);
                 EXPECT_EQ(WQCONC(2, 1, 22), 0.0f);
                 EXPECT_EQ(WQCONC(cell(3, 3), 2, 22), 0.0f);
                 EXPECT_EQ(WQZONEPAR, 0.01f);
                 // WQCELL0 marks where the map puts macroalgae, 1 or 0. The row of cell (3, 3) in
                 // macalgmp.inp also brings its own half-saturation velocity, 0.2 in place of
                 // 0.25.
                 EXPECT_EQ(WQCELL0(cell(3, 3)), 1.0f);
                 EXPECT_EQ(WQCELL0(cell(2, 2)), 0.0f);
                 EXPECT_EQ(KMV(cell(3, 3)), 0.2f);
                 EXPECT_EQ(KMVD(cell(4, 2)), 0.25f);
                 EXPECT_EQ(KMV(cell(2, 2)), 0.25f);  // the default
                 EXPECT_EQ(KBP(cell(2, 2)), 6.5f);
               }});
  v.push_back({"sorption on metal with no oxygen",
               {.edits = {{"wq3dwc.inp", kC03, "  4  0  2  0  0  1  0  1  0"},
                          {"wq3dwc.inp", kC43, "  0.1 0.0 0.0 0.0 0.0 0.0 0.02 0.0 2.0 0.01"}}},
               [] {
                 // Dissolved metal min(TAMSOLANOX, TAM) = 0.015 of 0.02 mol/m3.
                 for (i32 l = 1; l <= LC; ++l) ASSERT_EQ(WQCELLK3(l, 2), 0.02f - 0.015f) << l;
                 EXPECT_EQ(KPO4P, 2.5f);
                 // The 0.005 of undissolved metal binds part of the phosphate: 0.02 / (2.5 * 0.005
                 // + 1) = 0.02 / 1.0125 = 0.01975 remains dissolved.
                 EXPECT_TRUE(near(WQCELLK2(5, 1), 0.02f / (2.5f * (0.02f - 0.015f) + 1.0f)));
               }});
  v.push_back({"point-source and non-point-source loads", {}, [] {
                 const i32 l = cell(3, 3);
                 EXPECT_EQ(WQPSLOADS(1, 20), 2.0f);  // metal: no flow factor
                 // A concentration in mg/L times a flow in m3/s is a load in g/s, and 86400 turns
                 // it into g/day: 1.0 * 0.5 * 86400 = 43200. The second source reaches the same
                 // 43200 from 2.0 and 0.25.
                 EXPECT_EQ(WQPSLOADS(1, 6), 1.0f * 0.5f * 86400.0f);
                 EXPECT_EQ(WQPSLOADS(2, 6), 2.0f * 0.25f * 86400.0f);
                 for (i32 k = 1; k <= KC; ++k) {
                   // Both sources lie in this cell. Each is split evenly over the two layers and
                   // the halves add up, so a layer receives 21600 + 21600 = 43200 g/day.
                   EXPECT_EQ(WQPSLOAD(l, k, 6),
                             1.0f * 0.5f * 86400.0f / 2.0f + 2.0f * 0.25f * 86400.0f / 2.0f);
                   EXPECT_EQ(WQPSIDX(l, k), 2);
                 }
                 EXPECT_EQ(WQPSLOAD(cell(2, 2), 1, 6), 0.0f);
                 EXPECT_EQ(WQPSK(1), 1);
                 // The non-point-source load enters the surface layer KC, and the bottom layer
                 // gets none. Constituent 6 is scaled by 1.0e4, whereas the 0.5 of constituent 20,
                 // the metal, is stored as it stands on card C49.
                 EXPECT_EQ(WQCONCB(cell(2, 2), KC, 6), 0.001f * 1.0e4f);
                 EXPECT_EQ(WQCONCB(cell(2, 2), KC, 20), 0.5f);
                 EXPECT_EQ(WQCONCB(cell(2, 2), 1, 6), 0.0f);
                 EXPECT_EQ(WQATM(19), 9.0f);
               }});
  v.push_back({"zones from kinetics.inp and the maps", {}, [] {
                 EXPECT_EQ(IWQKA(2), 0);
                 // The file lists zone 2 ahead of zone 1, so these values show that a row is
                 // stored under the zone number it carries. Stored by position, zone 2 would hold
                 // the 3.933 and 20.0 of zone 1.
                 EXPECT_EQ(KRO(2), 2.0f);
                 EXPECT_EQ(KCD(2), 10.0f);
                 EXPECT_EQ(REAC(2), 0.8f);
                 EXPECT_EQ(WQZONEMAP(cell(5, 3), 2), 2);
                 EXPECT_EQ(WQZONEMAP(cell(4, 3), 1), 1);
                 EXPECT_EQ(WQBENMUD(cell(2, 2)), 0.35f);
                 EXPECT_EQ(WQBENMUD(cell(5, 2)), 0.8f);
                 EXPECT_EQ(WQBENZONE(cell(5, 2), 2), 1);
                 EXPECT_EQ(LWQTS(1), cell(2, 2));
                 EXPECT_EQ(LWQTS(2), cell(5, 4));
                 // The switches of a location are 21 for the constituents and a 22nd for the
                 // macroalgae. The row of the second location, cell (5, 4), ends in 0, hence the 0
                 // below.
                 EXPECT_EQ(ICWQTS(22, 1), 1);
                 EXPECT_EQ(ICWQTS(22, 2), 0);
               }});
  v.push_back({"a macroalgae switch below 0 is stored as 0",
               {.edits = {{"wq3dwc.inp", kC04, "  2  1  1  1  1  0  0  -3"}}},
               [] {
                 EXPECT_EQ(MACALGIDX, 0);
                 // The 22nd switch of a location is stored under MACALGIDX rather than under a
                 // fixed 22. With the index at 0 it lands in slot 0, which the array must
                 // therefore have.
                 EXPECT_EQ(ICWQTS(0, 1), 1);  // the spare slot takes the macroalgae switch
                 EXPECT_EQ(WQTTAB10(5), 1.0f);
               }});
  v.push_back(
      {"more locations than NWQTS: all read, NWQTS kept",
       {.edits = {{"wq3dwc.inp", kC02, "  1  21  2  2  60  0  21  0  1  0  0  3600.0  0"},
                  {"wq3dwc.inp", "  2  0.0  1.0  0.0417", "  1  0.0  1.0  0.0417"},
                  {"wq3dwc.inp",
                   "  5    4  1 0 0 0 0 1 0 0 0 0 0 0 0\n          1 0 0 0 0 1 0 0 0\n", ""}}},
       [] {
         // NWQTS is 0 here and card C06 still lists one location. The count is cut to NWQTS with a
         // message and the location is not stored, but its rows must still be consumed: otherwise
         // card C07 would be read from them and KHNC below would be wrong.
         EXPECT_EQ(IWQTS, 0);
         EXPECT_EQ(LWQTS(1), 0);
         EXPECT_NE(WqStartup::echo().find("** IWQTS SHOULD BE <= NWQTS **"), std::string::npos);
         EXPECT_EQ(KHNC, 0.01f);  // card C07 from its own line
       }});
  v.push_back({"lower-case none is accepted for a file not called for",
               {.edits = {{"wq3dwc.inp", kC04, "  2  1  0  1  1  0  0  5"},
                          {"wq3dwc.inp", "WQRSTHDR.OUT", "none"}}},
               [] {
                 EXPECT_EQ(RSTOFN, "none");
                 // The name means that no file is wanted, so the start-up must not create one
                 // called that.
                 EXPECT_FALSE(std::filesystem::exists("#output/none"));
               }});
  return v;
}

TEST(Rwqc1, CardsStoreAndDeriveTheirValues) {
  for (const ValueCase& c : value_cases()) {
    SCOPED_TRACE(c.what);
    // The start-up object has to exist before WQ3DINP, which reads the files it lays out, and
    // stays alive until check has run. The state is global, so each case begins with a start-up of
    // its own and reads the files again.
    WqStartup s(c.setup);
    WQ3DINP();
    c.check();
  }
}

// The edges of the values that could make mass: every split of an element among its pools,
// every rate, half-saturation, ratio and coefficient that cannot be negative. Each edit is
// refused with its name, card and line, or accepted as stated.
struct EdgeCase {
  const char* what;
  std::vector<WqEdit> edits;
  const char* message;  // null: accepted
};

// Each text starts with the last name of the heading above the values, which ties an edit to its
// card. The values alone would not do: the rows of C15, C20 and C25 all begin with 0.005 0.075.
// The replacement repeats the name so that the heading stays whole.
const char* const kC13 = "KHRG\n  0.35 0.55 0.1 0.1 0.1 0.1 0.5 0.5 0.5";
const char* const kC14 = "KHRM\n  0.35 0.55 0.1 0.1 0.5";
const char* const kC15 = "KDCALGM\n  0.005 0.075 0.02 0.0 0.0 0.0 0.0";
const char* const kC18 = "APCM\n  0.1 0.2 0.5 0.2 0.0 0.0 0.0025";
const char* const kC20 = "CPPRM3\n  0.005 0.075 0.1 0.0 0.0 200.0";
const char* const kC22 = "FNLM\n  0.15 0.325 0.5 0.025 0.0 0.0";
const char* const kC23 = "ANCM\n  1.0 1.0 1.0 1.0 0.0 0.0 0.0 0.0";
const char* const kC24 = "KNIT2\n  0.933 0.07 1.0 1.0 27.0 0.0045 0.0";
const char* const kC25 = "KDNALG\n  0.005 0.075 0.015";
const char* const kZone1 = "  1 1 3.933 1.024 1.0 0.02";
const char* const kC29 =
    "(NONE IN THIS CLOSED BASIN)\n ---\n  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
// The row of C29 has 21 one-digit counts with 20 blanks between them, 41 characters at the end of
// the text. The position kC29len - 41 is therefore the first count, that of constituent 1.
const std::size_t kC29len = std::string(kC29).size();

std::vector<EdgeCase> edge_cases() {
  // Shorthand for the usual case of one edit to wq3dwc.inp. Cases that touch another file or need
  // two edits write their list out.
  const auto wc = [](const char* from, const std::string& to) {
    return std::vector<WqEdit>{{"wq3dwc.inp", from, to}};
  };
  // The messages quote a value as it was typed but in upper case, so -1e-30 comes back as -1E-30.
  // That number is small but well within single precision, which makes it a test of the sign and
  // not of the size; 1e39 lies beyond the largest single-precision value, about 3.4e38. A message
  // may quote just the beginning of the offending row.
  return {
      // Splits: each sums to 1 within 1e-4 with no negative share.
      {"macroalgae carbon split summing to 3", wc(kC14, "KHRM\n  2.35 0.55 0.1 0.1 0.5"),
       "ERROR!! FCRPM+FCLPM+FCDPM SHOULD BE 1\n ON CARD C14 OF WQ3DWC.INP\n LINE 58 OF "
       "WQ3DWC.INP:   2.35 0.55 0.1"},
      {"macroalgae carbon split off by 1e-3", wc(kC14, "KHRM\n  0.351 0.55 0.1 0.1 0.5"),
       "ERROR!! FCRPM+FCLPM+FCDPM SHOULD BE 1\n ON CARD C14"},
      {"macroalgae nitrogen split summing to 2", wc(kC22, "FNLM\n  0.15 0.325 0.5 1.025 0.0 0.0"),
       "ERROR!! FNRPM+FNLPM+FNDPM+FNIPM SHOULD BE 1\n ON CARD C22"},
      {"macroalgae phosphorus split off by 1e-3",
       wc(kC18, "APCM\n  0.1 0.2 0.5 0.201 0.0 0.0 0.0025"),
       "ERROR!! FPRPM+FPLPM+FPDPM+FPIPM SHOULD BE 1\n ON CARD C18"},
      {"macroalgae split with a negative share", wc(kC22, "FNLM\n  1.15 0.325 -0.5 0.025 0.0 0.0"),
       "ERROR!! FNRPM+FNLPM+FNDPM+FNIPM: A FRACTION IS BELOW 0 (1.15, 0.325, -0.5, 0.025)"},
      {"metabolism share above 1", wc(kC13, "KHRG\n  0.35 0.55 0.1 1.5 0.1 0.1 0.5 0.5 0.5"),
       "FCDC = 1.5 LIES OUTSIDE 0..1\n ON CARD C13"},
      {"metabolism split with a negative share",
       wc(kC23, "ANCM\n  1.0 1.0 1.0 1.0 0.0 -1E-30 0.0 0.0"),
       "FNID = -1E-30 IS NEGATIVE\n ON CARD C23"},
      // Rates, half-saturations and coefficients: negative, tiny negative, not a number and
      // too large to read are refused.
      {"DOC dissolution against algae of -1",
       wc(kC15, "KDCALGM\n  0.005 0.075 0.02 0.0 0.0 -1.0 0.0"),
       "KDCALG = -1.0 IS NEGATIVE\n ON CARD C15 OF WQ3DWC.INP\n LINE 61 OF WQ3DWC.INP:   "
       "0.005 0.075 0.02 0.0 0.0 -1.0 0.0"},
      {"tiny negative hydrolysis rate", wc(kC25, "KDNALG\n  -1e-30 0.075 0.015"),
       "KRN = -1E-30 IS NEGATIVE\n ON CARD C25"},
      {"tiny negative phosphorus rate", wc(kC20, "CPPRM3\n  0.005 0.075 0.1 0.0 -1e-30 200.0"),
       "KLPALG = -1E-30 IS NEGATIVE\n ON CARD C20"},
      {"tiny negative excretion half-saturation",
       wc(kC13, "KHRG\n  0.35 0.55 0.1 0.1 0.1 0.1 0.5 -1e-30 0.5"),
       "KHRD = -1E-30 IS NEGATIVE\n ON CARD C13"},
      {"tiny negative macroalgae half-saturation", wc(kC14, "KHRM\n  0.35 0.55 0.1 0.1 -1e-30"),
       "KHRM = -1E-30 IS NEGATIVE\n ON CARD C14"},
      {"nitrification rising away from its optimum",
       wc(kC24, "KNIT2\n  0.933 0.07 1.0 1.0 27.0 -1e-30 0.0"),
       "KNIT1 = -1E-30 IS NEGATIVE\n ON CARD C24"},
      {"growth rising away from its optimum", wc("  0.005 0.01 0.004", "  0.005 -0.01 0.004"),
       "KTG2C = -0.01 IS NEGATIVE\n ON CARD C11"},
      {"rate not a number", wc(kC15, "KDCALGM\n  0.005 nan 0.02 0.0 0.0 0.0 0.0"),
       "READ ERROR\n ON CARD C15 OF WQ3DWC.INP"},
      {"rate beyond the 32-bit range", wc(kC15, "KDCALGM\n  0.005 1e39 0.02 0.0 0.0 0.0 0.0"),
       "READ ERROR\n ON CARD C15 OF WQ3DWC.INP"},
      {"negative zone DOC rate",
       {{"kinetics.inp", kZone1, "  1 1 3.933 1.024 1.0 -0.02"}},
       "KDC = -0.02 IS NEGATIVE\n IN FILE KINETICS.INP"},
      {"zone reaeration base of 0",
       {{"kinetics.inp", kZone1, "  1 1 3.933 0.0 1.0 0.02"}},
       "WQKTR = 0.0 IS NOT ABOVE 0\n IN FILE KINETICS.INP"},
      // On/off switches take 0 or 1 only: the routines test some for 1, some for not 0.
      {"a constituent switch of 2",
       wc("  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0",
          "  1  0  2  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0"),
       "IWQACT(3) (VALUE 3 OF THE SECOND LINE) = 2 IS NOT 0 (OFF) OR 1 (ON)\n ON CARD C02 OF "
       "WQ3DWC.INP\n LINE 13 OF WQ3DWC.INP:   1  0  2"},
      {"the plants switched on with 2", wc(kC02, "  1  21  2  2  60  2  21  0  1  0  0  3600.0  2"),
       "IRPEM = 2 IS NOT 0 (OFF) OR 1 (ON)\n ON CARD C02"},
      {"silica switched -1", wc(kC03, "  4  0  2  -1  0  0  0  1  0"),
       "IWQSIL = -1 IS NOT 0 (OFF) OR 1 (ON)\n ON CARD C03 OF WQ3DWC.INP\n LINE 16 OF "
       "WQ3DWC.INP:   4  0  2  -1"},
      {"the negative-concentration log switched 1000000",
       wc(kC04, "  2  1000000  1  1  1  0  0  5"),
       "IWQNC = 1000000 IS NOT 0 (OFF) OR 1 (ON)\n ON CARD C04"},
      {"settling-velocity file switched 2", wc(kC05, "  0  0  2  0  0  0  0  1.0  1"),
       "IWQSTL = 2 IS NOT 0 (OFF) OR 1 (ON)\n ON CARD C05"},
      {"a binary output switch of -1",
       wc("  2  0.0  1.0  0.0417  0  0  0  0", "  2  0.0  1.0  0.0417  -1  0  0  0"),
       "ISWQAVG = -1 IS NOT 0 TO 2\n ON CARD C06"},
      // Concentrations and loads cannot be negative, as the series of loads cannot.
      {"an initial oxygen of -1", wc(kC43, "  0.1 0.0 0.0 0.0 0.0 -1.0 0.0 0.0 2.0 0.01"),
       "THE INITIAL CONCENTRATION OF CONSTITUENT 19 (DO) = -1.0 IS NEGATIVE\n ON CARD C43 OF "
       "WQ3DWC.INP\n LINE 205 OF WQ3DWC.INP:   0.1 0.0 0.0 0.0 0.0 -1.0"},
      {"a point-source concentration of -1",
       wc("  3 3 1 0 0.5 0.1 0.0 0.0 0.0 0.0 1.0", "  3 3 1 0 0.5 -1.0 0.0 0.0 0.0 0.0 1.0"),
       "POINT SOURCE 1: THE CONCENTRATION OF CONSTITUENT 1 (BC) = -1.0 IS NEGATIVE\n ON CARD C48"},
      {"a point-source flow of -0.5",
       wc("  3 3 1 0 0.5 0.1 0.0 0.0 0.0 0.0 1.0", "  3 3 1 0 -0.5 0.1 0.0 0.0 0.0 0.0 1.0"),
       "POINT SOURCE 1: THE FLOW Q = -0.5 IS NEGATIVE\n ON CARD C48"},
      {"a non-point-source load of -1",
       wc("  0.0001 0.0 0.0 0.0 0.0 0.0 0.5 0.0", "  0.0001 0.0 0.0 0.0 0.0 0.0 -1.0 0.0"),
       "THE NON-POINT-SOURCE LOAD OF CONSTITUENT 20 (TAM) = -1.0 IS NEGATIVE\n ON CARD C49"},
      {"a concentration in rain of -1",
       wc("  0.5 0.2 0.0 0.0 0.0 9.0 0.0 0.0", "  0.5 0.2 0.0 0.0 0.0 -1.0 0.0 0.0"),
       "THE CONCENTRATION IN RAIN OF CONSTITUENT 19 (DO) = -1.0 IS NEGATIVE\n ON CARD C50"},
      {"a macroalgae half-saturation velocity of -1",
       {{"macalgmp.inp", "  3 3 1.0 0.2 0.1", "  3 3 1.0 -1.0 0.1"}},
       "KMV = -1.0 IS NEGATIVE\n IN FILE MACALGMP.INP\n LINE 3 OF MACALGMP.INP:   3 3 1.0 -1.0"},
      // Series counts: none below 0, and none while the series files are not read.
      {"a series count below 0", wc(kC29, std::string(kC29).replace(kC29len - 41, 1, "-1")),
       "VALUE 1: NWQCSER(1) = -1 SERIES OF VARIABLE 1 IS NEGATIVE\n ON CARD C29 OF WQ3DWC.INP"},
      {"series with the point sources off",
       wc(kC29, std::string(kC29).replace(kC29len - 41, 1, "1")),
       "VALUE 1: NWQCSER(1) = 1 SERIES OF VARIABLE 1, BUT THE CONCENTRATION-SERIES FILES (HERE "
       "CWQSR01.INP) ARE READ ONLY WITH THE POINT SOURCES ON, AND IWQPSOPT (CARD C05 VALUE 5) = "
       "0: SET THE COUNT TO 0 OR SWITCH THE POINT SOURCES ON\n ON CARD C29 OF WQ3DWC.INP"},
      // Accepted: a signed zero, a metabolism split off by 1e-3 (taken as 1), the macroalgae's
      // splits while macroalgae are off, a temperature below 0 degC.
      {"signed zero", wc(kC15, "KDCALGM\n  0.005 0.075 0.02 0.0 0.0 -0.0 -0.0"), nullptr},
      {"metabolism split off by 1e-3", wc(kC23, "ANCM\n  1.0 1.0 1.0 1.0 0.0 0.0 0.001 0.0"),
       nullptr},
      {"macroalgae off",
       {{"wq3dwc.inp", kC04, "  2  1  1  1  1  0  0  -3"},
        {"wq3dwc.inp", kC14, "KHRM\n  2.35 0.55 0.1 0.1 0.5"}},
       nullptr},
      {"optimum nitrification below 0 degC",
       wc(kC24, "KNIT2\n  0.933 0.07 1.0 1.0 -1.0 0.0045 0.0"), nullptr},
  };
}

TEST(Rwqc1, ValuesThatWouldMakeMassAreRefusedNamingFileCardAndLine) {
  // A refused input ends the process, so it has to be read in a child process. The threadsafe
  // style runs the test program afresh for that child instead of continuing from a bare fork,
  // which matters where other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const EdgeCase& c : edge_cases()) {
    SCOPED_TRACE(c.what);
    WqStartup s({.edits = c.edits});
    // HasFailure covers the whole test so far, so a case that failed earlier also ends the loop
    // here, before the next file is read.
    if (::testing::Test::HasFailure()) return;  // an edit that found nothing to change
    if (c.message != nullptr) {
      testing::expect_wq_stop([] { WQ3DINP(); }, c.message);
      continue;
    }
    WQ3DINP();
    // The accepted cases all leave KDCALG at 0. For the signed zero this holds because -0.0
    // compares equal to 0.0.
    EXPECT_EQ(KDCALG, 0.0f);
  }
}

// A metabolism split is held like a predation split, with room for shares of three decimals:
// within 1e-3 of 1 it is made exactly 1, beyond it the run stops naming the element, the
// constituent, the sum and the card.
TEST(Rwqc1, MetabolismSplitsAreMadeOneWithin1e3AndRefusedBeyond) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Green algae's shares of metabolised nitrogen to DON (FNDG) and to ammonium (FNIG); their
  // shares to the particulate pools are 0 in the example.
  const struct {
    // The shares are kept as text because they are pasted into the input row as they stand. Both
    // 0.999 and 1.001 lie on the limit, and 0.001 in single precision is slightly more than 1e-3,
    // so a bare comparison with 1e-3 would refuse 1.001. The 0.9989 misses 1 by 1.1e-3 and is
    // refused.
    const char *fndg, *fnig;
    double sum;  // 0: refused
  } cases[] = {{"1.0", "0.0002", 1.0002}, {"0.999", "0.0", 0.999}, {"1.0", "0.001", 1.001},
               {"0.9989", "0.0", 0},      {"1.0", "0.01", 0},      {"1.0", "0.5", 0},
               {"1.0", "1e6", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fndg) + " + " + c.fnig);
    WqStartup s({.edits = {{"wq3dwc.inp", kC23,
                            std::string("ANCM\n  1.0 1.0 ") + c.fndg + " 1.0 0.0 0.0 " + c.fnig +
                                " 0.0"}}});
    if (::testing::Test::HasFailure()) return;
    if (c.sum == 0) {
      // The message is checked in two pieces, before and after the sum it prints, so the digits of
      // the sum are left open. Reading twice from the same start-up works because each stop
      // happens in a child process.
      testing::expect_wq_stop(
          [] { WQ3DINP(); }, "THE NITROGEN METABOLISM SPLIT OF GREEN ALGAE FNRG+FNLG+FNDG+FNIG = ");
      testing::expect_wq_stop([] { WQ3DINP(); }, "MISSES 1 BY MORE THAN 1E-3\n ON CARD C23 OF");
      continue;
    }
    WQ3DINP();
    EXPECT_NEAR(double(FNRG) + FNLG + FNDG + FNIG, 1.0, 1e-7);
    // The share is divided by the sum, not merely accepted: 1.0 / 1.0002 = 0.9998, and a lone
    // 0.999 becomes 1.
    EXPECT_NEAR(FNDG, std::stod(c.fndg) / c.sum, 1e-7);
    EXPECT_EQ(testing::count_of(WqStartup::echo(), "WARNING!"), 0);
  }
}

// The south boundary of the basin, one cell at (2, 2): the series row and the two levels of
// constituent 1, then the other 20 constituents 0.
std::vector<WqEdit> south_boundary(const char* level1_ij) {
  const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
  // The first edit sets the number of south cells to 1. The other three insert a row just before
  // the title of the next card, which makes it the last row of the card above: the row with 7
  // belongs to C31, the one with 1.5 to C32 and the one with 2.5 to C33. The titles are put back
  // behind the new rows, so further edits can still find them.
  return {{"wq3dwc.inp", "  0 0 0 0\nC31", "  1 0 0 0\nC31"},
          {"wq3dwc.inp", "C32 SOUTH LEVEL 1", "  2 2 7" + zeros20 + "\nC32 SOUTH LEVEL 1"},
          {"wq3dwc.inp", "C33 SOUTH LEVEL 2",
           std::string("  ") + level1_ij + " 1.5" + zeros20 + "\nC33 SOUTH LEVEL 2"},
          {"wq3dwc.inp", "C34 WEST SERIES", "  2 2 2.5" + zeros20 + "\nC34 WEST SERIES"}};
}

TEST(Rwqc1, OpenBoundaryValuesLandInTheSlotsAfterTheClasses) {
  struct Slots {
    i32 ntox, nsed, nsnd;
  };
  for (const Slots& c : {Slots{0, 0, 0}, Slots{1, 0, 0}, Slots{1, 2, 1}}) {
    // Constituent 1 follows four fixed slots and then the toxics, cohesive and noncohesive
    // classes. The three setups give the slots 5, 6 and 5 + 1 + 2 + 1 = 9.
    const i32 slot = 5 + c.ntox + c.nsed + c.nsnd;
    SCOPED_TRACE("slot " + std::to_string(slot));
    WqSetup setup{
        .ntox = c.ntox, .nsed = c.nsed, .nsnd = c.nsnd, .ncbs = 1, .dt = 900.0f, .edits = {}};
    setup.edits = south_boundary("2 2");
    WqStartup s(setup);
    WQ3DINP();
    EXPECT_EQ(OBCCSER1(1, slot), 7);
    EXPECT_EQ(OBCCON1(1, 1, slot), 1.5f);
    EXPECT_EQ(OBCCON1(1, 2, slot), 2.5f);
    // The next slot is constituent 2, whose value is 0 in the same row, so a shift by one slot
    // would show here or in the checks above.
    EXPECT_EQ(OBCCON1(1, 1, slot + 1), 0.0f);
    EXPECT_EQ(CSERCOUNT(slot), 0);
  }
  // A level row of another cell is read and echoed but not copied.
  WqSetup setup{.ncbs = 1, .dt = 900.0f, .edits = {}};
  // Here the level 1 row names cell (2, 3) while the boundary cell is (2, 2). Level 1 must stay 0,
  // and level 2, whose row names the right cell, must still arrive.
  setup.edits = south_boundary("2 3");
  WqStartup s(setup);
  WQ3DINP();
  EXPECT_EQ(OBCCON1(1, 1, 5), 0.0f);
  EXPECT_EQ(OBCCON1(1, 2, 5), 2.5f);
}

TEST(Rwqc1, ZoneFilesInReverseOrderGiveTheSameZones) {
  const auto zones = [](bool reversed) {
    WqSetup setup;
    if (reversed) {
      // kinetics.inp lists the last zone first already; put it in order, and reverse the
      // water-column map.
      setup.edits = {{"kinetics.inp",
                      "  2 0 2.0 1.030 0.8 0.03 0.0 0.5 1.0 10.0 1.5\n"
                      "  1 1 3.933 1.024 1.0 0.02 0.0 0.5 0.5 20.0 1.5\n",
                      "  1 1 3.933 1.024 1.0 0.02 0.0 0.5 0.5 20.0 1.5\n"
                      "  2 0 2.0 1.030 0.8 0.03 0.0 0.5 1.0 10.0 1.5\n"}};
    }
    // The start-up lays out the files, so the map can be rewritten after this line, and it must be
    // done before WQ3DINP reads it.
    WqStartup s(setup);
    if (reversed) {
      std::vector<std::string> lines = testing::split_lines(testing::read_file("wqwcmap.inp"));
      std::string text;
      // The first four lines are headings and keep their place; the rows below them are written
      // from last to first. The test k-- > 4 compares before it decrements, so the last row taken
      // is index 4 and the unsigned counter does not wrap.
      for (int k = 0; k < 4; ++k) text += lines[k] + "\n";
      for (std::size_t k = lines.size(); k-- > 4;) text += lines[k] + "\n";
      testing::write_file("wqwcmap.inp", text);
    }
    WQ3DINP();
    std::vector<f32> out;
    // Entry 5 of the tables is -6 degC. At 20 degC the factors of both zones would be 1 and
    // swapped zones would go unnoticed in them; away from it the bases 1.024 and 1.030 give
    // different values.
    for (i32 z = 1; z <= 2; ++z)
      for (f32 x : {static_cast<f32>(IWQKA(z)), KRO(z), WQKTR(z), REAC(z), KCD(z), WQTDKR(5, z),
                    WQTTABZ2(5, z)})
        out.push_back(x);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) out.push_back(static_cast<f32>(WQZONEMAP(l, k)));
    return out;
  };
  EXPECT_EQ(zones(false), zones(true));
}

// The fixed layout reads into the same state as the comment layout, array for array and for the
// scalars the cards set.
TEST(Rwqc1, BothLayoutsGiveTheSameState) {
  const auto run = [](bool fixed) {
    WqSetup setup;
    setup.fixed = fixed;
    WqStartup s(setup);
    WQ3DINP();
    // The dump is taken right after the read, before a time step can change anything, and is
    // loaded again while the start-up of this run still exists.
    testing::write_state_dump("state.dump");
    std::vector<f32> scalars = {static_cast<f32>(MACALGIDX),
                                static_cast<f32>(IWQTS),
                                static_cast<f32>(NDIURDO),
                                DTWQ,
                                KHNC,
                                SALHALFMIC,
                                CCHLC,
                                CCHLG,
                                DOPTC,
                                RADCURR,
                                FD,
                                RADWT2,
                                TMM2,
                                KTBM,
                                FCRP,
                                AANOX,
                                FPRPM,
                                APCM,
                                KPO4P,
                                CPPRM3,
                                FNLG,
                                FNLM,
                                ANCM,
                                NITM,
                                KDNALG,
                                SICRATIO,
                                DOCMACRES,
                                TAMSOLANOX,
                                TFCB,
                                WQZONEPAR,
                                WQSETLSCAL,
                                WQCARDV7,
                                WQTSEND,
                                TEMTBLSTEP};
    return std::pair{testing::read_state_dump("state.dump"), scalars};
  };
  const auto [comment_state, comment_scalars] = run(false);
  const auto [fixed_state, fixed_scalars] = run(true);
  EXPECT_EQ(comment_scalars, fixed_scalars);
  // Equal sizes together with each name of one dump being found in the other mean that both hold
  // the same set of arrays.
  ASSERT_EQ(comment_state.size(), fixed_state.size());
  for (const auto& [name, a] : comment_state) {
    const auto it = fixed_state.find(name);
    // This has to be an ASSERT: the next line dereferences the iterator, which is not allowed at
    // the end of the map.
    ASSERT_NE(it, fixed_state.end()) << name;
    // Comparing bytes is stricter than comparing values, since it tells -0.0 from 0.0 and lets
    // equal NaN patterns match.
    EXPECT_EQ(a.bytes, it->second.bytes) << name;
  }
}

}  // namespace
}  // namespace kova
