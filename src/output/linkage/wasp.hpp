// What the WASP linkage writers share: the control file KOVA.WSP, the numbering of the WASP
// segments over the cells of the second cell map, the weight PERIODFAC of the correction
// terms, the linkage files of the output folder with their checked writes, and the segment,
// parameter and settling files of the first call.
#pragma once

#include <string>
#include <string_view>

#include "common/binio.hpp"
#include "common/format.hpp"
#include "common/textio.hpp"
#include "state/state.hpp"

namespace kova {

// ---- Control file.

// True when WASP_OPTION selects a WASP writer (4, 5, 6, 7 or 17).
bool wasp_selected();
// True for the EPA variant of version 7 (WASP_OPTION 17).
inline bool wasp_epa() { return WASP_OPTION == 17; }
// Reads KOVA.WSP from the output folder (found without regard to letter case) into the control
// values of var_wasp.hpp: the values of the version WASP_OPTION selects, later values on a line
// ignored. A missing file, a record short of a value, a letter or point where an integer is
// due, WBENDEP <= 0 or WDELAYPER < 0 stop the run naming the file, the record and the value.
// The file is opened read-only and never created. Runs at start-up, after the cell map.
void wasp_read_control();
// Every cell of the second cell map must hold a model water cell, and there must be one at
// least; else the run stops naming CELLLT.INP and the position.
void wasp_check_cells();

// ---- Entry of every writer call.

// PERIODFAC = 1 when the averaging period spans a reference period (NAVGINT >= NSTEPSPERIOD),
// else 0.
void wasp_entry();

// ---- Numbering. Linkage cells lt = 2 .. NLINKCELL; WASP layer m = 1 (surface, model layer KC)
// to KC (bottom, model layer 1); then the benthic layer, then (version 5 on) one lower benthic
// segment under all.

// Segments per layer: NLINKCELL - 1 (0 without linkage cells).
i32 wasp_nwsegl();
// Water segments: KC * NWSEGL.
i32 wasp_nwseg();
// All segments: water, benthic and (version 5 on) the lower benthic one.
i32 wasp_segment_count();
// Model cell L of linkage cell lt.
i32 wasp_cell(i32 lt);
// True when the column of model cell l has its vertical paths, its settling and its bed
// exchange: every cell but an elevation open-boundary cell. The inner neighbour of such a
// cell, whose switch FACESW1 the boundary set-up clears, still moves water between its layers
// in the two-level loop and settles in both: without its paths WASP would make and destroy
// water in the segments of that column.
inline bool wasp_vertical_column(i32 l) { return CELLSWITCH(l) == 1.0f; }
// Water segment of linkage cell lt in WASP layer m.
inline i32 wasp_seg(i32 lt, i32 m) { return (m - 1) * wasp_nwsegl() + (lt - 1); }
// Water segment of linkage cell lt in model layer k.
inline i32 wasp_seg_k(i32 lt, i32 k) { return wasp_seg(lt, KC + 1 - k); }
// The same, 0 (outside the segment grid) when lt is 0.
inline i32 wasp_seg_or_outside(i32 lt, i32 k) { return lt > 0 ? wasp_seg_k(lt, k) : 0; }
// Benthic segment of linkage cell lt, under its bottom water segment.
inline i32 wasp_benthic_seg(i32 lt) { return KC * wasp_nwsegl() + (lt - 1); }
// The lower benthic segment (version 5 on).
inline i32 wasp_lower_benthic_seg() { return (KC + 1) * wasp_nwsegl() + 1; }

// Neighbours found on the maps, never by index arithmetic, so that a row start behind a column
// the numbering leaves out pairs with nothing rather than with the previous row's last cell.
// Linkage cell at grid position (i, j); 0 outside the map or where there is none.
i32 wasp_lt_at(i32 i, i32 j);
// Model cell at (i, j); 0 outside the grid or where there is none.
i32 wasp_cell_at(i32 i, i32 j);
// True when (i, j) lies in the map and is of type 8 there: the outside of the model, across
// which water enters or leaves.
bool wasp_boundary_at(i32 i, i32 j);
// Linkage cells west, east, south and north of linkage cell lt (0 where there is none).
i32 wasp_west_lt(i32 lt);
i32 wasp_east_lt(i32 lt);
i32 wasp_south_lt(i32 lt);
i32 wasp_north_lt(i32 lt);

// ---- Files. Every linkage file lies in the output folder. At the first call of the run
// (fresh) a file left by an earlier run is removed and the file created empty; later calls
// append. A file is closed before its call returns. Every open, write and close is checked: a
// failure stops the run naming the file and the system's reason. A value too wide for its field
// is written in exponent form; one that is not finite is written as asterisks, and the first
// record of a file that holds some adds one warning for that file to KOVALOG.OUT.

// A formatted linkage file: one record per rec() or write(), laid out by its format.
class WaspText {
 public:
  WaspText(std::string_view name, bool fresh);
  WaspText(const WaspText&) = delete;
  WaspText& operator=(const WaspText&) = delete;
  ~WaspText() { close(); }

  template <class... A>
  void rec(std::string_view format, const A&... a) {
    Fmt f(format);
    ((f << a), ...);
    write(f);
  }
  void write(const Fmt& f);
  void close();
  const std::string& name() const { return name_; }

 private:
  TextOut out_;
  std::string name_;
};

// An unformatted linkage file: one sequential record (4-byte count, data, count) per rec(),
// holding the items given (i32, f32) in order.
class WaspRecords {
 public:
  WaspRecords(std::string_view name, bool fresh);
  WaspRecords(const WaspRecords&) = delete;
  WaspRecords& operator=(const WaspRecords&) = delete;
  ~WaspRecords() { close(); }

  template <class... A>
  void rec(const A&... a) {
    buf_.clear();
    (buf_.put(a), ...);
    out_.record(buf_);
  }
  void record(const ByteBuffer& b) { out_.record(b); }
  void close();
  const std::string& name() const { return name_; }

 private:
  RecordOut out_;
  ByteBuffer buf_;
  std::string name_;
};

// Forgets the warnings given (one per file and run); part of the model's reset.
void wasp_files_reset();

// ---- Files of the first call.

// WASPC.OUT (volume data), WASPP.OUT (segment positions) and, in version 7 EPA, WASPSEG.OUT
// (segment map), in the layouts of the selected version; fills IJKWSEG; sets IWSEG to the last
// segment and, in versions 6 and 7, WDEPMULT to WBENDEP.
void wasp_segment_files();
// WASPD.MRM (versions 6 and 7): the three solids settling fields of data group D. Sets WFLSCAL
// to 1 and WFLCONV to 1/86400; overwrites the first entries of the flow list.
void wasp_settling_file();

}  // namespace kova
