// The RCA linkage writer: at every averaging-period end the period-mean flows, mixing,
// surface-elevation terms, salinity and temperature in the grid-map records RCA reads, with
// its control file KOVA.RCA read and checked once at start-up.
#pragma once

namespace kova {

// Reads KOVA.RCA of the output folder (found without regard to letter case) into IRCAASC,
// IDUMP and JDUMP. A missing file, missing heading lines or values, or a value that is
// not an integer stop the run naming the file and the line; the file is never created.
void rcahq_read_control();

// The writer, called by the averaging at each period end when RCA_LINK > 0: at the first call
// (LINKFIRST set) the flow map, the log, the inflow locations and GCM_GEOM, with the per-period
// files emptied; at every call one period of every per-period file.
void RCAHQ();

}  // namespace kova
