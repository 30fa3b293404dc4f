// Concentrations of the concentration open-boundary cells after a transport update: where water
// enters, the boundary value of the control file plus its series, reached linearly from the
// last outflow value over the recovery steps of the cell; where it leaves, a one-sided upwind
// step of the cell with the flux of its inner face, remembered with its step number.
#include <algorithm>

#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

void conc_open_boundaries(const ConcBoundaryStep& s) {
  const i32 mc = s.mcon;
  const bool rem = !s.rem.empty(), rem_prev = !s.rem_prev.empty();
  // The previous level takes the current value with its remainder.
  auto shift = [&](i32 l, i32 k, f32 v) {
    s.cp(l, k) = v;
    if (rem_prev) s.rem_prev(l, k) = rem ? s.rem(l, k) : 0.0;
  };
  // The current level takes a boundary value.
  auto set = [&](i32 l, i32 k, f32 v) {
    s.c(l, k) = v;
    if (rem) s.rem(l, k) = 0.0;
  };
  for (const ConcSide& side : conc_sides()) {
    const Side sd = side.side;
    // South and west cells drain through the face they share with the next cell inwards and
    // take inflow for flow towards +I or +J; east and north cells the other way round.
    const f32 sign = is_low_side(sd) ? 1.0f : -1.0f;
    const bool v_face = is_v_side(sd);
    for (i32 k = 1; k <= KC; ++k) {
      for (i32 i = 1; i <= side.count; ++i) {
        const i32 l = side.cell(i);
        const i32 face = inner_of(sd, l).face;
        const f32 q = v_face ? QYTRAN(face, k) : QXTRAN(face, k);
        const f32 f = v_face ? s.fy(face, k) : s.fx(face, k);
        const f32 qin = sign * q;  // positive into the domain
        const bool inflow = s.zero_flow_is_inflow ? qin >= 0.0f : qin > 0.0f;
        if (s.outflow_only && !(qin < 0.0f)) continue;
        const i32 ns = side.series(i, mc);
        if (inflow && !s.outflow_only) {
          if (s.shift_on_inflow) shift(l, k, s.c(l, k));
          const f32 cb = TRNKBUF(k, 1) * side.constant(i, 1, mc) +
                         TRNKBUF(k, 2) * side.constant(i, 2, mc) + CSERNOW(k, ns, mc);
          const i32 m = N - side.out_step(i, k, mc);
          const f32 clast = side.last_out(i, k, mc);
          if (m < side.recovery(i)) {
            const f32 v =
                clast + (cb - clast) * static_cast<f32>(m) / static_cast<f32>(side.recovery(i));
            set(l, k, s.floor_at_zero ? std::max(0.0f, v) : v);
          } else {
            set(l, k, cb);
          }
          continue;
        }
        const f32 cp = s.cp(l, k), cn = s.c(l, k);
        f32 cout;
        if (s.midlevel) {
          const f32 cm = 0.5f * (cp + cn);
          cout = cm + 0.5f * (cp - cn) * H2P(l) * HPAUX(l) +
                 sign * (q * cm - f) * s.dt * CELLAREAINV(l) * HPAUX(l);
        } else {
          cout = cp + sign * (q * cp - f) * s.dt * CELLAREAINV(l) * HPAUX(l);
        }
        if (s.shift_on_outflow) shift(l, k, cn);
        f32 v = s.floor_at_zero ? std::max(cout, 0.0f) : cout;
        if (!s.outflow_only) {
          // Salinity leaving the domain never exceeds the boundary salinity of layer 1.
          if (mc == 1) v = std::min(v, side.constant(i, 1, 1) + CSERNOW(1, ns, 1));
          side.last_out(i, k, mc) = v;
          side.out_step(i, k, mc) = N;
        }
        set(l, k, v);
      }
    }
  }
}

}  // namespace kova
