// Test frame of the start-up's grid and initial-field steps: a water body drawn as text in a
// fresh project folder, with its cell sizes, depths and beds, every count and switch these
// steps read back at a neutral value, the list tables sized for the counts of a test, and the
// start-up run in its fixed order (initial state, face switches, initial-field phase).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "grid/grid.hpp"
#include "grid/grid_fixture.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace kova::testing {

// Counts of the card lists a test uses; the list tables are sized for them.
struct Lists {
  i32 nobcs = 0, nobcw = 0, nobce = 0, nobcn = 0;  // elevation open boundaries
  i32 ncbs = 0, ncbw = 0, ncbe = 0, ncbn = 0;      // concentration open boundaries
  i32 nqsij = 0, nqjpij = 0, nstruct = 0, nwrcell = 0;
  i32 ntox = 0, nsed = 0, nsnd = 0;
  i32 kb = 1;     // sediment-bed layers
  i32 nchan = 0;  // subgrid-channel links
  i32 out3d = 1;  // three-dimensional output levels the tables hold
};

// Every scalar the start-up steps read, at the value of a plain run: no boundaries, no
// sources, no transport, cold start, unit viscosities, wetting and drying off.
inline void neutral_startup_settings() {
  for (i32* v : {&NOBCS,      &NOBCW,      &NOBCE,    &NOBCN,       &NCBS,          &NCBW,
                 &NCBE,       &NCBN,       &NQSIJ,    &NQJPIJ,      &NSTRUCT,       &NWRCELL,
                 &NCHANCON,   &MAPPGOPT,   &GRIDFLAG, &SETBCOPT,    &RESTARTINMODE, &BEDICOPT,
                 &RUNDIAGOPT, &IC12A7,     &OUT3DV4,  &O3DSW,       &RO3DSW,        &GWOPTION,
                 &WETDRY,     &SOLVERTYPE, &C5OPT7,   &NSALTSMOOTH, &GWEXCHOPT,     &NTOX,
                 &NSED,       &NSND,       &DOCWOPT,  &POCWOPT,     &DOCBOPT,       &POCBOPT})
    *v = 0;
  for (f32* v :
       {&C80VAL11, &C80PAR12, &SEDC13V1, &QQPAR7,    &QQPAR8,    &QQMIN,    &QQLMIN,  &QQPAR12,
        &QQCONST,  &HVISC0,   &VDIFF0,   &REFTEM,    &INITC11V3, &AINITPAR, &C69PAR1, &C69PAR2,
        &C69PAR3,  &C69PAR4,  &C69PAR5,  &C69PAR6,   &LIGHTPAR1, &TOXOPT5,  &TOXOPT6, &TOXOPT7,
        &TOXOPT8,  &SMOOTHWT, &BCWEIGHT, &HDMTPAR54, &STEPPAR2,  &PUVFACA4, &PUVFAC44})
    *v = 0.0f;
  ISTRAN.fill(0);
  IGRPOPT.fill(0);
  RSTOVERRIDE.fill(0);
  IDEBUG = false;
  SEDZLJON = false;
  GRAV = 9.81f;
  DT = 10.0f;
  VVISC0 = 1.0e-4f;
  HMINDEPTH = 0.05f;
  HDRYMIN = 0.01f;
  KB = 1;
}

// A water body drawn north row first, one digit a column (see draw_types), with every cell
// dx by dy m, the initial depth h and the bed elevation bed [m]; KC equal layers; the lists
// sized for the counts given (the counts themselves start at 0).
inline void draw_basin(const std::vector<std::string>& rows, i32 kc = 2, f32 dx = 100.0f,
                       f32 dy = 100.0f, f32 h = 5.0f, f32 bed = -5.0f, const Lists& n = {}) {
  neutral_startup_settings();
  const auto at_least_1 = [](i32 v) { return std::max<i32>(1, v); };
  NOBC1DIM = at_least_1(n.nobcs);
  NOBC2DIM = at_least_1(n.nobcw);
  NOBC3DIM = at_least_1(n.nobce);
  NOBC4DIM = at_least_1(n.nobcn);
  NBBSM = at_least_1(n.ncbs);
  NBBWM = at_least_1(n.ncbw);
  NBBEM = at_least_1(n.ncbe);
  NBBNM = at_least_1(n.ncbn);
  NQSIJDIM = at_least_1(n.nqsij);
  NJETDIM = at_least_1(n.nqjpij);
  NSTRUCTDIM = at_least_1(n.nstruct);
  NWRCELLDIM = at_least_1(n.nwrcell);
  OUT3DDIMA = at_least_1(n.out3d);
  NTOXDIM = at_least_1(n.ntox);
  NSEDDIM = at_least_1(n.nsed);
  NSNDDIM = at_least_1(n.nsnd);
  NCHANDIM = at_least_1(n.nchan);
  NVEGCLASSMAX = 100;
  map_grid(rows, kc, 0, n.kb);
  neutral_startup_settings();  // the cell map left its own switches as they were
  KB = n.kb;
  NTOX = n.ntox;
  NSED = n.nsed;
  NSND = n.nsnd;
  CELLDX0 = dx;
  CELLDY0 = dy;
  for (i32 l = 1; l <= LC; ++l) {
    DXCELL(l) = dx;
    DYCELL(l) = dy;
  }
  for (i32 l = 2; l <= LA; ++l) {
    HCELLINIT(l) = h;
    BELV(l) = bed;
  }
  for (i32 k = 1; k <= KC; ++k) LAYERFRAC(k) = 1.0f / static_cast<f32>(KC);
  // The derived constants of the start-up these steps read.
  KS = KC == 1 ? 1 : KC - 1;
  GRAVHALFINV = 0.5f / 9.81f;
  // The layer weights of the boundary values, as the derived constants leave them.
  for (i32 k = 1; k <= KC; ++k) {
    TRNKBUF(k, 1) = KC < 2 ? 0.5f : static_cast<f32>(k - KC) / static_cast<f32>(1 - KC);
    TRNKBUF(k, 2) = KC < 2 ? 0.5f : static_cast<f32>(k - 1) / static_cast<f32>(KC - 1);
  }
}

// The start-up from the initial state to the surface-elevation system, in the order of the
// main program (the bed, buoyancy and smoothing steps of other subsystems left out).
inline void run_startup() {
  AINIT();
  SETBCS();
  INIT_CONCENTRATIONS();
  INIT_LARVAE_AND_DYE();
  LAYER_GEOMETRY();
  FACE_GEOMETRY();
  AVSEL_TABLE();
  SURFACE_SYSTEM();
}

// The closed basin of the shipped example: 4 x 3 water cells of type 5 framed by type 9,
// 100 m x 100 m, two equal layers, bed -5 m, depth 5 m.
inline const std::vector<std::string>& closed_basin_rows() {
  static const std::vector<std::string> rows = {"999999",  //
                                                "955559",  //
                                                "955559",  //
                                                "955559",  //
                                                "999999"};
  return rows;
}

// The frame of these tests: a project folder with #output and open logs, the console of
// each call captured.
class StartupTest : public GridProject {
 protected:
  static i32 cell(i32 i, i32 j) { return LIJ(i, j); }
};

}  // namespace kova::testing
