// Mass erosion rate of a cohesive bed layer [g/m2/s]: the bed has none, for every option.
#include "sediment/sediment.hpp"

namespace kova {

f32 CSEDRESB(f32, f32, f32, f32, f32, i32) { return 0.0f; }

}  // namespace kova
