// The constituent transport step of the time loops: the upwind tables of the step, every
// active constituent advanced by its scheme (several at once on different threads), heat
// exchange, dye decay or age, the sediment step on its interval, the transport balance stages,
// the implicit vertical diffusion of all constituents, the sediment class totals and the
// concentration assimilation. Runs once per hydrodynamic step after the layer flows are final.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "common/run.hpp"
#include "common/stages.hpp"
#include "common/textio.hpp"
#include "input/input.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

namespace {

// Standard step of a group this call: advected exactly when ISTRAN is 1, by the standard step
// below scheme 4.
bool standard_step(i32 k) { return ISTRAN(k) == 1 && ISADVSCHEME(k) < 4; }

// Upwind cells and layers of every wet cell of the block; a dry cell keeps the values of its
// last wet step, and a cell dry from the start points at itself.
void upwind_tables(const CellBlock& b) {
  const i32 kc = KC;
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = b.first; l <= b.last; ++l) {
      if (CELLWET(l)) {
        UPCELLX(l, k) = QXTRAN(l, k) >= 0.0f ? l - 1 : l;
        UPCELLY(l, k) = QYTRAN(l, k) >= 0.0f ? LJMINUS(l) : l;
      } else if (UPCELLX(l, k) == 0) {
        UPCELLX(l, k) = l;
        UPCELLY(l, k) = l;
      }
    }
  if (kc > 1)
    for (i32 k = 1; k <= kc - 1; ++k)
      for (i32 l = b.first; l <= b.last; ++l) {
        if (CELLWET(l))
          UPLAYERZ(l, k) = QZTRAN(l, k) >= 0.0f ? k : k + 1;
        else if (UPLAYERZ(l, k) == 0)
          UPLAYERZ(l, k) = k;
      }
}

// Per-face Courant parts and flow-direction flags read by the higher-order schemes.
void higher_order_coefficients(i32 istl) {
  const i32 kc = KC, la = LA, lc = LC;
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l : {1, lc}) {
      ADVWORK1(l, k) = ADVWORK2(l, k) = ADVWORK3(l, k) = ADVWORK4(l, k) = 0.0f;
      ADVWORK5(l, k) = ADVWORK6(l, k) = 0.0f;
      COSTRANLKA(l, k) = COSTRANLKB(l, k) = COSTRANLKC(l, k) = 0.0f;
    }
  for (i32 l = 1; l <= lc; ++l) {
    ADVWORK1(l, 0) = ADVWORK1(l, kc) = 0.0f;
    ADVWORK2(l, 0) = ADVWORK2(l, kc) = 0.0f;
  }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= la; ++l) {
      COSTRANLKA(l, k) = QZTRAN(l, k) * QZTRAN(l, k - 1) >= 0.0f ? -1.0f : 0.0f;
      COSTRANLKB(l, k) = QYLAYFACE(l, k) * QYLAYFACE(LJPLUS(l), k) >= 0.0f ? -1.0f : 0.0f;
      COSTRANLKC(l, k) = QXLAYFACE(l, k) * QXLAYFACE(l + 1, k) >= 0.0f ? -1.0f : 0.0f;
    }
  for (i32 k = 1; k <= kc; ++k)
    for (i32 l = 2; l <= la; ++l) {
      const f32 cv = DTSTEP * YLENVINV(l) * QYLAYFACE(l, k);
      ADVWORK3(l, k) = std::max(cv, 0.0f);
      ADVWORK4(l, k) = std::min(cv, 0.0f);
      const f32 cu = DTSTEP * XLENVINV(l) * QXLAYFACE(l, k);
      ADVWORK5(l, k) = std::max(cu, 0.0f);
      ADVWORK6(l, k) = std::min(cu, 0.0f);
    }
  if (kc > 1 && (istl == 2 || istl == 3))
    for (i32 k = 1; k <= kc - 1; ++k)
      for (i32 l = 2; l <= la; ++l) {
        const f32 w = istl == 3 ? DTSTEP * DZINTFB(k) * QZTRAN(l, k) / H1P(l)
                                : 2.0f * DTSTEP * DZINTFB(k) * QZTRAN(l, k) / (HP(l) + H1P(l));
        ADVWORK1(l, k) = std::max(w, 0.0f);
        ADVWORK2(l, k) = std::min(w, 0.0f);
      }
}

// The class loops hand out about one share of the classes per thread.
inline int class_chunk(i32 n) { return std::max(1, n / std::max(THREADCOUNT, 1)); }

// The parallel transport region: the upwind tables, a barrier, then whole constituents as
// tasks that never wait for each other.
void advect_standard(const i32& istl, const i32& is2tl) {
  const bool sal = standard_step(GRP_SAL), tem = standard_step(GRP_TEM),
             dye = standard_step(GRP_DYE);
  const bool cohwork = ICOHSET == 99 && standard_step(GRP_SED);
  const bool tox = standard_step(GRP_TOX) && NTOX > 0;
  const bool sed = standard_step(GRP_SED) && NSED > 0;
  const bool snd = standard_step(GRP_SND) && NSND > 0;
  const int ctox = class_chunk(NTOX), csed = class_chunk(NSED), csnd = class_chunk(NSND);
  const bool team = team_pays(static_cast<long>(LA - 1) * KC);
  parallel_region(THREADCOUNT, [&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, upwind_tables);  // ends with the barrier
    // Few constituents would leave most threads idle: on a grid big enough each of them
    // shares its cells among the whole team, one after the other.
    auto fixed = [&](i32 grp, i32 mcon, FArray<f32, 2>& c, FArray<f32, 2>& cp,
                     FArray<f64, 2>& r, FArray<f64, 2>& rp) {
      if (team)
        caltran_team(istl, is2tl, grp, mcon, c, cp, r, rp);
      else
        single_nowait([&] { CALTRAN(istl, is2tl, grp, mcon, c, cp, thread_slab(), r, rp); });
    };
    if (sal) fixed(GRP_SAL, 1, SAL, SAL1, SALREM, SAL1REM);
    if (tem) fixed(GRP_TEM, 2, TEM, TEM1, TEMREM, TEM1REM);
    if (dye) fixed(GRP_DYE, 3, DYE, DYE1, DYEREM, DYE1REM);
    auto cohesive_work = [] {
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 1; l <= LC; ++l) SCRLK1(l, k) = SEDLKA(l, k);
    };
    if (cohwork && team) {
      single_section(cohesive_work);
      caltran_team(istl, is2tl, 9, SEDCONIDX(1), SEDLKA, SCRLK1, SEDLKAREM, SEDLKAREM);
    } else if (cohwork) {
      single_nowait([&] {
        cohesive_work();
        CALTRAN(istl, is2tl, 9, SEDCONIDX(1), SEDLKA, SCRLK1, thread_slab(), SEDLKAREM, SEDLKAREM);
      });
    }
    if (tox)
      items_dynamic_nowait(NTOX, ctox, [&](i32 nt) {
        CALTRAN(istl, is2tl, GRP_TOX, TOXCONIDX(nt), LayerField(TOX, nt), LayerField(TOX1, nt),
                thread_slab(), RemField(TOXREM, nt), RemField(TOX1REM, nt));
      });
    if (sed)
      items_dynamic_nowait(NSED, csed, [&](i32 ns) {
        CALTRAN(istl, is2tl, GRP_SED, SEDCONIDX(ns), LayerField(SED, ns), LayerField(SED1, ns),
                thread_slab(), RemField(SEDREM, ns), RemField(SED1REM, ns));
      });
    if (snd)
      items_dynamic_nowait(NSND, csnd, [&](i32 nx) {
        CALTRAN(istl, is2tl, GRP_SND, SNDCONIDX(nx), LayerField(SND, nx), LayerField(SND1, nx),
                thread_slab(), RemField(SNDREM, nx), RemField(SND1REM, nx));
      });
  });
}

// The higher-order schemes, serially after the standard step: per group scheme 4 before
// scheme 5; a class is passed as a view of its slice, so nothing is copied, each level with its
// remainders.
void advect_higher_order(const i32& istl, const i32& is2tl) {
  auto runs = [](i32 k, i32 scheme) { return ISTRAN(k) == 1 && ISADVSCHEME(k) == scheme; };
  auto advect = [&](i32 scheme, i32 k, i32 mcon, const LayerField& c, const LayerField& cp,
                    const RemField& r, const RemField& rp) {
    if (scheme == 4)
      COSTRANW(istl, is2tl, k, mcon, c, cp, r, rp);
    else
      COSTRAN(istl, is2tl, k, mcon, c, cp, r, rp);
  };
  for (i32 scheme : {4, 5})
    for (i32 k = 1; k <= 3; ++k) {
      if (!runs(k, scheme)) continue;
      FArray<f32, 2>& c = k == 1 ? SAL : (k == 2 ? TEM : DYE);
      FArray<f32, 2>& cp = k == 1 ? SAL1 : (k == 2 ? TEM1 : DYE1);
      FArray<f64, 2>& r = k == 1 ? SALREM : (k == 2 ? TEMREM : DYEREM);
      FArray<f64, 2>& rp = k == 1 ? SAL1REM : (k == 2 ? TEM1REM : DYE1REM);
      advect(scheme, k, k, c, cp, r, rp);
    }
  auto classes = [&](i32 k, i32 n, FArray<f32, 3>& c, FArray<f32, 3>& cp, FArray<f64, 3>& r,
                     FArray<f64, 3>& rp, FArray<i32, 1>& col) {
    for (i32 scheme : {4, 5}) {
      if (!runs(k, scheme)) continue;
      for (i32 m = 1; m <= n; ++m)
        advect(scheme, k, col(m), LayerField(c, m), LayerField(cp, m), RemField(r, m),
               RemField(rp, m));
    }
  };
  classes(GRP_TOX, NTOX, TOX, TOX1, TOXREM, TOX1REM, TOXCONIDX);
  classes(GRP_SED, NSED, SED, SED1, SEDREM, SED1REM, SEDCONIDX);
  classes(GRP_SND, NSND, SND, SND1, SNDREM, SND1REM, SNDCONIDX);
}

// First-order decay of dye at the rate C46PAR6 [1/s], growth for a negative rate; the rate
// 1000 makes dye an age tracer in days. Each value keeps its remainder DYEREM and the factor is
// formed in double precision: a step's change is a small share of the value (3.6e-5 at 1e-6/s
// and 30 s), which a single-precision factor holds only to a few parts in a thousand and a
// single-precision product rounds, and an age of hundreds of days gains a step's fraction of a
// day below the spacing of its value.
void dye_decay() {
  const f64 k = C46PAR6, dt = DTSTEP;
  const auto each = [](auto change) {
    for (i32 kk = 1; kk <= KC; ++kk)
      for (i32 l = 2; l <= LA; ++l) {
        f32& v = DYE(l, kk);
        f64& r = DYEREM(l, kk);
        store_set_signed(v, r, change(store_total(v, r)));
      }
  };
  if (C46PAR6 == 1000.0f) {
    const f64 age = dt / 86400.0;
    each([age](f64 v) { return v + age; });
  } else if (k >= 0.0) {
    const f64 f = 1.0 / (1.0 + dt * k);
    each([f](f64 v) { return v * f; });
  } else {
    const f64 f = std::exp(-k * dt);
    each([f](f64 v) { return v * f; });
  }
}

// The fields the vertical diffusion mixes, in the order of the groups, with their remainders.
struct Diffused {
  std::vector<LayerField> fields;
  std::vector<RemField> rems;
};
state::RunWork<Diffused> kept_diffused{"CALCONC"};

Diffused& diffused_fields() {
  Diffused& d = *kept_diffused;
  // Cleared, they keep their capacity: no allocation after the first call.
  d.fields.clear();
  d.rems.clear();
  auto add = [&](LayerField c, RemField r) {
    d.fields.push_back(c);
    d.rems.push_back(r);
  };
  if (ISTRAN(GRP_SAL) >= 1) add(SAL, SALREM);
  if (ISTRAN(GRP_TEM) >= 1) add(TEM, TEMREM);
  if (ISTRAN(GRP_DYE) >= 1) add(DYE, DYEREM);
  if (ISTRAN(GRP_TOX) >= 1)
    for (i32 nt = 1; nt <= NTOX; ++nt) add(LayerField(TOX, nt), RemField(TOXREM, nt));
  if (ISTRAN(GRP_SED) >= 1) {
    for (i32 ns = 1; ns <= NSED; ++ns) add(LayerField(SED, ns), RemField(SEDREM, ns));
    if (ICOHSET == 99) add(SEDLKA, SEDLKAREM);
  }
  if (ISTRAN(GRP_SND) >= 1)
    for (i32 nx = 1; nx <= NSND; ++nx) add(LayerField(SND, nx), RemField(SNDREM, nx));
  return d;
}

void diffuse_vertically(f32 dtconc) {
  const Diffused& d = diffused_fields();
  if (d.fields.empty()) return;
  VerticalDiffusion v;
  v.dt = dtconc;
  v.hinv = &HPAUX;
  v.wet = &CELLWET;
  const std::span<const LayerField> all(d.fields.data(), d.fields.size());
  const std::span<const RemField> rems(d.rems.data(), d.rems.size());
  parallel_region(THREADCOUNT, [&] {
    blocks_dynamic(NDOMAIN, DOMAINSIZE, LA,
                   [&](const CellBlock& b) { vertical_diffusion(v, b, all, rems); });
  });
}

// Totals over the classes of the suspended and the bed sediment, cells 2..LC; each total adds
// the classes in their order, layer by layer over the contiguous cells of a block.
void sediment_totals_of_block(const CellBlock& b) {
  const i32 l0 = b.first, l1 = b.last;
  for (i32 k = 1; k <= KB; ++k) {
    for (i32 l = l0; l <= l1; ++l) BEDLAYTOT(l, k) = SNDBTOT(l, k) = 0.0f;
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 l = l0; l <= l1; ++l) BEDLAYTOT(l, k) += SEDB(l, k, ns);
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 l = l0; l <= l1; ++l) SNDBTOT(l, k) += SNDB(l, k, nx);
  }
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = l0; l <= l1; ++l) WQLIGHT(l, k) = SNDCONC0(l, k) = 0.0f;
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 l = l0; l <= l1; ++l) WQLIGHT(l, k) += SED(l, k, ns);
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 l = l0; l <= l1; ++l) SNDCONC0(l, k) += SND(l, k, nx);
  }
}

void sediment_totals() {
  parallel_region(THREADCOUNT,
                  [] { blocks_dynamic(NDOMAIN, DOMAINSIZE, LC, sediment_totals_of_block); });
}

}  // namespace

void CALCONC(const i32& istl, const i32& is2tl) {
  if (istl == 2)
    DTSTEP = DYNSTEP_FLAG == 0 ? DT : DTDYN;
  else
    DTSTEP = DTTWICE;
  const f32 dtconc = DTSTEP;
  StepCall call{TIMELOOPOPT >= 1 ? TimeLoop::TwoLevel : TimeLoop::ThreeLevel, istl};

  run_stage(Stage::TransportStart, call);
  bool advected = false;
  for (i32 k = GRP_SAL; k <= GRP_SND; ++k) advected = advected || ISTRAN(k) == 1;
  if (advected) courant_check(istl);
  if (HIADVFLAG == 1) higher_order_coefficients(istl);

  {
    const ScopedTimer timer(TADVTRANSP);
    advect_standard(istl, is2tl);
  }
  if (HIADVFLAG == 1) {
    const ScopedTimer timer(TADVTRANSP);
    advect_higher_order(istl, is2tl);
  }

  if (ISTRAN(GRP_TEM) >= 1) {
    const ScopedTimer timer(THEATPRCS);
    CALHEAT(istl);
  }
  if (ISTRAN(GRP_DYE) >= 1) dye_decay();

  run_stage(Stage::SedimentStep, call);
  run_stage(Stage::TransportBalance, call);

  if (KC != 1) {
    const ScopedTimer timer(TVERTDFUSN);
    diffuse_vertically(dtconc);
  }
  if (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1) sediment_totals();
  if (CONCOPT66A >= 1) concentration_assimilation();
}

}  // namespace kova
