// Kinetics option 1, the frame of one kinetic step over DTWQACT [day]: the surface light of the
// call, then for every layer from the surface down the geometry, the point sources in
// withdrawal, the settling rates, the temperature index, the rates and the mass balances in
// their fixed order; after the bottom layer the dissolved fractions, the depositional fluxes
// and the output counters. Also the temperature-table index that every option shares.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fatal.hpp"
#include "common/format.hpp"
#include "common/textio.hpp"
#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wqske1_parts.hpp"

namespace kova {

i32 wq_temperature_entry(f32 t) {
  f32 x = (t - TEMTBLMIN) / TEMTBLSTEP;
  const f32 hi = static_cast<f32>(NWQTEMP) + 1.0f;
  if (!(x > -1.0f)) x = -1.0f;  // a NaN lands here too; the checks stop on it first
  if (x > hi) x = hi;
  return static_cast<i32>(std::round(x)) + 1;
}

namespace {

// The model time of a report in days: from the step count, or from the model time when the
// step length varies.
f32 report_days() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / 86400.0);
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
}

void report_out_of_table(i32 l, i32 k, f32 t, WqTempReport how) {
  if (how != WqTempReport::kConsoleOnly) {
    TextOut log;
    if (log.open(out_path("ERROR.LOG"), FileMode::Append)) {
      if (how == WqTempReport::kOption1) {
        log.text((ListOut() << "*** ERROR IN WQSKE1:TEMPERATURE LOOKUP TABLE").str());
        log.write(Fmt("('ERROR: TIME, L, I, J, K, TWQ(L),TEM(L,K) = ',F10.5,4I4,2F10.4,/)")
                  << TIMEDAY << l << IL(l) << JL(l) << k << t << TEM(l, k));
      } else {
        if (how == WqTempReport::kOption0)
          log.text((ListOut() << "*** ERROR IN WATER QUALITY").str());
        log.write(Fmt("(/,'ERROR: TIME, L, I, J, K, TWQ(L) = ',E10.5,4I4,E10.4)")
                  << report_days() << l << IL(l) << JL(l) << k << t);
      }
    }
  }
  const char* form =
      how == WqTempReport::kOption1 ? "(' I,J,K,TEM = ',3I5,E13.4)" : "(' I,J,K,TEM = ',3I5,F13.4)";
  console(Fmt(form) << IL(l) << JL(l) << k << t);
}

}  // namespace

void wq_check_temperatures(WqTempReport how) {
  for (i32 k = KC; k >= 1; --k) {
    for (i32 l = 2; l <= LA; ++l) {
      const f32 t = TEM(l, k);
      if (!std::isfinite(t))
        fatal_stop(fmt("(A,3I5,A,I10,A)",
                       " *** WATER-QUALITY KINETICS: THE TEMPERATURE OF I, J, K =", IL(l), JL(l), k,
                       " IS NOT FINITE AT STEP N =", N,
                       "; NO TEMPERATURE TABLE ENTRY CAN BE CHOSEN"));
      const i32 i = wq_temperature_entry(t);
      if (i >= 1 && i <= NWQTEMP) continue;
      if (how == WqTempReport::kOption0 || CELLWET(l)) report_out_of_table(l, k, t, how);
    }
  }
}

namespace {

// Step 1 of a layer: copies and geometry of the cells.
void layer_geometry(const CellBlock& b, i32 k) {
  for (i32 l = b.first; l <= b.last; ++l) {
    WQCELL7(l) = TEM(l, k);
    WQCELL8(l) = std::max(SAL(l, k), 0.0f);
    WQCELL(l) = 1.0f / (LAYERFRAC(k) * HP(l));
    SVLAYH(l) = LAYERFRAC(k) * HP(l);
    WQCELL6(l) = WQCELL(l) / CELLAREA(l);
    WQKINI3(l) = WQZONEMAP(l, k);
  }
}

// Step 2: a source that withdraws water from a layer (or has no flow there) brings no load
// into it this step. The load table itself is kept, so a constant load is back on the next
// step its flow turns positive again.
void point_sources_in_withdrawal(const CellBlock& b, i32 k) {
  for (i32 l = b.first; l <= b.last; ++l) WQPSKEEP(l) = 1.0f;
  if (IWQPSOPT == 2) return;
  for (i32 i = 1; i <= NQSIJ; ++i) {
    const i32 l = QSIJL(i);
    if (l < b.first || l > b.last) continue;
    if (QSIJBALB(k, i) + QSIJBAL(k, i) <= 0.0f) WQPSKEEP(l) = 0.0f;
  }
}

// Step 3: settling rates, column 1 the loss out of the layer, column 2 the gain from the layer
// above [1/day]. Algae that rise (negative velocity) do not enter these columns: they move up
// explicitly (wqmass::rising).
void settling_rates(const CellBlock& b, i32 k) {
  const auto sink = [](f32 w, f32 inv_h) { return w >= 0.0f ? w * inv_h : 0.0f; };
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 w = WQCELL(l);
    const i32 z = WQKINI3(l);
    WQCELL2D3(l, 1) = sink(WSC(z), w);
    WQCELL2D2(l, 1) = sink(WSD(z), w);
    WQCELL2D1(l, 1) = sink(WSG(z), w);
    WQCELL2D3(l, 2) = 0.0f;
    WQCELL2D2(l, 2) = 0.0f;
    WQCELL2D1(l, 2) = 0.0f;
    WQKIN2A(l, 1) = WSRP(z) * w;
    WQKIN2B(l, 1) = WSLP(z) * w;
    if (IWQSRP == 1) WQSETL2(l, 1) = WSS(z) * w;
  }
  if (k > 1)
    for (i32 l = b.first; l <= b.last; ++l) WQZONEDN(l) = WQZONEMAP(l, k - 1);
  if (k == KC) return;
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 w = WQCELL(l);
    const i32 za = WQZONEMAP(l, k + 1);
    WQKINI2(l) = za;
    WQCELL2D3(l, 2) = sink(WSC(za), w);
    WQCELL2D2(l, 2) = sink(WSD(za), w);
    WQCELL2D1(l, 2) = sink(WSG(za), w);
    WQKIN2A(l, 2) = WSRP(za) * w;
    WQKIN2B(l, 2) = WSLP(za) * w;
    if (IWQSRP == 1) WQSETL2(l, 2) = WSS(za) * w;
  }
}

void temperature_index(const CellBlock& b) {
  for (i32 l = b.first; l <= b.last; ++l) WQTEMPIDX(l) = wq_temperature_index(WQCELL7(l));
}

void first_call() {
  SVKFCB.allocate(KCDIM);
  for (FArray<f32, 1>* a : {&SVLAYH, &SVIOPTC, &SVIOPTD, &SVIOPTG, &SVIBOT, &SVISURF})
    a->allocate(LCDIM);
  SVKFCB(KC) = 1.0f;
}

}  // namespace

void WQSKE1() {
  if (!SVKFCB.allocated()) first_call();

  // Surface light of the call; at night the surface light keeps its last lit value.
  ske1::Step s;
  s.lit = RADCURR > 0.1f;
  if (s.lit) {
    for (i32 l = 2; l <= LA; ++l) SVISURF(l) = RADCURR;
    if (IWQSOLAR == 2)
      s.radw = RADWT0 * RADPREV1 + RADWT1 * RADPREV2 + RADWT2 * RADPREV3;
    else
      s.radw = RADWT0 * RADCURR + RADWT1 * RADPREV1 + RADWT2 * RADPREV2;
  }

  wq_check_temperatures(WqTempReport::kOption1);

  wq_kinetic_blocks([&](const CellBlock& b) {
    for (i32 k = KC; k >= 1; --k) {
      layer_geometry(b, k);
      point_sources_in_withdrawal(b, k);
      settling_rates(b, k);
      temperature_index(b);
      ske1::limits_and_algal_rates(b, k, s);
      ske1::matter_rates(b, k);
      ske1::oxygen_rates(b, k);
      if (MACALGIDX > 0 && k == 1) ske1::macroalgae(b);
      ske1::algae(b, k);
      ske1::carbon(b, k);
      ske1::phosphorus(b, k);
      ske1::nitrogen(b, k);
      ske1::silica(b, k);
      ske1::cod_and_oxygen(b, k);
      ske1::metal_bacteria_co2(b, k);
    }
    wq_dissolved_and_deposition(b);
  });

  wq_count_kinetic_step();
}

}  // namespace kova
