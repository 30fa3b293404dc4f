// WQ3D: one hydrodynamic step of the water-quality model. Every call brings the time-varying
// inputs up to date, moves the constituents with the flow and keeps the macroalgae's mass per
// area over the step's depth change; on a kinetic step (the first call, then whenever the time
// gathered reaches DTWQ) it updates the surface light, keeps the concentrations of the start of
// the step, refreshes the bacteria die-off tables, runs the kinetics and the outputs, the
// sediment diagenesis and the RPEM sub-model. On the three-level loop the transported
// constituents keep their mass per area over the depth a correction pass computes after the call.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "hydro/hydro.hpp"
#include "input/input.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"
#include "wq/diagenesis.hpp"
#include "wq/kinetics.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

// The depths the transported constituents were formed over at the call of the step [m], and
// whether the step called: a correction pass of the three-level loop computes the step's depth
// once more after the call, and the next leapfrog transport takes the corrected depth as the
// one they hold for.
struct FormedDepth {
  std::vector<f64> h;
  bool called = false;
};
state::RunWork<FormedDepth> formed{"WQ3D"};

// Number of constituents per cell and layer: macroalgae rides after the others.
i32 constituents() { return MACALGIDX > 0 ? NWQCONST + 1 : NWQCONST; }

// End of the run [day].
f64 run_end_day() {
  return (static_cast<f64>(TIMEUNITSEC) * STARTTIME + static_cast<f64>(NPERIODS) * REFPERIOD) /
         86400.0;
}

// One day window of atmospheric series 1 centred at c, scanned from ATMPTR1 on: the mean of
// its radiation and the share of its points with radiation. The scan stops at the last point
// (the series was checked to reach past the run before the loop).
void scan_window(f64 c, f32& mean, f32& fraction) {
  f32 sum = 0.0f;
  i32 npos = 0, nall = 0;
  const i32 last = ASERNPTS(1);
  while (ATMPTR1 <= last && c + 0.5 > static_cast<f64>(ASERTAB3(ATMPTR1, 1))) {
    ++nall;
    if (ASERTAB4(ATMPTR1, 1) > 0.0f) {
      sum += ASERTAB4(ATMPTR1, 1);
      ++npos;
    }
    ++ATMPTR1;
  }
  if (nall > 0) {
    mean = sum / static_cast<f32>(nall);
    fraction = static_cast<f32>(npos) / static_cast<f32>(nall);
  } else {
    mean = 0.0f;
    fraction = 1.0f;
  }
}

void set_up_windows() {
  SUNWINCUR = TIMEDAY + 0.5;
  SUNWINNEXT = std::trunc(TIMEDAY) + 1.5;
  ATMPTR1 = 1;
  while (ATMPTR1 < ASERNPTS(1) && static_cast<f64>(ASERTAB3(ATMPTR1, 1)) < SUNWINCUR - 0.5)
    ++ATMPTR1;
  scan_window(SUNWINCUR, SUNMEANCUR, SUNFRACCUR);
  scan_window(SUNWINNEXT, SUNMEANNEXT, SUNFRACNEXT);
}

void advance_windows() {
  SUNFRACCUR = SUNFRACNEXT;
  SUNWINCUR = SUNWINNEXT;
  SUNMEANCUR = SUNMEANNEXT;
  SUNWINNEXT = SUNWINNEXT + 1.0;
  scan_window(SUNWINNEXT, SUNMEANNEXT, SUNFRACNEXT);
}

// Surface radiation of the kinetic step by the solar option [Ly/day].
void surface_light() {
  constexpr f32 ly_per_wm2 = 2.065f;
  if (IWQSOLAR == 0) {
    RADOPTDAY = RADCURR;
  } else if (IWQSOLAR == 1) {
    RWQSUN();
    RADCURR = SUNRAD;
    FD = SUNFD;
    RADOPTDAY = std::max(RADOPTDAY, SUNRAD);
  } else if (IWQSOLAR >= 2) {
    const f32 f = static_cast<f32>(TIMEDAY - SUNWINCUR);
    const f32 m = SUNMEANCUR + f * (SUNMEANNEXT - SUNMEANCUR);
    const f32 d = SUNFRACCUR + f * (SUNFRACNEXT - SUNFRACCUR);
    RADCURR = (WQSOLARPAR * ly_per_wm2) * m;
    if (IWQSOLAR == 2) {
      RADOPTDAY = std::max(RADOPTDAY, std::max(0.85f * RADCURR, 10.0f));
      f32 s;
      if (NATMSER > 1 || ASEROPT4) {
        s = 0.0f;
        for (i32 l = 2; l <= LA; ++l) s += SOLARCELL(l);
        s = LA >= 2 ? s / static_cast<f32>(LA - 1) : 0.0f;
      } else {
        s = SOLARCELL(1);
      }
      RADCURR = (WQSOLARPAR * ly_per_wm2) * s;
      FD = 1.0f;
    } else {
      FD = d;
      RADOPTDAY = std::max(RADOPTDAY, RADCURR);
    }
  }
}

// Dissolved-oxygen mass per unit area of every cell layer times the step in days, added
// (sign 1) or taken (sign -1) from both transport accumulators.
void oxygen_transport(f32 sign) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 v = WQCONC(l, k, 19) * DTSTEP * LAYERFRAC(k) * HP(l) / 86400.0f;
      DOTRANSACC(l, k) = DOTRANSACC(l, k) + sign * v;
      DOTRANSACC2(l, k) = DOTRANSACC2(l, k) + sign * v;
    }
}

// Layer k of constituent n: cells 2..LA lie side by side in memory.
void copy_cells(FArray<f32, 3>& to, const FArray<f32, 3>& from, i32 k, i32 n) {
  if (LA < 2) return;
  std::memcpy(&to(2, k, n), &from(2, k, n), sizeof(f32) * static_cast<std::size_t>(LA - 1));
}

// The concentrations of the start of the kinetic step: the kinetics' copy of the active
// constituents and macroalgae, and the writers' copy of every constituent.
void start_of_step_copies() {
  const i32 n = constituents();
  for (i32 nw = 1; nw <= n; ++nw) {
    const bool kinetics_copy = IWQACT(nw) != 0 || (MACALGIDX > 0 && nw == n);
    for (i32 k = 1; k <= KC; ++k) {
      if (kinetics_copy) copy_cells(WQCONCOLD, WQCONC, k, nw);
      copy_cells(WQCONCSTART, WQCONC, k, nw);
    }
  }
}

void bacteria_tables() {
  f32 t = TEMTBLMIN;
  for (i32 i = 1; i <= NWQTEMP; ++i) {
    const f32 x = KFCB * std::pow(TFCB, t - 20.0f) * DTWQHALF;
    WQTTAB15(i) = 1.0f - x;
    WQTTAB14(i) = 1.0f / (1.0f + x);
    t = t + TEMTBLSTEP;
  }
}

// Without temperature transport the heat step does not run, and with it neither the light
// routine: the driver then derives the chlorophyll from the algal carbon and the extinction
// of every cell and layer itself, as the heat step would, so the kinetics see their light
// field in every run.
void light_without_heat() {
  if (ISTRAN(GRP_TEM) > 0) return;
  chlorophyll_from_carbon();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) GET_EXT_COEFF(l, k);
}

void kinetics() {
  const ScopedTimer timer(TWQKINETIC);
  switch (IWQKINOPT) {
    case 0:
      WQSKE0();
      break;
    case 1:
      WQSKE1();
      break;
    case 2:
      WQSKE2();
      break;
    case 3:
      WQSKE3();
      break;
    case 4:
      WQSKE4();
      break;
    default:
      break;
  }
}

// Whether the time gathered has reached the kinetic step DTWQ. The time is summed in double
// precision from the steps of the calls; the steps and DTWQ are single-precision numbers that
// hold the values given (7.2 s, 7200 s / 86400 s/day) to 6e-8 of themselves, so a sum within a
// millionth of DTWQ has reached it. Compared as they are, 8 steps of 900 s summed in single
// precision fall short of a DTWQ of 7200 s and the kinetic step waits a ninth step. The margin
// is far below a step (and never above half of one): a DTWQ that is no multiple of the step
// still waits for the first call past it.
bool kinetic_step_due() {
  const f64 dtwq = static_cast<f64>(DTWQ);
  const f64 margin = std::min(1.0e-6 * std::fabs(dtwq), 0.5 * static_cast<f64>(DTSTEP) / 86400.0);
  return WQTIMEACC >= dtwq - margin;
}

bool in_output_window() {
  return IWQTS > 0 && static_cast<f64>(WQTSBEG) <= TIMEDAY &&
         TIMEDAY <= static_cast<f64>(WQTSEND) && WQTSEND > 0.0f;
}

void diagenesis() {
  {
    const ScopedTimer timer(TWQDIAGEN);
    SMMBE();
  }
  const bool window = sm_in_window();
  if (ISMTS > 0 && window && sm_interval_due(SMTSFREQ)) WSMTS();
  if (ISSDBIN > 0 && window) WSMTSBIN();
}

// The kinetic step the loop takes: DTWQ in whole calls of the driver, each the step of the
// loop, two steps of DT on the three-level loop, which moves the water quality every second
// step. A DTWQ that is no whole number of calls falls due at the first call past it (a DTWQ of
// one step of DT on the three-level loop gives steps of two): the log says so once, with the
// step taken. The dynamic step has calls of changing length and is not said.
void say_kinetic_step() {
  if (DYNSTEP_FLAG != 0 || !(DT > 0.0f) || !(DTWQ > 0.0f)) return;
  const bool three = TIMELOOPOPT <= 0;
  const f32 step = three ? 2.0f * DT : DT;
  const f64 call = static_cast<f64>(step) / 86400.0;
  const f64 dtwq = static_cast<f64>(DTWQ);
  const f64 margin = std::min(1.0e-6 * dtwq, 0.5 * call);
  const f64 calls = std::max(1.0, std::ceil((dtwq - margin) / call));
  if (std::fabs(calls * call - dtwq) <= margin) return;
  const std::string loop =
      three ? " S THE THREE-LEVEL LOOP MOVES THE WATER QUALITY OVER AT A TIME (TWO STEPS OF DT ="
            : " S OF THE STEP OF THE TWO-LEVEL LOOP (DT =";
  // Seconds to a tenth, as the card gives them: DTWQ is held in days.
  const auto seconds = [](f64 v) {
    std::string t = fmt("(F16.1)", v);
    t.erase(0, t.find_first_not_of(' '));
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return " " + t;
  };
  log_warning(" WQ3DWC.INP CARD C02: DTWQ =" + seconds(dtwq * 86400.0) +
              " S IS NO WHOLE NUMBER OF THE" + seconds(step) + loop + seconds(DT) +
              " S): THE KINETIC STEP IS" + seconds(calls * step) + " S, " +
              std::to_string(static_cast<long long>(calls)) + (calls == 1.0 ? " CALL" : " CALLS") +
              " OF THE WATER-QUALITY DRIVER");
}

}  // namespace

f32 wq_model_day() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIMEDAY);
  return (static_cast<f32>(N) * DT + STARTTIME * TIMEUNITSEC) / 86400.0f;
}

f32 wq_output_time() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / static_cast<f64>(TSERTIMEUNIT));
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TSERTIMEUNIT;
}

f32 wq_step_mean(i32 l, i32 k, i32 n) { return (WQCONCSTART(l, k, n) + WQCONC(l, k, n)) * 0.5f; }

void wq_check_before_loop() {
  say_kinetic_step();
  if (IWQSOLAR < 2) return;
  if (NATMSER < 1)
    fatal_stop("IWQSOLAR = " + std::to_string(IWQSOLAR) +
               " TAKES THE LIGHT FROM ATMOSPHERIC SERIES 1, BUT NATMSER = 0 (NO SERIES IN "
               "ASER.INP, WHICH IS READ ONLY WITH TEMPERATURE TRANSPORTED): CARD C05 OF "
               "WQ3DWC.INP");
  const i32 np = ASERNPTS(1);
  const f64 need = run_end_day() + 1.0;
  if (np < 1 || static_cast<f64>(ASERTAB3(np, 1)) < need)
    fatal_stop("ATMOSPHERIC SERIES 1 OF ASER.INP ENDS AT DAY " +
               std::to_string(np < 1 ? 0.0 : static_cast<f64>(ASERTAB3(np, 1))) + ", BEFORE DAY " +
               std::to_string(need) +
               " (THE RUN END PLUS ONE DAY) THAT THE DAY WINDOWS OF IWQSOLAR = " +
               std::to_string(IWQSOLAR) + " READ");
}

void wq_keep_mass_over_correction() {
  FormedDepth& f = *formed;
  if (!f.called) return;
  f.called = false;
  // A moving bed scales them to the depth it leaves, in either pass.
  if (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1) return;
  for (i32 l = 2; l <= LA; ++l) {
    const f64 was = f.h[static_cast<std::size_t>(l)], now = depth_total(l);
    if (!(was > 0.0 && now > 0.0) || was == now) continue;
    for (i32 nw = 1; nw <= NWQCONST; ++nw) {
      if (IWQACT(nw) != 1) continue;
      for (i32 k = 1; k <= KC; ++k) store_scale(WQCONC(l, k, nw), WQCONCREM(l, k, nw), was, now);
    }
  }
}

void WQ3D(const i32& istl, const i32& is2tl) {
  if (N == 1) WQTSACC = 0.0f;
  // The time this call moves the constituents over: the three-level loop calls every second
  // step and transports over two.
  if (TIMELOOPOPT <= 0)
    DTSTEP = DTTWICE;
  else
    DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  WQTIMEACC = WQTIMEACC + static_cast<f64>(DTSTEP) / 86400.0;

  if (ITNWQ == 0) {
    WQDAYNEXT = std::trunc(TIMEDAY) + 1.0;
    if (IWQSOLAR > 1 && NATMSER > 0) set_up_windows();
    // The initial-condition file or a restart's concentrations were read at start-up
    // (WQ3DINP).
    if (IWQAGR == 1) RWQAGR(AGRDAYNEXT);
    if (IWQSTL == 1) RWQSTL(STLDAYNEXT);
    // A restarted run takes up the clock of the run that wrote its restart, so this call
    // need not be a kinetic step.
    wq_restart_clock();
    if (IWQICI == 2) wq_restart_binary_sums();
  } else {
    // The zone files hold blocks by day: each is read when the model reaches its day.
    const f64 day = static_cast<f64>(wq_model_day());
    if (IWQAGR == 1 && day >= static_cast<f64>(AGRDAYNEXT)) RWQAGR(AGRDAYNEXT);
    if (IWQSTL == 1 && day >= static_cast<f64>(STLDAYNEXT)) RWQSTL(STLDAYNEXT);
  }

  if (IWQBEN == 2) {
    const f32 t = wq_model_day();
    if (t >= BENDAYNEXT) RWQBEN2(t);
  }
  if (IWQPSOPT == 1) RWQPSL();
  if (IWQPSOPT == 2) CALCSER(istl);
  RWQATM();
  // The first set of diagenesis initial states was applied at start-up (WQ3DINP), also when a
  // restart has set the call count on; the later ones apply when the steps reach the one they
  // name.
  if (IWQBEN == 1 && ISMICOPT == 1 && sm_marker_reached(SMICINEXT)) RSMICI(SMICINEXT);

  if (DOCOMPSW > 0) oxygen_transport(-1.0f);
  CALWQC(istl, is2tl);
  if (DOCOMPSW > 0) oxygen_transport(1.0f);
  // The macroalgae stay on the bed while the depth the transport just moved the others over
  // changes above them: every call, kinetic step or not, so that each depth change is taken
  // once and the kinetics see them on the thickness they hold now.
  rescale_macroalgae(istl);
  if (TIMELOOPOPT <= 0) {
    FormedDepth& f = *formed;
    if (f.h.size() != static_cast<std::size_t>(LC) + 1)
      f.h.assign(static_cast<std::size_t>(LC) + 1, 0.0);
    for (i32 l = 2; l <= LA; ++l) f.h[static_cast<std::size_t>(l)] = depth_total(l);
    f.called = true;
  }

  if (ITNWQ != 0 && !kinetic_step_due()) {
    ITNWQ = ITNWQ + 1;
    return;
  }

  DTWQACT = static_cast<f32>(WQTIMEACC);
  DTWQHALF = 0.5f * DTWQACT;
  WQTIMEACC = 0.0;

  if (TIMEDAY > WQDAYNEXT) {
    RADPREV3 = RADPREV2;
    RADPREV2 = RADPREV1;
    RADPREV1 = RADOPTDAY;
    if (IWQSOLAR > 0) RADOPTDAY = 0.0f;
    WQDAYNEXT = WQDAYNEXT + 1.0;
  }
  if (IWQSOLAR > 1 && TIMEDAY > SUNWINNEXT) advance_windows();
  surface_light();
  start_of_step_copies();
  bacteria_tables();
  light_without_heat();
  kinetics();

  if (IWQNC == 1) WWQNC();
  if (in_output_window()) {
    // Each kinetic step stands for the time it integrated; a record is due at the step
    // nearest its time, so an interval given in rounded days (0.0417 for an hour) still
    // falls on the step at its end.
    WQTSACC = WQTSACC + DTWQACT;
    if (WQTSACC + 0.5f * DTSTEP / 86400.0f >= WQTSINTV) {
      WWQTS();
      WQTSACC = 0.0f;
    }
    WWQTSBIN();
  }
  if (IWQBEN == 1) diagenesis();
  if (IRPEM == 1) CAL_RPEM();
  ITNWQ = ITNWQ + 1;
}

}  // namespace kova
