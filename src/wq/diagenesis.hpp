// The two-layer sediment diagenesis model under the water-quality cells and the RPEM rooted
// plants: their start-up from wq3dsd.inp and wqrpem.inp, the step of each at every kinetic
// step of the water-quality driver, their restart files and their time series.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Start-up (water-quality start-up, IWQBEN = 1).
void SMINIT();  // clears the hysteresis flag of every cell
void SMRIN1();  // reads wq3dsd.inp (and wqsdmap.inp), echoing to WQ3D.OUT
void RSMRST();  // the diagenesis state of every cell from wqsdrst.bin or wqsdrst.inp

// ---- Diagenesis step, once per kinetic step after the kinetics (serial).
void SMMBE();
// Forms the zone step coefficients for the kinetic step dtwq [day].
void sm_step_coefficients(f32 dtwq);

// The coefficient set of one cell for the oxygen-demand root solve: inputs filled by the step,
// results overwritten by every evaluation of SEDFLUX.
struct SedCell {
  // inputs
  f32 o2 = 0, knit = 0, a12nh4 = 0, a21nh4 = 0, a22nh4 = 0, nh40 = 0, b2nh4 = 0;
  f32 a21no3 = 0, a12no3 = 0, kdn1 = 0, kdn2 = 0, a22no3 = 0, no30 = 0, b2no3 = 0;
  f32 jc = 0, sal = 0, ch4m = 0, kch4 = 0;
  f32 kh2s = 0, a12h2s = 0, a22h2s = 0, a21h2s = 0, b2h2s = 0, h2s0 = 0;
  bool sulfide = false;  // salinity above SMSALCR: the sulfide path, else the methane path
  // The surface closed to the water: the cell is dry, so layer 1 exchanges no dissolved matter
  // with water that is not there and the bed keeps what it would have given or taken.
  bool closed = false;
  // results
  f32 s = 0, nh41 = 0, nh42 = 0, jnit = 0, no31 = 0, no32 = 0, jden = 0, jcr = 0;
  f32 h2s1 = 0, h2s2 = 0, jaqh2s = 0, csod = 0, csodmx = 0, jch4aq = 0, jch4g = 0, nsod = 0;
};

// Solves a11 x1 - a12 x2 = b1, -a21 x1 + a22 x2 = b2 (the transfer coefficients a12, a21 given
// positive). A zero determinant stops the run.
void SOLVSMBE(f32& x1, f32& x2, f32 a11, f32 a22, f32 a21, f32 a12, f32 b1, f32 b2);
// CSOD + NSOD - SOD of the cell for the trial SOD [g O2/m2/day]; fills the results of c.
f32 SEDFLUX(SedCell& c, f32 sod);
// Brent's method on f over [a, b]: the root, ierr 0; 1 when f has the same sign at both ends
// (the end with the smaller |f| is returned); 2 after 100 iterations (the last estimate).
template <class F>
f32 brent_root(F&& f, f32 a, f32 b, i32& ierr);
// The SOD root of the cell over [1e-4, 100] [g O2/m2/day]; c holds an evaluation at the root.
f32 ZBRENT(SedCell& c, i32& ierr);

// ---- Restart and initial sets.
void RSMICI(i32& itnsmici);  // the next set of wqsdici.inp
void WSMRST();               // WQSDRST.OUT

// ---- Schedule. The window, interval and initial-condition markers of the diagenesis are
// counted in base time steps. The driver counts its calls (ITNWQ), one per step on the
// two-level loop but one per two steps on the three-level loop, which calls it every second
// step: the schedule is therefore compared with the base steps the calls have covered.
i32 sm_schedule_step();              // ITNWQ times the steps of one call
bool sm_in_window();                 // SMTSBEG <= that step <= SMTSEND
bool sm_interval_due(i32 every);     // a multiple of every falls on the steps of this call
bool sm_marker_reached(i32 marker);  // the steps of this call reach marker

// ---- Time series.
void WSMTS();     // a line per location to WQSDTS1.OUT and WQSDTS2.OUT
void WQZERO4();   // clears the binary-series sums
void INITBIN4();  // creates or reopens WQSDTS.BIN
void WSMTSBIN();  // a block of interval means to WQSDTS.BIN

// ---- RPEM.
void INIT_RPEMVARS();  // clears the RPEM state and work arrays
void RPEMINP();        // reads wqrpem.inp and the initial state
void CAL_RPEM();       // one RPEM step in every RPEM cell
void WRPEMRST();       // WQRPEMRST.OUT, with every hydrodynamic restart

// Model time of the run's time unit scaled to `unit` seconds (fixed or dynamic step) [unit].
f32 sm_time(f32 unit);

}  // namespace kova

#include "wq/brent.hpp"
