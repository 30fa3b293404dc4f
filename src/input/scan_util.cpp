// Read, skip and range helpers of the pre-scans: every failure ends the run through the one
// fatal stop, with the message of the scan and, for unreadable values, the line it met.
#include "input/scan_util.hpp"

#include <algorithm>
#include <limits>

#include "state/state.hpp"

namespace kova::scan {

void read_stop(const InputFile& f, std::string_view message) {
  fatal_stop(std::string(message) + "\n" + f.detail());
}

void end_stop(const InputFile& f, std::string_view message) {
  std::string m(message);
  // The scans' series messages name no file: the place is added here.
  if (m.find(f.name()) == std::string::npos) m += ": " + f.name();
  // The hint about a cut-off record is added only once a line has been read. At line number 0 no
  // record can have been begun, so both the hint and the reader's detail below are left out.
  m += "\n THE FILE ENDS AFTER LINE " + std::to_string(f.line_number()) +
       (f.line_number() > 0 ? ", INSIDE A RECORD OR BEFORE ONE ITS HEADER COUNTS (A HEADER OR A "
                              "POINT SHORT OF VALUES, OR FEWER POINTS THAN ITS HEADER SAYS)"
                            : std::string());
  if (f.line_number() > 0) m += "\n" + f.detail();
  fatal_stop(m);
}

// Neither failing case needs a break, because read_stop and end_stop do not return. Code after a
// call to check can therefore rely on every value having been read.
void check(InputFile& f, ListRead& r, const Messages& m) {
  switch (r.status()) {
    case ReadStatus::OK:
      return;
    case ReadStatus::ERROR:
      // The file name is appended only when the scan's message lacks it, as with series_messages,
      // so that it is not printed twice.
      read_stop(f, m.read.find(f.name()) == std::string::npos ? m.read + ": " + f.name() : m.read);
    case ReadStatus::END:
      end_stop(f, m.end);
  }
}

// The count of values already taken is also the zero-based index of the one that failed. With
// taken = 1 the message names h.names[1] as VALUE 2. A count past the list names the record alone.
void header_stop(const InputFile& f, const Messages& m, const Header& h, int taken) {
  std::string msg = m.read.find(f.name()) == std::string::npos ? m.read + ": " + f.name() : m.read;
  msg += "\n" + f.detail() + "\n " + h.record;
  const std::size_t k = static_cast<std::size_t>(std::max(taken, 0));
  if (k < h.names.size())
    msg += ": VALUE " + std::to_string(k + 1) + ", " + h.names[k] + ", DOES NOT READ";
  else
    msg += " DOES NOT READ";
  fatal_stop(msg + decimal_comma_line_note(f.line()));
}

void header_values_left(const InputFile& f, const Header& h, const ListRead& r) {
  const std::string note = r.values_left_note(static_cast<std::size_t>(r.asked()));
  if (note.empty()) return;
  fatal_stop(f.name() + ": LINE " + std::to_string(f.line_number()) + ": " + h.record + ": " +
             note + "\n" + f.detail());
}

// The list of accepted values is built while searching and is used only when nothing matches. Two
// choices are joined by " OR ", three as "a, b OR c".
void option(const InputFile& f, const Header& h, int position, i32 v,
            std::initializer_list<Choice> takes) {
  std::string values;
  std::size_t n = 0;
  for (const Choice& c : takes) {
    if (c.value == v) return;
    values += n == 0 ? "" : (n + 1 == takes.size() ? " OR " : ", ");
    values += std::to_string(c.value) + " (" + c.meaning + ")";
    ++n;
  }
  const std::size_t k = static_cast<std::size_t>(position - 1);
  std::string name = k < h.names.size() ? h.names[k] : std::string();
  // Header names carry their type after a comma, which is cut here: "THE LAYER OPTION, AN INTEGER"
  // becomes "THE LAYER OPTION".
  if (const std::size_t comma = name.find(','); comma != std::string::npos) name.resize(comma);
  fatal_stop(f.name() + ": LINE " + std::to_string(f.line_number()) + ": " + h.record + ": VALUE " +
             std::to_string(position) + ", " + name + ", IS " + std::to_string(v) + "; IT TAKES " +
             values + "\n" + f.detail());
}

void skip_lines(InputFile& f, std::int64_t n, const Messages& m) {
  if (!skip_lines_quiet(f, n)) end_stop(f, m.end);
}

// A count of 0 or less reads nothing and returns true.
bool skip_lines_quiet(InputFile& f, std::int64_t n) {
  std::string line;
  for (std::int64_t k = 0; k < n; ++k)
    if (!f.next_line(line)) return false;
  return true;
}

void announce(std::string_view upper_name) {
  console("SCANNING INPUT FILE: " + std::string(upper_name));
}

// A name longer than the width is cut, and a shorter one is filled with blanks: "SSER.INP" at
// width 10 gets two.
std::string padded(std::string_view name, std::size_t width) {
  std::string s(name.substr(0, width));
  s.resize(width, ' ');
  return s;
}

i32 dimension(std::int64_t value, std::string_view name, std::string_view source) {
  // The range is tested while the value is still 64 bits wide, before the cast could change it:
  // 2147483648 stops the run, 2147483647 passes.
  if (value > std::numeric_limits<i32>::max() || value < std::numeric_limits<i32>::min())
    fatal_stop("DIMENSION " + std::string(name) + " = " + std::to_string(value) + " (" +
               std::string(source) + ") EXCEEDS THE 32-BIT INTEGER RANGE");
  return static_cast<i32>(value);
}

}  // namespace kova::scan

namespace kova::scan {

const Messages& series_messages() {
  static const Messages m{"READ ERROR IN INPUT FILE", "UNEXPECTED END OF INPUT FILE"};
  return m;
}

Header series_header(std::int64_t heading, bool retried, i32 ns,
                     std::initializer_list<const char*> names) {
  Header h;
  h.heading = heading;
  h.retried = retried;
  h.record = "SERIES " + std::to_string(ns) + " HEADER";
  for (const char* n : names) h.names.emplace_back(n);
  return h;
}

// The names must stay in the order in which the values are read, since header_stop and option find
// them by position.
Header concentration_header(std::int64_t heading, bool retried, i32 ns) {
  return series_header(heading, retried, ns,
                       {"THE LAYER OPTION, AN INTEGER", "THE NUMBER OF POINTS, AN INTEGER",
                        "THE SECONDS PER TIME UNIT, A REAL", "THE TIME SHIFT, A REAL",
                        "THE MULTIPLIER, A REAL", "THE ADDER, A REAL"});
}

void layer_option(const InputFile& f, const Header& h, i32 v) {
  option(f, h, 1, v,
         {{0, "ONE VALUE PER LAYER AT EACH TIME"}, {1, "ONE VALUE SPREAD BY LAYER WEIGHTS"}});
}

// KC must be set before this runs, as it fixes the record lengths. NCONSERPTS is only ever raised,
// so several files can be scanned in any order.
void scan_concentration_series(std::string_view upper_name, i32 nseries) {
  announce(upper_name);
  InputFile f;
  f.open_input(upper_name);
  const Messages& m = series_messages();
  for (i32 ns = 1; ns <= nseries; ++ns) {
    i32 itype = 0, npts = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    // The reader passes over 15 heading lines.
    const Header h = concentration_header(15, true, ns);
    read_header(f, m, h, itype, npts, r1, r2, r3, r4);
    // This check has to precede the branch below, whose else part would otherwise read any value
    // but 1 as layout 0.
    layer_option(f, h, itype);
    NCONSERPTS = std::max(NCONSERPTS, npts);
    if (itype == 1) {
      // With KC = 4, type 1 has one record of 4 weights and then 2 values per point, while type 0
      // has 5 values per point and no weights.
      read_values<f32>(f, m, KC);
      for (i32 p = 1; p <= npts; ++p) read_values<f32>(f, m, 2);
    } else {
      for (i32 p = 1; p <= npts; ++p) read_values<f32>(f, m, 1 + std::int64_t{KC});
    }
  }
}

}  // namespace kova::scan
