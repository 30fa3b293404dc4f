// Run-level scalars of the model state: the thread count of the run, the reading of the run
// clock at start, and whether the run was ended from the keyboard. The main program sets the
// first two at start-up; the time loop sets the last.
#pragma once

#include "common/types.hpp"

namespace kova {

// Threads of every parallel region [-]: 1 unless -NT asks for more, never more than the
// default team of the machine; fixed once the thread box is written.
inline i32 THREADCOUNT = 1;
// Wall clock at the start of the run (MXTIME mode 1) [s]; the run summary subtracts it.
inline f64 RUNSTART = 0.0;
// 1 once the user ended the run from the keyboard (the pause key twice), else 0 [-]; the run
// end then says so and exits with its own status.
inline i32 USERSTOP = 0;

}  // namespace kova
