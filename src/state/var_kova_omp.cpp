// Storage of the per-thread work arrays of module KOVA_OMP, one definition per registry line.
#include "state/var_kova_omp.hpp"

namespace kova {

#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) FArray<T, R> NAME(#NAME);
#include "state/arrays_thread.def"
#undef KOVA_ARRAY

}  // namespace kova
