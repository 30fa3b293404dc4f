// Start values of the integer and logical arrays of the model state: every array 0 (false;
// zero since its creation), the bed-layer index ZLJLAYIDX 3, and the fixed integer tables 0,
// the card C6 tables that the pre-scan filled among them. Runs once, after VARZEROREAL.
#include "common/common.hpp"
#include "state/state.hpp"

namespace kova {

void VARZEROINT() {
  console("ZEROING Integer ARRAYS");
  for (auto* t : {&ISTRAN, &IGRPOPT, &ISADVSCHEME, &ICORRPASS, &ILIMITPASS, &IC6COL6, &IC6COL7,
                  &IC6COL8, &RSTOVERRIDE, &IGRPRSTOUT, &IC6EXTRA})
    t->fill(0);
  for (auto* t : {&IHPLOT, &NHPLOT, &IRESPLOT, &IHPLOTOPT, &NVPLOT, &IVPLOTSW, &IC74V4, &IVPLOTOPT,
                  &IRESFIRST, &IRESVFIRST, &IHPLTFIRST, &IVPLTFIRST, &NHPLOTNEXT, &NVPLOTNEXT})
    t->fill(0);
  IVPLOT.fill(0);
  IVPLOTVEL.fill(0);
  IWQACT.fill(0);
  NWQCSER.fill(0);
  ICOHERO.fill(0);
  ENSIGHTSW.fill(0);
  for (state::ArrayInfo* a : state::registry())
    if (a->family == state::Family::kINT) a->set_start();
}

}  // namespace kova
