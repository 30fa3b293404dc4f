// A select of a value by a condition through its bits, for cell loops that must run without
// branches to vectorize: the value is formed in every cell and kept or dropped by a mask, which
// gives exactly the values of the branch (the dropped value leaves +0 or the other value).
#pragma once

#include <bit>
#include <type_traits>

#include "common/types.hpp"

namespace kova {

// v where c holds, +0 elsewhere.
inline f32 keep_if(bool c, f32 v) {
  const i32 m = -static_cast<i32>(c);
  return std::bit_cast<f32>(std::bit_cast<i32>(v) & m);
}

// v where c holds, other elsewhere.
inline f32 keep_if(bool c, f32 v, f32 other) {
  const i32 m = -static_cast<i32>(c);
  return std::bit_cast<f32>((std::bit_cast<i32>(v) & m) | (std::bit_cast<i32>(other) & ~m));
}

// The same for double precision: v where c holds, other elsewhere.
inline double keep_if(bool c, double v, double other) {
  const i64 m = -static_cast<i64>(c);
  return std::bit_cast<double>((std::bit_cast<i64>(v) & m) | (std::bit_cast<i64>(other) & ~m));
}

// Calls f with std::true_type or std::false_type after v, so that a switch fixed for a whole
// call selects a loop body without a test per element.
template <class F>
inline void with_switch(bool v, F&& f) {
  if (v)
    f(std::true_type{});
  else
    f(std::false_type{});
}

// std::max and std::min of two values, the same value chosen in every case (signed zeros and
// NaN included), without the reference a branch would load through.
inline f32 max_of(f32 a, f32 b) { return keep_if(a < b, b, a); }
inline f32 min_of(f32 a, f32 b) { return keep_if(b < a, b, a); }

}  // namespace kova
