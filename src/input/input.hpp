// Start-up input: the dimensioning driver VARINIT, which sizes the model state from the
// project by pre-scanning KOVA.INP and the series and water-quality files it switches on,
// then creates the state and gives it its start values; the pre-scans themselves; and the
// control-file reader INPUT with the parsers of side-file header lines.
#pragma once

#include <span>
#include <string_view>

#include "common/common.hpp"

namespace kova {

// Numbers the water cells of the cell-type map IJCT (J outer, I inner, from L = 2) and
// builds IL, JL, LCELLTYPE, LIJ, LA, the six neighbour maps with the mapped connections of
// MAPPGNS.INP, the second numbering of IJCTLT and the global-grid map of gcellmp.inp.
// A neighbour position that lies outside the grid or holds no water cell gives the dummy
// cell LC. A count other than LC - 1 stops the run. Called once, by the control-file
// reader, after the cell-type files and before every file that names cells.
void CELLMAP();

// ---- Corner geometry of the water cells, the ground of the wave fetch and the drifters.

// Skips the comment lines of an open input file: lines whose first non-blank character is
// "*". The next read starts at the first other line (a blank line ends the skip).
void READSTR(InputFile& in);
// Reads corners.inp (comment lines, then one record per water cell: I, J and the four
// corners x1, y1 ... x4, y4 in order around the cell) into CORNX and CORNY, columns 1 to 4,
// with the centroid in column 5, and the polygon area CORNAREA. Stops naming the record on a
// record that does not read, a position without a water cell, a cell listed twice or
// corners without area, and on a water cell without a record. Needs the cell map.
void AREA_CENTRD();
// True when the point (x, y) [m] lies in the corner polygon of cell l (2 to LA) or on its
// boundary, to 1e-6 m2 in area; false for a cell without corners (CORNAREA 0). Reads the
// corner geometry only: safe on several threads at once. Exact for convex cells.
bool INSIDECELL(i32 l, f64 x, f64 y);
// Area of the polygon with the vertices (xs, ys) [m2]: a fan of triangles from the first
// vertex, each taken unsigned; 0 below three vertices.
void AREACAL(std::span<const f64> xs, std::span<const f64> ys, f64& area);

// Run timer. Mode 0: processor time (user + system) / THREADCOUNT; 1: wall-clock
// seconds since the first call; 2: user + system seconds / THREADCOUNT; 3: user
// seconds / THREADCOUNT. Readings of one mode never decrease.
f64 MXTIME(int mode);

// The scoped timer of the run-summary accumulators (TPUVVELS, TCONGGRAD, TADVTRANSP ...).
// Adds the mode-0 time of its scope to total, summed in double precision whatever the
// accumulator's own type, on every path out of the scope but those that cancel it first.
template <class T>
class ScopedTimer {
 public:
  explicit ScopedTimer(T& total) : total_(total), start_(MXTIME(0)) {}
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;
  ~ScopedTimer() {
    if (counting_) total_ = static_cast<T>(static_cast<f64>(total_) + (MXTIME(0) - start_));
  }
  // The scope's time is left out of the accumulator (an exit that did no work).
  void cancel() { counting_ = false; }

 private:
  T& total_;
  f64 start_;
  bool counting_ = true;
};

// Appends one line with the step, the model day, the date and the clock to
// folder + "TIME.LOG".
void TIMELOG(i32 n, f64 timeday, std::string_view folder);

// Sizes, creates and starts the whole model state; called once by the main program after
// the run logs are open and before the control file is read in full.
void VARINIT();
// The first half of VARINIT: dimension defaults, pre-scans and derived dimensions, nothing
// created (the state's size is then state::varalloc_bytes()).
void VARDIMS();

// Control-file reader: every card of KOVA.INP into the model state, echoed to KOVA.OUT,
// then a copy of the whole file there; the title of card C1 comes back in title.
void INPUT(Text<80>& title);
// Appends every line of the open control file, from the first, to KOVA.OUT as a blank
// and 80 columns (cut or padded).
void copy_control_file(InputFile& in);
// The real after the first colon of a side-file header line, read as the formatted field
// E12.1; 0 when there is none (with " error parsing real" on the console when the line
// has no colon or the value does not read).
f32 PARSE_REAL(std::string_view line);
// True when the first non-blank character after some colon of the line is T or Y.
bool PARSE_LOGICAL(std::string_view line);

// Control-file pre-scan: cards of KOVA.INP and the side files that fix dimensions. Returns
// the salinity, temperature, dye and shellfish-larvae series counts of card C22.
void SCANKOVA(i32& nsalser, i32& ntemser, i32& ndyeser, i32& nsflser);

// Series-file pre-scans: each raises the point (and series) dimensions of its file.
void SCANSSER(i32 nsalser);  // SSER.INP
void SCANTSER(i32 ntemser);  // TSER.INP (when ntemser > 0), then ICECOVER.INP under ice cover
void SCANDSER(i32 ndyeser);  // DSER.INP
void SCANSFSR(i32 nsflser);  // SFSER.INP
void SCANQSER();             // QSER.INP
void SCANPSER();             // PSER.INP
void SCANWSER();             // WSER.INP
void SCANASER();             // ASER.INP, then SUNDAY.INP with the daily solar file
void SCANQWSER();            // QWRS.INP (card C02 of WQ3DWC.INP first with water quality)
void SCANGWSR();             // GWSER.INP
void SCANQCTL();             // QCTL.INP
void SCANMODC();             // MODCHAN.INP
void SCANSEDZLJ();           // bed.sdf
void SCNTXSED();             // TXSER.INP, SDSER.INP, SNSER.INP
// Water-quality pre-scan: WQ3DWC.INP, WQPSL.INP, cwqsrNN.inp, WQ3DSD.INP.
void SCANWQ();

}  // namespace kova
