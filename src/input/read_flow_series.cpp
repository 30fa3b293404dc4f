// Volume-flow series of the sources: QSER.INP (flow per water-column layer, m3/s, optionally
// clipped to one sign and smoothed), QWRS.INP (withdrawal-return flows and the concentration
// rise of every constituent) and GWSER.INP (groundwater flows and their concentrations).
// Times keep each series' own unit, shifted by its offset; flows become (f + adder) x factor.
#include <algorithm>

#include "input/side_fields.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

std::string points_of(i32 ns) { return "SERIES " + std::to_string(ns) + " POINT COUNT"; }

// Sign option 1 keeps inflows only, -1 outflows only, 0 the flow as it is (the pre-scan
// holds the option to these).
f32 signed_flow(f32 q, i32 sign) {
  if (sign == 1) return std::max(q, 0.0f);
  if (sign == -1) return std::min(q, 0.0f);
  return q;
}

void read_qser() {
  SideFile f("QSER.INP");
  f.skip(14);
  f.check_count("SERIES COUNT", NFLOWSER, "NFLOWSERDIM", NFLOWSERDIM);
  for (i32 ns = 1; ns <= NFLOWSER; ++ns) {
    i32 layopt = 0, sign = 0;
    f32 mult = 0, add = 0;
    f.read_expecting(series_header_text(ns, "2 INTEGERS, 4 REALS, 1 INTEGER"), layopt, QSERNPTS(ns),
                     QSERPAR1(ns), QSERTADD(ns), mult, add, sign);
    // A negative count asks for the series to be smoothed; it has |count| points.
    const bool smooth = QSERNPTS(ns) < 0;
    if (smooth) QSERNPTS(ns) = -QSERNPTS(ns);
    const i32 n = QSERNPTS(ns);
    f.check_count(points_of(ns), n, "NFLOWPTS", NFLOWPTS);
    if (layopt == 1) {
      {
        ListRead r = f.in().read();
        r.items(CSERLAYWT.ptr(1), KC);
        f.check(r, "SERIES " + std::to_string(ns) + " LAYER WEIGHTS: " + reals_text(KC));
      }
      for (i32 m = 1; m <= n; ++m) {
        f32 flow = 0;
        f.read_expecting(series_point_text(ns, m, n, "2 REALS"), QSERT(m, ns), flow);
        QSERT(m, ns) += QSERTADD(ns);
        const f32 q = signed_flow((flow + add) * mult, sign);
        for (i32 k = 1; k <= KC; ++k) QSERTAB(m, k, ns) = q * CSERLAYWT(k);
      }
    } else {
      for (i32 m = 1; m <= n; ++m) {
        ListRead r = f.in().read();
        r >> QSERT(m, ns);
        for (i32 k = 1; k <= KC; ++k) r >> QSERTAB(m, k, ns);
        f.check(r, series_point_text(ns, m, n, reals_text(1 + std::int64_t{KC})));
        QSERT(m, ns) += QSERTADD(ns);
        for (i32 k = 1; k <= KC; ++k)
          QSERTAB(m, k, ns) = signed_flow((QSERTAB(m, k, ns) + add) * mult, sign);
      }
    }
    // Three-point running mean of the inner points, each from the unsmoothed values kept
    // in INPUT's work table.
    if (smooth && n >= 3) {
      for (i32 k = 1; k <= KC; ++k) {
        for (i32 m = 1; m <= n; ++m) QSERWORK(m, k) = QSERTAB(m, k, ns);
        for (i32 m = 2; m <= n - 1; ++m)
          QSERTAB(m, k, ns) =
              0.25f * (QSERWORK(m - 1, k) + QSERWORK(m + 1, k)) + 0.5f * QSERWORK(m, k);
      }
    }
  }
  f.note_more(series_end_text(NFLOWSER));
  f.close();
}

// Constituent values of a withdrawal-return or groundwater record: positions 1 to 4, then
// every toxic and sediment class.
i32 class_values() { return NSED + NSND + NTOX + 4; }

void read_qwrs() {
  const i32 ncon = class_values() + (ISTRAN(GRP_WQ) > 0 ? NWQCONST : 0);
  SideFile f("QWRS.INP");
  f.skip(16);
  f.check_count("SERIES COUNT", NWRSER, "NWRSERDIM", NWRSERDIM);
  for (i32 ns = 1; ns <= NWRSER; ++ns) {
    i32 conopt = 0;
    f32 mult = 0, add = 0;
    f.read_expecting(series_header_text(ns, "2 INTEGERS, 4 REALS"), conopt, QWRSNPTS(ns),
                     QWRSERPAR(ns), QWRSTADD(ns), mult, add);
    const i32 n = QWRSNPTS(ns);
    f.check_count(points_of(ns), n, "NWRPTS", NWRPTS);
    // Without concentrations the rises are 0 and a point holds its time and flow only.
    if (conopt == 0)
      for (i32 m = 1; m <= n; ++m)
        for (i32 nc = 1; nc <= ncon; ++nc) WRSERTAB(m, ns, nc) = 0;
    const std::string values = reals_text(2 + (conopt != 0 ? ncon : 0));
    for (i32 m = 1; m <= n; ++m) {
      ListRead r = f.in().read();
      r >> QWRSERTAB(m, ns) >> WRSERT(m, ns);
      if (conopt != 0)
        for (i32 nc = 1; nc <= ncon; ++nc) r >> WRSERTAB(m, ns, nc);
      f.check(r, series_point_text(ns, m, n, values));
      QWRSERTAB(m, ns) += QWRSTADD(ns);
      WRSERT(m, ns) = (WRSERT(m, ns) + add) * mult;
    }
  }
  f.note_more(series_end_text(NWRSER));
  f.close();
}

void read_gwser() {
  const i32 ncon = class_values();
  SideFile f("GWSER.INP");
  f.skip(14);
  i32 nser = 0;
  f.read_expecting("THE SERIES COUNT: 1 INTEGER", nser);
  f.check_count("SERIES COUNT", nser, "NGWATSERDIM", NGWATSERDIM);
  NGWATSER = nser;
  const std::string values = reals_text(2 + ncon);
  for (i32 ns = 1; ns <= NGWATSER; ++ns) {
    f32 mult = 0, add = 0;
    f.read_expecting(series_header_text(ns, "1 INTEGER, 4 REALS"), GWSERNPTS(ns), QSERPAR2(ns),
                     GWSERTADD(ns), mult, add);
    const i32 n = GWSERNPTS(ns);
    f.check_count(points_of(ns), n, "NGWATPTS", NGWATPTS);
    for (i32 m = 1; m <= n; ++m) {
      ListRead r = f.in().read();
      r >> GWSERT(m, ns) >> GWSERTAB(m, ns);
      for (i32 nc = 1; nc <= ncon; ++nc) r >> GWSERCON(m, nc, ns);
      f.check(r, series_point_text(ns, m, n, values));
      GWSERT(m, ns) += GWSERTADD(ns);
      GWSERTAB(m, ns) = (GWSERTAB(m, ns) + add) * mult;
    }
  }
  f.refuse_more("THE " + std::to_string(NGWATSER) + " SERIES THAT ITS SERIES COUNT GIVES");
  f.close();
}

}  // namespace

void read_flow_series() {
  if (NFLOWSER > 0) read_qser();
  if (NWRSER > 0) read_qwrs();
  if (GWOPTION == 2) read_gwser();
}

}  // namespace kova
