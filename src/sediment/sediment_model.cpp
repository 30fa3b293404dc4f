// The sediment sub-model record: the sediment-toxic step at the sediment stage of the
// transport step, once per sediment interval of steps.
#include "common/common.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

bool sediment_on() { return ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1; }

void sediment_work(Stage, StepCall& c) {
  c.sediment_stepped = false;
  if (TIMELOOPOPT < 1) {
    if (NBALCOUNT != NBALSTEPS - 1) return;
    SEDSTEPACC = static_cast<f32>(NBALSTEPS) * DT;
    SSEDTOX(NTIMELEVEL, TWOLEVEL_ARG, 1.0f);
    c.sediment_stepped = true;
    return;
  }
  SEDSTEPCNT = SEDSTEPCNT + 1;
  SEDSTEPACC = SEDSTEPCNT == 1 ? DTSTEP : SEDSTEPACC + DTSTEP;
  if (SEDSTEPCNT != NSEDSTEP) return;
  SSEDTOX(NTIMELEVEL, TWOLEVEL_ARG, 1.0f);
  SEDSTEPCNT = 0;
  c.sediment_stepped = true;
}

}  // namespace kova
