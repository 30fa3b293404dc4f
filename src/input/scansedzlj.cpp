// Multi-class bed-erosion pre-scan: bed.sdf gives the bed layers KB (which replace those of
// card C36) and the two erosion-table dimensions ZLJDIMA and ZLJDIMB.
#include <string>

#include "common/common.hpp"
#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

void SCANSEDZLJ() {
  scan::announce("BED.SDF");
  InputFile f;
  f.open_input("bed.sdf");
  const scan::Messages m{"READ ERROR IN SEDZLJ INPUT FILE", "READ ERROR IN SEDZLJ INPUT FILE"};
  i32 i1 = 0, i2 = 0, i3 = 0;
  scan::skip_lines(f, 1, m);
  scan::read(f, m, i1, i2, i3, KB);
  scan::skip_lines(f, 1, m);
  scan::read(f, m, ZLJDIMA, ZLJDIMB);
  // The layer erosion needs the active layer and the layer below it; each table lookup
  // interpolates between two entries.
  const auto at_least_2 = [](const char* what, i32 v) {
    if (v < 2)
      fatal_stop(std::string("BED.SDF: ") + what + " = " + std::to_string(v) +
                 " MUST BE 2 OR MORE");
  };
  at_least_2("NUMBER OF BED LAYERS KB", KB);
  if (KB > scan::kMaxBedLayers)
    fatal_stop("BED.SDF: NUMBER OF BED LAYERS KB = " + std::to_string(KB) + " (LINE 2) EXCEEDS " +
               std::to_string(scan::kMaxBedLayers));
  at_least_2("NUMBER OF STRESS LEVELS ZLJDIMA", ZLJDIMA);
  at_least_2("NUMBER OF DEPOSITED-SEDIMENT SIZES ZLJDIMB", ZLJDIMB);
}

}  // namespace kova
