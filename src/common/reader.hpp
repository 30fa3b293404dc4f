// Input files and the free-format (list-directed) record reader.
//
// A read starts at the beginning of the next line and takes values separated by
// blanks, commas or tabs, continuing onto following lines until every value is
// taken; the rest of its last line is dropped. "/" ends the read and leaves the
// remaining variables unchanged; an empty value between two commas leaves its variable
// unchanged; r*v stands for r copies of v and r* for r empty values. Integers take
// only integer text within the 32-bit range; reals take integers, points and E or D
// exponents (no NaN or infinity, too large is an error); text may stand in quotes
// (a doubled quote inside stands for one), else it ends at a blank, comma or slash;
// logicals begin with T or F after an optional point. A read of no values skips one
// line. At the end of the file the values already read stay and the status is END;
// after an ERROR the next read starts on the line after the bad one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/types.hpp"

namespace kova {

enum class ReadStatus { OK = 0, ERROR = 1, END = -1 };

class ListRead;

// An input file opened read-only, read line by line. One trailing carriage return
// is removed from every line (files made on Windows).
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  // Opens the file at path read-only; false when it cannot be opened. The display
  // name is used in messages (by default the path's file name in upper case).
  bool open(const std::string& path, std::string_view display_name = {});
  // Finds a project input file ignoring letter case and opens it; a missing file
  // stops the run with "INPUT FILE NOT FOUND: <NAME>".
  void open_input(std::string_view name);
  void close();
  bool is_open() const { return f_ != nullptr; }

  // The next line, without its line end; false at the end of the file.
  bool next_line(std::string& line);
  // Steps back over the line last read so that the next read takes it again.
  // Only one line can be stepped back.
  void step_back();
  void rewind();
  bool at_end();

  int line_number() const { return line_no_; }       // of the last line read; 0 before any
  const std::string& line() const { return line_; }  // the text of the last line read
  const std::string& name() const { return name_; }
  // One line naming the place of the last line read, for error messages:
  // " LINE <n> OF <NAME>: <text>".
  std::string detail() const;

  // Begins one free-format read (one record).
  ListRead read();

  // What the rows read last belong to, when they are the rows of a table of a counted length
  // ("THE 3 ROWS OF CARD C19"), for the card finder: a line of data that stands between them
  // and the next card's label is a row beyond the count. Empty when the last read was no such
  // row; the finder clears it.
  void set_rows_end(std::string what) { rows_end_ = std::move(what); }
  const std::string& rows_end() const { return rows_end_; }

 private:
  friend class ListRead;
  // Makes the next line the current one (line_); false at the end of the file.
  bool fetch();
  // Refills the read buffer; false at the end of the file.
  bool fill();

  std::FILE* f_ = nullptr;
  std::string name_;
  std::string line_;      // the last line read
  std::string rows_end_;  // the counted rows read last (see rows_end)
  std::string scratch_;   // the line being assembled
  int line_no_ = 0;
  bool have_line_ = false;     // the last fetch delivered a line
  bool stepped_back_ = false;  // the next fetch delivers line_ again
  std::string buf_;            // read buffer, and the part of it not yet taken
  std::size_t bpos_ = 0;
  std::size_t blen_ = 0;
};

// One free-format read: values are taken with >> in order; status() ends the read
// (dropping the rest of its last line) and tells how it went. The destructor ends the
// read too when status() was not called.
class ListRead {
 public:
  explicit ListRead(InputFile& f) : f_(&f) {}
  ListRead(const ListRead&) = delete;
  ListRead& operator=(const ListRead&) = delete;
  ListRead(ListRead&& o) noexcept;
  ~ListRead() { finish(); }

  ListRead& operator>>(i32& v);
  ListRead& operator>>(f32& v);
  ListRead& operator>>(f64& v);
  ListRead& operator>>(b32& v);
  ListRead& operator>>(b8& v);
  ListRead& operator>>(std::string& v);  // text of any length
  template <int N>
  ListRead& operator>>(Text<N>& v) {
    std::string s;
    bool got = take_text(s);
    if (got) v.assign(s);
    return *this;
  }
  // n values into p[0..n-1].
  template <class T>
  ListRead& items(T* p, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) *this >> p[k];
    return *this;
  }
  // Takes one value and throws it away (leading numbers a reader does not keep).
  ListRead& skip(int n = 1);

  ReadStatus status() {
    finish();
    return status_;
  }
  bool ok() { return status() == ReadStatus::OK; }

  // Values given to variables so far (empty values and values skipped are not counted),
  // so that a strict reader can tell a slash or an empty value from a full record.
  int taken() const { return taken_; }
  // Values asked of the read so far, taken, empty or skipped alike: the count of values the
  // record's layout gives it, for the stop of a record that holds more.
  int asked() const { return asked_; }
  // After status(): what the read left of its last line, from the first character after
  // the last value taken (separators at its start removed), with repeat copies not handed
  // out written before it as "r*v"; empty when nothing but blanks and commas is left.
  std::string left_over() const;
  // The text of the value just taken into a number, valid until the next value is taken (empty
  // before any): a strict reader checks that a number has the digits its writer gives it, so a
  // number cut short is not read as another value.
  std::string_view last_text() const { return last_; }
  // Where the value just taken stands on its line (the first character of its text, or of its
  // r*v), counted from 0: messages name the value a fault lies in.
  std::size_t last_column() const { return last_col_; }
  // After status(): how many values the rest of the read's last line still holds, counted from
  // its start up to the first text that is no number (a note) or a slash; copies of an r*v not
  // handed out count too. A record that holds more values than its reader takes has them here:
  // the read itself drops them.
  int values_left() const;
  // After status(): for a record whose reader took `taken` values, the stop text of the values
  // its last line still holds ("THE RECORD HOLDS n VALUES, ..."), naming a comma between digits
  // as a decimal comma; empty when the line holds no more.
  std::string values_left_note(std::size_t taken) const;
  // After status(): for a read of the leading values of a record (the rest of its line left to
  // other readers), the stop text of a comma between digits among the values taken on its last
  // line ("1,5" taken as 1 and 5); empty when there is none.
  std::string taken_comma_note() const;

 private:
  enum class Item { Value, Null, Done };
  // The next value as text (tok, valid until the next call). Null: an empty value,
  // the variable keeps its value. Done: the read has ended (slash, error or end of
  // file).
  Item next_item(std::string_view& tok, bool& quoted);
  // Reads quoted text starting at the opening quote; may continue onto later lines.
  bool scan_quoted(std::string& out);
  bool take_text(std::string& s);
  void fail();
  void finish();

  InputFile* f_;
  ReadStatus status_ = ReadStatus::OK;
  bool started_ = false;  // a line has been taken
  bool ended_ = false;    // slash, error or end of file seen
  bool finished_ = false;
  bool need_sep_ = false;  // a value was taken and its comma, if any, not yet passed
  int taken_ = 0;          // values given to variables
  int asked_ = 0;          // values asked of the read
  std::size_t pos_ = 0;    // scan position in the current line
  int repeat_left_ = 0;    // copies of a r*v value still to hand out
  bool repeat_null_ = false;
  bool repeat_quoted_ = false;
  std::string repeat_tok_;
  std::string text_;            // quoted text with its doubled quotes undone
  std::string_view last_;       // the text of the last number taken
  std::size_t last_col_ = 0;    // where the last value taken stands on its line
  std::size_t repeat_col_ = 0;  // where the r*v being handed out stands
};

// The place after a comma in line where two values meet that look like one number written with a
// decimal comma ("1,5": digits, a comma, a digit, with no blank between), searched from column
// from on; npos when there is none. The comma separates values, so "1,5" reads as 1 and 5.
std::size_t decimal_comma(std::string_view line, std::size_t from = 0);

// True when a line of an input file holds data: past its blanks and tabs it begins a number (a
// digit, or a sign or point before one). Blank lines, comment lines ("C ...", "* ...",
// "# ...") and captions hold none.
bool holds_data(std::string_view line);

}  // namespace kova
