// Least-squares harmonic analysis at the cells of card C83: over the last HARMV3 reference
// periods it samples the surface displacement [m], the salinity of every layer, and the
// depth-averaged and layer currents [m/s] every hour of the reference period, keeping only
// running sums; after the loop it fits a mean (or removes a linear trend) and the C15
// constituents to every series and writes LSHA.OUT. Runs in the output stage of both loops.
#include <cmath>
#include <string>
#include <vector>

#include "analyses/analyses.hpp"
#include "common/common.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr f64 kTwoPi = 2.0 * 3.14159265358979323846;

// Chooses the layout of the unknowns: with a trend there are 2*nc of them (cosines, then sines),
// without one 2*nc + 1, the mean first. sample() never asks, since it gathers the sums for both
// cases; build_normal_matrix(), fit() and warn_inseparable() must all use the same layout.
bool with_trend() { return HARMOPT4 == 1; }

// The normal matrix or its V factor as the decomposition sees it: the leading dimension is
// the array's column distance, which padding of a large first dimension makes longer than
// HARMDIM.
MatView harm_matrix(FArray<f32, 2>& a) { return {&a(1, 1), static_cast<i32>(a.stride(2))}; }

// Runs once, on the first call of LSQHARM, and also looks up the cell index of each location,
// which sample() relies on.
void zero_sums() {
  // A sample count of zero is also the signal by which sample() takes its reference time, so the
  // two have to be reset together.
  LSQNSAMP = LSQTREF = LSQSUMT = LSQSUMTT = 0.0;
  for (auto* a : {&LSQSUMC, &LSQSUMS, &LSQSUMCT, &LSQSUMST}) a->fill(0.0);
  for (auto* a : {&LSQSUMCC, &LSQSUMCS, &LSQSUMSC, &LSQSUMSS}) a->fill(0.0);
  for (auto* a : {&LSQZ, &LSQZT, &LSQUE, &LSQUET, &LSQVE, &LSQVET}) a->fill(0.0);
  for (auto* a : {&LSQZC, &LSQZS, &LSQUEC, &LSQUES, &LSQVEC, &LSQVES}) a->fill(0.0);
  for (auto* a : {&LSQSAL, &LSQSALT, &LSQU, &LSQUT, &LSQV, &LSQVT}) a->fill(0.0);
  for (auto* a : {&LSQSALC, &LSQSALS, &LSQUC, &LSQUS, &LSQVC, &LSQVS}) a->fill(0.0);
  for (i32 nl = 1; nl <= NHARMLOC; ++nl) HARMLOCL(nl) = LIJ(HARMLOC_I(nl), HARMLOCI(nl));
}

// Adds one sample to the running sums. The time and cosine/sine sums are shared by all the
// locations, so every sampled series must get exactly one value per call.
void sample() {
  const f64 t = analysis_time();
  if (LSQNSAMP == 0.0) LSQTREF = t;
  // The time since the first sample: the sums stay accurate at any start time.
  const f64 tau = t - LSQTREF;
  const i32 nc = NTIDECON;
  for (i32 m = 1; m <= nc; ++m) {
    const f64 per = TIDEPERIOD(m);
    // The angle follows the model time t, not tau, so phases count from model time zero. Taking
    // the remainder first keeps the angle within one turn: t = 100000 and a period of 44712 leave
    // 10576, hence 0.2365 of a turn or 1.486 rad. The period must not be zero, or the NaN would
    // spread to all the sums.
    const f64 th = kTwoPi * std::fmod(t, per) / per;
    LSQCOS(m) = static_cast<f32>(std::cos(th));
    LSQSIN(m) = static_cast<f32>(std::sin(th));
  }
  LSQNSAMP += 1.0;
  LSQSUMT += tau;
  LSQSUMTT += tau * tau;
  for (i32 m = 1; m <= nc; ++m) {
    // Reads back the 4-byte values that the series sums below also use, so the matrix and the
    // right-hand sides are built from the same numbers.
    const f64 c = LSQCOS(m), s = LSQSIN(m);
    LSQSUMC(m) += c;
    LSQSUMS(m) += s;
    LSQSUMCT(m) += c * tau;
    LSQSUMST(m) += s * tau;
    for (i32 mp = 1; mp <= nc; ++mp) {
      const f64 cp = LSQCOS(mp), sp = LSQSIN(mp);
      LSQSUMCC(mp, m) += cp * c;
      // The first index belongs to the cosine and the second to the sine; the next sum has them
      // the other way round, which makes it the transpose of this one.
      LSQSUMCS(mp, m) += cp * s;
      LSQSUMSC(mp, m) += sp * c;
      LSQSUMSS(mp, m) += sp * s;
    }
  }
  for (i32 nl = 1; nl <= NHARMLOC; ++nl) {
    const i32 l = HARMLOCL(nl);
    // A location without an active cell is passed over: its sums stay zero, though final_call()
    // still writes its records if they are asked for.
    if (l < 2 || l > LA) continue;
    const i32 ln = LJPLUS(l);
    const f32 z = GRAVINV * P(l);
    // A dry cell (no depth) has no depth-averaged current.
    f32 ue = 0.0f, ve = 0.0f;
    // A dry cell still adds its zero current below, because the sample count is common to all
    // series and a skipped value would put the fit out of step with it.
    if (HP(l) > 0.0f) {
      // The mean flow of the two opposite faces over width times depth: flows of 10 and 14 with a
      // width of 100 and a depth of 2 give 0.06.
      const f32 ug = 0.5f * (QXEXT(l) + QXEXT(l + 1)) / (DYCELL(l) * HP(l));
      const f32 vg = 0.5f * (QYEXT(l) + QYEXT(ln)) / (DXCELL(l) * HP(l));
      ue = ROTUE(l) * ug + ROTVE(l) * vg;
      ve = ROTUN(l) * ug + ROTVN(l) * vg;
    }
    // Adds one value to the sums of its series. The products with cosine and sine go to the
    // callback cs, because the surface and depth-averaged arrays are indexed (nl, m) and the layer
    // arrays (k, nl, m).
    auto add = [&](f64 y, f64& sy, f64& syt, auto&& cs) {
      sy += y;
      syt += y * tau;
      for (i32 m = 1; m <= nc; ++m)
        cs(m, y * static_cast<f64>(LSQCOS(m)), y * static_cast<f64>(LSQSIN(m)));
    };
    add(z, LSQZ(nl), LSQZT(nl), [&](i32 m, f64 yc, f64 ys) {
      LSQZC(nl, m) += yc;
      LSQZS(nl, m) += ys;
    });
    add(ue, LSQUE(nl), LSQUET(nl), [&](i32 m, f64 yc, f64 ys) {
      LSQUEC(nl, m) += yc;
      LSQUES(nl, m) += ys;
    });
    add(ve, LSQVE(nl), LSQVET(nl), [&](i32 m, f64 yc, f64 ys) {
      LSQVEC(nl, m) += yc;
      LSQVES(nl, m) += ys;
    });
    for (i32 k = 1; k <= KC; ++k) {
      const f32 uk = 0.5f * (UVEL(l, k) + UVEL(l + 1, k));
      const f32 vk = 0.5f * (VVEL(l, k) + VVEL(ln, k));
      const f32 uek = ROTUE(l) * uk + ROTVE(l) * vk;
      const f32 vek = ROTUN(l) * uk + ROTVN(l) * vk;
      add(SAL(l, k), LSQSAL(k, nl), LSQSALT(k, nl), [&](i32 m, f64 yc, f64 ys) {
        LSQSALC(k, nl, m) += yc;
        LSQSALS(k, nl, m) += ys;
      });
      add(uek, LSQU(k, nl), LSQUT(k, nl), [&](i32 m, f64 yc, f64 ys) {
        LSQUC(k, nl, m) += yc;
        LSQUS(k, nl, m) += ys;
      });
      add(vek, LSQV(k, nl), LSQVT(k, nl), [&](i32 m, f64 yc, f64 ys) {
        LSQVC(k, nl, m) += yc;
        LSQVS(k, nl, m) += ys;
      });
    }
  }
}

// The sums of one series.
struct Series {
  // The sum of the values, and the sum of each value times the time since LSQTREF.
  f64 sy, syt;
  // Sums with the cosine and the sine of each constituent; constituent m stands at index m - 1.
  std::vector<f64> syc, sys;
};

// Gathers the sums of one series through the two callables, so that fit() need not know the rank
// or index order of the arrays they come from.
template <class C, class S>
Series series(f64 sy, f64 syt, C&& c, S&& s) {
  Series r{sy, syt, {}, {}};
  for (i32 m = 1; m <= NTIDECON; ++m) {
    r.syc.push_back(c(m));
    r.sys.push_back(s(m));
  }
  return r;
}

// Linear trend p0 + p1 T (T the model time) by regression about the mean sample time; with
// fewer than two samples at distinct times the slope is 0 and the intercept the mean.
struct Trend {
  f64 p0 = 0, p1 = 0;
  f64 mean = 0;  // mean of the series
  // Counted from LSQTREF, not in model time.
  f64 tm = 0;    // mean of t
};

Trend trend_of(const Series& y) {
  Trend tr;
  const f64 n = LSQNSAMP;
  // Without samples all the members stay 0 and the divisions below are avoided.
  if (n <= 0.0) return tr;
  tr.mean = y.sy / n;
  tr.tm = LSQSUMT / n;
  // The spread of the times about their mean. Times 0, 1, 2 with values 1, 3, 5 give tm = 1 and
  // stt = 5 - 3 = 2, and so the slope (13 - 1 * 9) / 2 = 2.
  const f64 stt = LSQSUMTT - n * tr.tm * tr.tm;
  if (n >= 2.0 && stt > 0.0) tr.p1 = (y.syt - tr.tm * y.sy) / stt;
  // Adding LSQTREF moves the intercept to model time zero: in the same example with LSQTREF = 10,
  // p0 = 3 - 2 * 11 = -19, and the line gives 1 at T = 10.
  tr.p0 = tr.mean - tr.p1 * (tr.tm + LSQTREF);
  return tr;
}

// The fit of one series: the mean (without trend) and the coefficients a(m), b(m).
struct Fit {
  f32 mean = 0;
  std::vector<f32> a, b;
  Trend trend;
};

// Solves for one series with the factors that final_call() has left in LSQNORM, LSQSING and
// LSQVMAT, so it may run only after the decomposition. The right-hand side and the solution use
// shared arrays that the next call overwrites; the coefficients are therefore copied into the
// result.
Fit fit(const Series& y) {
  const i32 nc = NTIDECON;
  const bool tr = with_trend();
  const i32 np = tr ? 2 * nc : 2 * nc + 1;
  Fit f;
  f.a.assign(nc, 0.0f);
  f.b.assign(nc, 0.0f);
  if (tr) {
    f.trend = trend_of(y);
    const Trend& t = f.trend;
    for (i32 m = 1; m <= nc; ++m) {
      // Takes mean and slope out of the sums instead of the samples, which are not kept: the sum
      // of (y - mean - p1 (tau - tm)) cos, multiplied out, needs only the stored sums.
      LSQRHS(m) = static_cast<f32>(y.syc[m - 1] - t.mean * LSQSUMC(m) -
                                   t.p1 * (LSQSUMCT(m) - t.tm * LSQSUMC(m)));
      LSQRHS(nc + m) = static_cast<f32>(y.sys[m - 1] - t.mean * LSQSUMS(m) -
                                        t.p1 * (LSQSUMST(m) - t.tm * LSQSUMS(m)));
    }
  } else {
    // The order of mean, cosines and sines has to match the rows of build_normal_matrix().
    LSQRHS(1) = static_cast<f32>(y.sy);
    for (i32 m = 1; m <= nc; ++m) {
      LSQRHS(1 + m) = static_cast<f32>(y.syc[m - 1]);
      LSQRHS(1 + nc + m) = static_cast<f32>(y.sys[m - 1]);
    }
  }
  // np is 0 only with a trend and no constituents; the fit then consists of the trend alone.
  if (np > 0) {
    SVBKSB(harm_matrix(LSQNORM), &LSQSING(1), harm_matrix(LSQVMAT), np, np, &LSQRHS(1), &LSQCOEF(1),
           &LSQWORK(1));
  }
  const i32 off = tr ? 0 : 1;
  if (!tr) f.mean = LSQCOEF(1);
  for (i32 m = 1; m <= nc; ++m) {
    f.a[m - 1] = LSQCOEF(off + m);
    f.b[m - 1] = LSQCOEF(off + nc + m);
  }
  return f;
}

// Turns the phase angle into the time of the maximum, in the unit of the period and moved up by
// one period if negative: an angle of -pi/2 at a period of 12 h gives -3 h, hence 9 h.
f32 phase_time(f32 b, f32 a, f32 per) {
  const f32 phi = harmonic_angle(b, a);
  f32 t = phi * per / TWOPI;
  if (t < 0.0f) t += per;
  return t;
}

// Fills LSQNORM from the shared sums. It is the same for every series, so one decomposition serves
// all the fits.
void build_normal_matrix() {
  const i32 nc = NTIDECON;
  for (i32 j = 1; j <= HARMDIM; ++j)
    for (i32 i = 1; i <= HARMDIM; ++i) LSQNORM(i, j) = LSQVMAT(i, j) = 0.0f;
  const i32 o = with_trend() ? 0 : 1;
  // The row and column of the mean: the sample count and the plain sums of cosines and sines.
  if (o == 1) {
    LSQNORM(1, 1) = static_cast<f32>(LSQNSAMP);
    for (i32 m = 1; m <= nc; ++m) {
      LSQNORM(1, 1 + m) = LSQNORM(1 + m, 1) = static_cast<f32>(LSQSUMC(m));
      LSQNORM(1, 1 + nc + m) = LSQNORM(1 + nc + m, 1) = static_cast<f32>(LSQSUMS(m));
    }
  }
  // With two constituents and a mean, the cosines take rows 2 and 3 and the sines rows 4 and 5;
  // without the mean each moves up by one.
  for (i32 mp = 1; mp <= nc; ++mp)
    for (i32 m = 1; m <= nc; ++m) {
      LSQNORM(o + mp, o + m) = static_cast<f32>(LSQSUMCC(mp, m));
      LSQNORM(o + mp, o + nc + m) = static_cast<f32>(LSQSUMCS(mp, m));
      LSQNORM(o + nc + mp, o + m) = static_cast<f32>(LSQSUMSC(mp, m));
      LSQNORM(o + nc + mp, o + nc + m) = static_cast<f32>(LSQSUMSS(mp, m));
    }
}

// Constituents the window cannot tell apart: the smallest singular value is below 1e-5 of
// the largest. They are named by the coefficients that the direction of that value moves.
void warn_inseparable(i32 np) {
  if (np < 2 || NTIDECON < 1) return;
  i32 jmin = 1;
  f32 wmax = 0.0f;
  for (i32 j = 1; j <= np; ++j) {
    wmax = std::max(wmax, LSQSING(j));
    if (LSQSING(j) < LSQSING(jmin)) jmin = j;
  }
  // With a largest value of 700 the limit is 0.007. If all values are zero, as without samples,
  // the strict comparison fails and no warning is given.
  if (!(LSQSING(jmin) < 1e-5f * wmax)) return;
  const i32 o = with_trend() ? 0 : 1;
  std::string names;
  for (i32 m = 1; m <= NTIDECON; ++m) {
    // Column jmin of V is the combination of coefficients that the samples hardly determine; its
    // large entries show which constituents are mixed up.
    const f32 vc = std::fabs(LSQVMAT(o + m, jmin)), vs = std::fabs(LSQVMAT(o + NTIDECON + m, jmin));
    if (vc > 0.1f || vs > 0.1f) names += " " + std::string(HARMNAME(m).trimmed());
  }
  if (names.empty()) names = " (THE MEAN)";
  log_warning("LSQHARM: THE ANALYSIS WINDOW CANNOT SEPARATE THE CARD C15 CONSTITUENTS" + names +
                  " (SMALLEST SINGULAR VALUE BELOW 1E-5 OF THE LARGEST); THEIR RESULTS ARE NOT "
                  "MEANINGFUL",
              true);
}

// ---- LSHA.OUT
void blank(ReplaceFile& f, const char* slashes) { f.write(Fmt(slashes)); }

void title(ReplaceFile& f, const char* no_trend, const char* trend) {
  f.write(Fmt("(1X,A80,/,/)", TextAlign::Left) << (with_trend() ? trend : no_trend));
}

// k = 0 stands for a quantity without layers and leaves out the K field.
void location(ReplaceFile& f, i32 nl, i32 k) {
  if (k == 0)
    f.write(Fmt("(1X,A20,4X,'I=',I5,4X,'J=',I5,/,/)", TextAlign::Left)
            << HARMLOCNAME(nl) << HARMLOC_I(nl) << HARMLOCI(nl));
  else
    f.write(Fmt("(1X,A20,4X,'I=',I5,4X,'J=',I5,4X,'K=',I5,/,/)", TextAlign::Left)
            << HARMLOCNAME(nl) << HARMLOC_I(nl) << HARMLOCI(nl) << k);
}

// Fits one series and writes its record. p0_out and p1_out are set only when a trend is removed
// and otherwise keep their values.
void scalar_record(ReplaceFile& f, const Series& y, bool surface, i32 nl, i32 k, f64& p0_out,
                   f64& p1_out) {
  const Fit r = fit(y);
  if (surface)
    title(f, "FREE SURFACE DISPLACEMENT, NO TREND REMOVED",
          "FREE SURFACE DISPLACEMENT, TREND REMOVED");
  else
    title(f, "SALINITY, NO TREND REMOVED", "SALINITY, TREND REMOVED");
  location(f, nl, k);
  if (with_trend()) {
    p0_out = r.trend.p0;
    p1_out = r.trend.p1;
    f.write(Fmt("('  INTERSEPT=',2X,F12.4,/,/)") << r.trend.p0);
    f.write(Fmt("('  SLOPE=',2X,F12.4,/,/)") << r.trend.p1);
  } else {
    f.write(Fmt("('  MEAN=',2X,F12.4,/,/)") << r.mean);
  }
  f.write(Fmt("('  SYMBOL',3X,'TCP',12X,'AMPLITUDE',6X,'PHASE',/)"));
  // The surface without trend has a layout of its own: the coefficients a and b are written too,
  // the name is cut to two characters, and the closing phase list is in seconds instead of hours.
  const bool plain_surface = surface && !with_trend();
  for (i32 m = 1; m <= NTIDECON; ++m) {
    const f32 a = r.a[m - 1], b = r.b[m - 1];
    const f32 amp = std::sqrt(a * a + b * b);
    const f32 pt = phase_time(b, a, TIDEPERIOD(m));
    LSQAMPL(m) = amp;
    LSQPHSL(m) = pt / 3600.0f;
    if (plain_surface)
      f.write(Fmt("(4F14.5,4X,A2)")
              << amp << pt << a << b << std::string(HARMNAME(m).view()).substr(0, 2));
    else
      f.write(Fmt("(1X,A5,3X,F12.4,3X,F12.4,3X,F12.4,/)", TextAlign::Left)
              << HARMNAME(m) << TIDEPERIOD(m) << amp << pt);
  }
  blank(f, "(/,/)");
  for (i32 m = 1; m <= NTIDECON; ++m) f.write(Fmt("(1X,E12.3)") << LSQAMPL(m));
  blank(f, "(/,/)");
  for (i32 m = 1; m <= NTIDECON; ++m) {
    if (plain_surface) {
      // Turns the hours stored above back into seconds, so LSQPHSL holds seconds after this kind
      // of record and hours after the others.
      LSQPHSL(m) = LSQPHSL(m) * 3600.0f;
      f.write(Fmt("(E10.0)") << LSQPHSL(m));
    } else {
      f.write(Fmt("(1X,E12.3)") << LSQPHSL(m));
    }
  }
  blank(f, "(/,/,/,/)");
}

// Writes the record of one current, fitted as two separate series. The four pointers are written
// through only when a trend is removed.
void current_record(ReplaceFile& f, const Series& u, const Series& v, i32 nl, i32 k, f64* p0u,
                    f64* p1u, f64* p0v, f64* p1v) {
  const Fit fu = fit(u);
  const Fit fv = fit(v);
  if (k == 0)
    title(f, "HORIZONTAL EXTERNAL MODE VELOCITY, NO TREND REMOVED",
          "HORIZONTAL EXTERNAL MODE VELOCITY, TREND REMOVED");
  else
    title(f, "HORIZONTAL VELOCITY, NO TREND REMOVED", "HORIZONTAL VELOCITY, TREND REMOVED");
  location(f, nl, k);
  if (with_trend()) {
    *p0u = fu.trend.p0;
    *p1u = fu.trend.p1;
    *p0v = fv.trend.p0;
    *p1v = fv.trend.p1;
    f.write(Fmt("('  U INTERSEPT=',2X,F12.4,4X,'V INTERSEPT=',2X,F12.4,/,/)")
            << fu.trend.p0 << fv.trend.p0);
    f.write(Fmt("('  U SLOPE=',2X,F12.4,4X,'V SLOPE=',2X,F12.4,/,/)")
            << fu.trend.p1 << fv.trend.p1);
  } else {
    f.write(Fmt("('  U MEAN=',2X,F12.4,4X,'V MEAN=',2X,F12.4,/,/)") << fu.mean << fv.mean);
  }
  const char* row = "(1X,A5,3X,F12.4,3X,F12.4,3X,F12.4,3X,F12.4,3X,F12.4,/)";
  f.write(Fmt("('  SYMBOL',3X,'TCP',12X,'AMU',12X,'PHU',12X,'AMV',12X,'PHV',/)"));
  for (i32 m = 1; m <= NTIDECON; ++m) {
    const f32 per = TIDEPERIOD(m);
    LSQUA(m) = fu.a[m - 1];
    LSQUB(m) = fu.b[m - 1];
    LSQVA(m) = fv.a[m - 1];
    LSQVB(m) = fv.b[m - 1];
    LSQAMU(m) = std::sqrt(LSQUA(m) * LSQUA(m) + LSQUB(m) * LSQUB(m));
    LSQPHU(m) = phase_time(LSQUB(m), LSQUA(m), per);
    LSQAMV(m) = std::sqrt(LSQVA(m) * LSQVA(m) + LSQVB(m) * LSQVB(m));
    LSQPHV(m) = phase_time(LSQVB(m), LSQVA(m), per);
    const EllipseParts e = ellipse_parts(LSQUA(m), LSQUB(m), LSQVA(m), LSQVB(m));
    // The axes are the sum and the difference of the two radii: 0.3 and 0.1 give 0.4 and 0.2. The
    // minor axis comes out negative when rminus is the larger.
    LSQMAJ(m) = e.rplus + e.rminus;
    LSQMIN(m) = e.rplus - e.rminus;
    // Half the sum of the two angles, in degrees: pi/2 and 0 give 45.
    LSQANG(m) = (90.0f / PI) * (e.thplus + e.thminus);
    // Half the difference of the angles as a share of the period: a difference of -pi/2 at 12 h
    // gives -1.5 h, which the next line moves to 10.5 h.
    LSQPHE(m) = (0.25f / PI) * per * (e.thminus - e.thplus);
    if (LSQPHE(m) < 0.0f) LSQPHE(m) += per;
    f.write(Fmt(row, TextAlign::Left)
            << HARMNAME(m) << per << LSQAMU(m) << LSQPHU(m) << LSQAMV(m) << LSQPHV(m));
  }
  blank(f, "(/,/,/,/)");
  f.write(Fmt("('  SYMBOL',3X,'TCP',12X,'MAJ',12X,'MIN',12X,'ANG',12X,'PHE',/)"));
  for (i32 m = 1; m <= NTIDECON; ++m)
    f.write(Fmt(row, TextAlign::Left)
            << HARMNAME(m) << TIDEPERIOD(m) << LSQMAJ(m) << LSQMIN(m) << LSQANG(m) << LSQPHE(m));
  for (auto* list : {&LSQMAJ, &LSQMIN, &LSQANG}) {
    blank(f, "(/,/)");
    for (i32 m = 1; m <= NTIDECON; ++m) f.write(Fmt("(1X,E12.3)") << (*list)(m));
  }
  blank(f, "(/,/)");
  for (i32 m = 1; m <= NTIDECON; ++m) {
    LSQPHSL(m) = LSQPHE(m) / 3600.0f;
    f.write(Fmt("(1X,E12.3)") << LSQPHSL(m));
  }
  blank(f, "(/,/,/,/)");
}

// The order is fixed: the matrix is built from the sums, then decomposed, and only then can the
// singular values be checked and the series fitted.
void final_call() {
  const i32 nc = NTIDECON;
  const i32 np = with_trend() ? 2 * nc : 2 * nc + 1;
  ReplaceFile f(out_path("LSHA.OUT"));
  build_normal_matrix();
  if (np > 0) {
    // A failure only warns; the file is still written with whatever factors came out.
    if (SVDCMP(harm_matrix(LSQNORM), np, np, &LSQSING(1), harm_matrix(LSQVMAT), &LSQWORK(1)) != 0)
      log_warning(
          "LSQHARM: THE SINGULAR-VALUE DECOMPOSITION OF THE NORMAL MATRIX DID NOT CONVERGE IN 30 "
          "SWEEPS; THE FITS OF LSHA.OUT ARE NOT RELIABLE",
          true);
  }
  warn_inseparable(np);
  f.write(Fmt("(1X,A80,/,/)", TextAlign::Left)
          << (with_trend() ? "TREND, P0+P1DT1*T, REMOVED" : "TREND NOT REMOVED"));
  f.write(Fmt("('  SINGULAR VALUES',/,/)"));
  for (i32 i = 1; i <= np; ++i) f.write(Fmt("(1X,F12.4)") << LSQSING(i));
  blank(f, "(/,/,/,/)");
  for (i32 nl = 1; nl <= NHARMLOC; ++nl) {
    // These flags choose only what is written. sample() gathers every series at every location
    // with an active cell, whatever the flags say.
    if (HARMLOCJ(nl) != 1) continue;
    const Series z = series(
        LSQZ(nl), LSQZT(nl), [&](i32 m) { return LSQZC(nl, m); },
        [&](i32 m) { return LSQZS(nl, m); });
    scalar_record(f, z, true, nl, 0, LSQZP0(nl), LSQZP1(nl));
  }
  for (i32 nl = 1; nl <= NHARMLOC; ++nl) {
    if (HARMLOCV3(nl) != 1) continue;
    // Each layer is fitted as a series of its own and gets its own record.
    for (i32 k = 1; k <= KC; ++k) {
      const Series s = series(
          LSQSAL(k, nl), LSQSALT(k, nl), [&](i32 m) { return LSQSALC(k, nl, m); },
          [&](i32 m) { return LSQSALS(k, nl, m); });
      scalar_record(f, s, false, nl, k, LSQSALP0(k, nl), LSQSALP1(k, nl));
    }
  }
  for (i32 nl = 1; nl <= NHARMLOC; ++nl) {
    if (HARMLOCV4(nl) != 1) continue;
    const Series u = series(
        LSQUE(nl), LSQUET(nl), [&](i32 m) { return LSQUEC(nl, m); },
        [&](i32 m) { return LSQUES(nl, m); });
    const Series v = series(
        LSQVE(nl), LSQVET(nl), [&](i32 m) { return LSQVEC(nl, m); },
        [&](i32 m) { return LSQVES(nl, m); });
    current_record(f, u, v, nl, 0, &LSQUEP0(nl), &LSQUEP1(nl), &LSQVEP0(nl), &LSQVEP1(nl));
  }
  for (i32 nl = 1; nl <= NHARMLOC; ++nl) {
    if (HARMLOCV5(nl) != 1) continue;
    for (i32 k = 1; k <= KC; ++k) {
      const Series u = series(
          LSQU(k, nl), LSQUT(k, nl), [&](i32 m) { return LSQUC(k, nl, m); },
          [&](i32 m) { return LSQUS(k, nl, m); });
      const Series v = series(
          LSQV(k, nl), LSQVT(k, nl), [&](i32 m) { return LSQVC(k, nl, m); },
          [&](i32 m) { return LSQVS(k, nl, m); });
      current_record(f, u, v, nl, k, &LSQUP0(k, nl), &LSQUP1(k, nl), &LSQVP0(k, nl),
                     &LSQVP1(k, nl));
    }
  }
  f.commit();
}

}  // namespace

// Each call either adds a sample or, with HARMFLAG at 1, does the final fit, which takes no
// further sample. The sums are cleared on the first call in either case, so a final call without
// samples works on zeros.
void LSQHARM() {
  if (LSQHARMFIRST != 0) {
    LSQHARMFIRST = 0;
    zero_sums();
  }
  if (HARMFLAG == 1)
    final_call();
  else
    sample();
}

}  // namespace kova
