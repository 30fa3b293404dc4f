// CALBUOY: buoyancy BUOY of every water cell and layer, the relative density excess over a
// fresh-water reference (dimensionless, positive for heavier water), from salinity [psu],
// temperature [deg C] and suspended sediment. Either linear in salinity or the one-atmosphere
// equation of state of seawater with the sediment load; called at start-up and once per step
// after transport. The two-time-level momentum step takes it at the half step.
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/common.hpp"
#include "common/select.hpp"
#include "grid/grid.hpp"
#include "grid/restart_fields.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Density of fresh water at temperature t [kg/m3].
inline f32 rho_fresh(f32 t) {
  return 999.842594f + 6.793952e-2f * t - 9.095290e-3f * t * t + 1.001685e-4f * t * t * t -
         1.120083e-6f * t * t * t * t + 6.536332e-9f * t * t * t * t * t;
}

// Salinity terms of the seawater density at temperature t and salinity s >= 0 [kg/m3].
inline f32 rho_salt(f32 s, f32 t) {
  const f32 a = 0.824493f - 4.0899e-3f * t + 7.6438e-5f * t * t - 8.2467e-7f * t * t * t +
                5.3875e-9f * t * t * t * t;
  const f32 b = -5.72466e-3f + 1.0227e-4f * t - 1.6546e-6f * t * t;
  return a * s + b * s * std::sqrt(s) + 4.8314e-4f * s * s;
}

void linear_buoyancy() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) BUOY(l, k) = 7.5e-4f * SAL(l, k);
}

// The water's buoyancy in layer k of the cells of a block by the equation of state, with the
// transported constituents fixed for the call: salinity below 0 counts as 0, and a quantity
// not transported takes its reference value. The density is divided by the reference as it
// is formed, the same operations as storing it first.
template <bool kSalt, bool kHeat>
void water_buoyancy(const CellBlock& b, i32 k, f32 rhoref, f32 tref) {
#pragma omp simd
  for (i32 l = b.first; l <= b.last; ++l) {
    f32 rho;
    if constexpr (kSalt && kHeat) {
      const f32 t = TEM(l, k);
      rho = rho_fresh(t) + rho_salt(max_of(SAL(l, k), 0.0f), t);
    } else if constexpr (kSalt) {
      rho = rhoref + rho_salt(max_of(SAL(l, k), 0.0f), tref);
    } else if constexpr (kHeat) {
      rho = rho_fresh(TEM(l, k));
    } else {
      rho = rhoref;
    }
    BUOY(l, k) = rho / rhoref - 1.0f;
  }
}

// Each sediment class adds its volume fraction times its excess relative density to layer k of
// the cells of a block; the water keeps its buoyancy in the rest of the volume.
void sediment_buoyancy(const CellBlock& b, i32 k, bool cohesive, bool sand) {
  const i32 l0 = b.first, l1 = b.last;
  for (i32 l = l0; l <= l1; ++l) {
    SCRLK3(l, k) = 0.0f;
    SCRLK4(l, k) = 0.0f;
  }
  if (cohesive) {
    for (i32 ns = 1; ns <= NSED; ++ns) {
      const f32 pa = SEDCLASPA(ns);
      const f32 excess = (SEDCLASSP1(ns) - 1.0f) * pa;
      for (i32 l = l0; l <= l1; ++l) {
        SCRLK3(l, k) += pa * SED(l, k, ns);
        SCRLK4(l, k) += excess * SED(l, k, ns);
      }
    }
  }
  if (sand) {
    for (i32 nx = 1; nx <= NSND; ++nx) {
      const f32 pa = SEDCLASPA(NSED + nx);
      const f32 excess = (SEDCLASSP1(NSED + nx) - 1.0f) * pa;
      for (i32 l = l0; l <= l1; ++l) {
        SCRLK3(l, k) += pa * SND(l, k, nx);
        SCRLK4(l, k) += excess * SND(l, k, nx);
      }
    }
  }
  for (i32 l = l0; l <= l1; ++l) BUOY(l, k) = (1.0f - SCRLK3(l, k)) * BUOY(l, k) + SCRLK4(l, k);
}

}  // namespace

f32 water_density(f32 t, f32 s) { return rho_fresh(t) + rho_salt(std::max(s, 0.0f), t); }

void CALBUOY(bool saveold) {
  if (BUOYLINEAR == 1) {
    linear_buoyancy();
    return;
  }
  const f32 tref = std::fabs(REFTEM);
  RHOREF = rho_fresh(tref);
  // A negative transport switch counts as not transported: each cell then gets one of the four
  // density forms, never a renormalised copy of its old buoyancy.
  const bool salt = ISTRAN(GRP_SAL) > 0;
  const bool heat = ISTRAN(GRP_TEM) > 0;
  const bool cohesive = ISTRAN(GRP_SED) >= 1;
  const bool sand = ISTRAN(GRP_SND) >= 1;
  const f32 rhoref = RHOREF;
  parallel_region([&] {
    if (saveold) {
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = b.first; l <= b.last; ++l) DENSAUX(l, k) = BUOY(l, k);
      });
    }
    with_switch(salt, [&](auto saltc) {
      with_switch(heat, [&](auto heatc) {
        blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
          for (i32 k = 1; k <= KC; ++k) {
            water_buoyancy<saltc, heatc>(b, k, rhoref, tref);
            if (cohesive || sand) sediment_buoyancy(b, k, cohesive, sand);
          }
        });
      });
    });
  });
}

// The two-time-level step moves the buoyancy with the mean of the old and new layer flows, so a
// baroclinic force taken with the old buoyancy alone feeds every internal wave: the pair grows by
// sqrt(1 + (w dt)^2 / 2) a step at any step length. Extrapolating the buoyancy to the half step
// from two levels, 3/2 B(n) - 1/2 B(n-1), still feeds them by about 3 % a step at w dt = 0.5
// (the sea-water upwelling basin at 600 s blows up in two days). The three-level form,
// (23 B(n) - 16 B(n-1) + 5 B(n-2)) / 12, damps them there. DENSAUX holds B(n-1) and DENSAUX2
// B(n-2); DENSAUX ends the momentum step holding the present buoyancy, so it is the previous
// level again once the step's transport has moved BUOY on, in the linear form as well. A cold
// start takes the start buoyancy for both earlier levels, so its first step uses B(n) alone.
// The buoyancy of the previous level into DENSAUX, from the previous-level salinity and
// temperature a restart snapshot holds: the half-step buoyancy of a restarted run's first step
// then takes the same two levels as the continuous run. BUOY keeps the current level.
namespace {

// Puts the previous level of salinity and temperature, and with_classes of the sediment
// classes too, in place of the current one, or back.
void swap_with_previous_level(bool with_classes) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      std::swap(SAL(l, k), SAL1(l, k));
      std::swap(TEM(l, k), TEM1(l, k));
      if (!with_classes) continue;
      for (i32 ns = 1; ns <= NSED; ++ns) std::swap(SED(l, k, ns), SED1(l, k, ns));
      for (i32 nx = 1; nx <= NSND; ++nx) std::swap(SND(l, k, nx), SND1(l, k, nx));
    }
}

}  // namespace

void buoyancy_of_previous_level() {
  swap_with_previous_level(false);
  CALBUOY(false);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) DENSAUX(l, k) = BUOY(l, k);
  swap_with_previous_level(false);
  CALBUOY(false);
}

// The three-level loop's physics never read DENSAUX before their first buoyancy update sets it;
// its balances do, for the previous level's potential energy. A cold start holds one level, so
// that buoyancy is the current one; a restart forms it from the snapshot's previous level of
// every constituent that sets the buoyancy, as the continuous run's last update formed it. BUOY
// keeps its value to the bit: it is formed aside in DENSAUX's place and the two then change
// places.
void three_level_buoyancy_before() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) DENSAUX(l, k) = BUOY(l, k);
  if (!started_from_snapshot() || BUOYSCALE <= 1e-6f) return;
  swap_with_previous_level(true);
  CALBUOY(false);
  swap_with_previous_level(true);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) std::swap(BUOY(l, k), DENSAUX(l, k));
}

void buoyancy_to_half_step() {
  parallel_region([] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = b.first; l <= b.last; ++l) {
          const f32 now = BUOY(l, k);
          const f32 before = DENSAUX(l, k);
          // (23 B(n) - 16 B(n-1) + 5 B(n-2)) / 12 through the level differences: three equal
          // levels give B(n) back to the bit.
          BUOY(l, k) = now + (11.0f * (now - before) - 5.0f * (before - DENSAUX2(l, k))) / 12.0f;
          DENSAUX2(l, k) = before;
          DENSAUX(l, k) = now;
        }
    });
  });
}

void buoyancy_back_from_half_step() {
  parallel_region([] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = b.first; l <= b.last; ++l) BUOY(l, k) = DENSAUX(l, k);
    });
  });
}

// BUOYRST.OUT: the buoyancy of the two earlier levels. The snapshot holds no level two back, and
// the previous level it gives (from SAL1 and TEM1) leaves out the sediment's change over the
// step, which the three-level weights would carry into the first step after the restart.
// Written at every restart write of a buoyant two-time-level run.
namespace {
constexpr const char* kBuoyRestartTitle = "BUOYANCY LEVELS RESTART";
}

bool buoyancy_levels_on() { return TIMELOOPOPT > 0 && BUOYSCALE > 1e-6f; }

void buoyancy_levels_restart() {
  restart::FieldsOut f("BUOYRST.OUT", kBuoyRestartTitle);
  f.array("DENSAUX", DENSAUX);
  f.array("DENSAUX2", DENSAUX2);
  f.commit();
}

// A restarted run reads buoyrst.inp back before its first step; without it the previous level
// comes from the snapshot and the level two back is taken equal to it, and the run says so.
void buoyancy_levels_start_up(const StepCall&) {
  if (!started_from_snapshot()) return;
  restart::FieldsIn f;
  if (!f.open("buoyrst.inp")) {
    log_warning("NO BUOYRST.INP: THE BUOYANCY TWO LEVELS BACK IS TAKEN EQUAL TO THE PREVIOUS LEVEL",
                true);
    return;
  }
  console("READING RESTART FILE: BUOYRST.INP");
  f.expect_title(kBuoyRestartTitle);
  f.array("DENSAUX", DENSAUX);
  f.array("DENSAUX2", DENSAUX2);
  f.expect_end();
}

}  // namespace kova
