// The work the jet/plume model keeps between its calls, shared by the files of this folder
// only: the two element slots, the near-field point list and the per-call file state. The
// element state and its arithmetic are double precision: once a plume is diluted a few
// thousand times, one element's change of salinity is below the resolution of a single
// precision 30 psu, and the plume would keep its buoyancy.
#pragma once

#include <string>
#include <vector>

#include "common/types.hpp"

namespace kova::jet {

inline constexpr f64 kPi = 3.1415927;
inline constexpr f64 kGravity = 9.807;      // the jet formulas' own gravity [m/s2]
inline constexpr f64 kToRadians = 0.0175;   // per degree
inline constexpr f64 kToDegrees = 57.2958;  // per radian

// One element of the jet (a circular slice of radius RAD and axial length LEN).
struct Element {
  f64 XJ = 0, YJ = 0, ZJ = 0, SIG = 0, RAD = 0, LEN = 0;  // [m]
  f64 UJ = 0, VJ = 0, WJ = 0, VJMAG = 0, VJHOR = 0;       // [m/s]
  f64 PHJ = 0, THJ = 0, THRJ = 0;                         // [deg]
  f64 UAPAR = 0;                                          // [m/s]
  f64 RHOJ = 0, RMA = 0, DMS = 0, DMF = 0;                // [kg/m3], [kg], [kg], [kg]
  f64 SALJ = 0, TEMJ = 0, DYEJ = 0, SFLJ = 0;
  std::vector<f64> TOXJ, SEDJ, SNDJ;  // per class
  std::vector<f64> TOXPFJ;            // (class, toxic): class + nclass * (toxic - 1), from 0
  std::vector<f64> TOXPFTJ;           // per toxic [-]
};

// A point of the near-field list: the fixed fields, then the classes.
struct NearFieldPoint {
  f64 time = 0, XJ = 0, YJ = 0, ZJ = 0, SIG = 0, RAD = 0, speed = 0, LEN = 0;
  f64 UJ = 0, VJ = 0, WJ = 0, UAPAR = 0, RMA = 0, DM = 0, DRHO = 0;
  f64 SAL = 0, TEM = 0, DYE = 0;
  std::vector<f64> SED, SND, TOX, TOXPFT;
};

struct Work {
  bool started = false;
  Element e[2];                     // [0] the previous element (slot 1), [1] the current (slot 2)
  std::vector<NearFieldPoint> nrf;  // stored points; grows to the longest list of the run
  i32 nrf_count = 0;                // points stored for the current source
  f64 dm = 0;                       // entrained mass of the last settled element [kg]
  f64 qvj = 0;                      // running plume volume flux [m3/s]
  f64 u0 = 0, v0 = 0, w0 = 0;       // port velocity of the current source [m/s]
  i32 ne = 0, ni = 0, it = 0;       // element, iteration, unsettled flag
  i32 final_slot = 0;               // slot of the chain's end: 0 (port only) or 1
  f64 so = 0, sn = 0, fo = 0, fn = 0;  // averaged shear and forced entrainment [kg]
  bool moment_open = false;            // JPMOMENT.OUT was opened by this call
};

Work& work();

// The discharge of one port of source nj into QVJET, SALJ0 ... SNDJ0; false when its flow is
// 1e-16 m3/s or less (not integrated).
bool discharge(i32 nj);
// The ambient column of cell l into ZAJP ... SNDAJP and KCAMB.
void ambient_profile(i32 l);

// ---- Files (time in the run's time unit).
std::string two_digits(i32 nj);
void delete_files_at_step_one();
void begin_source_log(i32 nj, f64 time);
void bug_line(i32 k, i32 l);
void element_headers(i32 nj);
void element_record(i32 nj, i32 ne, f64 time, const Element& el, f64 flux, f64 dm, f64 rhoa);
void store_point(i32 nj, f64 time, const Element& el, f64 dm, f64 rhoa);
void iteration_line(i32 nj);
void jpent_line(std::string_view lead, i32 nj, f64 time, bool to_log, bool to_jplog);
void near_field_files(i32 nj, f64 time);
void end_lines(i32 nj, f64 time);
void moment_block(i32 nj, bool computed);

}  // namespace kova::jet
