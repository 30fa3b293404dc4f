// Concentration series at inflows and open boundaries, one file per constituent group:
// SSER (salinity), TSER (temperature), DSER (dye), SDSER, SNSER and TXSER (every class of
// the cohesive, non-cohesive and toxic groups in one file) and SFSER (shellfish larvae).
// Values become (v + adder) x factor per layer, spread by layer weights under option 1.
#include <string>

#include "input/side_fields.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

// One file: its name, the constituent position of its first class, the number of series
// and of classes, whether each class after the first has its own factor and adder, and
// whether the first and last point of a weighted series go to the run log.
struct SeriesFile {
  const char* name;
  i32 nc1;
  i32 nseries;
  i32 nclass;
  bool class_scales;
  bool log_points;
};

// The run-log line of the first and last point of a weighted salinity or temperature
// series: position, series and point, then the time and value as read.
void log_point(i32 nc, i32 ns, i32 m, f32 time, f32 value) {
  kovalog().write(Fmt("(3I5,2E10.2)") << nc << ns << m << time << value);
}

// A point record (class 1, with the time) or a class record of point m.
std::string record_text(i32 ns, i32 m, i32 n, i32 nt, std::int64_t values) {
  std::string what = reals_text(values);
  if (nt > 1) what = "CLASS " + std::to_string(nt) + " RECORD: " + what;
  return series_point_text(ns, m, n, what);
}

void read_file(const SeriesFile& s) {
  SideFile f(s.name);
  f.skip(15);
  f.check_count("SERIES COUNT", s.nseries, "NCONSERDIM", NCONSERDIM);
  NSERINDEX = s.nc1;
  const i32 nc1 = s.nc1;
  // Factor and adder per class in INPUT's work vectors (one pair for every class when the
  // file has no class scales).
  FArray<f32, 1>& mult = CSERMULT;
  FArray<f32, 1>& add = CSERADD;
  // The single value of a weighted point record keeps the last value read.
  f32 v = 0;
  for (i32 ns = 1; ns <= s.nseries; ++ns) {
    i32 layopt = 0;
    f.read_expecting(series_header_text(ns, "2 INTEGERS, 4 REALS"), layopt, CSERNPTS(ns, nc1),
                     CSERPAR1(ns, nc1), CSERPAR2(ns, nc1), mult(1), add(1));
    const i32 n = CSERNPTS(ns, nc1);
    f.check_count("SERIES " + std::to_string(ns) + " POINT COUNT", n, "NCONSERPTS", NCONSERPTS);
    for (i32 nt = 2; nt <= s.nclass; ++nt) {
      if (s.class_scales) {
        f.read_expecting(
            "SERIES " + std::to_string(ns) + " SCALES OF CLASS " + std::to_string(nt) + ": 2 REALS",
            mult(nt), add(nt));
      } else {
        mult(nt) = mult(1);
        add(nt) = add(1);
      }
      const i32 nc = nc1 + nt - 1;
      CSERNPTS(ns, nc) = CSERNPTS(ns, nc1);
      CSERPAR1(ns, nc) = CSERPAR1(ns, nc1);
      CSERPAR2(ns, nc) = CSERPAR2(ns, nc1);
    }
    const f32 shift = CSERPAR2(ns, nc1);
    if (layopt == 1) {
      {
        ListRead r = f.in().read();
        r.items(CSERLAYWT.ptr(1), KC);
        f.check(r, "SERIES " + std::to_string(ns) + " LAYER WEIGHTS: " + reals_text(KC));
      }
      for (i32 m = 1; m <= n; ++m) {
        for (i32 nt = 1; nt <= s.nclass; ++nt) {
          const i32 nc = nc1 + nt - 1;
          ListRead r = f.in().read();
          if (nt == 1) r >> CSERTIME(m, ns, nc1);
          r >> v;
          // The log lines come before the status test, so a point that does not read is
          // still shown; a one-point series logs its point as first and as last.
          if (nt == 1 && s.log_points) {
            if (m == 1) log_point(nc1, ns, m, CSERTIME(m, ns, nc1), v);
            if (m == n) log_point(nc1, ns, m, CSERTIME(m, ns, nc1), v);
          }
          f.check(r, record_text(ns, m, n, nt, nt == 1 ? 2 : 1));
          if (nt == 1)
            CSERTIME(m, ns, nc1) += shift;
          else
            CSERTIME(m, ns, nc) = CSERTIME(m, ns, nc1);
          for (i32 k = 1; k <= KC; ++k)
            CSERTAB(m, k, ns, nc) = (v + add(nt)) * mult(nt) * CSERLAYWT(k);
        }
      }
    } else {
      for (i32 m = 1; m <= n; ++m) {
        for (i32 nt = 1; nt <= s.nclass; ++nt) {
          const i32 nc = nc1 + nt - 1;
          ListRead r = f.in().read();
          if (nt == 1) r >> CSERTIME(m, ns, nc1);
          for (i32 k = 1; k <= KC; ++k) r >> CSERTAB(m, k, ns, nc);
          f.check(r, record_text(ns, m, n, nt, (nt == 1 ? 1 : 0) + std::int64_t{KC}));
          if (nt == 1)
            CSERTIME(m, ns, nc1) += shift;
          else
            CSERTIME(m, ns, nc) = CSERTIME(m, ns, nc1);
          for (i32 k = 1; k <= KC; ++k)
            CSERTAB(m, k, ns, nc) = (CSERTAB(m, k, ns, nc) + add(nt)) * mult(nt);
        }
      }
    }
  }
  if (s.nseries > 0) f.note_more(series_end_text(s.nseries));
  f.close();
}

}  // namespace

void read_concentration_series() {
  if (CSERCOUNT(1) > 0) read_file({"SSER.INP", 1, CSERCOUNT(1), 1, false, true});
  if (CSERCOUNT(2) > 0) read_file({"TSER.INP", 2, CSERCOUNT(2), 1, false, true});
  if (CSERCOUNT(3) > 0) read_file({"DSER.INP", 3, CSERCOUNT(3), 1, false, false});
  if (NSED > 0 && CSERCOUNT(SEDCONIDX(1)) > 0)
    read_file({"SDSER.INP", SEDCONIDX(1), CSERCOUNT(SEDCONIDX(1)), NSED, true, false});
  if (NSND > 0 && CSERCOUNT(SNDCONIDX(1)) > 0)
    read_file({"SNSER.INP", SNDCONIDX(1), CSERCOUNT(SNDCONIDX(1)), NSND, true, false});
  if (NTOX > 0 && CSERCOUNT(TOXCONIDX(1)) > 0)
    read_file({"TXSER.INP", TOXCONIDX(1), CSERCOUNT(TOXCONIDX(1)), NTOX, false, false});
  if (CSERCOUNT(4) > 0) read_file({"SFSER.INP", 4, CSERCOUNT(4), 1, false, false});
}

}  // namespace kova
