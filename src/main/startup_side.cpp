// Start-up side files and grid metric terms: cell centres [m] and the rotation from grid to
// east/north (lxly.inp), the Coriolis parameter [1/s] and the switch of the Coriolis-
// curvature term, the debug map of cell indices, corner coefficients (cornerc.inp), food-
// chain zones (foodchain.inp), larvae angles [rad] (fldang.inp), and the change of the face
// widths across each cell [m], which makes the curvature term of a curvilinear grid.
#include <cmath>
#include <string>
#include <vector>

#include "input/sidefile.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Widest zone map a row of foodchain.inp holds: a 3-digit label, 2 blanks, 113 digits.
constexpr i32 kZoneMapColumns = 113;

// Cell centres and the rotation of every cell named in lxly.inp. The grid direction I makes
// the angle a = atan2(C7, C5) with east, J the angle b = atan2(-C6, C8) with north; the cell
// takes their mean, turned by half a turn when the two lie on either side of the +-pi cut.
void read_lxly() {
  SideFile f("lxly.inp");
  f.skip(4);
  for (i32 n = 1; n <= DXDYOPT; ++n) {
    i32 i = 0, j = 0;
    f32 x = 0, y = 0, c5 = 0, c6 = 0, c7 = 0, c8 = 0, a9 = 0, e = 0;
    ListRead r = f.in().read();
    r >> i >> j >> x >> y >> c5 >> c6 >> c7 >> c8 >> a9;
    if (C8OPT5 == 1) r >> e;
    const ReadStatus st = r.status();
    // A file that ends early is taken as it is: the records that are there apply.
    if (st == ReadStatus::END) break;
    // The columns after those read stay (the file serves other readers, and its Coriolis
    // column stands whether card C8 reads it or not); a decimal comma among them does not.
    f.check_leading(r, "RECORD " + std::to_string(n) + ": I, J, X, Y, FOUR ROTATION VALUES, ANGLE" +
                           (C8OPT5 == 1 ? ", CORIOLIS PARAMETER" : ""));
    const i32 l = f.water_cell(n, i, j);
    XCELL(l) = x;
    YCELL(l) = y;
    const f32 a = std::atan2(c7, c5);
    const f32 b = std::atan2(-c6, c8);
    f32 theta = (a + b) / 2.0f;
    if ((a >= 0.0f) != (b >= 0.0f) && (std::fabs(a) > 1.57f || std::fabs(b) > 1.57f))
      theta += 3.141593f;
    ROTUE(l) = std::cos(theta);
    ROTVE(l) = -std::sin(theta);
    ROTUN(l) = std::sin(theta);
    ROTVN(l) = std::cos(theta);
    CELLANGLE(l) = a9;
    EXPTERMG(l) = C8OPT5 == 1 ? e : IC8V4;
  }
}

void write_lijmap() {
  TextOut out;
  out.open_or_stop(out_path("LIJMAP.OUT"), FileMode::Create);
  for (i32 l = 2; l <= LA; ++l) out.write(Fmt("(3I5,F10.2)") << l << IL(l) << JL(l) << 0.0f);
  out.close();
}

// Records I, J, value after four header lines and a count, each on a water cell.
template <class T, class F>
void read_cell_list(std::string_view name, F&& take) {
  SideFile f(name, SideFile::Need::Required, SideFile::Progress::None);
  f.skip(4);
  i32 m = 0;
  f.read_expecting("THE NUMBER OF RECORDS", m);
  for (i32 n = 1; n <= m; ++n) {
    i32 i = 0, j = 0;
    T v{};
    f.read_expecting("RECORD " + std::to_string(n) + " OF " + std::to_string(m) + ": I, J, VALUE",
                     i, j, v);
    take(f.water_cell(n, i, j), v, n);
  }
}

// The zone map of foodchain.inp: rows from the top row JC down, each a 3-column label that
// is not used, 2 blanks and one digit per column; a blank counts as 0. Each row is echoed
// to KOVA.OUT with a label of 0.
std::vector<i32> read_zone_map() {
  if (IC > kZoneMapColumns)
    fatal_stop("FOODCHAIN.INP: THE ZONE MAP HOLDS AT MOST " + std::to_string(kZoneMapColumns) +
                   " COLUMNS A ROW, THE GRID HAS IC = " + std::to_string(IC),
               true);
  SideFile f("foodchain.inp");
  f.set_error_text(" READ ERROR FOR FILE FOODCHAIN.INP");
  f.skip(4);
  std::vector<i32> zone(static_cast<std::size_t>(IC) * static_cast<std::size_t>(JC), 0);
  for (i32 j = JC; j >= 1; --j) {
    std::string line;
    if (!f.in().next_line(line))
      f.unexpected_end("THE ROW OF J = " + std::to_string(j) + " OF THE ZONE MAP");
    Fmt echo("(1X,I3,2X,113I1)");
    echo << 0;
    for (i32 i = 1; i <= IC; ++i) {
      const std::size_t col = 5 + static_cast<std::size_t>(i - 1);
      const char c = col < line.size() ? line[col] : ' ';
      if (c != ' ' && (c < '0' || c > '9'))
        f.read_error("ROW J = " + std::to_string(j) + ": ONE DIGIT A COLUMN FROM COLUMN 6, " +
                     "COLUMN " + std::to_string(col + 1) + " HOLDS '" + std::string(1, c) + "'");
      const i32 z = c == ' ' ? 0 : c - '0';
      zone[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(IC) +
           static_cast<std::size_t>(i - 1)] = z;
      echo << z;
    }
    kova_out().write(echo);
  }
  return zone;
}

// The food-chain means are kept for the zones 1..FOODCHAINOPT of card C71B only.
[[noreturn]] void zone_above_count(const std::string& where, i32 z) {
  fatal_stop("FOODCHAIN.INP: " + where + ": ZONE " + std::to_string(z) + " IS ABOVE THE " +
                 std::to_string(FOODCHAINOPT) + " FOOD-CHAIN ZONES OF CARD C71B",
             true);
}

void food_chain_zones() {
  if (IFOODCHAIN == 1) {
    for (i32 l = 1; l <= LC; ++l) FOODZONE(l) = 0;
    read_cell_list<i32>("foodchain.inp", [](i32 l, i32 z, i32 n) {
      if (z > FOODCHAINOPT) zone_above_count("RECORD " + std::to_string(n), z);
      FOODZONE(l) = z;
    });
  } else if (IFOODCHAIN == 2) {
    const std::vector<i32> zone = read_zone_map();
    const i64 kb = std::min<i64>(KB, BEDORGC1.ubound(2));
    for (i32 l = 2; l <= LA; ++l) {
      const i32 i = IL(l);
      const i32 j = JL(l);
      if (ZLJGRID(i, j) == 7) {
        FOODZONE(l) = 0;
        continue;
      }
      FOODZONE(l) = zone[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(IC) +
                         static_cast<std::size_t>(i - 1)];
      if (FOODZONE(l) > FOODCHAINOPT)
        zone_above_count(
            "THE ROW OF J = " + std::to_string(j) + ", COLUMN I = " + std::to_string(i),
            FOODZONE(l));
      // Zones above 1 hold a tenth of the bed's dissolved organic carbon.
      if (FOODZONE(l) > 1 && KB > 0)
        for (i64 k = 1; k <= kb; ++k) BEDORGC1(l, k) = 0.1f * BEDORGC1(l, k);
    }
  }
}

// The two larvae angles of every water cell, in degrees in the file.
void read_larvae_angles() {
  SideFile f("fldang.inp", SideFile::Need::Required, SideFile::Progress::None);
  const i32 m = LA - 1;
  for (i32 n = 1; n <= m; ++n) {
    i32 i = 0, j = 0;
    f32 a1 = 0, a2 = 0;
    f.read_expecting(
        "RECORD " + std::to_string(n) + " OF " + std::to_string(m) + ": I, J, TWO ANGLES [DEG]", i,
        j, a1, a2);
    const i32 l = f.water_cell(n, i, j);
    SFLAUX2(l, 1) = a1 * 0.0174533f;
    SFLAUX2(l, 2) = a2 * 0.0174533f;
  }
}

// A neighbour position holds water when it lies on the grid and its type is 1 to 8.
bool water_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return false;
  const i32 t = IJCT(i, j);
  return t >= 1 && t <= 8;
}

}  // namespace

void startup_side_files() {
  if (LXLYOPT == 1) read_lxly();

  // The Coriolis-curvature term is on when some cell has a Coriolis parameter; its size
  // counts, not its sign (south of the equator it is negative).
  f32 sum = 0.0f;
  for (i32 l = 2; l <= LA; ++l) sum += std::fabs(EXPTERMG(l));
  MOMSRCLOG = sum > 1.0e-6f;
  EXPTERMG(1) = EXPTERMG(2);
  EXPTERMG(LC) = EXPTERMG(LA);

  if (IDEBUG) write_lijmap();

  for (i32 l = 2; l <= LA; ++l) HDMT2TCELL(l) = 0.0f;
  if (CORNEROPT > 0)
    for (i32 l = 2; l <= LA; ++l) HDMT2TCELL(l) = IC11BV3;
  if (CORNEROPT == 2 && IDEBUG)
    read_cell_list<f32>("cornerc.inp", [](i32 l, f32 v, i32) { HDMT2TCELL(l) = v; });

  food_chain_zones();

  if (ISTRAN(GRP_SFL) > 0 && SFTFLAG > 0) read_larvae_angles();
}

void metric_terms() {
  for (i32 l = 1; l <= LC; ++l) {
    GEOMU1(l) = 0.0f;
    GEOMV1(l) = 0.0f;
  }
  bool curved = false;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 i = IL(l);
    const i32 j = JL(l);
    const bool west = water_at(i - 1, j);
    const bool east = water_at(i + 1, j);
    // The west and east neighbours are the cells before and after L in the numbering.
    if (west && east)
      GEOMU1(l) = YLENU(l + 1) - YLENU(l);
    else if (west)
      GEOMU1(l) = DYCELL(l) +
                  DXCELL(l) * (DYCELL(l) - DYCELL(l - 1)) / (DXCELL(l) + DXCELL(l - 1)) - YLENU(l);
    else if (east)
      GEOMU1(l) = YLENU(l) - DYCELL(l) +
                  DXCELL(l) * (DYCELL(l + 1) - DYCELL(l)) / (DXCELL(l + 1) + DXCELL(l));

    const bool south = water_at(i, j - 1);
    const bool north = water_at(i, j + 1);
    const i32 ls = LJMINUS(l);
    const i32 ln = LJPLUS(l);
    if (south && north)
      GEOMV1(l) = XLENV(ln) - XLENV(l);
    else if (south)
      GEOMV1(l) =
          DXCELL(l) + DYCELL(l) * (DXCELL(l) - DXCELL(ls)) / (DYCELL(l) + DYCELL(ls)) - XLENV(l);
    else if (north)
      GEOMV1(l) =
          XLENV(l) - DXCELL(l) + DYCELL(l) * (DXCELL(ln) - DXCELL(l)) / (DYCELL(ln) + DYCELL(l));

    // A narrowing grid gives negative terms: the size counts, not the sign.
    if (std::fabs(GEOMU1(l)) > 1.0e-7f || std::fabs(GEOMV1(l)) > 1.0e-7f) curved = true;
  }
  if (curved) MOMSRCLOG = true;
}

}  // namespace kova
