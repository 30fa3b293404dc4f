// The numbers of a fixed-width report as a reader that splits its lines on blanks sees them:
// every blank-separated word that stands where a number does must read back whole as one
// finite number, and no field may be asterisks. For the balance and budget files and any
// other fixed-width text.
#pragma once

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace kova::testing {

// One line's numbers, in order; ok is false when a word that begins like a number does not
// read back whole (two numbers run together, asterisks, a stray character).
struct ReportLine {
  std::vector<double> numbers;
  bool ok = true;
  std::string bad;  // the first word that does not read
};

// A word made only of digits, signs, points, exponent letters and asterisks, with a digit or
// an asterisk in it, stands where a number does; any other word ("6)", "-", "2.*ERR/(END+BEG)")
// is text.
inline bool number_word(const std::string& w) {
  bool digit = false;
  for (const char c : w) {
    if ((c >= '0' && c <= '9') || c == '*') {
      digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'E' && c != 'e' && c != 'D' && c != 'd') {
      return false;
    }
  }
  return digit;
}

inline ReportLine report_line(const std::string& line) {
  ReportLine out;
  std::istringstream s(line);
  for (std::string w; s >> w;) {
    if (!number_word(w)) continue;
    const bool starred = w.find('*') != std::string::npos;
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (starred || end != w.c_str() + w.size() || !std::isfinite(v)) {
      if (out.ok) out.bad = w;
      out.ok = false;
      continue;
    }
    out.numbers.push_back(v);
  }
  return out;
}

// The faults of a whole report, one a line naming the file, the line and the word; empty
// when every number reads. count, when given, receives the numbers read.
inline std::string unreadable_numbers(const std::string& name, const std::string& text,
                                      long* count = nullptr) {
  std::string faults;
  std::istringstream s(text);
  long n = 0, at = 0;
  for (std::string line; std::getline(s, line);) {
    ++at;
    const ReportLine r = report_line(line);
    n += static_cast<long>(r.numbers.size());
    if (!r.ok)
      faults += name + " LINE " + std::to_string(at) + ": '" + r.bad + "' IN '" + line + "'\n";
  }
  if (count != nullptr) *count = n;
  return faults;
}

}  // namespace kova::testing
