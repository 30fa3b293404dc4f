// The four sides of the open boundaries and the tables that belong to each side: the one walk
// over south, west, east and north for every routine that treats the boundary cells, with the
// interior neighbour of a boundary cell and the face that joins the two. Elevation cells come
// from cards C18 to C21, concentration cells from cards C47, C52, C57 and C62.
#pragma once

#include <array>

#include "state/state.hpp"

namespace kova {

enum class Side { kSouth, kWest, kEast, kNorth };

// The sides in their fixed order: south, west, east, north.
inline constexpr Side kSides[4] = {Side::kSouth, Side::kWest, Side::kEast, Side::kNorth};

// South and north cells meet the interior across a V face, west and east cells across a U face.
constexpr bool is_v_side(Side s) { return s == Side::kSouth || s == Side::kNorth; }
// South and west cells have the interior towards +J or +I: inflow runs in the positive sense.
constexpr bool is_low_side(Side s) { return s == Side::kSouth || s == Side::kWest; }

// The interior neighbour of boundary cell l and the cell whose stored face (U or V, by the side)
// lies between the two: the neighbour's own face on the south and west sides, l's on the others.
struct SideInner {
  i32 cell;
  i32 face;
};

inline SideInner inner_of(Side s, i32 l) {
  switch (s) {
    case Side::kSouth: {
      const i32 li = LJPLUS(l);
      return {li, li};
    }
    case Side::kWest:
      return {l + 1, l + 1};
    case Side::kEast:
      return {l - 1, l};
    case Side::kNorth:
      break;
  }
  return {LJMINUS(l), l};
}

// The elevation open-boundary tables of one side.
struct ElevationSide {
  Side side;
  const char* card;  // "C18" ... "C21"
  const char* name;  // "SOUTH" ...
  i32& count;
  FArray<i32, 1>& cell;
  FArray<i32, 1>& gi;
  FArray<i32, 1>& gj;
  FArray<i32, 1>& series_a;
  FArray<i32, 1>& series_b;
  FArray<f32, 1>& weight;
  FArray<i32, 1>& radiation;
  FArray<f32, 2>& cosine;
  FArray<f32, 2>& sine;
};

inline ElevationSide elevation_side(Side s) {
  switch (s) {
    case Side::kSouth:
      return {s,       "C18",   "SOUTH", NOBCS, OBCL1,    IELBS,   OBCJ1,
              OBCIDA1, OBCIDB1, OBCPAR1, LELBS, OBHARMBW, OBHARMAW};
    case Side::kWest:
      return {s,       "C19",   "WEST",  NOBCW, OBCL2,    IELBW,   OBCJ2,
              OBCIDA2, OBCIDB2, OBCPAR2, LELBW, OBHARMBS, OBHARMAS};
    case Side::kEast:
      return {s,       "C20",   "EAST",  NOBCE, OBCL3,    IELBE,   OBCJ3,
              OBCIDA3, OBCIDB3, OBCPAR3, LELBE, OBHARMBN, OBHARMAN};
    case Side::kNorth:
      break;
  }
  return {s,       "C21",   "NORTH", NOBCN, OBCL4,    IELBN,   OBCJ4,
          OBCIDA4, OBCIDB4, OBCPAR4, LELBN, OBHARMBE, OBHARMAE};
}

// The concentration open-boundary tables of one side.
struct ConcSide {
  Side side;
  i32& count;
  FArray<i32, 1>& cell;
  FArray<i32, 2>& series;    // concentration series per cell and constituent
  FArray<f32, 3>& constant;  // constant concentration per cell, layer end and constituent
  FArray<i32, 1>& recovery;  // steps over which the inflow value returns after an outflow
  FArray<f32, 3>& last_out;  // concentration while the flow last went out
  FArray<i32, 3>& out_step;  // step of the last outflow
};

inline ConcSide conc_side(Side s) {
  switch (s) {
    case Side::kSouth:
      return {s, NCBS, OBCCL1, OBCCSER1, OBCCON1, OBCNTSR1, OBCCLOS1, OBCNLOS1};
    case Side::kWest:
      return {s, NCBW, OBCCL2, OBCCSER2, OBCCON2, OBCNTSR2, OBCCLOS2, OBCNLOS2};
    case Side::kEast:
      return {s, NCBE, OBCCL3, OBCCSER3, OBCCON3, OBCNTSR3, OBCCLOS3, OBCNLOS3};
    case Side::kNorth:
      break;
  }
  return {s, NCBN, OBCCL4, OBCCSER4, OBCCON4, OBCNTSR4, OBCCLOS4, OBCNLOS4};
}

// The four sides in the fixed order, for a walk over all of them.
inline std::array<ElevationSide, 4> elevation_sides() {
  return {elevation_side(Side::kSouth), elevation_side(Side::kWest), elevation_side(Side::kEast),
          elevation_side(Side::kNorth)};
}

inline std::array<ConcSide, 4> conc_sides() {
  return {conc_side(Side::kSouth), conc_side(Side::kWest), conc_side(Side::kEast),
          conc_side(Side::kNorth)};
}

}  // namespace kova
