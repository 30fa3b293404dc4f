// The check of a series table before a run: enough points, a positive time unit, strictly
// ascending times and a last time that reaches the end of the run. Messages give the values
// with the fewest digits that read back to them.
#include "common/series.hpp"

#include "common/format.hpp"

namespace kova {
namespace {

// A value as the free-format writer gives it, without its leading blank and line end.
template <class T>
std::string value_text(T v) {
  std::string s = (ListOut() << v).str();
  s.pop_back();
  return s.substr(s.find_first_not_of(' '));
}

}  // namespace

std::string series_fault(i32 npts, f32 unit_seconds, f64 end_seconds,
                         const std::function<f32(i32)>& time) {
  if (npts < 2) return "HAS " + std::to_string(npts) + " POINTS; A SERIES NEEDS AT LEAST 2";
  if (!(unit_seconds > 0.0f))
    return "ITS TIME-UNIT FACTOR " + value_text(unit_seconds) + " IS NOT ABOVE 0";
  for (i32 m = 2; m <= npts; ++m) {
    if (!(time(m) > time(m - 1)))
      return "THE TIME " + value_text(time(m)) + " OF POINT " + std::to_string(m) +
             " IS NOT AFTER THE TIME " + value_text(time(m - 1)) + " OF POINT " +
             std::to_string(m - 1) + "; TIMES MUST BE STRICTLY ASCENDING";
  }
  // The end of the run in the series' unit, rounded as the table would hold it: a series
  // written to end exactly at the end of the run is accepted.
  const f32 end = static_cast<f32>(series_time(end_seconds, unit_seconds));
  if (time(npts) < end)
    return "ITS LAST TIME " + value_text(time(npts)) + " (POINT " + std::to_string(npts) +
           ") LIES BEFORE THE END OF THE RUN AT " + value_text(end) +
           " IN ITS TIME UNIT; THE SERIES MUST COVER THE WHOLE RUN";
  return {};
}

}  // namespace kova
