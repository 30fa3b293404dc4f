// Transport of a quantity kept at the layer interfaces (interface index from 0, as the
// turbulence fields) by one advection step with the layer flows: upwind, central or upwind of
// the mean of both levels, the finite-volume update of depth x value at interfaces 1..KS,
// the level exchange of three-level and dynamic steps, zero-gradient open boundaries.
#include <algorithm>

#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

namespace {

// Upwind fluxes of the value v(l, k) through the faces (interfaces 1..ks) and between
// interfaces k and k+1 (k = 0..ks).
template <class V>
void upwind_stage(i32 ks, const V& v) {
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      TURBCOEFB(l, k) =
          std::max(QXTRAN(l, k), 0.0f) * v(l - 1, k) + std::min(QXTRAN(l, k), 0.0f) * v(l, k);
      TURBCOEFA(l, k) =
          std::max(QYTRAN(l, k), 0.0f) * v(ls, k) + std::min(QYTRAN(l, k), 0.0f) * v(l, k);
    }
  for (i32 k = 0; k <= ks; ++k)
    for (i32 l = 2; l <= LA; ++l)
      TRANCOEFA(l, k) =
          std::max(QZTRAN(l, k), 0.0f) * v(l, k) + std::min(QZTRAN(l, k), 0.0f) * v(l, k + 1);
}

}  // namespace

void CALTRANQ(const i32& istl, const i32& mvar, const LayerField& cnow, const LayerField& cprev) {
  bool exchange = true;
  if (DYNSTEP_FLAG != 0) {
    DTSTEP = DTDYN;
  } else if (istl == 3) {
    DTSTEP = DTTWICE;
  } else {
    DTSTEP = DT;
    exchange = false;
  }
  const i32 ks = std::max(KC - 1, 1);
  const i32 la = LA;
  const i32 scheme = istl == 2 ? 0 : ISADVSCHEME(mvar);

  // The dummy cell LC closes the east and north faces of the last cells; these shared work
  // fields may hold another routine's values there.
  for (i32 k = 1; k <= ks; ++k) TURBCOEFB(LC, k) = TURBCOEFA(LC, k) = 0.0f;

  if (scheme == 1) {
    for (i32 k = 1; k <= ks; ++k)
      for (i32 l = 2; l <= la; ++l) {
        TURBCOEFB(l, k) = (0.5f * QXTRAN(l, k)) * (cnow(l, k) + cnow(l - 1, k));
        TURBCOEFA(l, k) = (0.5f * QYTRAN(l, k)) * (cnow(l, k) + cnow(LJMINUS(l), k));
      }
    // Outflow faces of the concentration boundaries upwind from the previous level.
    for (i32 k = 1; k <= ks; ++k) {
      for (const ConcSide& cs : conc_sides()) {
        const bool v = is_v_side(cs.side), low = is_low_side(cs.side);
        FArray<f32, 2>& flux = v ? TURBCOEFA : TURBCOEFB;
        const FArray<f32, 2>& qtran = v ? QYTRAN : QXTRAN;
        for (i32 i = 1; i <= cs.count; ++i) {
          const SideInner in = inner_of(cs.side, cs.cell(i));
          const f32 q = qtran(in.face, k);
          if (low ? q < 0.0f : q > 0.0f) flux(in.face, k) = q * cprev(in.cell, k);
        }
      }
    }
    for (i32 k = 0; k <= ks; ++k)
      for (i32 l = 2; l <= la; ++l)
        TRANCOEFA(l, k) = (0.5f * QZTRAN(l, k)) * (cnow(l, k + 1) + cnow(l, k));
  } else if (scheme == 2) {
    // The mean of the two levels, formed where it is needed (one layer reaches interface 2).
    upwind_stage(ks, [&](i32 l, i32 k) { return (cnow(l, k) + cprev(l, k)) * 0.5f; });
  } else {
    upwind_stage(ks, [&](i32 l, i32 k) { return cprev(l, k); });
  }

  const FArray<f32, 1>& hold = istl == 2 ? H1P : H2P;
  for (i32 k = 1; k <= ks; ++k) {
    const f32 dz = DZINTF(k);
    for (i32 l = 2; l <= la; ++l) {
      const i32 ln = LJPLUS(l);
      HCTRANQ(l, k) =
          cprev(l, k) * hold(l) +
          DTSTEP * ((TURBCOEFB(l, k) - TURBCOEFB(l + 1, k) + TURBCOEFA(l, k) - TURBCOEFA(ln, k)) *
                        CELLAREAINV(l) +
                    (TRANCOEFA(l, k - 1) - TRANCOEFA(l, k)) * dz);
    }
  }
  if (exchange)
    for (i32 k = 1; k <= ks; ++k)
      for (i32 l = 2; l <= la; ++l) cprev(l, k) = cnow(l, k);
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 2; l <= la; ++l) cnow(l, k) = HCTRANQ(l, k) * HPAUX(l);

  if (NOPENBC > 0) {
    for (const ConcSide& cs : conc_sides())
      for (i32 k = 1; k <= ks; ++k)
        for (i32 i = 1; i <= cs.count; ++i)
          cnow(cs.cell(i), k) = cnow(inner_of(cs.side, cs.cell(i)).cell, k);
  }
}

}  // namespace kova
