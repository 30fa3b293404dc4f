// The internal flows of the CE-QUAL-ICM and RCA linkage files: the volume sources, hydraulic
// structures, withdrawal/return pairs and subgrid-channel links that move water other than
// across a cell face, listed in one fixed order, with the dump cell standing for the world
// outside the grid; and the six file operations both writers share (flow map, inflow
// locations, reset of the per-period files, inflows, internal flows, hydrology [m3/s]).
#pragma once

#include <string_view>
#include <vector>

#include "common/types.hpp"

namespace kova::linkage {

// One entry of the internal-flow list: water moves from the first grid position to the
// second when its flow is positive.
struct InternalFlow {
  i32 block;   // 1 source, 2 structure, 3 withdrawal/return pair, 4 channel link to the
               // second cell, 5 channel link to the third cell
  i32 item;    // number of the source, structure, pair or channel link in its own table
  i32 i1, j1;  // first grid position (I, J)
  i32 i2, j2;  // second grid position (I, J)
};

// The internal flows in list order, the dump cell (idump, jdump) as the first cell of every
// source and as the second of a structure with no downstream cell. Blocks 4 and 5 hold only
// the links whose second, respectively third, I lies above 1.
std::vector<InternalFlow> internal_flow_list(i32 idump, i32 jdump);

// How a period's text twin of the internal flows begins: the CE-QUAL-ICM writer stamps the
// end of the averaging period (an empty line before and after), the RCA writer its middle.
enum class TimeLine { PeriodEnd, PeriodMiddle };

// flwmap.inp made afresh: one "(4I10)" line per internal flow (first I, J, second I, J).
// Sets NINTFL to the number of lines.
void write_flow_map(i32 idump, i32 jdump);

// The inflow locations made afresh under the given name (INFLOWIJ.DAT for CE-QUAL-ICM,
// INFLWIJ.DAT for RCA): two header lines, then source number, I and J of every source.
void write_inflow_locations(std::string_view name);

// Removes one linkage file of the output folder, so that the next append starts it anew; a
// file that is there and cannot be removed stops the run naming it and the reason.
void reset_file(std::string_view name);

// The per-period files of the shared operations that the CE-QUAL-ICM writer appends to
// under its hydrology switch, removed: with a switch above 0 INFLOW.DAT and intflw.inp (and
// INTFLW.ASC with ascii), with 1 also hydrlgy.inp (and HYDRLGY.ASC with ascii).
void reset_period_files(i32 hydrology_switch, bool ascii);

// Fills QINFLOW with the period-mean inflow of every source (the positive parts of its
// constant layer flows plus the positive part of its series) and appends one
// "(F12.6,13F12.4)" write of the time stamp and the inflows to INFLOW.DAT.
void append_inflows(f32 time_days);

// Fills QINTFL (rows in list order, layers 1..KC; every other entry 0), sets NINTFL to the
// rows filled and appends the whole table as one record to intflw.inp; with ascii also the
// rows 1..NINTFL to INTFLW.ASC, after the time line of the given kind.
void append_internal_flows(f32 time_days, bool ascii, TimeLine line);

// Appends the period's rain, surface evaporation and infiltration of cells 2..LA to
// hydrlgy.inp (time record and three cell records); with ascii the five terms per cell to
// HYDRLGY.ASC.
void append_hydrology(f32 time_days, bool ascii);

}  // namespace kova::linkage
