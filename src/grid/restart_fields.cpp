// Restart files of named fields: the full-precision writer and the strict reader.
#include "grid/restart_fields.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

namespace kova::restart {
namespace {

std::string head(std::string_view name, const char* kind, i64 n) {
  return std::string(name) + " " + kind + " " + std::to_string(n);
}

// One record of all the values, column after column.
template <class T>
void write_values(ReplaceFile& f, const char* format, Columns<const T> c) {
  if (c.count() <= 0) return;
  Fmt r(format);
  for (i64 j = 0; j < c.cols; ++j) r.items(c.p + j * c.stride, c.rows);
  f.write(r);
}

}  // namespace

FieldsOut::FieldsOut(std::string_view name, std::string_view title) : f_(out_path(name)) {
  f_.line(title);
}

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
  if (!in_.next_line(title_)) stop("THE FILE IS EMPTY: IT HAS NO TITLE LINE");
  return true;
}

void FieldsIn::expect_title(std::string_view title) const {
  if (title_ != title) stop("THE FIRST LINE IS NOT \"" + std::string(title) + "\"");
}

void FieldsIn::stop(const std::string& what) const {
  std::string s = name_ + ": " + what;
  if (in_.line_number() > 0) s += "\n" + in_.detail();
  fatal_stop(s);
}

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
  i64 got_n = -1;
  s >> got_name >> got_kind >> got_n;
  if (got_name != name || got_kind != kind || got_n != n)
    stop("EXPECTED THE FIELD \"" + want + "\": THE FILE WAS WRITTEN BY A RUN OF ANOTHER SET-UP");
  if (n <= 0) return;
  ListRead r = in_.read();
  for (i64 j = 0; j < c.cols; ++j) r.items(c.p + j * c.stride, c.rows);
  const ReadStatus st = r.status();
  if (st == ReadStatus::END)
    stop("THE FILE ENDS WITHIN THE " + std::to_string(n) + " VALUES OF " + std::string(name));
  if (st == ReadStatus::ERROR || r.taken() != n)
    stop("READ ERROR IN THE " + std::to_string(n) + " VALUES OF " + std::string(name));
  if (!r.left_over().empty())
    stop("VALUES LEFT OVER AFTER THE " + std::to_string(n) + " VALUES OF " + std::string(name));
}

void FieldsIn::values(std::string_view name, Columns<f64> c) { read_field(name, "R8", c); }
void FieldsIn::values(std::string_view name, Columns<f32> c) { read_field(name, "R4", c); }
void FieldsIn::values(std::string_view name, Columns<i32> c) { read_field(name, "I4", c); }

void FieldsIn::expect_end() {
  std::string line;
  while (in_.next_line(line))
    if (line.find_first_not_of(" \t") != std::string::npos)
      stop("TEXT AFTER THE LAST FIELD: THE FILE WAS WRITTEN BY A RUN OF ANOTHER SET-UP");
  in_.close();
}

}  // namespace kova::restart
