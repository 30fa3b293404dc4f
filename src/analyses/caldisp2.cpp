// Shear-dispersion tensor of every type-5 cell over the last reference period, with the
// mixing steps and the period system solved through their singular values; writes
// DISTEN.OUT, UVTSC.OUT, UVERV.OUT and SINVAL.OUT at the period's end.
#include "analyses/analyses.hpp"
#include "analyses/dispersion.hpp"

namespace kova {

void CALDISP2(i32 first_steps) { dispersion_call(DispSolver::Svd, first_steps); }

}  // namespace kova
