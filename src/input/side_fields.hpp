// The readers of the initial water-column and bed fields and of the series and rating-table
// side files, one run of files each, in the order INPUT reads them; read_side_fields() in
// sidefile.hpp runs them all. Also the record descriptions of their stop messages.
#pragma once

#include <cstdint>
#include <string>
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

// What a series record holds, for the stop messages: "SERIES 2 HEADER: 2 INTEGERS, 4 REALS",
// "SERIES 2 POINT 3 OF 5: 4 REALS".
std::string series_header_text(i32 ns, std::string_view values);
std::string series_point_text(i32 ns, i32 m, i32 n, std::string_view values);
// What the last record of a file of n series read by the control file's count ends.
std::string series_end_text(i32 n);
// "n REALS" ("1 REAL").
std::string reals_text(std::int64_t n);

}  // namespace kova
