// Start of a run from a restart snapshot of RESTOUT's layout ("restart.inp"): depths [m],
// flows [m3/s], layer velocities [m/s], turbulence, the groups card C6 column 9 names, the bed,
// the open-boundary memory, volume sources, channel flows and groundwater terms; then the
// state the first step needs that the file does not hold: face depths and their reciprocals,
// surface potentials g (h + bed) [m2/s2], layer flows, vertical velocities from continuity,
// volume sources of the restart time, bed temperature and the wet/dry state. Runs once in
// start-up after the boundary set-up; the restarted run counts its steps from 0.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "grid/restart_io.hpp"
#include "hydro/hydro.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

using restart::RestartInput;
using restart::Where;

// ---- The records of "restart.inp".

// The depth check of a cell after its first record: a negative depth stops the run; a depth
// below 1.0E-4 m is raised to the dry depth 0.9 x HDRYMIN, which must then hold water.
void check_depths(i32 l) {
  const auto line = [l](const char* text) {
    Fmt f(std::string("('") + text + "',3I7,2F10.4)");
    f << l << IL(l) << JL(l) << HP(l) << H1P(l);
    std::string s = f.str();
    s.pop_back();
    return s;
  };
  if (HP(l) < 0.0f || H1P(l) < 0.0f)
    fatal_stop(line("  NEGATIVE DEPTH RESTART, L,I,J,HP,H1P = ") +
               "\n RESTART.INP: THE DEPTHS OF THE CELL ARE NEGATIVE" +
               (RESTARTINMODE == -1 ? " AFTER THE SHIFT TO THE BED ELEVATION OF THIS RUN" : ""));
  // A depth that is not a number would pass both tests and spread through every reciprocal.
  if (!std::isfinite(HP(l)) || !std::isfinite(H1P(l)))
    fatal_stop(line("  NEGATIVE DEPTH RESTART, L,I,J,HP,H1P = ") +
               "\n RESTART.INP: THE DEPTHS OF THE CELL ARE NOT FINITE NUMBERS");
  if (HP(l) < 0.0001f || H1P(l) < 0.0001f) {
    console(line("  ZERO DEPTH RESTART (WARN), L,I,J,HP,H1P = "));
    HP(l) = 0.9f * HDRYMIN;
    H1P(l) = 0.9f * HDRYMIN;
    if (!(HP(l) > 0.0f))
      fatal_stop(line("  ZERO DEPTH RESTART, L,I,J,HP,H1P = ") +
                 "\n RESTART.INP: THE DRY-CELL DEPTH 0.9 x HDRYMIN (CARD C11 VALUE 7) GIVES THE "
                 "CELL NO WATER; HDRYMIN MUST BE ABOVE 0 TO RESTART FROM DRY CELLS");
  }
}

class Reader {
 public:
  Reader() : in_(true) {
    buf_.resize(static_cast<std::size_t>(std::max(KC, restart::bed_layers())) + 6);
    ibuf_.resize(static_cast<std::size_t>(KC) + 6);
  }

  // Reads the file; false when it ends where the volume sources begin.
  bool read_all() {
    last_ = Where{1000, "THE HEADER"};
    steps_ = in_.header_columns(last_);
    for (i32 l = 2; l <= LA; ++l) cell_block(l);
    boundary_memory();
    if (!volume_sources()) return false;
    for (i32 n = 1; n <= NCHANCON; ++n) {
      i32 ij[6];
      f32 q[2];
      last_ = Where{1032, "RECORD 25 (6 GRID INDICES, CHANFLOWB, CHANFLOWA)"};
      last_.link = n;
      in_.record(last_, ij, 6, q, 2);
      CHANFLOWB(n) = q[0];
      CHANFLOWA(n) = q[1];
    }
    if (GWEXCHOPT >= 1)
      for (i32 l = 2; l <= LA; ++l) {
        f32 g[2];
        last_ = Where{1033, "RECORD 26 (PSURFAUX, PSURFAUX2)"};
        last_.l = l;
        in_.reals(last_, g, 2);
        PSURFAUX(l) = g[0];
        PSURFAUX2(l) = g[1];
      }
    in_.expect_end(last_);
    return true;
  }
  void close() { in_.close(); }
  void say_clock_offset() const { in_.say_clock_offset(); }
  bool bed_changed() const { return bed_changed_; }
  i32 steps() const { return steps_; }

 private:
  f32* values(i32 code, const char* record, i32 l, int n, i32 cls = 0) {
    last_ = Where{code, record};
    last_.l = l;
    last_.cls = cls;
    in_.reals(last_, buf_.data(), n);
    return buf_.data();
  }
  void layers(FArray<f32, 2>& a, i32 code, const char* record, i32 l) {
    const f32* v = values(code, record, l, KC);
    for (i32 k = 1; k <= KC; ++k) a(l, k) = v[k - 1];
  }
  // Turbulence of the interfaces 0 to KC, as the closures keep it: every value 0 or more, and
  // at the interior interfaces (1 to KC - 1, which the closures renew and divide by) within
  // the interior's limits. The length scale as a fraction of the depth (QQLOWER) is held only
  // there: its start value kappa z (1 - z) at the surface, never renewed, rounds a few 1e-8
  // below 0.
  void interfaces(FArray<f32, 2>& a, i32 code, const char* record, i32 l,
                  const restart::Limits& interior, bool ends = true) {
    const f32* v = values(code, record, l, KC + 1);
    if (ends) in_.check(last_, "THE VALUE", v, KC + 1, restart::kNonNegative);
    in_.check(last_, "THE VALUE", v, KC + 1, interior, 1, KC);
    for (i32 k = 0; k <= KC; ++k) a(l, k) = v[k];
  }
  // Thicknesses and void ratios of the bed layers: 0 or more.
  void bed_record(FArray<f32, 2>& a, const char* record, i32 l) {
    const f32* v = values(1019, record, l, restart::bed_layers());
    in_.check(last_, "THE VALUE", v, restart::bed_layers(), restart::kNonNegative);
    for (i32 k = 1; k <= restart::bed_layers(); ++k) a(l, k) = v[k - 1];
  }
  void class_layers(FArray<f32, 3>& a, i32 code, const char* record, i32 l, i32 n, i32 top,
                    const restart::Limits& lim = restart::kFinite) {
    const f32* v = values(code, record, l, top, n);
    in_.check(last_, "THE VALUE", v, top, lim);
    for (i32 k = 1; k <= top; ++k) a(l, k, n) = v[k - 1];
  }
  // bed_mass: the limits of the bed's class masses (sediment and sand: 0 or more).
  void classes(i32 l, i32 count, FArray<f32, 3>& bed, FArray<f32, 3>& water, FArray<f32, 3>& bed1,
               FArray<f32, 3>& water1, const char* const names[4],
               const restart::Limits& bed_mass) {
    for (i32 n = 1; n <= count; ++n) {
      class_layers(bed, 1019, names[0], l, n, restart::bed_layers(), bed_mass);
      class_layers(water, 1019, names[1], l, n, KC);
      class_layers(bed1, 1020, names[2], l, n, restart::bed_layers(), bed_mass);
      class_layers(water1, 1020, names[3], l, n, KC);
    }
  }

  void cell_block(i32 l) {
    const f32* d = values(RESTARTINMODE == -1 ? 1002 : 1001,
                          "RECORD 1 (HP, H1P, HWQSTEP, HWQSTEP0, BELV)", l, 5);
    // The depths of the water-quality step are depths as a run keeps them: 0 or more.
    in_.check(last_, "THE DEPTH", d, 5, restart::kNonNegative, 2, 4);
    HP(l) = d[0];
    H1P(l) = d[1];
    HWQSTEP(l) = d[2];
    HWQSTEP0(l) = d[3];
    if (RESTARTINMODE != -1) {
      BELV(l) = d[4];
    } else {
      // The bed of this run stays; the water surface keeps the file's elevation.
      const f32 bold = d[4];
      if (bold != BELV(l)) {
        Fmt f("(2X,'I,J,BELVOLD,BELVNEW',1X,2I5,2F12.2)");
        f << IL(l) << JL(l) << bold << BELV(l);
        console(f);
        const f32 shift = bold - BELV(l);
        HP(l) += shift;
        H1P(l) += shift;
        HWQSTEP(l) += shift;
        HWQSTEP0(l) += shift;
        bed_changed_ = true;
      }
    }
    check_depths(l);

    const f32* q = values(1003, "RECORD 2 (QXEXT, QXEXT1, QYEXT, QYEXT1)", l, 4);
    QXEXT(l) = q[0];
    QXEXT1(l) = q[1];
    QYEXT(l) = q[2];
    QYEXT1(l) = q[3];
    layers(UVEL, 1004, "RECORD 3 (UVEL OF THE LAYERS)", l);
    layers(UVEL1, 1005, "RECORD 4 (UVEL1 OF THE LAYERS)", l);
    layers(VVEL, 1006, "RECORD 5 (VVEL OF THE LAYERS)", l);
    layers(VVEL1, 1007, "RECORD 6 (VVEL1 OF THE LAYERS)", l);
    // The intensity q2 is QQMIN or more where the closures renew it (to the file's digits),
    // and the length scale, which the closures divide by, is above 0 there.
    const restart::Limits q2{QQMIN > 0.0f ? (1.0 - 1.0e-6) * static_cast<f64>(QQMIN) : 0.0};
    interfaces(TURBQ2, 1008, "RECORD 7 (TURBQ2 OF THE INTERFACES 0 TO KC)", l, q2);
    interfaces(TURBQ2P, 1009, "RECORD 8 (TURBQ2P OF THE INTERFACES 0 TO KC)", l, q2);
    interfaces(TURBQ2L, 1010, "RECORD 9 (TURBQ2L OF THE INTERFACES 0 TO KC)", l,
               restart::kNonNegative);
    interfaces(TURBQ2LP, 1011, "RECORD 10 (TURBQ2LP OF THE INTERFACES 0 TO KC)", l,
               restart::kNonNegative);
    interfaces(QQLOWER, 1012, "RECORD 11 (QQLOWER OF THE INTERFACES 0 TO KC)", l,
               restart::kPositive, false);
    if (RSTOVERRIDE(GRP_SAL) == 1) {
      layers(SAL, 1013, "RECORD 12 (SAL OF THE LAYERS)", l);
      layers(SAL1, 1014, "RECORD 12 (SAL1 OF THE LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_TEM) == 1) {
      layers(TEM, 1015, "RECORD 13 (TEM OF THE LAYERS)", l);
      layers(TEM1, 1016, "RECORD 13 (TEM1 OF THE LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_DYE) == 1) {
      layers(DYE, 1017, "RECORD 14 (DYE OF THE LAYERS)", l);
      layers(DYE1, 1018, "RECORD 14 (DYE1 OF THE LAYERS)", l);
    }
    if (RSTOVERRIDE(GRP_SFL) == 1) {
      const f32* a = values(1021, "RECORD 15 (SFLAUX, SFL OF THE LAYERS)", l, KC + 1);
      for (i32 k = 1; k <= KC; ++k) SFL(l, k) = a[k];
      const f32* b = values(1022, "RECORD 15 (SFLAUX, SFL1 OF THE LAYERS)", l, KC + 1);
      SFLAUX(l) = b[0];  // the second copy is the one kept
      for (i32 k = 1; k <= KC; ++k) SFL1(l, k) = b[k];
    }
    static const char* const tox[4] = {
        "RECORD 16 (TOXB OF THE BED LAYERS)", "RECORD 16 (TOX OF THE LAYERS)",
        "RECORD 16 (TOXB1 OF THE BED LAYERS)", "RECORD 16 (TOX1 OF THE LAYERS)"};
    static const char* const sed[4] = {
        "RECORD 17 (SEDB OF THE BED LAYERS)", "RECORD 17 (SED OF THE LAYERS)",
        "RECORD 17 (SEDB1 OF THE BED LAYERS)", "RECORD 17 (SED1 OF THE LAYERS)"};
    static const char* const snd[4] = {
        "RECORD 18 (SNDB OF THE BED LAYERS)", "RECORD 18 (SND OF THE LAYERS)",
        "RECORD 18 (SNDB1 OF THE BED LAYERS)", "RECORD 18 (SND1 OF THE LAYERS)"};
    if (RSTOVERRIDE(GRP_TOX) == 1) classes(l, NTOX, TOXB, TOX, TOXB1, TOX1, tox, restart::kFinite);
    if (RSTOVERRIDE(GRP_SED) == 1)
      classes(l, NSED, SEDB, SED, SEDB1, SED1, sed, restart::kNonNegative);
    if (RSTOVERRIDE(GRP_SND) == 1)
      classes(l, NSND, SNDB, SND, SNDB1, SND1, snd, restart::kNonNegative);
    if (RSTOVERRIDE(GRP_SED) == 1 || RSTOVERRIDE(GRP_SND) == 1) {
      bed_record(HBED, "RECORD 19 (HBED OF THE BED LAYERS)", l);
      bed_record(HBED1, "RECORD 19 (HBED1 OF THE BED LAYERS)", l);
      bed_record(VRDBED, "RECORD 19 (VRDBED OF THE BED LAYERS)", l);
      bed_record(VRDBED1, "RECORD 19 (VRDBED1 OF THE BED LAYERS)", l);
    }
  }

  // The outflow steps are kept as read: relative to the writer's step counter they are
  // relative to the restarted counter, which starts from 0.
  void boundary_tables(i32 group, i32 cls, i32 nc, const char* record) {
    for (int side = 1; side <= 4; ++side) {
      FArray<i32, 3>& steps = restart::side_steps(side);
      FArray<f32, 3>& concs = restart::side_concs(side);
      for (i32 m = 1; m <= restart::side_count(side); ++m) {
        last_ = Where{1021 + 2 * side, record};
        last_.side = side;
        last_.m = m;
        last_.group = group;
        last_.cls = cls;
        last_.nc = nc;
        in_.ints(last_, ibuf_.data(), KC);
        // The writer keeps them relative to its step count, which the restarted run starts
        // from 0 again.
        in_.check(last_, "THE OUTFLOW STEP", ibuf_.data(), KC, restart::kStep);
        for (i32 k = 1; k <= KC; ++k) steps(m, k, nc) = ibuf_[k - 1];
        last_.code += 1;
        in_.reals(last_, buf_.data(), KC);
        for (i32 k = 1; k <= KC; ++k) concs(m, k, nc) = buf_[k - 1];
      }
    }
  }

  void boundary_memory() {
    for (i32 g = 1; g <= 4; ++g)
      if (RSTOVERRIDE(g) == 1)
        boundary_tables(g, 0, g, "RECORD 20 (OUTFLOW STEPS, CONCENTRATIONS)");
    if (RSTOVERRIDE(GRP_TOX) == 1)
      for (i32 nt = 1; nt <= NTOX; ++nt)
        boundary_tables(5, nt, TOXCONIDX(nt), "RECORD 21 (OUTFLOW STEPS, CONCENTRATIONS)");
    if (RSTOVERRIDE(GRP_SED) == 1)
      for (i32 ns = 1; ns <= NSED; ++ns)
        boundary_tables(6, ns, SEDCONIDX(ns), "RECORD 22 (OUTFLOW STEPS, CONCENTRATIONS)");
    if (RSTOVERRIDE(GRP_SND) == 1)
      for (i32 nx = 1; nx <= NSND; ++nx)
        boundary_tables(7, nx, SNDCONIDX(nx), "RECORD 23 (OUTFLOW STEPS, CONCENTRATIONS)");
  }

  // The file may end exactly where these records begin (a snapshot written without them);
  // an end anywhere else stops the run.
  bool volume_sources() {
    for (i32 l = 2; l <= LA; ++l) {
      last_ = Where{1031, "RECORD 24 (QSUMCELL, QSUMLK OF THE LAYERS)"};
      last_.l = l;
      if (!in_.reals(last_, buf_.data(), KC + 1, l == 2)) return false;
      QSUMCELL(l) = buf_[0];
      for (i32 k = 1; k <= KC; ++k) QSUMLK(l, k) = buf_[k];
    }
    return true;
  }

  RestartInput in_;
  Where last_;
  std::vector<f32> buf_;
  std::vector<i32> ibuf_;
  bool bed_changed_ = false;
  i32 steps_ = 0;  // the writer's step count since its cold start
};

// ---- The derived state.

// Plan area of a cell [m2] as the face depths weigh it, and the reciprocal of the cell area
// of the continuity equation. Start-up sets CELLAREA and CELLAREAINV of the water cells only
// after the restart readers, so both are formed here as it will (the area factor CELLINIT1
// of the boundary set-up times the cell sizes); the dummy cells keep the area of the initial
// values. The face depths are then those the external mode forms at every step.
f32 plan_area(i32 x) {
  return x >= 2 && x <= LA ? CELLINIT1(x) * DXCELL(x) * DYCELL(x) : CELLAREA(x);
}
f32 area_inv(i32 l) { return 1.0f / (CELLINIT1(l) * DXCELL(l) * DYCELL(l)); }

void zero_dummy_layers() {
  for (i32 l : {1, LC})
    for (i32 k = 1; k <= KC; ++k) {
      for (FArray<f32, 2>* a : {&SAL, &SAL1, &TEM, &TEM1, &DYE, &DYE1, &SFL, &SFL1, &QXLAY, &QXLAY1,
                                &QYLAY, &QYLAY1, &UVEL2, &VVEL2})
        (*a)(l, k) = 0.0f;
      for (FArray<f32, 3>* a : {&TOX, &TOX1, &SED, &SED1, &SND, &SND1}) (*a)(l, k, 1) = 0.0f;
    }
}

void layer_flows() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QXLAY1(l, k) = H1U(l) * YLENU(l) * UVEL1(l, k);
      QXLAY(l, k) = HU(l) * YLENU(l) * UVEL(l, k);
      QYLAY1(l, k) = H1V(l) * XLENV(l) * VVEL1(l, k);
      QYLAY(l, k) = HV(l) * XLENV(l) * VVEL(l, k);
    }
}

void depths_and_potentials() {
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HPAUX(l) = 1.0f / HP(l);
    const f32 uinv = 1.0f / (XLENU(l) * YLENU(l));
    const f32 vinv = 1.0f / (XLENV(l) * YLENV(l));
    HU(l) = face_depth(plan_area(l), HP(l), plan_area(l - 1), HP(l - 1), uinv);
    H1U(l) = face_depth(plan_area(l), H1P(l), plan_area(l - 1), H1P(l - 1), uinv);
    P1(l) = surface_potential_of(depth_total_before(l), BELV(l));
    P(l) = surface_potential(l);
    VFLOWHD(l) = 1.0f / HU(l);
    H1UAUX(l) = 1.0f / H1U(l);
    HV(l) = face_depth(plan_area(l), HP(l), plan_area(ls), HP(ls), vinv);
    H1V(l) = face_depth(plan_area(l), H1P(l), plan_area(ls), H1P(ls), vinv);
    H1VAUX(l) = 1.0f / H1V(l);
    UFLOWHD(l) = 1.0f / HV(l);
  }
  if (LA < 2) return;
  for (const auto& [d, s] : {std::pair<i32, i32>{1, 2}, std::pair<i32, i32>{LC, LA}}) {
    for (FArray<f32, 1>* a : {&H1U, &H1V, &P1, &HU, &HV, &P}) (*a)(d) = (*a)(s);
    HPAUX(d) = 1.0f / HP(s);
    VFLOWHD(d) = 1.0f / HU(s);
    UFLOWHD(d) = 1.0f / HV(s);
    H1UAUX(d) = 1.0f / H1U(s);
    H1VAUX(d) = 1.0f / H1V(s);
  }
}

// After a bed change the layer velocities are scaled so that the layer flows add up to the
// depth-integrated flows of the file. A layer flow is per unit layer fraction, so the column
// sum weighs each layer by its fraction.
void rescale_velocities() {
  const auto scale = [](FArray<f32, 2>& u, FArray<f32, 2>& v, const FArray<f32, 2>& qx,
                        const FArray<f32, 2>& qy, const FArray<f32, 1>& qxe,
                        const FArray<f32, 1>& qye) {
    for (i32 l = 2; l <= LA; ++l) {
      UEXT(l) = 0.0f;
      VEXT(l) = 0.0f;
      for (i32 k = 1; k <= KC; ++k) {
        UEXT(l) += LAYERFRAC(k) * qx(l, k);
        VEXT(l) += LAYERFRAC(k) * qy(l, k);
      }
    }
    for (i32 l = 2; l <= LA; ++l) {
      if (UEXT(l) != 0.0f) {
        const f32 r = qxe(l) / UEXT(l);
        for (i32 k = 1; k <= KC; ++k) u(l, k) *= r;
      }
      if (VEXT(l) != 0.0f) {
        const f32 r = qye(l) / VEXT(l);
        for (i32 k = 1; k <= KC; ++k) v(l, k) *= r;
      }
    }
  };
  scale(UVEL1, VVEL1, QXLAY1, QYLAY1, QXEXT1, QYEXT1);
  scale(UVEL, VVEL, QXLAY, QYLAY, QXEXT, QYEXT);
  layer_flows();
}

// Vertical velocities [m/s] from the continuity of each layer. The two-time-level step reads
// WVEL before it renews it, as its own internal mode left it: from the mean of the new and
// the previous level's layer divergence, which the snapshot holds both of. The other loop
// and WVEL1 take each level on its own.
void vertical_velocities() {
  std::vector<char> open(static_cast<std::size_t>(LC) + 1, 0);
  for (i32 i = 1; i <= NOPENBC; ++i) open[static_cast<std::size_t>(LTRANMASK(i))] = 1;
  const auto open_boundary = [&](i32 l) { return open[static_cast<std::size_t>(l)] != 0; };
  const bool two_level = TIMELOOPOPT > 0;
  const i32 ks = std::max(1, KC - 1);
  for (i32 k = 1; k <= ks; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l);
      const f32 ainv = area_inv(l);
      const f32 s = QSUMLK(l, k) - LAYERFRAC(k) * QSUMCELL(l);
      const f32 d = QXLAY(l + 1, k) - QXLAY(l, k) - QXEXT(l + 1) + QXEXT(l) + QYLAY(ln, k) -
                    QYLAY(l, k) - QYEXT(ln) + QYEXT(l);
      const f32 d1 = QXLAY1(l + 1, k) - QXLAY1(l, k) - QXEXT1(l + 1) + QXEXT1(l) + QYLAY1(ln, k) -
                     QYLAY1(l, k) - QYEXT1(ln) + QYEXT1(l);
      if (two_level) {
        // The internal mode's own sums, term by term, so that the value is its value.
        const f32 dnew = QXLAY(l + 1, k) - QXLAY(l, k) + QYLAY(ln, k) - QYLAY(l, k) -
                         (QXEXT(l + 1) - QXEXT(l) + QYEXT(ln) - QYEXT(l));
        const f32 dold = QXLAY1(l + 1, k) - QXLAY1(l, k) + QYLAY1(ln, k) - QYLAY1(l, k) -
                         (QXEXT1(l + 1) - QXEXT1(l) + QYEXT1(ln) - QYEXT1(l));
        WVEL(l, k) = WVEL(l, k - 1) - 0.5f * LAYERFRAC(k) * ainv * (dnew + dold) + s * ainv;
        // One layer has no vertical flow; the open-boundary cells are held without it.
        if (KC == 1 || open_boundary(l)) WVEL(l, k) = 0.0f;
      } else {
        WVEL(l, k) =
            FACESW1(l) * (WVEL(l, k - 1) - LAYERFRAC(k) * ainv * d) + FACESW1(l) * ainv * s;
      }
      WVEL1(l, k) =
          FACESW1(l) * (WVEL1(l, k - 1) - LAYERFRAC(k) * ainv * d1) + FACESW1(l) * ainv * s;
    }
}

// The depth-mean flows per unit width of the faces [m2/s], which the next external step reads
// for its bottom friction before it renews them: with layers the internal mode's layer sum,
// with one layer the external mode's flow, each over the face width.
void depth_mean_flows() {
  for (i32 l = 2; l <= LA; ++l) {
    if (KC > 1) {
      UEXT(l) = 0.0f;
      VEXT(l) = 0.0f;
      for (i32 k = 1; k <= KC; ++k) {
        UEXT(l) += QXLAY(l, k) * LAYERFRAC(k);
        VEXT(l) += QYLAY(l, k) * LAYERFRAC(k);
      }
    } else {
      UEXT(l) = QXEXT(l);
      VEXT(l) = QYEXT(l);
    }
    UEXT(l) = UEXT(l) * (1.0f / YLENU(l));
    VEXT(l) = VEXT(l) * (1.0f / XLENV(l));
  }
}

// temp.rst holds one record a water cell, each L, I, J, the KC layer temperatures and the bed
// temperature, as "(3I5,12F7.3,...)" writes them. A file of other sizes is refused: a record
// with values left on its line holds more layers, records after the last cell belong to a
// larger grid; the ends of a smaller grid or of fewer layers stop the read itself. A record
// must name its own cell (records out of place are refused, not taken for their neighbours'),
// and every temperature must have the three decimals of its writer (a number cut short is
// refused, not read as another temperature).
void bed_temperature() {
  SideFile in("temp.rst", SideFile::Need::Required, SideFile::Progress::None);
  restart::restart_file_read("TEMP.RST");
  const std::string what =
      "L, I, J, " + std::to_string(KC) + " TEMPERATURES, THEN THE BED TEMPERATURE";
  const auto mismatch = [&](const std::string& why) {
    fatal_stop("TEMP.RST: " + why + " (" + std::to_string(LA - 1) + " WATER CELLS OF " +
               std::to_string(KC) + " LAYERS): THE FILE WAS WRITTEN FOR ANOTHER GRID\n" +
               in.in().detail());
  };
  constexpr restart::Form kF7_3{3, false, "F7.3"};
  std::vector<f32> layers(static_cast<std::size_t>(KC));
  in.cell_records(0, what, [&](i32 l, ListRead& r) {
    i32 id[3] = {};
    r.items(id, 3);
    const restart::FormFault lf = restart::take_reals(r, layers.data(), KC, kF7_3);
    const restart::FormFault bf = restart::take_reals(r, &BEDTEMP(l), 1, kF7_3);
    if (r.status() != ReadStatus::OK) return;
    if (!r.left_over().empty())
      mismatch("THE RECORD OF " + restart::cell_text(l) + " HOLDS MORE THAN THE " + what);
    if (id[0] != l || id[1] != IL(l) || id[2] != JL(l))
      fatal_stop("TEMP.RST: THE RECORD OF " + restart::cell_text(l) + " NAMES L, I, J = " +
                 std::to_string(id[0]) + " " + std::to_string(id[1]) + " " + std::to_string(id[2]) +
                 ": THE RECORDS ARE OUT OF PLACE, OR THE FILE WAS WRITTEN FOR ANOTHER GRID\n" +
                 in.in().detail());
    const bool bed = lf.at < 0 && bf.at >= 0;
    if (lf.at >= 0 || bf.at >= 0)
      fatal_stop(
          "TEMP.RST: " +
          (bed ? std::string("BEDTEMP") : "THE TEMPERATURE OF LAYER " + std::to_string(lf.at + 1)) +
          " OF " + restart::cell_text(l) + ": " +
          restart::form_text(bed ? bf.text : lf.text, kF7_3) + "\n" + in.in().detail());
    for (i32 k = 1; k <= KC; ++k)
      restart::check_cell_value("TEMP.RST", "THE TEMPERATURE OF LAYER " + std::to_string(k), l,
                                layers[static_cast<std::size_t>(k - 1)], restart::kFinite);
    restart::check_cell_value("TEMP.RST", "BEDTEMP", l, BEDTEMP(l), restart::kFinite);
  });
  std::string line;
  while (in.in().next_line(line))
    if (line.find_first_not_of(" \t") != std::string::npos)
      mismatch("RECORDS GO ON AFTER THE LAST WATER CELL");
}

// The faces of cell l and the coefficients of the wet/dry handling beside them; an open
// coefficient is half the face width, as the external mode sets it.
void set_west(i32 l, bool open) {
  FACEU(l) = open ? 1.0f : 0.0f;
  WETDRYB(l) = open ? 0.5f * YLENU(l) : 0.0f;
}
void set_south(i32 l, bool open) {
  FACEV(l) = open ? 1.0f : 0.0f;
  WETDRYA(l) = open ? 0.5f * XLENV(l) : 0.0f;
}
void close_cell(i32 l) {
  const i32 ln = LJPLUS(l);
  set_west(l, false);
  set_west(l + 1, false);
  set_south(l, false);
  set_south(ln, false);
}

void wet_dry_by_depth() {
  for (i32 l = 2; l <= LA; ++l) {
    if (HP(l) > HDRYMIN) {
      CELLDRYI(l) = 0;
    } else {
      CELLDRYI(l) = 1;
      close_cell(l);
    }
  }
}

// A dry cell that is filling opens only the faces through which water flows in from a
// neighbour deeper than twice the dry depth.
void wet_dry_by_inflow() {
  const f32 h2 = 2.0f * HDRYMIN;
  for (i32 l = 2; l <= LA; ++l) {
    if (HP(l) > HDRYMIN) continue;
    const i32 ln = LJPLUS(l);
    const i32 ls = LJMINUS(l);
    if ((HP(l) - H1P(l)) / DT <= 0.0f) {
      close_cell(l);
      if (CELLDRYI(l) == 0) CELLDRYI(l) = 1;
      continue;
    }
    set_south(l, false);
    set_south(ln, false);
    set_west(l, FACESW2(l) > 0.5f && QXEXT(l) > 0.0f && HP(l - 1) > h2);
    set_west(l + 1, FACESW2(l + 1) > 0.5f && QXEXT(l + 1) < 0.0f && HP(l + 1) > h2);
    if (FACESW3(l) > 0.5f && QYEXT(l) > 0.0f && HP(ls) > h2) set_south(l, true);
    if (FACESW3(ln) > 0.5f && QYEXT(ln) < 0.0f && HP(ln) > h2) set_south(ln, true);
    CELLDRYI(l) = FACEU(l) + FACEU(l + 1) + FACEV(l) + FACEV(ln) < 0.5f ? 1 : 0;
  }
}

// WETDRY = 99: the cell and face state of the run that wrote the snapshot, from "rstwd.inp";
// each record is echoed to "rstwd.rck" beside the fixed face switches of this run. A record
// names its own cell and holds what a run writes there: the dry switch 0 or 1, a count of dry
// steps, the dry state 0 to 2 and the face switches 0 to 1 with their three decimals.
void wet_dry_from_file() {
  console("READING RESTART FILE: RSTWD.INP");
  std::vector<i32> ids(static_cast<std::size_t>(3 * std::max(LC, 1)));
  {
    constexpr restart::Form kF7_3{3, false, "F7.3"};
    SideFile in("rstwd.inp", SideFile::Need::Required, SideFile::Progress::None);
    restart::restart_file_read("RSTWD.INP");
    in.cell_records(
        0, "L, I, J, CELLDRYI, DRYFLAG2, CELLISTATE, FACEU, FACEV",
        [&](i32 l, ListRead& r) {
          i32* id = &ids[static_cast<std::size_t>(3 * l)];
          r >> id[0] >> id[1] >> id[2] >> CELLDRYI(l) >> DRYFLAG2(l) >> CELLISTATE(l);
          f32 face[2] = {};
          const restart::FormFault bad = restart::take_reals(r, face, 2, kF7_3);
          if (r.status() != ReadStatus::OK) return;
          const auto stop = [&](const std::string& why) {
            fatal_stop("RSTWD.INP: THE RECORD OF " + restart::cell_text(l) + " " + why + "\n" +
                       in.in().detail());
          };
          if (id[0] != l || id[1] != IL(l) || id[2] != JL(l))
            stop("NAMES L, I, J = " + std::to_string(id[0]) + " " + std::to_string(id[1]) + " " +
                 std::to_string(id[2]) +
                 ": THE RECORDS ARE OUT OF PLACE, OR THE FILE WAS WRITTEN FOR "
                 "ANOTHER GRID");
          if (bad.at >= 0)
            stop(std::string(bad.at == 0 ? "(FACEU)" : "(FACEV)") + ": " +
                 restart::form_text(bad.text, kF7_3));
          FACEU(l) = face[0];
          FACEV(l) = face[1];
          const char* file = "RSTWD.INP";
          restart::check_cell_value(file, "CELLDRYI", l, CELLDRYI(l), restart::kSwitch);
          restart::check_cell_value(file, "DRYFLAG2", l, DRYFLAG2(l), restart::kCount);
          restart::check_cell_value(file, "CELLISTATE", l, CELLISTATE(l), {0.0, 2.0});
          restart::check_cell_value(file, "FACEU", l, FACEU(l), restart::kFraction);
          restart::check_cell_value(file, "FACEV", l, FACEV(l), restart::kFraction);
        },
        false);  // the writer's fixed copies stand after the values read
  }
  // Written once the whole file has been read, so a bad record leaves no partial echo.
  ReplaceFile rck("rstwd.rck");
  for (i32 l = 2; l <= LA; ++l) {
    const i32* id = &ids[static_cast<std::size_t>(3 * l)];
    Fmt r("(6I10,4F7.3)");
    r << id[0] << id[1] << id[2] << CELLDRYI(l) << DRYFLAG2(l) << CELLISTATE(l) << FACEU(l)
      << FACEV(l) << FACESW2(l) << FACESW3(l);
    rck.write(r);
  }
  rck.commit();
}

void derived_state(bool bed_changed, bool sources_read) {
  zero_dummy_layers();
  for (i32 l = 2; l <= LA; ++l) {
    QYEXT(l) *= FACEV(l);
    QYEXT1(l) *= FACEV(l);
    QXEXT(l) *= FACEU(l);
    QXEXT1(l) *= FACEU(l);
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      UVEL(l, k) *= FACEU(l);
      UVEL1(l, k) *= FACEU(l);
      VVEL(l, k) *= FACEV(l);
      VVEL1(l, k) *= FACEV(l);
    }
  depths_and_potentials();
  restart::check_flows("RECORD 2 (QXEXT, QXEXT1, QYEXT, QYEXT1)",
                       "RECORDS 3 TO 6 (UVEL, UVEL1, VVEL, VVEL1)");
  layer_flows();
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SAL(l, k) = std::max(SAL(l, k), 0.0f);
      SAL1(l, k) = std::max(SAL1(l, k), 0.0f);
    }
  if (RESTARTINMODE == -1 && bed_changed) rescale_velocities();
  depth_mean_flows();

  N = 0;
  if (WETDRY == 0) CALTSXY();
  // A snapshot without volume sources has them rebuilt whatever the wet/dry option.
  if (WETDRY == 0 || !sources_read) CALQVS(2);
  vertical_velocities();

  if (ISTRAN(GRP_TEM) > 0 && RSTOVERRIDE(GRP_TEM) > 0) bed_temperature();
  if ((WETDRY >= 1 && WETDRY <= 96)) wet_dry_by_depth();
  if (WETDRY == 98) wet_dry_by_inflow();
  if (WETDRY == 99) wet_dry_from_file();
  for (i32 l = 2; l <= LA; ++l) {
    if (CELLISTATE(l) == 0) CELLWET(l) = b32(true);
    if (CELLISTATE(l) > 0) CELLWET(l) = b32(false);
  }
}

}  // namespace

void RESTIN1() {
  console("READING RESTART FILE: RESTART.INP");
  Reader r;
  const bool whole = r.read_all();
  r.close();
  r.say_clock_offset();
  restart::turbulence_velocity_from_intensity();
  restart::continue_step_counts(r.steps());
  if (!whole)
    console(
        " RESTART.INP ENDS WHERE ITS VOLUME SOURCES BEGIN: THEY ARE REBUILT FOR THE RESTART "
        "TIME; CHANNEL FLOWS AND GROUNDWATER TERMS KEEP THEIR START VALUES");
  derived_state(r.bed_changed(), whole);
}

}  // namespace kova
