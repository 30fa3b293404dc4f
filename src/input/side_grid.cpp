// The grid side files: the two cell-type maps, the mapped connections, the cell numbering,
// the default cell sizes and DXDY.INP with the sizes, initial depths, bottom elevations,
// roughness and vegetation classes of the cells; and read_side_grid, which runs the grid,
// check-file, cell-correction and organic-carbon files in their fixed order.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "common/stages.hpp"
#include "input/card.hpp"
#include "input/input.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Columns (row layout) or rows (column layout) of one block of a cell-type file.
constexpr i32 kBlock = 640;

// The integer a free-format read takes from the first characters of a line: the first
// item, ended by a blank, comma or slash. False when there is none or it is no integer.
bool free_integer(std::string_view s, i32& v) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return false;
  std::size_t b = s.find_first_of(" ,/", a);
  if (b == std::string_view::npos) b = s.size();
  std::string_view t = s.substr(a, b - a);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// The types of one line: positions first .. first + n - 1 (from 0) of the line, one digit
// each, a blank or a position past the end of the line being 0.
void take_digits(SideFile& f, const std::string& line, std::size_t first, i32 n, i32* out,
                 std::string_view what) {
  for (i32 k = 0; k < n; ++k) {
    const std::size_t p = first + static_cast<std::size_t>(k);
    const char c = p < line.size() ? line[p] : ' ';
    if (c == ' ') {
      out[k] = 0;
    } else if (c >= '0' && c <= '9') {
      out[k] = c - '0';
    } else {
      f.read_error(std::string(what) + "; COLUMN " + std::to_string(p + 1) + " HOLDS '" +
                   std::string(1, c) + "'");
    }
  }
}

// The geometry a record of DXDY.INP gives its cell, after the scales and offsets of card
// C11: sizes and a depth above 0 (the cell exists and holds water) and a roughness height of
// 0 or more (the bottom stress takes its logarithm).
void check_cell_record(SideFile& f, i32 n, i32 i, i32 j, i32 l) {
  std::string fault;
  const auto positive = [](f32 v) { return v > 0.0f && std::isfinite(v); };
  if (!positive(DXCELL(l)) || !positive(DYCELL(l)))
    fault = "THE CELL SIZES DX =" + list_text(DXCELL(l)) + " AND DY =" + list_text(DYCELL(l)) +
            " ARE NOT BOTH ABOVE 0 AND FINITE";
  else if (!positive(HCELLINIT(l)))
    fault = "THE INITIAL DEPTH" + list_text(HCELLINIT(l)) + " IS NOT ABOVE 0 AND FINITE";
  else if (!(ROUGHCELL(l) >= 0.0f) || !std::isfinite(ROUGHCELL(l)))
    fault = "THE ROUGHNESS HEIGHT" + list_text(ROUGHCELL(l)) + " IS NEGATIVE OR NOT FINITE";
  if (fault.empty()) return;
  fatal_stop("DXDY.INP: RECORD " + std::to_string(n) + ": CELL I,J = " + std::to_string(i) + " " +
             std::to_string(j) + ": " + fault + " (AFTER THE SCALES AND OFFSETS OF CARD C11)\n" +
             f.in().detail());
}

}  // namespace

namespace {

// The extents of card C9 that a cell-type file must fit, and how a file that does not fit them
// is named in the stops.
class CellTypeShape {
 public:
  CellTypeShape(SideFile& f, bool rows, const std::string& first_line)
      : f_(f), rows_(rows), first_(first_line) {}

  // A line of n types from position first (from 0): a digit after them means the file is wider
  // than the extent says; the widest line is kept for the check after the last line.
  void line(const std::string& line, std::size_t first, i32 n) {
    const std::size_t past = line.find_first_of("0123456789", first + static_cast<std::size_t>(n));
    if (past != std::string::npos)
      stop("LINE " + std::to_string(f_.in().line_number()) + " HOLDS A CELL TYPE IN COLUMN " +
           std::to_string(past + 1) + ", PAST ITS " + std::to_string(n) + " TYPES (" + across() +
           "): THE FILE IS WIDER THAN " + width_card() + " SAYS\n" + f_.in().detail());
    const std::size_t end = line.find_last_not_of(" \t");
    if (end != std::string::npos && end >= first)
      widest_ = std::max<i64>(widest_, static_cast<i64>(end + 1 - first));
  }
  // The file ended after `read` of the lines of a block.
  [[noreturn]] void ended(i32 read) const {
    stop("THE FILE ENDS AFTER " + std::to_string(read) + " OF ITS " + std::to_string(lines()) +
         " LINES (" + down() + ")");
  }
  // After the last block: a type for the last position on some line, and no line of types more.
  void finish(i32 n) {
    if (widest_ < n)
      stop("NO LINE HOLDS A CELL TYPE FOR THE LAST OF ITS " + std::to_string(n) + " TYPES (" +
           across() + "): THE LINES HOLD AT MOST " + std::to_string(widest_) + ", SO " +
           width_card() + " COUNTS MORE THAN THE FILE GIVES");
    // Blank lines and comment lines may follow the last line of types, as they stand in the
    // heading.
    std::string line;
    if (f_.next_data_line(line))
      stop("LINE " + std::to_string(f_.in().line_number()) + " FOLLOWS ITS " +
           std::to_string(lines()) + " LINES (" + down() + "): THE FILE HOLDS MORE LINES OF " +
           "CELL TYPES THAN " + height_card() + " SAYS\n" + f_.in().detail());
  }

 private:
  i32 lines() const { return rows_ ? JC : IC; }
  std::string across() const {
    return rows_ ? "COLUMNS I = 1 TO IC = " + std::to_string(IC) + " AFTER THE 5-CHARACTER LABEL"
                 : "ROWS J = 1 TO JC = " + std::to_string(JC);
  }
  std::string down() const {
    return rows_ ? "ONE PER ROW J = JC = " + std::to_string(JC) + " DOWN TO 1"
                 : "ONE PER COLUMN I = 1 TO IC = " + std::to_string(IC);
  }
  std::string width_card() const {
    return rows_ ? "CARD C9 VALUE 1 (IC = " + std::to_string(IC) + ")"
                 : "CARD C9 VALUE 2 (JC = " + std::to_string(JC) + ")";
  }
  std::string height_card() const {
    return rows_ ? "CARD C9 VALUE 2 (JC = " + std::to_string(JC) + ")"
                 : "CARD C9 VALUE 1 (IC = " + std::to_string(IC) + ")";
  }
  // The layout the file was read in and why: the probe of its first line against JC.
  std::string layout() const {
    if (rows_)
      return " (READ BY ROWS: THE LABEL OF ITS FIRST LINE OF TYPES IS JC = " + std::to_string(JC) +
             ")";
    std::string m =
        " (READ BY COLUMNS: THE LABEL OF ITS FIRST LINE OF TYPES, COLUMNS 1 TO 5, IS "
        "NOT JC = " +
        std::to_string(JC) + " OF CARD C9 VALUE 2";
    // A label standing right-aligned before the types is a file of rows whose JC is wrong.
    i32 label = 0;
    const std::string head = first_.substr(0, std::min<std::size_t>(5, first_.size()));
    if (!head.empty() && head[0] == ' ' && free_integer(head, label) && label > 0)
      m += "; A FILE OF ONE LINE PER ROW WHOSE FIRST LABEL IS " + std::to_string(label) +
           " HAS JC = " + std::to_string(label);
    return m + ")";
  }
  [[noreturn]] void stop(const std::string& why) const {
    fatal_stop(f_.name() + layout() + ": " + why);
  }

  SideFile& f_;
  bool rows_;
  std::string first_;
  i64 widest_ = 0;
};

}  // namespace

void read_cell_types(std::string_view name, FArray<i32, 2>& map) {
  SideFile f(name);
  f.skip(4);
  std::string line;
  if (!f.in().next_line(line)) f.unexpected_end("THE FIRST LINE OF CELL TYPES");
  // The layout probe: a first line whose first five characters read as JC is a row of
  // the row layout, with its label; anything else is a column of the column layout.
  i32 probe = 0;
  const bool row_layout = free_integer(std::string_view(line).substr(0, 5), probe) && probe == JC;
  // The extents of card C9 must fit the file: a file wider or narrower, longer or shorter than
  // they say would be read into a map whose water cells are not the file's.
  CellTypeShape shape(f, row_layout, line);
  f.in().rewind();
  f.skip(4);

  std::vector<i32> digits(static_cast<std::size_t>(std::min(std::max(IC, JC), kBlock)));
  const auto blank_lines = [] {
    kova_out().line("");
    kova_out().line("");
  };
  if (row_layout) {
    for (i32 i0 = 1; i0 <= IC; i0 += kBlock) {
      const i32 i1 = std::min(i0 + kBlock - 1, IC);
      const i32 n = i1 - i0 + 1;
      kova_out().write(Fmt("('   CELLLT TYPE ARRAY,I=',I5,2X,'TO I=',I5,//)") << i0 << i1);
      const std::string what = "A 5-CHARACTER LABEL, THEN ONE DIGIT (0 TO 9) FOR EACH OF THE " +
                               std::to_string(n) + " COLUMNS I = " + std::to_string(i0) + " TO " +
                               std::to_string(i1);
      for (i32 j = JC; j >= 1; --j) {
        if (!f.in().next_line(line)) shape.ended(JC - j);
        take_digits(f, line, 5, n, digits.data(), what);
        if (i1 == IC) shape.line(line, 5, n);
        for (i32 k = 0; k < n; ++k) map(i0 + k, j) = digits[static_cast<std::size_t>(k)];
        std::string label = line.substr(0, std::min<std::size_t>(5, line.size()));
        label.resize(5, ' ');
        kova_out().write((Fmt("(1X,A5,120I1:/(6X,120I1))") << label).items(digits.data(), n));
      }
      blank_lines();
      if (i1 == IC) shape.finish(n);
    }
  } else {
    for (i32 j0 = 1; j0 <= JC; j0 += kBlock) {
      const i32 j1 = std::min(j0 + kBlock - 1, JC);
      const i32 n = j1 - j0 + 1;
      kova_out().write(Fmt("('   CELL TYPE ARRAY,J=',I5,2X,'TO J=',I5,//)") << j0 << j1);
      const std::string what = "ONE DIGIT (0 TO 9) FOR EACH OF THE " + std::to_string(n) +
                               " ROWS J = " + std::to_string(j0) + " TO " + std::to_string(j1);
      for (i32 i = 1; i <= IC; ++i) {
        if (!f.in().next_line(line)) shape.ended(i - 1);
        take_digits(f, line, 0, n, digits.data(), what);
        if (j1 == JC) shape.line(line, 0, n);
        for (i32 k = 0; k < n; ++k) map(i, j0 + k) = digits[static_cast<std::size_t>(k)];
        kova_out().write(Fmt("(1X,120I1)").items(digits.data(), n));
      }
      blank_lines();
      if (j1 == JC) shape.finish(n);
    }
  }
  f.close();
}

void read_mapped_connections() {
  SideFile f("MAPPGNS.INP");
  f.skip(8);
  f.read_expecting("THE NUMBER OF MAPPED CONNECTIONS (1 INTEGER)", GRIDFLAG);
  f.check_count("GRIDFLAG", GRIDFLAG, "JCDIM", MAPPG_I1.size());
  for (i32 n = 1; n <= GRIDFLAG; ++n)
    f.read_expecting("CONNECTION " + std::to_string(n) + " OF " + std::to_string(GRIDFLAG) +
                         ": I1, J1, I2, J2 (4 INTEGERS)",
                     MAPPG_I1(n), MAPJ1(n), MAPPG_I2(n), MAPJ2(n));
  f.close();
}

void set_default_cell_sizes() {
  const f32 dx = CELLDX0 * DXYSCALE;
  const f32 dy = CELLDY0 * DXYSCALE;
  for (i32 l = 1; l <= LC; ++l) {
    DXCELL(l) = dx;
    DYCELL(l) = dy;
    ROUGHCELL(l) = INITC11V3;
  }
}

namespace {

// The rest of a DXDY.INP record read without its vegetation class is that class alone: one whole
// number, and no comma between digits in the record (a decimal comma leaves a whole number over).
bool class_column_left(const ListRead& r) {
  if (r.values_left() != 1 || !r.taken_comma_note().empty()) return false;
  const std::string rest = r.left_over();
  if (decimal_comma(rest) != std::string::npos) return false;
  std::size_t k = rest.find_first_of("+-") == 0 ? 1 : 0;
  const std::size_t digits = k;
  while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') ++k;
  return k > digits && (k == rest.size() || rest[k] == ' ' || rest[k] == '\t' || rest[k] == ',' ||
                        rest[k] == '/');
}

}  // namespace

void read_cell_geometry() {
  MHKSWITCH = false;
  if (DXDYOPT <= 0) return;
  SideFile f("DXDY.INP");
  f.skip(4);
  const bool vegetation = VEGOPTION != 0;
  const i64 device_rows = std::min<i64>(MHKCELLCNT, MHKCELLS.extent(1));
  // The record and the line that gave each cell: a cell given twice takes another's place, and
  // the cell its record should have named stays without depth.
  std::vector<std::pair<i32, i32>> given(static_cast<std::size_t>(LC) + 1, {0, 0});
  for (i32 n = 1; n <= DXDYOPT; ++n) {
    i32 i = 0, j = 0, vegclass = 0;
    f32 dx = 0, dy = 0, depth = 0, belv = 0, rough = 0;
    ListRead r = f.in().read();
    r >> i >> j >> dx >> dy >> depth >> belv >> rough;
    if (vegetation) r >> vegclass;
    const std::string expected = "RECORD " + std::to_string(n) + " OF " + std::to_string(DXDYOPT) +
                                 ": I, J, DX, DY, DEPTH, BOTTOM ELEVATION, ROUGHNESS" +
                                 (vegetation ? ", VEGETATION CLASS" : "");
    // With vegetation off the vegetation-class column may stand: the file serves both.
    if (!vegetation && r.status() == ReadStatus::OK && class_column_left(r))
      f.check_leading(r, expected);
    else
      f.check(r, expected);
    const i32 l = f.water_cell(n, i, j);
    const int line = f.in().line_number();
    const auto [before, before_line] = given[static_cast<std::size_t>(l)];
    if (before > 0)
      fatal_stop("DXDY.INP: RECORD " + std::to_string(n) + " (LINE " + std::to_string(line) +
                 "): CELL I,J = " + std::to_string(i) + " " + std::to_string(j) +
                 " HAS ITS RECORD ON LINE " + std::to_string(before_line) + " ALREADY (RECORD " +
                 std::to_string(before) + "): EACH WATER CELL HAS ONE RECORD\n" + f.in().detail());
    given[static_cast<std::size_t>(l)] = {n, line};
    DXCELL(l) = DXYSCALE * dx;
    DYCELL(l) = DXYSCALE * dy;
    HCELLINIT(l) = std::max(DEPTHSCALE * depth + DEPTHOFFSET, HMINDEPTH);
    BELV(l) = BELVSCALE * belv + BELVOFFSET;
    BELVINIT(l) = BELV(l);
    ROUGHCELL(l) = ROUGHSCALE * rough + INITC11V3;
    check_cell_record(f, n, i, j, l);
    if (!vegetation) continue;
    VEGCLASS(l) = vegclass;
    // Device cells exist only with vegetation on (a positive option), as the pre-scan
    // counts them; a class above 90 is device type class - 90.
    if (VEGOPTION > 0 && vegclass > 90) {
      f.check_count("DEVICE CELLS (VEGETATION CLASS ABOVE 90)", NMHKCELL + 1, "MHKCELLCNT",
                    device_rows);
      ++NMHKCELL;
      MHKSWITCH = true;
      MHKCELLS(NMHKCELL, 1) = i;
      MHKCELLS(NMHKCELL, 2) = j;
      MHKCELLS(NMHKCELL, 3) = l;
    }
  }
  // Records past the count are not read: a record the user added would be left out unseen.
  // Blank lines and comment lines may follow the last record, as they stand in the heading.
  std::string rest;
  if (f.next_data_line(rest))
    fatal_stop("DXDY.INP: LINE " + std::to_string(f.in().line_number()) + " FOLLOWS THE " +
               std::to_string(DXDYOPT) +
               " RECORDS THAT CARD C9 VALUE 4 (DXDYOPT) COUNTS: THE FILE HOLDS MORE RECORDS "
               "THAN THE CARD SAYS\n" +
               f.in().detail());
  f.close();
}

void read_side_grid() {
  read_cell_types("CELL.INP", IJCT);
  read_cell_types("CELLLT.INP", IJCTLT);
  if (MAPPGOPT > 0) read_mapped_connections();
  CELLMAP();
  // The corner geometry of the cells, for the fetch of the wind waves and the drifters (whose
  // drifter.inp the sub-models' input below reads).
  if (ISWAVE >= 3 || ISDRIFT >= 2) AREA_CENTRD();
  set_default_cell_sizes();
  read_cell_geometry();
  // The sub-models that read input files of their own (the multi-class bed model's cores,
  // the drifters).
  read_input_sub_models();
  open_sedcheck_and_ensight();
  read_cell_corrections();
  read_organic_carbon();
}

}  // namespace kova
