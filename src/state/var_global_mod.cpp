// Storage of the shared arrays of module GLOBAL, one definition per registry line; each
// array carries its name for the bound checks and stop messages.
#include "state/var_global_mod.hpp"

namespace kova {

#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) FArray<T, R> NAME(#NAME);
#include "state/arrays.def"
#undef KOVA_ARRAY

}  // namespace kova
