// What both time loops share: the check of the output schedule divisors before the first step, the
// advance of a due step past the current step N [base steps], the test of the snapshot-time table
// against TIMEDAY [day] and the ramps and wind-stress window of a step.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A schedule divisor of an output that is switched on must be at least 1: the due step
// advances by NSTEPSPERIOD divided by it.
void check_divisor(bool on, i32 value, std::string_view card, const std::string& name) {
  if (!on || value >= 1) return;
  card_value_stop(card, name + " = " + std::to_string(value) +
                            ": THE OUTPUTS PER REFERENCE PERIOD MUST BE AT LEAST 1 WHEN THE "
                            "OUTPUT IS SWITCHED ON");
}

}  // namespace

void check_schedule_divisors() {
  for (int k = 1; k <= 7; ++k) {
    check_divisor(IHPLOT(k) == 1 || IHPLOT(k) == 2, NHPLOT(k), "C71",
                  "NHPLOT(" + std::to_string(k) + ")");
    check_divisor(IVPLOTSW(k) > 0, NVPLOT(k), "C74", "NVPLOT(" + std::to_string(k) + ")");
  }
  check_divisor(BEDPLTSW >= 1 && QV_BED_FLAG == 0, C71AV3, "C71A", "C71AV3");
  check_divisor(C77V3 >= 1, C77V2, "C77", "C77V2");
  check_divisor(O3DSW == 1, OUT3DV3, "C80", "OUT3DV3");
}

bool due_now(i32 due) { return static_cast<i64>(N) - NSTEP_INCR < due && due <= N; }

// Moves the due step past N by whole intervals; an interval below 1 leaves it.
void move_past(i32& due, i32 interval) {
  if (interval < 1) return;
  const i64 behind = static_cast<i64>(N) - due;
  if (behind < 0) return;
  const i64 next = due + (behind / interval + 1) * interval;
  due = static_cast<i32>(std::min<i64>(next, std::numeric_limits<i32>::max()));
}

// A snapshot time of the table is due. The entry after the last time is the table's stop
// entry, never a snapshot time.
bool snapshot_due() {
  return SNAPSHOT_INDEX >= 1 && SNAPSHOT_INDEX <= NSNAPSHOTS &&
         SNAPSHOT_INDEX <= SNAPSHOT_TIMES.ubound(1) && TIMEDAY >= SNAPSHOT_TIMES(SNAPSHOT_INDEX);
}

// Start-up ramp of the explicit momentum sums, the yearly window without wind stress and the
// buoyancy ramp of step N. The ramps count the steps since the cold start, so that a restarted
// run goes on where the run that wrote its snapshot stood.
void ramps_and_wind_window() {
  // In 64 bits: a window of many periods (card C7 value 4) ends at the last step a 32-bit
  // counter holds, and its length from a start at or below 0 would not fit 32 bits.
  const i64 n = static_cast<i64>(N) + NSTEPSBEFORE;
  const i64 start = NWINSTARTSTEP, end = NWINENDSTEP;
  if (n <= start)
    RAMPFAC = 0.0f;
  else if (n > end)
    RAMPFAC = 1.0f;
  else
    RAMPFAC = static_cast<f32>(n - start) / static_cast<f32>(end - start + 1);

  // The yearly window without wind stress: opened once the day passes its first day, closed
  // (wind factors back, window a year on) once it passes its last; both can happen at once.
  if (HDMTPAR350 > HDMTPAR348 && TIMEDAY > HDMTPAR348) {
    if (CELLANGLESAVE(1) == 0.0f) {
      for (i32 l = 2; l <= LA; ++l) {
        CELLANGLESAVE(l) = CELLANGLE(l);
        CELLANGLE(l) = 0.0f;
      }
      CELLANGLESAVE(1) = 1.0f;
    }
    if (TIMEDAY > HDMTPAR350) {
      for (i32 l = 2; l <= LA; ++l) CELLANGLE(l) = CELLANGLESAVE(l);
      CELLANGLESAVE(1) = 0.0f;
      HDMTPAR348 += 365.0;
      HDMTPAR350 += 365.0;
    }
  }

  if (n <= NBALWIN)
    GBUOY = static_cast<f32>(n) / static_cast<f32>(NBALWIN) * STEPPAR5;
  else
    GBUOY = STEPPAR5;
}

}  // namespace kova
