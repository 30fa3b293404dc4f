// The surface-forcing run of side files: atmosphere and wind, ice cover, shellfish-larvae
// series, vegetation and devices, bank erosion and particle mixing, in that fixed order.
#include "input/side_forcing.hpp"

namespace kova {

void read_side_forcing() {
  read_side_atmosphere();
  read_side_ice();
  read_side_larvae();
  read_side_vegetation();
  read_side_bank();
}

}  // namespace kova
