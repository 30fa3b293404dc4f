// WVELRST.OUT: the vertical velocity through the interior interfaces [m/s] that the
// three-time-level loop's last step formed, written at every restart write of a layered
// three-level run and read back from wvelrst.inp before a restarted run's first step. The
// step forms it from the layer flows of the new level and of the level two back, and the
// snapshot holds only the new level and the one before it, so the restart cannot form it
// again; the first step's vertical advection of momentum reads it before renewing it.
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "grid/restart_fields.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {
constexpr const char* kTitle = "THREE-LEVEL VERTICAL VELOCITY RESTART";
}

bool three_level_vertical_on() { return TIMELOOPOPT == 0 && KC > 1; }

void three_level_vertical_restart() {
  restart::FieldsOut f("WVELRST.OUT", kTitle);
  if (RESTARTOUTMODE == -11) {
    // The snapshot holds a still water body, which has no vertical flow: a zero for every
    // element of WVEL (its padding is no element).
    std::vector<f32> still(static_cast<std::size_t>(WVEL.count()), 0.0f);
    f.field("WVEL", still.data(), WVEL.count());
  } else {
    f.array("WVEL", WVEL);
  }
  f.commit();
}

void three_level_vertical_start_up(const StepCall&) {
  if (!started_from_snapshot()) return;
  restart::FieldsIn f;
  if (!f.open("wvelrst.inp")) {
    log_warning(
        "NO WVELRST.INP: THE VERTICAL VELOCITY OF THE FIRST STEP IS FORMED FROM THE NEWEST FLOWS "
        "OF THE RESTART ALONE",
        true);
    return;
  }
  console("READING RESTART FILE: WVELRST.INP");
  f.expect_title(kTitle);
  f.array("WVEL", WVEL);
  f.expect_end();
}

}  // namespace kova
