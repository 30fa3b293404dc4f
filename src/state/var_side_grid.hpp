// Settings and counts that the grid side files and the cell map set: mapped connections,
// device cells, the second numbering, the global output grid, subgrid channels,
// groundwater exchange and bed-load boundaries. Zero until the side files are read.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Cell map (CELL.INP, CELLLT.INP, MAPPGNS.INP, gcellmp.inp).
inline i32 GRIDFLAG = 0;    // mapped connections read from MAPPGNS.INP [count]
inline i32 NLINKCELL = 0;   // last cell of the second numbering (from CELLLT.INP) [index]
inline i32 NLINKCELL2 = 0;  // NLINKCELL + 1: the dummy cell of the second numbering [index]
inline i32 NGCELL = 0;      // columns of the global output grid (IC without gcellmp.inp) [count]
inline i32 OUT3DCELLS = 0;  // rows of the global output grid (JC without gcellmp.inp) [count]

// ---- DXDY.INP.
inline i32 NMHKCELL = 0;  // hydrokinetic-device cells listed so far (rows of MHKCELLS) [count]

// ---- MODCHAN.INP (subgrid channels; the link count is NCHANCON).
inline i32 MODCHANV2 = 0;  // values 2 and 3 of the first header record, kept only [as read]
inline i32 MODCHANV3 = 0;  // as MODCHANV2 [as read]
inline i32 MODCHANV4 = 0;  // values 1 and 2 of the second header record, kept only [as read]
inline i32 MODCHANV5 = 0;  // as MODCHANV4 [as read]
inline f32 PUVPAR2 =
    0;  // value 3 of the second header record, read by the elevation solver [as read]

// ---- GWATER.INP (groundwater exchange).
inline i32 GWEXCHOPT =
    0;                    // exchange switch: GWATER.INP value 1, 2 with GWOPTION 2, else 0 [switch]
inline f32 AINITPAR = 0;  // depth of the ground level below the bed surface [m]
inline f32 PUVPAR6 = 0;   // factor of the bed-to-ground depth in the exchange limit [1/step]
inline f32 PUVPAR3 = 0;   // upper bound of the exchange rate in the elevation solvers [as read]

// ---- SEDBLBC.INP.
inline i32 BEDLDFLAG = 0;  // bed-load boundary records (entries of BEDLOADSW1 ...) [count]

}  // namespace kova
