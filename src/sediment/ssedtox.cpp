// The sediment step: brings the bed composition and the bed stresses up to date, exchanges
// sediment between the water column and the layered bed by the cohesive and sand steps and
// the bank pairs, updates, manages and consolidates the bed and, with morphology, moves the
// bed surface and the depth. Called by the transport step once per sediment interval; its
// CPU time goes to the timer "T SSEDTOX".
#include <cmath>

#include "common/run.hpp"
#include "hydro/hydro.hpp"
#include "input/input.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {

namespace {

// The driver's saved work, made on its first call with the start values of the registry and
// kept to the end of the run.
void make_saved_work() {
  for (const char* name : {"DELHBEDT", "VELRATIO2", "VELRATIOP", "BEDSTRESS2P", "SNDLNVAR",
                           "ROUGHDIA", "Z0GRAIN", "Z0TOTAL"}) {
    state::ArrayInfo* a = state::find_array(name);
    a->allocate();
    a->set_start();
  }
  for (i32 l = 1; l <= LCDIM; ++l) SEDCELLFAC(l) = 1.0f;
}

// Step length and the weights of the older and current time level. The three-level loop calls
// the step once per balance period and the two-level loop once per NSEDSTEP steps: either way
// the step acts over the transport time since its last call, SEDSTEPACC, which the record
// keeps. A direct call without that time acts over one step of its scheme.
void step_length(i32 levels, i32 twoloop) {
  f32 e = DT;
  WSEDPAR1 = 1.0f;
  WSEDPAR2 = 0.0f;
  if (levels == 3) {
    e = DTTWICE;
    WSEDPAR1 = 0.0f;
    WSEDPAR2 = 1.0f;
  }
  if (twoloop == 1) {
    e = DYNSTEP_FLAG != 0 ? DTDYN : DT;
    WSEDPAR1 = 0.0f;
    WSEDPAR2 = 1.0f;
  }
  const bool interval = twoloop != 1 || NSEDSTEP > 1;
  DTSTEP = interval && SEDSTEPACC > 0.0f ? SEDSTEPACC : e;
  DTSTEPINV = 1.0f / DTSTEP;
}

// The bank pairs' volume rates to the top-layer fluxes of their two cells, pair after pair.
void add_bank_fluxes() {
  for (i32 ns = 1; ns <= NBANKPAIR; ++ns) {
    const i32 a = LIJ(BE_I1(ns), BE_J1(ns));
    const i32 b = LIJ(BE_I2(ns), BE_J2(ns));
    BANKFLUXB(a) += BANKL6(ns);
    BANKFLUXA(a) += BANKL3(ns);
    BANKFLUXB(b) += BANKL5(ns);
    BANKFLUXA(b) += BANKL2(ns);
  }
}

}  // namespace

void SSEDTOX(const i32& levels, const i32& twoloop, f32 /*unused*/) {
  if (!DELHBEDT.allocated()) make_saved_work();  // not timed
  const ScopedTimer timer(TSSEDTOX);

  NTIMELEVEL = levels;
  TWOLEVEL_ARG = twoloop;
  step_length(levels, twoloop);
  CSEDFULLDEP = std::sqrt(C37PAR6 * C37PAR7);
  if (CORNEROPT > 0) boundary_cell_mask();

  sediment_prepare();

  const bool coh = ISTRAN(GRP_SED) > 0, snd = ISTRAN(GRP_SND) > 0;
  const bool zlj = coh && SEDZLJON;
  if (zlj) {
    SEDZLJ_MAIN();
  } else {
    if (coh) CALSED();
    if (snd) CALSND();
    if ((coh || snd) && IBANKERO > 0) {
      BANKEROSED();
      add_bank_fluxes();
    }
    sediment_top_layer();
  }

  if (ISTRAN(5) > 0) CALTOX();
  if (KB > 1 && !SEDZLJON) CALBLAY();
  sediment_layer_composition();
  if (!SEDZLJON) {
    if (IBEDCONSOL == 9)
      CALBED9();
    else
      CALBED();
  }
  if (IBEDMORPH > 0 || GWOPTION == 2) sediment_morphology();
  if (ISTRAN(5) > 0) {
    CALTOXB();
    TOXCHEM();
    if (IFOODCHAIN > 0) FOODCHAIN(0);
  }
}

}  // namespace kova
