// A mass store kept as a single-precision value and the double-precision remainder that the
// value cannot hold. A step's exchange with a bed layer is often far below the spacing of the
// layer's single-precision mass (about 7.8e-3 g/m2 at 1e5 g/m2), and a step's settling out of
// a deep water layer below that of its concentration: added to the value alone it would be
// rounded away or rounded up to a whole spacing. Added to the pair, it is kept.
#pragma once

#include "common/types.hpp"

namespace kova {

// The mass the pair holds [units of the store].
inline f64 store_total(f32 stored, f64 remainder) { return f64(stored) + remainder; }

// Sets the pair to hold total: the value rounded to single precision, the rest as remainder.
// A store is never negative: a total the last places of an emptied layer's exchange leave
// below 0 is held as a remainder under a value of 0, so the pair still holds it exactly.
inline void store_set(f32& stored, f64& remainder, f64 total) {
  stored = total > 0.0 ? f32(total) : 0.0f;
  remainder = total - f64(stored);
}

// Sets the pair to hold total, of either sign: for a store the transport may leave negative (a
// concentration), whose value carries the sign.
inline void store_set_signed(f32& stored, f64& remainder, f64 total) {
  stored = f32(total);
  remainder = total - f64(stored);
}

// Adds change to the pair, exactly to double-precision rounding whatever the store's size.
inline void store_add(f32& stored, f64& remainder, f64 change) {
  store_set(stored, remainder, store_total(stored, remainder) + change);
}

// Scales the pair by before over after (a concentration by old over new depth), formed as the
// change total x (before - after) / after: a step's ratio lies within 1e-11 of 1 where the bed
// moves below the spacing of a deep cell's depth, and a ratio formed first would round the same
// way step after step. A value of 0 or more stays so, a total below it kept in the remainder; a
// negative value keeps its sign.
inline void store_scale(f32& stored, f64& remainder, f64 before, f64 after) {
  const f64 old = store_total(stored, remainder);
  const f64 total = old + old * ((before - after) / after);
  if (stored >= 0.0f)
    store_set(stored, remainder, total);
  else
    store_set_signed(stored, remainder, total);
}

// Adds change to a pair of either sign (a concentration).
inline void store_add_signed(f32& stored, f64& remainder, f64 change) {
  store_set_signed(stored, remainder, store_total(stored, remainder) + change);
}

}  // namespace kova
