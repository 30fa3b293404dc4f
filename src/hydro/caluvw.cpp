// CALUVW: internal mode of the step. Distributes the new depth-integrated face flows of the
// external mode over the layers by an implicit vertical solve of the interface shears with a
// linearised bottom stress, giving the layer flows [m3/s per unit depth fraction] and layer
// velocities [m/s]; then from continuity the vertical velocity between layers, the time-averaged
// transport flows and the depth that matches them, and the running Courant maxima and
// Courant-step diagnostics. Runs right after the external mode.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "common/select.hpp"
#include "grid/neighbour_runs.hpp"
#include "hydro/hydro.hpp"
#include "hydro/one_layer.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

template <class F>
void each_block(F&& body) {
  blocks_static(NDOMAIN, DOMAINSIZE, LA, body);
}

// Bottom-friction coefficients [m/s] of the U and V faces, linearised about the bottom-layer
// speed (geometric mean of the two levels on two-level steps).
void friction_coefficients(const CellBlock& b, i32 ntl) {
  const i32 l0 = b.first, l1 = b.last;
  auto su0 = [](i32 l) { return std::sqrt(UVEL1(l, 1) * UVEL1(l, 1) + VVELBOT(l) * VVELBOT(l)); };
  auto sv0 = [](i32 l) { return std::sqrt(VVEL1(l, 1) * VVEL1(l, 1) + UVELBOT(l) * UVELBOT(l)); };
  auto su1 = [](i32 l) { return std::sqrt(UVEL(l, 1) * UVEL(l, 1) + EXTCOEFB(l) * EXTCOEFB(l)); };
  auto sv1 = [](i32 l) { return std::sqrt(VVEL(l, 1) * VVEL(l, 1) + EXTCOEFA(l) * EXTCOEFA(l)); };
  if (ntl == 3) {
    for (i32 l = l0; l <= l1; ++l) {
      OBCELEVB(l) = VVISCBKC / H1U(l) + BOTROUGHY(l) * su0(l);
      OBCELEVA(l) = VVISCBKC / H1V(l) + BOTROUGHX(l) * sv0(l);
    }
  } else if (VVISCBKC >= 1e-5f) {
    for (i32 l = l0; l <= l1; ++l) {
      OBCELEVB(l) =
          VVISCBKC / std::sqrt(H1U(l) * HU(l)) + BOTROUGHY(l) * std::sqrt(su0(l) * su1(l));
      OBCELEVA(l) =
          VVISCBKC / std::sqrt(H1V(l) * HV(l)) + BOTROUGHX(l) * std::sqrt(sv0(l) * sv1(l));
    }
  } else {
    for (i32 l = l0; l <= l1; ++l) {
      OBCELEVB(l) = BOTROUGHY(l) * std::sqrt(su0(l) * su1(l));
      OBCELEVA(l) = BOTROUGHX(l) * std::sqrt(sv0(l) * sv1(l));
    }
  }
}

// The tridiagonal systems of the interface shears of every face, solved for the explicit
// right-hand side (in WTEMP, DZAUXLK) and for a unit change of the bottom velocity (in QQADVX,
// QQADVY) with one elimination; the bottom stress couples the two; the result is the shear of
// every interior interface as a difference of flows per unit width.
void solve_shears(const CellBlock& b, f32 rate, f32 c5, f32 c2, f32 c6) {
  const i32 l0 = b.first, l1 = b.last;
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    const f32 bu = 1.0f / (c5 * HU(l) * UVINTF2(l, 1) + 1.0f);
    QQWORK1(l, 1) = c2 * bu;
    WTEMP(l, 1) = (WTEMP(l, 1) - c6 * OBCELEVB(l) * UEXT(l) * VFLOWHD(l)) * bu;
    QQADVX(l, 1) = bu;
    const f32 bv = 1.0f / (c5 * HV(l) * UVINTF1(l, 1) + 1.0f);
    QQWORK4(l, 1) = c2 * bv;
    DZAUXLK(l, 1) = (DZAUXLK(l, 1) - c6 * OBCELEVA(l) * VEXT(l) * UFLOWHD(l)) * bv;
    QQADVY(l, 1) = bv;
  }
  for (i32 k = 2; k <= KS; ++k) {
    const f32 a = LAYERW6(k), c = LAYERW2(k), c5k = LAYERW5(k) * rate;
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      const f32 bu = 1.0f / ((HU(l) * c5k * UVINTF2(l, k) + 1.0f) - QQWORK1(l, k - 1) * a);
      QQWORK1(l, k) = c * bu;
      WTEMP(l, k) = (WTEMP(l, k) - WTEMP(l, k - 1) * a) * bu;
      QQADVX(l, k) = -(QQADVX(l, k - 1) * a * bu);
      const f32 bv = 1.0f / ((HV(l) * c5k * UVINTF1(l, k) + 1.0f) - QQWORK4(l, k - 1) * a);
      QQWORK4(l, k) = c * bv;
      DZAUXLK(l, k) = (DZAUXLK(l, k) - DZAUXLK(l, k - 1) * a) * bv;
      QQADVY(l, k) = -(QQADVY(l, k - 1) * a * bv);
    }
  }
  for (i32 k = KS - 1; k >= 1; --k) {
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      WTEMP(l, k) -= WTEMP(l, k + 1) * QQWORK1(l, k);
      QQADVX(l, k) -= QQWORK1(l, k) * QQADVX(l, k + 1);
      DZAUXLK(l, k) -= DZAUXLK(l, k + 1) * QQWORK4(l, k);
      QQADVY(l, k) -= QQWORK4(l, k) * QQADVY(l, k + 1);
    }
  }
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    UBOTSUM(l) = 0.0f;
    UBOTDEN(l) = 1.0f;
    VBOTSUM(l) = 0.0f;
    VBOTDEN(l) = 1.0f;
  }
  for (i32 k = 1; k <= KS; ++k) {
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      const f32 wu = OBCELEVB(l) * LAYERW4(k) * UVINTF2(l, k);
      const f32 wv = OBCELEVA(l) * LAYERW4(k) * UVINTF1(l, k);
      UBOTSUM(l) += WTEMP(l, k) * wu;
      VBOTSUM(l) += DZAUXLK(l, k) * wv;
      UBOTDEN(l) += wu * QQADVX(l, k);
      VBOTDEN(l) += wv * QQADVY(l, k);
    }
  }
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    UBOTSUM(l) = UBOTSUM(l) / UBOTDEN(l);
    VBOTSUM(l) = VBOTSUM(l) / VBOTDEN(l);
  }
  for (i32 k = 1; k <= KS; ++k) {
    const f32 dz = DZVARA(k);
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      WTEMP(l, k) = dz * HU(l) * UVINTF2(l, k) * (WTEMP(l, k) - UBOTSUM(l) * QQADVX(l, k));
      DZAUXLK(l, k) = dz * HV(l) * UVINTF1(l, k) * (DZAUXLK(l, k) - VBOTSUM(l) * QQADVY(l, k));
    }
  }
}

// Layer flows and velocities from the depth-integrated flow per unit width and the shears,
// top layer first; closed faces carry nothing.
void layer_flows(const CellBlock& b) {
  const i32 l0 = b.first, l1 = b.last;
  for (i32 k = 1; k <= KS; ++k)
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      UEXT(l) += LAYERW9(k) * WTEMP(l, k);
      VEXT(l) += LAYERW9(k) * DZAUXLK(l, k);
    }
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    QXLAY(l, KC) = UEXT(l) * FACEU(l);
    QYLAY(l, KC) = VEXT(l) * FACEV(l);
  }
  for (i32 k = KS; k >= 1; --k)
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      QXLAY(l, k) = QXLAY(l, k + 1) - WTEMP(l, k) * FACEU(l);
      QYLAY(l, k) = QYLAY(l, k + 1) - DZAUXLK(l, k) * FACEV(l);
    }
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      VVEL(l, k) = QYLAY(l, k) * UFLOWHD(l);
      UVEL(l, k) = QXLAY(l, k) * VFLOWHD(l);
      QYLAY(l, k) = QYLAY(l, k) * XLENV(l);
      QXLAY(l, k) = QXLAY(l, k) * YLENU(l);
    }
}

// The layer flows are shifted, all layers alike, so that their depth sum is the external-mode
// flow: each layer loses the mismatch itself (the sum of the fractions is 1).
void match_external_flows(const CellBlock& b) {
  const i32 l0 = b.first, l1 = b.last;
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    SCRL4(l) = 0.0f;
    SCRL3(l) = 0.0f;
  }
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dz = LAYERFRAC(k);
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      SCRL4(l) += QXLAY(l, k) * dz;
      SCRL3(l) += QYLAY(l, k) * dz;
    }
  }
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    SCRL4(l) -= QXEXT(l);
    SCRL3(l) -= QYEXT(l);
  }
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      QXLAY(l, k) -= SCRL4(l);
      QYLAY(l, k) -= SCRL3(l);
    }
}

// Flows per unit width and layer velocities rebuilt from the matched layer flows.
void rebuild_velocities(const CellBlock& b) {
  const i32 l0 = b.first, l1 = b.last;
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    UEXT(l) = 0.0f;
    VEXT(l) = 0.0f;
  }
  for (i32 k = 1; k <= KC; ++k) {
    const f32 dz = LAYERFRAC(k);
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      UEXT(l) += QXLAY(l, k) * dz;
      VEXT(l) += QYLAY(l, k) * dz;
      VVEL(l, k) = QYLAY(l, k) * UFLOWHD(l) * FACEFACV(l);
      UVEL(l, k) = QXLAY(l, k) * VFLOWHD(l) * FACEFACU(l);
    }
  }
#pragma omp simd
  for (i32 l = l0; l <= l1; ++l) {
    UEXT(l) = UEXT(l) * FACEFACU(l);
    VEXT(l) = VEXT(l) * FACEFACV(l);
  }
}

// Vertical velocity through the interior interfaces from the continuity of each layer: the net
// outflow of the layer beyond its share of the column's, at the two levels, and the layer's
// share of the sources.
void vertical_velocity(const CellBlock& b, i32 ntl) {
  if (ntl != 2 && ntl != 3) return;
  const FArray<f32, 2>& qxo = ntl == 2 ? QXLAY1 : QXTRAN;
  const FArray<f32, 2>& qyo = ntl == 2 ? QYLAY1 : QYTRAN;
  const FArray<f32, 1>& qxeo = ntl == 2 ? QXEXT1 : QXEXTAUX;
  const FArray<f32, 1>& qyeo = ntl == 2 ? QYEXT1 : QYEXTAUX;
  // The two levels weighted as the external step weighted them.
  const bool trapezoid = ntl != 2 || EXTWEIGHT == 0.5f;
  const f32 w1 = EXTWEIGHT, w0 = 1.0f - EXTWEIGHT;
  neighbour_runs(b.first, b.last, [&](const auto& r) {
    for (i32 k = 1; k <= KS; ++k) {
      const f32 dz = LAYERFRAC(k);
#pragma omp simd
      for (i32 l = r.first; l <= r.last; ++l) {
        const i32 ln = r.north(l);
        const f32 dnew = QXLAY(l + 1, k) - QXLAY(l, k) + QYLAY(ln, k) - QYLAY(l, k) -
                         (QXEXT(l + 1) - QXEXT(l) + QYEXT(ln) - QYEXT(l));
        const f32 dold = qxo(l + 1, k) - qxo(l, k) + qyo(ln, k) - qyo(l, k) -
                         (qxeo(l + 1) - qxeo(l) + qyeo(ln) - qyeo(l));
        const f32 d = keep_if(trapezoid, 0.5f * dz * CELLAREAINV(l) * (dnew + dold),
                              dz * CELLAREAINV(l) * (w1 * dnew + w0 * dold));
        WVEL(l, k) = WVEL(l, k - 1) - d + (QSUMLK(l, k) - dz * QSUMCELL(l)) * CELLAREAINV(l);
      }
    }
  });
}

// On the inner face of every concentration open-boundary cell the layer profile of the next
// interior face, shifted by the difference of the two external-mode flows.
void boundary_face_profiles() {
  for (i32 k = 1; k <= KC; ++k) {
    for (const ConcSide& cs : conc_sides()) {
      const Side side = cs.side;
      const bool v = is_v_side(side);
      FArray<f32, 2>& qlay = v ? QYLAY : QXLAY;
      FArray<f32, 2>& vel = v ? VVEL : UVEL;
      const FArray<f32, 1>& qext = v ? QYEXT : QXEXT;
      const FArray<f32, 1>& hinv = v ? UFLOWHD : VFLOWHD;
      const FArray<f32, 1>& winv = v ? FACEFACV : FACEFACU;
      for (i32 m = 1; m <= cs.count; ++m) {
        // f: the inner face of the boundary cell; g: the next face inwards.
        const SideInner in = inner_of(side, cs.cell(m));
        const i32 f = in.face;
        if (f == LC) {
          qlay(LC, k) = 0.0f;
          vel(LC, k) = 0.0f;
          continue;
        }
        const i32 g = inner_of(side, in.cell).face;
        qlay(f, k) = qlay(g, k) - qext(g) + qext(f);
        vel(f, k) = qlay(f, k) * hinv(f) * winv(f);
      }
    }
  }
}

// Time-averaged transport fields. With negative wetting and drying a face or interface that
// touches a dry cell carries nothing; each cell decides its own west and south faces from both
// cells of the face, so that no two threads write one entry.
void transport_fields(const CellBlock& b, i32 ntl) {
  const i32 l0 = b.first, l1 = b.last;
  if (ntl == 2) {
    // A water cell that is dry; the dummy cells are neither.
    const bool wetdry = WETDRYNEG != 0;
    auto dry = [&](i32 c) { return wetdry && c >= 2 && c <= LA && !CELLWET(c); };
    // The transport flows of the step weight the two levels as the external step did.
    const f32 w1 = EXTWEIGHT, w0 = 1.0f - EXTWEIGHT;
    const bool trapezoid = EXTWEIGHT == 0.5f;
    auto mean = [=](f32 now, f32 before) {
      return keep_if(trapezoid, 0.5f * (now + before), w1 * now + w0 * before);
    };
    // One layer carries the external flows of the two levels themselves, the flows its depth was
    // formed from (hydro/one_layer.hpp).
    const bool one = KC == 1;
    auto qx = [&](i32 l, i32 k) { return one ? QXEXT(l) : QXLAY(l, k); };
    auto qx1 = [&](i32 l, i32 k) { return one ? QXEXT1(l) : QXLAY1(l, k); };
    auto qy = [&](i32 l, i32 k) { return one ? QYEXT(l) : QYLAY(l, k); };
    auto qy1 = [&](i32 l, i32 k) { return one ? QYEXT1(l) : QYLAY1(l, k); };
    // Without wetting and drying every face is open: the same values without the tests.
    if (!wetdry) {
      for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
        for (i32 l = l0; l <= l1; ++l) {
          QXTRAN(l, k) = mean(qx(l, k), qx1(l, k));
          QYTRAN(l, k) = mean(qy(l, k), qy1(l, k));
          QXLAYFACE(l, k) = 0.5f * (UVEL(l, k) + UVEL1(l, k));
          QYLAYFACE(l, k) = 0.5f * (VVEL(l, k) + VVEL1(l, k));
          QZTRAN(l, k) = WVEL(l, k);
        }
    } else {
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = l0; l <= l1; ++l) {
          const bool wet = !dry(l);
          const bool west = wet && !dry(l - 1);
          const bool south = wet && !dry(LJMINUS(l));
          QXTRAN(l, k) = west ? mean(qx(l, k), qx1(l, k)) : 0.0f;
          QYTRAN(l, k) = south ? mean(qy(l, k), qy1(l, k)) : 0.0f;
          QXLAYFACE(l, k) = west ? 0.5f * (UVEL(l, k) + UVEL1(l, k)) : 0.0f;
          QYLAYFACE(l, k) = south ? 0.5f * (VVEL(l, k) + VVEL1(l, k)) : 0.0f;
          // WVEL already balances the layers against the mean of the two levels' flows, the
          // flows QXTRAN and QYTRAN carry: averaging it once more with WVEL1 would break the
          // volume balance of every layer.
          QZTRAN(l, k) = wet ? WVEL(l, k) : 0.0f;
        }
    }
  } else {
    // A leapfrog step carries the constituents from level n-1 to n+1 while the baroclinic
    // force of its momentum takes the buoyancy of level n. Carried by the mean of the n-1 and
    // n+1 layer flows, the buoyancy answered the force half a step late on one side and half a
    // step early on the other: the computational mode of the internal waves then grows by
    // about 1 + w dt a step (w the wave's frequency), which on a stratified coast at 300 s a
    // correction pass every 8 steps cannot hold. So the layers carry the flows of level n about
    // their depth mean, and the depth mean of the elevation step, the mean of the n-1 and n+1
    // external flows, that sets the new depth; the vertical flow balances each layer against
    // them, so a uniform field stays uniform.
    //
    // A cell at or below the dry depth at level n-1 or n+1 holds a film that the shear of level
    // n, the flows of a deeper level between the two, would overdraw: the dry test lets a closed
    // cell give its depth-mean share, and a layer that gave the level-n shear on top of it lost
    // many times what it held (Courant numbers of 10 to 60 in a layer of a few mm), which the
    // sediment, toxic and water-quality steps then met as values far below 0 or far above any in
    // the water. So every layer of a face of such a cell carries the face's depth-mean flow, and
    // the vertical flows of both its cells balance the layers against that.
    const bool drying = WETDRY > 0 && KC > 1;
    const auto film = [&](i32 c) {
      return drying && c >= 2 && c <= LA && (HP(c) <= HDRYMIN || H2P(c) <= HDRYMIN);
    };
    // The level-n layer flow of the west face of cell l in layer k, and of its south face.
    const auto qxn = [&](i32 l, i32 k) {
      return film(l) || film(l - 1) ? QXEXT1(l) : QXLAY1(l, k);
    };
    const auto qyn = [&](i32 l, i32 k) {
      return film(l) || film(LJMINUS(l)) ? QYEXT1(l) : QYLAY1(l, k);
    };
    for (i32 k = 1; k <= KC; ++k) {
      const f32 dz = LAYERFRAC(k);
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ln = LJPLUS(l);
        if (KC == 1) {
          // One layer carries the mean of the external flows of levels n+1 and n-1, the flows its
          // depth was formed from (hydro/one_layer.hpp).
          QXTRAN(l, k) = leapfrog_transport_flow(QXEXT(l), QXEXTAUX(l));
          QYTRAN(l, k) = leapfrog_transport_flow(QYEXT(l), QYEXTAUX(l));
        } else {
          QXTRAN(l, k) = qxn(l, k) + (0.5f * (QXEXT(l) + QXEXTAUX(l)) - QXEXT1(l));
          QYTRAN(l, k) = qyn(l, k) + (0.5f * (QYEXT(l) + QYEXTAUX(l)) - QYEXT1(l));
        }
        QXLAYFACE(l, k) = 0.5f * (UVEL(l, k) + QXLAYFACE(l, k));
        QYLAYFACE(l, k) = 0.5f * (VVEL(l, k) + QYLAYFACE(l, k));
        if (k == KC) {
          QZTRAN(l, k) = WVEL(l, k);
          continue;
        }
        const f32 d = qxn(l + 1, k) - qxn(l, k) + qyn(ln, k) - qyn(l, k) -
                      (QXEXT1(l + 1) - QXEXT1(l) + QYEXT1(ln) - QYEXT1(l));
        const f32 below = k == 1 ? 0.0f : QZTRAN(l, k - 1);
        QZTRAN(l, k) =
            below - dz * CELLAREAINV(l) * d + (QSUMLK(l, k) - dz * QSUMCELL(l)) * CELLAREAINV(l);
      }
    }
    // Nothing crosses the interfaces of an open-boundary cell, as for WVEL.
    for (i32 i = 1; i <= NOPENBC; ++i) {
      const i32 l = LTRANMASK(i);
      if (l < l0 || l > l1) continue;
      for (i32 k = 1; k <= KS; ++k) QZTRAN(l, k) = 0.0f;
    }
  }
  if (WAVESXYOPT > 0) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = l0; l <= l1; ++l) {
        QXTRAN(l, k) += YLENU(l) * VVELLPF(l, k);
        QYTRAN(l, k) += XLENV(l) * UVELLPF(l, k);
        QXLAYFACE(l, k) += VVELLPF(l, k) / HINITU(l);
        QYLAYFACE(l, k) += UVELLPF(l, k) / HINITV(l);
        QZTRAN(l, k) += UVWAVG(l, k);
      }
  }
}

// The volume the faces and sources bring each cell per second, summed over the layers in
// double precision as the transport sums it (transport/water_column.hpp).
void column_inflows(const CellBlock& b) {
  const i32 l0 = b.first, l1 = b.last;
  const double fsum = layer_fraction_sum();
  for (i32 l = l0; l <= l1; ++l) COLINFLOW(l) = 0.0;
  for (i32 k = 1; k <= KC; ++k) {
    const double share = layer_share(k, fsum);
#pragma omp simd
    for (i32 l = l0; l <= l1; ++l) {
      const i32 ln = LJPLUS(l);
      COLINFLOW(l) += layer_volume_inflow(
          QSUMLK(l, k), share,
          face_inflow(QXTRAN(l, k), QXTRAN(l + 1, k), QYTRAN(l, k), QYTRAN(ln, k)));
    }
  }
}

// Depth that matches the averaged transports and the sources: the old depth with its remainder
// plus the step's inflow over the area, in double precision, the new depth rounded into HP and
// the rest kept in HPREM. The transport finds its flows carry exactly this change, and the water
// keeps its volume however many steps add to it. Inactive cells take the depth of their
// surface potential. The reciprocal is guarded against a zero depth.
void continuity_depth(const CellBlock& b, i32 ntl) {
  const FArray<f32, 1>& h0 = ntl == 2 ? H1P : H2P;
  const FArray<f64, 1>& h0rem = ntl == 2 ? H1PREM : H2PREM;
  const double dt = DTSTEP;
  for (i32 l = b.first; l <= b.last; ++l) {
    if (CELLSWITCH(l) != 0.0f) {
      const double ainv = 1.0 / static_cast<double>(CELLAREA(l));
      const double v = (static_cast<double>(h0(l)) + h0rem(l)) + dt * (COLINFLOW(l) * ainv);
      store_set_signed(HP(l), HPREM(l), v);
    } else {
      HP(l) = GRAVINV * P(l) - BELV(l);
      HPREM(l) = 0.0;
    }
    HPAUX(l) = 1.0f / std::max(HP(l), 1e-6f);
  }
}

// Volume exchange of the subgrid-channel links over the step, in link order, added to the
// depths with their remainders.
void channel_exchange() {
  for (i32 nc = 1; nc <= NCHANCON; ++nc) {
    const i32 type = CHANTYPE(nc);
    if (type != 1 && type != 2) continue;
    const f32 qnew = type == 1 ? CHANFLOWB(nc) : CHANFLOWA(nc);
    const f32 qold = type == 1 ? CHANPARB(nc) : CHANPARA(nc);
    const f32 q = (PUVPAR2 * qnew + (1.0f - PUVPAR2) * qold) * DTSTEP;
    const i32 a = CHANLCHAN2(nc);
    const i32 b = type == 1 ? CHANLCHAN(nc) : CHANLHOST(nc);
    store_add_signed(HP(a), HPREM(a), static_cast<double>(q) / static_cast<double>(CELLAREA(a)));
    store_add_signed(HP(b), HPREM(b), -static_cast<double>(q) / static_cast<double>(CELLAREA(b)));
    HPAUX(a) = 1.0f / std::max(HP(a), 1e-6f);
    HPAUX(b) = 1.0f / std::max(HP(b), 1e-6f);
  }
}

// Running maxima of the U, V, vertical and Coriolis-curvature Courant numbers; each entry is
// its own, so the blocks may run in any order.
void courant_maxima(const CellBlock& b) {
  const f32 dt = DTSTEP;
  for (i32 k = 1; k <= KC; ++k)
#pragma omp simd
    for (i32 l = b.first; l <= b.last; ++l) {
      UVWORK3(l, k) = std::max(UVWORK3(l, k), std::fabs(XLENVINV(l) * UVEL(l, k)) * dt);
      UVWORK2(l, k) = std::max(UVWORK2(l, k), std::fabs(YLENVINV(l) * VVEL(l, k)) * dt);
      UVWORK1(l, k) = std::max(UVWORK1(l, k), std::fabs(DZINTFB(k) * HPAUX(l) * WVEL(l, k)) * dt);
      UVWORK4(l, k) =
          std::max(UVWORK4(l, k), std::fabs(FXYWORK(l, k) * CELLAREAINV(l) * HPAUX(l)) * dt);
    }
}

// Smallest stable step estimate of cell l in layer k [s].
f32 stable_step(i32 l, i32 k) {
  const i32 ln = LJPLUS(l);
  const f32 rx = std::max(std::fabs(XLENVINV(l) * QXLAYFACE(l, k)),
                          std::fabs(XLENVINV(l + 1) * QXLAYFACE(l + 1, k)));
  const f32 ry = std::max(std::fabs(YLENVINV(l) * QYLAYFACE(l, k)),
                          std::fabs(YLENVINV(ln) * QYLAYFACE(ln, k)));
  f32 w;
  const f32 h = HPAUX(l) * DZINTF(k);
  if (k == 1)
    w = std::fabs(HPAUX(l) * DZINTF(1) * QZTRAN(l, 1));
  else if (k == KC)
    w = std::fabs(h * QZTRAN(l, KC - 1));
  else
    w = std::max(std::fabs(h * QZTRAN(l, k - 1)), std::fabs(h * QZTRAN(l, k)));
  return 0.5f / (rx + ry + w + 1e-12f);
}

// CFL.OUT: the smallest stable step of the step and the cell that sets it; CFLMP.OUT at the
// last step: how often each cell set it.
void courant_diagnostics() {
  TextOut cfl;
  cfl.open_or_stop(out_path("CFL.OUT"), FileMode::Append);
  if (CFLOPT2 > 0 && N == 1) {
    remove_if_exists(out_path("CFLMP.OUT"));
    for (i32 l = 1; l <= LC; ++l) CFLCOUNT(l) = 0;
  }
  f32 tmin = 1e18f;
  i32 ib = 0, jb = 0, kb = 0;
  auto scan = [&](i32 k) {
    for (i32 l = 2; l <= LA; ++l) {
      const f32 t = stable_step(l, k);
      if (t < tmin) {
        tmin = t;
        ib = IL(l);
        jb = JL(l);
        kb = k;
      }
    }
  };
  scan(1);
  if (KC > 1) scan(KC);
  for (i32 k = 2; k <= KC - 1; ++k) scan(k);
  if (CFLOPT == 1) {
    cfl.write(Fmt("(A,E10.2,A,I8,3I5)")
              << " MAX TIME STEP =" << tmin << " SEC FOR N,I,J,K =" << N << ib << jb << kb);
  } else if (N % CFLOPT == 0) {
    cfl.write(Fmt("(I4)") << static_cast<i64>(std::round(static_cast<f64>(tmin))));
  }
  if (CFLOPT2 > 0) {
    CFLCOUNT(LIJ(ib, jb)) += 1;
    if (N == NSTEPTOTAL) {
      TextOut mp;
      mp.open_or_stop(out_path("CFLMP.OUT"), FileMode::Create);
      const f32 inv = 1.0f / static_cast<f32>(NSTEPTOTAL);
      for (i32 l = 2; l <= LA; ++l)
        mp.write(Fmt("(2I5,I12,E10.2)")
                 << IL(l) << JL(l) << CFLCOUNT(l) << static_cast<f32>(CFLCOUNT(l)) * inv);
    }
  }
}

}  // namespace

void CALUVW(const i32& ntimelevel, const i32& /*twolevel*/) {
  const i32 ntl = ntimelevel;
  if (DYNSTEP_FLAG != 0)
    DTSTEP = DTDYN;
  else
    DTSTEP = ntl == 2 ? DT : DTTWICE;
  DTSTEPINV = 1.0f / DTSTEP;
  const bool layered = KC > 1;
  // The semi-implicit momentum step hands over right-hand sides that hold the old shear over half
  // the step with the explicit half of the stresses: its shear equations are centred in time, so
  // the time term of their matrix is 2 / step too. With 1 / step the old shear would come back
  // doubled where the viscosity is small, and a stratified run blows up within a few steps.
  const f32 rate = TIMELOOPOPT == 2 && ntl == 2 ? 2.0f * DTSTEPINV : DTSTEPINV;
  const f32 c5 = layered ? LAYERW5(1) * rate : 0.0f;
  const f32 c2 = layered ? LAYERW2(1) : 0.0f;
  const f32 c6 = layered ? LAYERW6(1) : 0.0f;
  const bool courant = QVARRAYOPT == 1 || NEGDEPOPT > 0;
  // The depth sums of the dummy cell stand for the missing east and north faces: nothing flows
  // there, whatever another user of the scratch arrays left.
  SCRL3(LC) = 0.0f;
  SCRL4(LC) = 0.0f;

  // The friction, the shear solve and the three passes over the layer flows read and write
  // only the cell's own column: they run one after the other over runs of cells whose fields
  // (about 14 of the layers) stay in the cache, with one barrier at the end.
  const i32 run_cells = cache_run_cells(14, KC);
  parallel_region([&] {
    if (layered) {
      each_block([&](const CellBlock& b) {
        cache_runs(b, run_cells, [&](const CellBlock& r) {
          friction_coefficients(r, ntl);
          solve_shears(r, rate, c5, c2, c6);
          layer_flows(r);
          match_external_flows(r);
          rebuild_velocities(r);
        });
      });
    }
    // The vertical velocity follows the copied profiles of the concentration open-boundary
    // faces: from the flows before the copy, the layers of the cells on both sides of such a
    // face would not balance their volumes, and the transport would not keep a uniform field
    // uniform there.
    single_section([&] { boundary_face_profiles(); });
    if (layered) {
      each_block([&](const CellBlock& b) { vertical_velocity(b, ntl); });
      single_section([&] {
        for (i32 i = 1; i <= NOPENBC; ++i) {
          const i32 l = LTRANMASK(i);
          for (i32 k = 1; k <= KS; ++k) WVEL(l, k) = 0.0f;
        }
      });
    }
    each_block([&](const CellBlock& b) { transport_fields(b, ntl); });
    // With one layer the external step has set the depth from these flows already.
    if (layered) {
      each_block([&](const CellBlock& b) {
        column_inflows(b);
        continuity_depth(b, ntl);
      });
      if (NCHANCON > 0) single_section([&] { channel_exchange(); });
    }
    if (courant) each_block([&](const CellBlock& b) { courant_maxima(b); });
  });

  if (layered && NONHYDOPT > 0) CALPNHS();
  if (CFLOPT > 0 && ntl == 3 && IDEBUG) courant_diagnostics();
}

}  // namespace kova
