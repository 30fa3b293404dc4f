// The fetch of the wind-wave model: for every wave cell and each of 16 direction sectors the
// open-water distance upwind [m], walked by probes along a ray from the cell's centroid until
// a probe leaves the water cells, meets a face that mask.inp closes, or passes the size of
// the grid. Computed once, at the model's start-up; written to FETCH.OUT.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/blocks.hpp"
#include "common/common.hpp"
#include "input/card.hpp"
#include "input/input.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {
namespace {

// A water cell of the grid, or 0 (a missing neighbour closes no face).
i32 cell_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return 0;
  const i32 l = LIJ(i, j);
  return l >= 2 && l <= LA ? l : 0;
}

i32 east_of(i32 l) { return l == 0 ? 0 : cell_at(IL(l) + 1, JL(l)); }
i32 west_of(i32 l) { return l == 0 ? 0 : cell_at(IL(l) - 1, JL(l)); }
i32 north_of(i32 l) { return l == 0 ? 0 : cell_at(IL(l), JL(l) + 1); }
i32 south_of(i32 l) { return l == 0 ? 0 : cell_at(IL(l), JL(l) - 1); }

bool south_closed(i32 l) { return l != 0 && FETCHMSKA(l); }
bool west_closed(i32 l) { return l != 0 && FETCHMSKB(l); }

// The closed-face flags A (south faces) and B (west faces) of the cell ln for a ray of sector
// k. The faces are those the ray may cross on its way on from ln.
void face_flags(i32 k, i32 ln, bool& a, bool& b) {
  const i32 e = east_of(ln), w = west_of(ln), no = north_of(ln), so = south_of(ln);
  if (k == 1) {
    a = south_closed(ln);
    b = west_closed(ln) || west_closed(e);
  } else if (k <= 4) {
    a = south_closed(ln) || south_closed(w);
    b = west_closed(ln) || west_closed(so);
  } else if (k == 5) {
    a = south_closed(ln) || south_closed(no);
    b = west_closed(ln);
  } else if (k <= 8) {
    a = south_closed(no) || south_closed(west_of(no));
    b = west_closed(ln) || west_closed(no);
  } else if (k == 9) {
    a = south_closed(no);
    b = west_closed(ln) || west_closed(e);
  } else if (k <= 12) {
    a = south_closed(no) || south_closed(east_of(no));
    b = west_closed(e) || west_closed(east_of(no));
  } else if (k == 13) {
    a = south_closed(ln) || south_closed(no);
    b = west_closed(e);
  } else {
    a = south_closed(ln) || south_closed(e);
    b = west_closed(e) || west_closed(east_of(so));
  }
}

// Distance of the probe that ends the ray of sector k from cell l.
f64 ray(i32 l, i32 k, f64 angle, f64 s, f64 cap) {
  const f64 ca = std::cos(angle), sa = std::sin(angle);
  f64 ci = ROTUE(l) * ca + ROTUN(l) * sa;
  f64 cj = ROTVE(l) * ca + ROTVN(l) * sa;
  if (std::fabs(ci) < 0.001) {
    ci = 0.0;
    cj = 1.0;
  } else if (std::fabs(ci) > 0.999) {
    ci = 1.0;
    cj = 0.0;
  } else if (std::fabs(cj) < 0.001) {
    ci = 1.0;
    cj = 0.0;
  } else if (std::fabs(cj) > 0.999) {
    ci = 0.0;
    cj = 1.0;
  }
  const bool along_i = std::fabs(ci) == 1.0, along_j = std::fabs(cj) == 1.0;
  i32 i = IL(l), j = JL(l);
  f64 d = 0.0;
  for (;;) {
    d += s;
    // A ray longer than the grid has left it, whatever the probe's cell.
    if (d > cap) return d;
    const f64 x = CORNX(l, 5) + d * ca, y = CORNY(l, 5) + d * sa;
    i32 hit = 0;
    for (i32 jj = j - 1; jj <= j + 1 && hit == 0; ++jj)
      for (i32 ii = i - 1; ii <= i + 1; ++ii) {
        const i32 ln = cell_at(ii, jj);
        if (ln != 0 && INSIDECELL(ln, x, y)) {
          hit = ln;
          break;
        }
      }
    if (hit == 0) return d;
    bool a = false, b = false;
    face_flags(k, hit, a, b);
    if ((a && !along_i) || (b && !along_j)) return d;
    i = IL(hit);
    j = JL(hit);
  }
}

}  // namespace

i32 FETZONE(const f64& angle) {
  if (angle > 348.75 || angle <= 11.25) return 1;
  for (i32 k = 2; k <= 16; ++k) {
    const f64 c = 22.5 * (k - 1);
    if (angle > c - 11.25 && angle <= c + 11.25) return k;
  }
  return 0;
}

i32 FETZONE8(const f64& angle) {
  if (angle > 337.5 || angle <= 22.5) return 1;
  for (i32 k = 2; k <= 8; ++k) {
    const f64 c = 45.0 * (k - 1);
    if (angle > c - 22.5 && angle <= c + 22.5) return k;
  }
  return 0;
}

void FETCH() {
  ZLJWAVE2.fill(0.0);
  f64 angle[17] = {};
  for (i32 k = 1; k <= 16; ++k) angle[k] = (270.0 - 22.5 * (k - 1)) * static_cast<f64>(PI) / 180.0;
  f32 dxmin = 0.0f, dymin = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    dxmin = l == 2 ? DXCELL(l) : std::min(dxmin, DXCELL(l));
    dymin = l == 2 ? DYCELL(l) : std::min(dymin, DYCELL(l));
  }
  const f64 s = 0.25 * static_cast<f64>(std::min(dxmin, dymin));
  // A step of no length would never carry a probe out of the water.
  if (!(s > 0.0))
    fatal_stop("FETCH: THE SMALLEST CELL SIZE " + std::to_string(std::min(dxmin, dymin)) +
               " M IS NOT ABOVE 0: THE FETCH RAYS NEED A POSITIVE STEP");
  // No ray is longer than the diagonal of the box round all corners, plus one step.
  f64 x0 = CORNX(2, 1), x1 = x0, y0 = CORNY(2, 1), y1 = y0;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 c = 1; c <= 4; ++c) {
      x0 = std::min(x0, CORNX(l, c));
      x1 = std::max(x1, CORNX(l, c));
      y0 = std::min(y0, CORNY(l, c));
      y1 = std::max(y1, CORNY(l, c));
    }
  const f64 cap = std::hypot(x1 - x0, y1 - y0) + s;
  // A ray walks in steps of a quarter of the smallest cell: corners that spread far beyond
  // the cells (a mistyped coordinate) would make a single ray walk for hours.
  constexpr f64 kMaxProbes = 1.0e7;
  if (!(cap / s <= kMaxProbes))
    fatal_stop("FETCH: THE CELL CORNERS OF CORNERS.INP SPAN" + list_text(cap - s) +
               " ACROSS, MORE THAN 10000000 RAY STEPS OF" + list_text(s) +
               " (A QUARTER OF THE SMALLEST CELL SIZE OF DXDY.INP); CHECK THE CORNER COORDINATES");

  parallel_region([&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        if (!WAVEMASK(l)) continue;
        for (i32 k = 1; k <= 16; ++k) ZLJWAVE2(l, k) = ray(l, k, angle[k], s, cap);
      }
    });
  });

  TextOut out;
  out.open_or_stop(out_path("FETCH.OUT"), FileMode::Create);
  f64 row[16];
  for (i32 l = 2; l <= LA; ++l) {
    for (i32 k = 1; k <= 16; ++k) row[k - 1] = ZLJWAVE2(l, k);
    out.write((Fmt("(2I6,16F15.4)") << IL(l) << JL(l)).items(row, 16));
  }
  out.close();
}

}  // namespace kova
