// CALPUV9C: one step of the three-time-level external mode with wetting and drying and subgrid-
// channel links: the step of CALPUV9 (new potential P [m2/s2], face flows [m3/s], depths [m])
// with every face reopened first, then passes that close the faces of cells found at or below the
// dry depth and solve again until no cell newly dries; each pass couples the links into the system
// and moves their flows between their cells' depths. Serial apart from the solver.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "common/run.hpp"
#include "grid/grid.hpp"
#include "hydro/dry_cell_outflow.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The link flows of the level before the previous one at entry, the old flow of the link terms
// [m3/s]; made on first use. Every call overwrites them before it reads them.
struct Work {
  FArray<f32, 1> QCHANPREVB{"QCHANPREVB"};
  FArray<f32, 1> QCHANPREVA{"QCHANPREVA"};
};

state::RunWork<Work> kept{"CALPUV9C"};

Work& work() {
  Work& w = *kept;
  const i32 n = std::max(NCHANDIM, 0);
  if (!w.QCHANPREVB.allocated() || w.QCHANPREVB.extent(1) != n) {
    w.QCHANPREVB.allocate(n);
    w.QCHANPREVA.allocate(n);
  }
  return w;
}

// Every face is reopened from its start-of-run switch and weight, so that no face stays closed
// by the drying of the previous step.
void reopen_faces() {
  for (i32 l = 2; l <= LA; ++l) {
    const i32 le = l + 1, ln = LJPLUS(l);
    WETDRYB(l) = SOLVCOEFB(l);
    WETDRYB(le) = SOLVCOEFB(le);
    FACEV(l) = FACESW3(l);
    WETDRYA(l) = SOLVCOEFA(l);
    FACEV(ln) = FACESW3(ln);
    WETDRYA(ln) = SOLVCOEFA(ln);
    FACEU(l) = FACESW2(l);
    FACEU(le) = FACESW2(le);
  }
}

// One-way dry-cell test in increasing L: a cell at or below the dry depth closes its four
// faces, and a newly closed cell gives through them at most the water it holds
// (hydro/dry_cell_outflow.hpp). The reference level of the depths: on a leapfrog step level
// n-1, whose layer flows QXLAY1 holds until the levels move on, on a correction step the level
// the step starts from. True when a cell was newly flagged dry in this call.
bool dry_cells(const i32& ntimelevel) {
  const bool three = ntimelevel == 3;
  const ReferenceFlows ref{three ? QXEXTAUX : QXEXT1,
                           three ? QYEXTAUX : QYEXT1,
                           QXLAY1,
                           QYLAY1,
                           0.5f * DTSTEP,
                           0.5f * GRAV};
  const FArray<f32, 1>& h0 = three ? H2P : H1P;
  const bool ground = GWEXCHOPT > 0;
  bool changed = false;
  for (i32 l = 2; l <= LA; ++l) {
    if (!(HP(l) <= HDRYMIN)) continue;
    if (CELLDRYI(l) == 0) {
      CELLDRYI(l) = 1;
      changed = true;
      f32 sources = DTSTEP * QSUMCELL(l);
      if (ground) sources = sources - DTSTEP * (SEEPCLASS(l) + DIVEXCELL(l));
      limit_closed_cell_outflows(l, h0(l), sources, ref);
    }
    const i32 ln = LJPLUS(l);
    FACEV(l) = FACEV(ln) = FACEU(l) = FACEU(l + 1) = 0.0f;
    WETDRYA(l) = WETDRYB(l) = WETDRYB(l + 1) = WETDRYA(ln) = 0.0f;
  }
  return changed;
}

// The old level's bed stress of a face split where, explicit, it would take more than the
// face holds over the step. The stress is c u1, with c the face's drag [m/s] and u1 its
// bottom-layer velocity; over the step it takes the share d = step c / h of the face's flow.
// Over a few centimetres of water d is far above 1: the viscous part of the drag alone,
// 2 KC VVISC0 / h, is 4e-3 / 0.05 m/s in 5 cm of a two-layer basin, d = 2,880 on a leapfrog
// step of 1,800 s. Explicit, such a stress reverses the flow into a burst (some 900 m3/s over
// a 100 m face), the solve overshoots, and the dry test leaves the cells of one leapfrog level
// frozen as films, over which a wind then drives the water at metres a second. Split as
// c ubar + c (u1 - ubar), the part of the mean velocity ubar is taken on the new flow,
// dividing it by 1 + d, and the part of the shear stays on the old level: the flow is damped
// toward the balance of wind and drag that the explicit stress has, without the burst. A face
// the last step's dry test closed holds none of its explicit terms; it takes the damping of
// its old flow alone. A face with d <= 1 keeps its explicit stress, as without drying.
void implicit_shallow_bed_stress() {
  // One face: its explicit flow and friction factor, old flow q1, depth h, drag c, and whether
  // the explicit flow was formed with the face open (1) or closed (0).
  const auto face = [](f32& qexpl, f32& factor, f32 q1, f32 h, f32 c, f32 open) {
    const f32 d = DTSTEP * PUVPAR5 * c / h;
    if (!(d > 1.0f)) return;
    const f32 g = 1.0f / (1.0f + d);
    qexpl = g * (qexpl + open * d * q1 * factor);
    factor = g * factor;
  };
  for (i32 l = 2; l <= LA; ++l) {
    if (FACESW2(l) > 0.0f && H1U(l) > 0.0f) {
      const f32 c = VVISCBKC / H1U(l) +
                    BOTROUGHY(l) * std::sqrt(UVEL1(l, 1) * UVEL1(l, 1) + VVELBOT(l) * VVELBOT(l));
      face(QXEXPL(l), OBCELEVB(l), QXEXT1(l), H1U(l), c, FACEU(l) / FACESW2(l));
    }
    if (FACESW3(l) > 0.0f && H1V(l) > 0.0f) {
      const f32 c = VVISCBKC / H1V(l) +
                    BOTROUGHX(l) * std::sqrt(VVEL1(l, 1) * VVEL1(l, 1) + UVELBOT(l) * UVELBOT(l));
      face(QYEXPL(l), OBCELEVA(l), QYEXT1(l), H1V(l), c, FACEV(l) / FACESW3(l));
    }
  }
}

// The five report lines of a cell with a negative depth, with the dry flags of the cell and of
// the neighbours across its faces.
void report(i32 l) {
  const i32 i = IL(l), j = JL(l), ln = LJPLUS(l), ls = LJMINUS(l);
  std::string b;
  b += fmt("('  NEG DEPTH AT I,J =',3I4,'  HP,H1P,H2P =',3(2X,F12.4))", i, j, CELLDRYI(l), HP(l),
           H1P(l), H2P(l));
  b += fmt("('  NEG DEPTH AT I,J =',3I4,'  HUW,H1UW =',2(2X,F12.4))", i, j, CELLDRYI(l - 1), HU(l),
           H1U(l));
  b += fmt("('  NEG DEPTH AT I,J =',3I4,'  HUE,H1UE =',2(2X,F12.4))", i, j, CELLDRYI(l + 1),
           HU(l + 1), H1U(l + 1));
  b += fmt("('  NEG DEPTH AT I,J =',3I4,'  HVS,H1VS =',2(2X,F12.4))", i, j, CELLDRYI(ls), HV(l),
           H1V(l));
  b += fmt("('  NEG DEPTH AT I,J =',3I4,'  HVN,H1VN =',2(2X,F12.4))", i, j, CELLDRYI(ln), HV(ln),
           H1V(ln));
  console_text(b);
  kovalog().text(b);
}

// The link table of a negative-depth stop in KOVALOG.OUT: per link its host cell with the new
// flow, then its channel cell with the flow of the previous level.
void link_table() {
  for (i32 i = 1; i <= NCHANCON; ++i) {
    kovalog().line(" NMD MTYP   I    J   IDRY      P         H            Q");
    const i32 type = CHANTYPE(i);
    if (type != 1 && type != 2) continue;
    const i32 m = CHANLCHAN2(i), n = type == 1 ? CHANLCHAN(i) : CHANLHOST(i);
    const f32 q = type == 1 ? CHANFLOWB(i) : CHANFLOWA(i);
    const f32 qp = type == 1 ? CHANPARB(i) : CHANPARA(i);
    kovalog().text(fmt("(5I5,3F13.4)", i, type, IL(n), JL(n), CELLDRYI(n), P(n), HP(n), q));
    kovalog().text(fmt("(10X,3I5,3F13.4)", IL(m), JL(m), CELLDRYI(m), P(m), HP(m), qp));
  }
}

void negative_depths(const i32& ntimelevel) {
  if (NEGDEPOPT <= 0) return;
  bool found = false;
  for (i32 l = 2; l <= LA; ++l)
    if (!(HP(l) >= 0.0f)) {  // a NaN depth counts as negative
      report(l);
      found = true;
    }
  if (NEGDEPOPT != 2 || !found) return;
  if (NCHANCON > 0) link_table();
  RESTOUT(1);
  write_extmode_dumps(ntimelevel, HUSTEP, HVSTEP, false);
  fatal_stop("  NEGATIVE DEPTH (NEGDEPOPT = 2): RUN STOPPED AT STEP N = " + std::to_string(N));
}

}  // namespace

void puv9c_link_entry(const i32& ntimelevel) {
  Work& w = work();
  for (i32 i = 1; i <= NCHANCON; ++i) {
    w.QCHANPREVB(i) = CHANPARB(i);
    w.QCHANPREVA(i) = CHANPARA(i);
  }
  if (ntimelevel != 3) return;
  for (i32 i = 1; i <= NCHANCON; ++i) {
    CHANPARB(i) = CHANFLOWB(i);
    CHANPARA(i) = CHANFLOWA(i);
  }
}

void puv9c_link_terms(const i32& ntimelevel) {
  Work& w = work();
  // The reference depth: level n-1 after the shift of a leapfrog step, else the level held.
  const FArray<f32, 1>& hold = ntimelevel == 3 ? H2P : H1P;
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const ChanLink k = chan_link(i, w.QCHANPREVB, w.QCHANPREVA);
    f32 a = 0.0f, b = 0.0f;
    if (k.n > 0) {
      const i32 m = k.m, n = k.n;
      // The link conducts from the cell of the higher potential when that cell is wet in this
      // call; water leaves a host only above the wet depth, a channel cell above the dry depth.
      bool conducts = false;
      f32 hmin = 0.0f;
      if (P(n) > P(m) && hold(n) > HWETMIN && CELLDRYI(n) == 0) {
        conducts = true;
        hmin = HWETMIN;
      } else if (P(m) > P(n) && hold(m) > HDRYMIN && CELLDRYI(m) == 0) {
        conducts = true;
        hmin = HDRYMIN;
      }
      if (conducts) {
        const f32 hm = chan_link_depth(i, k, hold(n), hold(m));
        if (hm > 0.0f) {
          a = chan_friction(i, k, DTSTEP, hm);
          // The conductance carries the face width, so that the link flow is a volume flow.
          b = chan_conductance(k, DTSTEP, std::max(hm - hmin, 0.0f));
        }
      }
    }
    CHANFRIC(i) = a;
    CHANCOND(i) = b;
    chan_add_coupling(i, k, GRAV * a * b);
    if (k.n > 0) chan_add_rhs(k, GRAV * a * k.qold);
  }
}

void puv9c_link_flows() {
  Work& w = work();
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const ChanLink k = chan_link(i, w.QCHANPREVB, w.QCHANPREVA);
    if (k.n == 0) continue;  // a link of another type keeps its flows
    const f32 a = CHANFRIC(i), b = CHANCOND(i);
    const f32 q = a * k.qold - a * b * (P(k.m) - P(k.n));
    CHANFLOWB(i) = k.type == 1 ? q : 0.0f;
    CHANFLOWA(i) = k.type == 2 ? q : 0.0f;
  }
}

void puv9c_link_exchange() {
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const i32 type = CHANTYPE(i);
    if (type != 1 && type != 2) continue;
    const i32 m = CHANLCHAN2(i), n = type == 1 ? CHANLCHAN(i) : CHANLHOST(i);
    const f32 q = type == 1 ? CHANFLOWB(i) : CHANFLOWA(i);
    const f64 v = static_cast<f64>(DTSTEP) * static_cast<f64>(q);
    store_add_signed(HP(m), HPREM(m), v / static_cast<f64>(CELLAREA(m)));
    store_add_signed(HP(n), HPREM(n), -v / static_cast<f64>(CELLAREA(n)));
  }
}

void puv9c_begin(const i32& ntimelevel, f32& half) {
  puv9_step_length(ntimelevel, half);
  for (i32 l = 1; l <= LC; ++l) CELLDRYI(l) = 0;
  if (NCHANCON > 0) puv9c_link_entry(ntimelevel);
  puv9_baroclinic_forces();
  puv9_explicit_flows(ntimelevel, half);
  if (WETDRY > 0) implicit_shallow_bed_stress();
  reopen_faces();
  puv9_source_limits();
  puv9_old_level_rhs();
  if (ntimelevel == 3) puv9_level_shift();
}

void puv9c_solve_pass(const i32& ntimelevel, const f32& half) {
  for (i32 l = 2; l <= LA; ++l) FP(l) = FPOLD(l);
  puv9_rhs();
  puv9_write_fp(ntimelevel);
  puv9_coefficients(half);
  if (NOPENBC > 0) SETOPENBC(DTSTEP, half, DTSTEPINV, HUSTEP, HVSTEP);
  puv9_form_diagonal();
  if (NCHANCON > 0) puv9c_link_terms(ntimelevel);
  // The symmetric scaling is not a form of this step: solver types other than 9 solve the
  // unscaled system of this pass, link couplings included.
  const f32 s = puv9_solver_system("CALPUV9C", false);
  if (SOLVERTYPE == 9)
    for (i32 i = 1; i <= NCHANCON; ++i) CCCHAN(i) = s * CCCHAN(i);
  if (NCHANCON > 0)
    CONGRADC();
  else
    CONGRAD();
  puv9_write_eq(ntimelevel);
  puv9_face_flows(half);
  if (NCHANCON > 0) puv9c_link_flows();
  puv9_depths(ntimelevel);
  puv9_open_boundary_depths();
  if (NCHANCON > 0) puv9c_link_exchange();
}

bool puv9c_end_pass(const i32& ntimelevel) {
  puv9_surface_and_face_depths();
  return WETDRY > 0 && dry_cells(ntimelevel);
}

void puv9c_end(const i32& ntimelevel) {
  puv9_groundwater_store(ntimelevel);
  negative_depths(ntimelevel);
  puv9_continuity_check(ntimelevel);
  if (WETDRY > 0 && ntimelevel == 3) {
    f32 s = 0.0f;
    for (i32 l = 2; l <= LA; ++l)
      if (CELLSWITCH(l) != 0.0f) s += QSUMCELL(l) - SEEPCLASS(l) - DIVEXCELL(l);
    PUVFACA4 = PUVFACA4 + s * DT;
    PUVFAC44 = PUVFAC44 + s * DT;
  }
}

void CALPUV9C(const i32& ntimelevel) {
  f32 half = 0.0f;
  puv9c_begin(ntimelevel, half);
  do {
    puv9c_solve_pass(ntimelevel, half);
  } while (puv9c_end_pass(ntimelevel));
  puv9c_end(ntimelevel);
}

}  // namespace kova
