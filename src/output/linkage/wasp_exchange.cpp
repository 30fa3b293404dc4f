// Exchange data of the WASP linkage (WASPB.OUT, data group B): the mixing exchanges E*A/L
// [m3/s] between the water segments across open faces and interfaces, and between each
// bottom water segment and its bed segment, each switched on for its averaging period by a
// time function of six breakpoints [days]. Runs in the WASP writers at a period end, after
// the segment files and before the flow files.
#include "common/common.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_lists.hpp"
#include "state/state.hpp"

namespace kova {

bool wasp_setup_switches(const WaspVersion& v) { return v.setup_face_switches; }

f32 wasp_excoef_west(i32 l, i32 k) {
  return YLENU(l) * VMMT(l, k) * LAYERFRAC(k) * 0.5f * (HLPF(l) + HLPF(l - 1)) * XLENVINV(l);
}

f32 wasp_excoef_south(i32 l, i32 k) {
  return XLENV(l) * UMMT(l, k) * LAYERFRAC(k) * 0.5f * (HLPF(l) + HLPF(LJMINUS(l))) * YLENVINV(l);
}

f32 wasp_excoef_vertical(i32 l, i32 k) { return CELLAREA(l) * WMMT(l, k) * DZINTFB(k); }

f32 wasp_excoef_bed(i32 l) { return 2.0f * CELLAREA(l) * WBENDIFF / WBENDEP; }

namespace {

WaspWindow window(f64 tbeg, f64 tend, f64 trun_end) {
  return {-0.00002,       tbeg - 0.00001, tbeg + 0.00001,
          tend - 0.00001, tend + 0.00001, trun_end + 0.00002};
}

f64 run_start_seconds() { return static_cast<f64>(STARTTIME) * static_cast<f64>(TIMEUNITSEC); }

f64 run_end_days() {
  return (static_cast<f64>(NSTEPTOTAL) * static_cast<f64>(DT) + run_start_seconds()) / 86400.0;
}

}  // namespace

WaspWindow wasp_period_window(const WaspVersion& v) {
  f64 te = static_cast<f64>(N) * static_cast<f64>(DT) + run_start_seconds();
  if (DYNSTEP_FLAG != 0 && !v.period_end_from_steps) te = TIME_SECONDS;
  TPENDD = te / 86400.0;
  TPBEGD = (te - static_cast<f64>(NAVGINT) * static_cast<f64>(DT)) / 86400.0;
  TRENDD = run_end_days();
  const WaspWindow t = window(TPBEGD, TPENDD, TRENDD);
  for (int n = 0; n < 6; ++n) TBREAK(n + 1) = t[static_cast<std::size_t>(n)];
  return t;
}

WaspWindow wasp_run_window() {
  TRBEGD = run_start_seconds() / 86400.0;
  TRENDD = run_end_days();
  return window(TRBEGD, TRENDD, TRENDD);
}

i32 wasp_period_count() { return NAVGINT > 0 ? NSTEPTOTAL / NAVGINT : 0; }

namespace {

// The west and south switches that choose the horizontal entries.
f32 west_switch(const WaspVersion& v, i32 l) {
  return wasp_setup_switches(v) ? FACESW2(l) : FACEU(l);
}
f32 south_switch(const WaspVersion& v, i32 l) {
  return wasp_setup_switches(v) ? FACESW3(l) : FACEV(l);
}

bool horizontal_entries(const WaspVersion& v) { return v.horizontal_always || WHORZEX == 1; }

void add_entry(i32& n, f32 excoef, i32 first, i32 second) {
  ++n;
  EXCOEF(n) = excoef;
  EXSEGA(n) = first;
  EXSEGB(n) = second;
}

// One exchange record: coefficient, the length 1.0, and the two segments.
void write_entry(WaspText& f, const WaspVersion& v, f32 excoef, i32 first, i32 second) {
  f.rec(v.exchange_record, excoef, 1.0f, first, second);
}

void write_window(WaspText& f, const WaspVersion& v, const WaspWindow& t) {
  f.rec("(I5)", 6);
  f.rec(v.breakpoint_record, 0.0f, t[0], 0.0f, t[1], 1.0f, t[2], 1.0f, t[3]);
  f.rec(v.breakpoint_record, 0.0f, t[4], 0.0f, t[5]);
}

void write_water_column(WaspText& f, const WaspVersion& v, const WaspWindow& t) {
  wasp_build_exchange_list(v);
  f.rec("(I5)", NEXPATH);
  // IWSEG follows the cell's own segment: the second of a horizontal entry, the upper (first)
  // of a vertical one.
  const i32 horizontal = NEXPATH - NVEXCH * (KC - 1);
  for (i32 n = 1; n <= NEXPATH; ++n) {
    write_entry(f, v, EXCOEF(n), EXSEGA(n), EXSEGB(n));
    IWSEG = n <= horizontal ? EXSEGB(n) : EXSEGA(n);
  }
  write_window(f, v, t);
}

// The second exchange field: each bottom water segment with its bed segment.
void write_benthic(WaspText& f, const WaspVersion& v, const WaspWindow& t) {
  WEXSCAL = 1.0f;
  WEXCONV = 1.0f;
  f.rec("(I5,2F10.4)", 1, WEXSCAL, WEXCONV);
  f.rec("(I5)", wasp_exchange_counts(v).nvexch);
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    if (CELLSWITCH(l) != 1.0f) continue;
    IWSEG = wasp_benthic_seg(lt);
    write_entry(f, v, wasp_excoef_bed(l), wasp_seg_k(lt, 1), IWSEG);
  }
  write_window(f, v, t);
  if (v.exchange_closing_line) f.rec("(16I5)", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

bool benthic_now(const WaspVersion& v) {
  switch (v.benthic_field) {
    case WaspBenthicField::None:
      return false;
    case WaspBenthicField::LastPeriodEnd:
      // The run's last period end, also when the run is no whole number of periods.
      return N + NAVGINT > NSTEPTOTAL;
    case WaspBenthicField::FirstCallPeriod:
    case WaspBenthicField::FirstCallRun:
      return LINKFIRST == 1;
  }
  return false;
}

}  // namespace

WaspExchangeCounts wasp_exchange_counts(const WaspVersion& v) {
  WaspExchangeCounts c;
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    c.nhexch += static_cast<i32>(west_switch(v, l)) + static_cast<i32>(south_switch(v, l));
    c.nvexch += static_cast<i32>(CELLSWITCH(l));
  }
  const i32 horizontal = horizontal_entries(v) ? 1 : 0;
  c.nexpath = c.nhexch * horizontal * KC + c.nvexch * (KC - 1);
  return c;
}

// All west faces (surface layer first), all south faces, then the interfaces from the top
// down; within each, the linkage cells in order. The partner across a face is the linkage
// cell found there on the map, segment 0 where there is none.
void wasp_build_exchange_list(const WaspVersion& v) {
  const WaspExchangeCounts c = wasp_exchange_counts(v);
  NHEXCH = c.nhexch;
  NVEXCH = c.nvexch;
  const bool fixed = wasp_setup_switches(v);
  i32 n = 0;
  if (horizontal_entries(v)) {
    for (i32 k = KC; k >= 1; --k)
      for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
        const i32 l = wasp_cell(lt);
        if (west_switch(v, l) != 1.0f) continue;
        // A face dried at this call keeps its entry, with no exchange.
        const f32 e = (!fixed || FACEU(l) == 1.0f) ? wasp_excoef_west(l, k) : 0.0f;
        add_entry(n, e, wasp_seg_or_outside(wasp_west_lt(lt), k), wasp_seg_k(lt, k));
      }
    for (i32 k = KC; k >= 1; --k)
      for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
        const i32 l = wasp_cell(lt);
        if (south_switch(v, l) != 1.0f) continue;
        const f32 e = (!fixed || FACEV(l) == 1.0f) ? wasp_excoef_south(l, k) : 0.0f;
        add_entry(n, e, wasp_seg_or_outside(wasp_south_lt(lt), k), wasp_seg_k(lt, k));
      }
  }
  for (i32 k = KC - 1; k >= 1; --k)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const i32 l = wasp_cell(lt);
      if (CELLSWITCH(l) != 1.0f) continue;
      add_entry(n, wasp_excoef_vertical(l, k), wasp_seg_k(lt, k + 1), wasp_seg_k(lt, k));
    }
  NEXPATH = n;
}

void wasp_exchange_file(const WaspVersion& v) {
  const bool first = LINKFIRST == 1;
  const bool block = first || v.exchange_every_call;
  const bool benthic = benthic_now(v);
  if (!block && !benthic) return;
  WaspText f("WASPB.OUT", first);
  if (first) {
    if (v.waspb_title[0] != '\0')
      f.rec(v.waspb_head, WNEXCH, Text<50>(v.waspb_title));
    else
      f.rec(v.waspb_head, WNEXCH);
    f.rec("(I5,2F10.4)", wasp_period_count(), WEXSCAL, WEXCONV);
  }
  const WaspWindow period = wasp_period_window(v);
  if (block) write_water_column(f, v, period);
  if (benthic)
    write_benthic(f, v,
                  v.benthic_field == WaspBenthicField::FirstCallRun ? wasp_run_window() : period);
  f.close();
}

}  // namespace kova
