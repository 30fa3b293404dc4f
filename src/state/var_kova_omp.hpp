// Module KOVA_OMP: the per-thread work arrays of the constituent transport. The last index
// is the slab of a thread (thread number + 1, serial callers 1), so a thread's slab is one
// contiguous block; every slab starts at 0.
#pragma once

#include "common/farray.hpp"
#include "common/types.hpp"
#include "state/var_run.hpp"

namespace kova {

#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) extern FArray<T, R> NAME;
#include "state/arrays_thread.def"
#undef KOVA_ARRAY

}  // namespace kova
