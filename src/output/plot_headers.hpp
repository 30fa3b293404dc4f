// Record layouts shared by the instantaneous and the residual plot files: the headers, time
// lines and cell lines of the vertical-section files (velocities and constituents along the
// sections of cards C74 to C79) and of the horizontal contour files (one line per water cell).
// Every routine appends its lines to a text buffer that the writer hands to the file at once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/types.hpp"

namespace kova {

// ---- Vertical-section files.

// The three header lines of a section file: the title (its first 40 characters) and the
// section name (A40,2X,A20); the number of cells of the section and KC (2I10); the relative
// heights ZCEN(1..KC) of the layer centres (12F12.4).
void section_header(std::string& out, std::string_view title, const Text<20>& name, i32 cells);

// The time line that opens every record of a section or contour file (I10,E12.4): the step
// and the time in the run's time unit.
void plot_time_line(std::string& out, i32 n, f32 time);

// The cell line of a section record (2I5,1X,6F14.6): IL(L), JL(L), XCELL(L), YCELL(L), the
// surface value and the bottom value of cell L.
void section_cell_line(std::string& out, i32 l, f32 surface, f32 bottom);

// One block of per-layer values (12F12.4), twelve a line; the block starts a new line.
void layer_block(std::string& out, std::span<const f32> values);

// ---- Horizontal contour files.

// The three header lines of a contour file: the title padded to 80 characters (A80); the
// number of cell lines per frame, LA - 1, and the number of levels (2I10); the level values
// (12F12.4).
void contour_header(std::string& out, std::string_view title, std::span<const f32> levels);

// The line of cell L in a contour frame by the layout option of its group: 0 a blank and the
// values (1X,8F14.6); 1 IL(L), JL(L), a blank and the values; 2 the same with XCELL(L) and
// YCELL(L) before the values (2I5,1X,8F14.6). Any other option writes no line.
void contour_cell_line(std::string& out, i32 option, i32 l, std::span<const f32> values);

}  // namespace kova
