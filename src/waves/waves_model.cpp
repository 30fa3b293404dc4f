// The waves as a sub-model of the time loops: the start-up of the wave option of card C14
// and its call in every step, before the explicit momentum terms. The prescribed-wave mode 1
// is not built yet and says so once; mode 2 runs the prescribed wave field with radiation
// stresses, modes 3 and 4 the wind-wave model.
#include <string>

#include "common/run.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {
namespace {

bool wind_waves() { return ISWAVE >= 3 && NWINDSER >= 1; }

}  // namespace

bool waves_on() { return ISWAVE >= 1; }

void waves_start_up(const StepCall&) {
  wave_dispersion_table();
  if (ISWAVE == 1) not_built("WAVEBL");
  if (ISWAVE == 2) WAVESXY();
  if (ISWAVE >= 3 && NWINDSER < 1)
    log_warning("WAVES: ISWAVE = " + std::to_string(ISWAVE) +
                    " ASKS FOR THE WIND-WAVE MODEL, BUT THERE IS NO WIND SERIES (NWINDSER = 0): "
                    "NO WAVES ARE COMPUTED",
                true);
  if (!wind_waves()) return;
  WINDWAVEINIT();
  WINDWAVETUR();
  if (C14AV2 != 0) READWAVECELLS();
}

void waves_work(Stage, StepCall&) {
  if (ISWAVE == 1) not_built("WAVEBL");
  if (ISWAVE == 2) WAVESXY();
  if (wind_waves()) WINDWAVETUR();
}

}  // namespace kova
