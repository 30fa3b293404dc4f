// The basin of the external-mode tests with room for the forcing tables: every series kind,
// sources, structures with rating tables, withdrawal/return pairs and jets, and helpers that
// fill a series or a rating table. Every count starts at 0, every switch off, every cell of
// type 5; the step clock at N = 1 with the base step and a start time of 0.
#pragma once

#include <vector>

#include "hydro/hydro.hpp"
#include "hydro/hydro_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct SourceRoom {
  int series = 3;   // series of every kind
  int points = 8;   // points of each series and entries of each rating table
  int items = 3;    // sources, structures, tables, pairs, jets
  int classes = 1;  // toxic, cohesive and non-cohesive classes (room only)
};

inline void make_source_basin(const BasinSetup& s, const SourceRoom& r = {}) {
  NTOXDIM = NSEDDIM = NSNDDIM = r.classes;
  NCONDIM = 4 + 3 * r.classes + 1;
  NCONSERDIM = NFLOWSERDIM = NWRSERDIM = NGWATSERDIM = NVEGCLASSDIM = NBANKSERDIM = r.series;
  NATMSERDIM = r.series;
  NCONSERPTS = NELEVPTS = NFLOWPTS = NWRPTS = NGWATPTS = NVEGPTSDIM = NBANKPTSDIM = r.points;
  NATMPTS = r.points;
  NSTRUCTPTS = NSTRUCTPTS2 = r.points;
  NQSIJDIM = NSTRUCTDIM = NCTLTABDIM = NWRCELLDIM = NJETDIM = r.items;
  NVEGCLASSMAX = 100;
  BasinSetup b = s;
  b.nelevser = std::max(b.nelevser, r.series);
  make_basin(b);
  state::create_by_rule(state::Alloc::kVarInit);  // the class index lists
  NELEVSER = s.nelevser;

  NTOX = NSED = NSND = NWQCONST = 0;
  ISTRAN.fill(0);
  NFLOWSER = NWRSER = NGWATSER = NVEGSERPTS = NVEGSER = NBANKSER = NATMSER = 0;
  NQSIJ = NSTRUCT = NCTLTAB = NWRCELL = NQJPIJ = 0;
  GWOPTION = 0;
  GWEXCHOPT = 0;
  IBANKERO = 0;
  QSERDIAG = 0;
  TIMELOOPOPT = 1;
  NTIMELEVEL = 2;
  QSIJBALSCALED = 0;
  SFBNPTS = 0;
  CSERFLAG = 1;
  PSERFAC = 0.0f;
  PUVPAR1 = 0.0f;
  N = 1;
  NPERIODS = 1;
  REFPERIOD = 100.0f;
  NSTEPSPERIOD = 10;
  NDTMULT = 1;
  for (i32 l = 2; l <= LA; ++l) LCELLTYPE(l) = 5;
  for (i32 l = 1; l <= LC; ++l) {
    RAINCELL(l) = 1000.0f;
    EVAPCELL(l) = 0.0f;
    ATMCELLA(l) = 0.0f;
  }
}

// A series table column by column: times, and one value list per column.
struct SeriesData {
  std::vector<f32> t;
  std::vector<std::vector<f32>> v;
};

// Runs the loop's forcing stage of one two-time-level step: steps N, clock, sources.
inline void step_sources(i32 n) {
  N = n;
  TIME_SECONDS = static_cast<f64>(N) * DT + static_cast<f64>(TIMEUNITSEC) * STARTTIME;
  const i32 level = 2;
  CALQVS(level);
}

// Total of the volume sources of every cell and layer [m3/s], in a fixed order.
inline f64 total_sources() {
  f64 s = 0.0;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) s += QSUMLK(l, k);
  return s;
}

}  // namespace kova::testing
