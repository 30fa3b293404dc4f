// The stages of the mean-mass-transport averaging CALMMT, split over the files calmmt*.cpp:
// clearing, per-step sums, period means, the curl terms of the long-period path, the
// residual transport file and the period-end dispatch. Private to src/output.
#pragma once

#include "common/types.hpp"

namespace kova::mmt {

// Sets every sum of the path to its start value before a period's first accumulation:
// zero, with the depth of the two dummy cells at the minimum depth.
void clear_sums(bool long_path);
// Adds the state of the current step to the sums of the path; c is the period count of the
// call (the time-weighted sums weigh by its mid-step time (c - 0.5) DT).
void add_step(bool long_path, f32 c);
// Turns every sum of the path into its period mean, multiplying by f.
void scale_sums(bool long_path, f32 f);
// Long path, at a period end: the corrected displacement products and their curl, the
// vector-potential transports VVELLPF, UVELLPF and UVWAVG.
void curl_terms();
// Appends one block of RESTRAN.OUT (the first block of a run makes the file afresh).
void write_restran();
// The period-end outputs after the means are formed: RESTRAN.OUT, the linkage writers, the
// class totals and the residual writers, each behind its switch.
void dispatch();

}  // namespace kova::mmt
