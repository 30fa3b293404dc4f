// HDMT: the time loop of the three-time-level scheme. Each step N is a leapfrog pass over
// 2 DT [s] from level n-1 to n+1 (the first step of a cold start a two-level pass over DT);
// every NBALSTEPS steps the same step is computed once more as a two-level correction pass.
// The physics run in their fixed order with the flags of the pass, every stage of the step
// goes to the table of sub-models and output items, and the loop ends after step NSTEPTOTAL
// or on the user's key press, with the final files after the loop.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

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
  f64 start_cpu = 0.0;    // MXTIME(0) at entry, for THDMT
  i32 last_step = 0;      // NSTEPTOTAL at loop entry
  i32 log_resets = 0;     // steps since the last reset of the debug logs
  bool log_kept = false;  // the first reset has kept the run log of the start-up
};
state::RunWork<Loop> kept_loop{"HDMT"};

// The flags of the last passes, for the tests of the pass sequence.
struct Passes {
  std::array<HdmtPass, 64> rec{};
  int n = 0;
};
state::RunWork<Passes> kept_passes{"HDMT passes"};

void record_pass() {
  kept_passes->rec[static_cast<std::size_t>(kept_passes->n % 64)] =
      HdmtPass{N, NTIMELEVEL, DTSTEP, CALEXPC1, CALEXPC2};
  kept_passes->n += 1;
}

bool three_level() { return NTIMELEVEL == 3; }
bool even_step() { return N % 2 == 0; }

StepCall step_call() { return StepCall{TimeLoop::ThreeLevel}; }

// Debug runs restart their logs every NAVGINT steps. The first reset keeps the run log as it
// stands (start-up record and warnings) under the name KOVALOG0.OUT before it is emptied.
void reset_debug_logs() {
  const std::string log = out_path("KOVALOG.OUT");
  std::error_code ec;
  if (!kept_loop->log_kept) {
    const std::string kept = out_path("KOVALOG0.OUT");
    remove_if_exists(kept);
    std::filesystem::rename(log, kept, ec);
    kept_loop->log_kept = true;
  }
  kovalog().create();
  kovalog().release();
  if (WETDRY > 0) remove_if_exists(out_path("DRYWET.LOG"));
  if (CFLOPT == 1) remove_if_exists(out_path("CFL.OUT"));
}

void write_cflmax_3t() {
  TextOut out;
  const std::string path = out_path("CFLMAX.OUT");
  remove_if_exists(path);
  out.open_or_stop(path, FileMode::Create);
  for (i32 l = 2; l <= LA; ++l) {
    Fmt first("(2I5,12F7.2,:/(10X,12F7.2))");
    first << IL(l) << JL(l);
    for (i32 k = 1; k <= KC; ++k) first << UVWORK3(l, k);
    out.write(first);
    for (const FArray<f32, 2>* a : {&UVWORK2, &UVWORK1, &UVWORK4}) {
      Fmt f("(10X,12F7.2)");
      for (i32 k = 1; k <= KC; ++k) f << (*a)(l, k);
      out.write(f);
    }
  }
}

void start_up_fields() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVWORK1(l, k) = 0.0f;
      UVWORK2(l, k) = 0.0f;
      UVWORK3(l, k) = 0.0f;
      UVWORK4(l, k) = 0.0f;
    }
  face_interpolation_startup();
  three_level_buoyancy_before();
  {
    const ScopedTimer timer(TTBSHEAR);
    start_up_sub_models(step_call());
  }
  NTIMELEVEL = 3;
  TWOLEVEL_ARG = 0;
  CALTBXY(NTIMELEVEL, TWOLEVEL_ARG);
  if (HDIFFOPT >= 1) CALHDMF(true);
  N = -1;
  CALTSXY();
  surface_stress_level1();
  bottom_stress_level1();
  CALTBXY(NTIMELEVEL, TWOLEVEL_ARG);
  bottom_stress_components(true);
  N = 0;
  CALTSXY();
  for (i32 l = 2; l <= LA; ++l) {
    BEDCHG1(l) = BEDCHG2(l) = BEDCHG3(l) = BEDCHG4(l) = 1.0f;
    SEDTMPA(l) = SEDTMPB(l) = SEDTMPC(l) = 1.0f;
  }
  turbulence_boundary_3t(true);
  turbulence_boundary_3t(false);
  bed_shear_from_turbulence();
}

// One pass of the step with the flags of the pass (NTIMELEVEL 3: leapfrog, 2: correction).
void pass() {
  StepCall call = step_call();
  record_pass();
  if (KC > 1) {
    const ScopedTimer timer(TCVERTVD);
    if (IGRPOPT(0) == 0) CALAVBOLD(NTIMELEVEL);
    if (IGRPOPT(0) > 0) CALAVB(NTIMELEVEL);
  }
  if (three_level()) {
    const ScopedTimer timer(TTBSHEAR);
    run_stage(Stage::BeforeExplicit, call);
  }
  {
    const ScopedTimer timer(TEXPLICIT);
    CALEXP(NTIMELEVEL);
  }
  CALCSER(NTIMELEVEL);
  CALVEGSER(NTIMELEVEL);
  CALQVS(NTIMELEVEL);
  PSERCELLB(0) = 0.0f;
  if (NELEVSER > 0) CALPSER(NTIMELEVEL);
  {
    const ScopedTimer timer(TPUVVELS);
    // Every pass solves the surface: the step with wetting and drying and the links when either
    // is on, else the plain step (a negative link option has no links).
    if (CHANOPTION >= 1 || WETDRY > 0)
      CALPUV9C(NTIMELEVEL);
    else
      CALPUV9(NTIMELEVEL);
  }
  if (three_level()) {
    rotate_time_levels();
    surface_stress_level1();
    {
      const ScopedTimer timer(TTBSHEAR);
      CALTSXY();
    }
    top_interface_wind_correction();
  }
  {
    const ScopedTimer timer(TCALCUVW);
    if (KC <= 1) single_layer_velocities();
    CALUVW(NTIMELEVEL, TWOLEVEL_ARG);
  }
  if (ANYTRAN > 0)
    CALCONC(NTIMELEVEL, TWOLEVEL_ARG);
  else
    run_stage(Stage::TransportSkipped, call);
  if (three_level() && even_step() && stage_wanted(Stage::AfterTransport)) {
    two_step_transport_fields();
    run_stage(Stage::AfterTransport, call);
    two_step_transport_done();
  }
  if (BUOYSCALE > 1e-6f) CALBUOY(three_level());
  run_stage(Stage::AfterBuoyancy, call);
  face_interpolation_level0();
  if (three_level()) {
    if (HDIFFOPT > 0) CALHDMF(true);
    level_shift_stress_turbulence();
  }
  {
    const ScopedTimer timer(TTBSHEAR);
    CALTBXY(NTIMELEVEL, TWOLEVEL_ARG);
    bottom_stress_components(true);
    turbulence_boundary_3t(false);
  }
  if (KC > 1) {
    const ScopedTimer timer(TTURBQQQ);
    if (IGRPOPT(0) == 0) CALQQ1OLD(NTIMELEVEL);
    if (IGRPOPT(0) > 0) CALQQ1(NTIMELEVEL);
  }
  if (three_level() && even_step()) run_stage(Stage::PassEnd, call);
}

// The first step of a cold start has one level only, held twice: a leapfrog pass from it over
// 2 DT would book two steps of every source and of the forcing into the first step, and the
// surplus would stay in the run (a jet of 0.1 m3/s left 0.486 m3 too much in a basin). So the
// first step is a single two-level pass over DT with the explicit terms of the start level,
// and takes the surface stress of its end for the leapfrog that follows, as a leapfrog pass
// does. The correction count goes on as if the step had been a leapfrog step, so that the
// correction passes stay at the multiples of their period; where step 1 is such a multiple,
// its two-level pass stands in for the correction pass and acts as one.
void first_cold_step() {
  if (NBALCOUNT == NBALSTEPS) NBALCOUNT = 0;
  NTIMELEVEL = 2;
  DTSTEP = DT;
  CALEXPC2 = 0.0f;
  CALEXPC1 = 1.0f;
  pass();
  surface_stress_level1();
  {
    const ScopedTimer timer(TTBSHEAR);
    CALTSXY();
  }
}

// Plots and files of the step that are due, in their fixed order, the restart write on its
// interval and the time log once per reference period.
void outputs() {
  StepCall call = step_call();
  run_stage(Stage::Outputs, call);
  if (RESTARTOUTMODE > 0) {
    const i64 every = static_cast<i64>(NSTEPSPERIOD) * RESTARTOUTMODE;
    if (every > 0 && N % every == 0) {
      const ReplacementHold one_set;
      RESTOUT(0);
      restart_sub_models();
    }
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

int hdmt_pass_count() { return kept_passes->n; }
bool hdmt_cold_first_step() { return TIMELOOPOPT == 0 && N == 1 && !started_from_snapshot(); }
HdmtPass hdmt_pass(int i) { return kept_passes->rec[static_cast<std::size_t>(i % 64)]; }

void hdmt_startup() {
  // Input faults the run would meet only later stop it before its first step.
  CHECK_SERIES_AND_SOURCES();
  check_schedule_divisors();
  StepCall entry = step_call();
  run_stage(Stage::LoopEntry, entry);
  *kept_loop = Loop{};
  kept_loop->start_cpu = MXTIME(0);
  STEPPAR1 = 4.0f / PI;
  start_up_fields();
  // The model time in 64-bit, as in the two-time-level loop: 32 bits hold 2e7 s only to 2 s.
  TIME_SECONDS = static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME);
  TIMEDAY = TIME_SECONDS / 86400.0;
  NTIMELEVEL = 3;
  TWOLEVEL_ARG = 0;
  DTSTEP = DTTWICE;
  CALEXPC2 = 0.0f;
  CALEXPC1 = 1.0f;
  NTIMELOGCOUNT = 0;
  N = 0;
  TIMELOG(0, TIMEDAY, OUTFOLDER);
  NTIMELOGCOUNT = 1;
  N = 1;
  kept_loop->last_step = NSTEPTOTAL;
  kept_loop->log_resets = 0;
}

bool hdmt_step() {
  if (N > kept_loop->last_step) return false;
  TIME_SECONDS = static_cast<f64>(N) * static_cast<f64>(DT) +
                 static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME);
  TIMEDAY = TIME_SECONDS / 86400.0;
  if (kept_loop->log_resets == NAVGINT && IDEBUG) {
    reset_debug_logs();
    kept_loop->log_resets = 0;
  }
  ramps_and_wind_window();
  kept_loop->log_resets += 1;
  StepCall call = step_call();
  run_stage(Stage::StepStart, call);
  if (hdmt_cold_first_step()) {
    first_cold_step();
  } else {
    pass();
    if (NBALCOUNT == NBALSTEPS) {
      NBALCOUNT = 0;
      NTIMELEVEL = 2;
      DTSTEP = DT;
      CALEXPC2 = 0.5f;
      CALEXPC1 = 0.5f;
      pass();
    }
  }
  NBALCOUNT += 1;
  NTIMELEVEL = 3;
  DTSTEP = DTTWICE;
  CALEXPC2 = 0.0f;
  CALEXPC1 = 1.0f;
  outputs();
  if (KEY_PRESSED() && ISEXIT()) {
    USERSTOP = 1;
    return false;
  }
  N += 1;
  return N <= kept_loop->last_step;
}

void hdmt_after_loop() {
  THDMT += MXTIME(0) - kept_loop->start_cpu;
  // The loop ends with N one past its last step; the end-of-run snapshot is the state of the
  // last step taken, and a run restarted from it counts on from that step (its correction
  // passes, its balance intervals) as a snapshot written inside the loop has it do.
  const i32 after = N;
  N = std::min(N, kept_loop->last_step);
  if (RESTARTOUTMODE == -11 || RESTARTOUTMODE == -1) {
    RESTOUT(0);
    restart_sub_models();
  }
  if (RESTARTOUTMODE == -2) RESTMOD();
  N = after;
  HARMFLAG = 1;
  StepCall call = step_call();
  run_stage(Stage::AfterLoop, call);
  if (QVARRAYOPT >= 1 && IDEBUG) write_cflmax_3t();
  end_sub_models(call);
}

void HDMT() {
  hdmt_startup();
  if (NSTEPTOTAL > 0)
    while (hdmt_step()) {
    }
  hdmt_after_loop();
}

}  // namespace kova
