// The checks of the input that the mean-mass-transport averaging and its residual writers
// read, made at the start of a time loop that will call them: the averaging period and the
// vertical sections whose residual files are switched on.
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Section files carry one digit; the velocity sections have work room for 100 cells.
constexpr i32 kSectionFiles = 9;
constexpr i32 kVelocitySectionCells = 100;

std::string str(i32 v) { return std::to_string(v); }

void check_cells(const char* card, i32 nsect, const Table<i32, 1, 10>& ncell,
                 const FArray<i32, 2>& icell, const FArray<i32, 2>& jcell) {
  i32 row = 0;
  for (i32 s = 1; s <= nsect; ++s)
    for (i32 m = 1; m <= ncell(s); ++m) {
      ++row;
      const i32 i = icell(m, s), j = jcell(m, s);
      const bool on_grid = i >= 1 && i <= IC && j >= 1 && j <= JC;
      if (!on_grid || LIJ(i, j) < 2)
        card_value_stop(card, "ROW " + str(row) + " (SECTION " + str(s) + ", CELL " + str(m) +
                                  ") NAMES I = " + str(i) + ", J = " + str(j) + ", " +
                                  (on_grid ? "NOT A WATER CELL" : "OFF THE GRID") +
                                  ": A RESIDUAL SECTION CELL MUST BE A WATER CELL");
    }
}

}  // namespace

void calmmt_check_input() {
  if (NAVGINT < 1)
    card_value_stop("C7", "THE AVERAGING PERIOD NAVGINT (VALUE 9) IS " + str(NAVGINT) +
                              ": WITH MMTOPT " + str(MMTOPT) +
                              " THE MEAN-MASS-TRANSPORT AVERAGING NEEDS AT LEAST 1 STEP");
  bool constituents = false;  // a residual constituent section family that writes files
  for (i32 g : {1, 5, 6, 7}) constituents = constituents || IC74V4(g) > 0;
  if (constituents && NSECTSALV > 0) {
    if (NSECTSALV > kSectionFiles)
      card_value_stop("C74", "NSECTSALV (ROW 1, VALUE 1) IS " + str(NSECTSALV) +
                                 ": THE RESIDUAL SECTION FILES HOLD AT MOST 9 SECTIONS");
    check_cells("C76", NSECTSALV, IVPLOT, VSECTSAL, SPROFJ);
  }
  if (C77V4 > 0 && NSECTVELV > 0) {
    if (NSECTVELV > kSectionFiles)
      card_value_stop("C77", "NSECTVELV (VALUE 1) IS " + str(NSECTVELV) +
                                 ": THE RESIDUAL SECTION FILES HOLD AT MOST 9 SECTIONS");
    for (i32 n = 1; n <= NSECTVELV; ++n)
      if (IVPLOTVEL(n) > kVelocitySectionCells)
        card_value_stop("C78", "ROW " + str(n) + " (VALUE 2) GIVES " + str(IVPLOTVEL(n)) +
                                   " CELLS: A RESIDUAL VELOCITY SECTION HOLDS AT MOST 100");
    check_cells("C79", NSECTVELV, IVPLOTVEL, VSECTVEL, VPROFJ);
  }
}

bool residuals_on() { return MMTOPT != 2; }

void residuals_start_up(const StepCall&) { calmmt_check_input(); }

void residuals_work(Stage s, StepCall& c) {
  // With the ICM linkage the three-time-level loop averages after its even leapfrog passes,
  // each call standing for two steps; else every loop averages in the output phase.
  if (s == Stage::AfterTransport) return;  // the hand-over of the layer flows is all it needs
  if (s == Stage::PassEnd) {
    if (ICM_LINK > 0) CALMMT();
    return;
  }
  if (c.loop == TimeLoop::TwoLevel || ICM_LINK == 0) CALMMT();
}

}  // namespace kova
