// Constituent transport: the transport driver, the advection-diffusion step of one constituent
// with its source fluxes and horizontal diffusion, the interface transport step, and the
// kernels the other transport schemes share (concentration open boundaries, the flux-corrected
// transport limiter and the implicit vertical diffusion).
#pragma once

#include <cstdint>
#include <span>

#include "common/blocks.hpp"
#include "common/farray.hpp"
#include "common/types.hpp"

namespace kova {

// ---- Constituent transport.

// One constituent's field by cell and layer: a 2-D array of the state (SAL, TURBQ2 ...) or one
// class of a 3-D one (TOX(.,.,NT), WQCONC(.,.,NW)), indexed (L, K) with the array's own lower
// bounds; of single-precision values (LayerField) or of their double-precision remainders
// (RemField: SALREM, TOXREM(.,.,NT) ...). A view: it owns nothing and copies cheaply; an empty
// view (made by default) stands for a field that keeps no remainder. Indices are checked under
// KOVA_BOUNDS_CHECK.
template <class T>
class FieldView {
 public:
  FieldView() = default;
  FieldView(FArray<T, 2>& a);            // NOLINT: a whole array is a field
  FieldView(FArray<T, 3>& a, i32 slab);  // one class, or one thread's slab
  T& operator()(i32 l, i32 k) const {
#ifdef KOVA_BOUNDS_CHECK
    if (l < llb_ || l > lub_ || k < klb_ || k > kub_) fault(l, k);
#endif
    return base_[off_ + static_cast<std::int64_t>(l) + static_cast<std::int64_t>(k) * ld_];
  }
  i32 llb() const { return llb_; }
  i32 lub() const { return lub_; }
  i32 klb() const { return klb_; }
  i32 kub() const { return kub_; }
  bool empty() const { return base_ == nullptr; }
  // Same storage.
  bool same(const FieldView& o) const { return base_ == o.base_ && ld_ == o.ld_; }

 private:
  [[noreturn]] void fault(i32 l, i32 k) const;
  T* base_ = nullptr;     // first element of the field
  std::int64_t off_ = 0;  // -(llb + klb x ld): element (l, k) is base_[off_ + l + k x ld]
  std::int64_t ld_ = 0;   // distance between layers
  i32 llb_ = 1, lub_ = 0, klb_ = 1, kub_ = 0;
  const char* name_ = "?";
};
using LayerField = FieldView<f32>;
using RemField = FieldView<f64>;
extern template class FieldView<f32>;
extern template class FieldView<f64>;

// The advection-diffusion step of one constituent. Arguments: time-level switch (2 or 3),
// two-level flag (1 in the two-time-level loop), group MVAR (1 salinity ... 8 water quality,
// 9 the cohesive work field), constituent column MCON, current level (becomes the new level),
// previous level, 1-based slab of the per-thread work arrays, and the remainders of the current
// and the previous level (SALREM and SAL1REM ...): every pass of the step adds its change to
// the pair of value and remainder, so that the constituent keeps its mass to the last place.
// Water quality keeps one remainder array, passed twice; the two-level loop reads only the
// current level's.
void CALTRAN(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon,
             const LayerField& cnow, const LayerField& cprev, const i32& ithread,
             const RemField& rnow, const RemField& rprev);
// The same step run by the whole thread team: every thread calls it with the same arguments
// inside a parallel region, the passes share out the cell blocks and the serial parts run on
// one thread; it works on slab 1 of the work arrays. Results as CALTRAN's on slab 1.
void caltran_team(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon,
                  const LayerField& cnow, const LayerField& cprev, const RemField& rnow,
                  const RemField& rprev);
// Source and sink mass rates of one constituent into slab ITHREAD of TRNTHRH (net), TRNTHRE
// (inflow mass) and TRNTHRD (inflow volume); same arguments as CALTRAN, group 9 passed as 6.
void CALFQC(const i32& istl, const i32& is2tl, const i32& mvar, const i32& mcon,
            const LayerField& cnow, const LayerField& cprev, const i32& ithread);
// Adds the horizontal diffusive fluxes driven by CPREV to slab ITHREAD of FXTRAN and FYTRAN.
void CALDIFF(const i32& istl, const i32& mcon, const LayerField& cprev, const i32& ithread);
// Upwind, central or averaged-upwind transport of a quantity kept at the layer interfaces
// (interface index from 0): interfaces 1..KS of cells 2..LA, zero-gradient open boundaries.
void CALTRANQ(const i32& istl, const i32& mvar, const LayerField& cnow, const LayerField& cprev);
// The transport step of every active constituent, then heat, dye decay, the sediment step, the
// balances, the vertical diffusion, the sediment totals and the assimilation.
void CALCONC(const i32& istl, const i32& is2tl);
// Courant numbers of the explicit transport of the step (DTSTEP, over the old depth of the
// time-level switch) into COURANTNUM and COURANTLAY; a cell passing 1 for the first time in the
// run gets one console and KOVALOG.OUT line (the largest such cell a step), which a later stop
// of the run repeats.
void courant_check(i32 istl);

// Scales every transported constituent of cells first..last (salinity, temperature, dye,
// larvae, toxics, cohesive and non-cohesive classes and the water-quality constituents), each
// value with its remainder, by the old over the new depth, both with their remainders (H1P +
// H1PREM over HP + HPREM): a water column whose depth the bed changed keeps its mass. Cells
// whose depth did not change are left as they are. On the two-level loop the larvae and the
// water quality are left to their transport, which follows in the same step. The macroalgae
// take the bed's change at the next water-quality step (rescale_macroalgae).
void rescale_by_depth(i32 first, i32 last);
// Called by the morphology before it sets H1P to the depth before the bed change, on the
// two-level loop: the larvae and the water-quality constituents, which still hold the step's
// start depth H1P + H1PREM, are scaled to the depth the step's flows left (HP + HPREM), the old
// depth their transport will take, so that it moves their mass onto the new depth.
void rescale_to_step_depth(i32 first, i32 last);
// Called by the water-quality driver after the transport of each of its calls (time level
// istl): the macroalgae of the bottom layer, which no transport moves, are scaled with their
// remainders by the depth they were last scaled to (MALGDEPTH; at first the old depth of the
// call's transport, H1P + H1PREM or on the leapfrog H2P + H2PREM) over the new one, HP + HPREM,
// so that their mass per area stays whatever changed the depth under them.
void rescale_macroalgae(const i32& istl);

// ---- Kernels shared by the transport schemes.

// Concentrations of the concentration open-boundary cells, sides south, west, east, north,
// layers outside and cells inside. Inflow takes the boundary value, reached from the last
// outflow value over OBCNTSRk steps; outflow moves the cell by the flux of its inner face and
// records the value and the step. A value set here is the boundary's own: its remainder is 0;
// a level shift takes the remainder with the value.
struct ConcBoundaryStep {
  LayerField c;                      // current level, receives the boundary value
  LayerField cp;                     // previous level
  RemField rem;                      // remainders of the current level, or none
  RemField rem_prev;                 // remainders of the previous level where it has its own
  LayerField fx;                     // U-face fluxes of the step
  LayerField fy;                     // V-face fluxes of the step
  i32 mcon = 1;                      // constituent column of the tables
  f32 dt = 0;                        // step of the outflow update [s]
  bool outflow_only = false;         // strict outflow only, no inflow value, no record or cap
  bool zero_flow_is_inflow = false;  // a face without flow takes the boundary value
  bool floor_at_zero = true;         // ramped inflow and outflow values are floored at 0
  bool shift_on_inflow = false;      // cp := c before an inflow value
  bool shift_on_outflow = false;     // cp := c after the outflow value is formed
  bool midlevel = false;             // outflow from the mean of both levels (H2P form)
};
void conc_open_boundaries(const ConcBoundaryStep& s);

// Flux-corrected transport limiter: scales every corrective face flux by the smaller of the
// donor's outflow ratio and the receiver's inflow ratio, so that no cell goes beyond the
// extremes of its neighbourhood before (cold) and after (c) the low-order step. On return fx,
// fy, fz hold the limited fluxes; cmax and cmin the bounds of each cell.
struct FctFields {
  LayerField fx, fy, fz;        // corrective fluxes (fz on interfaces from 0), limited on return
  LayerField rin, rout;         // work: inflow and outflow ratios
  LayerField cellmax, cellmin;  // work: max and min of c and cold per cell
  LayerField cmax, cmin;        // upper and lower bound of each cell
  LayerField c;                 // field after the low-order step
  LayerField cold;              // field before it
  LayerField cin;               // field the inflow room is measured from (c, or max(c, 0))
  f32 dt = 0;                   // step of the update [s]
  bool wetdry = false;          // dry cells take no part, dry neighbours count as closed
  bool team = false;            // called by every thread of the team, which shares the cells
  // cellmax, cellmin (and the cleared bounds of the wet/dry form) formed by the caller with
  // fct_extremes
  bool extremes_formed = false;
};
void fct_limit(const FctFields& f);
// The extremes of cells l0..l1 of layer k over c and cold into cellmax and cellmin (dry cells
// keep theirs), and with wetting and drying the bounds cmax and cmin of those cells cleared: the
// first part of fct_limit, for a caller that forms them in a pass of its own over the same
// blocks, while it reads the layer.
void fct_extremes(const FctFields& f, i32 l0, i32 l1, i32 k);

// Implicit vertical diffusion of one block of cells for any number of fields: one tridiagonal
// system per cell and field with no flux through bed or surface, solved for the change of the
// field over the step in double precision (a uniform column stays exactly uniform), each
// interface giving one layer what it takes from the other to the last place. The matrix is
// eliminated once per cell and layer for all fields. hinv is the reciprocal depth; cells whose
// wet flag is false (when given) stay unchanged. rems holds the remainder of each field, in the
// order of the fields (an empty view, or a shorter list, for a field without one): the change
// then goes to the pair, so a change below the spacing of a value is kept. Work: VDIFPIV,
// VDIFUP, VDIFDEL.
struct VerticalDiffusion {
  f32 dt = 0;                            // step [s]
  const FArray<f32, 1>* hinv = nullptr;  // 1 / depth [1/m]
  const FArray<b32, 1>* wet = nullptr;   // wet flags, or none
};
void vertical_diffusion(const VerticalDiffusion& v, const CellBlock& b,
                        std::span<const LayerField> fields, std::span<const RemField> rems = {});

// ---- Higher-order limited advection schemes.

// Advection scheme 4 of one constituent: the six orderings of three one-dimensional upwind
// operators averaged per direction, superbee-limited Lax-Wendroff face fluxes of the means,
// sources, and the concentration open boundaries. Arguments: time-level switch (2 or 3),
// two-level flag, group MVAR (1, 2, 3, 5, 6, 7), constituent column MCON, current level
// (becomes the new level), previous level, and the remainders of the current and the previous
// level (SALREM and SAL1REM ...), which every update of a value carries as CALTRAN's do; the
// two-level loop reads only the current level's. Uses slab 1 of the per-thread arrays.
void COSTRANW(const i32& ntimelevel, const i32& twolevel_arg, const i32& mvar, const i32& mcon,
              const LayerField& ccur, const LayerField& cprev, const RemField& rcur,
              const RemField& rprev);
// Advection scheme 5: upwind fluxes of the same means, then the antidiffusive pass with the
// flux-corrected-transport limiter chosen by ICORRPASS and ILIMITPASS of the group.
void COSTRAN(const i32& ntimelevel, const i32& twolevel_arg, const i32& mvar, const i32& mcon,
             const LayerField& ccur, const LayerField& cprev, const RemField& rcur,
             const RemField& rprev);
// The first pass the two schemes share (step length, sources, inner operators, face fluxes of
// the scheme, update, level shift, open boundaries); scheme 4 or 5 picks the face fluxes.
void higher_order_pass(i32 ntimelevel, i32 twolevel_arg, i32 mvar, i32 mcon, const LayerField& ccur,
                       const LayerField& cprev, const RemField& rcur, const RemField& rprev,
                       i32 scheme);
// Clears layer KC of slab 1 of the source arrays after a temperature call: rain and evaporation
// reach every cell there, and a later constituent on the slab clears only its source cells.
void clear_temperature_surface_sources();
// The console lines of the limiter: a header with the step, then every ordinary cell whose
// value c lies above cmax or below cmin.
void fct_diagnostics(const LayerField& c, const LayerField& cmax, const LayerField& cmin);

// ---- Heat exchange, light, water-quality and larvae transport, concentration assimilation.

class Fmt;

// Heat exchange of TEM with the atmosphere and the bed by heat option IGRPOPT(GRP_TEM), with solar
// radiation, shade, chlorophyll and ice; ISTL the time level of the transport step.
void CALHEAT(const i32& istl);
// Time of the first calheat.dia record: one hour of model time after now.
void HEAT_EXCHANGE();
// Equilibrium temperature ET [degC] and exchange velocity EXCOEF [m/s] from the wind W [m/s],
// humidity H (relative humidity or dew point), air temperature TA [degC] and solar SOL
// [W/m2]; writes the calheat.dia record when one is due.
void CALC_EQUIL_TEMP(const f32& w, const f32& h, const f32& ta, const f32& sol, f32& et,
                     f32& excoef);
// Dew point [degC] of humidity H at the air temperature TA [degC]: H itself unless it is a
// relative humidity (below 1.1, series flagged for it).
f32 dew_point(f32 h, f32 ta);
// Clear-sky solar radiation SRO with cloud cover C and the net SRON = 0.94 SRO [W/m2] at the
// site (HEATPAR4, HEATPAR5) and the model time.
void CALC_SOLAR_RAD(const f32& c, f32& sro, f32& sron);
// Extinction, short wave at every interface and short wave absorbed in every layer of a wet
// cell.
void SET_LIGHT(const i32& l);
// Extinction coefficient of one cell and layer into WQLIGHTB.
void GET_EXT_COEFF(const i32& l, const i32& k);
// Chlorophyll LIGHTEXT of every cell and layer from the algal carbon of water quality.
void chlorophyll_from_carbon();
// Heat option 1: the term-by-term surface balance, short-wave penetration and bed exchange.
void heat_balance_terms();
// Heat option 4: the equilibrium-temperature region over the cell blocks.
void heat_equilibrium_region();
// Writes one record to calheat.dia when it is open.
void heat_diagnostic_record(const Fmt& record);

// Water-quality transport: advection of the active constituents, then the vertical diffusion
// of all of them (kinetics options 1 to 3, more than one layer).
void CALWQC(const i32& istl, const i32& is2tl);
// Shellfish-larvae transport: direction masks, advection, sinking or swimming, settling through
// the bed, mortality and vertical diffusion.
void CALSFT(const i32& istl, const i32& is2tl);
// Nudging of the chosen cells toward series or other cells (card C66B), with the added mass
// booked in the period tables and taken off the two-time-level balance; CDATASM.DIA.
void concentration_assimilation();

}  // namespace kova
