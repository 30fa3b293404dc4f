// Scalars of the snapshot writers: the call counters of the bed, diagenesis and RPEM snapshot
// files, the slot list of the water-quality snapshot file, and the RPEM settings the snapshot
// writer reads (the RPEM sub-model sets them at its start-up).
#pragma once

#include "common/types.hpp"
#include "state/var_global_mod.hpp"

namespace kova {

inline i32 BEDSNAPCNT = 0;        // snapshot calls since the last QV_BED.OUT snapshot [-]
inline i32 SDSNAPCNT = 0;         // snapshot calls since the last QV_SD.OUT snapshot [-]
inline i32 RPEMSNAPCNT = 0;       // snapshot calls since the last QV_RPEM.OUT snapshot [-]
inline i32 NWQOUT = 0;            // water-quality slots listed in QV_WQ.OUT (at most 40) [-]
inline Table<i32, 1, 40> IWQOUT;  // per slot: >= 1 the slot is written in QV_WQ.OUT [-]

inline i32 IRPEM = 0;      // RPEM sub-model switch (wq3dwc.inp card C1): >= 1 RPEM inputs read [-]
inline i32 RPEMPAR4 = 0;   // RPEM initial-condition option; 0: uniform start in shallow cells [-]
inline i32 RPEMPAREC = 0;  // RPEM cells counted by the RPEM start-up [-]
inline i32 RPEMPARF0 = 0;  // QV_RPEM.OUT gets a snapshot at every RPEMPARF0-th call [-]

}  // namespace kova
