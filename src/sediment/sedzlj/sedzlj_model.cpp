// The switch of the multi-class bed model's sub-model record: its start-up reads the cores
// inside the control-file reader; its step runs inside the sediment step.
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {

bool sedzlj_on() { return SEDZLJON; }

}  // namespace kova
