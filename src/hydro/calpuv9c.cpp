// CALPUV9C: one step of the three-time-level external mode with wetting and drying: the step
// of CALPUV9 (new surface potential P [m2/s2], face flows [m3/s], depths [m]) with every face
// reopened first, and an outer iteration that closes the four faces of every cell found at or
// below the dry depth and solves again until no cell newly dries; then the volume bookkeeping
// of the wet/dry run. Serial apart from the solver.
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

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
// faces. True when a cell was newly flagged dry in this call.
bool dry_cells() {
  bool changed = false;
  for (i32 l = 2; l <= LA; ++l) {
    if (!(HP(l) <= HDRYMIN)) continue;
    if (CELLDRYI(l) == 0) {
      CELLDRYI(l) = 1;
      changed = true;
    }
    const i32 ln = LJPLUS(l);
    FACEV(l) = FACEV(ln) = FACEU(l) = FACEU(l + 1) = 0.0f;
    WETDRYA(l) = WETDRYB(l) = WETDRYB(l + 1) = WETDRYA(ln) = 0.0f;
  }
  return changed;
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

void negative_depths(const i32& ntimelevel) {
  if (NEGDEPOPT <= 0) return;
  bool found = false;
  for (i32 l = 2; l <= LA; ++l)
    if (!(HP(l) >= 0.0f)) {  // a NaN depth counts as negative
      report(l);
      found = true;
    }
  if (NEGDEPOPT != 2 || !found) return;
  not_built("RESTOUT");
  write_extmode_dumps(ntimelevel, HUSTEP, HVSTEP, false);
  fatal_stop("  NEGATIVE DEPTH (NEGDEPOPT = 2): RUN STOPPED AT STEP N = " + std::to_string(N));
}

}  // namespace

void CALPUV9C(const i32& ntimelevel) {
  if (NCHANCON > 0)
    not_built_stop("CALPUV9C", "THE SUBGRID-CHANNEL LINKS OF THE THREE-TIME-LEVEL STEP");
  f32 half = 0.0f;
  puv9_step_length(ntimelevel, half);
  for (i32 l = 1; l <= LC; ++l) CELLDRYI(l) = 0;
  puv9_baroclinic_forces();
  puv9_explicit_flows(ntimelevel, half);
  reopen_faces();
  puv9_source_limits();
  puv9_old_level_rhs();
  if (ntimelevel == 3) puv9_level_shift();
  for (;;) {
    for (i32 l = 2; l <= LA; ++l) FP(l) = FPOLD(l);
    puv9_rhs();
    puv9_write_fp(ntimelevel);
    puv9_coefficients(half);
    if (NOPENBC > 0) SETOPENBC(DTSTEP, half, DTSTEPINV, HUSTEP, HVSTEP);
    // The symmetric scaling is not a form of this step: solver types other than 9 solve the
    // unscaled system of this pass.
    puv9_diagonal("CALPUV9C", false);
    CONGRAD();
    puv9_write_eq(ntimelevel);
    puv9_face_flows(half);
    puv9_depths(ntimelevel);
    puv9_derived_depths();
    if (WETDRY <= 0 || !dry_cells()) break;
  }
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

}  // namespace kova
