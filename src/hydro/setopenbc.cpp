// SETOPENBC and SETOPENBC2: the equations of the open-boundary cells of the elevation system.
// SETOPENBC gives each listed cell either a fixed-level row, which holds its surface potential
// at the prescribed level (series plus tides, m2/s2) and moves the known level into the
// interior neighbour's right-hand side, or a radiation row that lets outgoing long waves leave.
// SETOPENBC2 then removes the interior neighbour's coupling toward every fixed-level cell.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The elevation sides in the order their rows are built: west, east, south, north.
constexpr Side kBuildOrder[4] = {Side::kWest, Side::kEast, Side::kSouth, Side::kNorth};

// Whether each listed cell got the fixed-level row in the last call of SETOPENBC, per side.
struct FixedRows {
  std::array<std::vector<char>, 4> side;
};
state::RunWork<FixedRows> kept{"SETOPENBC"};

std::vector<char>& fixed_row(int side) { return kept->side[static_cast<std::size_t>(side)]; }

[[noreturn]] void bad_row(const ElevationSide& s, i32 m, const std::string& what) {
  fatal_stop("KOVA.INP CARD " + std::string(s.card) + " (" + s.name + " OPEN BOUNDARY), ROW " +
             std::to_string(m) + ", CELL I,J = " + std::to_string(s.gi(m)) + " " +
             std::to_string(s.gj(m)) + ": " + what);
}

// The card rows of a side, checked before they are used: a water cell, a water interior
// neighbour across an open face, series numbers of existing series, a switch not negative.
void check_side(const ElevationSide& s) {
  static const char* inner_name[4] = {"NORTH", "EAST", "WEST", "SOUTH"};
  for (i32 m = 1; m <= s.count; ++m) {
    const i32 l = s.cell(m);
    if (l < 2 || l > LA) bad_row(s, m, "THE CELL IS NOT A WATER CELL");
    const SideInner in = inner_of(s.side, l);
    bool ok = in.cell >= 2 && in.cell <= LA;
    if (ok) {
      const bool adjacent = is_v_side(s.side)
                                ? IL(in.cell) == IL(l)
                                : (JL(in.cell) == JL(l) && std::abs(IL(in.cell) - IL(l)) == 1);
      const f32 sw = is_v_side(s.side) ? FACESW3(in.face) : FACESW2(in.face);
      ok = adjacent && sw > 0.5f;
    }
    if (!ok)
      bad_row(s, m,
              std::string("ITS INTERIOR NEIGHBOUR (") + inner_name[static_cast<int>(s.side)] +
                  ") IS NOT A WATER CELL ACROSS AN OPEN FACE");
    for (const i32 n : {s.series_a(m), s.series_b(m)})
      if (n < 0 || n > NELEVSER)
        bad_row(s, m,
                "ELEVATION SERIES NUMBER " + std::to_string(n) + " LIES OUTSIDE 0.." +
                    std::to_string(NELEVSER) + " (NELEVSER, CARD C16 VALUE 6)");
    if (s.radiation(m) < 0)
      bad_row(s, m, "RADIATION SWITCH " + std::to_string(s.radiation(m)) + " IS NEGATIVE");
  }
}

// Series part of a prescribed level [m2/s2].
inline f32 series_level(i32 n) {
  return 0.5f * PSERFACB(n) + PSERCELLB(n) + PSERCELLA(n) + 0.5f * PSERFACA(n);
}

// The coefficient of boundary cell l toward its interior neighbour, and the other three.
f32& coefficient_toward_inner(Side id, i32 l) {
  switch (id) {
    case Side::kSouth:
      return OBCPSUM3(l);
    case Side::kWest:
      return OBCPSUM4(l);
    case Side::kEast:
      return OBCPSUM1(l);
    case Side::kNorth:
      break;
  }
  return OBCPSUM2(l);
}

void clear_other_coefficients(Side id, i32 l) {
  if (id != Side::kWest) OBCPSUM4(l) = 0.0f;
  if (id != Side::kEast) OBCPSUM1(l) = 0.0f;
  if (id != Side::kSouth) OBCPSUM3(l) = 0.0f;
  if (id != Side::kNorth) OBCPSUM2(l) = 0.0f;
}

}  // namespace

void SETOPENBC(const f32& /*dtstep*/, const f32& half, const f32& rdt, const FArray<f32, 1>& hu,
               const FArray<f32, 1>& hv) {
  for (const Side side : kBuildOrder) check_side(elevation_side(side));

  // Tidal phases from the model time in double precision: in single precision the remainder of
  // a long run's time drifts by seconds.
  OBCTIME = DYNSTEP_FLAG == 0 ? static_cast<f64>(N) * static_cast<f64>(DT) +
                                    static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME)
                              : TIME_SECONDS;
  const f64 twopi = 6.283185307179586;
  for (i32 k = 1; k <= NTIDECON; ++k) {
    const f64 period = TIDEPERIOD(k);
    const f64 phase = twopi * std::fmod(OBCTIME, period) / period;
    TIDECOS(k) = static_cast<f32>(std::cos(phase));
    TIDESIN(k) = static_cast<f32>(std::sin(phase));
  }

  for (int k = 0; k < 4; ++k) {
    const ElevationSide s = elevation_side(kBuildOrder[k]);
    std::vector<char>& fixed = fixed_row(k);
    if (static_cast<i32>(fixed.size()) < s.count) fixed.resize(s.count);
    const bool v = is_v_side(s.side);
    const FArray<f32, 1>& depth = v ? hv : hu;
    const FArray<f32, 1>& cond = v ? SOLVMASKA : SOLVMASKB;
    const FArray<f32, 1>& fric = v ? OBCELEVA : OBCELEVB;
    const FArray<f32, 1>& gfac = v ? BUOYFACV : BUOYFACU;
    const FArray<f32, 1>& xinv = v ? YLENVINV : XLENVINV;
    const FArray<f32, 1>& qexpl = v ? QYEXPL : QXEXPL;
    const FArray<f32, 1>& winv = v ? FACEFACV : FACEFACU;
    const FArray<f32, 1>& open = v ? FACEV : FACEU;
    const f32 sigma = is_low_side(s.side) ? -1.0f : 1.0f;
    for (i32 m = 1; m <= s.count; ++m) {
      const i32 l = s.cell(m);
      const SideInner in = inner_of(s.side, l);
      const i32 f = in.face;
      clear_other_coefficients(s.side, l);

      f32 pb = series_level(s.series_a(m));
      if (NOBCFORC > 0 && s.series_b(m) > 0)
        pb = pb + (series_level(s.series_b(m)) - pb) * s.weight(m);
      for (i32 t = 1; t <= NTIDECON; ++t)
        pb = pb + (s.cosine(m, t) * TIDECOS(t) + s.sine(m, t) * TIDESIN(t));

      // A level that leaves less than the dry depth over the cell or its neighbour holds the
      // cell just above its bed. The face coefficient carries the face's switch, so a face
      // closed by the wetting and drying feeds nothing into the dry side.
      const f32 d = pb / GRAV - HDRYMIN;
      f32 c;
      if (BELV(l) > d || BELV(in.cell) > d) {
        pb = (BELV(l) + 0.01f * HDRYMIN) * GRAV;
        c = 0.0f;
      } else {
        c = 0.5f * half * GRAV * cond(f) * fric(f) * depth(f) * gfac(f) * open(f);
      }

      // A radiation cell without a conducting face (dry, zero depth or closed) would get an
      // all-zero row: it takes the fixed-level row at its level instead.
      f32& toward = coefficient_toward_inner(s.side, l);
      if (s.radiation(m) >= 1 && c > 0.0f) {
        const f32 c0 = std::sqrt(GRAV * depth(f));
        const f32 sr = c0 * half * xinv(f);
        PSURFBC(l) = c * (1.0f + sr) / sr;
        toward = -c;
        FP(l) = c * (2.0f * pb + sigma * c0 * qexpl(f) * winv(f) / depth(f)) / sr;
        fixed[m - 1] = 0;
      } else {
        toward = 0.0f;
        PSURFBC(l) = DTSTEPINV * CELLAREA(l);
        FP(in.cell) = FP(in.cell) + c * pb;
        FP(l) = rdt * CELLAREA(l) * pb;
        fixed[m - 1] = 1;
      }
    }
  }
}

void SETOPENBC2() {
  for (int k = 0; k < 4; ++k) {
    const ElevationSide s = elevation_side(kBuildOrder[k]);
    const std::vector<char>& fixed = fixed_row(k);
    for (i32 m = 1; m <= s.count && m <= static_cast<i32>(fixed.size()); ++m) {
      if (!fixed[m - 1]) continue;
      const i32 l = s.cell(m);
      switch (s.side) {
        case Side::kWest:
          OBCPSUM1(l + 1) = 0.0f;
          break;
        case Side::kEast:
          OBCPSUM4(l - 1) = 0.0f;
          break;
        case Side::kSouth:
          OBCPSUM2(LJPLUS(l)) = 0.0f;
          break;
        case Side::kNorth:
          OBCPSUM3(LJMINUS(l)) = 0.0f;
          break;
      }
    }
  }
}

}  // namespace kova
