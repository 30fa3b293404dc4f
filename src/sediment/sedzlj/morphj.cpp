// Bed change of the multi-class bed model, last in its step: the new layer masses give the
// bed thickness [m], the bottom elevation and, with the water surface held, the new depth;
// the concentrations are rescaled by old over new depth so every water column keeps its
// mass. The thickness carries its remainder HBEDTREM, the dye, toxic and sediment
// concentrations theirs. A wet cell left without depth stops the run through the shared
// morphology stop; a cell that was already nearly dry takes 0.9 HDRYMIN and the run goes on.
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

constexpr f64 c(float v) { return static_cast<f64>(v); }

f64 layer_thickness_m(i32 k, i32 l) {
  return ZLJBEDDEN(k, l) > 0.0 ? c(0.01f) * ZLJBEDA(k, l) / ZLJBEDDEN(k, l) : 0.0;
}

void set_depth(i32 l) {
  HPAUX(l) = 1.0f / HP(l);
  SEDMORPHA(l) = DTSTEPINV * CELLAREA(l) * (HP(l) - H1P(l));
}

// The two records of a cell whose depth the bed change took away.
std::string failure_records(i32 l) {
  const i32 kt = std::max(1, KBT(l));
  Fmt a("('NEG DEPTH DUE TO MORPH CHANGE',1X,2I5,12E12.5)");
  a << IL(l) << JL(l) << HBED1(l, kt) << HBED(l, kt) << BELVINIT(l) << BELV(l) << DTSTEP
    << BANKFLUXB(l) << BANKFLUXA(l) << HBEDT(l);
  Fmt b("('NEG DEPTH DUE TO MORPH CHANGE',1X,2I5,12E12.5:/(41X,12E12.5))");
  b << l << KBT(l);
  for (i32 k = 1; k <= KBT(l); ++k) b << HBED(l, k);
  return a.str() + b.str();
}

}  // namespace

void MORPHJ() {
  // Every layer counts: the default bed marks its empty top layers (the mirrors of the active
  // layer and the new deposit) by a lower KBT, but the model's layers say themselves whether
  // they hold sediment, and a lower KBT would leave the parent bed out of the thickness.
  // The thickness with its remainder HBEDTREM, and the bottom from the exact thickness: a step's
  // change is often far below the spacing of a thick bed's single-precision thickness, and would
  // be lost or rounded up.
  rescale_to_step_depth(2, LA);
  for (i32 l = 2; l <= LA; ++l) {
    f64 t = 0.0;
    for (i32 k = 1; k <= KB; ++k) t += layer_thickness_m(k, l);
    ZLJDTHICK(l) = t - store_total(HBEDT(l), HBEDTREM(l));
    BELVINIT(l) = BELV(l);
    BEDELEVCHG(l) = HP(l);
    H1P(l) = HP(l);
    H1PREM(l) = HPREM(l);
    P1(l) = P(l);
    store_set_signed(HBEDT(l), HBEDTREM(l), t);
    for (i32 k = 1; k <= KB; ++k) HBED(l, KB + 1 - k) = static_cast<f32>(layer_thickness_m(k, l));
    BELV(l) = static_cast<f32>(c(ZBEDB(l)) + t);
    store_set_signed(HP(l), HPREM(l), depth_total(l) - ZLJDTHICK(l));
  }
  for (i32 l = 2; l <= LA; ++l) set_depth(l);
  std::string records;
  i32 failed = 0, first = 0;
  for (i32 l = 2; l <= LA; ++l) {
    if (HP(l) > 0.0f) continue;
    if (std::fabs(H1P(l)) >= HWETMIN) {
      records += failure_records(l);
      if (failed == 0) first = l;
      ++failed;
    } else {
      HP(l) = 0.9f * HDRYMIN;
      HPREM(l) = 0.0;
      set_depth(l);
    }
  }
  if (failed > 0) morph_depth_stop(records, failed, DRYLOSSOPT < 0, first);
  rescale_by_depth(2, LA);
}

}  // namespace kova
