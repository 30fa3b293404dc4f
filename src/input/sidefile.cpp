// The side-file frame of the control-file reader: progress line, read-only open found
// without regard to letter case, header lines, the read-error and end-of-file stops, and
// the shared pieces of files with cell records (cell order, grid positions, counts).
#include "input/sidefile.hpp"

#include <string>

namespace kova {

// error_text_ is built from name_, which works because the class declares name_ before
// error_text_: members are initialised in declaration order, not in the order of this list.
SideFile::SideFile(std::string_view name, Need need, Progress progress)
    : name_(upper(name)), error_text_("  READ ERROR FOR FILE " + name_ + " ") {
  // A file of which nothing is read gets no progress line: the console names only what it reads.
  if (need == Need::NotRead) return;
  // Written before the file is looked for, so an optional file that turns out to be missing still
  // gets its progress line.
  if (progress == Progress::Line) console("READING " + name_);
  if (need == Need::Required) {
    in_.open_input(name);
    return;
  }
  // When nothing is found in_ stays closed, so the caller must test is_open() before it reads.
  if (find_input(name)) in_.open_input(name);
}

void SideFile::skip(int n) {
  for (int k = 0; k < n; ++k) {
    ListRead r = in_.read();
    check(r, "HEADER LINE " + std::to_string(k + 1) + " OF " + std::to_string(n));
  }
}

void SideFile::check(ListRead& r, std::string_view expected) {
  // Leftover values mean something only after a read that succeeded; a failed or ended read goes
  // straight on to check_leading, which stops the run with its own message.
  if (r.status() == ReadStatus::OK)
    refuse_values_left(r, static_cast<std::size_t>(r.asked()), expected);
  check_leading(r, expected);
}

void SideFile::refuse_values_left(const ListRead& r, std::size_t taken,
                                  std::string_view expected) const {
  const std::string note = r.values_left_note(taken);
  if (note.empty()) return;
  std::string m =
      name_ + ": LINE " + std::to_string(in_.line_number()) + ": " + note + "\n" + in_.detail();
  if (!expected.empty()) m += "\n EXPECTED: " + std::string(expected);
  fatal_stop(m);
}

void SideFile::check_leading(ListRead& r, std::string_view expected) {
  // The ERROR and END cases need no break: both calls are [[noreturn]], so control cannot fall
  // from one into the other.
  switch (r.status()) {
    case ReadStatus::OK:
      // A read can succeed and still be wrong: with two values asked, "1,5" fills them with 1 and
      // 5 and leaves nothing over, so only this test on the commas among the taken values finds
      // it.
      if (const std::string note = r.taken_comma_note(); !note.empty()) {
        std::string m = name_ + ": LINE " + std::to_string(in_.line_number()) + ": " + note + "\n" +
                        in_.detail();
        if (!expected.empty()) m += "\n EXPECTED: " + std::string(expected);
        fatal_stop(m);
      }
      return;
    case ReadStatus::ERROR:
      read_error(expected);
    case ReadStatus::END:
      unexpected_end(expected);
  }
}

std::string SideFile::line80() {
  std::string s;
  if (!in_.next_line(s)) unexpected_end();
  if (s.size() > 80) s.resize(80);
  return s;
}

bool SideFile::next_data_line(std::string& line) { return kova::next_data_line(in_, line); }

bool SideFile::skip_to_data() { return kova::skip_to_data(in_); }

std::string decimal_comma_line_note(std::string_view line) {
  const std::size_t right = decimal_comma(line);
  if (right == std::string_view::npos) return {};
  // right is the first digit after the comma, so left starts on the comma itself and both ends
  // widen over digits only. In "2 31,75 4" right is 5, left goes from 4 to 2 and end from 5 to 7,
  // which quotes "31,75".
  std::size_t left = right - 1, end = right;
  while (left > 0 && line[left - 1] >= '0' && line[left - 1] <= '9') --left;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  return "\n A COMMA BETWEEN DIGITS ('" + std::string(line.substr(left, end - left)) +
         "') SPLITS ONE NUMBER IN TWO AND SHIFTS THE VALUES AFTER IT: A DECIMAL IS WRITTEN WITH A "
         "POINT";
}

std::string counted_records(i64 n, std::string_view source) {
  return "THE " + std::to_string(n) + (n == 1 ? " RECORD" : " RECORDS") + " OF " +
         std::string(source);
}

// The search consumes lines up to the first one with data, so call this only when all counted
// records have been read.
void SideFile::refuse_more(std::string_view counted) {
  std::string line;
  if (!next_data_line(line)) return;
  fatal_stop(name_ + ": LINE " + std::to_string(in_.line_number()) + " HOLDS DATA AFTER " +
             std::string(counted) +
             ": A RECORD BEYOND THE COUNT, WHICH NO READ TAKES (RAISE THE COUNT, OR MAKE THE LINE "
             "A COMMENT)\n" +
             in_.detail());
}

void SideFile::note_more(std::string_view counted) {
  std::string line;
  if (!next_data_line(line)) return;
  log_warning(
      " " + name_ + ": LINE " + std::to_string(in_.line_number()) + " HOLDS DATA AFTER " +
      std::string(counted) +
      ", WHICH THIS RUN DOES NOT READ (A FURTHER SERIES OR TABLE THAT THE CONTROL FILE DOES "
      "NOT COUNT, OR A RECORD BEYOND THE COUNT OF THE LAST ONE): " +
      line);
}

// line also receives the blank and comment lines passed over, so its content counts only when the
// result is true.
bool next_data_line(InputFile& in, std::string& line) {
  while (in.next_line(line))
    if (holds_data(line)) return true;
  return false;
}

bool skip_to_data(InputFile& in) {
  std::string line;
  if (!next_data_line(in, line)) return false;
  // The search has already taken the data line; stepping back hands it to the next read.
  in.step_back();
  return true;
}

// The three integers overwrite one another in lead. Their status is not tested here, because
// cell_records checks the whole record once after take.
void SideFile::cell_record_head(ListRead& r, i32 layout) {
  if (layout == 0) return;
  i32 lead = 0;
  r >> lead >> lead >> lead;
}

// Cells run from 2 to LC - 1, so with LC = 102 cell 2 is record 1 of 100 and cell 101 is record
// 100.
std::string SideFile::cell_record_text(i32 layout, i32 l, std::string_view values) const {
  std::string s = "CELL RECORD " + std::to_string(l - 1) + " OF " + std::to_string(LC - 2) +
                  " (L = " + std::to_string(l) + "): ";
  if (layout != 0) s += "3 INTEGERS, THEN ";
  s += values;
  return s;
}

bool is_water_cell(i32 i, i32 j) {
  // The bounds come first because LIJ may be indexed only inside the grid.
  if (i < 1 || i > IC || j < 1 || j > JC) return false;
  return LIJ(i, j) >= 2;
}

i32 water_cell(std::string_view file, i32 n, i32 i, i32 j) {
  if (!is_water_cell(i, j))
    fatal_stop(upper(file) + ": RECORD " + std::to_string(n) + ": I,J = " + std::to_string(i) +
               " " + std::to_string(j) + " IS NOT A WATER CELL");
  return LIJ(i, j);
}

// The kova:: qualifier is needed, since the member of the same name hides the free function.
i32 SideFile::water_cell(i32 n, i32 i, i32 j) const { return kova::water_cell(name_, n, i, j); }

// Only the upper limit is tested: a count equal to limit passes, and so does zero or a negative
// one.
void SideFile::check_count(std::string_view what, i64 n, std::string_view table, i64 limit) const {
  if (n <= limit) return;
  fatal_stop(name_ + ": " + std::string(what) + " = " + std::to_string(n) + " EXCEEDS " +
             std::string(table) + " = " + std::to_string(limit));
}

void SideFile::read_error(std::string_view expected) const {
  std::string m = error_text_ + "\n" + in_.detail();
  if (!expected.empty()) m += "\n EXPECTED: " + std::string(expected);
  m += decimal_comma_line_note(in_.line());
  fatal_stop(m);
}

void SideFile::unexpected_end(std::string_view expected) const {
  // Line number 0 means that no line was ever read, which is reported as an empty file instead of
  // quoting a last line.
  const int n = in_.line_number();
  std::string m = "UNEXPECTED END OF INPUT FILE: " + name_ +
                  (n == 0 ? std::string("\n THE FILE IS EMPTY")
                          : "\n AFTER LINE " + std::to_string(n) + ": " + in_.line());
  if (!expected.empty()) m += "\n EXPECTED: " + std::string(expected);
  fatal_stop(m);
}

}  // namespace kova
