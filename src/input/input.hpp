// Start-up input: the dimensioning driver VARINIT, which sizes the model state from the
// project by pre-scanning KOVA.INP and the series and water-quality files it switches on,
// then creates the state and gives it its start values; the pre-scans themselves; and the
// control-file reader INPUT with the parsers of side-file header lines.
#pragma once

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

// Run timer. Mode 0: processor time (user + system) / THREADCOUNT; 1: wall-clock
// seconds since the first call; 2: user + system seconds / THREADCOUNT; 3: user
// seconds / THREADCOUNT. Readings of one mode never decrease.
f64 MXTIME(int mode);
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
