// Face masks from mask.inp: closes the west or south face of single water cells, or every
// face of a cell, that the cell-type map leaves open, and clears the flows and velocities
// of those faces in every layer so that a closed face starts the run without flow.
// Called once by the boundary set-up, after the face switches are set from the cell types.
#include <string>

#include "grid/grid.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

void close_u_face(i32 x) {
  FACEU(x) = 0;
  FACESW2(x) = 0;
  QXEXT(x) = 0;
  QXEXT1(x) = 0;
  QXEXTAUX(x) = 0;
  for (i32 k = 1; k <= KC; ++k) {
    UVEL(x, k) = 0;
    UVEL1(x, k) = 0;
    QXLAY(x, k) = 0;
    QXLAY1(x, k) = 0;
    QXLAYFACE(x, k) = 0;
    QXTRAN(x, k) = 0;
  }
}

void close_v_face(i32 x) {
  FACEV(x) = 0;
  FACESW3(x) = 0;
  QYEXT(x) = 0;
  QYEXT1(x) = 0;
  QYEXTAUX(x) = 0;
  for (i32 k = 1; k <= KC; ++k) {
    VVEL(x, k) = 0;
    VVEL1(x, k) = 0;
    QYLAY(x, k) = 0;
    QYLAY1(x, k) = 0;
    QYLAYFACE(x, k) = 0;
    QYTRAN(x, k) = 0;
  }
}

// Every face of the cell closed, the cell emptied of surface potential and constituents, its
// temperature set to the reference temperature and its turbulence to the floors every water
// cell starts from and the closure keeps (q^2 at QQMIN, q^2 l at QQLMIN). A cell left at 0
// would have the eddy viscosity's Richardson number as 0/0 (the buoyancy difference of its
// emptied layers over its q^2) on two or more layers, and the NaN would reach the external
// solution through the cell's row.
void isolate_cell(i32 l) {
  close_u_face(l);
  close_u_face(l + 1);
  close_v_face(l);
  close_v_face(LJPLUS(l));
  P(l) = 0;
  P1(l) = 0;
  for (i32 k = 1; k <= KC; ++k) {
    SAL(l, k) = 0;
    SAL1(l, k) = 0;
    DYE(l, k) = 0;
    DYE1(l, k) = 0;
    BUOY(l, k) = 0;
    DENSAUX(l, k) = 0;
    DENSAUX2(l, k) = 0;
    TURBQ2(l, k) = QQMIN;
    TURBQ2P(l, k) = QQMIN;
    TURBQ2L(l, k) = QQLMIN;
    TURBQ2LP(l, k) = QQLMIN;
    SED(l, k, 1) = 0;
    SED1(l, k, 1) = 0;
    TEM(l, k) = REFTEM;
    TEM1(l, k) = REFTEM;
  }
}

}  // namespace

void CELLMASK() {
  SideFile f("mask.inp", SideFile::Need::Required, SideFile::Progress::None);
  f.set_error_text("  READ ERROR ON FILE MASK.INP ");
  f.skip(6);
  i32 nmask = 0;
  f.read_expecting("THE NUMBER OF MASK LINES (1 INTEGER)", nmask);
  for (i32 n = 1; n <= nmask; ++n) {
    i32 i = 0, j = 0, mtype = 0;
    f.read_expecting("MASK LINE " + std::to_string(n) + " OF " + std::to_string(nmask) +
                         ": I, J, MASK TYPE (3 INTEGERS)",
                     i, j, mtype);
    const i32 l = f.water_cell(n, i, j);
    switch (mtype) {
      case 1:
        close_u_face(l);
        FETCHMSKB(l) = true;
        break;
      case 2:
        close_v_face(l);
        FETCHMSKA(l) = true;
        break;
      case 3:
        close_u_face(l);
        close_v_face(l);
        break;
      case 4:
        isolate_cell(l);
        break;
      default:
        break;  // read, and nothing is done
    }
  }
  f.close();
}

}  // namespace kova
