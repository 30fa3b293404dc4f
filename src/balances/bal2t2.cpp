// Open-boundary fluxes of the two-time-level balance: what the layer flows of the transport
// step carry through the faces of the concentration open-boundary cells, taken upwind, into
// the volume, salt, dye, class, potential-energy and buoyancy-energy out sums.
#include "balances/balance_parts.hpp"
#include "balances/balances.hpp"

namespace kova {
namespace {

// One side: its cells, the interior neighbour and the layer flow of its face, the sense
// (-1: a positive flow enters) and whether it is the west side, which takes the depth two
// levels back and the previous buoyancy for its energy terms.
template <class Interior, class Flow>
void boundary_side(i32 count, const FArray<i32, 1>& cells, Interior interior, Flow flow, f32 sgn,
                   bool west, f32 dt) {
  if (count <= 0) return;
  const FArray<f32, 1>& h0 = west ? H2P : H1P;
  const FArray<f32, 2>& b = west ? DENSAUX : BUOY;
  // Salt, dye and the classes cross every side at the level the transport moved them from:
  // the level after transport would book the step's change of the cells on either side of
  // the face as if it had crossed the face.
  const FArray<f32, 2>& sal = SAL1;
  const FArray<f32, 2>& dye = DYE1;
  const FArray<f32, 3>& sed = SED1;
  const FArray<f32, 3>& snd = SND1;
  const FArray<f32, 3>& tox = TOX1;
  for (i32 k = 1; k <= KC; ++k) {
    const f32 f = LAYERFRAC(k), zc = ZINTF(k) + ZINTF(k - 1);
    for (i32 m = 1; m <= count; ++m) {
      const i32 l = cells(m), i = interior(l);
      const f32 q = flow(l, i, k);
      const f32 qm = std::min(q, 0.0f), qp = std::max(q, 0.0f);
      // The part of the flow that comes from the interior cell and the part from the boundary.
      const f32 qi = sgn < 0.0f ? qm : qp, ql = sgn < 0.0f ? qp : qm;
      const auto upwind = [&](f32 ci, f32 cl) {
        return sgn * (qi * dt * ci * f + ql * dt * cl * f);
      };
      const f32 vol = sgn * dt * q * f;
      VOLOUT += vol;
      WVOLOUT += vol;
      BALACC2 += upwind(sal(i, k), sal(l, k));
      const f32 d = upwind(dye(i, k), dye(l, k));
      BALACC1 += d;
      DYEOUT2T += d;
      for (i32 ns = 1; ns <= NSED; ++ns) SEDOUT2T(ns) += upwind(sed(i, k, ns), sed(l, k, ns));
      for (i32 ns = 1; ns <= NSND; ++ns) SNDOUT2T(ns) += upwind(snd(i, k, ns), snd(l, k, ns));
      for (i32 nt = 1; nt <= NTOX; ++nt) TOXOUT2T(nt) += upwind(tox(i, k, nt), tox(l, k, nt));
      const f32 zf = 0.5f * (BELV(l) + BELV(i)) + 0.125f * (HP(l) + h0(l) + HP(i) + h0(i)) * zc;
      PPEOUT += sgn * dt * q * GRAV * f * zf;
      const f32 ei = (0.5f * HP(i) * zc + BELV(i)) * b(i, k);
      const f32 el = (0.5f * HP(l) * zc + BELV(l)) * b(l, k);
      BBEOUT += sgn * (qi * dt * f * GBUOY * ei + ql * dt * f * GBUOY * el);
    }
  }
}

}  // namespace

void BAL2T2() {
  DTSTEP = balance_step();
  const f32 dt = DTSTEP;
  if (KC < 1) return;
  boundary_side(
      NCBS, OBCCL1, [](i32 l) { return LJPLUS(l); }, [](i32, i32 i, i32 k) { return QYTRAN(i, k); },
      -1.0f, false, dt);
  boundary_side(
      NCBW, OBCCL2, [](i32 l) { return l + 1; }, [](i32, i32 i, i32 k) { return QXTRAN(i, k); },
      -1.0f, true, dt);
  boundary_side(
      NCBE, OBCCL3, [](i32 l) { return l - 1; }, [](i32 l, i32, i32 k) { return QXTRAN(l, k); },
      1.0f, false, dt);
  boundary_side(
      NCBN, OBCCL4, [](i32 l) { return LJMINUS(l); },
      [](i32 l, i32, i32 k) { return QYTRAN(l, k); }, 1.0f, false, dt);
}

}  // namespace kova
