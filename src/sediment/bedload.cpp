// Bed load of one sand class: the transport rate at every wet cell centre from the stress on
// the sand bed [g/m/s], its mass rates through the cell faces along the near-bed flow and
// through the bed-load boundary connections [g/s], the limit of each cell's outflow to the
// sand of its top layer, and the net bed-load loss of every cell [g/m2/s]. Called by the
// sand step once per class between its settling and its bed exchange.
#include <cmath>

#include "common/blocks.hpp"
#include "common/sediment_formulas.hpp"
#include "sediment/sand_steps.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

f32 FSBDLD(f32 dgrain, f32 gdgrain, f32 dmean, f32 hwater, f32 expos, f32 hiding, f32 tcrit,
           f32 coef, i32 iopt) {
  switch (iopt) {
    case 0:
      return coef;
    case 1:
      return 0.053f * std::pow(1.0f / (std::sqrt(gdgrain) * dgrain * 1e6f), 0.2f) /
             std::pow(tcrit, 2.1f);
    case 2:
      return 2.0367f * std::pow(hwater / dmean, 0.33333f) * std::pow(expos / hiding, 1.125f);
    case 3:
      return 0.0053f / std::pow(0.03f * std::pow(hiding / expos, 0.6f), 2.2f);
    default:
      return 0.0f;
  }
}

namespace {

bool real_cell(i32 l) { return l >= 2 && l <= LA; }
bool wet(i32 l) { return real_cell(l) && CELLWET(l); }
// A cell that takes part in the bed load: wet, and no open-boundary cell. An open-boundary cell
// lies outside the books of the domain (its water and bed are the boundary's), so it neither
// sends bed load nor takes it: sand that reached its bed would leave the domain unbooked.
bool moves(i32 l) { return wet(l) && CELLSWITCH(l) != 0.0f; }

// An excess term to a power. A negative excess has no real fractional power: such a cell
// moves nothing (ok false); integer powers of a negative excess are taken as they come.
f32 excess_power(f32 base, f32 e, bool& ok) {
  if (base < 0.0f && std::floor(e) != e) {
    ok = false;
    return 0.0f;
  }
  return std::pow(base, e);
}

// Cell-centre rate of class nx (global index ns) at wet cell l [g/m/s].
f32 centre_rate(i32 l, i32 nx, i32 ns) {
  const i32 k = KBT(l);
  const f32 shld = BEDSTRESS1(l) / CLASSGPD;
  const f32 unitq = std::sqrt(CLASSGPD) * CLASSDIAM / CLASSDENSINV;
  const f32 armf = (BEDLOADPAR2 - 1.0f) * (1.0f - std::exp(-BEDLOADPAR1 * BEDLAYH(l, k))) + 1.0f;
  const bool armour = BEDLDFORM == 2;
  auto base = [&] {
    const f32 f = FSEDMODE(SEDKCLS(l, 0, ns), SNDCELLAUX(l), BEDUSTAR1(l), SNDCLASPA(nx),
                           SNDC42V8(nx), SNDC42V9(nx), 1);
    SNDBLFRAC(l) = f;
    return f * BEDVOLFRAC(l, k, ns) * unitq;
  };
  bool ok = true;
  f32 q = 0.0f;
  bool set = false;
  switch (SNDC42V2(ns)) {
    case 0: {
      f32 tcr = SNDCLASSP1(ns);
      if (armour) tcr *= armf;
      if (BLCARD8(nx) > 0.0f) {
        const f32 b0 = base();
        if (shld > tcr) {
          const f32 a = BLCARD2(nx) > 0.0f
                            ? excess_power(BLCARD4(nx) * shld - BLCARD5(nx) * tcr, BLCARD2(nx), ok)
                            : 1.0f;
          const f32 b =
              BLCARD3(nx) > 0.0f
                  ? excess_power(BLCARD6(nx) * std::sqrt(shld) - BLCARD7(nx) * std::sqrt(tcr),
                                 BLCARD3(nx), ok)
                  : 1.0f;
          q = b0 * BLCARD8(nx) * a * b;
          set = true;
        }
      }
      break;
    }
    case 1: {
      f32 tcrf = SNDCLASSP1(ns);
      if (armour) tcrf *= armf;
      const f32 d50 = BEDLAYA(l, k);
      f32 tcr = SNDCLASSP1(ns);
      if (ISNDAL == 1) {
        const f32 lg = std::log10(19.0f * CLASSDIAM / d50);
        tcr = 1.66667f / (lg * lg) * SHIELDSD50(l);
      }
      if (armour) tcr *= armf;
      f32 phi = FSBDLD(CLASSDIAM, CLASSGPD, d50, HP(l), SNDEXPOSURE(l, nx), SNDHIDING(l, nx), tcrf,
                       BLCARD8(nx), 1);
      if (ISNDAL == 1) phi *= std::pow(CLASSDIAM / d50, 0.3f);
      const f32 b0 = base();
      if (shld > tcr) {
        q = b0 * phi * excess_power(BLCARD4(nx) * shld - tcr * BLCARD5(nx), BLCARD2(nx), ok);
        set = true;
      }
      break;
    }
    case 2: {
      f32 tcr = 0.0f;
      switch (SNDC42V6(ns)) {
        case 1:
          tcr = SNDCLASSP1(ns);
          break;
        case 2:
          tcr = BEDLAYA(l, k) * SHIELDSD50(l) / CLASSDIAM;
          break;
        case 3:
          tcr = 0.03f * std::pow(SNDHIDING(l, nx) / SNDEXPOSURE(l, nx), 0.6f);
          break;
        default:
          break;
      }
      if (armour) tcr *= armf;
      // This formula alone moves sand at the critical value itself.
      if (shld >= tcr) {
        f32 phi = FSBDLD(CLASSDIAM, CLASSGPD, BEDLAYA(l, k), HP(l), SNDEXPOSURE(l, nx),
                         SNDHIDING(l, nx), tcr, BLCARD8(nx), 2);
        if (STRESSFAC(l) > 0.0f) phi /= std::pow(STRESSFAC(l), 0.333f);
        const f32 b0 = base();
        q = b0 * phi * excess_power(BLCARD4(nx) * shld, BLCARD2(nx), ok);
        set = true;
      }
      break;
    }
    case 3: {
      const f32 phi = FSBDLD(CLASSDIAM, CLASSGPD, BEDLAYA(l, k), HP(l), SNDEXPOSURE(l, nx),
                             SNDHIDING(l, nx), 0.0f, BLCARD8(nx), 3);
      f32 tcr = 0.03f * std::pow(SNDHIDING(l, nx) / SNDEXPOSURE(l, nx), 0.6f);
      if (armour) tcr *= armf;
      const f32 b0 = base();
      if (shld > tcr) {
        q = b0 * phi * excess_power(BLCARD4(nx) * shld - BLCARD5(nx) * tcr, BLCARD2(nx), ok);
        set = true;
      }
      break;
    }
    default:
      break;
  }
  if (!ok) return 0.0f;
  if (set && BEDLDFORM == 1) q *= std::exp(-BEDLOADPAR1 * BEDLAYH(l, k));
  return q;
}

// Open switches of the west (U) and south (V) face of cell m for bed load: the face switch,
// and 0 where a cell on either side is dry or an open-boundary cell, so no sand leaves a wet
// cell for a dry one or for the boundary.
f32 open_u(i32 m) { return moves(m) && moves(m - 1) ? FACEU(m) : 0.0f; }
f32 open_v(i32 m) { return moves(m) && moves(LJMINUS(m)) ? FACEV(m) : 0.0f; }

// What wet cell c sends through its chosen U face (east when U >= 0, else west) and its chosen
// V face (north when V >= 0, else south), per unit width, by the upwind options 0 and 1.
struct Sent {
  f32 u, v;
};
Sent upwind_sent(i32 c) {
  const f32 u = UDIRBED(c), v = VDIRBED(c), q = SNDBLRATE(c);
  const f32 fu = open_u(u >= 0.0f ? c + 1 : c);
  const f32 fv = open_v(v >= 0.0f ? LJPLUS(c) : c);
  if (BEDLOADOPT == 0) return {fu * q * u, fv * q * v};
  // Redirection: a cell whose flow meets a closed face sends the whole rate through the other
  // one. A cell at rest sends nothing.
  if (u == 0.0f && v == 0.0f) return {0.0f, 0.0f};
  Sent s{};
  s.v = std::abs(u) * fu < 1e-9f ? std::copysign(std::abs(q), v >= 0.0f ? 1.0f : -1.0f) * fv
                                 : fv * q * v;
  s.u = std::abs(v) * fv < 1e-9f ? std::copysign(std::abs(q), u >= 0.0f ? 1.0f : -1.0f) * fu
                                 : fu * q * u;
  return s;
}

// The rates per unit width of the two own faces of cell m. Where both cells of a face send
// to it, the face keeps the rate of the later cell, which is the face's own cell.
void upwind_faces(i32 m, i32 nx) {
  f32 y = 0.0f, x = 0.0f;
  if (wet(m) && UDIRBED(m) < 0.0f)
    y = upwind_sent(m).u;
  else if (wet(m - 1) && UDIRBED(m - 1) >= 0.0f)
    y = upwind_sent(m - 1).u;
  const i32 ls = LJMINUS(m);
  if (wet(m) && VDIRBED(m) < 0.0f)
    x = upwind_sent(m).v;
  else if (wet(ls) && VDIRBED(ls) >= 0.0f)
    x = upwind_sent(ls).v;
  SNDBLFLUXY(m, nx) = y;
  SNDBLFLUXX(m, nx) = x;
}

void centred_faces(i32 m, i32 nx) {
  const i32 ls = LJMINUS(m);
  SNDBLFLUXY(m, nx) =
      0.5f * open_u(m) * (SNDBLRATE(m) * UDIRBED(m) + SNDBLRATE(m - 1) * UDIRBED(m - 1));
  SNDBLFLUXX(m, nx) = 0.5f * open_v(m) * (SNDBLRATE(m) * VDIRBED(m) + SNDBLRATE(ls) * VDIRBED(ls));
}

void adverse_slope(i32 l, i32 nx) {
  const i32 ls = LJMINUS(l);
  const f32 y = SNDBLFLUXY(l, nx), x = SNDBLFLUXX(l, nx);
  if ((y > 0.0f && (BELV(l) - BELV(l - 1)) * XLENVINV(l) > BEDLOADPAR3) ||
      (y < 0.0f && (BELV(l - 1) - BELV(l)) * XLENVINV(l) > BEDLOADPAR3))
    SNDBLFLUXY(l, nx) = 0.0f;
  if ((x > 0.0f && (BELV(l) - BELV(ls)) * YLENVINV(l) > BEDLOADPAR3) ||
      (x < 0.0f && (BELV(ls) - BELV(l)) * YLENVINV(l) > BEDLOADPAR3))
    SNDBLFLUXX(l, nx) = 0.0f;
}

void connections_out(i32 nx) {
  for (i32 n = 1; n <= BEDLDFLAG; ++n) {
    const i32 lu = BEDLOADSW1(n), ld = BEDLOADSW2(n);
    const i32 code = static_cast<i32>(std::lround(BEDLOADFAC(n)));
    const f32 q = SNDBLRATE(lu), u = UDIRBED(lu), v = VDIRBED(lu);
    f32 s = 0.0f;
    bool out = false;
    if (code == 1 && u > 0.0f) s = DYCELL(lu) * q * u, out = true;
    if (code == -1 && u < 0.0f) s = -DYCELL(lu) * q * u, out = true;
    if (code == 2 && v > 0.0f) s = DXCELL(lu) * q * v, out = true;
    if (code == -2 && v < 0.0f) s = -DXCELL(lu) * q * v, out = true;
    if (!out) continue;
    SNDBLFLUX(lu, nx) = s;
    if (ld > 0) SNDBLFLUXIN(ld, nx) = s;
  }
}

// The two faces the flow direction of cell l makes outgoing, as in the face step.
f32& out_face_u(i32 l, i32 nx) {
  return UDIRBED(l) >= 0.0f ? SNDBLFLUXY(l + 1, nx) : SNDBLFLUXY(l, nx);
}
f32& out_face_v(i32 l, i32 nx) {
  return VDIRBED(l) >= 0.0f ? SNDBLFLUXX(LJPLUS(l), nx) : SNDBLFLUXX(l, nx);
}

// Sand limit of wet cell l: outgoing rates that would carry off more than the top layer holds
// over the step are scaled so that they carry off half of it.
void sand_limit(i32 l, i32 nx) {
  f32& fu = out_face_u(l, nx);
  f32& fv = out_face_v(l, nx);
  const f32 su = UDIRBED(l) >= 0.0f ? fu : -fu;
  const f32 sv = VDIRBED(l) >= 0.0f ? fv : -fv;
  const f32 out = (su + sv + SNDBLFLUX(l, nx)) * CELLAREAINV(l);
  SNDEQCONC(l, nx) = out;
  const f32 b = SNDB(l, KBT(l), nx);
  if (b - DTSTEP * out < 0.0f && std::abs(out) > 0.0f) {
    const f32 r = 0.5f * b / DTSTEP / out;
    fu *= r;
    fv *= r;
    SNDBLFLUX(l, nx) *= r;
  }
}

// Cells whose limit reads a face that a cell before them also reads (flow converging on the
// face): x partner l - 1, y partner the south neighbour.
bool x_partner(i32 l) { return wet(l - 1) && UDIRBED(l - 1) >= 0.0f && UDIRBED(l) < 0.0f; }
bool y_partner(i32 l) {
  const i32 ls = LJMINUS(l);
  return wet(ls) && ls < l && VDIRBED(ls) >= 0.0f && VDIRBED(l) < 0.0f;
}

// The limit in ascending cell order, blocks at once: a block takes its cells in order except
// those that wait, directly or through a partner of their own block, for a partner in an
// earlier block; after a barrier one thread takes the waiting cells in ascending order.
void sand_limit_block(const CellBlock& b, i32 nx) {
  for (i32 l = b.first; l <= b.last; ++l) {
    SNDBLEDGE(l) = 0;
    if (!CELLWET(l)) continue;
    bool waits = false;
    if (x_partner(l)) waits = waits || l - 1 < b.first || SNDBLEDGE(l - 1) == 1;
    if (y_partner(l)) {
      const i32 ls = LJMINUS(l);
      waits = waits || ls < b.first || SNDBLEDGE(ls) == 1;
    }
    if (waits) {
      SNDBLEDGE(l) = 1;
      continue;
    }
    sand_limit(l, nx);
  }
}

void connections_in(i32 nx) {
  for (i32 n = 1; n <= BEDLDFLAG; ++n) {
    const i32 ld = BEDLOADSW2(n);
    if (ld > 0) SNDBLFLUXIN(ld, nx) = SNDBLFLUX(BEDLOADSW1(n), nx);
  }
}

}  // namespace

void bedload_net_loss(const CellBlock& b, i32 nx) {
  for (i32 l = b.first; l <= b.last; ++l) {
    if (!CELLWET(l)) continue;
    SNDEQCONC(l, nx) = (SNDBLFLUXY(l + 1, nx) - SNDBLFLUXY(l, nx) + SNDBLFLUXX(LJPLUS(l), nx) -
                        SNDBLFLUXX(l, nx) + SNDBLFLUX(l, nx) - SNDBLFLUXIN(l, nx)) *
                       CELLAREAINV(l);
  }
}

void bedload_connections_in(i32 nx) { connections_in(nx); }

void BEDLOAD(i32 nx, i32 ns) {
  const i32 form = SNDC42V2(ns);
  parallel_region(THREADCOUNT, [&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        SNDEQCONC(l, nx) = SNDBLFLUXIN(l, nx) = 0.0f;
        SNDBLFLUXY(l, nx) = SNDBLFLUXX(l, nx) = SNDBLFLUX(l, nx) = 0.0f;
        SNDBLRATE(l) = 0.0f;
      }
    });
    if (form >= 0 && form <= 3)
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        for (i32 l = b.first; l <= b.last; ++l)
          if (moves(l)) SNDBLRATE(l) = centre_rate(l, nx, ns);
      });
    // Each block writes only its cells' own west and south faces (the faces of cells that
    // send to them gathered), then turns them into mass rates.
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        if (BEDLOADOPT == 0 || BEDLOADOPT == 1)
          upwind_faces(l, nx);
        else if (BEDLOADOPT == 2)
          centred_faces(l, nx);
        if (CELLWET(l)) {
          SNDBLFLUXY(l, nx) = FACEU(l) * YLENU(l) * SNDBLFLUXY(l, nx);
          SNDBLFLUXX(l, nx) = FACEV(l) * XLENV(l) * SNDBLFLUXX(l, nx);
        }
      }
    });
    if (BEDLOADPAR3 > 0.0f)
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        for (i32 l = b.first; l <= b.last; ++l)
          if (CELLWET(l)) adverse_slope(l, nx);
      });
    if (BEDLDFLAG > 0) single_section([&] { connections_out(nx); });
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) { sand_limit_block(b, nx); });
    single_section([&] {
      for (i32 l = 2; l <= LA; ++l)
        if (SNDBLEDGE(l) == 1) sand_limit(l, nx);
      if (BEDLDFLAG > 0) connections_in(nx);
    });
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        SNDOUTB(l, nx) = 0.0f;
        SNDOUTA(l, nx) = 0.0f;
        if (!CELLWET(l)) continue;
        const i32 ln = LJPLUS(l);
        const f32 su = 0.5f * (BCWGTW(l) * UVEL(l, 1) + BCWGTE(l) * UVEL(l + 1, 1));
        const f32 sv = 0.5f * (BCWGTS(l) * VVEL(l, 1) + BCWGTN(l) * VVEL(ln, 1));
        const f32 spd = std::sqrt(su * su + sv * sv);
        if (spd > 0.0f) SNDOUTA(l, nx) = SNDBLRATE(l) / (HP(l) * spd);
      }
      bedload_net_loss(b, nx);
    });
  });
}

}  // namespace kova
