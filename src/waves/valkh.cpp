// The wave dispersion table: 1001 arguments x from 0.02 to 10 and x tanh x, the left side of
// the linear dispersion relation ω² h / g = kh tanh(kh) with kh as the argument, and its
// lookup with the closed forms at both ends (x² for small x, x for large x).
#include <cmath>

#include "common/common.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {

void wave_dispersion_table() {
  for (i32 i = 1; i <= 1001; ++i) {
    const f32 x = 0.02f + static_cast<f32>(i - 1) * 0.00998f;
    WVTABX(i) = x;
    WVTABY(i) = x * std::tanh(x);
  }
}

f32 VALKH(const f32& x) {
  if (x <= 0.02f) return x * x;
  if (x >= 10.0f) return x;
  for (i32 i = 1; i <= 1000; ++i)
    if (WVTABX(i) <= x && x < WVTABX(i + 1))
      return WVTABY(i + 1) -
             (WVTABY(i + 1) - WVTABY(i)) * (WVTABX(i + 1) - x) / (WVTABX(i + 1) - WVTABX(i));
  fatal_stop(fmt("(' WAVE DISPERSION TABLE OUT OF BOUNDS KH = ',E12.4)", WVTABY(1001)));
}

}  // namespace kova
