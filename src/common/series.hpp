// The one interpolation rule of every time series of the model (boundary elevations, flows,
// concentrations, vegetation, groundwater, withdrawal/return, atmosphere, wind, ice, bank
// erosion, point loads): a table of ascending times with value columns, a time-unit factor
// [s per unit of the time column] and an interval pointer that only grows. Tables stay
// 32-bit; the series time and the weights are 64-bit, so a start time of years in seconds
// still moves the value at every step.
#pragma once

#include <functional>
#include <string>

#include "common/types.hpp"

namespace kova {

// Where a series stands at one time: the interval from point j to point j2 and the weights
// of its two ends. On a series of one point (or none) both ends are point 1.
struct SeriesPoint {
  i32 j = 1;
  i32 j2 = 1;
  f64 w1 = 1.0;
  f64 w2 = 0.0;
};

// Series time [units of the time column] of the model time seconds [s].
inline f64 series_time(f64 seconds, f32 unit_seconds) {
  return seconds / static_cast<f64>(unit_seconds);
}

// Locates the series time t on a series of npts points, time(m) the time of point m. The
// pointer (interval from point pointer to pointer + 1) advances while t lies beyond the end
// of its interval, but never past the last interval, and never moves back. Before the first
// time the first interval extrapolates linearly (w1 > 1, w2 < 0); a time equal to the end of
// an interval stays in it (w2 = 1); after the last time the last value is held (w1 = 0,
// w2 = 1). A pointer below 1 counts as 1.
template <class TimeAt>
SeriesPoint series_locate(i32 npts, i32& pointer, f64 t, TimeAt&& time) {
  SeriesPoint p;
  if (npts < 2) return p;
  i32 j = pointer < 1 ? 1 : (pointer > npts - 1 ? npts - 1 : pointer);
  while (j < npts - 1 && t > static_cast<f64>(time(j + 1))) ++j;
  pointer = j;
  p.j = j;
  p.j2 = j + 1;
  const f64 t1 = static_cast<f64>(time(j));
  const f64 t2 = static_cast<f64>(time(j + 1));
  if (t > t2) {
    p.w1 = 0.0;
    p.w2 = 1.0;
    return p;
  }
  const f64 span = t2 - t1;
  p.w1 = (t2 - t) / span;
  p.w2 = (t - t1) / span;
  return p;
}

// The value of one column at a located point, value(m) the column's value at point m.
template <class ValueAt>
f32 series_value(const SeriesPoint& p, ValueAt&& value) {
  return static_cast<f32>(p.w1 * static_cast<f64>(value(p.j)) +
                          p.w2 * static_cast<f64>(value(p.j2)));
}

// What makes a series unusable for a run that ends at end_seconds [s], as a text for the
// message of its reader's file and series number; empty when the series can be used. Faults:
// fewer than two points, a time-unit factor not above zero, a time not after the time before
// it, a last time before the end of the run (at the tables' own 32-bit precision).
std::string series_fault(i32 npts, f32 unit_seconds, f64 end_seconds,
                         const std::function<f32(i32)>& time);

}  // namespace kova
