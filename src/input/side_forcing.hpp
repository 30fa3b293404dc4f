// The surface-forcing side files of the control-file reader, one reader per family, in the
// order read_side_forcing calls them; and what they share: a header real given without a
// decimal point, and list-directed message lines.
#pragma once

#include <string>

#include "common/common.hpp"
#include "input/sidefile.hpp"

namespace kova {

// Atmospheric start fields, ASER.INP, ATMMAP.INP, the start bed temperature, the wind
// zeros, WSER.INP and WNDMAP.INP.
void read_side_atmosphere();
// ICECOVER.INP and ICEMAP.INP, with ice cover on.
void read_side_ice();
// SFBSER.INP, the shellfish-larvae behaviour series.
void read_side_larvae();
// VEGE.INP, MHK.INP and VEGSER.INP.
void read_side_vegetation();
// BEMAP.INP, BESER.INP, PARTMIX.INP and PMXMAP.INP.
void read_side_bank();

namespace forcing {

// The real after the colon of a header line just read from f, as PARSE_REAL gives it. A
// number written without a decimal point reads with one implied decimal digit ("10" is
// 1.0); the value is kept, and a warning naming the file, the line and the value taken
// goes to the run log and the console.
f32 header_real(SideFile& f, const std::string& line);

// "<what> n OF count", for the record a stop message names.
inline std::string nth(std::string_view what, i64 n, i64 of) {
  return std::string(what) + " " + std::to_string(n) + " OF " + std::to_string(of);
}

// The values as one list-directed line (a blank before each), without its line end.
template <class... V>
std::string listed(const V&... v) {
  ListOut out;
  ((out << v), ...);
  std::string s = out.str();
  s.pop_back();
  return s;
}

}  // namespace forcing
}  // namespace kova
