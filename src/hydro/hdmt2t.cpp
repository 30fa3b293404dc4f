// HDMT2T: the time loop of the two-time-level scheme. It advances the model clock N [base
// steps DT], TIME_SECONDS [s] and TIMEDAY [day] with the start-up ramps of the forcing and the
// buoyancy, calls the physics in their fixed order, hands every stage of the step to the table
// of sub-models and output items, and ends at the end of the run or on a key press, with the
// final files after the loop.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "common/common.hpp"
#include "common/stages.hpp"
#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "input/input.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

// What the loop keeps from its start-up to its end.
struct Loop {
  f64 start_cpu = 0.0;     // MXTIME(0) at entry, for THDMT
  i64 restart_every = 0;   // restart interval [base steps]
  i32 last_restart = 0;    // step of the last restart write
  i32 startup_steps = 0;   // steps taken so far before the dynamic step takes over
  i32 saved_nsedstep = 0;  // NSEDSTEP at loop entry with the dynamic step on
};
state::RunWork<Loop> kept_loop{"HDMT2T"};

// The end of the run: the model day of the step just done has passed the end day, start +
// (NPERIODS REFPERIOD + DT) / 86400, so (N - 1) DT > NPERIODS REFPERIOD. With DT = NDTMULT
// REFPERIOD / NSTEPSPERIOD this is a test of whole numbers: no rounding of two day sums can
// end a run a step early or late.
bool run_has_ended() {
  const i64 lhs = static_cast<i64>(N - 1) * static_cast<i64>(NDTMULT);
  const i64 rhs = static_cast<i64>(NPERIODS) * static_cast<i64>(NSTEPSPERIOD);
  const bool same_sign = (REFPERIOD > 0.0f) == (NSTEPSPERIOD > 0);
  return same_sign ? lhs > rhs : lhs < rhs;
}

// The first call of a run's eddy viscosity, momentum, forcing ... routines, in the loop's
// order, each behind its own switch.
void eddy_viscosity() {
  if (KC < 2) return;
  if (IGRPOPT(0) == 0) CALAVBOLD(NTIMELEVEL);
  if (IGRPOPT(0) > 0) CALAVB(NTIMELEVEL);
}

void surface_stress() { CALTSXY(); }
void bottom_drag() { CALTBXY(NTIMELEVEL, TWOLEVEL_ARG); }
void momentum_diffusion() { CALHDMF(); }

void turbulence_closure() {
  if (IGRPOPT(0) == 0) CALQQ2TOLD(NTIMELEVEL);
  if (IGRPOPT(0) > 0) CALQQ2T(NTIMELEVEL);
}

void start_up_fields() {
  if (CORNEROPT > 0) boundary_cell_mask();
  for (i32 l = 2; l <= LA; ++l) {
    BEDCHG1(l) = 1.0f;
    BEDCHG2(l) = 1.0f;
    BEDCHG3(l) = 1.0f;
    BEDCHG4(l) = 1.0f;
  }
  previous_level_copies();
  // A cold start has no earlier buoyancy: it takes the start one as both earlier levels; a
  // restart forms the previous level from its snapshot and takes it for the level two back,
  // until the sub-models' start-up reads both from BUOYRST.INP.
  if (started_from_snapshot() && BUOYSCALE > 1e-6f) {
    buoyancy_of_previous_level();
  } else {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) DENSAUX(l, k) = BUOY(l, k);
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) DENSAUX2(l, k) = DENSAUX(l, k);
  face_interpolation_startup();
  {
    const ScopedTimer timer(TTBSHEAR);
    start_up_sub_models(StepCall{TimeLoop::TwoLevel});
  }
  DTDYN = DT;
  bottom_drag();
  if (HDIFFOPT >= 1) momentum_diffusion();
  N = -1;
  surface_stress();
  bottom_drag();
  bottom_stress_components(true);
  N = 0;
  surface_stress();
  for (i32 l = 2; l <= LA; ++l) {
    SEDTMPA(l) = 1.0f;
    SEDTMPB(l) = 1.0f;
    SEDTMPC(l) = 1.0f;
  }
  StepCall call{TimeLoop::TwoLevel};
  run_stage(Stage::AfterBedStress, call);
  turbulence_boundary_values(true);
}

// The clock of the step: N advanced by one base step, or by the dynamic step once the
// start-up steps are past; the model time always counts whole base steps.
void advance_clock() {
  if (DYNSTEP_FLAG == 0) {
    N += 1;
  } else {
    i32 increment = 1;
    kept_loop->startup_steps += 1;
    if (kept_loop->startup_steps <= C3V7) {
      DTDYN = DT;
      NSTEP_INCR = 1;
    } else {
      NSEDSTEP = kept_loop->saved_nsedstep;
      CALSTEPD();
      increment = NSTEP_INCR;
    }
    DTSTEP = DTDYN;
    N += increment;
  }
  TIME_SECONDS = static_cast<f64>(N) * static_cast<f64>(DT) +
                 static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME);
  TIMEDAY = TIME_SECONDS / 86400.0;
}

void hydrodynamics() {
  StepCall call{TimeLoop::TwoLevel};
  run_stage(Stage::StepStart, call);
  {
    const ScopedTimer timer(TCVERTVD);
    eddy_viscosity();
  }
  {
    const ScopedTimer timer(TTBSHEAR);
    run_stage(Stage::BeforeExplicit, call);
  }
  const bool buoyant = BUOYSCALE > 1e-6f;
  if (buoyant) buoyancy_to_half_step();
  {
    const ScopedTimer timer(TEXPLICIT);
    if (TIMELOOPOPT == 1) CALEXP2T();
    if (TIMELOOPOPT == 2) CALIMP2T();
  }
  CALCSER(NTIMELEVEL);
  CALVEGSER(NTIMELEVEL);
  CALQVS(NTIMELEVEL);
  PSERCELLB(0) = 0.0f;
  if (NELEVSER >= 1) CALPSER(NTIMELEVEL);
  {
    const ScopedTimer timer(TTBSHEAR);
    surface_stress();
  }
  {
    const ScopedTimer timer(TPUVVELS);
    CALPUV2C();
  }
  if (buoyant) buoyancy_back_from_half_step();
  rotate_time_levels();
  {
    const ScopedTimer timer(TCALCUVW);
    if (KC < 2) single_layer_velocities();
    CALUVW(NTIMELEVEL, TWOLEVEL_ARG);
  }
  if (ANYTRAN > 0)
    CALCONC(NTIMELEVEL, TWOLEVEL_ARG);
  else
    run_stage(Stage::TransportSkipped, call);
  if (stage_wanted(Stage::AfterTransport)) {
    wq_handover_fields();
    run_stage(Stage::AfterTransport, call);
    wq_handover_done();
  }
  if (BUOYSCALE > 1e-6f) CALBUOY(true);
  run_stage(Stage::AfterBuoyancy, call);
  face_interpolation();
  if (HDIFFOPT >= 1) {
    const ScopedTimer timer(THORIZDIF);
    momentum_diffusion();
  }
  {
    const ScopedTimer timer(TTBSHEAR);
    bottom_drag();
    bottom_stress_components(false);
    run_stage(Stage::AfterBedStress, call);
    turbulence_boundary_values(false);
  }
  if (KC >= 2) {
    const ScopedTimer timer(TTURBQQQ);
    turbulence_closure();
  }
}

// Plots and files of the step that are due, in their fixed order, the restart write on its
// interval and the time log once per reference period.
void outputs() {
  StepCall call{TimeLoop::TwoLevel};
  run_stage(Stage::Outputs, call);
  if (RESTARTOUTMODE >= 1 &&
      static_cast<i64>(N) - kept_loop->last_restart >= kept_loop->restart_every) {
    const ReplacementHold one_set;
    RESTOUT(0);
    restart_sub_models();
    kept_loop->last_restart = N;
  }
  if (NTIMELOGCOUNT == NSTEPSPERIOD) {
    TIMELOG(N, TIMEDAY, OUTFOLDER);
    NTIMELOGCOUNT = 1;
  } else {
    NTIMELOGCOUNT += 1;
  }
  run_stage(Stage::StepEnd, call);
}

}  // namespace

void hdmt2t_startup() {
  // Input faults the run would meet only later stop it before its first step.
  CHECK_SERIES_AND_SOURCES();
  check_schedule_divisors();
  // The off-centred external step is built for the explicit momentum step of a basin without
  // open boundaries or subgrid channels; their rows and the semi-implicit predictor keep the
  // trapezoidal weights.
  if (EXTWEIGHT != 0.5f && (TIMELOOPOPT != 1 || NOPENBC > 0 || NCHANCON > 0))
    fatal_stop(
        " CARD C3 VALUE 5 (THE WEIGHT OF THE NEW LEVEL IN THE EXTERNAL STEP) ABOVE 0.5 NEEDS CARD "
        "C1A VALUE 4 = 1, NO OPEN BOUNDARIES AND NO SUBGRID CHANNELS",
        true);
  StepCall entry{TimeLoop::TwoLevel};
  run_stage(Stage::LoopEntry, entry);
  // The semi-implicit momentum step carries no vegetation or device drag, so such a run
  // would report its devices' energy as 0 without a word.
  if (TIMELOOPOPT == 2 && VEGOPTION > 0)
    log_warning(
        " CARD C1A VALUE 4 = 2: THE SEMI-IMPLICIT MOMENTUM STEP HAS NO VEGETATION OR DEVICE "
        "DRAG; VEGETATION AND HYDROKINETIC DEVICES ACT ON NOTHING AND TAKE NO POWER",
        true);
  *kept_loop = Loop{};
  kept_loop->start_cpu = MXTIME(0);
  NTIMELEVEL = 2;
  TWOLEVEL_ARG = 1;
  STEPPAR1 = 4.0f / PI;
  TIME_SECONDS = static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME);
  start_up_fields();

  TIMEDAY = TIME_SECONDS / 86400.0;
  kept_loop->restart_every = static_cast<i64>(RESTARTOUTMODE) * NSTEPSPERIOD;
  DTSTEP = DT;
  NTIMELOGCOUNT = 0;
  N = 0;
  TIMELOG(0, TIMEDAY, OUTFOLDER);
  if (DYNSTEP_FLAG > 0) {
    kept_loop->saved_nsedstep = NSEDSTEP;
    NSEDSTEP = 1;
  }
  NTIMELOGCOUNT = 1;
  NSTEP_INCR = 1;
  kept_loop->startup_steps = 0;
  kept_loop->last_restart = 0;
}

bool hdmt2t_step() {
  if (run_has_ended()) return false;
  advance_clock();
  ramps_and_wind_window();
  hydrodynamics();
  outputs();
  if (KEY_PRESSED() && ISEXIT()) {
    USERSTOP = 1;
    return false;
  }
  return true;
}

void hdmt2t_after_loop() {
  THDMT += MXTIME(0) - kept_loop->start_cpu;
  if (RESTARTOUTMODE == -11 || RESTARTOUTMODE == -1) {
    RESTOUT(0);
    restart_sub_models();
  }
  if (RESTARTOUTMODE == -2) RESTMOD();
  HARMFLAG = 1;
  StepCall call{TimeLoop::TwoLevel};
  run_stage(Stage::AfterLoop, call);
  if (QVARRAYOPT >= 1 && IDEBUG) write_cflmax();
  if (DRYLOSSOPT < 0 && IDEBUG) write_dryloss();
  end_sub_models(call);
  // The residual and linkage writers open and close their files at every write, so no file
  // is left open here.
}

void HDMT2T() {
  hdmt2t_startup();
  while (hdmt2t_step()) {
  }
  hdmt2t_after_loop();
}

}  // namespace kova
