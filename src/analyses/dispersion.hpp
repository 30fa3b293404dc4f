// The one core of the two dispersion analyses (private to this folder): the per-call update
// of every estimation cell and the period's end, with the solver of each variant.
#pragma once

#include "common/types.hpp"

namespace kova {

enum class DispSolver { Svd, Lu };

// One call of the analysis with the given solver; the call at or past NSTEPTOTAL finishes.
void dispersion_call(DispSolver solver, i32 first_steps);

}  // namespace kova
