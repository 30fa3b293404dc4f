// Fixed-width text output by edit descriptors, written as in the record layouts of the
// model's files: "(2I5,4F13.4)", "(/,'INPUT ECHO NCARD = ',A,/)", "(1P,6E13.5)".
// A format text is parsed once and kept. Values are given in order with <<; the text
// is made on str(). Also the free-format (list-directed) writer.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.hpp"

namespace kova {

// How Aw pads a text shorter than w: on the left (right-aligned, the default) or on
// the right (left-aligned), as each file's layout says.
enum class TextAlign { Right, Left };

// How a number meets the number written just before it, chosen by the file it goes to.
// Apart: the reports people and scripts read (balances, budgets, diagnostics, logs, the
// surface and time-series files, the console) never run two numbers together. Exact: the
// files other programs read by column (the WASP, CE-QUAL-ICM and RCA linkage files and their
// text twins) take every value that fits its field exactly as the format gives it.
enum class Columns { Apart, Exact };

class FormatSpec;  // a parsed format, owned by the cache

// Supported: Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, ESw.d, Gw.d, Lw, Aw, A, nX, Tn, TLn, TRn,
// kP (1P ...), literals in ' or ", "/", ":" and repeat counts on descriptors and
// groups. Records continue by reversion when values remain: a new line from the last
// outer group with its count, else from the start. Values running out end the record
// at the next data descriptor (literals and "/" before it are still written).
// By the Apart rule a number never runs into the number written just before it: a field that
// starts right after a number's last character keeps its first column blank (except an I field
// of one or two columns, the codes of a map read by column), a value that fills its F field
// there giving up decimals first. By the Exact rule a value that fits its field is written as
// the format gives it, whatever stands before it. By either rule a real that does not fit the
// room left is written in exponent form in it (1.234567E+08, as 1PEw.d with as many digits as
// fit), and a value no form fits (an integer too wide for its I field, a real in two or
// three columns) is written whole, the record growing by what it needs: a finite number is
// never lost to asterisks, which only a value that is not finite gets (after a number, by the
// Apart rule, in the field's columns after its first).
// Numbers are rounded from their exact binary value (ties to even); a value that rounds
// to zero is written without a minus sign. An integer may go to F, E, ES and G; a real
// given to I, or a text or logical to a numeric field, stops the run naming the format,
// as does a bad format text. Formats are parsed once and shared by all threads.
class Fmt {
 public:
  explicit Fmt(std::string_view spec, TextAlign align = TextAlign::Right);

  template <std::integral T>
  Fmt& operator<<(T v) {
    if constexpr (std::same_as<T, bool>)
      push_logical(v);
    else
      push_int(static_cast<std::int64_t>(v));
    return *this;
  }
  Fmt& operator<<(f32 v) {
    push_real(v, true);
    return *this;
  }
  Fmt& operator<<(f64 v) {
    push_real(v, false);
    return *this;
  }
  Fmt& operator<<(b32 v) {
    push_logical(static_cast<bool>(v));
    return *this;
  }
  Fmt& operator<<(b8 v) {
    push_logical(static_cast<bool>(v));
    return *this;
  }
  Fmt& operator<<(std::string_view v) {
    push_text(v);
    return *this;
  }
  Fmt& operator<<(const char* v) { return *this << std::string_view(v); }
  Fmt& operator<<(const std::string& v) { return *this << std::string_view(v); }
  template <int N>
  Fmt& operator<<(const Text<N>& v) {
    return *this << v.view();
  }
  // n values from p onwards.
  template <class T>
  Fmt& items(const T* p, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) *this << p[k];
    return *this;
  }

  // The formatted records by the given rule; every line ends with '\n'.
  const std::string& str(Columns rule = Columns::Apart) const;

 private:
  void push_int(std::int64_t v);
  void push_real(double v, bool single);
  void push_logical(bool v);
  void push_text(std::string_view v);

  void render(Columns rule) const;

  // One value given with <<. A text is kept as an offset and length in texts_, so the
  // values stay valid while texts_ grows.
  struct Value {
    enum class Kind : std::uint8_t { Int, Real, Logical, Text };
    Kind kind;
    std::int64_t i;   // Int, Logical (0/1), Text (offset in texts_)
    double r;         // Real (f32 values widened exactly); Text: unused
    std::size_t len;  // Text length
  };

  const FormatSpec* spec_;
  TextAlign align_;
  std::vector<Value> values_;
  std::string texts_;
  mutable std::string out_;
  mutable bool done_ = false;
  mutable Columns rule_ = Columns::Apart;  // the rule out_ was made by
};

// Formats the values by the format text in one call.
template <class... A>
std::string fmt(std::string_view spec, const A&... a) {
  Fmt f(spec);
  ((f << a), ...);
  return f.str();
}

// Free-format output: one line, a leading blank, the values separated by blanks.
// Reals are written with the fewest digits that read back to the same value.
class ListOut {
 public:
  template <std::integral T>
  ListOut& operator<<(T v) {
    if constexpr (std::same_as<T, bool>)
      add_logical(v);
    else
      add_int(static_cast<std::int64_t>(v));
    return *this;
  }
  ListOut& operator<<(f32 v);
  ListOut& operator<<(f64 v);
  ListOut& operator<<(b32 v) {
    add_logical(static_cast<bool>(v));
    return *this;
  }
  ListOut& operator<<(b8 v) {
    add_logical(static_cast<bool>(v));
    return *this;
  }
  ListOut& operator<<(std::string_view v);
  ListOut& operator<<(const char* v) { return *this << std::string_view(v); }
  ListOut& operator<<(const std::string& v) { return *this << std::string_view(v); }
  template <int N>
  ListOut& operator<<(const Text<N>& v) {
    return *this << v.view();
  }
  template <class T>
  ListOut& items(const T* p, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) *this << p[k];
    return *this;
  }
  // The line, ending with '\n'.
  std::string str() const { return line_ + "\n"; }

 private:
  void add_int(std::int64_t v);
  void add_logical(bool v);
  std::string line_;
};

}  // namespace kova
