// The input of the forcing updates checked once before the first step, so that a run never
// steps on a series that cannot be interpolated or a source that names a layer, series or
// rating table that does not exist: each fault stops the run naming the file or card, the
// row and the series. Positions of the cards are checked by the boundary set-up.
#include <functional>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "common/series.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

std::string str(i64 v) { return std::to_string(v); }

std::string real_text(f32 v) {
  std::string s = (ListOut() << v).str();
  s.pop_back();
  return s.substr(s.find_first_not_of(' '));
}

// ---- Series.

// The nominal end of the run [s]: the start plus NPERIODS reference periods.
f64 run_end_seconds() {
  return static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME) +
         static_cast<f64>(NPERIODS) * static_cast<f64>(REFPERIOD);
}

void check_series(const std::string& name, i32 npts, f32 factor,
                  const std::function<f32(i32)>& time) {
  const std::string fault = series_fault(npts, factor, run_end_seconds(), time);
  if (!fault.empty()) fatal_stop(name + " " + fault);
}

// The series of constituent nc, named by the file that holds them (and the class of a class
// group).
void check_constituent(i32 nc, const std::string& file, i32 cls) {
  for (i32 ns = 1; ns <= CSERCOUNT(nc); ++ns) {
    std::string name = file + ": SERIES " + str(ns);
    if (cls > 0) name += " OF CLASS " + str(cls);
    check_series(name, CSERNPTS(ns, nc), CSERPAR1(ns, nc),
                 [&](i32 m) { return CSERTIME(m, ns, nc); });
  }
}

// Every series that the forcing updates of a run interpolate.
void check_all_series() {
  for (i32 ns = 1; ns <= NELEVSER; ++ns)
    check_series("PSER.INP: SERIES " + str(ns), PSERNPTS(ns), PSERPAR(ns),
                 [&](i32 m) { return PSERTAB(m, ns); });
  for (i32 ns = 1; ns <= NFLOWSER; ++ns)
    check_series("QSER.INP: SERIES " + str(ns), QSERNPTS(ns), QSERPAR1(ns),
                 [&](i32 m) { return QSERT(m, ns); });
  for (i32 ns = 1; ns <= NWRSER; ++ns)
    check_series("QWRS.INP: SERIES " + str(ns), QWRSNPTS(ns), QWRSERPAR(ns),
                 [&](i32 m) { return QWRSERTAB(m, ns); });
  for (i32 ns = 1; ns <= NGWATSER; ++ns)
    check_series("GWSER.INP: SERIES " + str(ns), GWSERNPTS(ns), QSERPAR2(ns),
                 [&](i32 m) { return GWSERT(m, ns); });
  for (i32 ns = 1; ns <= NVEGSERPTS; ++ns)
    check_series("VEGSER.INP: SERIES " + str(ns), VEGNPTS(ns), VEGSERPAR(ns),
                 [&](i32 m) { return VEGSERTAB4(m, ns); });

  const char* single[] = {"SSER.INP", "TSER.INP", "DSER.INP", "SFSER.INP"};
  for (i32 nc = 1; nc <= 4; ++nc)
    if (ISTRAN(nc) != 0) check_constituent(nc, single[nc - 1], 0);
  if (ISTRAN(GRP_TOX) > 0)
    for (i32 t = 1; t <= NTOX; ++t) check_constituent(TOXCONIDX(t), "TXSER.INP", t);
  if (ISTRAN(GRP_SED) > 0)
    for (i32 s = 1; s <= NSED; ++s) check_constituent(SEDCONIDX(s), "SDSER.INP", s);
  if (ISTRAN(GRP_SND) > 0)
    for (i32 s = 1; s <= NSND; ++s) check_constituent(SNDCONIDX(s), "SNSER.INP", s);
  if (ISTRAN(GRP_WQ) > 0)
    for (i32 m = 1; m <= NWQCONST; ++m)
      check_constituent(4 + NTOX + NSED + NSND + m,
                        std::string(m < 10 ? "CWQSR0" : "CWQSR") + str(m) +
                            ".INP (WATER-QUALITY VARIABLE " + str(m) + ")",
                        0);

  if (ISTRAN(GRP_SFL) > 0)
    check_series("SFBSER.INP: THE LARVAE BEHAVIOUR SERIES", SFBNPTS, CSERPAR90,
                 [](i32 m) { return CSERFIX6(m); });
  if ((ISTRAN(GRP_SED) > 0 || ISTRAN(GRP_SND) > 0) && IBANKERO == 1)
    for (i32 ns = 1; ns <= NBANKSER; ++ns)
      check_series("BESER.INP: SERIES " + str(ns), BESERNPTS(ns), BESERV1(ns),
                   [&](i32 m) { return BESERTAB3(m, ns); });
}

// ---- Cards of the sources.

[[noreturn]] void card_stop(const char* card, i32 row, const std::string& what) {
  fatal_stop("ROW " + str(row) + ": " + what + "\n ON CARD " + card + " OF KOVA.INP");
}

void check_layer(const char* card, i32 row, const char* what, i32 k) {
  if (k < 1 || k > KC)
    card_stop(card, row,
              std::string(what) + " LAYER " + str(k) + " IS OUTSIDE 1 TO KC = " + str(KC));
}

// A series number: 0 for none, else one of the count series of its kind.
void check_series_number(const char* card, i32 row, const std::string& what, i32 ns, i32 count,
                         const std::string& count_name) {
  if (ns < 0 || ns > count)
    card_stop(card, row,
              what + " SERIES " + str(ns) + " IS NOT 0 (NONE) OR ONE OF THE " + count_name + " = " +
                  str(count) + " SERIES");
}

void check_width_option(const char* card, i32 row, i32 option) {
  if (option < 0 || option > 3)
    card_stop(card, row, "THE WIDTH OPTION " + str(option) + " IS NOT ONE OF 0, 1, 2, 3");
}

// The constituents whose concentration series the transport reads: those of the
// transported groups.
std::vector<i32> transported_constituents() {
  std::vector<i32> list;
  for (i32 nc = 1; nc <= 4; ++nc)
    if (ISTRAN(nc) > 0) list.push_back(nc);
  if (ISTRAN(GRP_TOX) > 0)
    for (i32 t = 1; t <= NTOX; ++t) list.push_back(TOXCONIDX(t));
  if (ISTRAN(GRP_SED) > 0)
    for (i32 s = 1; s <= NSED; ++s) list.push_back(SEDCONIDX(s));
  if (ISTRAN(GRP_SND) > 0)
    for (i32 s = 1; s <= NSND; ++s) list.push_back(SNDCONIDX(s));
  return list;
}

// The constituents whose series a jet/plume source reads: the jet carries every group to
// its discharge, transported or not.
std::vector<i32> jet_constituents() {
  std::vector<i32> list = {1, 2, 3, 4};
  for (i32 t = 1; t <= NTOX; ++t) list.push_back(TOXCONIDX(t));
  for (i32 s = 1; s <= NSED; ++s) list.push_back(SEDCONIDX(s));
  for (i32 s = 1; s <= NSND; ++s) list.push_back(SNDCONIDX(s));
  return list;
}

void check_concentration_series(const char* card, i32 row, i32 nc, i32 ns) {
  check_series_number(card, row, "THE CONCENTRATION", ns, CSERCOUNT(nc),
                      "CSERCOUNT(" + str(nc) + ")");
}

void check_sources() {
  const std::vector<i32> transported = transported_constituents();
  for (i32 n = 1; n <= NQSIJ; ++n) {
    check_series_number("C24", n, "THE FLOW", QSV4(n), NFLOWSER, "NFLOWSER");
    check_width_option("C24", n, QSJ(n));
    for (i32 nc : transported) check_concentration_series("C24", n, nc, QSCSER(n, nc));
  }

  for (i32 n = 1; n <= NQJPIJ; ++n) {
    const i32 type = JP_I(n);
    // A type of 0 or less skips the source; any other type but 1 and 2 has no discharge of
    // its own, and would be computed with the flow of the source before it.
    if (type > 2)
      card_stop("C27", n,
                "THE JET/PLUME SOURCE TYPE " + str(type) +
                    " IS NOT 1 (OWN FLOW), 2 (WITHDRAWAL/RETURN) OR 0 OR LESS (SKIPPED)");
    if (type != 1 && type != 2) continue;
    check_layer("C27", n, "THE DISCHARGE", JETA4(n));
    // The port diameter sets the port velocity, the Froude coefficient divides the shear
    // entrainment and the tolerance ends the iteration of every element.
    const struct {
      f32 v;
      const char* what;
    } positive[] = {{JETA11(n), "THE PORT DIAMETER"},
                    {JETA12(n), "THE ENTRAINMENT FROUDE COEFFICIENT"},
                    {JETA13(n), "THE ITERATION TOLERANCE"}};
    for (const auto& p : positive)
      if (!(p.v > 0.0f))
        card_stop("C27", n, std::string(p.what) + " " + real_text(p.v) + " IS NOT ABOVE 0");
    // The element records are written at HP / (JETB7 - 2) spacing above the port.
    if (JPPARI6(n) >= 1 && JETB7(n) <= 2)
      card_stop("C28", n,
                "THE OUTPUT LEVELS JETB7 = " + str(JETB7(n)) +
                    " MUST BE ABOVE 2 WHEN THE OUTPUT SWITCH JPPARI6 = " + str(JPPARI6(n)) +
                    " IS 1 OR MORE");
    if (type == 1) {
      check_series_number("C29", n, "THE FLOW", JETC2(n), NFLOWSER, "NFLOWSER");
    } else {
      check_layer("C28", n, "THE WITHDRAWAL", JETB11(n));
      check_series_number("C29", n, "THE WITHDRAWAL/RETURN", JETC3(n), NWRSER, "NWRSER");
    }
    for (i32 nc : type == 1 ? jet_constituents() : transported)
      check_concentration_series("C29", n, nc, JETCSER(n, nc));
  }

  for (i32 n = 1; n <= NSTRUCT; ++n) {
    const i32 type = STRV4(n);
    if (type < -1 || type > 2)
      card_stop("C32", n, "THE STRUCTURE TYPE " + str(type) + " IS NOT ONE OF -1, 0, 1, 2");
    const i32 t = STRV5(n);
    if (t < 1 || t > NCTLTAB)
      card_stop("C32", n,
                "THE RATING TABLE " + str(t) + " IS NOT ONE OF THE NCTLTAB = " + str(NCTLTAB) +
                    " TABLES OF QCTL.INP");
    if (STRTABINT(t) < 2)
      card_stop("C32", n,
                "THE RATING TABLE " + str(t) + " OF QCTL.INP HAS " + str(STRTABINT(t)) +
                    " ENTRIES; A TABLE NEEDS AT LEAST 2");
    if (type == 2 && STRUCT_ID(n) == 0 && STRV3(n) == 0)
      card_stop("C32", n, "A STRUCTURE OF TYPE 2 NEEDS A DOWNSTREAM CELL");
    check_width_option("C32", n, STRV6(n));
  }

  for (i32 n = 1; n <= NWRCELL; ++n) {
    check_layer("C33", n, "THE WITHDRAWAL", WRJUP(n));
    check_layer("C33", n, "THE RETURN", WRJDN(n));
    check_series_number("C33", n, "THE WITHDRAWAL/RETURN", WRSERID(n), NWRSER, "NWRSER");
  }

  if (NGWATSER > 0)
    for (i32 l = 2; l <= LA; ++l)
      if (CELLINTQ(l) < 0 || CELLINTQ(l) > NGWATSER)
        fatal_stop("GWMAP.INP: CELL I,J = " + str(IL(l)) + "," + str(JL(l)) +
                   ": THE GROUNDWATER SERIES " + str(CELLINTQ(l)) +
                   " IS NOT 0 (NONE) OR ONE OF THE NGWATSER = " + str(NGWATSER) +
                   " SERIES OF GWSER.INP");
}

// Computed evaporation divides by the air pressure of the atmospheric series.
void check_air_pressure() {
  if (GWEXCHOPT != 0 || !(PUVPAR1 < 0.0f)) return;
  for (i32 n = 1; n <= NATMSER; ++n)
    for (i32 m = 1; m <= ASERNPTS(n); ++m)
      if (!(ASERTABB(m, n) > 0.0f))
        fatal_stop("ASER.INP: SERIES " + str(n) + " POINT " + str(m) + ": THE AIR PRESSURE " +
                   real_text(ASERTABB(m, n)) +
                   " IS NOT ABOVE 0; THE EVAPORATION COMPUTED FROM IT (PUVPAR1 < 0) DIVIDES BY IT");
}

}  // namespace

void CHECK_SERIES_AND_SOURCES() {
  check_sources();
  check_all_series();
  check_air_pressure();
}

}  // namespace kova
