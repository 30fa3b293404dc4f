// Cards C39 to C42A of the control file: the cohesive and non-cohesive sediment
// classes. A sand class given a negative settling velocity or critical stress gets
// the value of its grain (settling law and Shields curve); a cohesive erosion option
// of 999 reads the critical stresses of the bed from tau_crit_coh.inp.
#include <algorithm>
#include <string>
#include <vector>

#include "common/sediment_formulas.hpp"
#include "input/card.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

// The bed erosion properties of every layer come from class 1: an option the bed-property
// functions do not know, a site option without its map, or a reference stress that is no
// stress would stop the run deep in the bed start-up or divide by zero there.
void check_bed_erosion(const Card& c40) {
  const i32 ico = ICOHERO(1);
  const bool zlj = SEDZLJON && ico == 98;
  if (ico < 0 || (ico >= 6 && ico <= 98 && !zlj))
    c40.stop_at(1, "CLASS 1: EROSION OPTION (VALUE 1) = " + std::to_string(ico) +
                       " IS NONE OF 0 TO 5 AND 99 OR MORE");
  if (ico >= 99 && BEDINITOPT != 0)
    c40.stop_at(1, "CLASS 1: SITE EROSION OPTION (VALUE 1) = " + std::to_string(ico) +
                       " NEEDS THE SITE MAP, BUT CARD C1A VALUE 5 = " + std::to_string(BEDINITOPT) +
                       " SWITCHES IT OFF");
  if (SEDCLASSOPT(1) < 0 || SEDCLASSOPT(1) > 2)
    c40.stop_at(2, "CLASS 1: MASS-EROSION OPTION (VALUE 2) = " + std::to_string(SEDCLASSOPT(1)) +
                       " IS NONE OF 0, 1 AND 2");
  if (SEDCLASSP3(1) <= 0.0f && (ico == 0 || (ico >= 2 && ico <= 5)))
    c40.stop_at(4, "CLASS 1: CRITICAL STRESS (VALUE 4) =" + list_text(SEDCLASSP3(1)) +
                       " MUST BE POSITIVE WITH EROSION OPTION " + std::to_string(ico));
}

}  // namespace
namespace {

// Layout of tau_crit_coh.inp: one record of ten bed layers per cell, cells 2 to 4393.
constexpr i32 kTauCells = 4392;
constexpr i32 kTauLayers = 10;

// Critical stresses of surface erosion per cell and bed layer. Every record is read
// and tested; what fits the grid and the bed is stored, the rest passed over.
void read_tau_crit_coh() {
  SideFile f("tau_crit_coh.inp");
  const i32 lmax = std::min(kTauCells + 1, LC - 1);
  const i32 kmax = std::min(kTauLayers, KB);
  f32 v[kTauLayers] = {};
  for (i32 l = 2; l <= kTauCells + 1; ++l) {
    ListRead r = f.in().read();
    r.items(v, kTauLayers);
    if (r.status() != ReadStatus::OK)
      f.check(r, "RECORD " + std::to_string(l - 1) + " OF " + std::to_string(kTauCells) + ": " +
                     std::to_string(kTauLayers) + " REALS");
    if (l > lmax) continue;
    for (i32 k = 1; k <= kmax; ++k) TAUCRITCOH(l, k) = v[k - 1];
  }
}

// The submerged weight of a grain, (specific gravity - 1) g, drives its settling, its
// critical stress and the bed's density: a grain no heavier than water has none.
void check_specific_gravity(const Card& card, i32 row, i32 n) {
  if (!(SEDCLASSP1(n) > 1.0f))
    card.stop_at(4, "ROW " + std::to_string(row) + ": SPECIFIC GRAVITY (VALUE 4) =" +
                        list_text(SEDCLASSP1(n)) + " IS NOT ABOVE 1");
}

// The amounts of a class row (values 1 to 3): its initial water-column concentration, its
// initial bed value and the volume of its solids per unit concentration. None can be negative:
// a negative start makes mass out of nothing, a negative specific volume a negative bed.
void check_class_amounts(const Card& card, i32 row, i32 n) {
  const struct {
    int k;
    f32 v;
    const char* what;
  } values[] = {{1, SEDCLASPB(n), "INITIAL CONCENTRATION (VALUE 1)"},
                {2, SEDBIDEF(n), "INITIAL BED VALUE (VALUE 2)"},
                {3, SEDCLASPA(n), "SPECIFIC VOLUME (VALUE 3)"}};
  for (const auto& x : values)
    if (!(x.v >= 0.0f))
      card.stop_at(x.k, "ROW " + std::to_string(row) + ": " + x.what + " =" + list_text(x.v) +
                            " IS NEGATIVE");
}

// A computed grain value needs a grain: diameter above 0 and specific gravity above 1.
bool grain_is_sound(i32 n) { return SEDCLASPC(n) > 0.0f && SEDCLASSP1(n) > 1.0f; }

// Row ns of a sand card asks for a value computed from a grain that has none.
[[noreturn]] void grain_stop(const Card& card, i32 ns, i32 n, int k, const char* what) {
  card.stop_at(
      k, "ROW " + std::to_string(ns) + ": A NEGATIVE " + what +
             " ASKS FOR THE VALUE OF THE GRAIN, WHICH NEEDS DIAMETER > 0 AND SPECIFIC GRAVITY > 1"
             "\n (DIAMETER =" +
             list_text(SEDCLASPC(n)) + ", SPECIFIC GRAVITY =" + list_text(SEDCLASSP1(n)) + ")");
}

void read_cohesive_classes(InputFile& in) {
  Card c39(in, "39");
  c39.rows_on(RowLines::One);
  SEDPAR1 = 0.0f;
  for (i32 n = 1; n <= NSED; ++n) {
    // The class option (value 9) is read but not shown in the echo.
    CardRow r = c39.row();
    r >> SEDCLASPB(n) >> SEDBIDEF(n) >> SEDCLASPA(n) >> SEDCLASSP1(n) >> SEDCLSP4(n);
    r >> SEDCLASSV6(n) >> SEDCLASSV7(n) >> SEDCLASSP7(n);
    r.unechoed(SEDC39V8(n));
    r >> IDEPOPT(n);
    r.done();
    SEDCLASPC(n) = 0.0f;
    SEDPAR1 = SEDCLASSV6(1);
    if (ISTRAN(GRP_SED) > 0) {
      check_class_amounts(c39, n, n);
      check_specific_gravity(c39, n, n);
    }
  }
  SEDPAR1 = std::max(HWETMIN, SEDPAR1);

  Card c40(in, "40");
  c40.rows_on(RowLines::One);
  for (i32 n = 1; n <= NSED; ++n) {
    CardRow r = c40.row();
    r >> ICOHERO(n) >> SEDCLASSOPT(n) >> SEDCLSINI(n) >> SEDCLASSP3(n) >> SEDCLASSP4(n);
    r >> SEDCLASSP5(n) >> SEDCLASSP6(n) >> SEDCLASSPAR(n);
    r.done();
    if (n == 1 && ICOHERO(1) == 999) read_tau_crit_coh();
    SNDC42V1(n) = 0;
    if (n == 1 && ISTRAN(GRP_SED) > 0) check_bed_erosion(c40);
    // The surface-erosion rate scales the mass the bed gives up: a negative one would
    // deposit where the stress erodes.
    if (ISTRAN(GRP_SED) > 0 && !(SEDCLSINI(n) >= 0.0f))
      c40.stop_at(3, "ROW " + std::to_string(n) + ": SURFACE-EROSION RATE (VALUE 3) =" +
                         list_text(SEDCLSINI(n)) + " IS NEGATIVE");
  }
}

void read_sand_classes(InputFile& in) {
  Card c41(in, "41");
  c41.rows_on(RowLines::One);
  for (i32 ns = 1; ns <= NSND; ++ns) {
    const i32 n = NSED + ns;
    CardRow r = c41.row();
    r >> SEDCLASPB(n) >> SEDBIDEF(n) >> SEDCLASPA(n) >> SEDCLASSP1(n) >> SEDCLASPC(n);
    r >> SEDCLSP4(n) >> SEDCLASSV6(n) >> SEDCLASSV7(n) >> SEDCLASSP7(n) >> SEDC39V8(n);
    // The computed velocity replaces the negative one before the echo. A row that did
    // not read, or a grain that cannot settle, keeps the value as read.
    const bool asked = SEDCLSP4(n) < 0.0f;
    const bool sound = r.status() == ReadStatus::OK && grain_is_sound(n);
    if (asked && sound) SEDCLSP4(n) = SETSTVEL(SEDCLASPC(n), SEDCLASSP1(n));
    r.done();
    if (asked && !sound) grain_stop(c41, ns, n, 6, "SETTLING VELOCITY");
    if (ISTRAN(GRP_SND) > 0) {
      check_class_amounts(c41, ns, n);
      check_specific_gravity(c41, ns, n);
    }
  }

  Card c42(in, "42");
  c42.rows_on(RowLines::One);
  std::vector<std::string> shields_line(static_cast<std::size_t>(NSND) + 1);
  for (i32 ns = 1; ns <= NSND; ++ns) {
    const i32 n = NSED + ns;
    CardRow r = c42.row();
    r.unechoed(SNDC42V1(n)).unechoed(SNDC42V2(n));
    r.unechoed(SEDCLASSP3(n)).unechoed(SEDCLASSP4(n)).unechoed(SNDCLASSP1(n));
    r.unechoed(SNDC42V5(n)).unechoed(SNDC42V6(n));
    r.unechoed(SNDC42V7(ns)).unechoed(SNDC42V8(ns)).unechoed(SNDC42V9(ns));
    r.unechoed(SNDCLASPA(ns));
    f32 dstar = 0.0f, ustarc = 0.0f;
    const bool asked = SEDCLASSP3(n) < 0.0f;
    const bool sound = r.status() == ReadStatus::OK && grain_is_sound(n);
    if (asked && sound) {
      SETSHLD(SEDCLASSP3(n), SNDCLASSP1(n), SEDCLASPC(n), SEDCLASSP1(n), dstar, ustarc);
      SEDCLASSP4(n) = SEDCLASSP3(n);
    }
    TBXYPAR78 = std::min(TBXYPAR78, SEDCLASSP3(n));
    // The echo shows the critical values and the grain they come from.
    r.echo_also(SNDC42V1(n)).echo_also(SEDCLASSP3(n)).echo_also(SEDCLASSP4(n));
    r.echo_also(SNDCLASSP1(n)).echo_also(SEDCLASPC(n)).echo_also(SEDCLASSP1(n));
    r.echo_also(dstar).echo_also(ustarc);
    r.done();
    if (asked && !sound) grain_stop(c42, ns, n, 3, "CRITICAL STRESS");
    shields_line[static_cast<std::size_t>(ns)] = c42.line_of(5);
    // The sand step calls the equilibrium formulas with this option in every wet cell.
    if (ISTRAN(GRP_SND) >= 1 && (SNDC42V1(n) < 1 || SNDC42V1(n) > 5))
      c42.stop_at(1, "ROW " + std::to_string(ns) + ": EQUILIBRIUM OPTION (VALUE 1) = " +
                         std::to_string(SNDC42V1(n)) + " IS NONE OF 1 TO 5");
    ICOHERO(n) = 0;
    SEDCLSINI(n) = 0.0f;
  }

  // The three scalars are on every row; the last row's values hold.
  Card c42a(in, "42A");
  c42a.rows_on(RowLines::One);
  for (i32 ns = 1; ns <= NSND; ++ns) {
    CardRow r = c42a.row();
    r >> IBEDLOAD >> BLCARD2(ns) >> BLCARD3(ns) >> BLCARD4(ns) >> BLCARD5(ns) >> BLCARD6(ns);
    r >> BLCARD7(ns) >> BLCARD8(ns) >> BEDLOADOPT >> BEDLOADPAR3;
    r.done();
  }
  // Bed-load formula 1 divides by the critical Shields parameter to the power 2.1. A critical
  // stress given (value 3 not negative) leaves the parameter as value 5 reads.
  if (ISTRAN(GRP_SND) < 1 || IBEDLOAD <= 0) return;
  for (i32 ns = 1; ns <= NSND; ++ns) {
    const i32 n = NSED + ns;
    if (SNDC42V2(n) == 1 && !(SNDCLASSP1(n) > 0.0f))
      c42.stop(
          "ROW " + std::to_string(ns) +
              ": THE CRITICAL SHIELDS PARAMETER (VALUE 5) =" + list_text(SNDCLASSP1(n)) +
              " MUST BE ABOVE 0 WITH BED-LOAD FORMULA 1 (VALUE 2), WHICH DIVIDES BY IT, AND THE "
              "BED LOAD ON (CARD C42A VALUE 1 = " +
              std::to_string(IBEDLOAD) +
              "): GIVE IT, OR A NEGATIVE CRITICAL STRESS (VALUE 3) TO HAVE IT FROM THE GRAIN",
          shields_line[static_cast<std::size_t>(ns)]);
  }
}

}  // namespace

void read_cards_c39_c42a(InputFile& in) {
  if (NSED > 0) read_cohesive_classes(in);
  TBXYPAR78 = 1000.0f;
  if (NSND > 0) read_sand_classes(in);
}

}  // namespace kova
