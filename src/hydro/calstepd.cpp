// CALSTEPD: the dynamic time step of the two-time-level loop. Over the wet cells it finds four
// stability limits of the step length [s] (momentum advection, advection of the cell volume,
// bottom friction against the curvature acceleration, depth change), keeps the smallest times
// the safety factor as a whole number of base steps DT, lets the step grow by at most one base
// step per call and cuts it to land on the next reference-period boundary.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Work arrays kept between calls: the limit of each method per cell [s], and the channel
// inflow (>= 0) and outflow (<= 0) of each cell and layer [m3/s].
struct Work {
  FArray<f32, 1> LIMMOM{"DTLIMMOMCELL"};
  FArray<f32, 1> LIMADV{"DTLIMADVCELL"};
  FArray<f32, 1> LIMBOT{"DTLIMBOTCELL"};
  FArray<f32, 1> LIMDHDT{"DTLIMDHDTCELL"};
  FArray<f32, 2> CHANIN{"CHANINFLOW"};
  FArray<f32, 2> CHANOUT{"CHANOUTFLOW"};
};

state::RunWork<Work> kept{"CALSTEPD"};

Work& work() {
  Work& w = *kept;
  return w;
}

void make_work(Work& w) {
  if (w.LIMMOM.allocated() && w.LIMMOM.ubound(1) == LCDIM && w.CHANIN.ubound(2) == KCDIM) return;
  w.LIMMOM.allocate({Dim(LCDIM)});
  w.LIMADV.allocate({Dim(LCDIM)});
  w.LIMBOT.allocate({Dim(LCDIM)});
  w.LIMDHDT.allocate({Dim(LCDIM)});
  w.CHANIN.allocate({Dim(LCDIM), Dim(KCDIM)});
  w.CHANOUT.allocate({Dim(LCDIM), Dim(KCDIM)});
}

// Books a channel exchange of amount a (positive into the cell) by its sign.
inline void book(Work& w, i32 l, i32 k, f32 a) {
  if (a > 0.0f)
    w.CHANIN(l, k) += a;
  else
    w.CHANOUT(l, k) += a;
}

void channel_exchange(Work& w) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      w.CHANIN(l, k) = 0.0f;
      w.CHANOUT(l, k) = 0.0f;
    }
  for (i32 k = 1; k <= KC; ++k) {
    const f32 f = LAYERFRAC(k);
    for (i32 m = 1; m <= NCHANCON; ++m) {
      const i32 type = CHANTYPE(m);
      if (type < 1 || type > 3) continue;
      const f32 qv = type != 2 ? CHANFLOWB(m) * f : 0.0f;
      const f32 qu = type != 1 ? CHANFLOWA(m) * f : 0.0f;
      book(w, CHANLCHAN2(m), k, qv);
      book(w, CHANLCHAN2(m), k, qu);
      book(w, CHANLCHAN(m), k, -qv);
      book(w, CHANLHOST(m), k, -qu);
    }
  }
}

inline f32 limit_of(f32 r, f32 none) { return r > 0.0f ? 1.0f / r : none; }

// The four limits of cell l into the work arrays.
void cell_limits(Work& w, i32 l, bool advection, bool dhdt) {
  const f32 none = DTTIMEUNIT;
  f32 lmom = none, ladv = none, lbot = none;
  const bool wet = CELLWET(l);
  const i32 ln = LJPLUS(l);
  if (wet) {
    const i32 ls = LJMINUS(l), lse = LIPLUSJMINUS(l), lnw = LIMINUSJPLUS(l);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 rw =
          std::abs(UVEL(l, k) / XLENU(l)) +
          std::abs(0.25f * (VVEL(l, k) + VVEL(l - 1, k) + VVEL(ln, k) + VVEL(lnw, k)) / YLENU(l));
      const f32 rs =
          std::abs(VVEL(l, k) / YLENV(l)) +
          std::abs(0.25f * (UVEL(l, k) + UVEL(ls, k) + UVEL(l + 1, k) + UVEL(lse, k)) / XLENV(l));
      const f32 rc = std::max(std::abs(UVEL(l, k)), std::abs(UVEL(l + 1, k))) / DXCELL(l) +
                     std::max(std::abs(VVEL(l, k)), std::abs(VVEL(ln, k))) / DYCELL(l);
      lmom = std::min(lmom, limit_of(rw, none));
      lmom = std::min(lmom, limit_of(rs, none));
      lmom = std::min(lmom, limit_of(rc, none));
    }
  }
  if (advection && HP(l) > HDRYMIN && H1P(l) > HDRYMIN) {
    const f32 area = CELLAREA(l);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 f = LAYERFRAC(k);
      const f32 vol = f * H1P(l) * area;
      const f32 chan = NCHANCON > 0 ? w.CHANOUT(l, k) + w.CHANIN(l, k) : 0.0f;
      const f32 out = std::max(QXTRAN(l + 1, k) * f, 0.0f) + std::max(QYTRAN(ln, k) * f, 0.0f) +
                      std::max(QZTRAN(l, k) * area, 0.0f) - std::min(QXTRAN(l, k) * f, 0.0f) -
                      std::min(QYTRAN(l, k) * f, 0.0f) - std::min(QZTRAN(l, k - 1) * area, 0.0f) -
                      std::min(QSUMLK(l, k) + chan, 0.0f);
      if (out > 0.0f) ladv = std::min(ladv, vol / out);
    }
  }
  if (wet && FACEU(l) + FACEU(l + 1) + FACEV(l) + FACEV(ln) < 0.5f) {
    const f32 uc = 0.5f * (UVEL(l, 1) + UVEL(l + 1, 1));
    const f32 vc = 0.5f * (VVEL(l, 1) + VVEL(ln, 1));
    const f32 q = std::sqrt(uc * uc + vc * vc) * HP(l);
    if (q > 0.0f) {
      const f32 a = (TURBQ2(l, 0) / QQCONST23) / q;
      const f32 b = FXYWORK(l, KC) * HPAUX(l) * CELLAREAINV(l);
      if (b * b > a * a) lbot = std::min(lbot, 2.0f * a / (b * b - a * a));
    }
  }
  w.LIMMOM(l) = lmom;
  w.LIMADV(l) = ladv;
  w.LIMBOT(l) = lbot;
  if (dhdt) {
    f32 ldhdt = none;
    if (wet) {
      // The depth floors are kept in the state: a limit from a depth near zero would stall
      // the step.
      const f32 floor = HDRYMIN / 10.0f;
      if (H1P(l) < floor) {
        H1P(l) = floor;
        H1PREM(l) = 0.0;
      }
      if (HP(l) < floor) {
        HP(l) = floor;
        HPREM(l) = 0.0;
      }
      const f32 d = std::max(std::abs(HP(l) - H1P(l)), 1e-6f);
      ldhdt = (DTDYN * HP(l) / d) * DHDT_LIMIT_FLAG;
    }
    w.LIMDHDT(l) = ldhdt;
  }
}

// The cell's grid position, 0 0 for a cell index that names no cell.
void grid_position(Fmt& f, i32 l) {
  if (l >= 1 && l <= LC)
    f << IL(l) << JL(l);
  else
    f << 0 << 0;
}

void limit_record(const char* title, i32 l, f32 limit) {
  Fmt f("(A,2I5,E13.4)");
  f << title;
  grid_position(f, l);
  f << limit;
  log_warning(std::string_view(f.str()).substr(0, f.str().size() - 1), true);
}

void warn(f32 t, i32 cell, bool dhdt) {
  Fmt f("(A,F12.5,2E12.4,2I7)");
  f << "  TIME,DTDYN,DTMIN,I,J = " << TIMEDAY << t << DTMIN;
  grid_position(f, cell);
  log_warning(std::string_view(f.str()).substr(0, f.str().size() - 1), true);
  limit_record("  MOM  ADV,I,J,DTM = ", DYNSTEP1, DTLIMMOM);
  limit_record("  MASS ADV,I,J,DTM = ", DYNSTEP2, DTLIMADV);
  limit_record("  CURV ACC,I,J,DTM = ", DYNSTEP3, DTLIMBOT);
  if (dhdt) limit_record("  LIM DHDT,I,J,DTM = ", DYNSTEP4, DTLIMDHDT);
}

// Nearest whole number, halves away from zero.
inline i64 nearest(f32 x) { return static_cast<i64>(std::lround(x)); }

}  // namespace

void CALSTEPD() {
  Work& w = work();
  make_work(w);
  if (N < 1) DTDYN = 0.0f;
  DTMIN = DT;
  DTTIMEUNIT = REFPERIOD;
  i32 switches = 0;
  for (int g = 1; g <= 7; ++g) switches += ISTRAN(g);
  const bool advection = switches >= 1;
  const bool dhdt = DHDT_LIMIT_FLAG > 0.0f;

  if (NCHANCON > 0) channel_exchange(w);

  // Per-cell limits into the work arrays, one block at a time; reduced serially below, so the
  // result is the same whatever thread took which block.
  parallel_region([&] {
    blocks_dynamic(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) cell_limits(w, l, advection, dhdt);
    });
  });

  // Without a transported constituent the advection limit is not evaluated at all: it stays
  // at the start value.
  const f32 start = 2.0f * DTTIMEUNIT;
  DTLIMMOM = DTLIMADV = DTLIMBOT = start;
  if (dhdt) DTLIMDHDT = start;
  for (i32 l = 2; l <= LA; ++l) {
    if (!CELLWET(l)) continue;
    if (w.LIMMOM(l) < DTLIMMOM) DTLIMMOM = w.LIMMOM(l), DYNSTEP1 = l;
    if (advection && w.LIMADV(l) < DTLIMADV) DTLIMADV = w.LIMADV(l), DYNSTEP2 = l;
    if (w.LIMBOT(l) < DTLIMBOT) DTLIMBOT = w.LIMBOT(l), DYNSTEP3 = l;
    if (dhdt && w.LIMDHDT(l) < DTLIMDHDT) DTLIMDHDT = w.LIMDHDT(l), DYNSTEP4 = l;
  }

  DTLIMMOM *= DTSAFETY;
  DTLIMADV *= DTSAFETY;
  DTLIMBOT *= DTSAFETY;
  if (dhdt) DTLIMDHDT *= DTSAFETY;
  f32 t = start;
  f32 x = 0.0f;
  i32 cell = 0;
  bool selected = false;
  const auto take = [&](f32 product, i32 at) {
    if (product < t) {
      t = product;
      cell = at;
      x = product / DTSAFETY;
      selected = true;
    }
  };
  take(DTLIMMOM, DYNSTEP1);
  take(DTLIMADV, DYNSTEP2);
  take(DTLIMBOT, DYNSTEP3);
  if (dhdt) take(DTLIMDHDT, DYNSTEP4);
  DYNSTEP5 = cell;

  // The largest whole multiple of the base step strictly below the limit, at least one. With
  // no limit selected there is nothing to warn about: the step follows from T all the same.
  f32 dn;
  if (selected && x < DTMIN) {
    warn(t, cell, dhdt);
    dn = DTMIN;
  } else if (t <= DTMIN) {
    dn = DTMIN;
  } else {
    const f32 r = t / DTMIN;
    const i64 m = nearest(r);
    dn = static_cast<f32>(r <= static_cast<f32>(m) ? m - 1 : m) * DTMIN;
  }
  if (N == 0) dn = DTMIN;

  DTDYN = std::min(DTDYN + DTMIN, dn);
  NSTEP_INCR = static_cast<i32>(nearest(DTDYN / DTMIN));

  // Base steps to the next multiple of NSTEPSPERIOD (a whole period from a multiple).
  if (NSTEPSPERIOD > 0 && N >= 0) {
    const i64 p = (static_cast<i64>(N) / NSTEPSPERIOD + 1) * NSTEPSPERIOD - N;
    if (p < NSTEP_INCR) {
      DTDYN = static_cast<f32>(p) * DTMIN;
      NSTEP_INCR = static_cast<i32>(p);
    }
  }
}

}  // namespace kova
