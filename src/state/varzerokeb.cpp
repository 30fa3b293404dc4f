// Start values of the multi-class bed-erosion model and the hydrokinetic devices: their
// arrays 0 (zero since their creation), the start step ZLJSTART and four SEDZLJ reals 0, and
// the water density of the wind-wave bottom shear 1000 kg/m3, which nothing else writes.
#include "state/state.hpp"

namespace kova {

void VARZEROKEB() {
  for (state::ArrayInfo* a : state::registry())
    if (a->family == state::Family::kKEB) a->set_start();
  ZLJSTART = 0;
  ZLJDEPMULT = 0.0;
  ZLJTACTM = 0.0;
  ZLJRHOS = 0.0;
  ZLJPAR168 = 0.0;
  RHOWATER = 1000.0;
}

}  // namespace kova
