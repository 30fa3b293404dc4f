// Restart files of named fields, for the parts of the model whose state the snapshot does not
// hold. A file is a title line, then for every field a line "NAME KIND COUNT" (KIND R8, R4 or
// I4) and its values at full precision: R8 as 17 significant digits four to a line, R4 as 9
// digits six to a line, I4 ten to a line. Every value reads back to the bits that were
// written, so a run restarted from such a file carries no rounding of its own. The writer
// replaces the file whole in the output folder; the reader takes the fields in the order the
// writer wrote them and stops, naming the file, the field and the line, on a field of another
// name, kind or size, on a value that does not read and on the end of the file.
#pragma once

#include <string>
#include <string_view>

#include "common/common.hpp"

namespace kova::restart {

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
  void field(std::string_view name, f64* p, i64 n) { values(name, {p, n, 1, n}); }
  void field(std::string_view name, f32* p, i64 n) { values(name, {p, n, 1, n}); }
  void field(std::string_view name, i32* p, i64 n) { values(name, {p, n, 1, n}); }
  // The elements of the array in index order, as the writer's array() gives them.
  template <class T, int R>
  void array(std::string_view name, FArray<T, R>& a) {
    values(name, columns(a));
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
  InputFile in_;
  std::string name_;  // upper case, for the messages
  std::string title_;
};

}  // namespace kova::restart
