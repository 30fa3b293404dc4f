// The model time at which the forcing updates read their series: the end, middle or start
// of the running step [s], in 64-bit so that a start time of years still resolves the step.
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {

f64 series_seconds(SeriesInstant at) {
  if (DYNSTEP_FLAG != 0) return TIME_SECONDS;
  const f64 back =
      at == SeriesInstant::kStepEnd ? 0.0 : (at == SeriesInstant::kStepMiddle ? 0.5 : 1.0);
  return (static_cast<f64>(N) - back) * static_cast<f64>(DT) +
         static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME);
}

SeriesInstant source_series_instant(i32 timelevel) {
  return timelevel == 2 ? SeriesInstant::kStepMiddle : SeriesInstant::kStepStart;
}

}  // namespace kova
