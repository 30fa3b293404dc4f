// Test frame of the drifters: a project folder, a grid drawn as text with square cells of
// side kSide [m] whose corners, faces, weights and layers are set as the start-up would set
// them for a flat bed, and drifter.inp written from its blocks and read.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "drifters/drifters.hpp"
#include "grid/grid_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {

constexpr f64 kSide = 100.0;  // cell side [m]

struct DrifterStart {
  f64 x, y, z, t1, t2;
  i32 group;
};

class DrifterTest : public GridProject {
 protected:
  // The grid of the drawn rows (north first), depth [m] over a bed at -depth, kc equal
  // layers, every face between two water cells open and every other closed.
  void make_grid(const std::vector<std::string>& rows, i32 kc = 2, f32 depth = 4.0f) {
    // Room for one open-boundary cell of each side, one source, one pair and one structure.
    for (i32* d : {&NOBC1DIM, &NOBC2DIM, &NOBC3DIM, &NOBC4DIM, &NQSIJDIM, &NWRCELLDIM, &NWRSERDIM,
                   &NSTRUCTDIM})
      *d = 2;
    map_grid(rows, kc);
    auto water = [](i32 i, i32 j) {
      return i >= 1 && i <= IC && j >= 1 && j <= JC && LIJ(i, j) >= 2 && LIJ(i, j) <= LA;
    };
    FACEU.fill(0.0f);
    FACEV.fill(0.0f);
    for (i32 l = 2; l <= LA; ++l) {
      const i32 i = IL(l), j = JL(l);
      const f64 x0 = (i - 1) * kSide, y0 = (j - 1) * kSide;
      const f64 xs[4] = {x0, x0 + kSide, x0 + kSide, x0}, ys[4] = {y0, y0, y0 + kSide, y0 + kSide};
      for (int c = 0; c < 4; ++c) {
        CORNX(l, c + 1) = xs[c];
        CORNY(l, c + 1) = ys[c];
      }
      CORNX(l, 5) = x0 + 0.5 * kSide;
      CORNY(l, 5) = y0 + 0.5 * kSide;
      CORNAREA(l) = kSide * kSide;
      FACEU(l) = water(i - 1, j) ? 1.0f : 0.0f;
      FACEV(l) = water(i, j - 1) ? 1.0f : 0.0f;
      CELLFLAGB(l) = 1.0f;
      BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
      ROTUE(l) = ROTVN(l) = 1.0f;
      ROTVE(l) = ROTUN(l) = 0.0f;
      HP(l) = depth;
      BELV(l) = -depth;
      XLENU(l) = YLENV(l) = static_cast<f32>(kSide);
    }
    ZCEN(0) = ZINTF(0) = 0.0f;
    for (i32 k = 1; k <= kc; ++k) {
      LAYERFRAC(k) = 1.0f / static_cast<f32>(kc);
      ZINTF(k) = static_cast<f32>(k) / static_cast<f32>(kc);
      ZCEN(k) = (static_cast<f32>(k) - 0.5f) / static_cast<f32>(kc);
    }
    ISDRIFT = 2;
    DT = 10.0f;
  }

  // Every face velocity of both levels (u east, v north) [m/s].
  static void set_flow(f32 u, f32 v) {
    UVEL.fill(u);
    UVEL1.fill(u);
    VVEL.fill(v);
    VVEL1.fill(v);
  }

  // drifter.inp from its five blocks, read by DRIFTERINP.
  void read_drifters(const std::string& block1, const std::string& block2,
                     const std::vector<f32>& wset, const std::vector<DrifterStart>& d) {
    std::ostringstream s;
    s.precision(17);
    s << "* options\n"
      << block1 << "\n* window\n"
      << block2 << "\n* counts\n"
      << d.size() << " " << wset.size() << "\n* groups\n";
    for (std::size_t g = 0; g < wset.size(); ++g) s << g + 1 << " " << wset[g] << "\n";
    s << "* drifters\n";
    for (const DrifterStart& x : d)
      s << x.x << " " << x.y << " " << x.z << " " << x.t1 << " " << x.t2 << " " << x.group << "\n";
    write("drifter.inp", s.str());
    quietly([] { DRIFTERINP(); });
  }

  // One drifter step at model day t, console captured.
  static std::string step(f64 t) {
    TIMEDAY = t;
    return quietly([] { DRIFTERC(); });
  }
};

}  // namespace kova::testing
