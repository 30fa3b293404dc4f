// The pieces of the twin method of the restart tests: card edits of a control file, the twin of
// a restart file (every real's last printed digit moved by one, which shows how far the file's
// digits alone move a restarted run) and the distances of two state dumps over the water cells.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/state_dump.hpp"

namespace kova::testing {

// ---- Control-file edits.

// The data rows of a card: the lines after its last header line (a line that starts with the
// card name), up to the next card or separator, comments skipped.
inline std::vector<std::size_t> card_rows(const std::vector<std::string>& lines,
                                          const std::string& card) {
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(card + " ", 0) == 0) header = i;
  std::vector<std::size_t> rows;
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    if (s.empty() || s[0] == '*') continue;
    if (s[0] == 'C' || s[0] == '-') break;
    rows.push_back(i);
  }
  return rows;
}

inline std::vector<std::string> tokens(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> t;
  std::string w;
  while (s >> w) t.push_back(w);
  return t;
}

inline std::string join(const std::vector<std::string>& t) {
  std::string s;
  for (const std::string& w : t) s += "  " + w;
  return s;
}

// A control file whose card values can be set by card, row and column (from 0).
class Control {
 public:
  explicit Control(const std::string& text) {
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line)) lines_.push_back(line);
  }
  void set(const std::string& card, std::size_t row, std::size_t col, const std::string& v) {
    const std::vector<std::size_t> rows = card_rows(lines_, card);
    ASSERT_LT(row, rows.size()) << card;
    std::vector<std::string> t = tokens(lines_[rows[row]]);
    ASSERT_LT(col, t.size()) << card;
    t[col] = v;
    lines_[rows[row]] = join(t);
  }
  // A further data row at the end of the card's rows.
  void add_row(const std::string& card, const std::string& text) {
    const std::vector<std::size_t> rows = card_rows(lines_, card);
    std::size_t at = 0;
    if (!rows.empty()) {
      at = rows.back() + 1;
    } else {
      for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].rfind(card + " ", 0) == 0) at = i + 1;
    }
    ASSERT_GT(at, 0u) << card;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), text);
  }
  std::string get(const std::string& card, std::size_t row, std::size_t col) const {
    const std::vector<std::size_t> rows = card_rows(lines_, card);
    if (row >= rows.size()) return "";
    const std::vector<std::string> t = tokens(lines_[rows[row]]);
    return col < t.size() ? t[col] : "";
  }
  std::string text() const {
    std::string s;
    for (const std::string& l : lines_) s += l + "\n";
    return s;
  }

 private:
  std::vector<std::string> lines_;
};

// ---- The twin file.

// Every real of a snapshot (a token with an exponent) with the last digit of its mantissa
// raised by one, or lowered where it is a 9.
inline std::string twin_of(const std::string& snapshot) {
  std::string out = snapshot;
  for (std::size_t e = out.find('E'); e != std::string::npos; e = out.find('E', e + 1)) {
    if (e == 0 || !std::isdigit(static_cast<unsigned char>(out[e - 1]))) continue;
    char& last = out[e - 1];
    last = last == '9' ? '8' : static_cast<char>(last + 1);
  }
  return out;
}

// text with every real of eight decimals and an exponent (1P,E16.8, as the water-quality restart
// files give them) in the form of that many decimals, right-aligned in the columns of the real it
// replaces: the file as an earlier writer of fewer digits gave it.
inline std::string in_older_form(const std::string& text, int decimals) {
  static const std::regex real("-?[0-9]\\.[0-9]{8}E[-+][0-9]{2}");
  std::string out;
  std::size_t from = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), real); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*E", static_cast<int>(m.length()), decimals,
                  std::strtod(m.str().c_str(), nullptr));
    out += text.substr(from, static_cast<std::size_t>(m.position()) - from) + buf;
    from = static_cast<std::size_t>(m.position() + m.length());
  }
  return out + text.substr(from);
}

// ---- Comparisons.

// The entries of water cells: every entry of an array without a cell index, else those of the
// cells 2 to LA. The dummy cells 1 and LC hold start values in a run from a cold start and
// copies of their neighbours after a restart, as the readers set them; no step reads them.
struct Cells {
  std::int64_t cell_ub = 0;  // upper bound of the cell dimension
  std::int64_t la = 0;
  bool water(const DumpedArray& a, std::int64_t i) const {
    if (a.lb1 > 1 || a.ub1 != cell_ub) return true;
    const std::int64_t l = a.lb1 + i % (a.ub1 - a.lb1 + 1);
    return l >= 2 && l <= la;
  }
};
inline double value(const DumpedArray& a, std::int64_t i) {
  return a.kind == DumpKind::kF32 ? static_cast<double>(a.at<f32>(i)) : a.at<f64>(i);
}

inline bool is_real(const DumpedArray& a) {
  return a.kind == DumpKind::kF32 || a.kind == DumpKind::kF64;
}

inline double max_abs(const Cells& cells, const DumpedArray& a) {
  double m = 0.0;
  for (std::int64_t i = 0; i < a.count(); ++i)
    if (cells.water(a, i)) m = std::max(m, std::fabs(value(a, i)));
  return m;
}

// Largest difference of two real arrays of the same shape over the water cells (infinite
// where a value is not a number in one and a number in the other).
inline double max_diff(const Cells& cells, const DumpedArray& a, const DumpedArray& b) {
  double m = 0.0;
  for (std::int64_t i = 0; i < a.count(); ++i) {
    if (!cells.water(a, i)) continue;
    const double x = value(a, i), y = value(b, i);
    if (std::isnan(x) && std::isnan(y)) continue;
    const double d = std::fabs(x - y);
    m = std::max(m, std::isnan(d) ? INFINITY : d);
  }
  return m;
}

}  // namespace kova::testing
