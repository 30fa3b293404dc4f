// Harmonic tidal analysis at the reference period REFPERIOD: over windows of two periods it
// sums cosine- and sine-weighted samples of the surface potential P [m2/s2], the depth-
// averaged and the layer currents [m/s] of every cell, and at each window's end fits them
// and writes the surface amplitude and phase and the surface and bottom tidal ellipses.
// Called once per step of the two-time-level loop, in the output stage.
#include <cmath>
#include <string>

#include "analyses/analyses.hpp"
#include "common/common.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// One sample per base step of REFPERIOD / NSTEPSPERIOD: the start-up tables give the phase.
// Otherwise the phase comes from the model time.
bool by_table() { return NDTMULT == 1 && DYNSTEP_FLAG == 0; }

struct HtaFile {
  const char* name;
  const char* title;
  int nlevels;
  f32 level1, level2;
};

constexpr HtaFile kFiles[6] = {
    {"SURFAMP.OUT", "SURFACE DISPLACEMENT AMPLITUDE CONTOURS", 1, 0.0f, 0.0f},
    {"SURFPHA.OUT", "SURFACE DISPLACEMENT PHASE CONTOURS", 1, 0.0f, 0.0f},
    {"MAJAXIS.OUT", "MAJOR AXES OF TIDAL ELLIPSES", 2, 0.0f, 99.0f},
    {"MAJAPHA.OUT", "TIDAL ELLIPSES PHASE CONTOURS", 2, 0.0f, 99.0f},
    {"TIDELKC.OUT", "SURFACE TIDAL ELLIPSES", 1, 0.0f, 0.0f},
    {"TIDELKB.OUT", "BOTTOM TIDAL ELLIPSES", 1, 99.0f, 0.0f},
};

template <class Out>
void header(Out& f, const HtaFile& h) {
  f.write(Fmt("(A80)", TextAlign::Left) << h.title);
  f.write(Fmt("(2I10)") << (LA - 1) << h.nlevels);
  Fmt lv("(12F12.4)");
  lv << h.level1;
  if (h.nlevels == 2) lv << h.level2;
  f.write(lv);
}

void zero_sums() {
  for (i32 l = 2; l <= LA; ++l) {
    AMCPT(l) = AMSPT(l) = AMCUE(l) = AMSUE(l) = AMCVE(l) = AMSVE(l) = 0.0f;
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      AMCUE3D(l, k) = AMSUE3D(l, k) = AMCVE3D(l, k) = AMSVE3D(l, k) = 0.0f;
  HTASUMCC = HTASUMSS = HTASUMCS = 0.0;
}

void accumulate(f32 c, f32 s) {
  for (i32 l = 2; l <= LA; ++l) {
    const f32 ug = 0.5f * (QXEXT(l) + QXEXT(l + 1)) * HPAUX(l) / DYCELL(l);
    const f32 vg = 0.5f * (QYEXT(l) + QYEXT(LJPLUS(l))) * HPAUX(l) / DXCELL(l);
    const f32 ue = ROTUE(l) * ug + ROTVE(l) * vg;
    const f32 ve = ROTUN(l) * ug + ROTVN(l) * vg;
    AMCPT(l) += c * P(l);
    AMSPT(l) += s * P(l);
    AMCUE(l) += c * ue;
    AMSUE(l) += s * ue;
    AMCVE(l) += c * ve;
    AMSVE(l) += s * ve;
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 uk = 0.5f * (UVEL(l, k) + UVEL(l + 1, k));
      const f32 vk = 0.5f * (VVEL(l, k) + VVEL(LJPLUS(l), k));
      const f32 uek = ROTUE(l) * uk + ROTVE(l) * vk;
      const f32 vek = ROTUN(l) * uk + ROTVN(l) * vk;
      AMCUE3D(l, k) += c * uek;
      AMSUE3D(l, k) += s * uek;
      AMCVE3D(l, k) += c * vek;
      AMSVE3D(l, k) += s * vek;
    }
}

// The cosine and sine coefficients of the fit replace the two sums.
struct Solver {
  f32 p1, p2, p3;  // the normal-matrix inverse: a = p3 Sc - p2 Ss, b = p1 Ss - p2 Sc
  void operator()(f32& sc, f32& ss) const {
    const f32 a = p3 * sc - p2 * ss;
    const f32 b = p1 * ss - p2 * sc;
    sc = a;
    ss = b;
  }
};

Solver solver() {
  if (by_table()) return {HTAPAR1, HTAPAR2, HTAPAR3};
  // A window of fewer than two independent samples has no fit: its coefficients are 0.
  const f64 det = HTASUMCC * HTASUMSS - HTASUMCS * HTASUMCS;
  if (!(det > 1e-12 * (HTASUMCC + HTASUMSS) * (HTASUMCC + HTASUMSS))) return {0, 0, 0};
  return {static_cast<f32>(HTASUMCC / det), static_cast<f32>(HTASUMCS / det),
          static_cast<f32>(HTASUMSS / det)};
}

void solve_all() {
  const Solver fit = solver();
  for (i32 l = 2; l <= LA; ++l) {
    fit(AMCPT(l), AMSPT(l));
    fit(AMCUE(l), AMSUE(l));
    fit(AMCVE(l), AMSVE(l));
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      fit(AMCUE3D(l, k), AMSUE3D(l, k));
      fit(AMCVE3D(l, k), AMSVE3D(l, k));
    }
}

struct CellEllipse {
  f32 theta, major, minor, east, north, phase_h;
};

CellEllipse cell_ellipse(i32 l, i32 k) {
  const EllipseParts e = ellipse_parts(AMCUE3D(l, k), AMSUE3D(l, k), AMCVE3D(l, k), AMSVE3D(l, k));
  CellEllipse r;
  r.theta = 0.5f * (e.thplus + e.thminus);
  r.major = e.rplus + e.rminus;
  r.minor = std::fabs(e.rplus - e.rminus);
  r.east = r.major * std::cos(r.theta);
  r.north = r.major * std::sin(r.theta);
  if (r.east < 0.0f) {
    r.east = -r.east;
    r.north = -r.north;
  }
  r.phase_h = 0.25f * REFPERIOD * (e.thminus - e.thplus) / (PI * 3600.0f);
  return r;
}

// The six files, each written whole at a window's end: header and the window's results.
void write_window() {
  ReplaceFile f[6];
  for (int i = 0; i < 6; ++i) {
    f[i].open(out_path(kFiles[i].name));
    header(f[i], kFiles[i]);
    f[i].write(Fmt("(I10)") << N);
  }
  const char* rec = "(2I5,1X,6F13.5)";
  for (i32 l = 2; l <= LA; ++l) {
    const f32 amp = std::sqrt(AMCPT(l) * AMCPT(l) + AMSPT(l) * AMSPT(l)) * GRAVINV;
    const f32 phi = harmonic_angle(AMSPT(l), AMCPT(l));
    const f32 hours = phi * REFPERIOD / (3600.0f * TWOPI);
    f32 ptime = phi * REFPERIOD / TWOPI;
    if (ptime < 0.0f) ptime += REFPERIOD;
    f[0].write(Fmt(rec) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << amp << ptime);
    f[1].write(Fmt(rec) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << hours << ptime);
    const CellEllipse top = cell_ellipse(l, KC);
    const CellEllipse bot = cell_ellipse(l, 1);
    f[4].write(Fmt(rec) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << top.theta << top.major
                        << top.minor);
    f[2].write(Fmt(rec) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << top.east << top.north
                        << bot.east << bot.north);
    f[3].write(Fmt(rec) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << top.phase_h << bot.phase_h);
    f[5].write(Fmt(rec) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << bot.theta << bot.major
                        << bot.minor);
  }
  for (auto& x : f) x.commit();
}

// At the run's first window the six files are started with their headers, so that a run
// shorter than a window leaves no results of an earlier run behind.
void start_files() {
  for (const HtaFile& h : kFiles) {
    ReplaceFile f(out_path(h.name));
    header(f, h);
    f.commit();
  }
  HTAFILES = 1;
}

}  // namespace

void CALHTA() {
  const f64 t = analysis_time();
  if (HTACOUNT <= 1) {
    zero_sums();
    HTACOUNT = 1;
    HTAWINSTART = t;
    if (HTAFILES == 0) start_files();
  }
  f32 c, s;
  bool window_end;
  if (by_table()) {
    c = HTAAUX(HTACOUNT);
    s = HARMPAR(HTACOUNT);
    window_end = HTACOUNT >= NSTEP2PER;
  } else {
    const f64 per = static_cast<f64>(REFPERIOD);
    const f64 a = 2.0 * 3.14159265358979323846 * std::fmod(t, per) / per;
    c = static_cast<f32>(std::cos(a));
    s = static_cast<f32>(std::sin(a));
    HTASUMCC += static_cast<f64>(c) * c;
    HTASUMSS += static_cast<f64>(s) * s;
    HTASUMCS += static_cast<f64>(c) * s;
    // The window closes at the call whose next sample would fall beyond two periods.
    const f64 step = HTACOUNT > 1 ? t - HTALASTTIME : static_cast<f64>(DT);
    window_end = (t - HTAWINSTART) + step >= 2.0 * per * (1.0 - 1e-6);
  }
  HTACOS = c;
  HTASIN = s;
  HTALASTTIME = t;
  accumulate(c, s);
  if (!window_end) {
    HTACOUNT += 1;
    return;
  }
  solve_all();
  write_window();
  HTACOUNT = 1;
}

}  // namespace kova
