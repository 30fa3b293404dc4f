// The run timer and the scoped timer of the run-summary accumulators (TPUVVELS, TCONGGRAD,
// TADVTRANSP ...): a ScopedTimer adds the processor seconds [s] that pass between its
// construction and the end of its scope to one accumulator.
#pragma once

#include "common/types.hpp"

namespace kova {

// Run timer. Mode 0: processor time (user + system) / THREADCOUNT; 1: wall-clock
// seconds since the first call; 2: user + system seconds / THREADCOUNT; 3: user
// seconds / THREADCOUNT. Readings of one mode never decrease. Defined with the main
// program, which knows the run's thread count.
f64 MXTIME(int mode);

// Adds the mode-0 time of its scope to total, summed in double precision whatever the
// accumulator's own type, on every path out of the scope but those that cancel it first.
template <class T>
class ScopedTimer {
 public:
  explicit ScopedTimer(T& total) : total_(total), start_(MXTIME(0)) {}
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;
  ~ScopedTimer() {
    if (counting_) total_ = static_cast<T>(static_cast<f64>(total_) + (MXTIME(0) - start_));
  }
  // The scope's time is left out of the accumulator (an exit that did no work).
  void cancel() { counting_ = false; }

 private:
  T& total_;
  f64 start_;
  bool counting_ = true;
};

}  // namespace kova
