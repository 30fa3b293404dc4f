// The frame every side input file of the control-file reader shares: the progress line
// "READING <NAME>", the case-insensitive read-only open, header lines skipped with a
// status, and the file's two stops (a value that does not read, the end of the file
// inside a record), each naming the file and the line. Also the pieces every file with
// cell records needs: records in cell order, the checked grid position, count checks;
// and the entry functions of the three runs of side files that INPUT calls in order.
#pragma once

#include <string>
#include <string_view>

#include "common/common.hpp"
#include "state/var_global_mod.hpp"

namespace kova {

class SideFile {
 public:
  // NotRead: a file of which nothing would be read (a class file of a group without
  // classes ...) gets no progress line and is neither required nor opened.
  enum class Need { Required, Optional, NotRead };
  enum class Progress { Line, None };
  // Writes "READING <NAME>" to the console (unless Progress::None: the few files read
  // without a progress line) and opens the file read-only, found without regard to
  // letter case. A missing required file stops the run with "INPUT FILE NOT FOUND:
  // <NAME>"; a missing optional one leaves the frame closed.
  explicit SideFile(std::string_view name, Need need = Need::Required,
                    Progress progress = Progress::Line);
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  bool is_open() const { return in_.is_open(); }
  InputFile& in() { return in_; }
  const std::string& name() const { return name_; }

  // The first line of the read-error stop; "  READ ERROR FOR FILE <NAME> " unless a file
  // has a message of its own ("  READ ERROR ON FILE MASK.INP ").
  void set_error_text(std::string text) { error_text_ = std::move(text); }

  // Passes over n header lines, one read of no values each.
  void skip(int n);
  // One free-format read of the values in order (one record).
  template <class... V>
  void read(V&... v) {
    ListRead r = in_.read();
    (r >> ... >> v);
    check(r);
  }
  // The same, naming what the record should hold in the stop message
  // ("THE COUNT OF RECORDS", "RECORD 3 OF 12: I, J, 5 REALS").
  template <class... V>
  void read_expecting(std::string_view expected, V&... v) {
    ListRead r = in_.read();
    (r >> ... >> v);
    check(r, expected);
  }
  // Ends a read begun on the file: a value that does not read and the end of the file
  // stop the run; expected, when given, says what the record should hold. The values asked
  // of the read are the whole record: values left on its last line stop the run too (a value
  // too many, or one written with a decimal comma, which reads as two), naming the line, the
  // count and what is left; a note after the values may stay where it begins with a letter or
  // stands after a slash.
  void check(ListRead& r, std::string_view expected = {});
  // As check, for a record whose layout carries columns after those the reader takes (the
  // file serves other readers too): what follows the values taken is left unread, but a comma
  // between digits among them (a decimal comma, which splits a number in two) stops the run.
  void check_leading(ListRead& r, std::string_view expected = {});
  // The stop of a record whose last line holds values after the `taken` of its layout, when it
  // does (the check above; readers that let some columns stand call it for the rest).
  void refuse_values_left(const ListRead& r, std::size_t taken,
                          std::string_view expected = {}) const;
  // The next line as an 80-column record (header lines given to PARSE_REAL ...).
  std::string line80();
  // After the last record the file may hold blank lines and comment lines, as its heading
  // does: the next line that holds data (holds_data), taken into line, or false at the end
  // of the file. A record the file holds past those it counts is found so.
  bool next_data_line(std::string& line);
  // Passes over the lines that hold no data before the next record, so that the next read
  // starts on a line that holds data; false at the end of the file (a list that ends with
  // the file may close with comment lines).
  bool skip_to_data();
  // After the last record a count of the file gives (`counted`: "THE 12 RECORDS THAT ITS
  // LINE 5 COUNTS"): a line of data after it is a record beyond the count, which no read takes,
  // and stops the run naming the line. Blank and comment lines may follow.
  void refuse_more(std::string_view counted);
  // The same where data after the counted records is the format's own (a file of more series
  // than the control file uses): said once in the run log, naming the line; the run goes on.
  void note_more(std::string_view counted);
  void close() { in_.close(); }

  // Records in cell order: one record for each cell L = 2 .. LC - 1, in this order. When
  // layout is not 0 a record begins with three integers, read and not kept (the cell is
  // the record's position, never its leading numbers). take(L, r) takes the cell's
  // values from the read r; then the record is checked, so a value that does not read and
  // the end of the file before the last cell stop the run naming the cell. values says
  // what a record holds after its leading integers, for that message ("3 REALS"). Values
  // after those taken stop the run too, unless whole is false (records whose layout carries
  // columns the reader leaves: check_leading).
  template <class F>
  void cell_records(i32 layout, std::string_view values, F&& take, bool whole = true);

  // Cell index of grid position (i, j) named by data record n of the file. A position
  // outside the grid or without a water cell stops the run with
  // "<NAME>: RECORD n: I,J = i j IS NOT A WATER CELL".
  i32 water_cell(i32 n, i32 i, i32 j) const;
  // A count read from the file must not exceed the table that holds what it counts:
  // above limit the run stops with "<NAME>: <what> = n EXCEEDS <table> = limit".
  void check_count(std::string_view what, i64 n, std::string_view table, i64 limit) const;

  // "  READ ERROR FOR FILE <NAME> ", the line that did not read and, when given, what
  // was expected there.
  [[noreturn]] void read_error(std::string_view expected = {}) const;
  // "UNEXPECTED END OF INPUT FILE: <NAME>", the last line read and, when given, what
  // was expected after it.
  [[noreturn]] void unexpected_end(std::string_view expected = {}) const;

 private:
  // The three leading integers of a record in cell order, and the record text for the
  // messages.
  void cell_record_head(ListRead& r, i32 layout);
  std::string cell_record_text(i32 layout, i32 l, std::string_view values) const;

  InputFile in_;
  std::string name_;
  std::string error_text_;
};

// For a stop on a line that does not read: when a comma stands between digits in it, the line
// "\n A COMMA BETWEEN DIGITS ('1,5') ..." that names it as the likely cause (a decimal comma reads
// as two values and shifts the rest); else nothing.
std::string decimal_comma_line_note(std::string_view line);

// "THE n RECORDS OF <source>" ("ITS RECORD COUNT"), for refuse_more.
std::string counted_records(i64 n, std::string_view source);

// Cell index of grid position (i, j) named by data record n of the file `file`; a position
// outside 1..IC, 1..JC or without a water cell stops the run with
// "<FILE>: RECORD n: I,J = i j IS NOT A WATER CELL". Needs the cell map (CELLMAP).
i32 water_cell(std::string_view file, i32 n, i32 i, i32 j);
// True when (i, j) lies inside the grid and holds a water cell.
bool is_water_cell(i32 i, i32 j);
// The same for any input file of records (the frame's members below): the next line that holds
// data, or false at the end of the file; and the lines that hold none passed over, so that the
// next read starts on one that does (false at the end of the file).
bool next_data_line(InputFile& in, std::string& line);
bool skip_to_data(InputFile& in);

template <class F>
void SideFile::cell_records(i32 layout, std::string_view values, F&& take, bool whole) {
  for (i32 l = 2; l <= LC - 1; ++l) {
    ListRead r = in_.read();
    cell_record_head(r, layout);
    take(l, r);
    if (whole)
      check(r, cell_record_text(layout, l, values));
    else
      check_leading(r, cell_record_text(layout, l, values));
  }
}

// The pieces of read_side_grid, in their order; each reads its files when the card values
// ask for them.
// A cell-type file (CELL.INP into IJCT, CELLLT.INP into IJCTLT), in row layout (a label
// equal to JC first) or column layout, columns or rows in blocks of 640; echoed to KOVA.OUT.
void read_cell_types(std::string_view name, FArray<i32, 2>& map);
// MAPPGNS.INP: the mapped connections (GRIDFLAG and the four position lists).
void read_mapped_connections();
// Cell sizes and roughness of every cell L = 1 .. LC from card C11.
void set_default_cell_sizes();
// DXDY.INP: sizes, initial depth, bottom elevation, roughness and vegetation class of the
// cells it lists; classes above 90 register hydrokinetic-device cells.
void read_cell_geometry();
// The check file of the multi-class bed model and the EnSight files that ENSIGHT.INP asks
// for, created empty in the output folder.
void open_sedcheck_and_ensight();
// MODDXDY.INP, MODCHAN.INP, GWATER.INP, FBODY.INP, SEDBLBC.INP, GWSEEP.INP, GWMAP.INP and
// SEDROUGH.INP, each behind its switch.
void read_cell_corrections();
// SEDBLBC.INP: the bed-load boundaries, a first cell, a second one (none when I2 or J2 is
// below 1) and the direction code of each.
void read_bedload_boundaries();
// The organic-carbon fields of the toxic partitioning (DOCW.INP ... PSEUDO_FOCB.INP).
void read_organic_carbon();

// The three runs of side files that INPUT reads after the copy of the control file, in
// this order.
// Grid and geometry: CELL.INP, CELLLT.INP, MAPPGNS.INP, the cell map, the drifter set-up,
// default cell sizes, DXDY.INP, the input files of the sub-models; the bed-erosion check file
// and EnSight files; MODDXDY.INP ... SEDROUGH.INP; the organic-carbon files.
void read_side_grid();
// Initial water-column and bed fields, the elevation, flow, withdrawal and groundwater
// series, the concentration series and the rating tables.
void read_side_fields();
// Atmosphere, wind, ice, larvae behaviour, vegetation and devices, bank erosion and
// particle mixing.
void read_side_forcing();

}  // namespace kova
