// Kinetics option 4: the kinetics of option 2 over the option's cell blocks (WQC4V4 blocks of
// WQC4V5 cells), with the algal light factors shaded by HEATSHADE, each cell's own solar
// light when the atmospheric series gives it, and out-of-table temperatures reported on the
// console only.
#include "wq/kinetics.hpp"

namespace kova {

void WQSKE4() { wq_full_kinetics(4); }

}  // namespace kova
