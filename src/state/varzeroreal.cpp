// Start values of the real arrays of the model state: every real array and per-thread work
// array is 0 (zero since its creation), the shade factor HEATSHADE 1 (no shade) in every
// cell, the twelve fixed real tables 0. Runs once, right after VARALLOC.
#include "common/common.hpp"
#include "state/state.hpp"

namespace kova {

void VARZEROREAL() {
  console("ZEROING REAL ARRAYS");
  VELPLTVFIX1.fill(0.0f);
  VELPLTVFIX2.fill(0.0f);
  for (auto* t :
       {&CSERFIX1, &CSERFIX2, &CSERFIX3, &CSERFIX4, &CSERFIX5, &CSERFIX6, &CSERFIX7, &CSERFIX8})
    t->fill(0.0f);
  WVTABY.fill(0.0f);  // the argument column WVTABX is left as it is
  WQATM.fill(0.0f);
  for (state::ArrayInfo* a : state::registry())
    if (a->family == state::Family::kREAL) a->set_start();
}

}  // namespace kova
