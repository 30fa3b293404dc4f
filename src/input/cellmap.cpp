// Cell numbering of the horizontal grid: the water cells L = 2..LA in grid order, their
// positions and types, the grid-to-cell map, the north, south and diagonal neighbour maps
// (mapped connections overriding them), the second numbering of the linkage writers and the
// map onto the global output grid. Runs once, while the control-file reader runs.
#include <string>

#include "input/input.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The neighbour rule: the water cell at (i, j), or the dummy cell LC where the position
// lies outside the grid or holds no water cell (land of type 9, inactive land, anything
// else), so that no map entry is ever 0.
i32 neighbour(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return LC;
  const i32 t = IJCT(i, j);
  return (t > 0 && t < 9) ? LIJ(i, j) : LC;
}

// The same rule in the second numbering, whose dummy cell is NLINKCELL2.
i32 neighbour_lt(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return NLINKCELL2;
  const i32 l2 = LIJLT(i, j);
  return l2 > 0 ? l2 : NLINKCELL2;
}

std::string without_last_newline(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void echo_and_log(const Fmt& f) {
  kova_out().write(f);
  kovalog().write(f);
}

void number_water_cells() {
  i32 l = 2;
  for (i32 j = 1; j <= JC; ++j)
    for (i32 i = 1; i <= IC; ++i) {
      const i32 t = IJCT(i, j);
      if (t <= 0 || t >= 9) continue;
      // More water cells than LC - 1 would run past the per-cell arrays: the count is
      // finished without storing, and the mismatch below stops the run.
      if (l <= LC - 1) {
        IL(l) = i;
        JL(l) = j;
        LCELLTYPE(l) = t;
        LIJ(i, j) = l;
      }
      ++l;
    }
  LA = l - 1;
  if (l != LC) {
    Fmt f("(' LC =',I5,' DETERMINED IN CELLMAP',' INCONSITENT WITH INPUT VALUE =',I5,/,/)");
    f << l << LC;
    // Which file and card disagree, and by how much: the map's water cells against card C9.
    const std::string cells = std::to_string(l - 2);
    fatal_stop(without_last_newline(f.str()) + " CELL.INP HOLDS " + cells +
                   " WATER CELLS (TYPES 1 TO 8), WHICH NEED LC = " + cells + " + 2 = " +
                   std::to_string(l) + "; CARD C9 VALUE 3 GIVES LC = " + std::to_string(LC) + " (" +
                   std::to_string(LC - 2) + " WATER CELLS): SET LC TO " + std::to_string(l) +
                   " IF CELL.INP IS RIGHT, ELSE MAKE CELL.INP HOLD " + std::to_string(LC - 2) +
                   " WATER CELLS",
               true);
  }
  IL(1) = IL(LC) = JL(1) = JL(LC) = 0;
  Fmt f("('  LA=',I10,/,/)");
  f << LA;
  echo_and_log(f);
}

// The second map is a copy of the first for the linkage and period-mean writers: its water
// cells (types 1 to 8) stand where those of CELL.INP stand. A water cell of one map that the
// other lacks would go missing from, or have no model cell in, those writers' files.
void check_link_map() {
  i32 main_cells = 0, link_cells = 0;
  i32 at_i = 0, at_j = 0;
  const auto water = [](i32 t) { return t > 0 && t < 9; };
  for (i32 j = 1; j <= JC; ++j)
    for (i32 i = 1; i <= IC; ++i) {
      main_cells += water(IJCT(i, j)) ? 1 : 0;
      link_cells += water(IJCTLT(i, j)) ? 1 : 0;
      if (at_i == 0 && water(IJCT(i, j)) != water(IJCTLT(i, j))) {
        at_i = i;
        at_j = j;
      }
    }
  if (at_i == 0) return;
  const bool in_main = water(IJCT(at_i, at_j));
  fatal_stop("CELLLT.INP: I,J = " + std::to_string(at_i) + " " + std::to_string(at_j) + " IS " +
             (in_main ? "A WATER CELL OF CELL.INP BUT NOT OF CELLLT.INP"
                      : "A WATER CELL OF CELLLT.INP BUT NOT OF CELL.INP") +
             " (TYPES " + std::to_string(IJCT(at_i, at_j)) + " AND " +
             std::to_string(IJCTLT(at_i, at_j)) + "): CELLLT.INP HOLDS " +
             std::to_string(link_cells) + " WATER CELLS, CELL.INP " + std::to_string(main_cells) +
             " (CARD C9 VALUE 3: LC - 2). CELLLT.INP IS A COPY OF CELL.INP: ITS WATER CELLS "
             "STAND WHERE THOSE OF CELL.INP STAND");
}

// The second numbering counts types 1 to 6 for the WASP linkage above option 5, else types 1
// to 8, of positions that hold the water cells of the main map: it fits the per-cell arrays.
void number_link_cells() {
  check_link_map();
  const i32 top = WASP_OPTION > 5 ? 7 : 9;
  i32 l2 = 2;
  for (i32 j = 1; j <= JC; ++j)
    for (i32 i = 1; i <= IC; ++i) {
      const i32 t = IJCTLT(i, j);
      if (t <= 0 || t >= top) continue;
      ILLT(l2) = i;
      JLLT(l2) = j;
      LIJLT(i, j) = l2;
      ++l2;
    }
  NLINKCELL2 = l2;
  NLINKCELL = l2 - 1;
  Fmt f("(2I10)");
  f << NLINKCELL << NLINKCELL2;
  echo_and_log(f);
}

void build_neighbour_maps() {
  for (FArray<i32, 1>* m :
       {&LJPLUS, &LJMINUS, &LIPLUSJPLUS, &LIMINUSJPLUS, &LIPLUSJMINUS, &LIMINUSJMINUS}) {
    (*m)(1) = LC;
    (*m)(LC) = 1;
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 i = IL(l);
    const i32 j = JL(l);
    LJPLUS(l) = neighbour(i, j + 1);
    LJMINUS(l) = neighbour(i, j - 1);
    LIPLUSJPLUS(l) = neighbour(i + 1, j + 1);
    LIMINUSJPLUS(l) = neighbour(i - 1, j + 1);
    LIPLUSJMINUS(l) = neighbour(i + 1, j - 1);
    LIMINUSJMINUS(l) = neighbour(i - 1, j - 1);
  }
}

// Mapped connections: the second cell of a pair becomes the south neighbour of the first,
// the south diagonals of the first are taken from the row of the second, and the other way
// round to the north. Both cells of every pair must be water cells.
void apply_mapped_connections() {
  if (MAPPGOPT <= 0 || GRIDFLAG <= 0) return;
  for (i32 n = 1; n <= GRIDFLAG; ++n) {
    const i32 i1 = MAPPG_I1(n), j1 = MAPJ1(n);
    const i32 i2 = MAPPG_I2(n), j2 = MAPJ2(n);
    const i32 l1 = water_cell("MAPPGNS.INP", n, i1, j1);
    const i32 l2 = water_cell("MAPPGNS.INP", n, i2, j2);
    LJMINUS(l1) = l2;
    LIPLUSJMINUS(l1) = neighbour(i2 + 1, j2);
    LIMINUSJMINUS(l1) = neighbour(i2 - 1, j2);
    LJPLUS(l2) = l1;
    LIPLUSJPLUS(l2) = neighbour(i1 + 1, j1);
    LIMINUSJPLUS(l2) = neighbour(i1 - 1, j1);
  }
}

void build_link_neighbour_map() {
  LJMINUSLT(1) = NLINKCELL2;
  LJMINUSLT(NLINKCELL2) = 1;
  for (i32 l2 = 2; l2 <= NLINKCELL; ++l2) LJMINUSLT(l2) = neighbour_lt(ILLT(l2), JLLT(l2) - 1);
  if (MAPPGOPT <= 0 || GRIDFLAG <= 0) return;
  // A pair whose first cell has no index of the second numbering has nothing to connect
  // there; one whose second cell has none connects to its dummy cell.
  for (i32 n = 1; n <= GRIDFLAG; ++n) {
    const i32 a = LIJLT(MAPPG_I1(n), MAPJ1(n));
    if (a > 0) LJMINUSLT(a) = neighbour_lt(MAPPG_I2(n), MAPJ2(n));
  }
}

// The map onto the global output grid, when cell centres and a map are asked for.
void read_global_cell_map() {
  if (LXLYOPT == 0 || OUT3DOPT == 0) {
    NGCELL = IC;
    OUT3DCELLS = JC;
    return;
  }
  SideFile f("gcellmp.inp", SideFile::Need::Required, SideFile::Progress::None);
  f.skip(4);
  f.read_expecting("THE GLOBAL GRID EXTENTS (2 INTEGERS)", NGCELL, OUT3DCELLS);
  f.check_count("MAP ENTRIES (CARD C80 VALUE 5)", OUT3DOPT, "ITS TABLE", GCELL_I.size());
  for (i32 n = 1; n <= OUT3DOPT; ++n) {
    i32 gi = 0, gj = 0, i = 0, j = 0;
    f.read_expecting("MAP ENTRY " + std::to_string(n) + " OF " + std::to_string(OUT3DOPT) +
                         ": GLOBAL I, J, LOCAL I, J (4 INTEGERS)",
                     gi, gj, i, j);
    GCELL_I(n) = gi;
    GLOBALI(n) = gj;
    GLOBALJ(n) = f.water_cell(n, i, j);
  }
  f.close();
}

}  // namespace

void CELLMAP() {
  number_water_cells();
  number_link_cells();
  build_neighbour_maps();
  apply_mapped_connections();
  build_link_neighbour_map();
  read_global_cell_map();
}

}  // namespace kova
