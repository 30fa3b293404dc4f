// Test frame of the wind-wave model: a fresh project folder, a grid of rectangular cells drawn
// as text with its cell map, corners, sizes, face geometry, layers and a uniform depth, one
// block of cells, and the card values the wave model reads at neutral values.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "grid/grid_fixture.hpp"
#include "waves/waves.hpp"

namespace kova::testing {

class WaveGrid : public GridProject {
 protected:
  // Cells of dx by dy [m], the grid turned by rot degrees anticlockwise about the origin;
  // kc layers of equal thickness; depth h everywhere.
  void make_grid(const std::vector<std::string>& rows, f64 dx = 100.0, f64 dy = 100.0,
                 f64 rot = 0.0, i32 kc = 1, f32 h = 5.0f) {
    map_grid(rows, kc);
    PI = 3.1415927f;
    GRAV = 9.81f;
    RHOWATER = 1000.0;
    QQLMIN = 1e-12f;
    HDRYMIN = 0.05f;
    NDOMAIN = 1;
    DOMAINSIZE = LC;
    WAVEC14A1 = 2.5e-5;
    ISWAVE = 3;
    WAVEV1 = WAVEV2 = 1;
    const f64 c = std::cos(rot * M_PI / 180.0), s = std::sin(rot * M_PI / 180.0);
    const auto put = [&](i32 l, i32 k, f64 x, f64 y) {
      CORNX(l, k) = c * x - s * y;
      CORNY(l, k) = s * x + c * y;
    };
    for (i32 l = 2; l <= LA; ++l) {
      const f64 x0 = (IL(l) - 1) * dx, y0 = (JL(l) - 1) * dy;
      put(l, 1, x0, y0);
      put(l, 2, x0 + dx, y0);
      put(l, 3, x0 + dx, y0 + dy);
      put(l, 4, x0, y0 + dy);
      put(l, 5, x0 + dx / 2, y0 + dy / 2);
      CORNAREA(l) = dx * dy;
      XCELL(l) = static_cast<f32>(CORNX(l, 5));
      YCELL(l) = static_cast<f32>(CORNY(l, 5));
    }
    for (i32 l = 1; l <= LC; ++l) {
      DXCELL(l) = XLENU(l) = XLENV(l) = static_cast<f32>(dx);
      DYCELL(l) = YLENU(l) = YLENV(l) = static_cast<f32>(dy);
      CELLAREA(l) = static_cast<f32>(dx * dy);
      ROTUE(l) = ROTVN(l) = static_cast<f32>(c);
      ROTUN(l) = static_cast<f32>(s);
      ROTVE(l) = static_cast<f32>(-s);
      FACEU(l) = FACEV(l) = 1.0f;
      CELLSWITCH(l) = 1.0f;
      HP(l) = HCELLINIT(l) = h;
      WAVEMASK(l) = l >= 2 && l <= LA;
    }
    KS = std::max(kc - 1, 1);
    ZINTF(0) = 0.0f;
    for (i32 k = 1; k <= kc; ++k) {
      LAYERFRAC(k) = 1.0f / static_cast<f32>(kc);
      ZINTF(k) = static_cast<f32>(k) / static_cast<f32>(kc);
    }
    ZINTF(kc) = 1.0f;
  }
  // A wind of speed w [m/s] blowing toward the direction d [degrees clockwise from north].
  static void wind(f32 w, f32 d) {
    const f32 a = (90.0f - d) * 3.1415927f / 180.0f;
    for (i32 l = 2; l <= LA; ++l) {
      WINDWAVEY(l) = w * std::cos(a);
      WINDWAVEX(l) = w * std::sin(a);
    }
  }
};

// Rows of a channel of n cells in one row, land around it.
inline std::vector<std::string> channel_rows(i32 n) {
  const std::string land(static_cast<std::size_t>(n + 2), '9');
  return {land, "9" + std::string(static_cast<std::size_t>(n), '5') + "9", land};
}

}  // namespace kova::testing
