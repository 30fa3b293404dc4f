// Checks, before the time loop, of the cells and sizes that the section and profile writers
// index with: a listed cell must be a water cell of the grid, a family that is on has files
// for nine sections, a velocity section holds at most 100 cells.
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Stops on a listed position (I, J) that is off the grid or holds no water cell.
void check_cell(const char* card, const std::string& where, i32 i, i32 j) {
  const std::string at = where + ": I = " + std::to_string(i) + ", J = " + std::to_string(j);
  if (i < 1 || i > LIJ.ubound(1) || j < 1 || j > LIJ.ubound(2))
    card_value_stop(card, at + " LIES OFF THE GRID");
  if (LIJ(i, j) < 2) card_value_stop(card, at + " IS NO WATER CELL");
}

void check_sections(const char* count_card, const char* cells_card, const char* family, i32 nsect,
                    const Table<i32, 1, 10>& ncell, const FArray<i32, 2>& icell,
                    const FArray<i32, 2>& jcell) {
  if (nsect > 9)
    card_value_stop(count_card, std::string("THE NUMBER OF ") + family + " SECTIONS IS " +
                                    std::to_string(nsect) + ": FILES EXIST FOR 9 SECTIONS");
  i32 row = 0;
  for (i32 s = 1; s <= nsect; ++s)
    for (i32 m = 1; m <= ncell(s); ++m) {
      ++row;
      check_cell(cells_card,
                 "ROW " + std::to_string(row) + " (SECTION " + std::to_string(s) + ", CELL " +
                     std::to_string(m) + ")",
                 icell(m, s), jcell(m, s));
    }
}

}  // namespace

void check_plot_input() {
  bool constituent = false;
  for (i32 k = 1; k <= 7; ++k) constituent = constituent || IVPLOTSW(k) > 0 || IC74V4(k) > 0;
  if (constituent) check_sections("C74", "C76", "CONSTITUENT", NSECTSALV, IVPLOT, VSECTSAL, SPROFJ);
  if (C77V3 > 0 || C77V4 > 0) {
    for (i32 s = 1; s <= std::min(NSECTVELV, 10); ++s)
      if (IVPLOTVEL(s) > 100)
        card_value_stop("C78", "ROW " + std::to_string(s) + ", VALUE 2 (THE NUMBER OF CELLS) = " +
                                   std::to_string(IVPLOTVEL(s)) +
                                   ": A VELOCITY SECTION HOLDS AT MOST 100 CELLS");
    check_sections("C77", "C79", "VELOCITY", NSECTVELV, IVPLOTVEL, VSECTVEL, VPROFJ);
  }
  if (VSFPOPT == 1)
    for (i32 i = 1; i <= VSFPV3; ++i)
      check_cell("C90", "ROW " + std::to_string(i) + ", VALUES 3 AND 4", VSFPLIST(i), VSFPINT(i));
}

}  // namespace kova
