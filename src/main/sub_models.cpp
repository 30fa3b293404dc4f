// The table of sub-models and output items the time loops and the transport step walk, one
// line each, in the order they act at every stage they share. Each part brings its record
// (its switch, its stages and its schedule) from its own folder and takes its line here.
#include <array>

#include "analyses/analyses.hpp"
#include "balances/balances.hpp"
#include "common/common.hpp"
#include "common/stages.hpp"
#include "drifters/drifters.hpp"
#include "hydro/hydro.hpp"
#include "input/input.hpp"
#include "jetplume/jetplume.hpp"
#include "main/main.hpp"
#include "output/linkage/linkage.hpp"
#include "output/output.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"
#include "transport/transport.hpp"
#include "waves/waves.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

bool two_level(const StepCall& c) { return c.loop == TimeLoop::TwoLevel; }

// ---- The stress ratios of the bed slope the sediment step reads, once the bed stress of a
// step is known.
bool slope_stress_on() { return SEDSTEPOPT >= 1; }
void slope_stress_work(Stage, StepCall&) { slope_stress_ratios(); }

// ---- Shellfish larvae, carried by the hand-over fields.
bool larvae_on() { return ISTRAN(GRP_SFL) > 0; }
void larvae_work(Stage, StepCall&) { CALSFT(NTIMELEVEL, TWOLEVEL_ARG); }

// ---- Time series at chosen cells.
bool timeseries_on() { return TSOUTOPT >= 1; }

void timeseries_work(Stage s, StepCall& c) {
  if (s == Stage::LoopEntry) {
    tmsr_check_input();
    return;
  }
  if (two_level(c)) {
    if (TSOUTV3 <= N && N <= TSOUTV4 && tmsr_due(NSTEP_INCR)) {
      TMSR();
      c.written = true;
    }
  } else if (tmsr_due(1)) {
    TMSR();
    c.written = true;
  }
}

// ---- Dumps of chosen fields, every C70V3 steps within the window of card C70 [time units].
bool dumps_on() { return DUMPSW >= 1; }

void dumps_work(Stage, StepCall& c) {
  f32 t;  // model time in the run's time unit
  if (two_level(c) && DYNSTEP_FLAG != 0)
    t = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
  else
    t = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TIMEUNITSEC;
  if (!(HDMTC70V4 <= t && t <= HDMTC70V5)) return;
  if (interval_due(HDMTV3, C70V3, two_level(c) ? NSTEP_INCR : 1)) {
    DUMP();
    c.written = true;
  }
}

// ---- The volume-balance record of a debug run with wetting and drying, beside every
// time-series or dump record.
bool volume_log_on() { return WETDRY >= 1 && IDEBUG; }

void volume_log_work(Stage, StepCall& c) {
  if (two_level(c) && WETDRY > 97) return;
  if (c.written) write_zvolbal_record();
}

// ---- Vertical profiles at chosen cells within steps HDMTV1..HDMTV7.
bool profiles_on() { return VSFPOPT == 1; }

void profiles_work(Stage, StepCall&) {
  // The window of the profile steps, and any step after it that a profile is still due at
  // (a dynamic step can pass the window's last step).
  if ((HDMTV1 <= N && N <= HDMTV7) || vsfp_pending()) VSFP();
}

// ---- Snapshots of the surface, the velocities and the binary fields at the times of the
// snapshot table; all three also write the state the pressure solver failed on.
void surface_work(Stage s, StepCall&) {
  if (s == Stage::SolverFailed || snapshot_due()) SURFPLT();
}

void velocity_work(Stage s, StepCall&) {
  if (s == Stage::SolverFailed || (snapshot_due() && (VELPLTOPT == 1 || VELPLTOPT == 2))) VELPLTH();
}

void binary_work(Stage s, StepCall&) {
  if (s == Stage::SolverFailed)
    QVXPOUT(-1);
  else if ((QV_WC_FLAG == 1 || QV_BED_FLAG >= 1) && snapshot_due())
    QVXPOUT(0);
}

// A snapshot time that was due has been written: the table moves on to its next time.
void snapshot_table_work(Stage, StepCall&) {
  if (snapshot_due()) SNAPSHOT_INDEX += 1;
}

// ---- Bed plots of the two-time-level loop, C71AV3 per reference period.
bool bed_plots_on() { return BEDPLTSW >= 1; }

void bed_plots_work(Stage, StepCall& c) {
  if (two_level(c) && N >= HDMT2TSTART && QV_BED_FLAG == 0) {
    BEDPLTH();
    HDMT2TSTART += NSTEPSPERIOD / C71AV3;
  }
}

// ---- Vertical sections of the velocity, C77V2 per reference period.
bool sections_on() { return C77V3 >= 1; }

void sections_work(Stage, StepCall&) {
  if (N >= HDMTV6) {
    VELPLTV();
    HDMTV6 += NSTEPSPERIOD / C77V2;
  }
}

// ---- Horizontal and vertical plots of the constituent groups 1..7, NHPLOT and NVPLOT per
// reference period. The toxic plot reads the first toxic from SCRLK3.
void copy_first_toxic() {
  for (i32 kk = 1; kk <= KC; ++kk)
    for (i32 l = 1; l <= LC; ++l) SCRLK3(l, kk) = TOX(l, kk, 1);
}

// The per-cell, per-layer array each horizontal contour group writes from.
const FArray<f32, 2>& contour_field(int k) {
  switch (k) {
    case 1:
      return SAL;
    case 2:
      return TEM;
    case 3:
      return DYE;
    case 4:
      return SFL;
    case 5:
      return SCRLK3;
    case 6:
      return SEDCONC0;
    default:
      return SNDCONC0;
  }
}

void plots_work(Stage s, StepCall& c) {
  if (s == Stage::LoopEntry) {
    check_plot_input();
    return;
  }
  if (!two_level(c) && KC > 0 && LC > 0) copy_first_toxic();
  for (int k = 1; k <= 7; ++k) {
    if ((IHPLOT(k) == 1 || IHPLOT(k) == 2) && N >= NHPLOTNEXT(k)) {
      if (two_level(c) && k == GRP_TOX) copy_first_toxic();
      if (ISTRAN(k) >= 1) SALPLTH(k, contour_field(k));
      NHPLOTNEXT(k) += NSTEPSPERIOD / NHPLOT(k);
    }
  }
  for (int k = 1; k <= 7; ++k) {
    if (N >= NVPLOTNEXT(k) && IVPLOTSW(k) > 0) {
      SALPLTV(k);
      NVPLOTNEXT(k) += NSTEPSPERIOD / NVPLOT(k);
    }
  }
}

// ---- Three-dimensional output, OUT3DV3 per reference period.
bool out3d_on() { return O3DSW == 1; }

void out3d_work(Stage, StepCall& c) {
  if (two_level(c) ? due_now(HDMTV2) : N >= HDMTV2) {
    OUT3D();
    move_past(HDMTV2, NSTEPSPERIOD / OUT3DV3);
  }
}

// ---- The console value monitor at the end of every step.
bool monitor_on() { return SHOWSW >= 1; }
void monitor_work(Stage, StepCall&) { SHOWVAL(); }

constexpr Stage kStepOut = Stage::Outputs;
constexpr std::uint32_t kSnapshot = stage_bit(kStepOut) | stage_bit(Stage::SolverFailed);
constexpr std::uint32_t kBalances =
    stage_bit(Stage::LoopEntry) | stage_bit(Stage::StepStart) | stage_bit(Stage::TransportStart) |
    stage_bit(Stage::SedimentStep) | stage_bit(Stage::TransportBalance) |
    stage_bit(Stage::TransportSkipped) | stage_bit(Stage::AfterBuoyancy) | stage_bit(kStepOut);

// The averaging sums the layer flows of the transport hand-over, so it asks for the hand-over.
constexpr std::uint32_t kResiduals =
    stage_bit(Stage::AfterTransport) | stage_bit(Stage::PassEnd) | stage_bit(kStepOut);

// clang-format off
constexpr std::array kTable{
  //       name                on             start_up        stages                                              work                 restart     end_of_run   new_run        read_input
  SubModel{"waves",            waves_on,      waves_start_up, stage_bit(Stage::BeforeExplicit),                   waves_work},
  // The balances before the sediment step: at its stage they take what the domain held before
  // the bed change moved the depth.
  SubModel{"balances",         balances_on,   nullptr,        kBalances,                                          balances_work,       nullptr,    balances_end},
  SubModel{"sediment",         sediment_on,   nullptr,        stage_bit(Stage::SedimentStep),                     sediment_work},
  SubModel{"bed slope stress", slope_stress_on, nullptr,        stage_bit(Stage::AfterBedStress),                   slope_stress_work},
  SubModel{"bed model SEDZLJ", sedzlj_on,     sedzlj_start_up, 0,                                                 nullptr,             sedzlj_restart, nullptr, nullptr,       SEDIC},
  SubModel{"non-hydrostatic pressure", nonhydrostatic_on, pnhs_start_up, 0,                                       nullptr,             pnhs_restart},
  SubModel{"buoyancy levels",  buoyancy_levels_on, buoyancy_levels_start_up, 0,                                    nullptr,             buoyancy_levels_restart},
  SubModel{"three-level vertical velocity", three_level_vertical_on, three_level_vertical_start_up, 0,              nullptr,             three_level_vertical_restart},
  SubModel{"toxics",           toxics_on,     nullptr,        0,                                                  nullptr,             nullptr,    toxics_end},
  // The linkage files take the hand-over of the transport fields after the transport step.
  SubModel{"linkage files",    linkage_on,    nullptr,        stage_bit(Stage::AfterTransport),                   nullptr,             nullptr,    nullptr,     linkage_new_run, linkage_read_input},
  SubModel{"water quality",    wq_on,         wq_start_up,    stage_bit(Stage::AfterTransport) | stage_bit(Stage::Outputs), wq_work,   wq_restart},
  SubModel{"larvae",           larvae_on,     nullptr,        stage_bit(Stage::AfterTransport),                   larvae_work},
  SubModel{"jet/plume",        jetplume_on,   nullptr,        stage_bit(Stage::VolumeSources),                    jetplume_work},
  SubModel{"time series",      timeseries_on, nullptr,        stage_bit(Stage::LoopEntry) | stage_bit(kStepOut),  timeseries_work},
  SubModel{"dumps",            dumps_on,      nullptr,        stage_bit(kStepOut),                                dumps_work},
  SubModel{"volume log",       volume_log_on, nullptr,        stage_bit(kStepOut),                                volume_log_work},
  SubModel{"profiles",         profiles_on,   nullptr,        stage_bit(kStepOut),                                profiles_work},
  SubModel{"residuals",        residuals_on,  residuals_start_up, kResiduals,                                   residuals_work},
  SubModel{"drifters",         drifters_on,   drifters_start_up, stage_bit(kStepOut),                                drifters_work,       nullptr,    nullptr,     nullptr,       drifters_read_input},
  SubModel{"analyses",         analyses_on,   analyses_start_up, stage_bit(kStepOut) | stage_bit(Stage::AfterLoop), analyses_work},
  SubModel{"surface",          nullptr,       nullptr,        kSnapshot,                                          surface_work},
  SubModel{"bed plots",        bed_plots_on,  nullptr,        stage_bit(kStepOut),                                bed_plots_work},
  SubModel{"velocity",         nullptr,       nullptr,        kSnapshot,                                          velocity_work},
  SubModel{"sections",         sections_on,   nullptr,        stage_bit(kStepOut),                                sections_work},
  SubModel{"plots",            nullptr,       nullptr,        stage_bit(Stage::LoopEntry) | stage_bit(kStepOut),  plots_work},
  SubModel{"binary",           nullptr,       nullptr,        kSnapshot,                                          binary_work},
  SubModel{"snapshot table",   nullptr,       nullptr,        stage_bit(kStepOut),                                snapshot_table_work},
  SubModel{"out3d",            out3d_on,      nullptr,        stage_bit(kStepOut),                                out3d_work},
  SubModel{"monitor",          monitor_on,    nullptr,        stage_bit(Stage::StepEnd),                          monitor_work,        nullptr,    nullptr,     SHOWVAL_RESET},
};
// clang-format on

}  // namespace

std::span<const SubModel> program_sub_models() { return kTable; }

}  // namespace kova
