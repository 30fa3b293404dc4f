// The RCA hydrology file hydrlgy.inp, one period per call: the mid-period time [days] and the
// grid maps of the period-mean rain, surface evaporation and infiltration of each cell
// [m3/s]. Its text twin HYDRLGY.ASC also shows ground evaporation and groundwater flow.
#include "common/common.hpp"
#include "output/linkage/rcahq_parts.hpp"
#include "state/state.hpp"

namespace kova::rca {

void write_hydrology(f32 tmid) {
  RecordOut f;
  f.open_or_stop(out_path("hydrlgy.inp"), FileMode::Append);
  write_reals(f, &tmid, 1);
  // One background for the three maps: each map writes every water cell over the last.
  map_background(0.0f);
  for (const FArray<f32, 1>* a : {&RAINLPF, &EVPSLPF, &RINFLPF}) {
    for (i32 l = 2; l <= LA; ++l) map_store(l, (*a)(l));
    write_map(f);
  }
  f.close();
  if (IRCAASC != 1) return;

  TextOut t;
  t.open_or_stop(out_path("HYDRLGY.ASC"), FileMode::Append, Columns::Exact);
  t.write(Fmt(kMidTimeLine) << tmid);
  t.write(
      Fmt("(' L,I(ROW),J(ROW),RAINLPF(I,J),EVPSLPF(I,J),EVPGLPF(I,J),      "
          "RINFLPF(I,J),GWLPF(I,J) ',/)"));
  for (i32 l = 2; l <= LA; ++l)
    t.write(Fmt("(3I5,6F15.6)") << l << IL(l) << JL(l) << RAINLPF(l) << EVPSLPF(l) << EVPGLPF(l)
                                << RINFLPF(l) << GWLPF(l));
  t.close();
}

}  // namespace kova::rca
