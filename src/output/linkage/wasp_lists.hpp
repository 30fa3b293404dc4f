// The exchange list and the flow list that every WASP linkage writer hands to WASP at an
// averaging-period end: mixing exchanges E*A/L [m3/s] between segments (WASPB.OUT, data
// group B), period-mean face and interface flows [m3/s] along the flow paths (WASPD.OUT, data
// group D), and the period window, the time function [days] that switches a period's values
// on inside that period only. The hydrodynamic writers of every version take the same paths,
// coefficients and partners from here.
#pragma once

#include <array>

#include "common/types.hpp"
#include "output/linkage/wasp_versions.hpp"

namespace kova {

// True when the version chooses its horizontal paths and exchanges by the set-up face
// switches FACESW2/FACESW3 (a network fixed for the run; a face dried at the call keeps its
// path and gets no exchange), false when by FACEU/FACEV as they stand at the call (version 4).
bool wasp_setup_switches(const WaspVersion& v);

// ---- Partners across the faces of linkage cell lt in model layer k, found on the maps
// (never by index arithmetic): the segment of the linkage cell across the face, 0 where there
// is none (the outside). With boundary positions, a type-8 position is the outside too.
i32 wasp_west_partner(const WaspVersion& v, i32 lt, i32 k);
i32 wasp_south_partner(const WaspVersion& v, i32 lt, i32 k);
// Model cell across the east (north) face of linkage cell lt when that position is of type 8
// and the face is open by its set-up switch (the cell whose west (south) face it is); 0 when
// there is no extra path out of the segment grid there. Always 0 without boundary positions.
i32 wasp_extra_east_cell(const WaspVersion& v, i32 lt);
i32 wasp_extra_north_cell(const WaspVersion& v, i32 lt);

// ---- Exchange coefficients E*A/L of the period just ended [m3/s], in single precision as
// the WASP files carry them. K is the model layer, k the interface (top of layer k).
f32 wasp_excoef_west(i32 l, i32 k);
f32 wasp_excoef_south(i32 l, i32 k);
f32 wasp_excoef_vertical(i32 l, i32 k);
// Water-to-bed exchange 2 * CELLAREA * WBENDIFF / WBENDEP.
f32 wasp_excoef_bed(i32 l);

// ---- Period window: the six breakpoint times [days] of a time function that is 0 before,
// 1 inside and 0 after a time span, with ramps of 0.00002 days at both edges. Computed in
// double precision: in single precision the +-0.00001-day offsets move or vanish after about
// day 128.
using WaspWindow = std::array<f64, 6>;
// The window of the averaging period that ends at this call; also sets TPBEGD, TPENDD,
// TRENDD and TBREAK. Its end is N*DT plus the start time, or the model time under the dynamic
// time step unless the version always counts steps.
WaspWindow wasp_period_window(const WaspVersion& v);
// The window of the whole run, from its start time to its end; also sets TRBEGD and TRENDD.
WaspWindow wasp_run_window();
// Whole averaging periods of the run, NSTEPTOTAL / NAVGINT (0 without averaging).
i32 wasp_period_count();

// ---- Exchange list.
struct WaspExchangeCounts {
  i32 nhexch = 0;   // horizontal faces of one layer
  i32 nvexch = 0;   // cells with vertical and bed exchange
  i32 nexpath = 0;  // entries of the water-column list
};
WaspExchangeCounts wasp_exchange_counts(const WaspVersion& v);
// Builds the water-column exchange list of this call into EXCOEF, EXSEGA, EXSEGB (entries 1 to
// NEXPATH) and sets NHEXCH, NVEXCH and NEXPATH.
void wasp_build_exchange_list(const WaspVersion& v);
// Exchange file WASPB.OUT: the headers and the water-column block at the first call, a
// further block at every call for the versions that append one, and the benthic field when
// the version's rule says (at the run's last period end in version 5). Sets WEXSCAL and
// WEXCONV to 1.0 when it writes the benthic field.
void wasp_exchange_file(const WaspVersion& v);

// ---- Flow list.
// Fills the face flows QFU, QFV and QFW [m3/s] of every cell and layer from the period means
// (with the correction terms when PERIODFAC is 1).
void wasp_face_flows();
// Builds the flow list FLOWQ, FLOWFROM, FLOWTO of this call from QFU, QFV, QFW and sets
// NQPATH. The storage behind the list keeps what it held.
void wasp_build_flow_list(const WaspVersion& v);
// Flow file WASPD.OUT: created with its header at the first call, one flow field appended at
// every call, when the version writes it (always, or with WDOUTSW = 1). The last entry line is
// completed with zero entries.
void wasp_flow_file(const WaspVersion& v);
// The flow section of one call: face flows, flow list, and the flow file when written.
void wasp_flows(const WaspVersion& v);

}  // namespace kova
