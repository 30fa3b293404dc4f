// First version: the pass is declared and does nothing yet.
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

void sediment_layer_composition() {}

}  // namespace kova
