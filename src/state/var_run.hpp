// Run-level scalars of the model state: the thread count of the run and the reading of
// the run clock at start. The main program sets both at start-up; neither changes after.
#pragma once

#include "common/types.hpp"

namespace kova {

// Threads of every parallel region [-]: 1 unless -NT asks for more, never more than the
// default team of the machine; fixed once the thread box is written.
inline i32 THREADCOUNT = 1;
// Wall clock at the start of the run (MXTIME mode 1) [s]; the run summary subtracts it.
inline f64 RUNSTART = 0.0;

}  // namespace kova
