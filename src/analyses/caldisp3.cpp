// Shear-dispersion tensor of every type-5 cell over the last reference period, with the
// mixing steps and the period system solved by LU factors, and implausible coefficients
// replaced by their neighbours' mean and listed in DISDIA.OUT; writes DISDIA.OUT,
// DISTEN.OUT, UVTSC.OUT and UVERV.OUT at the period's end.
#include "analyses/analyses.hpp"
#include "analyses/dispersion.hpp"

namespace kova {

void CALDISP3(i32 first_steps) { dispersion_call(DispSolver::Lu, first_steps); }

}  // namespace kova
