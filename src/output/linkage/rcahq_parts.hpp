// The pieces of the RCA linkage writer shared by its files: the period times, the grid map
// record every unformatted RCA file is made of, and the text-twin blocks of cell rows.
#pragma once

#include <string>
#include <string_view>

#include "common/common.hpp"
#include "state/state.hpp"

namespace kova::rca {

// Days at the middle of the period that ends now (from the step count, also with a dynamic
// time step), and at its end (the model clock when the time step is dynamic).
f32 tavgmid();
f32 tavgend();
// Length of the averaging period [s].
f32 tavglen();

// Sets positions I = 1..IC, J = 1..JC of RCAMAP to the background; row IC+1 and column JC+1
// are never written and stay 0.
void map_background(f32 background);
// Stores the value of water cell L at its grid position.
inline void map_store(i32 l, f32 v) { RCAMAP(IL(l), JL(l)) = v; }
// The value at the grid position of cell L.
inline f32 map_value(i32 l) { return RCAMAP(IL(l), JL(l)); }
// Writes the whole of RCAMAP as one record: (IC+1)(JC+1) reals, I fastest.
void write_map(RecordOut& f);
// Writes one record of single reals.
void write_reals(RecordOut& f, const f32* v, i32 n);

// A block of the text twins: the header (a format ending in "/"), one line per water cell
// with L, IL(L), JL(L) and the n values value(l, 1..n) in "(3I5,6F15.6)" (rows of more than
// six values go on over lines of value fields, indented to the first value column), then
// three empty lines when closed.
template <class V>
void cell_block(TextOut& t, std::string_view header, i32 n, V value, bool closed = true) {
  t.write(Fmt(header));
  for (i32 l = 2; l <= LA; ++l) {
    Fmt row("(3I5,6F15.6:/(15X,6F15.6))");
    row << l << IL(l) << JL(l);
    for (i32 k = 1; k <= n; ++k) row << static_cast<f32>(value(l, k));
    t.write(row);
  }
  if (closed) t.write(Fmt("(/,/)"));
}

// The time line of every RCA text file and of the log.
inline constexpr std::string_view kMidTimeLine =
    "(' TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD = ',F12.6,/)";

// The period-end sections: kovahyd.inp with its twin (flows, mixing, the elevation
// bookkeeping, salinity and temperature), and hydrlgy.inp with its twin.
void write_kovahyd(f32 tmid);
void write_hydrology(f32 tmid);
// The elevation bookkeeping inside kovahyd.inp: the SELS and DSEL maps and their blocks.
void write_elevations(RecordOut& f, TextOut* twin);

}  // namespace kova::rca
