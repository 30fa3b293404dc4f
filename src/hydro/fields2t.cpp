// Field updates the two-time-level loop makes itself between the physics calls: velocities
// interpolated onto the faces of the other component [m/s], bottom-stress components [m2/s2],
// bottom stress over the bed-slope gravity term for the sediment step [-], the bed and surface
// turbulence values [m2/s2], the rotation of the time levels, the single-layer velocities and
// the hand-over of flows and depths to the water-quality and shellfish-larvae transport.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The corner form's normalizers of the east-west and of the north-south weight pair, made at
// the first corner update of a run and kept.
struct CornerNorms {
  FArray<f32, 1> ew{"CORNERNORMEW"};
  FArray<f32, 1> ns{"CORNERNORMNS"};
};
state::RunWork<CornerNorms> kept{"FIELDS2T"};

// Layer k of the cells of block b from one array of the state into another (never the same).
inline void copy_row(FArray<f32, 2>& to, const FArray<f32, 2>& from, const CellBlock& b, i32 k) {
  const std::size_t n = static_cast<std::size_t>(b.last - b.first + 1);
  std::memcpy(to.ptr(b.first, k), &from(b.first, k), n * sizeof(f32));
}

// U interpolated onto the south face of l, from the depths h and the layer-1 velocities u.
inline f32 u_on_v_face(const FArray<f32, 1>& h, const FArray<f32, 2>& u, i32 l) {
  const i32 ls = LJMINUS(l);
  const i32 lse = LIPLUSJMINUS(l);
  return 0.25f * (h(ls) * (u(lse, 1) + u(ls, 1)) + h(l) * (u(l + 1, 1) + u(l, 1)));
}

// V interpolated onto the west face of l.
inline f32 v_on_u_face(const FArray<f32, 1>& h, const FArray<f32, 2>& v, i32 l) {
  const i32 ln = LJPLUS(l);
  const i32 lnw = LIMINUSJPLUS(l);
  return 0.25f * (h(l - 1) * (v(lnw, 1) + v(l - 1, 1)) + h(l) * (v(ln, 1) + v(l, 1)));
}

inline void bottom_stress_cell(i32 l) {
  const f32 u = UVEL(l, 1);
  const f32 v = VVEL(l, 1);
  HDMTACC3(l) =
      (VVISCBKC * VFLOWHD(l) + BOTROUGHY(l) * std::sqrt(u * u + EXTCOEFB(l) * EXTCOEFB(l))) * u;
  HDMTACC1(l) =
      (VVISCBKC * UFLOWHD(l) + BOTROUGHX(l) * std::sqrt(v * v + EXTCOEFA(l) * EXTCOEFA(l))) * v;
}

// The east and north neighbour values every form of the boundary values starts from.
inline void neighbour_face_values(i32 l) {
  const i32 ln = LJPLUS(l);
  SCRL1(l) = WINDSTRY(l + 1);
  SCRL4(l) = HDMTACC3(l + 1);
  SCRL2(l) = WINDSTRX(ln);
  SCRL3(l) = HDMTACC1(ln);
}

// Face weights: BCWGTW west, BCWGTE east, BCWGTS south, BCWGTN north. The bed stress at the
// cell centre weighs the U-face stresses of the west and east faces and the V-face stresses of
// the south and north faces; likewise the surface stress.
inline f32 surface_value(i32 l) {
  const f32 sx = BCWGTE(l) * SCRL1(l) + BCWGTW(l) * WINDSTRY(l);
  const f32 sy = BCWGTN(l) * SCRL2(l) + BCWGTS(l) * WINDSTRX(l);
  return 0.5f * QQCONST23 * std::sqrt(sx * sx + sy * sy);
}

inline f32 bed_stress_magnitude(i32 l) {
  const f32 bx = BCWGTE(l) * SCRL4(l) + BCWGTW(l) * HDMTACC3(l);
  const f32 by = BCWGTN(l) * SCRL3(l) + BCWGTS(l) * HDMTACC1(l);
  return std::sqrt(bx * bx + by * by);
}

inline void plain_cell(i32 l) {
  neighbour_face_values(l);
  TURBQ2(l, 0) = 0.5f * QQCONST23 * bed_stress_magnitude(l);
  TURBQ2(l, KC) = surface_value(l);
  TURBQ(l, 0) = std::sqrt(TURBQ2(l, 0));
}

// Current and wave bed stress combined by the angle between the current and the waves.
inline void wave_cell(i32 l) {
  neighbour_face_values(l);
  const f32 tc = 0.5f * bed_stress_magnitude(l);
  SEDSTEPAUX(l) = tc;
  const f32 w = CELLFLAGB(l);
  const f32 phi = std::atan2(0.5f * w * (VVEL(LJPLUS(l), 1) + VVEL(l, 1)),
                             0.5f * w * (UVEL(l + 1, 1) + UVEL(l, 1)) + 1e-12f);
  const f32 c = std::cos(phi - WAVEQTY1(l));
  const f32 tw = WAVEPER(l);
  TURBQ2(l, 0) = QQCONST23 * std::sqrt(std::max(0.0f, tc * tc + tw * tw + 2.0f * tc * tw * c));
  const f32 sx = SCRL1(l) + WINDSTRY(l);
  const f32 sy = SCRL2(l) + WINDSTRX(l);
  TURBQ2(l, KC) = 0.5f * QQCONST23 * std::sqrt(sx * sx + sy * sy);
  TURBQ(l, 0) = std::sqrt(TURBQ2(l, 0));
}

// Corner form: a closed face of a cell away from the boundary gets the weight HDMT2TCELL, the
// weights of each pair are normalized to sum 1.
void corner_form() {
  if (!kept->ew.allocated() || kept->ew.ubound(1) != LCDIM) {
    kept->ew.allocate({Dim(LCDIM)});
    kept->ns.allocate({Dim(LCDIM)});
  }
  for (i32 l = 2; l <= LA; ++l) {
    BEDCHG1(l) = 1.0f;
    BEDCHG2(l) = 1.0f;
    BEDCHG3(l) = 1.0f;
    BEDCHG4(l) = 1.0f;
  }
  for (i32 l = 2; l <= LA; ++l) {
    if (BNDCELLMASK(l) != 0) continue;
    if (FACEU(l + 1) < 0.5f) BEDCHG4(l) = HDMT2TCELL(l);
    if (FACEU(l) < 0.5f) BEDCHG3(l) = HDMT2TCELL(l);
    if (FACEV(LJPLUS(l)) < 0.5f) BEDCHG2(l) = HDMT2TCELL(l);
    if (FACEV(l) < 0.5f) BEDCHG1(l) = HDMT2TCELL(l);
  }
  for (i32 l = 2; l <= LA; ++l) {
    // Both faces of a pair closed with a zero closed-face weight: equal weights, not a
    // division by zero.
    if (BEDCHG4(l) + BEDCHG3(l) == 0.0f) BEDCHG4(l) = BEDCHG3(l) = 0.5f;
    if (BEDCHG2(l) + BEDCHG1(l) == 0.0f) BEDCHG2(l) = BEDCHG1(l) = 0.5f;
    kept->ew(l) = 1.0f / (BEDCHG4(l) + BEDCHG3(l));
    kept->ns(l) = 1.0f / (BEDCHG2(l) + BEDCHG1(l));
    BEDCHG4(l) *= kept->ew(l);
    BEDCHG3(l) *= kept->ew(l);
    BEDCHG2(l) *= kept->ns(l);
    BEDCHG1(l) *= kept->ns(l);
  }
  for (i32 l = 2; l <= LA; ++l) {
    neighbour_face_values(l);
    const f32 bx = BCWGTE(l) * BEDCHG4(l) * SCRL4(l) + BCWGTW(l) * BEDCHG3(l) * HDMTACC3(l);
    const f32 by = BCWGTN(l) * BEDCHG2(l) * SCRL3(l) + BCWGTS(l) * BEDCHG1(l) * HDMTACC1(l);
    TURBQ2(l, 0) = QQCONST23 * std::sqrt(bx * bx + by * by);
    TURBQ2(l, KC) = surface_value(l);
    TURBQ(l, 0) = std::sqrt(TURBQ2(l, 0));
  }
}

}  // namespace

void boundary_cell_mask() {
  for (i32 l = 1; l <= LC; ++l) BNDCELLMASK(l) = 0;
  for (i32 l = 2; l <= LA; ++l)
    if (BCWGTE(l) > 1.5f || BCWGTW(l) > 1.5f || BCWGTN(l) > 1.5f || BCWGTS(l) > 1.5f)
      BNDCELLMASK(l) = 1;
}

void previous_level_copies() {
  // A restarted run holds the previous level of the run that wrote its snapshot; copying the
  // new level over it would change the first step (the bottom drag takes the previous face
  // depths).
  const bool keep = started_from_snapshot();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVWORK1(l, k) = 0.0f;
      UVWORK2(l, k) = 0.0f;
      UVWORK3(l, k) = 0.0f;
      UVWORK4(l, k) = 0.0f;
    }
  if (keep) return;
  for (i32 l = 2; l <= LA; ++l) {
    QYEXT1(l) = QYEXT(l);
    QXEXT1(l) = QXEXT(l);
    H1VAUX(l) = UFLOWHD(l);
    H1V(l) = HV(l);
    H1UAUX(l) = VFLOWHD(l);
    H1U(l) = HU(l);
    H1P(l) = HP(l);
    H1PREM(l) = HPREM(l);
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QXLAY1(l, k) = QXLAY(l, k);
      QYLAY1(l, k) = QYLAY(l, k);
      VVEL1(l, k) = VVEL(l, k);
      UVEL1(l, k) = UVEL(l, k);
    }
}

void face_interpolation_startup() {
  for (i32 l = 2; l <= LA; ++l) {
    EXTCOEFA(l) = u_on_v_face(HP, UVEL, l) * UFLOWHD(l);
    EXTCOEFB(l) = v_on_u_face(HP, VVEL, l) * VFLOWHD(l);
    UVELBOT(l) = u_on_v_face(H1P, UVEL1, l) * H1VAUX(l);
    VVELBOT(l) = v_on_u_face(H1P, VVEL1, l) * H1UAUX(l);
  }
}

void face_interpolation() {
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      UVELBOT(l) = EXTCOEFA(l);
      VVELBOT(l) = EXTCOEFB(l);
      EXTCOEFA(l) = u_on_v_face(HP, UVEL, l) * UFLOWHD(l);
      EXTCOEFB(l) = v_on_u_face(HP, VVEL, l) * VFLOWHD(l);
    }
  });
}

void bottom_stress_components(bool startup) {
  if (startup) {
    for (i32 l = 2; l <= LA; ++l) bottom_stress_cell(l);
    return;
  }
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) bottom_stress_cell(l);
  });
}

void slope_stress_ratios() {
  const f32 eps = 1e-12f;
  for (i32 l = 2; l <= LA; ++l) {
    SEDTMPC(l) = eps + (BELV(l - 1) - BELV(l)) * (GRAV * FACEU(l) * HU(l)) * XLENVINV(l);
    SEDTMPB(l) = eps + (BELV(LJMINUS(l)) - BELV(l)) * (GRAV * FACEV(l) * HV(l)) * YLENVINV(l);
  }
  for (i32 l = 2; l <= LA; ++l) {
    SEDTMPB(l) = SEDTMPB(l) > 0.0f ? HDMTACC1(l) / SEDTMPB(l) : 1.0f;
    SEDTMPC(l) = SEDTMPC(l) > 0.0f ? HDMTACC3(l) / SEDTMPC(l) : 1.0f;
  }
}

void turbulence_boundary_values(bool startup) {
  if (ISWAVE < 0) return;
  // The bed shear values of the sediment routines get their start values at a cold start
  // only: a restarted run goes on with those of its own start (the steps do not renew them
  // here, and the time series print them), which the snapshot does not hold.
  const bool bed_start = startup && !started_from_snapshot();
  if (ISWAVE == 0 && CORNEROPT != 0) {
    corner_form();
    if (bed_start)
      for (i32 l = 2; l <= LA; ++l) BEDSTRESS1(l) = BEDSTRESS2(l) = TURBQ2(l, 0) / QQCONST23;
    return;
  }
  if (startup) {
    for (i32 l = 2; l <= LA; ++l) {
      if (ISWAVE == 0) {
        plain_cell(l);
        if (bed_start) BEDSTRESS2(l) = TURBQ2(l, 0) / QQCONST23;
      } else {
        wave_cell(l);
        if (bed_start) BEDSTRESS1(l) = BEDSTRESS2(l) = TURBQ2(l, 0) / QQCONST23;
      }
    }
    return;
  }
  if (ISWAVE == 0) {
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) plain_cell(l);
    });
  } else {
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        if (WAVEMASK(l))
          wave_cell(l);
        else
          plain_cell(l);
      }
    });
  }
}

// Each level moves on by whole rows of a block, in the order of the element copies: the
// previous level out of the way first, then the new one over it. The arrays are distinct, so
// every value copied is the one an element-by-element copy would take.
void rotate_time_levels() {
  parallel_region_if(team_pays(static_cast<long>(LA - 1) * KC), [] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 k = 1; k <= KC; ++k) {
        copy_row(QZTRAN, WVEL1, b, k);
        copy_row(WVEL1, WVEL, b, k);
        copy_row(QYLAYFACE, VVEL1, b, k);
        copy_row(VVEL1, VVEL, b, k);
        copy_row(QXLAYFACE, UVEL1, b, k);
        copy_row(UVEL1, UVEL, b, k);
        copy_row(QYTRAN, QYLAY1, b, k);
        copy_row(QYLAY1, QYLAY, b, k);
        copy_row(QXTRAN, QXLAY1, b, k);
        copy_row(QXLAY1, QXLAY, b, k);
      }
    });
  });
}

void single_layer_velocities() {
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      QXLAY(l, 1) = QXEXT(l);
      UVEL(l, 1) = QXEXT(l) * VFLOWHD(l) * FACEFACU(l);
      QYLAY(l, 1) = QYEXT(l);
      VVEL(l, 1) = QYEXT(l) * UFLOWHD(l) * FACEFACV(l);
      WVEL(l, 1) = 0.0f;
    }
  });
}

// The depth handed over is HP as it stands: the external mode has already booked the step's
// subgrid-channel exchange into HP, so it is not added a second time here.
void wq_handover_fields() {
  parallel_region_if(team_pays(static_cast<long>(LA - 1) * KC), [] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        DEPTHAVGK(l, 0) = 0.0f;
        HWQSTEP(l) = HP(l);
      }
      for (i32 k = 1; k <= KC; ++k) {
        copy_row(UVEL2, QXTRAN, b, k);
        copy_row(VVEL2, QYTRAN, b, k);
        copy_row(SFTAUX2, QXLAYFACE, b, k);
        copy_row(SFTAUX1, QYLAYFACE, b, k);
        copy_row(DEPTHAVGK, QZTRAN, b, k);
      }
    });
  });
}

void wq_handover_done() {
  for (i32 l = 2; l <= LA; ++l) HWQSTEP0(l) = HWQSTEP(l);
}

}  // namespace kova
