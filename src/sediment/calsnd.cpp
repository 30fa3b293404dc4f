// The sand step: every sand class settles through the water column, resuspends from the top
// bed layer toward its near-bed equilibrium concentration and deposits, and moves as bed load,
// over one sediment step of DTSTEP [s]. Concentrations [g/m3], bed masses [g/m2], fluxes
// [g/m2/s] positive upwards. Run by the sediment step after the cohesive step.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "common/files.hpp"
#include "common/format.hpp"
#include "common/sediment_formulas.hpp"
#include "common/textio.hpp"
#include "sediment/sand_steps.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"

namespace kova {

namespace {

f32 cfac(i32 l, i32 k) { return DTSTEP * HPAUX(l) * DZINTF(k); }

// Settling velocity of every interface, hindered by the sand of the layer above when asked,
// and the Rouse number of the cell; inactive cells do not settle.
void settling_velocities(const CellBlock& b, i32 nx, i32 ns) {
  const i32 ks = KS;
  for (i32 l = b.first; l <= b.last; ++l) {
    if (SNDOPT7 == 0) {
      for (i32 k = 0; k <= ks; ++k) SEDKCLS(l, k, ns) = SEDCLSP4(ns);
    } else if (SNDOPT7 >= 1) {
      for (i32 k = 0; k <= ks; ++k)
        SEDKCLS(l, k, ns) = SEDCLSP4(ns) * CSNDSET(SNDCONC0(l, k + 1), SEDCLASPA(ns), SNDOPT7);
    }
    const f32 u = SNDC42V7(nx) == 0 ? SNDCELLAUX(l) : BEDUSTAR1(l);
    ROUSENUM(l) = u > 0.0f ? SEDKCLS(l, 0, ns) / (SEDC13V1 * u) : 250000.0f * SEDKCLS(l, 0, ns);
    for (i32 k = 0; k <= ks; ++k) SEDKCLS(l, k, ns) *= CELLSWITCH(l);
  }
}

// Implicit settling from the surface down to layer 2 in the cells of a block, on SND with its
// remainder SNDREM. A layer the transport left negative starts from 0 and its deficit goes down
// through the interface below it with what settles, so the layer below (in the end the bed,
// through the bottom layer) makes it up: raising it to 0 alone would make mass. SNDFLUXZ takes
// the interface fluxes, what crossed each interface; SETTLEOUT(L, 1) what settles into the
// bottom layer, which its exchange with the bed takes.
void settle_column(const CellBlock& b, i32 nx, i32 ns) {
  const SettlingColumn col{LayerField(SND, nx), RemField(SNDREM, nx), LayerField(SNDFLUXZ, nx)};
  settle_column<NegativeStart::kPassedDown>(
      col, b.first, b.last, [ns](i32 l, i32 k) { return f64(SEDKCLS(l, k - 1, ns)); });
}

// What settles into the bottom layer of cell l from the layer above, as an interface flux
// (upward) in single precision for the bed exchange's first estimate [g/m2/s].
f32 settled_in(i32 l) { return KC >= 2 ? f32(-SETTLEOUT(l, 1)) : 0.0f; }

// A dry cell has no bed exchange: its bottom layer takes what settled into it, and its bed
// flux and its equilibrium concentration are 0, not those of its last wet step, for the
// toxics, the balances and the diagnostics that read them.
void settle_into_dry_bottom(i32 l, i32 nx) {
  if (KC >= 2)
    store_add_signed(SND(l, 1, nx), SNDREM(l, 1, nx),
                     f64(DTSTEP) * SETTLEOUT(l, 1) / layer_thickness(l, 1));
  SNDFLUXZ(l, 0, nx) = 0.0f;
  SNDCELLFLX(l, nx) = 0.0f;
}

// Equilibrium concentration of the bottom layer and the exchange of the bottom layer with the
// bed by erosion and deposition (wet cell l).
void bed_exchange(i32 l, i32 nx, i32 ns) {
  const i32 kt = KBT(l);
  const f32 ws = SEDKCLS(l, 0, ns);
  ZREFREL(l) = std::min(CSNDZEQ(CLASSDIAM, CLASSGPD, SEDCLASSP3(ns), BEDSTRESS1(l), BEDLAYA(l, kt),
                                HP(l), SNDC42V1(ns), SEDCLASSP1(ns), ws),
                        0.5f * LAYERFRAC(1));
  ZREFLAY(l) = ZREFREL(l) / LAYERFRAC(1);
  ZREFLAYINV(l) = 1.0f / ZREFLAY(l);
  CEQREF(l) = CSNDEQC(CLASSDIAM, SEDCLASSP1(ns), ws, SEDCLASSP3(ns), BEDSTRESS1(l), BEDLAYA(l, kt),
                      SIGPHIBED(l, kt), ZREFREL(l), VRDBED(l, kt), SNDC42V1(ns), ISNDAL);
  if (SNDC42V1(ns) == 1) {
    f32 tcrit = 0.0f;
    bool test = true;
    switch (SNDC42V5(ns)) {
      case 1:
        tcrit = SNDCLASSP1(ns);
        break;
      case 2:
        tcrit = BEDLAYA(l, kt) * SHIELDSD50(l) / CLASSDIAM;
        break;
      case 3:
        tcrit = 0.03f * std::pow(SNDHIDING(l, nx) / SNDEXPOSURE(l, nx), 0.6f);
        break;
      default:
        test = false;
        break;
    }
    if (test) {
      if (BEDLDFORM == 2)
        tcrit *= (BEDLOADPAR2 - 1.0f) * (1.0f - std::exp(-BEDLOADPAR1 * BEDLAYH(l, kt))) + 1.0f;
      if (BEDSTRESS1(l) / CLASSGPD < tcrit) CEQREF(l) = 0.0f;
    }
  }
  if (BEDLDFORM == 1) CEQREF(l) *= std::exp(-BEDLOADPAR1 * BEDLAYH(l, kt));
  // Mean of the Rouse profile from the reference height to the top of the bottom layer.
  const f32 r = ROUSENUM(l), z = ZREFLAY(l), zi = ZREFLAYINV(l);
  f32 a = (r >= 0.999f && r <= 1.001f)
              ? CEQREF(l) * std::log(zi) / (zi - 1.0f)
              : (std::pow(z, r - 1.0f) - 1.0f) * CEQREF(l) / ((1.0f - r) * (zi - 1.0f));
  a = std::max(a, 0.0f);
  CEQLAY(l) = FRACSUSP(l) * BEDVOLFRAC(l, kt, ns) * a;
  SNDCELLFLX(l, nx) = CEQLAY(l);
  // One layer: the flux at the reference height stands for the layer-mean exchange.
  const f32 f1 = KC == 1 ? 2.0f * (1.0f + r) / ((1.0f - ZREFREL(l)) * r + 2.0f) : 1.0f;
  const f32 eros = SEDCELLFAC(l) * f1 * ws * CEQLAY(l);
  const f32 wsd = ws * f1;
  const f32 c1 = cfac(l, 1);
  // SND(L,1) holds the implicit step's value until the bed is finished; its remainder SNDREM
  // still belongs to the start, SNDSTP(L,1).
  const f32 start = f32(std::max(store_total(SND(l, 1, nx), SNDREM(l, 1, nx)), 0.0));
  SND(l, 1, nx) = (start + (eros - settled_in(l)) * c1) / (1.0f + wsd * c1);
  SNDFLUXZ(l, 0, nx) = eros - wsd * SND(l, 1, nx);
}

// Outgoing bed-load rate of cell l per unit bed area: each face and connection by the sign of
// what it carries.
f32 outgoing(i32 l, i32 nx) {
  const f32 out = std::max(SNDBLFLUXY(l + 1, nx), 0.0f) - std::min(SNDBLFLUXY(l, nx), 0.0f) +
                  std::max(SNDBLFLUXX(LJPLUS(l), nx), 0.0f) - std::min(SNDBLFLUXX(l, nx), 0.0f) +
                  std::max(SNDBLFLUX(l, nx), 0.0f);
  return out * CELLAREAINV(l);
}

// Mass of the top layer after the exchange with the water column, before bed load.
f32 after_suspension(i32 l, i32 nx) {
  if (SNDBLLIM(l) == 2) return 0.0f;
  return SNDB(l, KBT(l), nx) - DTSTEP * SNDFLUXZ(l, 0, nx);
}

// A top layer that the step would overdraw: the factor of the cell's outgoing bed load that
// leaves it what it holds after the exchange with the water; where the exchange alone empties
// it, no bed load leaves, the whole layer goes into suspension and the bottom layer is
// rebuilt from the start of the step.
void cut_outgoing(i32 l, i32 nx) {
  const f32 b = SNDB(l, KBT(l), nx);
  const f32 b1 = b - DTSTEP * SNDFLUXZ(l, 0, nx);
  if (b1 >= 0.0f) {
    const f32 out = outgoing(l, nx);
    SNDBLCUT(l) = out > 0.0f ? std::min(1.0f, b1 / (DTSTEP * out)) : 1.0f;
    SNDBLLIM(l) = 1;
    return;
  }
  SNDBLCUT(l) = 0.0f;
  SNDBLLIM(l) = 2;
  SNDFLUXZ(l, 0, nx) = f32(store_total(b, SNDBREM(l, KBT(l), nx)) / f64(DTSTEP));
  SND(l, 1, nx) = SNDSTP(l, 1, nx) + (SNDFLUXZ(l, 0, nx) - settled_in(l)) * cfac(l, 1);
}

// Each face takes the factor of the cell its rate leaves, the connection that of its source.
void apply_cuts(const CellBlock& b, i32 nx) {
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 y = SNDBLFLUXY(l, nx), x = SNDBLFLUXX(l, nx);
    if (y > 0.0f) SNDBLFLUXY(l, nx) = y * SNDBLCUT(l - 1);
    if (y < 0.0f) SNDBLFLUXY(l, nx) = y * SNDBLCUT(l);
    if (x > 0.0f) SNDBLFLUXX(l, nx) = x * SNDBLCUT(LJMINUS(l));
    if (x < 0.0f) SNDBLFLUXX(l, nx) = x * SNDBLCUT(l);
    SNDBLFLUX(l, nx) *= SNDBLCUT(l);
  }
}

// Top layer, the bottom water layer, bed-surface volume fluxes and the net bed flux including
// bed load. The water takes what the top layer gives, less the bed load. The layer's mass is
// SNDB with its remainder SNDBREM: a step's exchange is often far below the spacing of the
// single-precision mass of a heavy layer, and the pair keeps it exactly. A negative
// concentration the transport left in the bottom layer, or the settling brought down from the
// layers above, is made up from the same cell's top layer, so the step starts the water from 0
// without creating mass; where the bed holds too little, the water keeps what is still lacking:
// raised to 0 it would make it.
void finish_bed(i32 l, i32 nx, i32 ns) {
  const i32 kt = KBT(l);
  const f32 b = SNDB(l, kt, nx);
  const double held = store_total(b, SNDBREM(l, kt, nx));
  const double bl = double(DTSTEP) * double(SNDEQCONC(l, nx));  // bed load leaving [g/m2]
  const double vol = std::max(depth_total(l), 1.0e-6) * double(LAYERFRAC(1));  // [m]
  const double start = store_total(SNDSTP(l, 1, nx), SNDREM(l, 1, nx));
  const double settled = KC >= 2 ? double(DTSTEP) * SETTLEOUT(l, 1) : 0.0;  // from above [g/m2]
  // What the implicit step gives the water from the bed, the start's deficit included.
  const double give = (double(SND(l, 1, nx)) - start) * vol - settled;
  double rest = held - bl - give;
  if (SNDBLLIM(l) != 0 || rest < 0.0) rest = std::max(rest, 0.0);
  double conc = start + ((held - rest) - bl + settled) / vol;
  // Water the step leaves below 0 takes what it lacks from the layer while the layer has it.
  if (conc < 0.0 && rest > 0.0) {
    const double take = std::min(-conc * vol, rest);
    rest -= take;
    conc += take / vol;
  }
  store_set_signed(SND(l, 1, nx), SNDREM(l, 1, nx), conc);
  SNDB1(l, kt, nx) = WSEDPAR1 * SNDB1(l, kt, nx) + WSEDPAR2 * b;
  store_set(SNDB(l, kt, nx), SNDBREM(l, kt, nx), rest);
  const f32 t = f32((held - rest) / double(DTSTEP));
  SNDFLUXZ(l, 0, nx) = t;
  BANKFLUXB(l) += CLASSDENSINV * t;
  // Eroded sand carries the pore water of the layer, deposited sand that of fresh deposit.
  BANKFLUXA(l) +=
      CLASSDENSINV * (std::max(t, 0.0f) * VRDBED(l, kt) + std::min(t, 0.0f) * SEDCLASSP2(ns));
}

// The column and the bed of class nx over all blocks: settling, equilibrium exchange and the
// bed-load cut in passes separated by barriers, so that each face takes the factor of its
// donor cell once every donor has decided it.
void column_and_bed(i32 nx, i32 ns) {
  const bool bedload = IBEDLOAD > 0;
  std::atomic<int> overdrawn{0};
  parallel_region(THREADCOUNT, [&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      if (KC >= 2) settle_column(b, nx, ns);
      for (i32 l = b.first; l <= b.last; ++l) {
        if (KC < 2) SNDFLUXZ(l, 1, nx) = 0.0f;
        FRACSUSP(l) = FSEDMODE(SEDKCLS(l, 0, ns), SNDCELLAUX(l), BEDUSTAR1(l), SNDCLASPA(nx),
                               SNDC42V8(nx), SNDC42V9(nx), 2);
        SNDBLCUT(l) = 1.0f;
        SNDBLLIM(l) = 0;
        if (!CELLWET(l)) {
          settle_into_dry_bottom(l, nx);
          continue;
        }
        bed_exchange(l, nx, ns);
        if (after_suspension(l, nx) - DTSTEP * SNDEQCONC(l, nx) < 0.0f) cut_outgoing(l, nx);
      }
    });
    // Rates only fall, so a cell that its donors leave overdrawn is cut in a further round.
    for (i32 round = 0; bedload && round < LA; ++round) {
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) { apply_cuts(b, nx); });
      if (BEDLDFLAG > 0) single_section([&] { bedload_connections_in(nx); });
      single_section([&] { overdrawn.store(0, std::memory_order_relaxed); });
      // Which thread finds an overdrawn cell does not matter: any one makes a further round.
      blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
        bedload_net_loss(b, nx);
        for (i32 l = b.first; l <= b.last; ++l) {
          SNDBLCUT(l) = 1.0f;
          if (CELLWET(l) && SNDBLLIM(l) == 0 &&
              after_suspension(l, nx) - DTSTEP * SNDEQCONC(l, nx) < 0.0f) {
            cut_outgoing(l, nx);
            overdrawn.store(1, std::memory_order_relaxed);
          }
        }
      });
      if (overdrawn.load(std::memory_order_relaxed) == 0) break;
    }
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        if (CELLWET(l)) finish_bed(l, nx, ns);
      }
      if (IGRPOPT(GRP_SND) == 1 && KC >= 2)
        SETTLE_ANTIDIFF(SND, SNDREM, SNDFLUXZ, nx, ns, b.first, b.last);
      if (SEDDIAGOPT > 0)
        for (i32 l = b.first; l <= b.last; ++l) {
          SNDFDTAP(l, nx) += DTSTEP * std::max(SNDFLUXZ(l, 0, nx), 0.0f);
          SNDFDTAN(l, nx) += DTSTEP * std::min(SNDFLUXZ(l, 0, nx), 0.0f);
        }
    });
  });
}

// Negative concentrations and top-layer masses of every class. A negative mass is always set
// to 0, its remainder keeping the layer's total, so results do not follow the debug switch;
// with it the values are listed.
void negative_listing(f32 timesed) {
  const bool list = static_cast<bool>(IDEBUG);
  TextOut out;
  auto record = [&](const Fmt& f) {
    if (!out.is_open()) out.open_or_stop(out_path("NEGSEDSND.OUT"), FileMode::Append);
    out.write(f);
  };
  if (list)
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l)
          if (SND(l, k, nx) < 0.0f) {
            Fmt f("(A,E12.4,4I5,4F13.4)");
            f << " TIME,NS,I,J,K,NEGSND = " << timesed << nx << IL(l) << JL(l) << k
              << SND(l, k, nx);
            record(f);
          }
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 l = 2; l <= LA; ++l) {
      f32& b = SNDB(l, KBT(l), nx);
      if (!(b < 0.0f)) continue;
      if (list) {
        Fmt f("(A,E12.4,4I5,4F13.4)");
        f << " TIME,NS,I,J,NEGSNDB,SNDF = " << timesed << nx << IL(l) << JL(l) << KBT(l) << b
          << SNDFLUXZ(l, 0, nx);
        record(f);
      }
      SNDBREM(l, KBT(l), nx) += double(b);
      b = 0.0f;
    }
}

}  // namespace

void CALSND() {
  if (!PHISIZE.allocated()) sand_grain_prepare();
  f32 timesed;
  if (DYNSTEP_FLAG == 0) {
    const f32 t = static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME;
    timesed = static_cast<f32>(static_cast<f64>(t) / static_cast<f64>(TIMEUNITSEC));
  } else {
    timesed = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
  }
  if (ISNDAL > 0) sand_grain_statistics();
  sand_critical_shields();
  for (i32 nx = 1; nx <= NSND; ++nx) {
    const i32 ns = NSED + nx;
    CLASSDENSINV = 1.0f / (SEDCLASSP1(ns) * 1e6f);
    CLASSGPD = (SEDCLASSP1(ns) - 1.0f) * GRAV * SEDCLASPC(ns);
    CLASSDIAM = SEDCLASPC(ns);
    parallel_region(THREADCOUNT, [&] {
      blocks_static(NDOMAIN, DOMAINSIZE, LA,
                    [&](const CellBlock& b) { settling_velocities(b, nx, ns); });
    });
    if (IBEDLOAD > 0) BEDLOAD(nx, ns);
    column_and_bed(nx, ns);
  }
  negative_listing(timesed);
}

}  // namespace kova
