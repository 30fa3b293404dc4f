// Readers of the balance and budget report files for the whole-run tests: the numbers of the
// table row under a heading and the data lines of a budget file. A number may be written in
// fixed or exponent form; a field of asterisks reads as NaN.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "input/project_fixture.hpp"

namespace kova::testing {

// One blank-separated field: fixed (12.5) or exponent form (0.125E+02, 1.25E+01).
inline double report_number(const std::string& w) {
  if (w.find('*') != std::string::npos) return NAN;
  std::size_t used = 0;
  const double v = std::stod(w, &used);
  return used == w.size() ? v : NAN;
}

inline std::vector<double> report_numbers(const std::string& line) {
  std::istringstream r(line);
  std::vector<double> v;
  for (std::string w; r >> w;) v.push_back(report_number(w));
  return v;
}

// The numbers of the line `below` lines under every line that starts with the heading.
inline std::vector<std::vector<double>> rows_under(const std::string& text,
                                                   const std::string& heading,
                                                   std::size_t below = 2) {
  const std::vector<std::string> lines = split_lines(text);
  std::vector<std::vector<double>> rows;
  for (std::size_t k = 0; k + below < lines.size(); ++k)
    if (lines[k].starts_with(heading)) rows.push_back(report_numbers(lines[k + below]));
  return rows;
}

// The data lines of a budget file: those below its column heading that start with a step.
inline std::vector<std::vector<double>> budget_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  bool table = false;
  for (const std::string& l : split_lines(text)) {
    if (!table) {
      table = l.starts_with("        N ");
      continue;
    }
    std::vector<double> v = report_numbers(l);
    if (v.size() > 5) rows.push_back(std::move(v));
  }
  return rows;
}

}  // namespace kova::testing
