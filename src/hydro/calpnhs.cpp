// CALPNHS: non-hydrostatic pressure EXPLKC [m2/s2] at the layer centres of every water column.
// From the final layer velocities of the internal mode it forms the vertical velocity in fixed
// coordinates WPHYS [m/s], its upwind momentum fluxes and the jets of withdrawal/return pairs,
// and integrates the vertical momentum balance down from the free surface; the result is
// averaged with the previous call's. Runs serially at the end of the layer-velocity step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "common/common.hpp"
#include "grid/restart_fields.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Kept from the first call: the pressure on entry for the final averaging, the vertical
// momentum source of the jets per cell and layer, and the time levels the passes start from.
//
// The time derivative of the vertical momentum compares the vertical velocity of the call with
// that of the level its pass starts from: on a two-level pass the last step's (level n), on a
// leapfrog pass of the three-time-level loop the one of the step before (level n-1), with the
// surface rise over the leapfrog interval, as the continuity that gave WVEL has it. Neighbouring
// levels of the leapfrog belong to its two chains; a difference between them would feed each
// pressure back into the next with a gain of -1, a two-step oscillation that grows on any step
// length whatever the averaging weight.
//
// In the three-time-level loop each chain also keeps its own pressure, and a leapfrog pass from
// level n-1 is driven by the pressure of level n-1: the pressure lags the accelerations, which
// makes it act partly as a damping, and a damping taken at the middle level n of a leapfrog
// step amplifies the chains' two-step mode. The chain pressure of the next step's start level
// is left in EXPLKC for the momentum terms; the correction pass renews that of its own level.
struct Work {
  FArray<f32, 2> PNHPREV{"PNHPREV"};  // EXPLKC on entry [m2/s2]
  FArray<f32, 2> WRMOMZ{"WRMOMZ"};    // vertical momentum source of the jets [m4/s2]
  FArray<f32, 1> RELAXW{"RELAXW"};    // weight of the new pressure in the averaging
  FArray<f32, 2> WLEVEL1{"WLEVEL1"};  // WPHYS of the last pass of the previous step [m/s]
  FArray<f32, 2> WLEVEL2{"WLEVEL2"};  // WPHYS of the last pass of the step before that [m/s]
  FArray<f32, 1> PCALL1{"PCALL1"};    // P1 of the previous call: level n-1 of a leapfrog [m2/s2]
  FArray<f32, 2> QEVEN{"QEVEN"};      // pressure of the last even level (three-level loop) [m2/s2]
  FArray<f32, 2> QODD{"QODD"};        // pressure of the last odd level [m2/s2]
  // Whether the steps of WLEVEL1 and WLEVEL2 and the previous call ended with a leapfrog pass:
  // the vertical velocity of a leapfrog pass, from the mean flows of levels n-1 and n+1, sits at
  // level n, that of a two-level pass half a step before its end level; the time derivative
  // divides by the time between the two.
  bool leap1 = false, leap2 = false, leap_call = false;
  bool leapfrog_run = false;  // a leapfrog pass has run: the three-time-level loop
  i32 last_n = std::numeric_limits<i32>::min();  // N of the previous call
  // The kept levels came from a restart file: the run goes on from them, it does not start
  // from rest at its first step.
  bool restored = false;
};

state::RunWork<Work> kept{"CALPNHS"};

Work& work() {
  Work& w = *kept;
  return w;
}

void prepare(Work& w) {
  if (w.PNHPREV.allocated() && w.PNHPREV.ubound(1) == LCDIM && w.PNHPREV.ubound(2) == KCDIM) return;
  w.PNHPREV.allocate(LCDIM, KCDIM);
  w.WRMOMZ.allocate(LCDIM, KCDIM);
  w.RELAXW.allocate(LCDIM);
  w.WLEVEL1.allocate(LCDIM, Dim(0, KCDIM));
  w.WLEVEL2.allocate(LCDIM, Dim(0, KCDIM));
  w.PCALL1.allocate(LCDIM);
  w.QEVEN.allocate(LCDIM, KCDIM);
  w.QODD.allocate(LCDIM, KCDIM);
  w.last_n = std::numeric_limits<i32>::min();
}

// The level the pass starts from: its vertical velocity, depth and surface potential; the
// inverse of the interval the pass spans and of the time between the middles of the two passes
// whose vertical velocities are compared [1/s].
struct Reference {
  const FArray<f32, 2>* w = nullptr;
  const FArray<f32, 1>* h = nullptr;
  const FArray<f32, 1>* p = nullptr;
  f32 spaninv = 0.0f, gapinv = 0.0f;
};

// Moves the kept levels on when a new step begins (every call but the correction pass of the
// three-time-level loop, which follows the leapfrog pass of its step) and picks the start level
// of the pass. A run starts from rest: no vertical velocity, P1 as the older level. A two-level
// pass after a two-level step keeps the single step of the two-time-level loop.
Reference reference_level(Work& w) {
  const bool leapfrog = NTIMELEVEL == 3;
  const bool first = w.last_n == std::numeric_limits<i32>::min();
  const bool same_step = !first && N == w.last_n && !leapfrog && w.leap_call;
  if (!same_step && (first || (N == 1 && !w.restored))) {
    for (i32 k = 0; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) {
        w.WLEVEL1(l, k) = N == 1 ? 0.0f : WPHYS1(l, k);
        w.WLEVEL2(l, k) = w.WLEVEL1(l, k);
      }
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) w.QEVEN(l, k) = w.QODD(l, k) = EXPLKC(l, k);
    for (i32 l = 2; l <= LA; ++l) w.PCALL1(l) = P1(l);
    w.leap1 = w.leap2 = leapfrog;
    w.leapfrog_run = false;
  } else if (!same_step) {
    for (i32 k = 0; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) {
        w.WLEVEL2(l, k) = w.WLEVEL1(l, k);
        w.WLEVEL1(l, k) = WPHYS1(l, k);
      }
    w.leap2 = w.leap1;
    w.leap1 = w.leap_call;
  }
  Reference r;
  if (leapfrog) {
    r.w = &w.WLEVEL2;
    r.h = &H2P;
    r.p = &w.PCALL1;
    r.spaninv = 1.0f / DTTWICE;
    r.gapinv = w.leap2 ? 1.0f / DTTWICE : 1.0f / (1.5f * DT);
  } else {
    r.w = &w.WLEVEL1;
    r.h = &H1P;
    r.p = &P1;
    r.spaninv = DTSTEPINV;
    r.gapinv = w.leap1 ? 1.0f / (1.5f * DT) : DTSTEPINV;
  }
  return r;
}

// The end of the call: in the three-time-level loop the new pressure becomes its level's chain
// pressure and EXPLKC that of the next step's start level (level n of this step); the levels of
// this call are kept for the next.
void keep_levels(Work& w) {
  const bool leapfrog = NTIMELEVEL == 3;
  if (leapfrog) w.leapfrog_run = true;
  if (w.leapfrog_run) {
    FArray<f32, 2>& mine = N % 2 == 0 ? w.QEVEN : w.QODD;
    const FArray<f32, 2>& next = N % 2 == 0 ? w.QODD : w.QEVEN;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        mine(l, k) = EXPLKC(l, k);
        EXPLKC(l, k) = next(l, k);
      }
  }
  for (i32 l = 2; l <= LA; ++l) w.PCALL1(l) = P1(l);
  w.leap_call = leapfrog;
  w.last_n = N;
}

// Weight of the newly formed pressure in the average with the previous call's. The pressure is
// formed from the accelerations of the last steps, which the earlier pressure has driven: a
// pressure q in a column moves its face flows, and through the surface and the interfaces the
// column forms about -s q back in each of the next two steps, where
//   s = (4/pi^2) H^2 x sum over the open faces of width / (centre distance x cell area)
// (4/pi^2 H^2 is the largest vertical response of a column with zero pressure at the surface).
// The weight 1/(2 max(1, s)) keeps weight x s at 1/2 or less, so that this feedback dies out
// also where the cells are small against the depth; on wider cells (s <= 1) it is the plain mean.
inline f32 relaxation_weight(i32 l) {
  const i32 ln = LJPLUS(l);
  const f32 faces = FACEU(l) * YLENU(l) * XLENVINV(l) +
                    FACEU(l + 1) * YLENU(l + 1) * XLENVINV(l + 1) +
                    FACEV(l) * XLENV(l) * YLENVINV(l) + FACEV(ln) * XLENV(ln) * YLENVINV(ln);
  const f32 s = 0.405285f * HP(l) * HP(l) * faces * CELLAREAINV(l);
  return 0.5f / std::max(1.0f, s);
}

// Advection of the cell field x along its slopes by the velocities of layer k: half the face
// velocity times the slope across each of the four faces.
inline f32 slope_advection(const FArray<f32, 1>& x, i32 l, i32 k) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l);
  return 0.5f * UVEL(l + 1, k) * (x(l + 1) - x(l)) * XLENVINV(l + 1) +
         0.5f * UVEL(l, k) * (x(l) - x(l - 1)) * XLENVINV(l) +
         0.5f * VVEL(ln, k) * (x(ln) - x(l)) * YLENVINV(ln) +
         0.5f * VVEL(l, k) * (x(l) - x(ls)) * YLENVINV(l);
}

// Vertical velocity of the free surface and of the bed at the level of layer k [m/s]. The
// surface rises over the interval of the pass, as the depth does in the continuity that gave WVEL.
inline f32 surface_motion(const Reference& r, i32 l, i32 k) {
  return GRAVINV * ((P(l) - (*r.p)(l)) * r.spaninv + slope_advection(P, l, k));
}
inline f32 bed_motion(i32 l, i32 k) {
  return (BELV(l) - BELVINIT(l)) * DTSTEPINV + slope_advection(BELV, l, k);
}

// Where a jet of option opt at cell l stores its source; 0 where it stores nothing.
inline i32 jet_cell(i32 opt, i32 l) {
  if (opt == 1 || opt == 2) return l;
  if (opt == 3) return l + 1;
  if (opt == 4) return LJPLUS(l);
  return 0;
}

// 8. Vertical momentum of the jets of the withdrawal/return pairs [m4/s2]. Each store replaces
// what is there: the last source landing on a cell and layer remains.
void jet_sources(Work& w) {
  for (i32 m = 1; m <= NWRCELL; ++m) {
    const f32 q = WRFLOW(WRSERID(m));
    if (WRINT8(m) > 0) {
      // The water leaves from the withdrawal cell, or from the return cell when the flow runs
      // backwards.
      const bool forward = q >= 0.0f;
      const i32 l = forward ? LIJ(WR_IU(m), WRIUP(m)) : LIJ(WR_ID(m), WRIDN(m));
      const i32 k = forward ? WRJUP(m) : WRJDN(m);
      const f32 qa = std::fabs(q) + WRCARD(m);
      const f32 mw = qa * qa / (H1P(l) * LAYERFRAC(k) * WRREAL10(m));
      const i32 to = jet_cell(WRINT8(m), l);
      if (to > 0) w.WRMOMZ(to, k) = -mw;
    }
    if (WRINT9(m) > 0) {
      const i32 l = LIJ(WR_ID(m), WRIDN(m));
      const i32 k = WRJDN(m);
      // A jet within one degree of the vertical counts as vertical.
      const f32 f =
          std::fabs(WRREAL12(m) - 90.0f) < 1.0f ? 1.0f : std::sin(WRREAL12(m) * 0.017453f);
      const f32 qa = WRCARD(m) + q;
      const f32 mr = f * (qa * qa) / (H1P(l) * LAYERFRAC(k) * WRREAL11(m));
      const i32 to = jet_cell(WRINT9(m), l);
      if (to > 0) w.WRMOMZ(to, k) = mr;
    }
  }
}

// Residual of the vertical momentum balance of interface k of cell l: the change of H w per
// unit sigma over the step and the horizontal flux divergence [m4/s2].
inline f32 residual(const Reference& r, i32 l, i32 k) {
  return r.gapinv * CELLAREA(l) * (HP(l) * WPHYS(l, k) - (*r.h)(l) * (*r.w)(l, k)) +
         TURBCOEFB(l + 1, k) - TURBCOEFB(l, k) + TURBCOEFA(LJPLUS(l), k) - TURBCOEFA(l, k);
}

void write_diagnostics() {
  TextOut f;
  f.open_or_stop(out_path("PNHYDS.DIA"), FileMode::Create);
  for (i32 l = 2; l <= LA; ++l) {
    // Ten pressures to a record; further layers continue on lines of ten after 10 blanks.
    Fmt r("(2I5,10F14.5:/(10X,10F14.5))");
    r << IL(l) << JL(l);
    for (i32 k = 1; k <= KC; ++k) r << EXPLKC(l, k);
    f.write(r);
  }
  f.close();
}

constexpr const char* kRestartTitle = "NON-HYDROSTATIC PRESSURE RESTART";

// The flags of the kept work as integers of the restart file.
i32 flag(bool b) { return b ? 1 : 0; }

}  // namespace

bool nonhydrostatic_on() { return KC >= 2 && NONHYDOPT > 0; }

// PNHYDRST.OUT: the pressure and the vertical velocity of the last call, the kept levels of
// the passes and their flags. The step of the last call is kept relative to the step count
// of the write, as a restarted run counts its steps from 0 again, and of that count only
// whether it is odd.
void pnhs_restart() {
  Work& w = work();
  prepare(w);
  const bool called = w.last_n != std::numeric_limits<i32>::min();
  i32 flags[7] = {flag(called),      flag(w.leap1),        flag(w.leap2),
                  flag(w.leap_call), flag(w.leapfrog_run), called ? w.last_n - N : 0,
                  N % 2 == 0 ? 0 : 1};
  restart::FieldsOut f("PNHYDRST.OUT", kRestartTitle);
  f.field("FLAGS", flags, 7);
  f.array("EXPLKC", EXPLKC);
  f.array("WPHYS1", WPHYS1);
  f.array("WLEVEL1", w.WLEVEL1);
  f.array("WLEVEL2", w.WLEVEL2);
  f.array("PCALL1", w.PCALL1);
  f.array("QEVEN", w.QEVEN);
  f.array("QODD", w.QODD);
  f.commit();
}

// A restarted run reads pnhydrst.inp back before its first step; without that file the
// pressure starts from rest, as in a new run, and the run says so.
void pnhs_start_up(const StepCall&) {
  if (RESTARTINMODE == 0) return;
  restart::FieldsIn f;
  if (!f.open("pnhydrst.inp")) {
    log_warning(
        "NO PNHYDRST.INP: THE NON-HYDROSTATIC PRESSURE STARTS FROM REST, NOT FROM THE RESTART",
        true);
    return;
  }
  console("READING RESTART FILE: PNHYDRST.INP");
  f.expect_title(kRestartTitle);
  Work& w = work();
  prepare(w);
  i32 flags[7] = {};
  f.field("FLAGS", flags, 7);
  // Switches, but for the step of the last call relative to the write: 0 or before.
  for (int i = 0; i < 7; ++i)
    restart::check_value("PNHYDRST.INP", "FLAGS(" + std::to_string(i + 1) + ")", "", flags[i],
                         i == 5 ? restart::Limits{-1.0e9, 0.0} : restart::kSwitch);
  f.array("EXPLKC", EXPLKC);
  f.array("WPHYS1", WPHYS1);
  f.array("WLEVEL1", w.WLEVEL1);
  f.array("WLEVEL2", w.WLEVEL2);
  f.array("PCALL1", w.PCALL1);
  f.array("QEVEN", w.QEVEN);
  f.array("QODD", w.QODD);
  f.expect_end();
  if (flags[0] == 0) return;  // written before the first call: a start from rest
  w.leap1 = flags[1] != 0;
  w.leap2 = flags[2] != 0;
  w.leap_call = flags[3] != 0;
  w.leapfrog_run = flags[4] != 0;
  w.last_n = flags[5];  // the restarted run's steps count from 0 at the write
  w.restored = true;
  // The leapfrog chains go by the parity of the step: after an odd step count the restarted
  // run's even steps are the writer's odd ones.
  if (flags[6] % 2 != 0)
    for (i64 i = 0; i < w.QEVEN.size(); ++i) std::swap(w.QEVEN.data()[i], w.QODD.data()[i]);
}

void CALPNHS() {
  Work& w = work();
  prepare(w);
  DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  DTSTEPINV = 1.0f / DTSTEP;
  const i32 ks = KC - 1;
  const Reference r = reference_level(w);

  if (N == 1 && !w.restored)
    for (i32 k = 0; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WPHYS1(l, k) = 0.0f;

  // 3 and 4. The bed's own rise, the surface's rise and advection, and in between the share of
  // both that the height of the interface carries plus the velocity relative to the layers. The
  // interface moves with its own height fraction: the centre fraction of the layer below would
  // give it half a layer less of the surface motion (with two layers half its rise).
  for (i32 l = 2; l <= LA; ++l) {
    WPHYS(l, 0) = (BELV(l) - BELVINIT(l)) * DTSTEPINV;
    WPHYS(l, KC) = surface_motion(r, l, KC);
  }
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 2; l <= LA; ++l)
      WPHYS(l, k) =
          ZINTF(k) * surface_motion(r, l, k) + WVEL(l, k) + (1.0f - ZINTF(k)) * bed_motion(l, k);

  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      w.PNHPREV(l, k) = EXPLKC(l, k);
      TURBCOEFB(l, k) = 0.0f;
      TURBCOEFA(l, k) = 0.0f;
    }
  // 6. Upwind fluxes of WPHYS through the west and south faces at the interior interfaces.
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 fu = 0.5f * (QXLAY(l, k) + QXLAY(l, k + 1));
      TURBCOEFB(l, k) = std::max(fu, 0.0f) * WPHYS(l - 1, k) + std::min(fu, 0.0f) * WPHYS(l, k);
      const f32 fv = 0.5f * (QYLAY(l, k) + QYLAY(l, k + 1));
      TURBCOEFA(l, k) =
          std::max(fv, 0.0f) * WPHYS(LJMINUS(l), k) + std::min(fv, 0.0f) * WPHYS(l, k);
    }
  // 7. Upwind fluxes through the layer centres [m4/s2].
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      w.WRMOMZ(l, k) = 0.0f;
      const f32 fw = CELLAREA(l) * 0.5f * (WVEL(l, k - 1) + WVEL(l, k));
      TURBCOEFE(l, k) = std::max(fw, 0.0f) * WPHYS(l, k - 1) + std::min(fw, 0.0f) * WPHYS(l, k);
    }
  jet_sources(w);

  // 9 and 10. Down from the zero pressure of the free surface: the upper half of the top layer,
  // then each interface control volume from the centre of layer k to that of layer k + 1.
  // Every flux term is per unit plan area, so the pressure does not depend on the cell size.
  for (i32 l = 2; l <= LA; ++l) {
    const f32 a = 0.5f * LAYERFRAC(KC) / CELLAREA(l);
    EXPLKC(l, KC) = a * 0.75f * residual(r, l, KC) + a * 0.25f * residual(r, l, ks) -
                    TURBCOEFE(l, KC) / CELLAREA(l);
  }
  for (i32 k = ks; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l)
      EXPLKC(l, k) = EXPLKC(l, k + 1) +
                     (TURBCOEFE(l, k + 1) - TURBCOEFE(l, k) - w.WRMOMZ(l, k)) / CELLAREA(l) +
                     (0.5f * (LAYERFRAC(k + 1) + LAYERFRAC(k)) / CELLAREA(l)) * residual(r, l, k);

  for (i32 k = 0; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) WPHYS1(l, k) = WPHYS(l, k);
  for (i32 l = 2; l <= LA; ++l) w.RELAXW(l) = relaxation_weight(l);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      EXPLKC(l, k) = (1.0f - w.RELAXW(l)) * w.PNHPREV(l, k) + w.RELAXW(l) * EXPLKC(l, k);

  if (N == 2 && IDEBUG) write_diagnostics();
  keep_levels(w);
}

}  // namespace kova
