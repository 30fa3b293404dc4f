// The closed wq-basin of the whole-run tests: the shipped example turned into a closed basin
// whose kinetics keep nitrogen, phosphorus and silica (no loads, no denitrification, a
// constant algal P:C ratio), with its settling, its diagenesis bed (keeping all it gets, or
// burying and denitrifying) or rising algae on request; the totals of nitrogen, phosphorus,
// silica and carbon in its water and its bed, and what the bed buried and denitrified.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hydro/example_run.hpp"
#include "main/child_process.hpp"
#include "state/state.hpp"

namespace kova::testing {

// Nitrogen, phosphorus, silica and carbon of the water and of the diagenesis bed [g].
struct WqTotals {
  double n = 0, p = 0, si = 0, c = 0, bn = 0, bp = 0, bsi = 0;
};

// Nitrogen, phosphorus, silica and carbon of the water (every constituent that holds them, with
// its remainder when asked, the algae and the macroalgae at their ratios; the algal P:C ratio is
// the single-precision 1/CPPRM1 the kinetics use, constant with CPPRM2 = 0) and of the diagenesis
// bed (particulate classes and layer-2 pools over the bed thickness, with their remainders when
// asked, and the fluxes it gave that the water takes at its next step) [g].
inline WqTotals wq_totals_of_state(bool remainders) {
  double n = 0, p = 0, si = 0, c = 0, bn = 0, bp = 0, bsi = 0;
  const double pc = static_cast<double>(1.0f / CPPRM1);
  for (i32 l = 2; l <= LA; ++l) {
    const double depth = remainders ? static_cast<double>(HP(l)) + HPREM(l) : HP(l);
    for (i32 k = 1; k <= KC; ++k) {
      const double v = static_cast<double>(CELLAREA(l)) * depth * LAYERFRAC(k);
      const auto q = [&](i32 m) {
        return remainders ? static_cast<double>(WQCONC(l, k, m)) + WQCONCREM(l, k, m)
                          : static_cast<double>(WQCONC(l, k, m));
      };
      const double alg = q(1) + q(2) + q(3);
      n += v * (ANCC * q(1) + ANCD * q(2) + ANCG * q(3) + q(11) + q(12) + q(13) + q(14) + q(15));
      p += v * (pc * alg + q(7) + q(8) + q(9) + q(10));
      si += v * (q(16) + q(17) + SICRATIO * q(2));
      c += v * (alg + q(4) + q(5) + q(6));
      // The macroalgae of the bottom layer at their ratios (phosphorus APCM times the algal P:C).
      if (MACALGIDX > 0 && k == 1) {
        const double mac = q(MACALGIDX);
        n += v * double(ANCM) * mac;
        p += v * pc * double(APCM) * mac;
        c += v * mac;
      }
    }
    if (IWQBEN != 1) continue;
    const double h = static_cast<double>(CELLAREA(l)) * SMHSD(ISMZMAP(l));
    const auto b = [remainders](f32 v, f64 rem) {
      return remainders ? static_cast<double>(v) + rem : static_cast<double>(v);
    };
    for (i32 m = 1; m <= WQC2V8; ++m) {
      bn += h * b(GPON(l, m), GPONREM(l, m));
      bp += h * b(GPOP(l, m), GPOPREM(l, m));
    }
    bn += h * (b(G2NH4(l), G2NH4REM(l)) + b(G2NO3(l), G2NO3REM(l)));
    bp += h * b(G2PO4(l), G2PO4REM(l));
    bsi += h * (b(GPSI(l), GPSIREM(l)) + b(G2SI(l), G2SIREM(l)));
    const double given = static_cast<double>(CELLAREA(l)) * SMFLUXDT;
    bn += given * (static_cast<double>(BENFLUX2(l)) + BENFLUX3(l));
    bp += given * BENFLUX5(l);
    bsi += given * BENFLUX6(l);
  }
  return {n, p, si, c, bn, bp, bsi};
}

// Nitrogen and phosphorus of the rooted plants [g]: shoots and detritus at the shoots' ratios,
// roots and epiphytes at theirs; 0 without the plants.
inline void plant_totals(double& n, double& p) {
  n = p = 0.0;
  if (IRPEM != 1) return;
  for (i32 l = 2; l <= LA; ++l) {
    const double a = CELLAREA(l);
    const double s = double(RPEMSV1(l)) + double(RPEMSV4(l)), r = RPEMSV2(l), e = RPEMSV3(l);
    n += a * (double(RPEMANCS) * s + double(RPEMANCR) * r + double(RPEMANCE) * e);
    p += a * (double(RPEMAPCS) * s + double(RPEMAPCR) * r + double(RPEMAPCE) * e);
  }
}

// What the diagenesis bed has taken out of the books of water + bed, booked in double
// precision after every step from the model's own rates and pools [g]: burial below the active
// layer (the particulate classes and the layer-2 pools at their end values), denitrification to
// nitrogen gas in either layer (JDEN), the decay of class 3, which gives nothing to layer 2, and
// less the detrital silica flux of the zones (JSIDET), which comes from outside. The basin is
// closed: no open-boundary cell drops its deposition or its diagenesis.
struct WqBedSinks {
  double n = 0, p = 0, si = 0;
  i32 calls = -1;  // the driver's call count at the last look

  // After every step: books the diagenesis step the water-quality driver took in it, if any
  // (a kinetic step leaves the driver's time accumulator at 0).
  void after_step() {
    const bool stepped = ITNWQ != calls && WQTIMEACC == 0.0f && IWQBEN == 1 && SMFLUXDT > 0.0f;
    calls = ITNWQ;
    if (!stepped) return;
    const double dt = SMFLUXDT;
    for (i32 l = 2; l <= LA; ++l) {
      const i32 z = ISMZMAP(l), it = ITSED(l);
      const double a = CELLAREA(l), h = SMHSD(z), bury = dt * static_cast<double>(SMWBUR(z));
      for (i32 m = 1; m <= WQC2V8; ++m) {
        n += a * bury * GPON(l, m);
        p += a * bury * GPOP(l, m);
      }
      if (WQC2V8 >= 3) {
        n += a * dt * h * static_cast<double>(TKPON(it, 3)) * GPON(l, 3);
        p += a * dt * h * static_cast<double>(TKPOP(it, 3)) * GPOP(l, 3);
      }
      if (!(WQBCMASK(l) > 0.5f)) continue;
      n += a * (bury * (static_cast<double>(G2NH4(l)) + G2NO3(l)) + dt * JDEN(l));
      p += a * bury * G2PO4(l);
      if (IWQSIL == 1) si += a * (bury * (static_cast<double>(GPSI(l)) + G2SI(l)) - dt * JSIDET);
    }
  }
};

// ---- The set-up, edits of the copied example.

// WSER.INP of one constant wind blowing toward the direction [m/s, degrees from north].
inline std::string wind_series(double speed, double toward) {
  std::string t = "C WSER.INP: ONE STEADY WIND\n";
  for (int n = 0; n < 11; ++n) t += "C\n";
  t += "ANEMOMETER HEIGHT [M]: 10.0\nFIRST DAY WITHOUT WIND STRESS (NONE): 0.0\n"
       "LAST DAY WITHOUT WIND STRESS (NONE): 0.0\n"
       "C NPTS  SECONDS PER UNIT  SHIFT  SPEED FACTOR  DIRECTION OPTION (0: TOWARD)\n"
       "C TIME [S]  SPEED [M/S]  DIRECTION [DEG]\n"
       "  2  1.0  0.0  1.0  0\n";
  char buf[120];
  std::snprintf(buf, sizeof buf, "  0.0  %.1f  %.1f\n  1.0E9  %.1f  %.1f\n", speed, toward, speed,
                toward);
  return t + buf;
}

inline const char* const kRunLength =
    "      1     96      0    0  0    0  0  0    1       1       0";
inline const char* const kLoopCard = "        0     0     0           1          0";

struct Basin {
  i32 option = 1;
  const char* loop = "1";  // card C1A: 1 two-level, 0 three-level
  bool settling = false;
  bool bed = false;        // the diagenesis model under the water
  bool bed_sinks = false;  // the bed buries and denitrifies as the example has it (else not)
  bool rising = false;     // rising algae, every rate 0
  int days = 2;
  const char* steps = "96";   // steps a day
  const char* hscale = "1.";  // card C11's depth factor
  double wind = 0.0;          // a steady wind toward the north-east [m/s]; 0 none
  int corrections = 0;        // the three-level loop's steps per correction pass (card C7)
};

inline void make_basin(ExampleProject& p, const Basin& b) {
  ASSERT_TRUE(p.change(kLoopCard,
                       std::string("        0     0     0           ") + b.loop + "          0"));
  const std::string steps = std::string("       ").substr(std::strlen(b.steps)) + b.steps;
  ASSERT_TRUE(p.change(kRunLength, std::string("      ") + std::to_string(b.days) + steps +
                                       "      0    0  0    " + std::to_string(b.corrections) +
                                       "  0  0    1       1       0"));
  if (b.wind > 0.0) {
    ASSERT_TRUE(p.change("        0     0     0  0    0    0 0       0    0      0",
                         "        0     1     0  0    0    0 0       0    0      0"));
    p.file("WSER.INP", wind_series(b.wind, 45.0));
  }
  ASSERT_TRUE(p.change("0.1  0.   1.     0.05 0.1  0.   1.",
                       std::string("0.1  0.   ") + b.hscale + "     0.05 0.1  0.   1."));
  const std::string wc = p.dir() / "wq3dwc.inp";
  const std::string sd = p.dir() / "wq3dsd.inp";
  const std::string opt = std::to_string(b.option);
  // The example's split of green-algae metabolic phosphorus sums to 1.0002: warned of and used
  // as read, it makes phosphorus. Here it sums to 1.
  replace_once(wc, "  1.0 1.0 1.0 1.0 0.0 0.0 0.0002 0.0 2.5",
               "  1.0 1.0 1.0 1.0 0.0 0.0 0.0 0.0 2.5");
  replace_once(wc, "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
               "  " + opt + "  21  2  2  60  2  21  " + (b.bed ? "3" : "0") + "  1  0  " +
                   (b.bed ? "1" : "0") + "  3600.0  0");
  replace_once(wc, "  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0",
               "  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1");
  // Diagenesis or no bed flux, silica on, no bacteria, sorption or salinity toxicity.
  replace_once(wc, "  4  0  2  0  0  0  0  1  0",
               std::string("  4  0  ") + (b.bed ? "1" : "0") + "  1  0  0  0  1  0");
  if (b.option == 4) replace_once(wc, "  2  1  1  1  1  0  0  5", "  2  1  1  3  4  1  1  5");
  // Every pool stocked; no macroalgae (none to start, no floor).
  replace_once(wc,
               "  0.5 0.0 0.0 0.0 0.0 2.0\n  0.0 0.0 0.0 0.02 0.0 0.0 0.0\n"
               "  0.1 0.0 0.0 0.0 0.0 8.0 0.0 0.0 2.0 0.01",
               "  0.5 0.4 0.3 0.6 0.5 2.0\n  0.01 0.01 0.01 0.02 0.05 0.05 0.05\n"
               "  0.1 0.2 0.5 1.0 0.0 8.0 0.0 0.0 0.0 0.0");
  // No denitrification in the water: it takes nitrogen out as gas, layer by layer, and the
  // kinetics keep no book of it that a test could add back. A constant algal P:C ratio.
  replace_once(wc, "  20.0 20.0 0.069 0.069 0.5 0.1 0.5", "  20.0 20.0 0.069 0.069 0.5 0.1 0.0");
  replace_once(wc, "  0.005 0.075 0.1 0.0 0.0 200.0 42.0 85.0 200.0",
               "  0.005 0.075 0.1 0.0 0.0 200.0 42.0 0.0 0.0");
  // Option 0 holds nitrogen only as ammonium: its nitrification would take it out.
  if (b.option == 0)
    replace_once(wc, "  0.933 0.07 1.0 1.0 27.0 0.0045 0.0", "  0.933 0.0 1.0 1.0 27.0 0.0045 0.0");
  if (!b.settling && !b.rising)
    replace_once(wc, "  0.1 0.1 0.1 0.5 0.5 1.0 0.0 1.0", "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 1.0");
  if (b.rising) {
    replace_once(wc, "  0.1 0.1 0.1 0.5 0.5 1.0 0.0 1.0", "  -0.5 -0.3 -0.2 0.0 0.0 0.0 0.0 1.0");
    // Every algal and carbon rate 0: the carbon only moves.
    replace_once(wc, "  2.0 2.0 2.0 1.0 0.05 0.05 0.05 0.05 0.1 0.1 0.1 0.05 0.45",
                 "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.45");
    replace_once(wc, "  0.005 0.075 0.02 0.0 0.0 0.0 0.0", "  0.0 0.0 0.0 0.0 0.0 0.0 0.0");
    const std::string kin = p.dir() / "kinetics.inp";
    replace_once(kin, "  2 0 2.0 1.030 0.8 0.03", "  2 0 2.0 1.030 0.8 0.0");
    replace_once(kin, "  1 1 3.933 1.024 1.0 0.02", "  1 1 3.933 1.024 1.0 0.0");
  }
  // No loads: the point sources carry nothing, no non-point or wet-deposition loads.
  replace_once(wc,
               "  3 3 1 0 0.5 0.1 0.0 0.0 0.0 0.0 1.0\n     0.0 0.0 0.0 0.01 0.0 0.0 0.0\n"
               "     0.1 0.0 0.0 0.0 0.0 5.0 2.0 0.0",
               "  3 3 1 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n     0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
               "     0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0");
  replace_once(wc,
               "  3 3 2 0 0.25 0.2 0.0 0.0 0.0 0.0 2.0\n     0.0 0.0 0.0 0.02 0.0 0.0 0.0\n"
               "     0.2 0.0 0.0 0.0 0.0 6.0 4.0 0.0",
               "  3 3 2 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n     0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
               "     0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0");
  replace_once(wc, "  0.0 0.0 0.0 0.0 0.0 0.0 0.001\n", "  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n");
  replace_once(wc, "  0.0001 0.0 0.0 0.0 0.0 0.0 0.5 0.0", "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0");
  replace_once(wc,
               "  0.0 0.0 0.0 0.0 0.0 1.0\n  0.0 0.0 0.0 0.005 0.0 0.0 0.0\n"
               "  0.5 0.2 0.0 0.0 0.0 9.0 0.0 0.0",
               "  0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
               "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0");
  replace_once(wc, " BENTHIC FLUXES                             wqbenflx.inp",
               " BENTHIC FLUXES                             NONE");
  // A bed that keeps what it gets: no burial, no denitrification in either layer.
  if (b.bed && !b.bed_sinks)
    replace_once(sd, "  1  0.1  0.25  5.0E-4  1.2E-4  0.131  0.1  0.25  20.0  1.0",
                 "  1  0.1  0.0  5.0E-4  1.2E-4  0.131  0.0  0.0  20.0  1.0");
}

}  // namespace kova::testing
