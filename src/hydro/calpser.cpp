// Open-boundary elevation series at the end of the step: both components of every series as
// surface potential (gravity times elevation [m2/s2]) plus the constant PSERFAC, read by the
// open-boundary conditions of the external mode. Series 0 stands for no series and is 0.
#include "common/series.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {

void CALPSER(const i32& /*timelevel*/) {
  PSERCELLB(0) = 0.0f;
  const f64 seconds = series_seconds(SeriesInstant::kStepEnd);
  for (i32 i = 1; i <= NELEVSER; ++i) {
    const SeriesPoint p =
        series_locate(PSERNPTS(i), ELEVSERPTR(i), series_time(seconds, PSERPAR(i)),
                      [&](i32 m) { return PSERTAB(m, i); });
    PSERCELLB(i) = series_value(p, [&](i32 m) { return PSERTABB(m, i); }) + PSERFAC;
    PSERCELLA(i) = series_value(p, [&](i32 m) { return PSERTABA(m, i); }) + PSERFAC;
  }
}

}  // namespace kova
