// The exchange list and the flow list that every WASP linkage writer hands to WASP at an
// averaging-period end: mixing exchanges E*A/L [m3/s] between segments (WASPB.OUT, data
// group B), period-mean face and interface flows [m3/s] along the flow paths (WASPD.OUT, data
// group D), and the period window, the time function [days] that switches a period's values
// on inside that period only. The hydrodynamic writers of every version take the same paths,
// coefficients and neighbour look-ups from here.
#pragma once

#include <array>

#include "common/types.hpp"
#include "output/linkage/wasp_versions.hpp"

namespace kova {

// ---- Neighbours on the second (linkage) cell map.
// Positions outside the map read as type 0 and hold no cell, so a cell on the map's border
// never reads beyond it.

// Cell type of position (I, J) of the second map; 0 outside the map.
i32 wasp_map_type(i32 i, i32 j);
// Linkage cell at position (I, J); 0 where there is none or outside the map.
i32 wasp_link_at(i32 i, i32 j);
// Linkage cell west of linkage cell LT (at I - 1, J), looked up on the map; 0 when none.
i32 wasp_west_link(i32 lt);
// Linkage cell south of LT (LJMINUSLT, which follows mapped connections); 0 when none.
i32 wasp_south_link(i32 lt);
// Model cell east of linkage cell LT (LIJ at I + 1, J); 0 when none.
i32 wasp_east_cell(i32 lt);
// Model cell north of linkage cell LT (LJPLUS of its cell); 0 when none.
i32 wasp_north_cell(i32 lt);
// Model cell of linkage cell LT.
i32 wasp_cell(i32 lt);
// Water segment of linkage cell LT in model layer K: (KC - K) * NWSEGL + LT - 1; 0 for
// LT = 0 (the world outside the segment grid).
i32 wasp_water_segment(i32 lt, i32 k);
// True when the version chooses its horizontal paths and exchanges by the set-up face
// switches FACESW2/FACESW3 (a network fixed for the run), false when by FACEU/FACEV as they
// stand at the call.
bool wasp_setup_switches(const WaspVersion& v);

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
// The window of the averaging period that ends at this call. Its end is N*DT plus the start
// time, or the model time under the dynamic time step unless the version always counts steps.
WaspWindow wasp_period_window(const WaspVersion& v);
// The window of the whole run, from its start time to its end.
WaspWindow wasp_run_window();
// Whole averaging periods of the run, NSTEPTOTAL / NAVGINT (0 without averaging).
i32 wasp_period_count();

// ---- Exchange file WASPB.OUT: the headers and the water-column block at the first call,
// a further block at every call for the versions that append one, and the benthic field when
// the version's rule says. Sets WEXSCAL and WEXCONV to 1.0 when it writes the benthic field.
void wasp_exchange_file(const WaspVersion& v);
// Counts of the water-column exchange list of this call: horizontal faces of one layer,
// vertical (and bed) cells, and the entries of the list.
struct WaspExchangeCounts {
  i32 nhexch = 0;
  i32 nvexch = 0;
  i32 nexpath = 0;
};
WaspExchangeCounts wasp_exchange_counts(const WaspVersion& v);

// ---- Flow list.
// Fills the face flows QFU, QFV and QFW [m3/s] of every cell and layer from the period means
// (with the correction terms when PERIODFAC is 1).
void wasp_face_flows();
// Builds the flow list FLOWQ, FLOWFROM, FLOWTO of this call from QFU, QFV, QFW and sets
// NQPATH. The storage behind the list keeps what it held.
void wasp_build_flow_list(const WaspVersion& v);
// Flow file WASPD.OUT: created with its header at the first call, one flow field appended at
// every call, when the version writes it (always, or with WDOUTSW = 1).
void wasp_flow_file(const WaspVersion& v);
// The flow section of one call: face flows, flow list, and the flow file when written.
void wasp_flows(const WaspVersion& v);

}  // namespace kova
