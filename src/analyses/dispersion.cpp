// Dispersion by vertical shear: in every type-5 cell that is not an open boundary a uniform
// horizontal gradient 1/G of a tracer, G = HMINDEPTH [m], is imposed in x and in y; the layer
// velocity deviations u', v' [m/s] stretch it into deviation profiles that implicit vertical
// mixing smooths over each call's interval. The depth-integrated fluxes these profiles carry
// are summed over the period and corrected to the profile that repeats from period to
// period; per unit gradient, per call and per mean depth, with the sign reversed, they are
// the dispersion coefficients DXX, DXY, DYX, DYY [m2/s].
#include "analyses/dispersion.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/analyses.hpp"
#include "common/common.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Work of the analysis, sized on the first call by max(KC, HARMDIM) and kept.
struct Work {
  i32 nd = 0;
  std::vector<f32> c, v, p, prod;  // nd x nd: the system, its V factor, the propagator, a product
  std::vector<f32> up, vp, gx, gy, w, rv1, tmp, scale, rhs, x;
  std::vector<i32> indx;
  MatView mat(std::vector<f32>& s) const { return {s.data(), nd}; }
};
state::RunWork<Work> kept{"CALDISP"};

Work& work() {
  Work& w = *kept;
  const i32 nd = std::max(KC, HARMDIM);
  if (w.nd != nd) {
    w.nd = nd;
    const std::size_t n2 = static_cast<std::size_t>(nd) * nd;
    for (auto* m : {&w.c, &w.v, &w.p, &w.prod}) m->assign(n2, 0.0f);
    for (auto* m : {&w.up, &w.vp, &w.gx, &w.gy, &w.w, &w.rv1, &w.tmp, &w.scale, &w.rhs, &w.x})
      m->assign(nd, 0.0f);
    w.indx.assign(nd, 0);
  }
  return w;
}

bool estimation_cell(i32 l) { return LCELLTYPE(l) == 5 && CELLSWITCH(l) != 0.0f; }

// The length over which the imposed gradient acts; the coefficients do not depend on it.
f32 gradient_length() { return HMINDEPTH > 0.0f ? HMINDEPTH : 1.0f; }

void singular(i32 l, const char* where) {
  DISPFAIL(l) = 1;
  log_warning("SINGULAR MATRIX. " + std::string(where) +
                  " OF THE DISPERSION ANALYSIS AT CELL I = " + std::to_string(IL(l)) +
                  ", J = " + std::to_string(JL(l)) + " (L = " + std::to_string(l) +
                  "): ITS COEFFICIENTS ARE SET TO 0",
              true);
}

void start_period() {
  const i32 kc = KC;
  for (i32 l = 1; l <= LC; ++l) {
    for (i32 j = 1; j <= kc; ++j)
      for (i32 i = 1; i <= kc; ++i) DISPPROP(i, j, l) = i == j ? 1.0f : 0.0f;
    for (i32 k = 1; k <= kc; ++k) {
      DISPRESX(k, l) = DISPRESY(k, l) = DISPWU(k, l) = DISPWV(k, l) = DISPSING(k, l) = 0.0f;
    }
    DXX(l) = DXY(l) = DYX(l) = DYY(l) = 0.0f;
    DISPHPSUM(l) = 0.0;
    DISPFAIL(l) = 0;
  }
  DISPNCALLS = 0;
  DISPSTATE = 1;
}

// The mixing system C = diag(f) (I + T) of cell l over tau seconds, T the zero-row-sum
// implicit vertical mixing.
void mixing_matrix(Work& w, i32 l, f32 tau) {
  const i32 kc = KC;
  const MatView c = w.mat(w.c);
  for (i32 j = 1; j <= kc; ++j)
    for (i32 i = 1; i <= kc; ++i) c(i, j) = 0.0f;
  const f32 r = HPAUX(l);
  for (i32 k = 1; k <= kc; ++k) {
    const f32 f = LAYERFRAC(k);
    const f32 below = k >= 2 ? tau * LAYERW3(k) * AB(l, k - 1) * r : 0.0f;
    const f32 above = k < kc ? tau * LAYERW1(k) * AB(l, k) * r : 0.0f;
    c(k, k) = (1.0f + below + above) * f;
    if (k >= 2) c(k, k - 1) = -below * f;
    if (k < kc) c(k, k + 1) = -above * f;
  }
}

// The step propagator P = C^-1 diag(f) into w.p: it keeps a uniform profile and the
// depth integral of any profile. False when C is singular.
bool propagator(Work& w, DispSolver solver) {
  const i32 kc = KC;
  const MatView c = w.mat(w.c), p = w.mat(w.p), v = w.mat(w.v);
  if (solver == DispSolver::Lu) {
    f32 d = 0;
    if (LUDCMP(c, kc, w.indx.data(), d, w.scale.data()).singular()) return false;
    for (i32 j = 1; j <= kc; ++j) {
      for (i32 i = 1; i <= kc; ++i) w.rhs[i - 1] = i == j ? LAYERFRAC(j) : 0.0f;
      LUBKSB(c, kc, w.indx.data(), w.rhs.data());
      for (i32 i = 1; i <= kc; ++i) p(i, j) = w.rhs[i - 1];
    }
    return true;
  }
  if (SVDCMP(c, kc, kc, w.w.data(), v, w.rv1.data()) != 0) return false;
  for (i32 k = 0; k < kc; ++k)
    if (!(w.w[k] != 0.0f)) return false;
  for (i32 j = 1; j <= kc; ++j)
    for (i32 i = 1; i <= kc; ++i) {
      f32 s = 0.0f;
      for (i32 k = 1; k <= kc; ++k) s += v(i, k) * c(j, k) / w.w[k - 1];
      p(i, j) = s * LAYERFRAC(j);
    }
  return true;
}

void update_cell(Work& w, DispSolver solver, i32 l, f32 tau, f32 g) {
  const i32 kc = KC;
  f32 ubar = 0.0f, vbar = 0.0f;
  for (i32 k = 1; k <= kc; ++k) {
    w.up[k - 1] = 0.5f * (UVEL(l, k) + UVEL(l + 1, k));
    w.vp[k - 1] = 0.5f * (VVEL(l, k) + VVEL(LJPLUS(l), k));
    ubar += LAYERFRAC(k) * w.up[k - 1];
    vbar += LAYERFRAC(k) * w.vp[k - 1];
  }
  for (i32 k = 0; k < kc; ++k) {
    w.up[k] -= ubar;
    w.vp[k] -= vbar;
  }
  mixing_matrix(w, l, tau);
  if (!propagator(w, solver)) {
    singular(l, "A MIXING STEP");
    return;
  }
  const MatView p = w.mat(w.p), prod = w.mat(w.prod);
  // M := P M.
  for (i32 j = 1; j <= kc; ++j)
    for (i32 i = 1; i <= kc; ++i) {
      f32 s = 0.0f;
      for (i32 k = 1; k <= kc; ++k) s += p(i, k) * DISPPROP(k, j, l);
      prod(i, j) = s;
    }
  for (i32 j = 1; j <= kc; ++j)
    for (i32 i = 1; i <= kc; ++i) DISPPROP(i, j, l) = prod(i, j);
  // Forcing over tau, then mixing.
  for (i32 k = 1; k <= kc; ++k) {
    w.gx[k - 1] = DISPRESX(k, l) - tau * w.up[k - 1] / g;
    w.gy[k - 1] = DISPRESY(k, l) - tau * w.vp[k - 1] / g;
  }
  for (i32 i = 1; i <= kc; ++i) {
    f32 sx = 0.0f, sy = 0.0f;
    for (i32 k = 1; k <= kc; ++k) {
      sx += p(i, k) * w.gx[k - 1];
      sy += p(i, k) * w.gy[k - 1];
    }
    DISPRESX(i, l) = sx;
    DISPRESY(i, l) = sy;
  }
  const f32 h = HP(l);
  f32 fxx = 0.0f, fxy = 0.0f, fyx = 0.0f, fyy = 0.0f;
  for (i32 k = 1; k <= kc; ++k) {
    const f32 fu = LAYERFRAC(k) * w.up[k - 1], fv = LAYERFRAC(k) * w.vp[k - 1];
    fxx += fu * DISPRESX(k, l);
    fxy += fu * DISPRESY(k, l);
    fyx += fv * DISPRESX(k, l);
    fyy += fv * DISPRESY(k, l);
  }
  DXX(l) += h * fxx;
  DXY(l) += h * fxy;
  DYX(l) += h * fyx;
  DYY(l) += h * fyy;
  // The flux that a start profile x adds over the period: the sum over the calls of
  // H (f u')^T M x.
  for (i32 k = 1; k <= kc; ++k) {
    f32 su = 0.0f, sv = 0.0f;
    for (i32 j = 1; j <= kc; ++j) {
      su += LAYERFRAC(j) * w.up[j - 1] * DISPPROP(j, k, l);
      sv += LAYERFRAC(j) * w.vp[j - 1] * DISPPROP(j, k, l);
    }
    DISPWU(k, l) += h * su;
    DISPWV(k, l) += h * sv;
  }
  DISPHPSUM(l) += static_cast<f64>(h);
}

// Solves (I - M) x = r for the start profile that the period returns unchanged, into w.x.
// I - M is singular (a uniform profile is kept): the SVD variant drops singular values
// below 1e-5 of the largest, the LU variant puts the depth integral f^T x = 0 in place of
// the last row. Neither part of x in the dropped direction carries a flux.
bool periodic_start(Work& w, DispSolver solver, i32 l, bool first, const f32* r) {
  const i32 kc = KC;
  const MatView c = w.mat(w.c), v = w.mat(w.v);
  if (first) {
    for (i32 j = 1; j <= kc; ++j)
      for (i32 i = 1; i <= kc; ++i) c(i, j) = (i == j ? 1.0f : 0.0f) - DISPPROP(i, j, l);
    if (solver == DispSolver::Svd) {
      SVDCMP(c, kc, kc, w.w.data(), v, w.rv1.data());
      f32 wmax = 0.0f;
      for (i32 k = 1; k <= kc; ++k) {
        DISPSING(k, l) = w.w[k - 1];
        wmax = std::max(wmax, w.w[k - 1]);
      }
      for (i32 k = 0; k < kc; ++k)
        if (!(w.w[k] >= 1e-5f * wmax)) w.w[k] = 0.0f;
    } else {
      for (i32 j = 1; j <= kc; ++j) c(kc, j) = LAYERFRAC(j);
      f32 d = 0;
      if (LUDCMP(c, kc, w.indx.data(), d, w.scale.data()).singular()) return false;
    }
  }
  if (solver == DispSolver::Svd) {
    SVBKSB(c, w.w.data(), v, kc, kc, r, w.x.data(), w.tmp.data());
  } else {
    for (i32 k = 0; k < kc; ++k) w.x[k] = r[k];
    w.x[kc - 1] = 0.0f;
    LUBKSB(c, kc, w.indx.data(), w.x.data());
  }
  return true;
}

void finish_cell(Work& w, DispSolver solver, i32 l, f32 g) {
  const i32 kc = KC;
  const f32 calls = static_cast<f32>(DISPNCALLS);
  const f32 hmean = static_cast<f32>(DISPHPSUM(l) / DISPNCALLS);
  if (DISPFAIL(l) != 0 || !(hmean > 0.0f)) {
    DXX(l) = DXY(l) = DYX(l) = DYY(l) = 0.0f;
    return;
  }
  auto weight = [&](const FArray<f32, 2>& wt) {
    f32 s = 0.0f;
    for (i32 k = 1; k <= kc; ++k) s += wt(k, l) * w.x[k - 1];
    return s;
  };
  const f32 scale = g / (calls * hmean);
  for (i32 k = 1; k <= kc; ++k) w.gx[k - 1] = DISPRESX(k, l);
  for (i32 k = 1; k <= kc; ++k) w.gy[k - 1] = DISPRESY(k, l);
  if (!periodic_start(w, solver, l, true, w.gx.data())) {
    singular(l, "THE PERIOD SYSTEM");
    DXX(l) = DXY(l) = DYX(l) = DYY(l) = 0.0f;
    return;
  }
  DXX(l) = -(DXX(l) + weight(DISPWU)) * scale;
  DYX(l) = -(DYX(l) + weight(DISPWV)) * scale;
  periodic_start(w, solver, l, false, w.gy.data());
  DYY(l) = -(DYY(l) + weight(DISPWV)) * scale;
  DXY(l) = -(DXY(l) + weight(DISPWU)) * scale;
}

// ---- Screening of the LU variant: an implausible value becomes the mean of the acceptable
// values of its open-face neighbours (0 with none), in place in cell order.
void screen(ReplaceFile& dia, FArray<f32, 1>& d, const char* label, bool lower_bound,
            bool abs_range) {
  auto out = [&](f32 x) {
    if (abs_range) return std::fabs(x) > 10000.0f;
    return x > 10000.0f || (lower_bound && x < 0.0f);
  };
  auto acceptable = [&](f32 x) {
    if (abs_range || !lower_bound) return std::fabs(x) <= 10000.0f;
    return x >= 0.0f && x <= 10000.0f;
  };
  for (i32 l = 2; l <= LA; ++l) {
    if (!out(d(l))) continue;
    dia.write(Fmt("('  I=',I5,2X,'J=',I5,2X,A,F12.4)") << IL(l) << JL(l) << label << d(l));
    const i32 ln = LJPLUS(l), ls = LJMINUS(l);
    f32 sum = 0.0f;
    i32 n = 0;
    auto take = [&](bool open, i32 m) {
      if (open && acceptable(d(m))) {
        sum += d(m);
        ++n;
      }
    };
    take(FACEU(l) != 0.0f, l - 1);
    take(FACEU(l + 1) != 0.0f, l + 1);
    take(FACEV(l) != 0.0f, ls);
    take(FACEV(ln) != 0.0f, ln);
    d(l) = n > 0 ? sum / static_cast<f32>(n) : 0.0f;
  }
}

// The coordinates go out in 1PE10.3; the scale factor is reset before the F fields.
constexpr const char* kCoords = "2I4,2X,1PE10.3,2X,E10.3,0P";

void write_files(DispSolver solver) {
  if (solver == DispSolver::Lu) {
    ReplaceFile dia(out_path("DISDIA.OUT"));
    screen(dia, DXX, "DXX= ", true, false);
    screen(dia, DXY, "DXY= ", false, true);
    screen(dia, DYX, "DYX= ", false, false);
    screen(dia, DYY, "DYY= ", true, false);
    dia.commit();
  }
  const char* head = "(3X,'I',3X,'J',3X,'LON',9X,'LAT',9X,";
  {
    ReplaceFile f(out_path("DISTEN.OUT"));
    f.write(Fmt(std::string(head) + "'DXX',10X,'DXY',10X,'DYX',10X,'DYY')"));
    const std::string rec = std::string("(") + kCoords + ",4(2X,F12.4))";
    for (i32 l = 2; l <= LA; ++l)
      f.write(Fmt(rec) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << DXX(l) << DXY(l) << DYX(l)
                       << DYY(l));
    f.commit();
  }
  const std::string rec6 = std::string("(") + kCoords + ",6(2X,F12.4))";
  {
    ReplaceFile f(out_path("UVTSC.OUT"));
    f.write(
        Fmt(std::string(head) + "'AMCPT',8X,'AMSPT',8X,'AMCUE',8X,'AMSUE',8X,'AMCVE',8X,'AMSVE')"));
    for (i32 l = 2; l <= LA; ++l)
      f.write(Fmt(rec6) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << AMCPT(l) * GRAVINV
                        << AMSPT(l) * GRAVINV << AMCUE(l) << AMSUE(l) << AMCVE(l) << AMSVE(l));
    f.commit();
  }
  {
    ReplaceFile f(out_path("UVERV.OUT"));
    f.write(
        Fmt(std::string(head) + "'HLPF',9X,'UELPF',8X,'VELPF',8X,'SALLPFBOT',4X,'SALLPFSURF')"));
    for (i32 l = 2; l <= LA; ++l)
      f.write(Fmt(rec6) << IL(l) << JL(l) << XCELL(l) << YCELL(l) << HLPF(l) << QXEXTLPF(l)
                        << QYEXTLPF(l) << SALLPF(l, 1) << SALLPF(l, KC));
    f.commit();
  }
  if (solver == DispSolver::Svd) {
    ReplaceFile f(out_path("SINVAL.OUT"));
    for (i32 l = 2; l <= LA; ++l) {
      Fmt r("(2I4,8(2X,F12.4))");
      r << IL(l) << JL(l);
      for (i32 k = 1; k <= KC; ++k) r << DISPSING(k, l);
      f.write(r);
    }
    f.commit();
  }
}

void finish(DispSolver solver) {
  Work& w = work();
  const f32 g = gradient_length();
  for (i32 l = 2; l <= LA; ++l)
    if (estimation_cell(l)) finish_cell(w, solver, l, g);
  write_files(solver);
  DISPSTATE = 2;
}

}  // namespace

void dispersion_call(DispSolver solver, i32 first_steps) {
  if (DISPSTATE == 2) return;
  Work& w = work();
  i32 steps = first_steps;
  if (DISPSTATE == 0)
    start_period();
  else if (N > DISPLASTN)
    steps = N - DISPLASTN;
  DISPLASTN = N;
  DISPNCALLS += 1;
  const f32 tau = static_cast<f32>(std::max(steps, 1)) * DT;
  const f32 g = gradient_length();
  for (i32 l = 2; l <= LA; ++l)
    if (estimation_cell(l) && DISPFAIL(l) == 0) update_cell(w, solver, l, tau, g);
  if (N >= NSTEPTOTAL) finish(solver);
}

void dispersion_finish() {
  if (DISPSTATE != 1) return;
  finish(ISDISP == 3 ? DispSolver::Lu : DispSolver::Svd);
}

}  // namespace kova
