// Source and sink mass rates of one constituent, term by term against hand-computed rates:
// each call rewrites only the places its terms reach (source cells, and the surface or bed
// layer where rain, evaporation or groundwater act) and only in its own thread's slab.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::make_transport_basin;
using testing::TransportSetup;

// Being non-zero, it tells a place cleared to 0 from a place the call never wrote.
constexpr f32 kStale = 99.0f;  // what earlier calls left in the thread's slab
constexpr f32 kOther = 7.0f;   // another thread's slab
// Third index of the rate arrays passed to CALFQC. Slab 1 is the one that must keep kOther.
constexpr i32 kSlab = 2;

// Levels of the constituent: small integers, so that every rate below is exact.
f32 now(i32 l, i32 k) { return static_cast<f32>(2 * l + k); }
// The two levels are chosen so that each way of mixing them gives its own number. In cell 6, layer
// 1 the current level is 13, the previous 6, their mean 9.5 and the two-time-level value 16.5, so
// a term that takes the wrong level fails its row.
f32 prev(i32 l, i32 /*k*/) { return static_cast<f32>(l); }
// The outflow concentration of a two-time-level call: 1.5 now - 0.5 previous.
double c2(i32 l, i32 k) { return 0.5 * (3.0 * now(l, k) - prev(l, k)); }

// Expected values of TRNTHRH, TRNTHRE and TRNTHRD at one cell and layer. The zeros are also what a
// rewritten place without an entry in the map must hold.
struct Rates {
  double h = 0, e = 0, d = 0;
};
using Expect = std::map<std::pair<i32, i32>, Rates>;

// One case for check(). Its numbers are listed as mvar, mcon, istl, is2tl, while CALFQC takes istl
// and is2tl first.
struct Row {
  const char* name;
  i32 mvar, mcon, istl, is2tl;
  std::function<void()> setup;
  std::function<void(Expect&)> expect;
  std::vector<i32> cells;  // every cell the terms reach: all layers are rewritten there
  // The default 0 matches no layer, since layers count from 1.
  i32 layer_h = 0;         // a layer whose net rate is rewritten at every cell
  i32 layer_all = 0;       // a layer whose three rates are rewritten at every cell
};

class CalfqcTest : public ::testing::Test {
 protected:
  // The sizes make room for every kind of source the rows use; the counts that switch a kind on
  // are zeroed by reset_sources() and set again by each row. Two threads are asked for because the
  // checks write and read slabs 1 and 2.
  void SetUp() override {
    TransportSetup s;
    s.ni = 3;
    s.nj = 3;
    s.kc = 2;
    s.threads = 2;
    s.nqsij = 1;
    s.njet = 2;
    s.nstruct = 1;
    s.nwrcell = 1;
    s.nwrser = 1;
    s.nflowser = 1;
    s.nconser = 1;
    NCHANDIM = 1;
    make_transport_basin(s);
  }
  // Cell of grid position (i, j): 2 3 4 / 5 6 7 / 8 9 10 by rows from the south.
  static i32 cell(int i, int j) { return LIJ(i, j); }

  // All rows of a test share the basin made in SetUp, so the switches and counts go back to zero
  // before each one. The source arrays and depths are not restored: flows, concentrations and H1P
  // keep what an earlier row wrote, and a row has to set every value its own terms read.
  void reset_sources() {
    NQSIJ = NQJPIJ = NSTRUCT = NWRCELL = NCHANCON = 0;
    GWOPTION = NGWATSER = GWEXCHOPT = 0;
    IGRPOPT.fill(0);
    IWQPSOPT = 0;
    FQCPAR60 = 0.0f;
    NBCLIST = 0;
  }

  // Runs one row: switches off, setup, both levels and both slabs filled, then the call and the
  // comparison. The expected rates come from now(), prev() and c2() rather than from SAL and SAL1,
  // so they do not depend on the arrays handed to the call.
  void check(const Row& r) {
    reset_sources();
    r.setup();
    for (i32 k = 1; k <= KCDIM; ++k)
      for (i32 l = 1; l <= LCDIM; ++l) {
        SAL(l, k) = now(l, k);
        SAL1(l, k) = prev(l, k);
        for (FArray<f32, 3>* a : {&TRNTHRH, &TRNTHRE, &TRNTHRD}) {
          (*a)(l, k, 1) = kOther;
          (*a)(l, k, kSlab) = kStale;
        }
      }
    Expect ex;
    r.expect(ex);
    CALFQC(r.istl, r.is2tl, r.mvar, r.mcon, SAL, SAL1, kSlab);
    // True where the call must overwrite the stale value, even if only with 0. The argument which
    // is 0 for the net rate, 1 for TRNTHRE and 2 for TRNTHRD; a layer_h row frees only the net
    // rate, so the other two must still read 99 there.
    auto rewritten = [&](i32 l, i32 k, int which) {
      for (i32 c : r.cells)
        if (c == l) return true;
      if (k == r.layer_all) return true;
      return which == 0 && k == r.layer_h;
    };
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) {
        const auto it = ex.find({l, k});
        const Rates want = it == ex.end() ? Rates{} : it->second;
        const f32 got[3] = {TRNTHRH(l, k, kSlab), TRNTHRE(l, k, kSlab), TRNTHRD(l, k, kSlab)};
        const double w[3] = {want.h, want.e, want.d};
        for (int a = 0; a < 3; ++a) {
          const char* arr[3] = {"TRNTHRH", "TRNTHRE", "TRNTHRD"};
          // A non-zero expectation is compared even outside the listed places, so a row that
          // forgets a cell fails instead of passing on the stale value. The tolerance is relative
          // for large rates and 1e-4 for an expected zero.
          if (rewritten(l, k, a) || w[a] != 0.0)
            EXPECT_NEAR(got[a], w[a], 1e-4 * (1.0 + std::fabs(w[a])))
                << r.name << ": " << arr[a] << "(" << l << "," << k << ")";
          else
            EXPECT_EQ(got[a], kStale)
                << r.name << ": " << arr[a] << "(" << l << "," << k << ") was not to be touched";
          EXPECT_EQ(a == 0   ? TRNTHRH(l, k, 1)
                    : a == 1 ? TRNTHRE(l, k, 1)
                             : TRNTHRD(l, k, 1),
                    kOther)
              << r.name << ": the other thread's slab";
        }
      }
  }
};

TEST_F(CalfqcTest, EachTermGivesItsHandComputedRates) {
  // The digits are the cell numbers. The underscore in c2_ keeps cell 2 apart from the function
  // c2().
  const i32 c2_ = cell(1, 1), c6 = cell(2, 2), c5 = cell(1, 2), c7 = cell(3, 2), c9 = cell(2, 3),
            c10 = cell(3, 3), c3 = cell(2, 1);
  // Each layer gets one inflow and one outflow, with the signs swapped between the two flow
  // arrays. Inflow of QSIJBAL carries QSCONC (10), inflow of QSIJBALB carries the series value (20
  // or 30), and outflow carries the cell's own concentration.
  auto flow_source = [=] {
    NQSIJ = 1;
    QSIJL(1) = c6;
    QSIJBAL(1, 1) = 2.0f;
    QSIJBAL(2, 1) = -1.0f;
    QSIJBALB(1, 1) = -3.0f;
    QSIJBALB(2, 1) = 4.0f;
    QSCSER(1, 1) = 1;
    for (i32 k = 1; k <= 2; ++k) QSCONC(k, 1, 1) = 10.0f;
    CSERNOW(1, 1, 1) = 20.0f;
    CSERNOW(2, 1, 1) = 30.0f;
  };
  // The constant flow WRCARD goes with the rise 4 and the series flow q with the rise 6, so
  // swapping the two rises changes the sum.
  auto pair = [=](i32 series, f32 q) {
    NWRCELL = 1;
    WR_IU(1) = 1, WRIUP(1) = 1, WRJUP(1) = 1;  // withdrawal: cell 2, layer 1
    WR_ID(1) = 3, WRIDN(1) = 3, WRJDN(1) = 2;  // return: cell 10, layer 2
    WRSERID(1) = series;
    WRFLOW(series) = q;
    WRCARD(1) = 2.0f;
    WRCONCADD(1, 1) = 4.0f;
    WRCONC(series, 1) = 6.0f;
  };
  // Only layer 1 takes q1; layer 2 always flows forward at 1. Without a downstream end both of its
  // grid indices are 0.
  auto structure = [=](f32 q1, bool downstream) {
    NSTRUCT = 1;
    STRUCT_IU(1) = 1, STRV1(1) = 2;                                    // cell 5
    STRUCT_ID(1) = downstream ? 3 : 0, STRV3(1) = downstream ? 2 : 0;  // cell 7
    QCTLLK(1, 1) = q1;
    QCTLLK(2, 1) = 1.0f;
  };
  // The air temperature 8 and the reference temperature 4 differ, so the result shows which one
  // the rain was given. Evaporation is set for every option, though only the row for option 0
  // expects it to act.
  auto temperature = [=](i32 option) {
    IGRPOPT(2) = option;
    REFTEM = 4.0f;
    for (i32 l = 2; l <= LA; ++l) {
      ATMCELLA(l) = 1.0f / 4096.0f;  // m/s over 1e4 m2: 2.44140625 m3/s, exact
      HEATCELL2(l) = 8.0f;
      DIVEXCELL(l) = 0.5f;
    }
  };
  const double r = 1e4 / 4096.0;
  // Added to mcon to reach a water-quality column in the source concentration arrays.
  const i32 wq = 4 + NTOX + NSED + NSND;  // shift of the water-quality columns

  const Row rows[] = {
      {"flow source in and out",
       1,
       1,
       2,
       1,
       flow_source,
       [=](Expect& e) {
         // Layer 1: 2 * 10 - 3 * 16.5 = -29.5 net. The other two rates count the inflow alone, 20
         // of mass and 2 of volume.
         e[{c6, 1}] = {2 * 10 + -3 * c2(c6, 1), 20, 2};
         e[{c6, 2}] = {-1 * c2(c6, 2) + 4 * 30, 120, 4};
       },
       {c6}},
      {"flow of exactly zero",
       1,
       1,
       2,
       1,
       [=] {
         // The concentrations stay set and only the flows vanish. Cell 6 is still listed, so it
         // must be cleared to 0 and not left at 99.
         flow_source();
         QSIJBAL(1, 1) = QSIJBAL(2, 1) = QSIJBALB(1, 1) = QSIJBALB(2, 1) = 0.0f;
       },
       [](Expect&) {},
       {c6}},
      {"jet of kind 1 with two discharges",
       1,
       1,
       2,
       1,
       [=] {
         // Here JP_I is the kind, JP_J and JETA3 give the grid position, JETL is the layer that
         // receives the discharge and JETA5 the number of discharges, which multiplies every term.
         NQJPIJ = 1;
         JP_I(1) = 1, JP_J(1) = 2, JETA3(1) = 2, JETL(1) = 2, JETA5(1) = 2;
         JP_LAYER_FLOW(1, 1) = 1.0f, JP_LAYER_FLOW(2, 1) = 0.5f;
         JETCARDB(1) = 3.0f, JETC2(1) = 1;
         QSERLK(1, 1) = 1.0f, QSERLK(2, 1) = 2.0f;
         JETCONCK(1, 1, 1) = 10.0f, JETCSER(1, 1) = 1, CSERNOW(1, 1, 1) = 20.0f;
       },
       [=](Expect& e) {
         // The water entrained from both layers carries m = 16.5 + 0.5 * 18 = 25.5. The discharge
         // into layer 2 is 2 * 25.5 + 60 + 120 = 231, and layer 2 also loses its own 18, leaving
         // 213 net.
         const double m = 1.0 * c2(c6, 1) + 0.5 * c2(c6, 2);
         const double add = 2 * m + 2 * 3 * 10 + 2 * 3 * 20;
         e[{c6, 1}] = {-2 * 1.0 * c2(c6, 1), 0, 0};
         e[{c6, 2}] = {-2 * 0.5 * c2(c6, 2) + add, add, 2 * 1.5 + 2 * 3 + 2 * 3};
       },
       {c6}},
      {"jet of kind 2 fed from another cell, negative series flow",
       1,
       1,
       2,
       1,
       [=] {
         // The supply is drawn from grid position (1, 1), cell 2, in layer 2, as given by JPPARI9,
         // JETB10 and JETB11.
         NQJPIJ = 1;
         JP_I(1) = 2, JP_J(1) = 2, JETA3(1) = 2, JETL(1) = 1, JETA5(1) = 1;
         JP_LAYER_FLOW(1, 1) = JP_LAYER_FLOW(2, 1) = 0.0f;
         JPPARI9(1) = 1, JETB10(1) = 1, JETB11(1) = 2;
         JETCARDA(1) = 2.0f, JETC3(1) = 1, WRFLOW(1) = -1.0f;
         JETCONC(1, 1) = 5.0f, WRCONC(1, 1) = 7.0f;
       },
       [=](Expect& e) {
         // With cw = 8 the jet cell gets 2 * 13 - 1 * 15 = 11 and the supply cell loses 2 * 8 - 8
         // = 8. The negative series flow is subtracted at both ends rather than swapping them.
         const double cw = c2(c2_, 2);
         const double add = 2 * (cw + 5) + -1 * (cw + 7);
         e[{c6, 1}] = {add, add, 2 - 1};
         e[{c2_, 2}] = {-(2 * cw + -1 * cw), 0, 0};
       },
       {c6, c2_}},
      {"jets of multiplicity 0 and of another kind",
       1,
       1,
       2,
       1,
       [=] {
         // Both jets sit in cell 6 with non-zero flows: the first has multiplicity 0, the second
         // is of kind 3. Neither may add a rate, but the cell is still cleared.
         NQJPIJ = 2;
         for (i32 n = 1; n <= 2; ++n) {
           JP_I(n) = n == 1 ? 1 : 3, JP_J(n) = 2, JETA3(n) = 2, JETL(n) = 1;
           JETA5(n) = n == 1 ? 0 : 1;
           JP_LAYER_FLOW(1, n) = 1.0f, JETCARDB(n) = 3.0f;
         }
       },
       [](Expect&) {},
       {c6}},
      {"structure forward",
       1,
       1,
       2,
       1,
       [=] { structure(2.0f, true); },
       [=](Expect& e) {
         // What leaves cell 5 arrives in cell 7 at the concentration of cell 5: 2 * 14 = 28 in
         // layer 1. The receiving cell alone has entries in the two inflow rates.
         for (i32 k = 1; k <= 2; ++k) {
           const double q = k == 1 ? 2 : 1;
           e[{c5, k}] = {-q * c2(c5, k), 0, 0};
           e[{c7, k}] = {q * c2(c5, k), q * c2(c5, k), q};
         }
       },
       {c5, c7}},
      {"structure out of the grid",
       1,
       1,
       2,
       1,
       [=] { structure(2.0f, false); },
       [=](Expect& e) {
         e[{c5, 1}] = {-2 * c2(c5, 1), 0, 0};
         e[{c5, 2}] = {-1 * c2(c5, 2), 0, 0};
       },
       {c5}},
      {"structure reversed in layer 1: water leaves the downstream cell at its own "
       "concentration",
       1,
       1,
       2,
       1,
       [=] { structure(-2.0f, true); },
       [=](Expect& e) {
         // The direction is decided layer by layer. Layer 1 runs backwards with 2 * 19 = 38 from
         // cell 7 to cell 5, while layer 2 still runs forward.
         e[{c7, 1}] = {-2 * c2(c7, 1), 0, 0};
         e[{c5, 1}] = {2 * c2(c7, 1), 2 * c2(c7, 1), 2};
         e[{c5, 2}] = {-1 * c2(c5, 2), 0, 0};
         e[{c7, 2}] = {c2(c5, 2), c2(c5, 2), 1};
       },
       {c5, c7}},
      {"pair with constant and series flow and their rises",
       1,
       1,
       2,
       1,
       [=] { pair(1, 3.0f); },
       [=](Expect& e) {
         // With c = 6.5 the withdrawal is 5 * 6.5 = 32.5 and the return 10.5 * 2 + 12.5 * 3 =
         // 58.5; the difference of 26 is what the two rises add.
         const double c = c2(c2_, 1);
         const double add = (c + 4) * 2 + (c + 6) * 3;
         e[{c2_, 1}] = {-(2 + 3) * c, 0, 0};
         e[{c10, 2}] = {add, add, 5};
       },
       {c2_, c10}},
      {"pair reversed with series 0: ends swap, constant flow dropped",
       1,
       1,
       2,
       1,
       [=] { pair(0, -3.0f); },
       [=](Expect& e) {
         // Water is now taken from cell 10 at c = 28 and returned to cell 2 as 34 * 3 = 102. The
         // flow is used by its size, and the constant 2 set by pair() plays no part.
         const double c = c2(c10, 2);
         const double add = (c + 6) * 3;
         e[{c10, 2}] = {-3 * c, 0, 0};
         e[{c2_, 1}] = {add, add, 3};
       },
       {c2_, c10}},
      {"channel link exchanging with both partners",
       1,
       1,
       2,
       1,
       [=] {
         NCHANCON = 1;
         CHANTYPE(1) = 3;
         CHANLCHAN2(1) = c6, CHANLCHAN(1) = c5, CHANLHOST(1) = c9;
         CHANFLOWB(1) = 2.0f, CHANFLOWA(1) = -4.0f;  // per layer 1 and -2
       },
       [=](Expect& e) {
         // Each flow takes the concentration of the cell it leaves: 1 from cell 5 into cell 6, and
         // 2 from cell 6 into cell 9. In layer 1 the net rates are -14, -19 and 33, which sum to
         // 0. The inflow rates stay 0 although water arrives.
         for (i32 k = 1; k <= 2; ++k) {
           e[{c6, k}] = {1 * c2(c5, k) + -2 * c2(c6, k), 0, 0};
           e[{c5, k}] = {-1 * c2(c5, k), 0, 0};
           e[{c9, k}] = {2 * c2(c6, k), 0, 0};
         }
       },
       {c5, c6, c9}},
      {"groundwater exchange",
       1,
       1,
       2,
       1,
       [=] {
         GWOPTION = 1;
         GWEXCHOPT = 1;
         for (i32 l = 2; l <= LA; ++l) SEEPCLASS(l) = 0.25f * l;
       },
       [=](Expect& e) {
         // A positive SEEPCLASS takes water out through layer 1: cell 2 loses 0.5 * 6.5 = 3.25.
         for (i32 l = 2; l <= LA; ++l) e[{l, 1}] = {-0.25 * l * c2(l, 1), 0, 0};
       },
       {},
       1},
      {"seepage skips a cell at exactly the dry depth",
       1,
       1,
       2,
       1,
       [=] {
         GWOPTION = 3;
         for (i32 l = 2; l <= LA; ++l) {
           SEEPCLASS(l) = 0.25f * l;
           // Equality is the edge tested: at exactly HDRYMIN the cell counts as dry. Its net rate
           // must then be 0, not stale, because the layer is rewritten at every cell.
           H1P(l) = l == c3 ? HDRYMIN : 10.0f;
         }
       },
       [=](Expect& e) {
         for (i32 l = 2; l <= LA; ++l)
           if (l != c3) e[{l, 1}] = {-0.25 * l * c2(l, 1), 0, 0};
       },
       {},
       1},
      {"temperature, heat option 1: rain at the air temperature",
       2,
       2,
       2,
       1,
       [=] { temperature(1); },
       [=](Expect& e) {
         for (i32 l = 2; l <= LA; ++l) e[{l, 2}] = {r * 8, r * 8, r};
       },
       {},
       0,
       2},
      {"temperature, heat option 2",
       2,
       2,
       2,
       1,
       [=] { temperature(2); },
       [=](Expect& e) {
         for (i32 l = 2; l <= LA; ++l) e[{l, 2}] = {r * 8, r * 8, r};
       },
       {},
       0,
       2},
      {"temperature, heat option 4",
       2,
       2,
       2,
       1,
       [=] { temperature(4); },
       [=](Expect& e) {
         for (i32 l = 2; l <= LA; ++l) e[{l, 2}] = {r * 8, r * 8, r};
       },
       {},
       0,
       2},
      {"temperature, heat option 0: rain at the reference temperature, evaporation",
       2,
       2,
       2,
       1,
       [=] { temperature(0); },
       [=](Expect& e) {
         // Evaporation removes heat at the cell's own concentration. In cell 2 that leaves
         // 9.765625 - 0.5 * 8 = 5.765625, all of it in the net rate.
         for (i32 l = 2; l <= LA; ++l) e[{l, 2}] = {r * 4 - 0.5 * c2(l, 2), 0, 0};
       },
       {},
       0,
       2},
      {"temperature, heat option 3: rain at the reference temperature",
       2,
       2,
       2,
       1,
       [=] { temperature(3); },
       [=](Expect& e) {
         for (i32 l = 2; l <= LA; ++l) e[{l, 2}] = {r * 4, 0, 0};
       },
       {},
       0,
       2},
      {"temperature, another heat option: no surface term",
       2,
       2,
       2,
       1,
       [=] { temperature(7); },
       [](Expect&) {},
       {},
       0,
       2},
      {"larvae: the pass fraction of the pair, net rates only",
       4,
       4,
       2,
       1,
       [=] {
         pair(1, 3.0f);
         WRCONCADD(1, 4) = 4.0f, WRCONC(1, 4) = 6.0f;
         FQCPAR60 = 0.5f;
       },
       [=](Expect& e) {
         // Half of the withdrawn concentration 6.5 reaches the return, and the rises are added
         // after the halving: 7.25 * 2 + 9.25 * 3 = 42.25. The withdrawal still loses the full
         // 32.5.
         const double c = c2(c2_, 1);
         e[{c2_, 1}] = {-5 * c, 0, 0};
         e[{c10, 2}] = {(0.5 * c + 4) * 2 + (0.5 * c + 6) * 3, 0, 0};
       },
       {c2_, c10}},
      {"water quality with load files: outflows at the previous level, inflow volumes",
       8,
       1,
       2,
       1,
       [=] {
         flow_source();
         pair(1, 3.0f);
         WRCONCADD(1, 1 + wq) = 1.0f, WRCONC(1, 1 + wq) = 2.0f;
       },
       [=](Expect& e) {
         // The inflow brings no mass here, yet its volume is still counted. The outflow uses the
         // previous level, 6 in cell 6, which gives -18 in layer 1; the pair's withdrawal and
         // return use that level too.
         e[{c6, 1}] = {-3.0 * prev(c6, 1), 0, 2};
         e[{c6, 2}] = {-1.0 * prev(c6, 2), 0, 4};
         const double c = prev(c2_, 1);
         const double add = (c + 1) * 2 + (c + 2) * 3;
         e[{c2_, 1}] = {-5 * c, 0, 0};
         e[{c10, 2}] = {add, add, 5};
       },
       {c6, c2_, c10}},
      {"water quality with concentration series: the shifted column",
       8,
       1,
       3,
       0,
       [=] {
         flow_source();
         IWQPSOPT = 2;
         QSCSER(1, 1 + wq) = 1;
         QSCONC(1, 1, 1 + wq) = QSCONC(2, 1, 1 + wq) = 50.0f;
         CSERNOW(1, 1, 1 + wq) = 60.0f, CSERNOW(2, 1, 1 + wq) = 70.0f;
       },
       [=](Expect& e) {
         // Outflow is at the current level: 2 * 50 - 3 * 13 = 61 in layer 1. The series value 60
         // does not enter, since the series flow of that layer is negative.
         e[{c6, 1}] = {2 * 50 + -3.0 * now(c6, 1), 100, 2};
         e[{c6, 2}] = {-1.0 * now(c6, 2) + 4 * 70, 280, 4};
       },
       {c6}},
      {"correction step of the three-level loop: outflow at the mean of the levels",
       1,
       1,
       2,
       0,
       [=] { structure(2.0f, false); },
       [=](Expect& e) {
         for (i32 k = 1; k <= 2; ++k) {
           const double q = k == 1 ? 2 : 1;
           // Layer 1 of cell 5 gives -2 * 8 = -16, against -28 for the two-time-level value and
           // -22 for the current level alone.
           e[{c5, k}] = {-q * 0.5 * (now(c5, k) + prev(c5, k)), 0, 0};
         }
       },
       {c5}},
      {"leapfrog step: outflow at the current level",
       1,
       1,
       3,
       0,
       [=] { structure(2.0f, false); },
       [=](Expect& e) {
         e[{c5, 1}] = {-2.0 * now(c5, 1), 0, 0};
         e[{c5, 2}] = {-1.0 * now(c5, 2), 0, 0};
       },
       {c5}},
      {"two-level step with another flag: cleared, no term",
       1,
       1,
       2,
       2,
       flow_source,
       [](Expect&) {},
       {c6}},
  };
  for (const Row& row : rows) check(row);
}

// Cells in LBCFLAG are zeroed in every layer and all three rates even with all source counts at 0,
// so nothing left by an earlier call stays in the slab.
TEST_F(CalfqcTest, ListedCellsAreClearedWithoutAnyTerm) {
  reset_sources();
  NBCLIST = 2;
  LBCFLAG(1) = cell(3, 1);
  LBCFLAG(2) = cell(1, 3);
  for (FArray<f32, 3>* a : {&TRNTHRH, &TRNTHRE, &TRNTHRD}) a->fill(kStale);
  CALFQC(2, 1, 1, 1, SAL, SAL1, kSlab);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l : {cell(3, 1), cell(1, 3)})
      for (FArray<f32, 3>* a : {&TRNTHRH, &TRNTHRE, &TRNTHRD}) EXPECT_EQ((*a)(l, k, kSlab), 0.0f);
}

// Unlike the layered cases, where places no term reaches keep the stale value, here the clearing
// runs over the whole cell dimension, including indices outside the range 2 to LA.
TEST(Calfqc, OneLayerClearsTheWholeLayer) {
  TransportSetup s;
  s.ni = 4;
  s.nj = 2;
  make_transport_basin(s);
  for (FArray<f32, 3>* a : {&TRNTHRH, &TRNTHRE, &TRNTHRD}) a->fill(kStale);
  ICORRPASS(3) = 0;
  CALFQC(2, 1, 3, 3, DYE, DYE1, 1);
  for (i32 l = 1; l <= LCDIM; ++l)
    for (FArray<f32, 3>* a : {&TRNTHRH, &TRNTHRE, &TRNTHRD}) EXPECT_EQ((*a)(l, 1, 1), 0.0f);
}

}  // namespace
}  // namespace kova
