// Restart files of named fields, for the parts of the model whose state the snapshot does not
// hold. A file is a title line, then for every field a line "NAME KIND COUNT" (KIND R8, R4 or
// I4) and its values at full precision: R8 as 17 significant digits four to a line, R4 as 9
// digits six to a line, I4 ten to a line. Every value reads back to the bits that were
// written, so a run restarted from such a file carries no rounding of its own. The writer
// replaces the file whole in the output folder; the reader takes the fields in the order the
// writer wrote them and stops, naming the file, the field and the line, on a field of another
// name, kind or size, on a value that does not read and on the end of the file. A field may
// carry the limits of its values (an index, a count, a mass): a value outside them, or a real
// that is not a finite number, stops the run naming the file, the field, the element and its
// cell, and the values allowed.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "common/common.hpp"

namespace kova::restart {

// The form in which the writer of a restart file puts a real: the digits after its point and
// whether an exponent follows ("(13E17.8)": 8 and one, "(12F7.3)": 3 and none). A number of
// another form was not written by a run: cut short where the file ends or was edited, it would
// read as another value.
struct Form {
  int decimals;
  bool exponent;
  const char* name;  // the edit descriptor, for the messages
};
inline constexpr Form kE17_8{8, true, "E17.8"};
inline constexpr Form kR8Form{16, true, "E26.16E3"};
inline constexpr Form kR4Form{8, true, "E17.8E3"};

// True when text is a number of the form: an optional sign, digits, the point, exactly the
// decimals and, with an exponent, E or D with a signed power of two or three digits, or a
// sign and a power of three digits (as a field writes a power above 99).
bool has_form(std::string_view text, const Form& form);
// The words of a stop for a number text not of the form.
std::string form_text(std::string_view text, const Form& form);

// Where take_reals found the first number not of its form: its place in the record (from 0)
// and its text; at < 0 when every number taken has the form.
struct FormFault {
  i64 at = -1;
  std::string text;
};
// n reals into p through the read r, each checked for the form. A value that does not read
// ends the read as ever; the caller checks its status.
template <class T>
FormFault take_reals(ListRead& r, T* p, i64 n, const Form& form) {
  FormFault f;
  for (i64 k = 0; k < n; ++k) {
    const int before = r.taken();
    r >> p[k];
    if (f.at < 0 && r.taken() > before && !has_form(r.last_text(), form)) {
      f.at = k;
      f.text = std::string(r.last_text());
    }
  }
  return f;
}

// The forms of a file whose writer once gave its reals with fewer digits: the form it gives now
// and the older one, both read back. A file holds one of them throughout, as one writer wrote it:
// its first real says which, and a real of the other form in it was cut short or edited.
class FileForms {
 public:
  constexpr FileForms(const Form& now, const Form& older) : now_(&now), older_(&older) {}
  // As take_reals, each real held to the file's form.
  template <class T>
  FormFault take_reals(ListRead& r, T* p, i64 n) {
    FormFault f;
    for (i64 k = 0; k < n; ++k) {
      const int before = r.taken();
      r >> p[k];
      if (f.at >= 0 || r.taken() <= before) continue;
      const std::string_view t = r.last_text();
      if (file_ == nullptr)
        file_ = has_form(t, *now_) ? now_ : has_form(t, *older_) ? older_ : nullptr;
      if (file_ == nullptr || !has_form(t, *file_)) {
        f.at = k;
        f.text = std::string(t);
      }
    }
    return f;
  }
  // The form of the file's reals: the one its first real has, the writer's own before that.
  const Form& form() const { return file_ != nullptr ? *file_ : *now_; }

 private:
  const Form* now_;
  const Form* older_;
  const Form* file_ = nullptr;
};

// The values a restart value may hold: lo to hi, integers and reals alike; a real must also be
// a finite number. A whole range of an i32 is no limit.
struct Limits {
  f64 lo = -std::numeric_limits<f64>::infinity();
  f64 hi = std::numeric_limits<f64>::infinity();
  bool above = false;  // lo itself is not allowed: the values lie above it
};
// Any finite real (the check every real of a named-field file gets).
inline constexpr Limits kFinite{};
// Masses, thicknesses, densities, rates, sums of squares: 0 or more.
inline constexpr Limits kNonNegative{0.0, std::numeric_limits<f64>::infinity()};
// Fractions and porosities.
inline constexpr Limits kFraction{0.0, 1.0};
// Switches.
inline constexpr Limits kSwitch{0.0, 1.0};
// Length scales a division takes: above 0.
inline constexpr Limits kPositive{0.0, std::numeric_limits<f64>::infinity(), true};
// Counts of calls or steps that go on from the file: 0 or more and far from the end of the
// 32-bit range, so that the steps of a run cannot carry them over it.
inline constexpr Limits kCount{0.0, 1.0e9};
// The step of something past (the last outflow of a boundary cell) kept relative to the step
// count of the writer: 0 or less, and far from the end of the 32-bit range.
inline constexpr Limits kStep{-1.0e9, 0.0};

// The number as a message gives it ("99", "-1.5", "NaN") and the limits ("FROM 1 TO 5", "0 OR
// MORE", "ABOVE 0", "ANY FINITE NUMBER").
std::string number_text(f64 v);
std::string limits_text(const Limits& lim);
// True when v is a finite number within lim.
bool within(f64 v, const Limits& lim);

// The restart files a run has read, for the stops of its first steps: a stop within
// kRestartSteps steps of the restart that names none of them adds a line naming them, since a
// value a reader let through (one a run of another set-up could write) may have led to it.
// The readers call
// restart_file_read with the name they read (upper case); new_run() forgets them.
void restart_file_read(std::string_view name);
inline constexpr i32 kRestartSteps = 100;

// Stops the run unless v lies within lim: "<FILE>: <FIELD> = <v> <place>, OUTSIDE ...". place
// names where the value stands ("OF CELL L = 5 (I,J = 3 4)", "AT KBT(5)"), or is empty.
void check_value(std::string_view file, std::string_view field, const std::string& place, f64 v,
                 const Limits& lim);
// The same for a value of a cell: place then names the cell as cell_text does.
void check_cell_value(std::string_view file, std::string_view field, i32 l, f64 v,
                      const Limits& lim);

// The values of a field in file order: cols columns of rows contiguous values, the columns
// stride values apart. The columns of a cell array lie farther apart than they are long (its
// first dimension is padded), so a whole array is no single run of values.
template <class T>
struct Columns {
  T* p;
  i64 rows;
  i64 cols;
  i64 stride;
  i64 count() const { return rows * cols; }
};

// The index bounds of an array, to name an element and its cell in a stop.
struct Shape {
  int rank = 0;
  i64 lb[7] = {};
  i64 extent[7] = {};
};
template <class T, int R>
Shape shape(const FArray<T, R>& a) {
  Shape s;
  s.rank = R;
  for (int d = 1; d <= R; ++d) {
    s.lb[d - 1] = a.lbound(d);
    s.extent[d - 1] = a.extent(d);
  }
  return s;
}

// The columns of the first index of an array: every element it indexes, none of its padding.
template <class T, int R>
Columns<const T> columns(const FArray<T, R>& a) {
  const auto c = a.columns();
  return {a.data(), c.rows, c.cols, c.step};
}
template <class T, int R>
Columns<T> columns(FArray<T, R>& a) {
  const auto c = a.columns();
  return {a.data(), c.rows, c.cols, c.step};
}

class FieldsOut {
 public:
  // Opens #output/<name> (replaced whole on commit) and writes the title line.
  FieldsOut(std::string_view name, std::string_view title);
  void field(std::string_view name, const f64* p, i64 n) { values(name, {p, n, 1, n}); }
  void field(std::string_view name, const f32* p, i64 n) { values(name, {p, n, 1, n}); }
  void field(std::string_view name, const i32* p, i64 n) { values(name, {p, n, 1, n}); }
  // The elements of the array in index order, as many as it indexes.
  template <class T, int R>
  void array(std::string_view name, const FArray<T, R>& a) {
    values(name, columns(a));
  }
  // The limits are the reader's; the writer writes what the model holds.
  template <class T, int R>
  void array(std::string_view name, const FArray<T, R>& a, const Limits&) {
    values(name, columns(a));
  }
  template <class T>
  void field(std::string_view name, const T* p, i64 n, const Limits&) {
    field(name, p, n);
  }
  void commit() { f_.commit(); }

 private:
  void values(std::string_view name, Columns<const f64> c);
  void values(std::string_view name, Columns<const f32> c);
  void values(std::string_view name, Columns<const i32> c);
  ReplaceFile f_;
};

class FieldsIn {
 public:
  // Finds the project file ignoring letter case and opens it read-only; false when there is
  // none (nothing is created). A file that is there but has no title line stops the run.
  bool open(std::string_view name);
  // The title line of the file.
  const std::string& title() const { return title_; }
  // Stops the run unless the title line is the one the writer of this file puts there.
  void expect_title(std::string_view title) const;
  // n values into p; every real must be a finite number.
  void field(std::string_view name, f64* p, i64 n) { field(name, p, n, kFinite); }
  void field(std::string_view name, f32* p, i64 n) { field(name, p, n, kFinite); }
  void field(std::string_view name, i32* p, i64 n) { field(name, p, n, kFinite); }
  // The elements of the array in index order, as the writer's array() gives them. Every real
  // must be a finite number.
  template <class T, int R>
  void array(std::string_view name, FArray<T, R>& a) {
    array(name, a, kFinite);
  }
  // The same, each element within lim. In an array of cells the elements of the cells 2 to LA
  // are held to lim; those of the dummy cells and of the cells beyond LA, which keep their
  // start value, may also be 0.
  template <class T, int R>
  void array(std::string_view name, FArray<T, R>& a, const Limits& lim) {
    values(name, columns(a));
    const Shape s = shape(a);
    check(name, columns(static_cast<const FArray<T, R>&>(a)), &s, lim);
  }
  template <class T>
  void field(std::string_view name, T* p, i64 n, const Limits& lim) {
    values(name, Columns<T>{p, n, 1, n});
    check(name, Columns<const T>{p, n, 1, n}, nullptr, lim);
  }
  // After the last field: anything but blank lines stops the run.
  void expect_end();
  [[noreturn]] void stop(const std::string& what) const;

 private:
  void values(std::string_view name, Columns<f64> c);
  void values(std::string_view name, Columns<f32> c);
  void values(std::string_view name, Columns<i32> c);
  template <class T>
  void read_field(std::string_view name, const char* kind, Columns<T> c);
  template <class T>
  void check(std::string_view name, Columns<const T> c, const Shape* s, const Limits& lim) const;
  InputFile in_;
  std::string name_;  // upper case, for the messages
  std::string title_;
};

}  // namespace kova::restart
