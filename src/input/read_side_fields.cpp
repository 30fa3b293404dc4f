// The run of side files between the organic-carbon fields and the atmospheric series:
// initial water-column and bed fields, elevation, flow, withdrawal-return, groundwater and
// concentration series, and the rating tables of the hydraulic structures, in that order.
#include <string>

#include "input/side_fields.hpp"
#include "state/state.hpp"

namespace kova {

void check_extent(SideFile& f, std::string_view what, std::int64_t count,
                  std::string_view extent_name, std::int64_t extent) {
  if (count <= extent) return;
  fatal_stop(f.name() + ": " + std::string(what) + " " + std::to_string(count) + " EXCEEDS " +
             std::string(extent_name) + " = " + std::to_string(extent) + "\n" + f.in().detail());
}

void read_side_fields() {
  read_flow_series();
  read_concentration_series();
}

}  // namespace kova
