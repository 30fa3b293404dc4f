// NEGDEP: the negative-depth check after a two-time-level external step. Every cell centre and
// every open west or south face whose depth (m) is negative or not finite is reported to the
// console and KOVALOG.OUT; with NEGDEPOPT = 2 such a depth is fatal: the subgrid-channel link
// table goes to the log, the crash restart snapshot and the dump files of the elevation system
// are written and the run stops.
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A depth that is not a number, infinite or below zero is reported.
inline bool bad_depth(f32 h) { return !(std::isfinite(h) && h >= 0.0f); }

void link_table(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda) {
  for (i32 i = 1; i <= NCHANCON; ++i) {
    kovalog().line(
        "    N    NMD  MTYP   I    J  IDRY      P           H           P1           H1");
    const i32 type = CHANTYPE(i);
    if (type == 1 || type == 2) {
      const i32 c = CHANLCHAN2(i);
      const i32 p = type == 1 ? CHANLCHAN(i) : CHANLHOST(i);
      kovalog().text(fmt("(I7,5I5,4F13.4)", N, i, type, IL(p), JL(p), CELLDRYI(p), HP(p) + BELV(p),
                         HP(p), H1P(p) + BELV(p), H1P(p)));
      kovalog().text(fmt("(17X,3I5,4F13.4)", IL(c), JL(c), CELLDRYI(c), HP(c) + BELV(c), HP(c),
                         H1P(c) + BELV(c), H1P(c)));
      const f32 now = type == 1 ? CHANFLOWB(i) : CHANFLOWA(i);
      const f32 start = type == 1 ? qchanoldb(i) : qchanolda(i);
      kovalog().text(fmt("(32X,4F13.4)", now, start, CHANFRIC(i), CHANCOND(i)));
    }
    kovalog().line(
        "                                     QCHANU       QCHANUT      CCCCHU       CCCCHV ");
  }
}

}  // namespace

void NEGDEP(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda,
            const i32& timelevel) {
  if (NEGDEPOPT < 1) return;
  bool found = false;
  for (i32 l = 2; l <= LA; ++l) {
    if (bad_depth(HP(l))) {
      negdep_report_block(" NEG DEPTH AT CELL CENTER", l);
      found = true;
    }
  }
  for (i32 l = 2; l <= LA; ++l) {
    if (bad_depth(HU(l)) && FACESW2(l) > 0.5f) {
      negdep_report_block(" NEG DEPTH AT WEST FACE", l);
      found = true;
    }
  }
  for (i32 l = 2; l <= LA; ++l) {
    if (bad_depth(HV(l)) && FACESW3(l) > 0.5f) {
      negdep_report_block(" NEG DEPTH AT SOUTH FACE", l);
      found = true;
    }
  }
  if (NEGDEPOPT != 2 || !found) return;

  link_table(qchanoldb, qchanolda);
  RESTOUT(1);
  write_extmode_dumps(timelevel);
  fatal_stop("  NEGATIVE DEPTH (NEGDEPOPT = 2): RUN STOPPED AT STEP N = " + std::to_string(N));
}

}  // namespace kova
