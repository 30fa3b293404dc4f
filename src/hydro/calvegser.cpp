// Vegetation series at the end of the step: stem density, height and diameter of every
// series, and through them the properties of each vegetation class that follows a series
// (its open fractions of the plan area), read by bottom stress and the momentum drag.
#include "common/series.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {

void CALVEGSER(const i32& /*timelevel*/) {
  const f64 seconds = series_seconds(SeriesInstant::kStepEnd);
  for (i32 i = 1; i <= NVEGSERPTS; ++i) {
    const SeriesPoint p = series_locate(VEGNPTS(i), VEGINT2(i), series_time(seconds, VEGSERPAR(i)),
                                        [&](i32 m) { return VEGSERTAB4(m, i); });
    VEGSERNOW1(i) = series_value(p, [&](i32 m) { return VEGSERTAB1(m, i); });
    VEGSERNOW3(i) = series_value(p, [&](i32 m) { return VEGSERTAB3(m, i); });
    VEGSERNOW2(i) = series_value(p, [&](i32 m) { return VEGSERTAB2(m, i); });
  }
  // The same derived values the class file gives a class at input.
  for (i32 c = 1; c <= NVEGSER; ++c) {
    const i32 v = VEGINT1(c);
    if (v <= 0) continue;
    VEGSERE(c) = VEGSERNOW1(v);
    VEGPAR1(c) = VEGSERNOW3(v);
    VEGSERD(c) = VEGSERNOW2(v);
    VEGPAR2(c) = VEGPAR1(c) * VEGSERE(c);
    const f32 d2e = VEGPAR1(c) * VEGPAR1(c) * VEGSERE(c);
    VEGSERC(c) = 1.0f - VEGPAR3(c) * d2e;
    VEGSERB(c) = VEGSERC(c);
    VEGSERA(c) = 1.0f - VEGPAR4(c) * d2e;
  }
}

}  // namespace kova
