// The reader of the water-quality input files: list-directed records echoed to
// #output/WQ3D.OUT, and stops that name the file, the card (control file only) and the line.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/common.hpp"

namespace kova::wq {

// A file name of the control file's name card, without the blanks around it.
template <int N>
std::string bare_name(const Text<N>& t) {
  std::string s(t.trimmed());
  s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
  return s;
}

inline std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The references to scalars and table entries one record reads, in reading order.
class Vals {
 public:
  Vals& operator()(i32& v) {
    items_.push_back({&v, nullptr});
    return *this;
  }
  Vals& operator()(f32& v) {
    items_.push_back({nullptr, &v});
    return *this;
  }
  struct Item {
    i32* i;
    f32* r;
  };
  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// An input file of the water-quality model with the echo file: records that stop the run
// naming the file, the card and the line, the separators of the two layouts and the echo
// formats.
class WqReader {
 public:
  WqReader(TextOut& out, std::string_view name) : out_(out), name_(upper(name)) {}

  void open() { in.open_input(name_); }
  void close() { in.close(); }
  void set_card(std::string card) { card_ = std::move(card); }

  // Where the reader stands: the card (control file only), the file and the last line read.
  std::string where() const {
    std::string w = card_.empty() ? "\n IN FILE " + name_ : "\n ON CARD " + card_ + " OF " + name_;
    return w + "\n" + in.detail();
  }
  [[noreturn]] void stop(const std::string& what) const {
    out_.flush();
    fatal_stop(what + where());
  }
  // Where a record was read: its card and its line, for a stop that names a value read on an
  // earlier card, or the values of two cards that a sum takes.
  struct Place {
    std::string card, line;
  };
  Place here() const { return {card_, in.detail()}; }
  // A stop naming the cards and the lines of the places given, the earlier first.
  [[noreturn]] void stop_at(std::initializer_list<Place> at, const std::string& what) const {
    std::string cards, lines;
    std::size_t n = 0;
    for (const Place& p : at) {
      cards += (n == 0 ? "" : n + 1 == at.size() ? " AND " : ", ") + p.card;
      lines += "\n" + p.line;
      ++n;
    }
    out_.flush();
    fatal_stop(what + (n > 1 ? "\n ON CARDS " : "\n ON CARD ") + cards + " OF " + name_ + lines);
  }
  // Ends a record: the end of the file and a value that does not read stop the run, and so do
  // values left on its last line after those asked of the read (see read).
  void check(ListRead& r) {
    const ReadStatus s = r.status();
    if (s == ReadStatus::END) stop("UNEXPECTED END OF FILE");
    if (s == ReadStatus::ERROR) stop("READ ERROR");
    refuse_values_left(r, static_cast<std::size_t>(r.asked()));
  }

  // One list-directed record into the values, echoed as read. A record that holds more values
  // than the card takes stops the run: the read would drop them, and a value split in two by a
  // comma or a value too many shifts the rest without a word. A note after the values may stay
  // where it begins with a letter or stands after a slash.
  void read(const Vals& v) {
    ListRead r = in.read();
    for (const Vals::Item& it : v.items()) {
      if (it.i != nullptr)
        r >> *it.i;
      else
        r >> *it.r;
    }
    check(r);
    refuse_values_left(r, v.items().size());
    echo(v);
  }
  void refuse_values_left(const ListRead& r, std::size_t taken) const {
    if (const std::string note = r.values_left_note(taken); !note.empty()) stop(note);
  }
  // As read, but the end of the file before the first value ends a list: false there.
  bool read_or_end(const Vals& v) {
    ListRead r = in.read();
    for (const Vals::Item& it : v.items()) {
      if (it.i != nullptr)
        r >> *it.i;
      else
        r >> *it.r;
    }
    const ReadStatus s = r.status();
    if (s == ReadStatus::END && r.taken() == 0) return false;
    if (s != ReadStatus::OK) check(r);
    refuse_values_left(r, v.items().size());
    echo(v);
    return true;
  }
  void echo(const Vals& v) {
    ListOut o;
    for (const Vals::Item& it : v.items()) {
      if (it.i != nullptr)
        o << *it.i;
      else
        o << *it.r;
    }
    out_.text(o.str());
  }

  std::string next_line() {
    std::string s;
    if (!in.next_line(s)) stop("UNEXPECTED END OF FILE");
    return s;
  }
  void skip(int n) {
    for (int k = 0; k < n; ++k) next_line();
  }
  // A text line read as 79 columns (cut or padded).
  std::string text79() { return pad(next_line(), 79); }
  // A text line read and echoed as 79 columns.
  std::string echo_text() {
    const std::string t = text79();
    out_.line(t);
    return t;
  }

  // The comment layout's comment lines, echoed by SKIPCOMM; nothing in the fixed layout.
  void comments() {
    if (comment_layout) SKIPCOMM(in, '#');
  }
  // Before a card's data: the comment lines, or the given number of heading lines.
  void sep(int fixed_lines = 1) {
    if (comment_layout)
      SKIPCOMM(in, '#');
    else
      skip(fixed_lines);
  }
  // A section line and the separator around it.
  void section(int fixed_lines = 1) {
    if (comment_layout) {
      SKIPCOMM(in, '#');
      echo_text();
      SKIPCOMM(in, '#');
    } else {
      echo_text();
      skip(fixed_lines);
    }
  }

  void a50(std::string_view s) { out_.write(Fmt("(A50)") << s); }
  void ai(std::string_view s, i32 v) { out_.write(Fmt("(A47,I10)") << s << v); }
  void af(std::string_view s, f32 v) { out_.write(Fmt("((A45,F8.4))") << s << v); }
  void a27(std::string_view s, std::initializer_list<f32> v) {
    Fmt f("(A27,4(F8.4,2X))");
    f << s;
    for (f32 x : v) f << x;
    out_.write(f);
  }
  void a27e(std::string_view s, const std::vector<f32>& v) {
    Fmt f("(A27,1P,4E11.3)");
    f << s;
    for (f32 x : v) f << x;
    out_.write(f);
  }
  void blank() { out_.line(" "); }
  void line(std::string_view s) { out_.line(s); }
  void write(const Fmt& f) { out_.write(f); }
  void list_text(std::string_view s) { out_.text((ListOut() << s).str()); }

  InputFile in;
  bool comment_layout = false;

 private:
  TextOut& out_;
  std::string name_;
  std::string card_;
};

// A real as the free-format writer gives it, without its leading blank and line end.
inline std::string list_value(f32 v) {
  const std::string s = (ListOut() << v).str();
  return s.substr(1, s.size() - 2);
}

// A split the reader takes as 1 (its shares summing to 1 within 1e-4) is made 1: each share is
// scaled by the reciprocal of the double-precision sum, so the pools take exactly what the
// giver loses. As read, a split of 1.00005 would make 5e-5 of every flux through it.
inline void take_as_one(std::initializer_list<f32*> v, f64 within = 1.0e-4) {
  f64 s = 0.0;
  for (f32* x : v) s += static_cast<f64>(*x);
  if (!(s > 0.0) || std::fabs(s - 1.0) > within) return;
  for (f32* x : v) *x = static_cast<f32>(static_cast<f64>(*x) / s);
}

// A split of one mass among its pools must sum to 1 within 1e-4 (the 32-bit sum in the order
// given), and no pool takes a negative share: (1.5, -0.5, 0) sums to 1 but makes mass in one
// pool out of another's deficit. The message names the sum ("ERROR!! A+B+C SHOULD BE 1");
// the file's stop adds the file, the card and the line.
template <class File>
void check_split(const File& f, std::initializer_list<f32> v, const std::string& message) {
  f32 s = 0.0f;
  for (f32 x : v) s += x;
  if (s < 0.9999f || s > 1.0001f) f.stop(message);
  bool negative = false;
  for (f32 x : v) negative = negative || !(x >= 0.0f);
  if (!negative) return;
  std::string m = message.substr(0, message.find(" SHOULD BE 1")) + ": A FRACTION IS BELOW 0 (";
  bool first = true;
  for (f32 x : v) {
    m += (first ? "" : ", ") + list_value(x);
    first = false;
  }
  f.stop(m + ")");
}

// A rate, half-saturation, ratio, coefficient, load or light that can never be negative; one
// that is not finite (a product of read values that overflowed) is refused too.
template <class File>
void refuse_negative(const File& f, const std::string& name, f32 v) {
  if (v >= 0.0f && v <= std::numeric_limits<f32>::max()) return;
  f.stop(name + " = " + list_value(v) + (v < 0.0f ? " IS NEGATIVE" : " IS NOT FINITE"));
}

// Several such values of one card, by name.
template <class File>
void refuse_negatives(const File& f, std::initializer_list<std::pair<const char*, f32>> v) {
  for (const auto& [name, x] : v) refuse_negative(f, name, x);
}

// A share of one mass between two pools (the rest goes to the other): 0 to 1.
template <class File>
void refuse_outside_share(const File& f, const std::string& name, f32 v) {
  if (!(v >= 0.0f && v <= 1.0f)) f.stop(name + " = " + list_value(v) + " LIES OUTSIDE 0..1");
}

// The base of a temperature factor base^(T - 20): above 0, or the factor is not a number (a
// negative base) or infinite below 20 degC (a base of 0).
template <class File>
void refuse_not_above_zero(const File& f, const std::string& name, f32 v) {
  if (!(v > 0.0f && v <= std::numeric_limits<f32>::max()))
    f.stop(name + " = " + list_value(v) + " IS NOT ABOVE 0");
}

// A switch of the values 0 to last (an on/off switch: 0 off, 1 on). The routines that read a
// switch test some for one value, some for another (1, or not 0, or above 0): a value outside
// would be on for some of them and off for others, or for none.
template <class File>
void refuse_outside_switch(const File& f, const std::string& name, i32 v, i32 last = 1) {
  if (v >= 0 && v <= last) return;
  f.stop(name + " = " + std::to_string(v) +
         (last == 1 ? " IS NOT 0 (OFF) OR 1 (ON)" : " IS NOT 0 TO " + std::to_string(last)));
}

// An option of the values 0 to n - 1, each with its meaning:
// "IWQICI = -1 IS NOT 0 (CONSTANT VALUES), 1 (THE FILE) OR 2 (THE RESTART)".
template <class File>
void refuse_outside_options(const File& f, const std::string& name, i32 v,
                            std::initializer_list<const char*> meanings,
                            const std::string& prefix = "") {
  const i32 n = static_cast<i32>(meanings.size());
  if (v >= 0 && v < n) return;
  std::string m = prefix + name + " = " + std::to_string(v) + " IS NOT ";
  i32 k = 0;
  for (const char* what : meanings) {
    m += (k == 0 ? "" : k + 1 == n ? " OR " : ", ") + std::to_string(k) + " (" + what + ")";
    ++k;
  }
  f.stop(m);
}

// Several switches of one card, by name.
template <class File>
void refuse_outside_switches(const File& f, std::initializer_list<std::pair<const char*, i32>> v,
                             i32 last = 1) {
  for (const auto& [name, x] : v) refuse_outside_switch(f, name, x, last);
}

// The algal growth, basal metabolism and predation rates of the four groups and the base
// light extinction, in the order of the control card and of the zone file (1/day, 1/m): a
// negative one turns growth into loss or light into a gain with depth.
inline void check_algal_rates(const WqReader& f, const f32 (&v)[13]) {
  static constexpr const char* kNames[13] = {"PMC",  "PMD",  "PMG",    "PMM",  "BMRC",
                                             "BMRD", "BMRG", "BMRM",   "PRRC", "PRRD",
                                             "PRRG", "PRRM", "EXTBASE"};
  for (int k = 0; k < 13; ++k) refuse_negative(f, kNames[k], v[k]);
}

}  // namespace kova::wq
