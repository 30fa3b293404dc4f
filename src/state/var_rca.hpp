// Scalars of the RCA linkage writer: the text-twin switch of its control file KOVA.RCA, read
// and checked at start-up with the dump cell (IDUMP, JDUMP) and used from its first call on.
#pragma once

#include "common/types.hpp"

namespace kova {

inline i32 IRCAASC =
    0;  // 1: the text twins KOVAHYD.ASC, HYDRLGY.ASC and INTFLW.ASC are written (value 1) [switch]

}  // namespace kova
