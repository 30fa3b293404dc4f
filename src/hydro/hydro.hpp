// The hydrodynamic step: the two-time-level external mode (surface potential, face flows and
// depths with wetting and drying), its elevation-system solvers, the open-boundary elevation
// conditions, the negative-depth stop and the dump files of the elevation system; the series
// at the current time and the volume sources; the two-time-level time loop with its field
// updates, diagnostic files and dynamic time step; the buoyancy, the surface forcing and bottom
// stress, and the layer velocities of the internal mode; the explicit momentum terms,
// horizontal momentum diffusion and hydrokinetic devices of the two-time-level scheme and the
// subgrid-channel links of its external mode.
#pragma once

#include <string_view>

#include "common/farray.hpp"
#include "common/stages.hpp"
#include "common/types.hpp"

namespace kova {

// ---- Restart readers: the state of a run from its restart file, rebuilt with the forcing
// of step 0.
// Reads "restart.inp" of the RESTOUT layout (RESTARTINMODE 1, or -1 keeping the control
// file's bed and shifting the depths to the file's water surface), taking the groups card C6
// column 9 names, then rebuilds the derived state: face depths, potentials, reciprocals, layer
// flows, vertical velocities, volume sources, bed temperature from "temp.rst" and the wet/dry
// state (from "rstwd.inp" with WETDRY = 99). N becomes 0. A truncated file, or one from a run
// with other switches or dimensions, stops naming the record and cell.
void RESTIN1();
// Reads "restart.inp" of the half-layer layout (one value for each pair of layers; odd layers
// copied from the layer above, odd interfaces the mean of their neighbours) and rebuilds the
// depths, potentials, layer flows, volume sources and vertical velocities. N becomes 0.
void RESTIN2();
// Reads "restart.inp" of the surface-potential layout and derives the depths, face depths,
// reciprocals and layer flows from it.
void RESTIN10();

// ---- External mode of the two-time-level scheme.

// One external-mode step: new P, HP, HU, HV, QXEXT, QYEXT, UEXT, VEXT, face switches and wet
// flags from the explicit terms, stresses, sources and open-boundary forcing of the state.
void CALPUV2C();
// Column integrals BUOYAVG, BUOYINT1, BUOYINT2 of the buoyancy of every water cell.
void CALEBI();
// Diagonally preconditioned conjugate-gradient solve of the elevation system for P; stops the
// run when it does not converge within SOLVERMAXIT iterations.
void CONGRAD();
// The stop of a solve of the elevation system that failed (breakdown, a value not a number, the
// iteration limit): the message, then the cell whose equation fails first and the likely causes
// (the step of card C7 value 2, the input near the cell; with limit_reached also the tolerance
// and iterations of card C3), as the log's last line.
[[noreturn]] void elevation_solver_stop(const std::string& message, bool limit_reached);
// Red-black over-relaxation solve of the same system (an alternative to CONGRAD).
void RELAX2T();
// Rows of the open-boundary cells: fixed level or radiation. Arguments: step length (unused),
// half step, reciprocal step, U-face and V-face depth arrays of the caller.
void SETOPENBC(const f32& dtstep, const f32& half, const f32& rdt, const FArray<f32, 1>& hu,
               const FArray<f32, 1>& hv);
// Removes the coupling of each interior neighbour toward a fixed-level open-boundary cell.
void SETOPENBC2();
// Negative-depth check: report blocks, and with NEGDEPOPT = 2 the link table, the dump files and
// the stop. Arguments: start-of-step flows of the type-1 and type-2 links, time-level indicator.
void NEGDEP(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda, const i32& timelevel);

// ---- Dump files of the elevation system.

// The six-line negative-depth report block of cell l under the title, to the console and then
// to KOVALOG.OUT.
void negdep_report_block(std::string_view title, i32 l);
// EQCOEF.OUT, EQTERM.OUT and CFLMAX.OUT in the output folder, each replacing any earlier one;
// the time-level indicator goes into the two headers.
void write_extmode_dumps(i32 timelevel);

// ---- Series at the current time and volume sources and sinks.

// The instant of a step at which a routine reads its series: the end of the step (elevation
// and vegetation series), its middle (concentration and source series of a two-time-level
// step) or its start (those of a three-time-level step).
enum class SeriesInstant { kStepEnd, kStepMiddle, kStepStart };
// Model time [s] of that instant in 64-bit: TIME_SECONDS under the dynamic step, otherwise
// N x DT, (N - 0.5) x DT or (N - 1) x DT after the start time TIMEUNITSEC x STARTTIME.
f64 series_seconds(SeriesInstant at);
// The instant of the concentration and source series for a time-level flag: the middle of
// the step for flag 2, its start for any other flag.
SeriesInstant source_series_instant(i32 timelevel);

// Concentration series of every transported constituent (CSERNOW, WRCONC(0) zeroed), the
// shellfish-larvae behaviour series and the bank-erosion series at the current time; with
// QSERDIAG > 0 and IDEBUG at step 1 also CDIAG.OUT. Argument: time-level flag (2 or 3).
void CALCSER(const i32& timelevel);
// Vegetation series at the current time (VEGSERNOW1..3) and the properties of every class
// that follows one. The argument is not used.
void CALVEGSER(const i32& timelevel);
// Open-boundary elevation series at the current time plus PSERFAC (PSERCELLB, PSERCELLA).
// The argument is not used.
void CALPSER(const i32& timelevel);
// Volume sources and sinks of every cell and layer for this step (QSUMLK, QSUMCELL): flow
// series and source cells, groundwater and seepage, hydraulic structures with their rating
// tables, withdrawal/return pairs, jets and plumes, rain and evaporation. Stops the run with
// the rating-table records when a head lies outside its table. Argument: time-level flag.
void CALQVS(const i32& timelevel);
// The input of the series and sources checked once before the first step: every series the
// run interpolates (enough points, positive time unit, ascending times, covering the run),
// the layers, series numbers, structure types and rating tables of cards C24, C27 to C29,
// C32 and C33, the groundwater series of the cells, and the air pressure of computed
// evaporation. A fault stops the run naming the file or card, row and series. Reads only what
// INPUT has read, so it may run before the run marker "0run" is created.
void CHECK_SERIES_AND_SOURCES();

// ---- Two-time-level time loop.

// The time loop of the two-time-level scheme: start-up, steps from the start to the end of the
// run (or to a stop from the keyboard), then the final restart and diagnostic files.
void HDMT2T();
// HDMT2T in its parts, in the order it runs them (tests and benchmarks drive them one by one):
// the start-up before the first step with the loop set-up; one step, false when the run ends
// (at the end test, before the step, or at the keyboard, after it); the part after the loop.
void hdmt2t_startup();
bool hdmt2t_step();
void hdmt2t_after_loop();

// Dynamic time step: DTDYN and NSTEP_INCR from the stability limits of the wet cells, grown by
// at most one base step a call and cut to land on the next reference-period boundary.
void CALSTEPD();

// Field updates of the two-time-level step, each over the water cells.
void boundary_cell_mask();          // BNDCELLMASK from the face weights (corner form)
void previous_level_copies();       // start-up: level 1 := level 0, Courant maxima zeroed
void face_interpolation_startup();  // EXTCOEFA/B and UVELBOT/VVELBOT of both levels
void face_interpolation();          // UVELBOT/VVELBOT := EXTCOEFA/B, then the new EXTCOEFA/B
void bottom_stress_components(bool startup);    // HDMTACC3, HDMTACC1
void slope_stress_ratios();                     // SEDTMPB, SEDTMPC
void turbulence_boundary_values(bool startup);  // bed and surface TURBQ2, bed TURBQ
void rotate_time_levels();                      // transport flows := level 1, level 1 := level 0
void single_layer_velocities();  // KC = 1: layer flows and velocities from QXEXT, QYEXT
void wq_handover_fields();       // HWQSTEP, DEPTHAVGK and the layer flows handed over
void wq_handover_done();         // HWQSTEP0 := HWQSTEP after that transport

// Diagnostic files of the time loops (written only with bit 0 of IDEBUG, by the callers).
void write_zvolbal_record();  // one record appended to ZVOLBAL.OUT
void write_cflmax();          // CFLMAX.OUT afresh: the Courant maxima of every cell and layer
void write_dryloss();         // DRYLOSS.OUT afresh: the drying loss of every cell

// ---- Buoyancy, surface and bottom stress, internal mode.

// Buoyancy BUOY of every water cell and layer from salinity, temperature and sediment; with
// saveold (equation-of-state form only) the old BUOY goes to DENSAUX first.
void CALBUOY(bool saveold);
// Density of water at temperature t [deg C] and salinity s [psu] at one atmosphere, the
// equation of state of CALBUOY without sediment; a negative salinity counts as 0 [kg/m3].
f32 water_density(f32 t, f32 s);
// Around the two-time-level momentum step: BUOY := (23 BUOY - 16 DENSAUX + 5 DENSAUX2) / 12, the
// buoyancy at the half step, with the present one kept in DENSAUX and the previous one in
// DENSAUX2; and back, BUOY := DENSAUX.
void buoyancy_of_previous_level();  // DENSAUX from SAL1 and TEM1, BUOY kept
// The three-level loop's start: DENSAUX := the buoyancy of the level before the first step (the
// current one on a cold start, from the snapshot's previous level on a restart), BUOY kept.
void three_level_buoyancy_before();
void buoyancy_to_half_step();
void buoyancy_back_from_half_step();
// The two earlier buoyancy levels in the restart (the sub-model record of the buoyancy levels,
// on for a buoyant two-time-level run): BUOYRST.OUT at every restart write, read back from
// buoyrst.inp at a restarted run's loop start-up.
bool buoyancy_levels_on();
void buoyancy_levels_restart();
void buoyancy_levels_start_up(const StepCall& call);
// The vertical velocity of a layered three-time-level run in the restart (its sub-model
// record): WVELRST.OUT at every restart write, read back from wvelrst.inp at a restarted run's
// loop start-up.
bool three_level_vertical_on();
void three_level_vertical_restart();
void three_level_vertical_start_up(const StepCall& call);
// Surface forcing at the model time: wind, wind speed and surface stress of every cell, the
// per-cell atmospheric fields and transfer coefficients, and the ice cover. N = -1 rebuilds the
// stress rotation weights (and writes WINDSHELT.OUT under the debug switch).
void CALTSXY();
// Bottom-drag coefficients BOTROUGHY, BOTROUGHX of the wet cells, vegetation drag EXPLKB,
// EXPLKA and link drag CHANREAL2. Arguments: time-level switch (3 on three-level steps) and
// two-level flag (1 in the two-time-level loop).
void CALTBXY(const i32& ntimelevel, const i32& twolevel);
// Layer flows and velocities from the new external-mode flows, the vertical velocity, the
// time-averaged transport fields and the matching depth, the Courant maxima and diagnostics.
// Arguments: time-level switch (2 or 3) and two-level flag (not read).
void CALUVW(const i32& ntimelevel, const i32& twolevel);

// ---- Momentum terms of the two-time-level scheme, diffusion, devices, channel links.

// Explicit momentum terms MOMFX, MOMFY of every face and layer, their depth sums EXPTERMC..F and
// drag frequencies EXPTERMA, EXPTERMB for the external mode, and with more than one layer the
// baroclinic interface terms and the interface shear forcing WTEMP, DZAUXLK.
void CALEXP2T();
// Semi-implicit alternative of CALEXP2T: layer predictors SCRLK4, SCRLK3, their depth integrals
// EXPTERMD, EXPTERMC (m3/s) and the interface right-hand sides WTEMP, DZAUXLK.
void CALIMP2T();
// Horizontal eddy viscosity AHCELL and the momentum diffusion terms HDMFLKA..HDMFLKD from the
// current level, for a step of DT (the dynamic step when it is on); with from_step_start those of
// the level the three-level loop's leapfrog step starts from (UVEL1, VVEL1, H1P, H1U, H1V), for
// 2 DT. A step the terms would make unstable stops the run naming the cell and card C12; one near
// it is told once.
void CALHDMF();
void CALHDMF(bool from_step_start);
// The check of the explicit limit that ends CALHDMF, alone (for benchmarks).
void momentum_diffusion_check(bool from_step_start);
// The share of the explicit limit that the terms of the last CALHDMF take over their step: tau / 2
// times the largest rate of the diffusion with the present faces, depths and viscosity, from
// rows formed anew and brought to the rate; and the face where it is reached (for tests).
struct DiffusionLimit {
  f64 share = 0.0;  // [-]: above 1 the step is unstable
  i32 l = 0, k = 0;
  bool v_face = false;  // the V (south) face of L, else its U (west) face
};
DiffusionLimit momentum_diffusion_limit(bool from_step_start);
// Device drag coefficients, depth totals MHKDRAGU1..MHKDRAGV2, powers and energy of the run;
// adds the per-layer device corrections to MOMFX, MOMFY. Not to be run on two threads at once.
void MHKPWRDIS();
// Rotor energy and support energy loss of all devices over the run [MWh].
f64 mhk_rotor_energy();
f64 mhk_support_energy();
// Link terms of one pass of the external mode: conductance, friction factor and coupling CCCHAN
// of each link, added to PSURFBC and FP. Arguments: start-of-step flows of the type-1 and
// type-2 links, out the conducting flag per link, implicit and explicit weight, step length, out
// the number of conducting links.
void SUBCHAN(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda,
             FArray<i32, 1>& ichanwet, const f32& theta, const f32& thetax, const f32& dtstep,
             i32& nconduct);
// One subgrid-channel link i as both external steps see it: channel cell m, host cell n (0 for
// a link of a type other than 1 or 2, which couples nothing), its type, its previous flow qold
// (from the type-1 or type-2 array, m3/s), the host size along the link, the face width and the
// link length (m).
struct ChanLink {
  i32 m = 0, n = 0, type = 0;
  f32 qold = 0.0f, along = 0.0f, width = 0.0f, length = 0.0f;
};
ChanLink chan_link(i32 i, const FArray<f32, 1>& qoldb, const FArray<f32, 1>& qolda);
// Link depth [m] from the host and channel-cell depths, weighted by their parts of the length.
f32 chan_link_depth(i32 i, const ChanLink& k, f32 hhost, f32 hchannel);
// Implicit friction factor in (0, 1] of a link of the given depth over the step.
f32 chan_friction(i32 i, const ChanLink& k, f32 dtstep, f32 depth);
// Conductance step x depth x width / length [s m] of a link of the given depth.
f32 chan_conductance(const ChanLink& k, f32 dtstep, f32 depth);
// Coupling c of link i: added to the diagonals of its cells and kept in CCCHAN(i).
void chan_add_coupling(i32 i, const ChanLink& k, f32 c);
// Right-hand-side term f of a link of type 1 or 2: into the channel cell, out of the host.
void chan_add_rhs(const ChanLink& k, f32 f);
// Conjugate-gradient solve of the elevation system with the link couplings CCCHAN; stops the
// run when it does not converge within SOLVERMAXIT iterations.
void CONGRADC();
// The subgrid-channel momentum exchange of the last CALEXP2T call per cell and layer, in each
// cell's grid directions [m4/s2]: what the link donors give up (xd, yd) and what the receiving
// cells take (xr, yr), as subtracted from MOMFX, MOMFY before the sharing among the cell's faces.
struct LinkMomentum {
  const FArray<f32, 2>& xd;
  const FArray<f32, 2>& yd;
  const FArray<f32, 2>& xr;
  const FArray<f32, 2>& yr;
};
LinkMomentum calexp2t_link_momentum();

// ---- Vertical mixing, turbulence closure and non-hydrostatic pressure of layered runs.

// Drops the turbulence an advective face term carries into the grid through a concentration
// open boundary (TURBCOEFA..D); outflow stays. Shared by the closures.
void turbulence_inflow_cut();
// Open-boundary cells take TURBQ2, TURBQ2L and QQLOWER of their interior neighbour, interfaces
// 1..ks.
void turbulence_open_boundary_copy(i32 ks);
// Holds the length scale of interface k of cell l within the depth. Where buoyancy destruction
// or the vertical solve drives q^2 to its floor while q^2 l stays above its own, their ratio
// would give eddies thousands of depths long and eddy viscosities of 1e5 m2/s, which stir a
// column far beyond what the single-precision vertical solves resolve. A healthy closure keeps
// the scale below a third of the depth, so the bound acts only on such a runaway; q^2 l follows.
void bound_length_scale(i32 l, i32 k);
// Vertical eddy viscosity AV and diffusivity AB at the interior interfaces (divided by the depth,
// m/s) from the turbulence state, with the reciprocal face viscosities UVINTF1, UVINTF2 and the
// turbulence diffusivity QQWORK3 at the layer centres. For KC >= 2 and the turbulence variants
// 1 to 3 (IGRPOPT(GRP_FLOW)); the argument (time-level indicator) is not used.
void CALAVB(const i32& ntimelevel);
// One step of the two-time-level turbulence closure: TURBQ2, TURBQ2L, QQLOWER and TURBLEN at the
// interior interfaces, from the boundary values TURBQ2(L,0) and TURBQ2(L,KC) that the loop sets
// before. For KC >= 2; the argument (time-level indicator) is not used.
void CALQQ2T(const i32& ntimelevel);
// Non-hydrostatic pressure EXPLKC at the layer centres [m2/s2] and the fixed-frame vertical
// velocity WPHYS, from the final layer velocities and flows of the internal mode; with the debug
// switch on, PNHYDS.DIA at step 2. For KC >= 2 and NONHYDOPT > 0.
void CALPNHS();
// The non-hydrostatic pressure in the restart (the sub-model record of the pressure, on for
// KC >= 2 and NONHYDOPT > 0): PNHYDRST.OUT at every restart write, read back from
// pnhydrst.inp at a restarted run's loop start-up, so that the run goes on with the pressure
// and the levels CALPNHS keeps from its last steps.
bool nonhydrostatic_on();
void pnhs_restart();
void pnhs_start_up(const StepCall& call);

// ---- Three-time-level scheme: time loop, field updates, external step.

// The time loop of the three-time-level scheme: start-up, leapfrog steps 1..NSTEPTOTAL with a
// two-level correction pass every NBALSTEPS steps (or to a stop from the keyboard), then the
// final files; the first step of a cold start is a two-level step. N = NSTEPTOTAL + 1 after a
// complete run.
void HDMT();
// HDMT in its parts (tests and benchmarks drive them one by one): the start-up before the
// first step; one step with its passes and outputs, false when the run ends; the part after
// the loop.
void hdmt_startup();
bool hdmt_step();
void hdmt_after_loop();
// True during step 1 of a cold start of the three-level loop: one two-level pass over DT from
// the start level, which stands in for the first leapfrog step.
bool hdmt_cold_first_step();
// The flags of pass i (0 = the first of the run; the last 64 are kept) and the passes so far.
struct HdmtPass {
  i32 n, ntimelevel;
  f32 dtstep, calexpc1, calexpc2;
};
int hdmt_pass_count();
HdmtPass hdmt_pass(int i);

// Field updates of the three-time-level loop, each over the water cells, serial.
void face_interpolation_level0();          // EXTCOEFA/B from the level-0 velocities
void bottom_stress_level1();               // HDMTACC2, HDMTACC4 from the level-1 velocities
void turbulence_boundary_3t(bool level1);  // bed and surface TURBQ2P (level 1) or TURBQ2
void bed_shear_from_turbulence();          // BEDSTRESS1, BEDSTRESS2 from the bed TURBQ2
void surface_stress_level1();              // HDMTWRK1, HDMTWRK2 := WINDSTRX, WINDSTRY
void top_interface_wind_correction();      // WTEMP, DZAUXLK at KS less the new surface stress
void level_shift_stress_turbulence();      // level 1 := level 0 of stresses, boundary turbulence
void two_step_transport_fields();          // flows and depth HWQSTEP of the two-step transport
void two_step_transport_done();            // HWQSTEP0 := HWQSTEP after that transport

// The output schedule divisors of the switched-on outputs are at least 1, or the run stops
// naming the card.
void check_schedule_divisors();
// An output due at a step: this step reached it or, with the dynamic step, went past it.
// With unit steps this is N = due.
bool due_now(i32 due);
// Moves the due step past N by whole intervals; an interval below 1 leaves it.
void move_past(i32& due, i32 interval);
// The next entry of the snapshot-time table is due at TIMEDAY.
bool snapshot_due();
// RAMPFAC, the wind-stress-off window and GBUOY of step N.
void ramps_and_wind_window();

// Dump files of the elevation system at a negative-depth stop with the given face depths, the
// Courant maxima in E7.2 (narrow) or E8.3.
void write_extmode_dumps(i32 timelevel, const FArray<f32, 1>& hu, const FArray<f32, 1>& hv,
                         bool narrow);

// External step of the three-time-level scheme without wetting and drying: new P, HP, HU, HV,
// QXEXT, QYEXT over 2 DT (ntimelevel 3, leapfrog; the level arrays move one level back) or DT
// (ntimelevel 2, correction).
void CALPUV9(const i32& ntimelevel);
// The same step with wetting and drying and subgrid-channel links: every face reopened, then
// solves repeated with the faces of newly dry cells closed until no cell newly dries; CELLDRYI
// flags the dry cells; the links couple the system (CONGRADC) and exchange their flows
// CHANFLOWA, CHANFLOWB between the depths of their cells in every pass.
void CALPUV9C(const i32& ntimelevel);
// CALPUV9C in its parts (tests drive them one by one): everything before the first pass; one
// pass up to the new depths with the link exchange, P still the solution of the system; the
// rest of the pass (P from the depth, face depths, the dry-cell test), true when a cell newly
// dried and another pass follows; everything after the last pass.
void puv9c_begin(const i32& ntimelevel, f32& half);
void puv9c_solve_pass(const i32& ntimelevel, const f32& half);
bool puv9c_end_pass(const i32& ntimelevel);
void puv9c_end(const i32& ntimelevel);
// The link stages of CALPUV9C: at entry the previous flows (QCHANPREVB, QCHANPREVA) and, on a
// leapfrog step, the level move CHANPARB/A := CHANFLOWB/A; the link terms of a pass (CHANFRIC,
// CHANCOND, CCCHAN, added to PSURFBC and FP); the new link flows from the solved P; the link
// flows moved between the depths HP of their two cells over DTSTEP.
void puv9c_link_entry(const i32& ntimelevel);
void puv9c_link_terms(const i32& ntimelevel);
void puv9c_link_flows();
void puv9c_link_exchange();
// The stop of an external step whose elevation system has a diagonal that is not positive (or
// not a number) at cell L = at: the cell, its depth and bed, and the likely causes (the step of
// card C7 value 2, the input near the cell); routine names the step.
[[noreturn]] void elevation_diagonal_stop(const char* routine, i32 at, f32 value);
// What the two stops of the elevation system add for a cell that has run dry: its depth below
// the dry depth of card C11 value 10 (or not above 0 with the drying off), and the drying switch
// of card C5 value 5, which a channel that dries needs on; "" for any other cell.
std::string drying_note(i32 l);
// The stages of the three-time-level external step, in the order CALPUV9 runs them.
void puv9_step_length(const i32& ntimelevel, f32& half);  // DTSTEP, DTSTEPINV, half step
void puv9_delete_dumps();       // per-step dumps emptied (debug, PUV9OPT = 1)
void puv9_baroclinic_forces();  // BAROCXEXT, BAROCYEXT blended by the pass weights
void puv9_explicit_flows(const i32& ntimelevel, const f32& half);  // HUSTEP.., QXEXPL, friction
void puv9_source_limits();                  // QSUMCELL, QSUMLK limited; seepage and evaporation
void puv9_old_level_rhs();                  // FPOLD, FP
void puv9_level_shift();                    // level 2 := level 1 := level 0 of the external mode
void puv9_rhs();                            // FP with the explicit flows and sources
void puv9_write_fp(const i32& ntimelevel);  // FP.OUT (debug)
void puv9_coefficients(const f32& half);    // OBCPSUM1..4
// Diagonal, its check (the run stops naming the cell of a diagonal <= 0 or not finite), the
// scaled solver system by SOLVERTYPE (99 symmetric only where allowed, else unscaled); the
// same as its two halves: the diagonal of the water cells, then the check and the solver
// system, which returns the common factor it applied (1 for the symmetric and unscaled forms).
void puv9_diagonal(const char* routine, bool symmetric);
void puv9_form_diagonal();
f32 puv9_solver_system(const char* routine, bool symmetric);
void puv9_unscale();                        // P unscaled after a SOLVERTYPE 99 solve
void puv9_write_eq(const i32& ntimelevel);  // EQCOEF.OUT (and link records), EQTERM.OUT
void puv9_face_flows(const f32& half);      // QXEXT, QYEXT, UEXT, VEXT
void puv9_depths(const i32& ntimelevel);    // HP by continuity
void puv9_derived_depths();                 // open-boundary HP, P, HPAUX, HU, HV and reciprocals
void puv9_open_boundary_depths();           // its first half: HP of the open-boundary cells
void puv9_surface_and_face_depths();        // its second half: P, HPAUX, HU, HV, reciprocals
void puv9_groundwater_store(const i32& ntimelevel);  // layer sinks, groundwater table
// Negative-depth report, with NEGDEPOPT = 2 the stop with its dumps.
void puv9_negative_depths(const i32& ntimelevel, bool narrow_cfl);
// "  DIVEXMX=" and "  DIVEXMN=" lines: the extreme volume residuals of the step's new depths and
// flows against the old depth h0 and flows qx0, qy0.
void write_continuity_extremes(const FArray<f32, 1>& h0, const FArray<f32, 1>& qx0,
                               const FArray<f32, 1>& qy0);
void puv9_continuity_check(const i32& ntimelevel);  // DIVEXMX, DIVEXMN (PUVOPT = 1)

// Explicit momentum terms of the three-time-level scheme: MOMFX, MOMFY, CORFX, CORFY of every
// face and layer, their depth sums EXPTERMC..F and the vegetation drag EXPTERMA, EXPTERMB for
// the external step, the baroclinic interface terms and the shear sources WTEMP, DZAUXLK.
// Argument: 3 on a leapfrog pass (step 2 DT), 2 on a correction pass (DT). Stops on a zero or
// negative momentum divisor of a withdrawal/return pair it uses.
void CALEXP(const i32& ntimelevel);

// ---- Older closure pair of both time loops.

// Older vertical eddy viscosity AV and diffusivity AB at the interior interfaces (divided by
// the depth, m/s), with UVINTF1, UVINTF2 and QQWORK3; for KC >= 2 and IGRPOPT(GRP_FLOW) = 0. The
// argument (time-level indicator) is not read. Stops when VVISC0 <= 0.
void CALAVBOLD(const i32& ntimelevel);
// Stability functions sm, sh of the older eddy viscosity at the stability number r.
void avbold_stability(f32 r, f32& sm, f32& sh);
// Older turbulence closure of the two-time-level loop: TURBQ2, TURBQ2L, QQLOWER and TURBQ (q)
// at the interior interfaces from the bed and surface values the loop sets. For KC >= 2; the
// argument is not read.
void CALQQ2TOLD(const i32& ntimelevel);
// Turbulence closure of the three-time-level scheme: TURBQ2, TURBQ2L, QQLOWER, TURBQ at the
// interior interfaces over 2 DT (argument 3) or DT (2), from the bed and surface values the
// loop sets; CALQQ1OLD its older form; qq1_step the step of both (older: the older form).
void CALQQ1(const i32& ntimelevel);
void CALQQ1OLD(const i32& ntimelevel);
void qq1_step(const i32& ntimelevel, bool older);
// The closure constants the closures divide by (card C13 QQCONST, QQMIN, QQPAR12) are above 0,
// or the run stops naming the card value.
void closure_constants_check();

}  // namespace kova
