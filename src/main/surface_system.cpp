// Starting coefficients of the implicit surface-elevation system: for every water cell the
// coefficients of its four neighbours from the face conductances, g DT^2 and the cell's plan
// area [-], the central coefficient, the quarter-weighted copy that the conjugate-gradient
// solver uses, and its diagonal preconditioner. Runs once in start-up after the face geometry;
// solver option 9 builds its own system and skips this.
#include <string>

#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {

void SURFACE_SYSTEM() {
  if (SOLVERTYPE == 9 || LA < 2) return;
  for (i32 l = 2; l <= LA; ++l) {
    PSURFBC(l) = 1.0f;
    CCC(l) = 1.0f;
  }
  // Option 7 of card C5: a taking-part cell starts from 0, so its central coefficient is
  // the sum of its neighbour coefficients alone; an open-boundary cell keeps 1.
  if (C5OPT7 == 1)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 v = CELLSWITCH(l) == 0.0f ? 1.0f : 0.0f;
      PSURFBC(l) = v;
      CCC(l) = v;
    }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    const f32 c = -(GRAV * DT * DT * CELLSWITCH(l) * CELLAREAINV(l));
    OBCPSUM2(l) = c * SMOOTHA(l);
    OBCPSUM1(l) = c * SMOOTHB(l);
    OBCPSUM4(l) = c * SMOOTHB(l + 1);
    OBCPSUM3(l) = c * SMOOTHA(ln);
    PSURFBC(l) = PSURFBC(l) - OBCPSUM2(l) - OBCPSUM1(l) - OBCPSUM4(l) - OBCPSUM3(l);
    CCS(l) = 0.25f * OBCPSUM2(l);
    CCW(l) = 0.25f * OBCPSUM1(l);
    CCE(l) = 0.25f * OBCPSUM4(l);
    CCN(l) = 0.25f * OBCPSUM3(l);
    CCC(l) = CCC(l) - CCS(l) - CCW(l) - CCE(l) - CCN(l);
    // Only a cell that starts from 0 (option 7) with all four faces closed ends at 0: its
    // equation is empty and the preconditioner would be infinite.
    if (CCC(l) == 0.0f)
      fatal_stop("SURFACE-ELEVATION SYSTEM: CELL I,J = " + std::to_string(IL(l)) + " " +
                     std::to_string(JL(l)) +
                     " HAS NO OPEN FACE, SO WITH CARD C5 VALUE 7 = 1 ITS EQUATION IS EMPTY; "
                     "OPEN A FACE, MAKE IT AN OPEN-BOUNDARY CELL OR SET C5 VALUE 7 TO 0",
                 true);
    CGWORK(l) = 1.0f / CCC(l);
  }
}

}  // namespace kova
