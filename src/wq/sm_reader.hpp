// The input files of the diagenesis and RPEM models as their readers see them: records that
// stop the run naming the file, the card and the line, free-format lists into a set of
// variables, fixed-width fields, and the mode of a file whose comment lines begin with "#".
#pragma once

#include <initializer_list>
#include <string>
#include <variant>

#include "common/common.hpp"

namespace kova {

class SmFile {
 public:
  // A value a list read fills: a 32-bit integer or float.
  using Ref = std::variant<i32*, f32*>;

  explicit SmFile(std::string_view name) : name_(upper(name)) {}
  // Opens the project file read-only; a missing file stops the run naming it.
  void open() { in.open_input(name_); }
  void close() { in.close(); }
  void set_card(std::string card) { card_ = std::move(card); }
  const std::string& name() const { return name_; }

  std::string where() const {
    std::string w = card_.empty() ? "\n IN FILE " + name_ : "\n ON CARD " + card_ + " OF " + name_;
    return in.line_number() > 0 ? w + "\n" + in.detail() : w;
  }
  [[noreturn]] void stop(const std::string& what) const { fatal_stop(what + where()); }

  // Ends a record: the end of the file and a value that does not read stop the run, and so do
  // values left after those asked of the read where the records are read whole (see read).
  void check(ListRead& r) const {
    const ReadStatus s = r.status();
    if (s == ReadStatus::END) stop("UNEXPECTED END OF FILE");
    if (s == ReadStatus::ERROR) stop("READ ERROR");
    refuse_values_left(r, static_cast<std::size_t>(r.asked()));
  }
  // One free-format record into the variables, in order. In a control file (whole_records) a
  // record with more values than it takes stops the run, as in the water-quality control file.
  void read(std::initializer_list<Ref> refs) {
    ListRead r = in.read();
    take(r, refs);
    check(r);
    refuse_values_left(r, refs.size());
  }
  // As read, but false when the file ends before the first value.
  bool read_or_end(std::initializer_list<Ref> refs) {
    ListRead r = in.read();
    take(r, refs);
    const ReadStatus s = r.status();
    if (s == ReadStatus::END && r.taken() == 0) return false;
    if (s != ReadStatus::OK) check(r);
    refuse_values_left(r, refs.size());
    return true;
  }
  // A table whose records hold columns the reader leaves still refuses a comma between digits
  // among the values it takes (a decimal comma, which splits one number in two).
  void refuse_values_left(const ListRead& r, std::size_t taken) const {
    if (!whole_records) {
      if (const std::string note = r.taken_comma_note(); !note.empty()) stop(note);
      return;
    }
    if (const std::string note = r.values_left_note(taken); !note.empty()) stop(note);
  }
  // n floats into p[0..n-1] as one record.
  void read_n(f32* p, int n) {
    ListRead r = in.read();
    r.items(p, n);
    check(r);
    refuse_values_left(r, static_cast<std::size_t>(n));
  }

  std::string next_line() {
    std::string s;
    if (!in.next_line(s)) stop("UNEXPECTED END OF FILE");
    return s;
  }
  void skip(int n = 1) {
    for (int k = 0; k < n; ++k) next_line();
  }

  // Field k (from 0) of width w of the line, blanks ignored, as an integer (blank is 0).
  i32 int_field(const std::string& line, int k, int w) const;
  // Columns [k w, (k+1) w) as a real with d implied decimals when written without a point.
  f32 real_field(const std::string& line, int k, int w, int d) const;

  InputFile in;
  bool comment_mode = false;
  // The file's records are read whole: a control file of cards, not a table whose records
  // hold columns the reader leaves.
  bool whole_records = false;

  // Sets the mode from the first character of the file ("#": comment lines) and, in comment
  // mode, skips the comment lines at the start.
  void detect_mode() {
    std::string first;
    if (in.next_line(first)) in.step_back();
    comment_mode = !first.empty() && first[0] == '#';
    if (comment_mode) SKIPCOMM(in, '#');
  }
  // A comment point: the comment lines in comment mode, nothing in plain mode.
  void c_point() {
    if (comment_mode) SKIPCOMM(in, '#');
  }
  // A skip point: the comment lines in comment mode, one line in plain mode.
  void s_point() {
    if (comment_mode)
      SKIPCOMM(in, '#');
    else
      skip();
  }

 private:
  static void take(ListRead& r, std::initializer_list<Ref> refs) {
    for (const Ref& v : refs) std::visit([&r](auto* p) { r >> *p; }, v);
  }
  std::string name_;
  std::string card_;
};

}  // namespace kova
