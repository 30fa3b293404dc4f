// The corner geometry of the water cells: corners.inp gives every water cell four corners
// in real coordinates [m], from which come its polygon area [m2] and its centroid; the
// point-in-cell test on that polygon serves the fetch rays of the wind waves and the drifter
// tracking. Read once at start-up, after the cell map.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Twice the unsigned area of the triangle (xa, ya), (xb, yb), (xc, yc).
f64 twice_triangle(f64 xa, f64 ya, f64 xb, f64 yb, f64 xc, f64 yc) {
  return std::fabs((xb - xa) * (yc - ya) - (yb - ya) * (xc - xa));
}

std::string cell_text(i32 i, i32 j) {
  return "I,J = " + std::to_string(i) + " " + std::to_string(j);
}

}  // namespace

void READSTR(InputFile& in) {
  std::string line;
  while (in.next_line(line)) {
    const std::size_t a = line.find_first_not_of(' ');
    if (a != std::string::npos && line[a] == '*') continue;
    // A blank line or a data line: the next read starts there.
    in.step_back();
    return;
  }
}

void AREA_CENTRD() {
  SideFile f("CORNERS.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.set_error_text("CORNERS.INP READING ERROR!");
  READSTR(f.in());
  CORNX.fill(0.0);
  CORNY.fill(0.0);
  CORNAREA.fill(0.0);

  // Line of the record that gave each cell its corners, to name both of a pair listed twice.
  std::vector<i32> given_at(static_cast<std::size_t>(LC) + 1, 0);
  const char* const what = "I, J (2 INTEGERS), THEN X1, Y1, X2, Y2, X3, Y3, X4, Y4 (8 REALS)";
  for (i32 n = 1;; ++n) {
    i32 i = 0, j = 0;
    f64 x[4] = {}, y[4] = {};
    // The list ends with the file, which may close with blank and comment lines as it opens.
    if (!f.skip_to_data()) {
      if (n == 1)
        f.read_error("AT LEAST ONE RECORD: " + std::string(what) + "; THE FILE HOLDS NONE");
      break;
    }
    ListRead r = f.in().read();
    r >> i >> j;
    for (i32 k = 0; k < 4; ++k) r >> x[k] >> y[k];
    const i32 taken = r.taken();
    const ReadStatus status = r.status();
    // The end of the file before a record's first value ends the list; before its last
    // value the record is cut short.
    if (status == ReadStatus::END && taken == 0) {
      if (n == 1)
        f.read_error("AT LEAST ONE RECORD: " + std::string(what) + "; THE FILE HOLDS NONE");
      break;
    }
    if (status != ReadStatus::OK)
      f.read_error("RECORD " + std::to_string(n) + ": " + what +
                   (status == ReadStatus::END ? "; THE FILE ENDS INSIDE IT" : ""));
    const i32 l = f.water_cell(n, i, j);
    if (given_at[static_cast<std::size_t>(l)] != 0)
      fatal_stop("CORNERS.INP: RECORD " + std::to_string(n) + ": " + cell_text(i, j) +
                 " IS LISTED A SECOND TIME (FIRST ON LINE " +
                 std::to_string(given_at[static_cast<std::size_t>(l)]) + ")\n" + f.in().detail());
    given_at[static_cast<std::size_t>(l)] = f.in().line_number();
    const f64 area = 0.5 * twice_triangle(x[0], y[0], x[1], y[1], x[2], y[2]) +
                     0.5 * twice_triangle(x[0], y[0], x[2], y[2], x[3], y[3]);
    // A polygon without area would make every point lie inside the cell.
    if (!(area > 0.0) || !std::isfinite(area))
      fatal_stop("CORNERS.INP: RECORD " + std::to_string(n) + ": " + cell_text(i, j) +
                 ": THE FOUR CORNERS ENCLOSE NO AREA\n" + f.in().detail());
    for (i32 k = 0; k < 4; ++k) {
      CORNX(l, k + 1) = x[k];
      CORNY(l, k + 1) = y[k];
    }
    CORNX(l, 5) = (x[0] + x[1] + x[2] + x[3]) / 4.0;
    CORNY(l, 5) = (y[0] + y[1] + y[2] + y[3]) / 4.0;
    CORNAREA(l) = area;
  }
  f.close();
  for (i32 l = 2; l <= LA; ++l)
    if (given_at[static_cast<std::size_t>(l)] == 0)
      fatal_stop("CORNERS.INP: THE WATER CELL " + cell_text(IL(l), JL(l)) + " (L = " +
                 std::to_string(l) + ") HAS NO RECORD; EVERY WATER CELL NEEDS ITS FOUR CORNERS");
}

bool INSIDECELL(i32 l, f64 x, f64 y) {
  const f64 area = CORNAREA(l);
  if (!(area > 0.0)) return false;
  f64 s = 0.0;
  for (i32 a = 1; a <= 4; ++a) {
    const i32 b = a % 4 + 1;
    s += 0.5 *
         std::fabs((CORNX(l, a) - x) * (CORNY(l, b) - y) - (CORNY(l, a) - y) * (CORNX(l, b) - x));
  }
  return s - area <= 1e-6;
}

void AREACAL(std::span<const f64> xs, std::span<const f64> ys, f64& area) {
  area = 0.0;
  const std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 2; i < n; ++i)
    area += 0.5 * twice_triangle(xs[0], ys[0], xs[i - 1], ys[i - 1], xs[i], ys[i]);
}

}  // namespace kova
