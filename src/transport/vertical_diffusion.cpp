// Implicit vertical diffusion of constituents over the layers of each cell with the vertical
// diffusivity AB (stored divided by the depth, m/s): per cell one tridiagonal system, no flux
// through the bed or the surface. The system is solved for the change of each field over the
// step in double precision, its right-hand side the interface fluxes of the old field, so a
// uniform column gets exactly no change. Each interface's exchange is formed once and divided by
// the share of the depth of the layer on either side, so that what one layer gives the other
// takes to the last place; the change goes to the pair of value and remainder where the field
// keeps one (every transported constituent does), so the column keeps its content exactly.
//
// The cell loops run without branches: the bed and the surface layer have loops of their own,
// a dry cell's coefficients are formed and replaced by 0 by a select, and every array is read
// through a pointer to the block's first cell (element i is cell first + i), so each cell gets
// the very operations, in the very order, of a plain loop over cells and layers.
#include "common/select.hpp"
#include "transport/water_column.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

namespace {

// Whether cell i of the block takes part: every cell without a wet map, else the wet ones.
template <bool kDry>
[[gnu::always_inline]] inline bool takes_part(const b32* wet, i32 i) {
  return !kDry || static_cast<bool>(wet[i]);
}

// Exchange coefficient of a layer with its neighbour through an interface of factor dzb
// (DZINTFB) and diffusivity ab, in a cell of inverse depth hinv, for the layer whose inverse
// share of the depth is dzn; >= 0, and 0 in a cell that takes no part. The interface's part is
// formed first, the same for the layers on both sides.
[[gnu::always_inline]] inline f64 exchange(bool on, f64 dt, f32 dzb, f64 dzn, f32 hinv, f32 ab) {
  return keep_if(on, (dt * dzb * hinv * ab) * dzn, 0.0);
}


// Per-layer pointers of the block: the diffusivities below (abl) and above (abu) a layer and
// the rows of the eliminated system. Those that do not exist (through the bed or the surface)
// are null and not read.
struct Rows {
  const f32* abl;
  const f32* abu;
  f64* piv;
  f64* up;
  f64* del;
  const f64* up_below;   // elimination of the layer below
  const f64* del_below;  // right-hand side of the layer below
};

Rows rows(const CellBlock& b, i32 k) {
  const i32 l0 = b.first, kc = KC;
  return {k > 1 ? &AB(l0, k - 1) : nullptr,
          k < kc ? &AB(l0, k) : nullptr,
          &VDIFPIV(l0, k),
          &VDIFUP(l0, k),
          &VDIFDEL(l0, k),
          k > 1 ? &VDIFUP(l0, k - 1) : nullptr,
          k > 1 ? &VDIFDEL(l0, k - 1) : nullptr};
}

// Elimination of layer k, upwards; kBed and kTop mark the bed and the surface layer, through
// which nothing is exchanged.
template <bool kDry, bool kBed, bool kTop>
void eliminate(f64 dt, f64 dzn, const f32* hinv, const b32* wet, i32 n, i32 k,
               const CellBlock& b) {
  const Rows r = rows(b, k);
  const f32 zl = DZINTFB(k - 1), zu = DZINTFB(k);
  const f32* const abl = r.abl;
  const f32* const abu = r.abu;
  f64* const piv = r.piv;
  f64* const up = r.up;
  const f64* const upb = r.up_below;
#pragma omp simd
  for (i32 i = 0; i < n; ++i) {
    const bool on = takes_part<kDry>(wet, i);
    f64 cl = 0.0, cu = 0.0;
    if constexpr (!kBed) cl = exchange(on, dt, zl, dzn, hinv[i], abl[i]);
    if constexpr (!kTop) cu = exchange(on, dt, zu, dzn, hinv[i], abu[i]);
    if constexpr (kBed) {
      piv[i] = 1.0 / (1.0 + cu);
    } else {
      piv[i] = 1.0 / (1.0 + cl + cu + cl * upb[i]);
    }
    up[i] = -cu * piv[i];
  }
}

// Right-hand side of layer k of field c, the flux divergence of the old field, eliminated
// upwards.
template <bool kDry, bool kBed, bool kTop>
void right_hand_side(f64 dt, f64 dzn, const f32* hinv, const b32* wet, i32 n, i32 k,
                     const CellBlock& b, const LayerField& c) {
  const Rows r = rows(b, k);
  const f32 zl = DZINTFB(k - 1), zu = DZINTFB(k);
  const f32* const abl = r.abl;
  const f32* const abu = r.abu;
  const f64* const piv = r.piv;
  f64* const del = r.del;
  const f64* const delb = r.del_below;
  const f32* const ck = &c(b.first, k);
  const f32* const cb = kBed ? nullptr : &c(b.first, k - 1);
  const f32* const ca = kTop ? nullptr : &c(b.first, k + 1);
#pragma omp simd
  for (i32 i = 0; i < n; ++i) {
    const bool on = takes_part<kDry>(wet, i);
    const f64 cki = ck[i];
    f64 below = 0.0, above = 0.0, prev = 0.0;
    if constexpr (!kBed) {
      const f64 cl = exchange(on, dt, zl, dzn, hinv[i], abl[i]);
      below = cl * (static_cast<f64>(cb[i]) - cki);
      prev = cl * delb[i];
    }
    if constexpr (!kTop) {
      const f64 cu = exchange(on, dt, zu, dzn, hinv[i], abu[i]);
      above = cu * (static_cast<f64>(ca[i]) - cki);
    }
    del[i] = (below + above + prev) * piv[i];
  }
}

template <bool kDry>
void diffuse(const VerticalDiffusion& v, const CellBlock& b, std::span<const LayerField> fields,
             std::span<const RemField> rems) {
  const i32 kc = KC;
  const f64 dt = v.dt;
  const i32 l0 = b.first, n = b.last - b.first + 1;
  const f32* const hinv = &(*v.hinv)(l0);
  const b32* const wet = kDry ? &(*v.wet)(l0) : nullptr;
  const f64 fsum = layer_fraction_sum();
  auto dzn = [&](i32 k) { return 1.0 / layer_share(k, fsum); };

  // Elimination of the matrix, upwards, once for every field.
  eliminate<kDry, true, false>(dt, dzn(1), hinv, wet, n, 1, b);
  for (i32 k = 2; k < kc; ++k) eliminate<kDry, false, false>(dt, dzn(k), hinv, wet, n, k, b);
  eliminate<kDry, false, true>(dt, dzn(kc), hinv, wet, n, kc, b);

  for (std::size_t field = 0; field < fields.size(); ++field) {
    const LayerField& c = fields[field];
    right_hand_side<kDry, true, false>(dt, dzn(1), hinv, wet, n, 1, b, c);
    for (i32 k = 2; k < kc; ++k)
      right_hand_side<kDry, false, false>(dt, dzn(k), hinv, wet, n, k, b, c);
    right_hand_side<kDry, false, true>(dt, dzn(kc), hinv, wet, n, kc, b, c);
    // Back substitution, downwards, then the change is added and rounded once.
    for (i32 k = kc - 1; k >= 1; --k) {
      f64* const del = &VDIFDEL(l0, k);
      const f64* const dela = &VDIFDEL(l0, k + 1);
      const f64* const up = &VDIFUP(l0, k);
#pragma omp simd
      for (i32 i = 0; i < n; ++i) del[i] = del[i] - up[i] * dela[i];
    }
    const bool kept = field < rems.size() && !rems[field].empty();
    for (i32 k = 1; k <= kc; ++k) {
      f32* const ck = &c(l0, k);
      const f64* const del = &VDIFDEL(l0, k);
      if (kept) {
        f64* const rk = &rems[field](l0, k);
#pragma omp simd
        for (i32 i = 0; i < n; ++i) {
          const f64 t = (static_cast<f64>(ck[i]) + rk[i]) + del[i];
          ck[i] = static_cast<f32>(t);
          rk[i] = t - static_cast<f64>(ck[i]);
        }
      } else {
#pragma omp simd
        for (i32 i = 0; i < n; ++i) ck[i] = static_cast<f32>(ck[i] + del[i]);
      }
    }
  }
}

}  // namespace

void vertical_diffusion(const VerticalDiffusion& v, const CellBlock& b,
                        std::span<const LayerField> fields, std::span<const RemField> rems) {
  if (KC < 2 || b.last < b.first) return;
  with_switch(v.wet != nullptr,
              [&](auto dry) { diffuse<decltype(dry)::value>(v, b, fields, rems); });
}

}  // namespace kova
