// CALTBXY: quadratic bottom-drag coefficients of the U and V faces of every wet cell [-] (the
// stress is coefficient x speed x velocity), from the log law over the bed roughness or the
// smooth-bed law, or under prescribed waves from the wave-current boundary layer; the per-layer
// vegetation drag [1/m] and the drag of the subgrid-channel links. Runs twice before the first
// step and once per step after buoyancy and horizontal momentum diffusion.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "common/sediment_formulas.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Kept for the run from the first call: where the current-only drag is computed.
FArray<b32, 1>& current_only_cells() {
  static FArray<b32, 1> a{"TBXYFLAG"};
  return a;
}

constexpr f32 kTwoSevenths = 0.2857143f;

// Factors of one call.
struct Factors {
  f32 limit;   // limit factor of the drag against the step length
  f32 smooth;  // smooth-bed factor 0.0258 SEDROUGHPAR^(2/7)
  f32 ramp;    // wave start-up ramp
  f32 kb;      // 0.4 / QQCONST^(1/3)
};

void first_call() {
  FArray<b32, 1>& flag = current_only_cells();
  flag.allocate({Dim(std::max(LCDIM, 1))});
  for (i32 l = 2; l <= LA; ++l) flag(l) = (ISWAVE == 1 || ISWAVE == 3) ? true : !WAVEMASK(l);
  if (BSTRESSOPT < 1) {
    PUVPAR5 = 1.0f;
    PUVPAR4 = 0.0f;
  } else if (BSTRESSOPT == 1) {
    PUVPAR5 = 0.45f;
    PUVPAR4 = 0.55f;
  } else {
    PUVPAR5 = 0.0f;
    PUVPAR4 = 1.0f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    BOTROUGHX0(l) = BOTROUGHX(l);
    BOTROUGHY0(l) = BOTROUGHY(l);
  }
  const f32 z0 = static_cast<f32>(WAVEC14A1 / 30.0);
  for (i32 l = 1; l <= LC; ++l) {
    BOTROUGHX(l) = 0.0f;
    BOTROUGHY(l) = 0.0f;
    WVCELLA(l) = z0;
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      EXPLKA(l, k) = 0.0f;
      EXPLKB(l, k) = 0.0f;
    }
  N = -2;
  CALTBXYFIRST = 1;
}

// Bottom-layer speeds of the previous level at the U and V face; the 1e-12 keeps the limits
// finite at rest.
inline f32 speed_u(i32 l) {
  return std::sqrt(UVEL1(l, 1) * UVEL1(l, 1) + VVELBOT(l) * VVELBOT(l) + 1e-12f);
}
inline f32 speed_v(i32 l) {
  return std::sqrt(UVELBOT(l) * UVELBOT(l) + VVEL1(l, 1) * VVEL1(l, 1) + 1e-12f);
}

// Current-only drag of cell l: smooth-bed law without roughness, else the log law over the
// roughness height (half the bottom layer above the bed when there are layers), each limited
// against the step length.
void current_drag(i32 l, const Factors& f) {
  const i32 lw = l - 1, ls = LJMINUS(l);
  const f32 su = speed_u(l), sv = speed_v(l);
  f32 cmu = BOTROUGHY0(l) * f.limit * H1U(l) / (DTSTEP * su);
  f32 cmv = BOTROUGHX0(l) * f.limit * H1V(l) / (DTSTEP * sv);
  if (ROUGHCELL(l) <= 1e-6f) {
    f32 nu = TBXYC12V7, nv = TBXYC12V7;
    if (WAVEBLOPT > 0) {
      nu = CSEDVIS(0.5f * (SED(l, 1, 1) + SED(lw, 1, 1)));
      nv = CSEDVIS(0.5f * (SED(l, 1, 1) + SED(ls, 1, 1)));
    }
    const f32 gu = su > 0.0f ? kTwoSevenths * nu * VFLOWHD(l) / su : 0.0f;
    const f32 gv = sv > 0.0f ? kTwoSevenths * nv * UFLOWHD(l) / sv : 0.0f;
    BOTROUGHY(l) = std::min(cmu, f.smooth * VVISCWT * BOTROUGHY0(l) * gu);
    BOTROUGHX(l) = std::min(cmv, f.smooth * VVISCWT * BOTROUGHX0(l) * gv);
    return;
  }
  if (DYNSTEP_FLAG > 0) cmu = cmv = 1000.0f;
  const f32 zu = 0.5f * (DXCELL(lw) * ROUGHCELL(lw) + DXCELL(l) * ROUGHCELL(l)) * XLENVINV(l);
  const f32 zv = 0.5f * (DYCELL(ls) * ROUGHCELL(ls) + DYCELL(l) * ROUGHCELL(l)) * YLENVINV(l);
  const f32 hu = std::max(zu, H1U(l)), hv = std::max(zv, H1V(l));
  if (KC == 1) {
    const f32 au = std::log(std::max(7.5f, hu / zu)) - 1.0f;
    const f32 av = std::log(std::max(7.5f, hv / zv)) - 1.0f;
    BOTROUGHY(l) = BOTROUGHY0(l) * 0.16f / (au * au);
    BOTROUGHX(l) = BOTROUGHX0(l) * 0.16f / (av * av);
  } else {
    const f32 au = std::log(1.0f + 0.5f * LAYERFRAC(1) * hu / zu);
    const f32 av = std::log(1.0f + 0.5f * LAYERFRAC(1) * hv / zv);
    BOTROUGHY(l) = VVISCWT * BOTROUGHY0(l) * 0.16f / (au * au);
    BOTROUGHX(l) = VVISCWT * BOTROUGHX0(l) * 0.16f / (av * av);
  }
  BOTROUGHY(l) = std::min(cmu, BOTROUGHY(l));
  BOTROUGHX(l) = std::min(cmv, BOTROUGHX(l));
}

inline bool waves_act(i32 l) { return WAVEQTY2(l) > 1e-6f && CELLWET(l); }

// Wave boundary layer of every cell of the block: roughness, wave and combined q2 at the bed.
void wave_boundary_layer(const CellBlock& b, const Factors& f) {
  const f32 z0 = static_cast<f32>(WAVEC14A1 / 30.0);
  for (i32 l = b.first; l <= b.last; ++l) {
    WVCELLA(l) = z0;
    if (!waves_act(l)) {
      WAVEHGT(l) = QQLMIN;
      WAVEVARA(l) = 1e-12f;
      WAVEVARB(l) = 1e-12f;
      continue;
    }
    const f32 q0 = TURBQ2(l, 0);
    const f32 s = std::sqrt(WAVEHGT(l) * WAVEHGT(l) + q0 * q0) / QQCONST23;
    const f32 amp = 0.5f * WVCELLC(l) / std::sinh(WVCELLD(l));
    if (ISTRAN(GRP_SND) < 1 && q0 > 0.0f) {
      WVCELLA(l) = WVCELLA(l) * (1.0f + 0.19f * s / std::sqrt(q0 / QQCONST23));
    } else if (ISTRAN(GRP_SND) >= 1) {
      const f32 theta = s / TBXYPAR78;
      WVCELLA(l) = WVCELLA(l) * (1.0f + 1.2f * theta / (1.0f + 0.2f * theta));
    }
    const f32 fw = std::exp(5.57f * std::pow(30.0f * WVCELLA(l) / amp, 0.2f) - 6.13f);
    WAVEHGT(l) = std::min(fw, 0.22f) * 0.5f * WAVEQTY2(l) * QQCONST23 * f.ramp;
    if (ISTRAN(GRP_SND) > 0 && WAVEFLAG == 2) {
      // Bed forms of the first sand class enhance the wave q2.
      WAVEVARC(l) = std::sqrt(WAVEHGT(l) * WAVEHGT(l) + q0 * q0);
      const f32 p4 = SEDCLASSP4(NSED + 1), p7 = SEDCLASSP7(NSED + 1);
      const f32 theta = WAVEVARC(l) / (QQCONST23 * p4);
      const f32 taus = WAVEPER(l) / QQCONST23;
      f32 a = 0.0f, bb = 0.0f;
      if (p4 < taus && taus <= p7) {
        a = 0.22f * std::pow(theta, -0.16f);
        bb = 0.16f * std::pow(theta, -0.04f);
      } else if (taus > p7) {
        a = 0.78f * std::pow(theta, -1.5f);
        bb = 0.41f / theta;
      }
      const f32 eta = a * WVCELLC(l) / std::sinh(WVCELLD(l));
      f32 t = eta > 0.0f ? std::log(eta / WVCELLA(l)) - 1.0f : 0.0f;
      t = std::max(t, 0.0f);
      WAVEVARA(l) = (1.0f + 3.125f * t * t * bb) * WAVEHGT(l);
    } else {
      WAVEVARA(l) = WAVEHGT(l);
    }
    WAVEVARB(l) = std::sqrt(WAVEVARA(l) * WAVEVARA(l) + q0 * q0);
  }
}

// Wave-current drag of one face of cell l shared with cell ln (west or south neighbour), at
// height z of the bottom-layer centre, for the face speed, limit and drag multiplier.
f32 wave_face_drag(i32 l, i32 ln, f32 z, f32 speed, f32 limit, f32 mult, const Factors& f) {
  const f32 qw =
      WAVEFLAG == 2 ? 0.5f * (WAVEVARC(l) + WAVEVARC(ln)) : 0.5f * (WAVEHGT(l) + WAVEHGT(ln));
  const f32 delta = WVCELLB(l) > 1e-6f ? 0.4f * std::sqrt(qw) / (WVCELLB(l) * QQCONST13) : 0.0f;
  const f32 qcw = 0.5f * (WAVEVARB(l) + WAVEVARB(ln));
  const f32 u1 = f.kb * std::sqrt(qcw);
  const f32 qc = 0.5f * (TURBQ2(l, 0) + TURBQ2(ln, 0));
  const f32 rho = qc == 0.0f ? 0.0f : std::sqrt(qcw) / std::sqrt(qc);
  const f32 z0 = 0.5f * (WVCELLA(l) + WVCELLA(ln));
  const f32 a = z0 / z, b = z / z0, d = delta / (2.0f * z0), e = delta / z;
  f32 w = -1.0f;
  if (d >= b) w = u1 / ((1.0f + a) * std::log(1.0f + b) - 1.0f);
  if (b > d && 2.0f * d >= b)
    w = u1 / ((1.0f + a) * std::log(1.0f + d) - e / 2.0f +
              (b / 2.0f) * (1.0f - e / 2.0f) * (1.0f - e / 2.0f) / (1.0f + d));
  if (b > 2.0f * d)
    w = u1 / (rho * ((1.0f + a) * (std::log(1.0f + b) - std::log(1.0f + 2.0f * d)) + e - 1.0f) +
              (1.0f + a) * std::log(1.0f + d) + d * (1.0f - 1.25f * e - a) / (1.0f + d));
  f32 c = w / speed;
  if (c <= 0.0f) c = limit;
  return std::min(limit, std::min(VVISCWT * mult * c, 0.11f));
}

// Drag of the wave cells of the block. A wave cell that is dry or has no waves takes the
// current-only drag: the drag multipliers themselves are no drag coefficient.
void wave_current_drag(const CellBlock& b, const Factors& f) {
  for (i32 l = b.first; l <= b.last; ++l) {
    if (!WAVEMASK(l)) continue;
    if (!waves_act(l)) {
      current_drag(l, f);
      continue;
    }
    const f32 su = speed_u(l), sv = speed_v(l);
    const f32 cmu = BOTROUGHY0(l) * H1U(l) / (4.0f * DTSTEP * su);
    const f32 cmv = BOTROUGHX0(l) * H1V(l) / (4.0f * DTSTEP * sv);
    BOTROUGHY(l) = wave_face_drag(l, l - 1, LAYERFRAC(1) * H1U(l), su, cmu, BOTROUGHY0(l), f);
    BOTROUGHX(l) = wave_face_drag(l, LJMINUS(l), LAYERFRAC(1) * H1V(l), sv, cmv, BOTROUGHX0(l), f);
  }
}

inline i32 veg_class(i32 c) { return c > 90 ? c - 90 : c; }

// Height of the vegetation of class c within layer k of a cell of depth hp [m].
inline f32 veg_height(i32 c, i32 k, f32 hp) {
  const f32 h = VEGSERD(c);
  if (KC == 1) return std::min(h, hp);
  f32 v = hp * LAYERFRAC(k);
  if (ZINTF(k) * hp > h) v = std::max(0.0f, h - hp * ZINTF(k - 1));
  return v;
}

// Per-layer vegetation drag of the wet cells of the block.
void vegetation_drag(const CellBlock& b, const Factors& f) {
  const bool start = N == -2;
  const FArray<f32, 2>& uu = start ? UVEL1 : UVEL;
  const FArray<f32, 2>& vv = start ? VVEL1 : VVEL;
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!CELLWET(l)) continue;
      const i32 lw = l - 1, ls = LJMINUS(l), ln = LJPLUS(l);
      const i32 lnw = LIMINUSJPLUS(l), lse = LIPLUSJMINUS(l);
      const i32 c = veg_class(VEGCLASS(l));
      const i32 cw = veg_class(VEGCLASS(lw));
      const i32 cs = veg_class(VEGCLASS(ls));
      if (c == WAVEFLAG2 || c == 0) {
        EXPLKA(l, k) = 0.0f;
        EXPLKB(l, k) = 0.0f;
        continue;
      }
      const f32 vu = 0.25f * (vv(l, k) + vv(lw, k) + vv(ln, k) + vv(lnw, k));
      const f32 uv = 0.25f * (uu(l, k) + uu(l + 1, k) + uu(ls, k) + uu(lse, k));
      const f32 qu = std::max(std::sqrt(uu(l, k) * uu(l, k) + vu * vu + 1e-12f), TBXYPAR3C);
      const f32 qv = std::max(std::sqrt(vv(l, k) * vv(l, k) + uv * uv + 1e-12f), TBXYPAR3C);
      const f32 cmu = f.limit * BOTROUGHY0(l) * H1U(l) / (DTSTEP * qu);
      const f32 cmv = f.limit * BOTROUGHX0(l) * H1V(l) / (DTSTEP * qv);
      f32 tu = 1.0f, tv = 1.0f;
      if (TBXYOPT == 1) {
        tu = 1.0f + 1e-5f / (qu * (VEGPAR1(cw) + VEGPAR1(c)));
        tv = 1.0f + 1e-5f / (qv * (VEGPAR1(cs) + VEGPAR1(c)));
        if (tu > 1.0f) tu -= 0.5f;
        if (tv > 1.0f) tv -= 0.5f;
      }
      const f32 hl = veg_height(c, k, HP(l));
      const f32 hw = veg_height(cw, k, HP(lw));
      const f32 hs = veg_height(cs, k, HP(ls));
      const f32 du =
          0.25f * tu * VEGSERF(c) *
          (hl * VEGPAR2(c) / VEGSERA(c) * DXCELL(l) + hw * VEGPAR2(cw) / VEGSERA(cw) * DXCELL(lw)) *
          XLENVINV(l);
      const f32 dv =
          0.25f * tv * VEGSERF(c) *
          (hl * VEGPAR2(c) / VEGSERA(c) * DYCELL(l) + hs * VEGPAR2(cs) / VEGSERA(cs) * DYCELL(ls)) *
          YLENVINV(l);
      EXPLKB(l, k) = std::min(du, cmu);
      EXPLKA(l, k) = std::min(dv, cmv);
    }
  }
}

// Drag coefficient of every subgrid-channel link, from the log law over the mean depth and
// roughness of the two cells, at least the value that stops the link flow within a step.
void channel_drag() {
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const i32 type = CHANTYPE(i);
    if (type != 1 && type != 2) continue;
    const i32 lc2 = CHANLCHAN2(i);
    const f32 w = CHANWIDTH(i);
    const i32 lx = type == 1 ? CHANLCHAN(i) : CHANLHOST(i);
    const f32 dw = type == 1 ? 0.5f * DYCELL(lx) : 0.5f * DXCELL(lx);
    const f32 dl = type == 1 ? DXCELL(lx) : DYCELL(lx);
    const f32 q = type == 1 ? CHANFLOWB(i) : CHANFLOWA(i);
    const f32 wt = dw + w;
    const f32 hm = (dw * H1P(lx) + w * H1P(lc2)) / wt;
    const f32 zm = (dw * ROUGHCELL(lx) + w * ROUGHCELL(lc2)) / wt;
    const f32 lg = std::log(std::max(7.5f, std::max(zm, hm) / zm)) - 1.0f;
    f32 cd = std::max(std::max(0.16f / (lg * lg), hm * hm * dl / ((q + 1e-12f) * DTSTEP)), 0.1f);
    const i32 vc = VEGOPTION > 0 ? VEGCLASS(lx) : 0;
    if (vc >= 1) {
      const i32 vc2 = VEGCLASS(lc2);
      cd +=
          0.5f *
          (dw * VEGPAR2(vc) * H1P(lx) / VEGSERA(vc) + w * VEGPAR2(vc2) * H1P(lc2) / VEGSERA(vc2)) /
          wt;
    }
    CHANREAL2(i) = cd;
  }
}

}  // namespace

void CALTBXY(const i32& ntimelevel, const i32& twolevel) {
  if (twolevel == 1)
    DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  else
    DTSTEP = ntimelevel == 3 ? DTTWICE : DT;
  DTSTEPINV = 1.0f / DTSTEP;
  if (CALTBXYFIRST == 0) first_call();

  Factors f{};
  f.limit = BSTRESSOPT < 1 ? 0.5f : (BSTRESSOPT == 1 ? 10.0f : 100.0f);
  const bool waves = ISWAVE == 2 || ISWAVE == 4;
  if (waves) {
    const f32 g = static_cast<f32>(std::max(N, 1));
    f.ramp = g < static_cast<f32>(WAVECOUNT)
                 ? 0.5f - 0.5f * std::cos(PI * g / static_cast<f32>(WAVECOUNT))
                 : 1.0f;
    f.kb = 0.4f / QQCONST13;
  }
  if (VEGOPTION == 0) TBXYPAR3C = 1e-12f;
  f.smooth = 0.0258f * std::pow(SEDROUGHPAR, kTwoSevenths);

  const FArray<b32, 1>& current = current_only_cells();
  parallel_region([&] {
    if (waves) {
      // The drag of a face reads the boundary layer of the cell across it: all of it first.
      blocks_static(NDOMAIN, DOMAINSIZE, LA,
                    [&](const CellBlock& b) { wave_boundary_layer(b, f); });
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) { wave_current_drag(b, f); });
    } else {
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        for (i32 l = b.first; l <= b.last; ++l)
          if (CELLWET(l) && current(l)) current_drag(l, f);
      });
    }
    if (VEGOPTION >= 1)
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) { vegetation_drag(b, f); });
  });
  channel_drag();
}

}  // namespace kova
