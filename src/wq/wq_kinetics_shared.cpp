// Pieces shared by the full water-column kinetics options: the layer-mean light factor, the
// surface reaeration rate [m/day], the oxygen saturation [g/m3], the half-step growth check,
// the dissolved fractions and depositional fluxes at the end of a step, and the output
// counters of a step.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

constexpr f32 kThinLayer = 1e-4f;

// A record of the formatter without its line end, to be followed by more of a message.
std::string unended(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The cell's index and the model day of the step, for the stops of the kinetics.
std::string cell_and_day(i32 l) {
  return unended(fmt("(A,I6,A,F12.5)", "\n CELL L =", l, ", MODEL DAY", TIMEDAY));
}

// What to change when a group's net growth over half the kinetic step reaches 1: the kinetic
// step, which a is proportional to, or the group's maximum growth rate in the cell's zone, and
// where each is set.
std::string step_or_growth(f32 a, const char* group, i32 l, i32 k) {
  const std::string g(group);
  const int value = g == "CYANOBACTERIA" ? 1 : g == "DIATOMS" ? 2 : g == "GREEN ALGAE" ? 3 : 4;
  static constexpr const char* kNames[] = {"PMC", "PMD", "PMG", "PMM"};
  const FArray<f32, 1>* const rates[] = {&PMC, &PMD, &PMG, &PMM};
  const i32 z = WQZONEMAP(l, k);
  const f64 step = static_cast<f64>(DTWQACT) * 86400.0;
  return unended(
      fmt("(A,F12.1,A,F12.1,A,1PE11.4,A,A,A,I3,A,1PE11.4,A,I1,A)", "\n THIS KINETIC STEP IS", step,
          " S (DTWQ =", static_cast<f64>(DTWQ) * 86400.0,
          " S, CARD C02 VALUE 12 OF WQ3DWC.INP): THIS GROWTH NEEDS A STEP BELOW",
          step / static_cast<f64>(a), " S; OR CHECK ", kNames[value - 1], " OF ZONE", z,
          ", THE MAXIMUM GROWTH RATE, =", (*rates[value - 1])(z), " /DAY (CARD C44 VALUE ", value,
          " OF WQ3DWC.INP, OR THE ALGAL-KINETICS FILE WHEN IWQAGR = 1)"));
}

// A value for a message, "NaN" and "+Inf" for what is not a finite number.
std::string number_text(f32 v) {
  if (std::isnan(v)) return " NaN";
  if (std::isinf(v)) return v > 0 ? " +Inf" : " -Inf";
  return unended(fmt("(1PE12.4)", v));
}

// A value of the cell's state for the list of those that are not numbers: empty when it is a
// finite number. Infinite values count: the rates formed from them are not numbers.
std::string named_if_not_finite(const std::string& name, f32 v) {
  if (std::isfinite(v)) return {};
  return "\n   " + name + " =" + number_text(v);
}

// The state of cell l and layer k the kinetics read that is not a finite number, one value a line:
// the depth, the flow through the four faces of the layer, the active constituents and the
// light; empty when all are.
std::string not_a_number_source(i32 l, i32 k) {
  std::string s;
  s += named_if_not_finite("THE DEPTH HP", HP(l));
  s += named_if_not_finite("THE FLOW UVEL OF THE WEST FACE", UVEL(l, k));
  s += named_if_not_finite("THE FLOW UVEL OF THE EAST FACE", UVEL(l + 1, k));
  s += named_if_not_finite("THE FLOW VVEL OF THE SOUTH FACE", VVEL(l, k));
  s += named_if_not_finite("THE FLOW VVEL OF THE NORTH FACE", VVEL(LJPLUS(l), k));
  const i32 n = MACALGIDX > 0 ? NWQCONST + 1 : NWQCONST;
  for (i32 nw = 1; nw <= n; ++nw) {
    if (nw != MACALGIDX && IWQACT(nw) == 0) continue;
    if (nw == MACALGIDX && k != 1) continue;
    // The concentration as the kinetics read it, or the copy of the start of the step.
    const f32 c = std::isfinite(WQCONC(l, k, nw)) ? WQCONCOLD(l, k, nw) : WQCONC(l, k, nw);
    s += named_if_not_finite(
        "CONSTITUENT " + std::to_string(nw) + " (" + wq_constituent_name(nw) + ")", c);
  }
  // The light last: its extinction is formed from the concentrations.
  s += named_if_not_finite("THE LIGHT RADCURR AT THE SURFACE", RADCURR);
  s += named_if_not_finite("THE LIGHT EXTINCTION WQLIGHTB", WQLIGHTB(l, k));
  if (IWQKINOPT == 1) {
    if (SVISURF.allocated())
      s += named_if_not_finite("THE LIGHT SVISURF AT THE SURFACE", SVISURF(l));
    if (WQITOP.allocated())
      s += named_if_not_finite("THE LIGHT WQITOP AT THE LAYER TOP", WQITOP(l, k));
  } else if (SOLARCELL.allocated()) {
    s += named_if_not_finite("THE SOLAR RADIATION SOLARCELL OF THE CELL", SOLARCELL(l));
  }
  return s;
}

// The parts of the rate, for a stop on a rate that is not a number.
std::string rate_parts(const WqGrowthParts& p) {
  return "\n GROWTH, METABOLISM, PREDATION, SETTLING =" + number_text(p.growth) +
         number_text(p.metabolism) + number_text(p.predation) + number_text(p.settling) + " /DAY";
}

}  // namespace

f32 wq_light_factor(f32 xt, f32 xb, f32 tau, f32 e) {
  if (tau < kThinLayer) return e * xt * std::exp(-xt);
  return (std::exp(-xb) - std::exp(-xt)) * e / tau;
}

f32 wq_reaeration_velocity(i32 l, i32 z, f32 wind_cap) {
  const f32 w = std::min(WINDSPD(l), wind_cap);
  f32 krw = 0.728f * std::sqrt(w) + (0.0372f * w - 0.317f) * w;
  const f32 u = (UVEL(l, KC) + UVEL(l + 1, KC)) * 0.5f;
  const f32 v = (VVEL(l, KC) + VVEL(LJPLUS(l), KC)) * 0.5f;
  // The Owens-Gibbs formulas take the larger signed face value in each direction.
  const f32 umax = std::max(UVEL(l, KC), UVEL(l + 1, KC));
  const f32 vmax = std::max(VVEL(l, KC), VVEL(LJPLUS(l), KC));
  const f32 h = HP(l);
  f32 kra;
  switch (IWQKA(z)) {
    case 1:
      kra = KRO(z);
      break;
    case 2:
      kra = std::sqrt(std::sqrt(u * u + v * v)) * KRO(z) / std::sqrt(h);
      break;
    case 3:
      kra = std::pow(std::sqrt(umax * umax + vmax * vmax), 0.67f) * KRO(z) / std::pow(h, 1.85f);
      break;
    case 4: {
      const f32 he = (1.0f - h / (h + 0.1524f)) * (3.0f * h);
      kra = std::pow(std::sqrt(umax * umax + vmax * vmax), 0.67f) * KRO(z) / std::pow(he, 1.85f);
      break;
    }
    case 5:
      kra = std::sqrt(umax * umax + vmax * vmax) * 3.7f;
      break;
    default:  // 0, and any value the reader would have refused: constant reaeration
      kra = KRO(z);
      krw = 0.0f;
      break;
  }
  return kra * WQKAOPT(z) + krw * WQKAOPT(z);
}

f32 wq_oxygen_saturation(f32 tc, f32 s) {
  const f32 t = tc + 273.15f;
  return std::exp(-139.3441f + 157570.1f / t - 6.642308e7f / (t * t) + 1.2438e10f / (t * t * t) -
                  8.621949e11f / (t * t * t * t) -
                  s * (0.017674f - 10.754f / t + 2140.7f / (t * t)));
}

const char* wq_constituent_name(i32 nw) {
  static constexpr const char* kNames[23] = {
      "",     "BC",  "BD",  "BG",  "RPOC", "LPOC", "DOC", "RPOP", "LPOP", "DOP", "PO4T", "RPON",
      "LPON", "DON", "NH4", "NO3", "SU",   "SA",   "COD", "DO",   "TAM",  "FCB", "CO2"};
  if (MACALGIDX > 0 && nw == MACALGIDX) return "MALG";
  return nw >= 1 && nw <= 22 ? kNames[nw] : "";
}

void wq_check_half_step_rate(f32 a, const char* group, i32 l, i32 k, const WqGrowthParts& parts,
                             const char* symbol) {
  if (a < 1.0f) return;
  const std::string x(symbol);
  if (std::isnan(a)) {
    const std::string source = not_a_number_source(l, k);
    fatal_stop(
        unended(fmt("(A,A,A,3I5,A,I10,A)", " *** WATER-QUALITY KINETICS: THE NET GROWTH RATE OF ",
                    group, " TIMES HALF THE KINETIC STEP, " + x + ", IS NOT A NUMBER AT I, J, K =",
                    IL(l), JL(l), k, " IN STEP N =", N,
                    source.empty() ? ": A RATE OF THE KINETICS IS NOT A NUMBER, THE STATE IT IS "
                                     "FORMED FROM IS"
                                   : ": THE STATE OF THE CELL IS NOT A NUMBER")) +
        cell_and_day(l) + rate_parts(parts) +
        (source.empty() ? "\n EVERY CONCENTRATION, THE LIGHT, THE DEPTH AND THE FLOW OF THE CELL "
                          "AND LAYER ARE NUMBERS"
                        : "\n NOT A NUMBER IN THE CELL AND LAYER:" + source));
  }
  fatal_stop(unended(fmt("(A,A,A,1PE12.4,A,3I5,A,I10,A)",
                         " *** WATER-QUALITY KINETICS: THE NET GROWTH RATE OF ", group,
                         " TIMES HALF THE KINETIC STEP IS " + x + " =", a,
                         " (1 OR MORE) AT I, J, K =", IL(l), JL(l), k, " IN STEP N =", N,
                         "; 1/(1 - " + x +
                             ") IS THEN INFINITE OR NEGATIVE: USE A SHORTER KINETIC STEP "
                             "DTWQ")) +
             cell_and_day(l) + step_or_growth(a, group, l, k));
}

void wq_dissolved_and_deposition(const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 po4t = WQCONC(l, k, 10);
      const f32 sa = WQCONC(l, k, 17);
      if (IWQSRP == 1) {
        const f32 dox = std::max(WQCONC(l, k, 19), 0.0f);
        const f32 tam = WQCONC(l, k, 20);
        const f32 tamd = std::min(TAMSOLANOX * std::exp(-TAMSOLDO * dox), tam);
        WQCELLK3(l, k) = tam - tamd;
        WQCELLK2(l, k) = po4t / (KPO4P * WQCELLK3(l, k) + 1.0f);
        WQCELLK1(l, k) = sa / (KSAP * WQCELLK3(l, k) + 1.0f);
      } else if (IWQSRP == 2) {
        WQCELLK2(l, k) = po4t / (KPO4P * WQLIGHT(l, k) + 1.0f);
        WQCELLK1(l, k) = sa / (KSAP * WQLIGHT(l, k) + 1.0f);
      } else {
        WQCELLK2(l, k) = po4t;
        WQCELLK1(l, k) = sa;
      }
    }
  }
  if (IWQBEN != 1) return;
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 z = WQZONEMAP(l, 1);
    const f32 m = WQBCMASK(l);
    // An active constituent's balance formed what settled out of the bottom layer over the
    // step (WQSETTLED), and the bed takes exactly that. An inactive one holds its value: it
    // settles at its velocity from the value it holds. Rising algae (negative velocity) leave
    // the bottom layer upwards: they deposit nothing, and the bed gives nothing back to them.
    const auto settled = [&](i32 n, f32 w) {
      return IWQACT(n) == 1 ? WQSETTLED(l, n) : f64(m * w * WQCONC(l, 1, n));
    };
    const f32 wsd = std::max(WSD(z), 0.0f);
    WQDEPFLX10(l) = f32(settled(1, std::max(WSC(z), 0.0f)));
    WQDEPFLX9(l) = f32(settled(2, wsd));
    // The macroalgae part carries no mask.
    WQDEPFLX8(l) =
        f32(settled(3, std::max(WSG(z), 0.0f)) + (MACALGIDX > 0 ? WQSETTLED(l, MACALGIDX) : 0.0));
    WQDEPFLX4(l) = f32(settled(4, WSRP(z)));
    WQDEPFLX7(l) = f32(settled(5, WSLP(z)));
    WQDEPFLX3(l) = f32(settled(11, WSRP(z)));
    WQDEPFLX6(l) = f32(settled(12, WSLP(z)));
    WQDEPFLX2(l) = f32(settled(7, WSRP(z)));
    // Sorbed phosphate and silica settle with their sorbent.
    const bool sorption = IWQSRP == 1 || IWQSRP == 2;
    const f32 ws = IWQSRP == 1 ? WSS(z) : wq_sorbent_settling();
    f64 lpop = settled(8, WSLP(z));
    if (sorption)
      lpop +=
          IWQACT(10) == 1 ? WQSETTLED(l, 10) : f64((WQCONC(l, 1, 10) - WQCELLK2(l, 1)) * ws * m);
    WQDEPFLX5(l) = f32(lpop);
    if (IWQSIL == 1) {
      f64 su = settled(16, wsd);
      if (sorption)
        su +=
            IWQACT(17) == 1 ? WQSETTLED(l, 17) : f64((WQCONC(l, 1, 17) - WQCELLK1(l, 1)) * ws * m);
      WQDEPFLX1(l) = f32(su);
    }
  }
}

void wq_count_kinetic_step() {
  const f32 t = DYNSTEP_FLAG != 0
                    ? static_cast<f32>(TIME_SECONDS / static_cast<f64>(TSERTIMEUNIT))
                    : (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TSERTIMEUNIT;
  NWQCOUNT += 1;
  WQSCALCC += t;
}

}  // namespace kova
