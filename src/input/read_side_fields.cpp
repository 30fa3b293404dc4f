// The run of side files between the organic-carbon fields and the atmospheric series:
// initial water-column and bed fields, elevation, flow, withdrawal-return, groundwater and
// concentration series, and the rating tables of the hydraulic structures, in that order.
#include <string>

#include "input/side_fields.hpp"
#include "state/state.hpp"

namespace kova {

std::string series_header_text(i32 ns, std::string_view values) {
  return "SERIES " + std::to_string(ns) + " HEADER: " + std::string(values);
}

std::string series_point_text(i32 ns, i32 m, i32 n, std::string_view values) {
  return "SERIES " + std::to_string(ns) + " POINT " + std::to_string(m) + " OF " +
         std::to_string(n) + ": " + std::string(values);
}

std::string series_end_text(i32 n) {
  return "THE LAST POINT OF THE " + std::to_string(n) + (n == 1 ? " SERIES" : " SERIES") +
         " THAT THE CONTROL FILE COUNTS";
}

std::string reals_text(std::int64_t n) { return std::to_string(n) + (n == 1 ? " REAL" : " REALS"); }

void read_side_fields() {
  read_initial_fields();
  read_pser();
  read_flow_series();
  read_concentration_series();
  read_qctl();
}

}  // namespace kova
