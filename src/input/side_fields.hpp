// The readers of the initial water-column and bed fields and of the series and rating-table
// side files, one run of files each, in the order INPUT reads them; read_side_fields() in
// sidefile.hpp runs them all. Also the stop for a count that its table cannot hold.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/types.hpp"
#include "input/sidefile.hpp"

namespace kova {

// SALT.INP ... SNDB.INP by constituent group, then BEDLAY, BEDBDN, BEDDDN, CONSOLMAP.
void read_initial_fields();
// PSER.INP: open-boundary elevation series, stored as gravity times elevation.
void read_pser();
// QSER.INP, QWRS.INP, GWSER.INP: flow, withdrawal-return and groundwater series.
void read_flow_series();
// SSER, TSER, DSER, SDSER, SNSER, TXSER, SFSER: concentration series.
void read_concentration_series();
// QCTL.INP: rating tables of the hydraulic structures (and qctlck.inp under IDEBUG).
void read_qctl();

// Stops when a count read from the file exceeds the extent its table was given: the file,
// what was counted, both numbers and the line.
void check_extent(SideFile& f, std::string_view what, std::int64_t count,
                  std::string_view extent_name, std::int64_t extent);

}  // namespace kova
