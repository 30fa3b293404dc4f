// CALSFT: the shellfish larvae SFL through one step: per layer whether the current flows
// towards the cell's reference direction (slowing the bottom-layer flow copies where it does
// not), advection with the flow, sinking at CSERPAR268 [m/s] or swimming up at CSERPAR264
// [m/s] by the daily window, the direction and the depth, settling out through the bed into
// SFLAUX, mortality [1/s] and vertical diffusion. Every change of a value goes to the pair of
// value and remainder (SFLREM, SFLAUXREM), and what one layer gives the next or the bed takes
// whole, so that the larvae are kept to the last place. Serial; called by the time loops after
// WQ3D.
#include <algorithm>
#include <cmath>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

// Weights of the bottom and the surface reference direction in each layer; kept for the run.
struct Larvae {
  FArray<f32, 1> WTANGB{"WTANGB"};
  FArray<f32, 1> WTANGS{"WTANGS"};
};
state::RunWork<Larvae> kept{"CALSFT"};

// Daily-window flag: 1 outside the window [SFTPARF4, SFTPARF8] of the day, 0 inside it.
i32 window_flag() {
  f32 td;
  if (DYNSTEP_FLAG != 0)
    td = static_cast<f32>(TIME_SECONDS / 86400.0);
  else
    td = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
  const f32 f = td - std::trunc(td);
  if (f < SFTPARF4) return 1;
  if (f > SFTPARF8) return 1;
  return 0;
}

// The angle difference folded into (-pi, pi], so that 270 deg and -90 deg are one direction.
inline f32 wrapped(f32 d) {
  const f32 twopi = 6.2831855f;
  d = std::fmod(d, twopi);
  if (d > 3.1415927f) d -= twopi;
  if (d <= -3.1415927f) d += twopi;
  return d;
}

void direction_masks() {
  const i32 kc = KC, la = LA;
  FArray<f32, 1>& wb = kept->WTANGB;
  FArray<f32, 1>& ws = kept->WTANGS;
  if (kc == 1) {
    wb(1) = 1.0f;
    ws(1) = 0.0f;
  } else if (kc == 2) {
    wb(1) = 1.0f, wb(2) = 0.0f;
    ws(1) = 0.0f, ws(2) = 1.0f;
  } else {
    for (i32 k = 1; k <= kc; ++k) {
      wb(k) = static_cast<f32>(kc - k) / static_cast<f32>(KS);
      ws(k) = 1.0f - wb(k);
    }
  }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= la; ++l) {
      QQADVX(l, k) = 0.0f;
      QQADVY(l, k) = 1.0f;
    }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= la; ++l) {
      const f32 ra = SFLAUX2(l, 1) * wb(k) + SFLAUX2(l, 2) * ws(k);
      const f32 u = 0.5f * CELLFLAGB(l) * (SFTAUX2(l + 1, k) + SFTAUX2(l, k));
      const f32 v = 0.5f * CELLFLAGB(l) * (SFTAUX1(LJPLUS(l), k) + SFTAUX1(l, k));
      const f32 e = ROTUE(l) * u + ROTVE(l) * v + 1e-12f;
      const f32 no = ROTUN(l) * u + ROTVN(l) * v;
      const f32 ca = std::atan2(no, e);
      if (std::fabs(wrapped(ra - ca)) < 1.5708f) {
        QQADVX(l, k) = 1.0f;
        QQADVY(l, k) = 0.0f;
      }
    }
  if (CSERPAR64 < 1.0f && la >= 2)
    for (i32 l = 2; l <= la; ++l) {
      const f32 g = QQADVX(l, 1) + CSERPAR64 * QQADVY(l, 1);
      UVEL2(l, 1) = UVEL2(l, 1) * g;
      VVEL2(l, 1) = VVEL2(l, 1) * g;
      SFTAUX2(l, 1) = SFTAUX2(l, 1) * g;
      SFTAUX1(l, 1) = SFTAUX1(l, 1) * g;
    }
}

// Larval velocity at the interior interfaces [m/s], positive up; bed and surface closed.
void larval_velocity(bool behave, i32 w) {
  const i32 kc = KC, la = LA;
  for (i32 l = 2; l <= la; ++l) {
    for (i32 k = 1; k <= kc - 1; ++k) DEPTHAVGK(l, k) = -CSERPAR268;
    DEPTHAVGK(l, 0) = 0.0f;
    DEPTHAVGK(l, kc) = 0.0f;
  }
  if (!behave) return;
  if (w == 0) {
    // Inside the window larvae deeper than the limit swim up (layers taken as equal).
    for (i32 k = 1; k <= kc - 1; ++k)
      for (i32 l = 2; l <= la; ++l) {
        const f32 d = (static_cast<f32>(kc - k) / static_cast<f32>(kc)) * HWQSTEP(l);
        const f32 limit = QQADVX(l, k) > 0.0f ? SFLPAR1 : SFLPAR2;
        if (d > limit) DEPTHAVGK(l, k) = CSERPAR264;
      }
  } else {
    for (i32 k = 1; k <= kc - 1; ++k)
      for (i32 l = 2; l <= la; ++l)
        DEPTHAVGK(l, k) = QQADVY(l, k) * DEPTHAVGK(l, k) + QQADVX(l, k) * CSERPAR264;
  }
}

// Implicit upwind sinking, downwards from the surface; the bottom layer loses larvae through
// the bed at the sinking speed. Each layer's new value is solved in double precision from its
// value with its remainder, and what passes its bottom, the sinking distance times that value,
// leaves it and enters the layer below whole. The bed books what the column lost: the larvae
// fill the depth the transport left them in (HP + HPREM), which may differ from the step's
// HWQSTEP (the three-level loop's mean of the levels), so the loss is taken over that depth.
void settle() {
  const i32 kc = KC, la = LA;
  const f32 ws32 = DTSTEP * CSERPAR268;
  const double ws = ws32, fsum = layer_fraction_sum();
  const bool book = CSERPAR58 > 0.0f;
  for (i32 l = 2; l <= la; ++l) {
    const double h = HWQSTEP(l);
    double in = 0.0;  // what enters the layer from above over the step [as read x m]
    for (i32 k = kc; k >= 1; --k) {
      const double frac = LAYERFRAC(k), r = ws / frac / h;
      const double now =
          (static_cast<double>(SFL(l, k)) + SFLREM(l, k) + in / (frac * h)) / (r + 1.0);
      const double out = ws * now;
      store_add_signed(SFL(l, k), SFLREM(l, k), (in - out) / (layer_share(k, fsum) * h));
      in = out;
    }
    if (book) store_add(SFLAUX(l), SFLAUXREM(l), in * (depth_total(l) / h));
  }
}

// Explicit upwind swimming and sinking within the column, at most a quarter of an
// equal-thickness layer per step; nothing crosses the bed or the surface. Each interface's flux
// is formed once, in double precision, from the values before the step, and moved whole from
// one layer to the other.
void swim() {
  const i32 kc = KC, la = LA;
  const f32 dt = DTSTEP;
  const double fsum = layer_fraction_sum();
  for (i32 l = 2; l <= la; ++l) {
    const f32 wmax = HWQSTEP(l) * 0.25f / (static_cast<f32>(kc) * dt);
    const double h = HWQSTEP(l);
    // The flux through the bottom of layer k; the one through its top reads layers k and k + 1,
    // neither of them changed yet.
    double below = 0.0;
    for (i32 k = 1; k <= kc; ++k) {
      double above = 0.0;
      if (k < kc) {
        DEPTHAVGK(l, k) = std::clamp(DEPTHAVGK(l, k), -wmax, wmax);
        const double wv = DEPTHAVGK(l, k);
        above = std::max(wv, 0.0) * SFL(l, k) + std::min(wv, 0.0) * SFL(l, k + 1);
        TRANCOEFA(l, k) = static_cast<f32>(above);
      }
      store_add_signed(SFL(l, k), SFLREM(l, k),
                       (below - above) * static_cast<double>(dt) / (layer_share(k, fsum) * h));
      below = above;
    }
    TRANCOEFA(l, 0) = 0.0f;
    TRANCOEFA(l, kc) = 0.0f;
  }
}

// First-order mortality at the rate SFLPAR3 [1/s]: each value with its remainder times a factor
// formed in double precision, as the dye decay.
void mortality() {
  const f64 f = 1.0 / (static_cast<f64>(DTSTEP) * SFLPAR3 + 1.0);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      f32& v = SFL(l, k);
      f64& r = SFLREM(l, k);
      store_set_signed(v, r, store_total(v, r) * f);
    }
}

}  // namespace

void CALSFT(const i32& istl, const i32& is2tl) {
  const i32 kc = KC, la = LA;
  if (!kept->WTANGB.allocated() || kept->WTANGB.ubound(1) != KCDIM) {
    kept->WTANGB.allocate(Dim(KCDIM));
    kept->WTANGS.allocate(Dim(KCDIM));
    kept->WTANGB.fill(0.0f);
    kept->WTANGS.fill(0.0f);
  }
  if (istl == 2)
    DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  else
    DTSTEP = DTTWICE;

  const bool swimming = SFTFLAG >= 1 && SFTOPT >= 1;
  const i32 w = SFTOPT >= 1 ? window_flag() : 0;
  if (SFTFLAG >= 1) direction_masks();

  CALTRAN(istl, is2tl, 4, 4, SFL, SFL1, 1, SFLREM, SFL1REM);

  if (la >= 2) {
    larval_velocity(swimming, w);
    if (CSERPAR264 == 0.0f)
      settle();
    else
      swim();
  }
  if (SFLPAR3 >= 0.0f) mortality();
  if (kc >= 2) {
    for (i32 l = 2; l <= la; ++l) HWQSTEPI(l) = 1.0f / HWQSTEP(l);
    VerticalDiffusion v;
    v.dt = DTSTEP;
    v.hinv = &HWQSTEPI;
    const LayerField sfl(SFL);
    const RemField rem(SFLREM);
    const std::span<const LayerField> one(&sfl, 1);
    const std::span<const RemField> one_rem(&rem, 1);
    for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
      const CellBlock b = cell_block(nd, DOMAINSIZE, LA);
      if (b.last >= b.first) vertical_diffusion(v, b, one, one_rem);
    }
  }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= la; ++l) {
      SFL1(l, k) = SFL(l, k);
      SFL1REM(l, k) = SFLREM(l, k);
    }
}

}  // namespace kova
