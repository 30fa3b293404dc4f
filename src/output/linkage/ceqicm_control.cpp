// The control and map files of the CE-QUAL-ICM linkage: kova.icm in the output folder (the
// switches, the dump cell and the two row counts) and the cell and face maps in the project
// folder. Read once at start-up, after the cell map, and checked there, so that a bad file
// stops the run before the first step and before any linkage file exists.
#include <optional>
#include <string>

#include "common/common.hpp"
#include "input/sidefile.hpp"
#include "output/linkage/ceqicm.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

std::string row_text(i64 n, i64 count, std::string_view what) {
  return "ROW " + std::to_string(n) + " OF " + std::to_string(count) + ": " + std::string(what);
}

void read_control() {
  const std::optional<std::string> path = find_in_output("kova.icm");
  if (!path)
    fatal_stop(not_found_message("kova.icm") + " IN THE OUTPUT FOLDER " + std::string(OUTFOLDER) +
               " (THE CE-QUAL-ICM LINKAGE CONTROL FILE BELONGS THERE)");
  // Found in the output folder, not among the inputs: the frame opens nothing itself.
  SideFile f("kova.icm", SideFile::Need::NotRead);
  console("READING KOVA.ICM");
  f.in().open(*path, "KOVA.ICM");
  f.skip(9);
  f.read_expecting("SEVEN INTEGERS: ISASCICM, ISHYDICM, ISSTICM, IDUMP, JDUMP, NCICM, NFICM",
                   ISASCICM, ISHYDICM, ISSTICM, IDUMP, JDUMP, NCICM, NFICM);
  f.close();
  const i64 cells = i64(LCDIM) * KCDIM;
  if (NCICM < 0 || NCICM > cells)
    fatal_stop("KOVA.ICM: NCICM = " + std::to_string(NCICM) + " MUST LIE IN 0.." +
               std::to_string(cells) + " (LCDIM x KCDIM, THE ROWS THE CELL MAP HOLDS)");
  if (NFICM < 0 || NFICM > 2 * cells)
    fatal_stop("KOVA.ICM: NFICM = " + std::to_string(NFICM) + " MUST LIE IN 0.." +
               std::to_string(2 * cells) + " (2 x LCDIM x KCDIM, THE ROWS THE FACE MAP HOLDS)");
  if (NFICM % KC != 0)
    log_warning("KOVA.ICM: NFICM = " + std::to_string(NFICM) + " IS NOT A MULTIPLE OF KC = " +
                std::to_string(KC) + ": THE FACE AREAS TAKE THE FIRST " +
                std::to_string(NFICM / KC) + " ROWS OF KOVA_F_ICM.INP");
}

// A map of the project folder, missing: the stop says where it belongs.
void require_map(std::string_view name) {
  if (!find_input(name))
    fatal_stop(not_found_message(name) +
               " IN THE PROJECT FOLDER (A CE-QUAL-ICM LINKAGE MAP BELONGS THERE)");
}

void read_cell_map() {
  require_map("kova_c_icm.inp");
  SideFile f("kova_c_icm.inp");
  f.skip(7);
  for (i32 n = 1; n <= NCICM; ++n) {
    i32 skip = 0;
    f.read_expecting(row_text(n, NCICM, "FIVE INTEGERS"), skip, skip, ICMCMAPA(n), ICMCMAPB(n),
                     skip);
  }
  f.close();
}

void read_face_map() {
  require_map("kova_f_icm.inp");
  SideFile f("kova_f_icm.inp");
  f.skip(8);
  for (i32 n = 1; n <= NFICM; ++n) {
    i32 skip = 0;
    f.read_expecting(row_text(n, NFICM, "SIX INTEGERS"), skip, skip, LFACEICM(n), KFACEICM(n), skip,
                     IDIRICM(n));
    // The face indexes the period means and the face widths: a cell or layer outside the
    // grid would read past them.
    if (LFACEICM(n) < 2 || LFACEICM(n) > LA || KFACEICM(n) < 1 || KFACEICM(n) > KC)
      fatal_stop("KOVA_F_ICM.INP: " + row_text(n, NFICM, "") +
                 "CELL L = " + std::to_string(LFACEICM(n)) +
                 ", LAYER K = " + std::to_string(KFACEICM(n)) + " LIES OUTSIDE THE GRID (L 2.." +
                 std::to_string(LA) + ", K 1.." + std::to_string(KC) + ")\n" + f.in().detail());
  }
  f.close();
}

}  // namespace

void ceqicm_read_control() {
  read_control();
  read_cell_map();
  read_face_map();
  ICMREAD = 1;
}

}  // namespace kova
