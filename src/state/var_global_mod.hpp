// The global model state: dimension scalars, the scalar settings and counts that the
// pre-scans read, the small fixed tables, and every shared array (declared once, from the
// registry files arrays_*.def). Scalars and fixed tables are zero when the program starts;
// the arrays exist once VARALLOC has run.
#pragma once

#include <array>
#include <cstdint>

#include "common/farray.hpp"
#include "common/types.hpp"

namespace kova {

// A fixed table indexed as the model text does, LB..UB (ISTRAN(0:8), IHPLOT(1:8) ...).
// Zero at program start; indices are checked under KOVA_BOUNDS_CHECK.
template <class T, int LB, int UB>
struct Table {
  static_assert(UB >= LB, "a table has at least one entry");
  std::array<T, UB - LB + 1> v{};
  static constexpr int lbound() { return LB; }
  static constexpr int ubound() { return UB; }
  static constexpr int size() { return UB - LB + 1; }
  T& operator()(int i) { return v[at(i)]; }
  const T& operator()(int i) const { return v[at(i)]; }
  void fill(const T& x) { v.fill(x); }
  T* data() { return v.data(); }

 private:
  static std::size_t at(int i) {
#ifdef KOVA_BOUNDS_CHECK
    if (i < LB || i > UB) {
      const std::int64_t idx = i, lb = LB, ub = UB;
      detail::farray_index_fault("fixed table", 1, &idx, &lb, &ub);
    }
#endif
    return static_cast<std::size_t>(i - LB);
  }
};

// ---- Dimension scalars [-]: every extent of the arrays; final before VARALLOC, never changed
// after it. Derivations in varinit.cpp and the pre-scans.
inline i32 ICDIM = 0;      // grid columns of the cell maps: IC + 1 [count]
inline i32 JCDIM = 0;      // grid rows of the cell maps: JC + 1 [count]
inline i32 ICDIM2 = 0;     // first extent of the 3-D output grid: ICDIM + 1 [count]
inline i32 OUT3DDIMB = 0;  // second extent of the 3-D output grid: JCDIM + 1 [count]
inline i32 LCDIM = 0;      // cell index of the per-cell arrays: LC + 1 [count]
inline i32 LCDIMWQ =
    0;  // cell index of the water-quality arrays: LCDIM when ISTRAN(GRP_WQ) > 0, else 1 [count]
inline i32 LCDIMOPT =
    0;                   // cell index of the drifter arrays: LCDIM when ISDRIFT > 0, else 1 [count]
inline i32 KCDIM = 0;    // water-column layers: |KC| + 1 [count]
inline i32 KCDIM2 = 0;   // layer index of the interface and profile arrays: KCDIM [count]
inline i32 KBDIM = 0;    // sediment-bed layers: KB + 1 with sediment classes, else 1 [count]
inline i32 NTOXDIM = 0;  // toxic classes: MAX(1, NTOX) [count]
inline i32 NSEDDIM = 0;  // cohesive classes: MAX(1, NSED) [count]
inline i32 NSNDDIM = 0;  // non-cohesive classes: MAX(1, NSND) [count]
inline i32 NSTDIM = 0;   // sediment and toxic classes together: MAX(3, sum of the three) [count]
inline i32 NCONDIM = 0;  // transported constituents: MAX(7, classes + NWQCONST + 4) [count]
inline i32 NOBC1DIM = 0;  // south open-boundary elevation cells: MAX(1, NOBCS) [count]
inline i32 NOBC2DIM = 0;  // west: MAX(1, NOBCW) [count]
inline i32 NOBC3DIM = 0;  // east: MAX(1, NOBCE) [count]
inline i32 NOBC4DIM = 0;  // north: MAX(1, NOBCN) [count]
inline i32 NOBCFORCDIM =
    0;  // open-boundary forcing rows: MAX(1, NELEVSER, card C16 value 5) [count]
inline i32 NELEVSERDIM = 0;  // open-boundary elevation series: MAX(1, NELEVSER) [count]
inline i32 NTIDECONDIM = 0;  // tidal constituents plus one: MAX(1, NTIDECON) + 1 [count]
inline i32 HARMDIM =
    0;  // normal equations of the least-squares harmonic analysis: 2 NTIDECONDIM [count]
inline i32 NBBSM = 0;        // south concentration open-boundary cells: MAX(1, NCBS) [count]
inline i32 NBBWM = 0;        // west: MAX(1, NCBW) [count]
inline i32 NBBEM = 0;        // east: MAX(1, NCBE) [count]
inline i32 NBBNM = 0;        // north: MAX(1, NCBN) [count]
inline i32 NQSIJDIM = 0;     // volume-source cells: MAX(1, NQSIJ) [count]
inline i32 NJETDIM = 0;      // jet/plume sources: MAX(1, NQJPIJ) [count]
inline i32 NFLOWSERDIM = 0;  // flow series: MAX(1, NFLOWSER) [count]
inline i32 NSTRUCTDIM = 0;   // hydraulic-structure cells: MAX(1, NSTRUCT) [count]
inline i32 NCTLTABDIM = 0;   // structure control tables: MAX(1, NCTLTAB) [count]
inline i32 NWRCELLDIM = 0;   // withdrawal/return pairs: MAX(1, NWRCELL) [count]
inline i32 NWRSERDIM = 0;    // withdrawal/return series: MAX(1, NWRSER) [count]
inline i32 NQCELLDIM =
    0;  // flow-boundary cells: MAX(1, NSTRUCT + NQSIJ + NWRCELL + 2 channel links) [count]
inline i32 NCHANDIM =
    0;  // subgrid-channel links: MAX(1, MODCHAN.INP count) with CHANOPTION > 0, else 0 [count]
inline i32 NATMSERDIM = 0;   // atmospheric series: MAX(1, NATMSER) [count]
inline i32 NWINDSERDIM = 0;  // wind series: MAX(1, NWINDSER) [count]
inline i32 NGWATSERDIM = 0;  // groundwater series: 1, MAX(1, NGWATSER) with GWOPTION = 2 [count]
inline i32 NCONSERDIM = 0;   // concentration series of any one constituent [count]
inline i32 NELEVPTS = 0;     // longest series of PSER.INP [count]
inline i32 NFLOWPTS = 0;     // longest series of QSER.INP [count]
inline i32 NWRPTS = 0;       // longest series of QWRS.INP [count]
inline i32 NWINDPTS = 0;     // longest series of WSER.INP [count]
inline i32 NATMPTS = 0;      // longest series of ASER.INP and SUNDAY.INP [count]
inline i32 NGWATPTS = 0;     // longest series of GWSER.INP [count]
inline i32 NCONSERPTS = 0;   // longest concentration series of any constituent [count]
inline i32 NSTRUCTPTS = 0;   // longest rating table of QCTL.INP (0 when there is none) [count]
inline i32 NSTRUCTPTS2 = 0;  // second extent of the rating tables: NSTRUCTPTS [count]
inline i32 NICEPTS =
    0;  // longest ice-cover series of ICECOVER.INP (1 when not scanned, 0 off) [count]
inline i32 NTSLOCDIM = 0;    // time-series output locations: MAX(1, NTSLOC) [count]
inline i32 NTSWLISTDIM = 0;  // time-window lists of the time-series output: MAX(1, TSOUTV6) [count]
inline i32 NTSWINDIM = 0;    // windows in the longest list: MAX(1, card C85 second values) [count]
inline i32 NHARMLOCDIM = 0;  // harmonic-analysis locations: MAX(1, NHARMLOC) [count]
inline i32 OUT3DDIMA = 0;    // three-dimensional output levels: MAX(1, OUT3DV4) [count]
inline i32 NGCELLMPDIM = 0;  // entries of the global cell map GCELLMP.INP: MAX(1, OUT3DOPT) [count]
inline i32 VSFPDIM = 0;      // rows of card C89: MAX(1, VSFPOPT2) [count]
inline i32 VSFPPTDIM = 0;    // rows of card C90: MAX(1, VSFPV3) [count]
inline i32 NHTADIM =
    0;  // harmonic tidal analysis entries: 2 NSTEPSPERIOD with HTASW > 0, else 1 [count]
inline i32 NC66ADIM = 0;  // rows of card C66B: CONCOPT66A as read (may be 0 or negative) [count]
inline i32 NC67DIM = 0;   // rows of card C68: MAX(1, DRIFTERV2) [count]
inline i32 NPERIODSDIM =
    0;  // reference periods of the run: NPERIODS as read (may be 0 or negative) [count]
inline i32 NVEGCLASSMAX =
    0;  // upper bound of the vegetation class tables (from 0): MAX(100, NVEGSER) [count]
inline i32 NVEGCLASSDIM = 0;  // vegetation series: MAX(1, NVEGSERPTS) [count]
inline i32 NVEGPTSDIM = 0;    // longest vegetation series of VEGSER.INP [count]
inline i32 MHKTYPES = 0;      // hydrokinetic device types (MHK.INP), 0 without vegetation [count]
inline i32 MHKCELLCNT = 0;    // hydrokinetic device cells (DXDY.INP classes above 90) [count]
inline i32 NBANKPAIRDIM = 0;  // bank-erosion cell pairs as read, 0 with bank erosion off [count]
inline i32 NBANKSERDIM = 0;   // bank-erosion series as read, 0 with bank erosion off [count]
inline i32 NBANKPTSDIM = 0;   // longest bank-erosion series of BESER.INP [count]
inline i32 NPMXZONEDIM = 0;   // particle-mixing zones (PARTMIX.INP value 2 as read), else 1 [count]
inline i32 NPMXLAYDIM = 0;  // particle-mixing layers (PARTMIX.INP value 1 as read), else 1 [count]
inline i32 ZLJDIMA = 0;  // erosion-rate cores of the multi-class bed model (bed.sdf line 4) [count]
inline i32 ZLJDIMB =
    0;  // erosion-rate table rows of the multi-class bed model (bed.sdf line 4) [count]
inline i32 NWQZDIM = 0;     // water-quality parameter zones: MAX(1, NWQZ) [count]
inline i32 NWQPSM = 0;      // water-quality point-source cells: MAX(1, NWQPS) [count]
inline i32 NWQTEMPDIM = 0;  // temperature look-up table entries: MAX(1, NWQTEMP) [count]
inline i32 NWQTSM = 0;      // water-quality time-series cells: MAX(1, NWQTS) [count]
inline i32 NWQCONSTDIM =
    0;  // water-quality state variables: MAX(21, NWQCONST), + 1 with macroalgae [count]
inline i32 NWQCSERDIM = 0;  // concentration series of one water-quality variable (card C29) [count]
inline i32 WQC2V8DIM = 0;   // G classes of the diagenesis model: MAX(1, WQC2V8) [count]
inline i32 NWQBENDIM = 0;   // time-varying benthic-flux table: MAX(1, NWQBEN) [count]
inline i32 WQC2V10DIM = 0;  // diagenesis input table: MAX(1, WQC2V10) [count]
inline i32 WQC2V11DIM =
    0;  // diagenesis time-series table: WQC2V11, raised to ISMTS (may be 0) [count]
inline i32 NWQPSLSERDIM = 0;  // point-source load series of WQPSL.INP: MAX(1, WQC48V2) [count]
inline i32 NWQPSLPTS = 0;     // longest point-source load series of WQPSL.INP [count]
inline i32 NWQCSRPTS = 0;  // longest series of the water-quality concentration-series files [count]
inline i32 NJPOUT = 0;     // jet/plume output count, default 1 [count]

// ---- Grid and cell counts.
inline i32 IC = 0;       // grid columns of the cell map (card C9 value 1) [count]
inline i32 JC = 0;       // grid rows (card C9 value 2) [count]
inline i32 LC = 0;       // cells, the two dummy cells 1 and LC included (card C9 value 3) [count]
inline i32 LA = 0;       // last water cell, LC - 1 once the cell map is built [index]
inline i32 KC = 0;       // water-column layers (card C9A value 1, taken positive) [count]
inline i32 KB = 0;       // sediment-bed layers (card C36 value 8, or bed.sdf) [count]
inline i32 NOPENBC = 0;  // open-boundary elevation cells of all sides (set by SETBCS) [count]

// ---- Card C4 (run options).
inline i32 ISLTMT = 0;  // long-term simulation switch (must be 0) [switch]
inline i32 MMTOPT = 0;  // mean-mass-transport option [code]
inline i32 C4OPT3 = 0;  // read and echoed only [as read]
inline i32 C4OPT4 = 0;  // read and echoed only [as read]
inline f32 IC4V5 = 0;   // read and echoed only [as read]
inline f32 IC4V6 = 0;   // read and echoed only [as read]
inline i32 C4V7 = 0;    // read and echoed only [as read]
inline i32 C4OPT8 = 0;  // read and echoed only [as read]

// ---- Card C5 (physics options).
inline i32 MOMOPT = 0;       // momentum option (-1 to 2 allowed) [code]
inline i32 HDIFFOPT = 0;     // horizontal momentum diffusion option [code]
inline i32 ISDISP = 0;       // dispersion analysis option [code]
inline i32 WASP_OPTION = 0;  // water-quality linkage writer; > 0 sizes the linkage tables [code]
inline i32 WETDRY = 0;       // wetting and drying switch [switch]
inline i32 C5OPT6 = 0;       // read and echoed only [as read]
inline i32 C5OPT7 =
    0;  // 1: WETDRY := -1; switched-off cells start their solver coefficients from 1 [switch]
inline i32 VEGOPTION =
    0;  // vegetation resistance; > 0 reads VEGE.INP, DXDY.INP devices, MHK.INP [switch]
inline i32 TBXYOPT = 0;     // bottom-stress option [code]
inline i32 BSTRESSOPT = 0;  // bottom-stress option of CALTBXY [code]
inline i32 C5OPT11 = 0;     // read and echoed only [as read]
inline i32 MOMOPT12 = 0;    // option of the explicit momentum routines [code]

// ---- Card C6: nine rows, one per constituent group k = 0..8 (0 flow, 1 salinity, 2
// temperature, 3 dye, 4 shellfish larvae, 5 toxics, 6 cohesive, 7 non-cohesive, 8 water quality).
// The group numbers index ISTRAN and every other per-group table of the card.
inline constexpr int GRP_FLOW = 0;    // the flow itself (row 0 of card C6) [index]
inline constexpr int GRP_SAL = 1;     // salinity [index]
inline constexpr int GRP_TEM = 2;     // temperature [index]
inline constexpr int GRP_DYE = 3;     // dye [index]
inline constexpr int GRP_SFL = 4;     // shellfish larvae [index]
inline constexpr int GRP_TOX = 5;     // toxics [index]
inline constexpr int GRP_SED = 6;     // cohesive sediment [index]
inline constexpr int GRP_SND = 7;     // non-cohesive sediment (sand) [index]
inline constexpr int GRP_WQ = 8;      // water quality [index]
inline Table<i32, 0, 8> ISTRAN;       // > 0: group k is transported [switch]
inline Table<i32, 0, 8> IGRPOPT;      // per-group option [code]
inline Table<i32, 0, 8> ISADVSCHEME;  // advection scheme of group k [code]
inline Table<i32, 0, 8> ICORRPASS;    // corrective second pass [switch]
inline Table<i32, 0, 8> ILIMITPASS;   // limiting step of that pass [switch]
inline Table<i32, 0, 8> IC6COL6;      // column 6 of group k, read and echoed only [as read]
inline Table<i32, 0, 8> IC6COL7;      // column 7 of group k, read and echoed only [as read]
inline Table<i32, 0, 8> IC6COL8;      // column 8 of group k, read and echoed only [as read]
inline Table<i32, 0, 8>
    RSTOVERRIDE;  // 1: on a restart group k takes its values from the restart [switch]
inline Table<i32, 0, 8> IGRPRSTOUT;  // > 0: group k gets a restart file of its own [switch]
inline Table<i32, 0, 8>
    IC6EXTRA;  // per-group relaxation switches (card C66A values 3 to 9) [switch]

// ---- Card C7 (step counts).
inline i32 NPERIODS = 0;      // reference periods of the run [count]
inline i32 NSTEPSPERIOD = 0;  // time steps per reference period [count]
inline i32 NWINSTART = 0;     // first reference period of the analysis window [count]
inline i32 NWINLEN = 0;       // reference periods in the analysis window [count]
inline i32 C7V5 =
    0;  // a count of reference periods; read and kept, no step count is formed from it [count]
inline i32 NBALSTEPS =
    0;  // steps of a balance period: the three-level loop adds a correction pass after it [count]
inline i32 C7V7 = 0;  // read and echoed only [as read]
inline i32 C7V8 =
    0;  // reference periods of the balance window; NBALWIN = C7V8 NSTEPSPERIOD [count]
inline i32 NAVGINT =
    0;  // steps of an averaging interval of the balance, budget and linkage writers [count]
inline i32 NDTMULT = 0;  // time-step multiplier: DT = NDTMULT REFPERIOD / NSTEPSPERIOD [count]
inline i32 DRYLOSSOPT =
    0;  // -n: cells cut off over n steps lose their water; < 0 with IDEBUG: DRYLOSS.OUT [code]

// ---- Card C9 (grid), besides IC, JC, LC.
inline i32 DXDYOPT = 0;     // number of DXDY.INP records [count]
inline i32 LXLYOPT = 0;     // 1: the main program reads the cell-centre file LXLY.INP [switch]
inline i32 NDOMAIN = 0;     // cell blocks of the parallel loops [count]
inline i32 DOMAINSIZE = 0;  // cells per block [count]
inline i32 SETBCOPT = 0;    // == 1 selects a branch of the boundary set-up SETBCS [code]
inline i32 MAPPGOPT =
    0;                 // > 0: mapped (periodic) cell connections are read from MAPPGNS.INP [switch]
inline i32 C9V10 = 0;  // read by the console display SHOWVAL (the word after it) [as read]
inline i32 NSALTSMOOTH = 0;  // passes of the initial-salinity smoothing SALTSMTH; 0 none [count]
inline f32 GRIDC9V12 = 0;    // read and echoed only [as read]
inline f32 SMOOTHWT = 0;     // weight of that smoothing [-]

// ---- Card C9A (layers), besides KC.
inline i32 C9AV2 = 0;    // read and echoed only [as read]
inline i32 IC9A3 = 0;    // read and echoed only [as read]
inline f32 C9AVAL4 = 0;  // read and echoed only [as read]
inline f32 C9AVAL5 = 0;  // read and echoed only [as read]
inline i32 IC9A6 = 0;    // read and echoed only [as read]

// ---- Card C14 (forcing counts and options).
inline i32 NTIDECON = 0;    // tidal constituents [count]
inline i32 NWINDSER = 0;    // wind series (WSER.INP) [count]
inline i32 NATMSER = 0;     // atmospheric series (ASER.INP) [count]
inline i32 GWOPTION = 0;    // groundwater option; 2 reads GWSER.INP [code]
inline i32 CHANOPTION = 0;  // subgrid channels; > 0 reads MODCHAN.INP [switch]
inline i32 ISWAVE = 0;      // wave option [code]
inline i32 C14OPT7 = 0;     // > 0 sets GWOPTION to 3 [switch]
inline i32 MOMOPT8 =
    0;  // option of the explicit momentum terms; >= 1 reads the body forces of FBODY.INP [code]
inline i32 NONHYDOPT =
    0;  // > 0 with two or more layers: the non-hydrostatic pressure is solved and applied [switch]

// ---- Card C16 (open boundaries).
inline i32 NOBCS = 0;     // south open-boundary elevation cells [count]
inline i32 NOBCW = 0;     // west [count]
inline i32 NOBCE = 0;     // east [count]
inline i32 NOBCN = 0;     // north [count]
inline i32 NOBCFORC = 0;  // open-boundary forcing mode (0, 1 or 2) [code]
inline i32 NELEVSER = 0;  // open-boundary elevation series (PSER.INP) [count]
inline f32 PSERFAC =
    0;  // offset that CALPSER adds to every interpolated elevation-series value [m2/s2]

// ---- Card C22 (classes and concentration series; values 4 to 7 stay local to the pre-scan).
inline i32 NTOX = 0;          // toxic classes [count]
inline i32 NSED = 0;          // cohesive sediment classes [count]
inline i32 NSND = 0;          // non-cohesive sediment classes [count]
inline i32 NTOXSER = 0;       // toxic concentration series (TXSER.INP) [count]
inline i32 NSEDSER = 0;       // cohesive series (SDSER.INP) [count]
inline i32 NSNDSER = 0;       // non-cohesive series (SNSER.INP) [count]
inline i32 BUDGETSWITCH = 0;  // mass-budget output [switch]

// ---- Card C23 (sources and structures).
inline i32 NQSIJ = 0;     // volume source/sink cells [count]
inline i32 NQJPIJ = 0;    // jet/plume sources [count]
inline i32 NFLOWSER = 0;  // flow series (QSER.INP) [count]
inline i32 NSTRUCT = 0;   // hydraulic structures [count]
inline i32 NCTLTAB = 0;   // structure control tables (QCTL.INP) [count]
inline i32 NWRCELL = 0;   // withdrawal/return pairs [count]
inline i32 NWRSER = 0;    // withdrawal/return series (QWRS.INP) [count]
inline i32 QSERDIAG =
    0;  // > 0 with bit 0 of IDEBUG: the concentration-series update writes CDIAG.OUT [switch]
inline i32 NCHANCON = 0;  // subgrid-channel connections read by the control-file reader [count]

// ---- Cards C36, C36A, C40 (sediment options).
inline i32 BEDICOPT =
    0;  // bed initial state; above 1 with sediment the bed layer files are read [code]
inline i32 BEDINITOPT2 = 0;  // option of the bed initialisation, which tells 0 from 1 [code]
inline i32 SEDZLJOPT = 0;    // 98 or 99 select the multi-class bed-erosion model [code]
inline i32 WAVEBLOPT =
    0;  // wave/current boundary layer; below 1 it and the wave radiation stress are off [code]
inline i32 C36OPT5 = 0;  // stored, not used by the model [as read]
inline i32 ICOHSET =
    0;  // cohesive settling-velocity option; 99 also transports the floc field [code]
inline i32 SNDOPT7 =
    0;  // hindered-settling exponent n: settling scaled by (1 - C SEDCLASPA)^n when not 0 [-]
inline i32 SEDTOXDIAG =
    0;  // card C36 value 9 (the pre-scan may read card C40 value 1 into it) [switch]
inline i32 SEDROUGHOPT = 0;  // 3 gives SEDROUGHZ0 its full size [code]
inline i32 IBANKERO = 0;     // bank erosion; > 0 reads BEMAP.INP and BESER.INP [switch]
inline b32 SEDZLJON;         // multi-class bed-erosion model on [switch]
inline i32 ZLJMODE = 0;      // 1 (value 98) or 2 (value 99); 0 with the model off [code]
inline i32 ZLJSTART = 0;     // step from which its erosion and bed load run [count]

// ---- Card C45A (organic carbon options).
inline i32 DOCWOPT =
    0;  // water-column dissolved organic carbon: 0 the constant TOXOPT5, 1 DOCW.INP [code]
inline i32 POCWOPT =
    0;  // water-column particulate carbon: 0 TOXOPT6, 1 POCW.INP, 2 fractions, 3 FPOCW.INP [code]
inline i32 DOCBOPT = 0;  // bed dissolved organic carbon: 0 the constant TOXOPT7, 1 DOCB.INP [code]
inline i32 POCBOPT = 0;  // 4 gives FPOCTAB and FOODTAB their full size [code]
inline f32 TOXOPT5 =
    0;  // constant water-column dissolved organic carbon of the toxic partitioning [mg/L]
inline f32 TOXOPT6 =
    0;  // constant water-column particulate organic carbon of the toxic partitioning [mg/L]
inline f32 TOXOPT7 = 0;  // constant bed dissolved organic carbon of the toxic partitioning [mg/L]
inline f32 TOXOPT8 = 0;  // constant bed particulate organic carbon of the toxic partitioning [mg/L]

// ---- Cards C46, C46A (buoyancy, concentration boundaries, ice).
inline f32 BUOYSCALE = 0;  // buoyancy scale factor [-]
inline f32 REFTEM = 0;     // reference water temperature (degrees C) [degC]
inline f32 C46PAR3 = 0;    // relaxation coefficient of heat-exchange option 3 [as read]
inline i32 C46V4 = 0;      // stored, not used by the model [as read]
inline i32 C46V5 = 0;      // stored, not used by the model [as read]
inline f32 C46PAR6 = 0;    // first-order dye decay rate (1/s) [1/s]
inline i32 NCBS = 0;       // south concentration open-boundary cells [count]
inline i32 NCBW = 0;       // west [count]
inline i32 NCBE = 0;       // east [count]
inline i32 NCBN = 0;       // north [count]
inline i32 ICEOPT = 0;     // ice cover option [code]
inline i32 ICEC46A2 = 0;   // stored, not used by the model [as read]
inline i32 ICEC46A3 = 0;   // stored, not used by the model [as read]
inline i32 ICEMAPOPT = 0;  // ice-cover series of ICECOVER.INP [code]
inline i32 ICEC46A5 = 0;   // stored, not used by the model [as read]
inline i32 ICEC46A6 = 0;   // stored, not used by the model [as read]
inline i32 ICEC46A7 = 0;   // stored, not used by the model [as read]
inline i32 ICEC46A8 = 0;   // stored, not used by the model [as read]
inline i32 ICEC46A9 = 0;   // stored, not used by the model [as read]
inline i32 ICEC46A10 = 0;  // stored, not used by the model [as read]
inline f32 ICEPARAM =
    0;  // ice parameter read by the heat-exchange step in its ice-cover block [as read]

// ---- Cards C66A, C67 (relaxation, drifters).
inline i32 CONCOPT66A = 0;  // relaxation locations (rows of card C66B) [count]
inline f32 CONCC66A2 = 0;   // relaxation weight [-]
inline i32 ISDRIFT = 0;     // drifter switch [switch]
inline i32 DRIFTERV2 = 0;   // rows of card C68; drifter.inp replaces it by its drifters [count]
inline i32 DRIFTERV3 = 0;   // stored, not used by the model [as read]
inline i32 DRIFTERV4 = 0;   // stored, not used by the model [as read]
inline i32 DRIFTOPT5 = 0;   // stored, no effect on the run [as read]
inline i32 DRIFTOPT6 = 0;   // stored, not used by the model [as read]
inline i32 DRIFTOPT7 = 0;   // stored, not used by the model [as read]
inline i32 DRIFTERV8 = 0;   // stored, not used by the model [as read]
inline i32 DRIFTERV9 = 0;   // stored, not used by the model [as read]
inline i32 DRIFTERV10 = 0;  // stored, no effect on the run [as read]
inline i32 DRIFTOPT11 = 0;  // stored, not used by the model [as read]

// ---- Cards C80 to C88 (output).
inline i32 O3DSW =
    0;  // 1 writes the three-dimensional output at the steps set by the main program [switch]
inline i32 RO3DSW =
    0;  // above 0 the period-mean step writes the residual three-dimensional output [switch]
inline i32 OUT3DV3 = 0;  // three-dimensional outputs per reference period (P) [count]
inline i32 OUT3DV4 = 0;  // three-dimensional output levels [count]
inline i32 OUT3DOPT =
    0;  // switch read by the three-dimensional writers, which test it below 1 [switch]
inline i32 O3DPAR6 = 0;   // first I of the three-dimensional output window [index]
inline i32 O3DPAR7 = 0;   // last I of the three-dimensional output window [index]
inline i32 OUT3DV8 = 0;   // first J of the three-dimensional output window [index]
inline i32 OUT3DV9 = 0;   // last J of the three-dimensional output window [index]
inline i32 O3DPAR10 = 0;  // 1 selects a variant of the three-dimensional writers [code]
inline f32 C80VAL11 = 0;  // read by the main program [as read]
inline f32 C80PAR12 = 0;  // read by the main program [as read]
inline i32 HARMSW =
    0;  // 1: the time loops run the least-squares harmonic analysis into LSHA.OUT [switch]
inline i32 NHARMLOC = 0;  // least-squares harmonic analysis cells [count]
inline i32 HARMV3 =
    0;  // reference periods before the end of the run that the harmonic analysis covers [count]
inline i32 HARMOPT4 = 0;  // 1: the harmonic analysis removes a linear trend before the fit [switch]
inline i32 HTASW = 0;     // harmonic tidal analysis switch [switch]
inline i32 TSOUTOPT = 0;  // time-series output switch: below 1 no time-series output [switch]
inline i32 NTSLOC = 0;    // time-series output cells [count]
inline i32 TSOUTV3 =
    0;  // first step of the time-series output window of the two-level time loop [count]
inline i32 TSOUTV4 = 0;  // last step of that window [count]
inline i32 TSOUTV5 = 0;  // number of steps between two calls of the time-series writer [count]
inline i32 TSOUTV6 = 0;  // time-window lists (rows of card C85) [count]
inline f32 TSERTIMEUNIT =
    0;  // seconds per time unit of the time column of the time-series files (and of the [s]
inline i32 VSFPOPT =
    0;  // 1 = the time loops call the vertical-profile writer VSFP at every step of the [switch]
inline i32 VSFPOPT2 = 0;  // rows of card C89 [count]
inline i32 VSFPV3 = 0;    // rows of card C90 [count]

// ---- Side files of the pre-scan.
inline i32 NVEGSER = 0;  // vegetation classes (VEGE.INP) [count]
inline i32 WAVEFLAG2 =
    0;  // vegetation class whose cells get no vegetation drag (VEGE.INP count line) [index]
inline i32 NVEGSERPTS = 0;  // vegetation series (VEGE.INP) [count]
inline f32 TBXYPAR3C =
    0;  // least speed of the vegetation drag (VEGE.INP count line); 1e-12 without vegetation [m/s]
inline b32 MHKSWITCH;      // some DXDY.INP cell holds a hydrokinetic device [switch]
inline i32 NBANKPAIR = 0;  // bank-erosion pairs (BEMAP.INP) [count]
inline i32 NBANKSER = 0;   // bank-erosion series (BEMAP.INP) [count]
inline i32 NGWATSER = 0;   // groundwater series (GWSER.INP) [count]

// ---- Water-quality control file WQ3DWC.INP (cards C02 to C06, C29, C48) and WQ3DSD.INP C03.
inline i32 IWQKINOPT = 0;  // outside 0..4: stop (see Failure handling) [code]
inline i32 NWQCONST = 0;   // water-quality state variables (0 with water quality off) [count]
inline i32 NWQZ = 0;       // bound for IWQZ [count]
inline i32 NWQPS = 0;      // pre-scan sizes [count]
inline i32 NWQTEMP = 0;    // entries of the temperature lookup tables of the kinetics [count]
inline i32 NWQTS = 0;      // bound for IWQTS [count]
inline i32 WQC2V7 = 0;     // read count of the location records [count]
inline i32 WQC2V8 = 0;     // echoed only here [as read]
inline i32 NWQBEN = 0;     // echoed only here [as read]
inline i32 WQC2V10 = 0;    // echoed only here [as read]
inline i32 WQC2V11 = 0;    // echoed only here [as read]
inline f32 DTWQ = 0;       // water-quality kinetic step as read [s]
inline f32 WQC3V2 = 0;     // read and echoed only [as read]
inline i32 IWQBEN = 0;     // 1: sediment diagenesis model [switch]
inline i32 IWQSIL = 0;     // 1: the silica variables SU and SA are modelled [switch]
inline i32 IWQFCBSW = 0;   // 1: fecal coliform bacteria are modelled [switch]
inline i32 IWQSRP =
    0;  // sorption of PO4T and SA: 1 on total active metal, 2 on suspended solids, else none [code]
inline i32 IWQSALTOX = 0;  // 1: salinity toxicity applies to the cyanobacteria [switch]
inline i32 IWQVELLIM =
    0;  // velocity limit of macroalgae growth: 0 none, 1 Michaelis-Menten, 2 logistic [code]
inline i32 IWQZ = 0;   // parameter zones in use, at most NWQZ [count]
inline i32 IWQNC = 0;  // 1: negative concentrations are logged [switch]
inline i32 IWQORST =
    0;  // 1: the water-column restart WQWCRST.OUT is written with the hydrodynamic restart [switch]
inline f32 WQC4V4 = 0;  // cell blocks of the option-4 kinetics loops [count]
inline f32 WQC4V5 = 0;  // cells per block of the option-4 kinetics loops [count]
inline i32 WQC4V6 =
    0;  // period of DIURNDO.OUT in NSTEPSPERIOD/2 kinetic steps; 0 the file is off [count]
inline i32 WQC4V7 =
    0;  // period of LIGHT.OUT in NSTEPSPERIOD/2 kinetic steps; 0 the file is off [count]
inline i32 MACALGIDX = 0;  // > 0: macroalgae are a further variable [switch]
inline i32 IWQICI =
    0;  // initial concentrations: 1 from their file, 2 from the restart, else constants [code]
inline i32 IWQAGR = 0;    // 1: zone algal kinetics from the algal-kinetics file [switch]
inline i32 IWQSTL = 0;    // 1: zone settling velocities from the settling-velocity file [switch]
inline i32 IWQSOLAR = 0;  // 1: daily solar radiation file SUNDAY.INP [switch]
inline i32 IWQPSOPT = 0;  // 2: point-source loads as concentration series [code]
inline i32 IWQNPL = 0;    // 1: non-point-source loads vary in space or time [switch]
inline i32 DOCOMPSW = 0;  // > 0: the driver keeps the dissolved-oxygen component sums [switch]
inline i32 IWQTS = 0;     // water-quality time-series cells [count]
inline f32 WQTSINTV = 0;  // interval of the water-quality time-series records [day]
inline i32 ISWQAVG = 0;   // average binary output WQWCAVG.BIN switch (0 off) [switch]
inline i32 ISWQMIN = 0;   // minimum binary output WQWCMIN.BIN switch (0 off) [switch]
inline i32 ISWQMAX = 0;   // maximum binary output WQWCMAX.BIN switch (0 off) [switch]
inline i32 ISCOMP = 0;    // DO-component binary output WQDOCOMP.BIN switch (0 off) [switch]
inline i32 IWQPS = 0;     // point-source cells (card C48) [count]
inline i32 WQC48V2 = 0;   // point-source load series (card C48) [count]
inline i32 ISMTS = 0;     // diagenesis time-series cells (WQ3DSD.INP card C03) [count]
inline i32 ISSDBIN = 0;   // > 0: the diagenesis time series also go to the binary file [switch]

// ---- Fixed integer tables (cleared by VARZEROINT).
inline Table<i32, 1, 8> IHPLOT;     // horizontal-plot switch of group k (card C71) [switch]
inline Table<i32, 1, 8> NHPLOT;     // horizontal plots per reference period [count]
inline Table<i32, 1, 8> IRESPLOT;   // residual horizontal-plot switch [switch]
inline Table<i32, 1, 8> IHPLOTOPT;  // horizontal-plot option [code]
inline Table<i32, 1, 8> NVPLOT;    // vertical-section plots per reference period (card C74) [count]
inline Table<i32, 1, 8> IVPLOTSW;  // vertical-section plot switch [switch]
inline Table<i32, 1, 8> IC74V4;    // residual vertical-section switch [switch]
inline Table<i32, 1, 8> IVPLOTOPT;   // vertical-section plot option [code]
inline Table<i32, 1, 8> IRESFIRST;   // first-write flag of the residual plots [switch]
inline Table<i32, 1, 8> IRESVFIRST;  // first-write flag of the residual vertical sections [switch]
inline Table<i32, 1, 8> IHPLTFIRST;  // first-write flag of the horizontal plots [switch]
inline Table<i32, 1, 8> IVPLTFIRST;  // first-write flag of the vertical-section plots [switch]
inline Table<i32, 1, 8> NHPLOTNEXT;  // step of the next horizontal plot [count]
inline Table<i32, 1, 8> NVPLOTNEXT;  // step of the next vertical-section plot [count]
inline Table<i32, 1, 10> IVPLOT;     // cells of each vertical constituent section [count]
inline Table<i32, 1, 10> IVPLOTVEL;  // cells of each vertical velocity section [count]
inline Table<i32, 1, 23> IWQACT;     // active switch of each water-quality variable [switch]
inline Table<i32, 1, 23>
    NWQCSER;  // concentration series of each water-quality variable (C29) [count]
inline Table<i32, 1, 20> ICOHERO;    // cohesive erosion option of each sediment class [code]
inline Table<i32, 1, 31> ENSIGHTSW;  // output switches of the EnSight variable files [switch]

// ---- Fixed real tables (cleared by VARZEROREAL, except the argument column WVTABX).
inline Table<f32, 1, 10> VELPLTVFIX1;  // direction of each vertical velocity section [deg]
inline Table<f32, 1, 7> VELPLTVFIX2;   // 1 - IVPLOTOPT(k) of the vertical-section plots [-]
inline Table<f32, 1, 100>
    CSERFIX1;  // larvae series column 5: depth limit towards the reference direction [m]
inline Table<f32, 1, 100>
    CSERFIX2;  // larvae series column 6: depth limit away from the reference direction [m]
inline Table<f32, 1, 100>
    CSERFIX3;  // larvae behaviour series (SFBSER.INP) column 2: mortality rate [1/s]
inline Table<f32, 1, 100>
    CSERFIX4;  // larvae series column 8: > 0 adds larvae settled through the bed to SFLAUX [switch]
inline Table<f32, 1, 100>
    CSERFIX5;  // larvae series column 7: slowing factor of the bottom-layer flow copies [-]
inline Table<f32, 1, 100> CSERFIX6;  // larvae series times, in CSERPAR90 seconds [series time unit]
inline Table<f32, 1, 100>
    CSERFIX7;  // larvae series column 4: swimming speed, positive upward [m/s]
inline Table<f32, 1, 100>
    CSERFIX8;  // larvae series column 3: sinking speed, positive downward [m/s]
inline Table<f32, 1, 1001> WVTABX;  // argument column of the wave-dispersion table [-]
inline Table<f32, 1, 1001> WVTABY;  // kh column of the wave-dispersion table [-]
inline Table<f32, 1, 23>
    WQATM;  // wet-deposition concentration of each water-quality variable [g/m3]

// ---- Scalars of the multi-class bed model and of the wind-wave model (set by VARZEROKEB).
inline f64 ZLJDEPMULT = 0;  // multiplier of the suspended deposition limit (bed.sdf card 1) [-]
inline f64 ZLJTACTM = 0;    // active-layer thickness multiplier, erosion factor (erate.sdf) [-]
inline f64 ZLJRHOS = 0;     // sediment particle density (erate.sdf) [kg/m3]
inline f64 ZLJPAR168 = 0;   // water density of the multi-class bed model (erate.sdf) [kg/m3]
inline f64 RHOWATER =
    0;  // water density of the wind-wave bottom shear, 1000 from VARZEROKEB [kg/m3]

// ---- Arrays of the registry: extern FArray<T, R> NAME; each defined once in var_global_mod.cpp.
#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) extern FArray<T, R> NAME;
#include "state/arrays.def"
#undef KOVA_ARRAY

}  // namespace kova
