// Concentrations of the concentration open-boundary cells after a transport update: where water
// enters, the boundary value of the control file plus its series, reached linearly from the
// last outflow value over the recovery steps of the cell; where it leaves, a one-sided upwind
// step of the cell with the flux of its inner face, remembered with its step number.
#include <algorithm>

#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

namespace {

enum class SideKind { kSouth, kWest, kEast, kNorth };

// The tables of one side.
struct Side {
  SideKind kind;
  i32 count;
  FArray<i32, 1>& cells;
  FArray<f32, 3>& con;
  FArray<i32, 2>& ser;
  FArray<i32, 1>& ntsr;
  FArray<f32, 3>& clos;
  FArray<i32, 3>& nlos;
};

}  // namespace

void conc_open_boundaries(const ConcBoundaryStep& s) {
  const Side sides[4] = {
      {SideKind::kSouth, NCBS, OBCCL1, OBCCON1, OBCCSER1, OBCNTSR1, OBCCLOS1, OBCNLOS1},
      {SideKind::kWest, NCBW, OBCCL2, OBCCON2, OBCCSER2, OBCNTSR2, OBCCLOS2, OBCNLOS2},
      {SideKind::kEast, NCBE, OBCCL3, OBCCON3, OBCCSER3, OBCNTSR3, OBCCLOS3, OBCNLOS3},
      {SideKind::kNorth, NCBN, OBCCL4, OBCCON4, OBCCSER4, OBCNTSR4, OBCCLOS4, OBCNLOS4}};
  const i32 mc = s.mcon;
  for (const Side& side : sides) {
    // South and west cells drain through the face they share with the next cell inwards and
    // take inflow for flow towards +I or +J; east and north cells the other way round.
    const bool low_side = side.kind == SideKind::kSouth || side.kind == SideKind::kWest;
    const f32 sign = low_side ? 1.0f : -1.0f;
    for (i32 k = 1; k <= KC; ++k) {
      for (i32 i = 1; i <= side.count; ++i) {
        const i32 l = side.cells(i);
        f32 q = 0.0f, f = 0.0f;
        switch (side.kind) {
          case SideKind::kSouth: {
            const i32 ln = LJPLUS(l);
            q = QYTRAN(ln, k);
            f = s.fy(ln, k);
            break;
          }
          case SideKind::kWest:
            q = QXTRAN(l + 1, k);
            f = s.fx(l + 1, k);
            break;
          case SideKind::kEast:
            q = QXTRAN(l, k);
            f = s.fx(l, k);
            break;
          case SideKind::kNorth:
            q = QYTRAN(l, k);
            f = s.fy(l, k);
            break;
        }
        const f32 qin = sign * q;  // positive into the domain
        const bool inflow = s.zero_flow_is_inflow ? qin >= 0.0f : qin > 0.0f;
        if (s.outflow_only && !(qin < 0.0f)) continue;
        const i32 ns = side.ser(i, mc);
        if (inflow && !s.outflow_only) {
          if (s.shift_on_inflow) s.cp(l, k) = s.c(l, k);
          const f32 cb = TRNKBUF(k, 1) * side.con(i, 1, mc) + TRNKBUF(k, 2) * side.con(i, 2, mc) +
                         CSERNOW(k, ns, mc);
          const i32 m = N - side.nlos(i, k, mc);
          const f32 clast = side.clos(i, k, mc);
          if (m < side.ntsr(i)) {
            const f32 v =
                clast + (cb - clast) * static_cast<f32>(m) / static_cast<f32>(side.ntsr(i));
            s.c(l, k) = s.floor_at_zero ? std::max(0.0f, v) : v;
          } else {
            s.c(l, k) = cb;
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
        if (s.shift_on_outflow) s.cp(l, k) = cn;
        f32 v = s.floor_at_zero ? std::max(cout, 0.0f) : cout;
        if (!s.outflow_only) {
          // Salinity leaving the domain never exceeds the boundary salinity of layer 1.
          if (mc == 1) v = std::min(v, side.con(i, 1, 1) + CSERNOW(1, ns, 1));
          side.clos(i, k, mc) = v;
          side.nlos(i, k, mc) = N;
        }
        s.c(l, k) = v;
      }
    }
  }
}

}  // namespace kova
