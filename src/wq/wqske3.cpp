// Kinetics option 3: the kinetics of option 2 with no surface reaeration of oxygen under ice
// (ICEOPT 1), and out-of-table temperatures reported on the console only.
#include "wq/kinetics.hpp"

namespace kova {

void WQSKE3() { wq_full_kinetics(3); }

}  // namespace kova
