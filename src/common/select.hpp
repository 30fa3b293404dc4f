// A select of a value by a condition through its bits, for cell loops that must run without
// branches to vectorize: the value is formed in every cell and kept or dropped by a mask, which
// gives exactly the values of the branch (the dropped value leaves +0 or the other value).
#pragma once

#include <bit>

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

}  // namespace kova
