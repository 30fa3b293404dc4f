// Restart files of named fields: the full-precision writer and the strict reader.
#include "grid/restart_fields.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

#include "common/stop_context.hpp"
#include "grid/restart_io.hpp"
#include "state/run_work.hpp"
#include "state/state.hpp"

namespace kova::restart {
namespace {

// Both the writer and the reader build the field line here, for example "QQ R8 12", so the text
// the reader asks for in its stops is the text the writer puts in the file.
std::string head(std::string_view name, const char* kind, i64 n) {
  return std::string(name) + " " + kind + " " + std::to_string(n);
}

// One record of all the values, column after column.
template <class T>
void write_values(ReplaceFile& f, const char* format, Columns<const T> c) {
  // An empty field is its field line alone. read_field returns at the same point for a count of 0,
  // so writer and reader stay in step.
  if (c.count() <= 0) return;
  Fmt r(format);
  // The columns are added one by one because stride may be larger than rows; one run over the
  // whole array would write the padding as values.
  for (i64 j = 0; j < c.cols; ++j) r.items(c.p + j * c.stride, c.rows);
  f.write(r);
}

}  // namespace

// Walks the text once, left to right, and accepts it only if nothing is left at the end. With
// kE17_8, "1.23456789E+05" and "1.23456789+105" pass, while "1.2345E+05" fails on its 4 decimals
// and "1.23456789+05" fails because a power without a letter needs three digits.
bool has_form(std::string_view t, const Form& form) {
  const auto digit = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  while (digit(i)) ++i;
  if (i >= t.size() || t[i] != '.') return false;
  ++i;
  const std::size_t point = i;
  while (digit(i)) ++i;
  // The exact count is what catches a number cut off within its decimals, which would still read
  // as a valid but different value.
  if (static_cast<int>(i - point) != form.decimals) return false;
  if (!form.exponent) return i == t.size();
  const bool letter = i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd');
  if (letter) ++i;
  if (i >= t.size() || (t[i] != '+' && t[i] != '-')) return false;
  ++i;
  const std::size_t power = i;
  while (digit(i)) ++i;
  const std::size_t n = i - power;
  return i == t.size() && (n == 3 || (letter && n == 2));
}

std::string form_text(std::string_view text, const Form& form) {
  return "THE NUMBER \"" + std::string(text) + "\" IS NOT OF THE FORM " + form.name +
         " THE WRITER GIVES IT (" + std::to_string(form.decimals) + " DECIMALS" +
         (form.exponent ? " AND AN EXPONENT" : "") +
         "): IT WAS CUT SHORT, OR THE FILE WAS NOT WRITTEN BY A RUN";
}

// NaN and the infinities are answered first, since the cast to i64 further down is defined only
// for values that fit. Whole numbers below 1.0e15 print without a point, and the rest with up to 9
// significant digits.
std::string number_text(f64 v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Infinity" : "-Infinity";
  if (v == std::floor(v) && std::fabs(v) < 1.0e15) return std::to_string(static_cast<i64>(v));
  std::ostringstream s;
  s.precision(9);
  s << v;
  return s.str();
}

std::string limits_text(const Limits& lim) {
  const bool low = std::isfinite(lim.lo), high = std::isfinite(lim.hi);
  // An excluded lower limit is worded before the other cases: kPositive gives "ABOVE 0", where the
  // plain case would say "0 OR MORE".
  if (lim.above)
    return "ABOVE " + number_text(lim.lo) + (high ? " UP TO " + number_text(lim.hi) : "");
  if (low && high) return "FROM " + number_text(lim.lo) + " TO " + number_text(lim.hi);
  if (low) return number_text(lim.lo) + " OR MORE";
  if (high) return number_text(lim.hi) + " OR LESS";
  return "ANY FINITE NUMBER";
}

// A NaN fails the comparisons by itself. The isfinite test is there for an infinity, which would
// otherwise pass against an infinite limit.
bool within(f64 v, const Limits& lim) {
  return (lim.above ? v > lim.lo : v >= lim.lo) && v <= lim.hi && std::isfinite(v);
}

namespace {

// The names of the restart files this run has read, in the order read.
struct FilesRead {
  std::vector<std::string> names;
};
state::RunWork<FilesRead> files_read{"RESTART_FILES_READ"};

// The line a stop of the first steps after a restart adds, unless the stop names a restart
// file itself (a reader's refusal).
std::string restart_stop_note(std::string_view message) {
  const std::vector<std::string>& names = files_read->names;
  // Adds nothing when no restart file was read, before the first step, or after step
  // kRestartSteps.
  if (names.empty() || N < 1 || N > kRestartSteps) return {};
  for (const std::string& name : names)
    if (message.find(name) != std::string_view::npos) return {};
  std::string list;
  // Joins the names as "A", "A AND B" or "A, B AND C".
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " AND " : ", ") + names[i];
  return " THIS RUN RESTARTED " + std::to_string(N) + " STEP" + (N == 1 ? "" : "S") + " AGO FROM " +
         list +
         ": A VALUE THERE THAT THEIR READERS ALLOW, BUT FROM WHICH THIS SET-UP CANNOT RUN, MAY "
         "HAVE LED TO THIS STOP";
}

// The cell dimension of an array: one that runs over the cells 1 (or 0) to LC or LCDIM.
int cell_dimension(const Shape& s) {
  // Returns the first dimension whose bounds fit, counted from 0, or -1 when none does; check then
  // holds every element to the limits with no exception for dummy cells.
  for (int d = 0; d < s.rank; ++d) {
    const i64 ub = s.lb[d] + s.extent[d] - 1;
    if (s.lb[d] >= 0 && s.lb[d] <= 1 && (ub == LC || ub == LCDIM)) return d;
  }
  return -1;
}

}  // namespace

void restart_file_read(std::string_view name) {
  std::vector<std::string>& names = files_read->names;
  // A name is kept once, however often its file is read, so the note does not repeat it.
  if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  set_stop_context(restart_stop_note);
}

void check_value(std::string_view file, std::string_view field, const std::string& place, f64 v,
                 const Limits& lim) {
  if (within(v, lim)) return;
  std::string m = std::string(file) + ": " + std::string(field) + " = " + number_text(v);
  if (!place.empty()) m += " " + place;
  m += ": ALLOWED IS " + limits_text(lim) +
       ". THE FILE IS DAMAGED OR WAS NOT WRITTEN BY A RUN OF THIS SET-UP";
  fatal_stop(m);
}

void check_cell_value(std::string_view file, std::string_view field, i32 l, f64 v,
                      const Limits& lim) {
  // The limits are tested here first so that the text for the cell is built only for a value that
  // is about to stop the run.
  if (!within(v, lim)) check_value(file, field, "OF " + cell_text(l), v, lim);
}

// Goes through the values in file order and stops at the first one outside lim. It runs after the
// values have been stored, so the array already holds the file's numbers when a stop comes.
template <class T>
void FieldsIn::check(std::string_view name, Columns<const T> c, const Shape* s,
                     const Limits& lim) const {
  const int cd = s != nullptr ? cell_dimension(*s) : -1;
  for (i64 j = 0; j < c.cols; ++j)
    for (i64 i = 0; i < c.rows; ++i) {
      const f64 v = static_cast<f64>(c.p[j * c.stride + i]);
      if (within(v, lim)) continue;
      // The indices of the element: the first from its row, the others from its column.
      i64 idx[7] = {};
      if (s != nullptr) {
        // Turns row i and column j back into array indices, the second index running fastest over
        // the columns. With lower bounds of 1 and extents 10, 3, 2, column j = 4 gives a second
        // index of 1 + 4 % 3 = 2 and a third of 1 + 1 % 2 = 2.
        idx[0] = s->lb[0] + i;
        i64 rest = j;
        for (int d = 1; d < s->rank; ++d) {
          idx[d] = s->lb[d] + rest % s->extent[d];
          rest /= s->extent[d];
        }
      } else {
        idx[0] = 1 + i;
      }
      const bool water = cd >= 0 && idx[cd] >= 2 && idx[cd] <= LA;
      // This exception matters for limits that exclude 0, such as kPositive. Any other value in a
      // dummy cell is still held to lim.
      if (cd >= 0 && !water && v == 0.0) continue;
      const int rank = s != nullptr ? s->rank : 1;
      std::string field(name);
      // A single value without a shape keeps its bare name; longer lists get an index counted from
      // 1.
      if (s != nullptr || c.count() > 1) {
        field += "(";
        for (int d = 0; d < rank; ++d) field += (d > 0 ? "," : "") + std::to_string(idx[d]);
        field += ")";
      }
      std::string place;
      if (water)
        place = "OF " + cell_text(static_cast<i32>(idx[cd]));
      else if (cd >= 0)
        place = "OF A DUMMY CELL, WHICH HOLDS 0 OR A VALUE " + limits_text(lim);
      check_value(name_, field, place, v, lim);
    }
}

// The templates array and field in the header call check from other source files, while its body
// is here, so each element type they use must be instantiated or the program does not link.
template void FieldsIn::check(std::string_view, Columns<const f64>, const Shape*,
                              const Limits&) const;
template void FieldsIn::check(std::string_view, Columns<const f32>, const Shape*,
                              const Limits&) const;
template void FieldsIn::check(std::string_view, Columns<const i32>, const Shape*,
                              const Limits&) const;

FieldsOut::FieldsOut(std::string_view name, std::string_view title) : f_(out_path(name)) {
  f_.line(title);
}

// The edit descriptors must agree with kR8Form and kR4Form: a changed number of decimals here
// would make read_field refuse the file.
void FieldsOut::values(std::string_view name, Columns<const f64> c) {
  f_.line(head(name, "R8", c.count()));
  write_values(f_, "(1P,4E26.16E3)", c);
}

void FieldsOut::values(std::string_view name, Columns<const f32> c) {
  f_.line(head(name, "R4", c.count()));
  write_values(f_, "(1P,6E17.8E3)", c);
}

void FieldsOut::values(std::string_view name, Columns<const i32> c) {
  f_.line(head(name, "I4", c.count()));
  write_values(f_, "(10I12)", c);
}

bool FieldsIn::open(std::string_view name) {
  const std::optional<std::string> path = find_input(name);
  if (!path) return false;
  name_ = upper(name);
  if (!in_.open(*path, name_))
    fatal_stop("CANNOT OPEN INPUT FILE: " + name_ + " (" + std::strerror(errno) + ")");
  // Registered before the title is read, so the file counts as read from the moment it is open.
  restart_file_read(name_);
  if (!in_.next_line(title_)) stop("THE FILE IS EMPTY: IT HAS NO TITLE LINE");
  return true;
}

void FieldsIn::expect_title(std::string_view title) const {
  if (title_ != title) stop("THE FIRST LINE IS NOT \"" + std::string(title) + "\"");
}

void FieldsIn::stop(const std::string& what) const {
  std::string s = name_ + ": " + what;
  // The line detail is added only once a line has been read.
  if (in_.line_number() > 0) s += "\n" + in_.detail();
  fatal_stop(s);
}

// Reads one field: its line must match name, kind and count before a value is taken, so a field of
// another size never reaches the array.
template <class T>
void FieldsIn::read_field(std::string_view name, const char* kind, Columns<T> c) {
  const i64 n = c.count();
  const std::string want = head(name, kind, n);
  std::string line;
  do {
    if (!in_.next_line(line))
      stop("THE FILE ENDS BEFORE THE FIELD " + std::string(name) + " (EXPECTED \"" + want + "\")");
  } while (line.find_first_not_of(" \t") == std::string::npos);
  std::istringstream s(line);
  std::string got_name, got_kind;
  // A line that ends before its count leaves -1 here, which matches no field, not even an empty
  // one.
  i64 got_n = -1;
  // Extraction splits at blanks, so a field name must be a single word to match.
  s >> got_name >> got_kind >> got_n;
  if (got_name != name || got_kind != kind || got_n != n)
    stop("EXPECTED THE FIELD \"" + want + "\": THE FILE WAS WRITTEN BY A RUN OF ANOTHER SET-UP");
  if (n <= 0) return;
  ListRead r = in_.read();
  // A fault of form is kept, not reported at once, so that a file that ends early or does not read
  // gets that message first.
  FormFault bad;
  for (i64 j = 0; j < c.cols; ++j) {
    if constexpr (std::is_same_v<T, i32>) {
      r.items(c.p + j * c.stride, c.rows);
    } else {
      const FormFault f =
          take_reals(r, c.p + j * c.stride, c.rows, sizeof(T) == 8 ? kR8Form : kR4Form);
      // Only the first fault is kept, with its place counted over the whole field: with 10 rows,
      // place 3 of column 2 is 23, reported as value 24.
      if (bad.at < 0 && f.at >= 0) bad = {j * c.rows + f.at, f.text};
    }
  }
  const ReadStatus st = r.status();
  if (st == ReadStatus::END)
    stop("THE FILE ENDS WITHIN THE " + std::to_string(n) + " VALUES OF " + std::string(name));
  // The count is compared as well as the status, so a read that took fewer values than the field
  // holds also stops.
  if (st == ReadStatus::ERROR || r.taken() != n)
    stop("READ ERROR IN THE " + std::to_string(n) + " VALUES OF " + std::string(name));
  if (!r.left_over().empty())
    stop("VALUES LEFT OVER AFTER THE " + std::to_string(n) + " VALUES OF " + std::string(name));
  if (bad.at >= 0)
    stop("VALUE " + std::to_string(bad.at + 1) + " OF THE " + std::to_string(n) + " VALUES OF " +
         std::string(name) + ": " + form_text(bad.text, sizeof(T) == 8 ? kR8Form : kR4Form));
}

void FieldsIn::values(std::string_view name, Columns<f64> c) { read_field(name, "R8", c); }
void FieldsIn::values(std::string_view name, Columns<f32> c) { read_field(name, "R4", c); }
void FieldsIn::values(std::string_view name, Columns<i32> c) { read_field(name, "I4", c); }

// To be called after the last field, since it reads on to the end of the file before closing it.
void FieldsIn::expect_end() {
  std::string line;
  while (in_.next_line(line))
    if (line.find_first_not_of(" \t") != std::string::npos)
      stop("TEXT AFTER THE LAST FIELD: THE FILE WAS WRITTEN BY A RUN OF ANOTHER SET-UP");
  in_.close();
}

}  // namespace kova::restart
