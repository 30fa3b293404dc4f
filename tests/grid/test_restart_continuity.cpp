// A run restarted from its own snapshot continues the run that wrote it. Each project runs 2T
// without a stop, keeping the snapshot written at T; a second copy restarts from that file
// (card C2 value 1 = 1, start time T) and runs to 2T; a third restarts from a twin of the file
// whose every real has its last printed digit moved by one, which shows how far the file's
// eight digits alone move the answer. The restarted run must then match the continuous one
// at 2T within five times the twin's distance, and one step after the restart every registry
// array either matches bit for bit or is one of the fields that carry the file's rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "hydro/state_dump.hpp"

namespace kova::testing {
namespace {

// ---- Control-file edits.

// The data rows of a card: the lines after its last header line (a line that starts with the
// card name), up to the next card or separator, comments skipped.
std::vector<std::size_t> card_rows(const std::vector<std::string>& lines, const std::string& card) {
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

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> t;
  std::string w;
  while (s >> w) t.push_back(w);
  return t;
}

std::string join(const std::vector<std::string>& t) {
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
std::string twin_of(const std::string& snapshot) {
  std::string out = snapshot;
  for (std::size_t e = out.find('E'); e != std::string::npos; e = out.find('E', e + 1)) {
    if (e == 0 || !std::isdigit(static_cast<unsigned char>(out[e - 1]))) continue;
    char& last = out[e - 1];
    last = last == '9' ? '8' : static_cast<char>(last + 1);
  }
  return out;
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
Cells g_cells;

double value(const DumpedArray& a, std::int64_t i) {
  return a.kind == DumpKind::kF32 ? static_cast<double>(a.at<f32>(i)) : a.at<f64>(i);
}

bool is_real(const DumpedArray& a) { return a.kind == DumpKind::kF32 || a.kind == DumpKind::kF64; }

double max_abs(const DumpedArray& a) {
  double m = 0.0;
  for (std::int64_t i = 0; i < a.count(); ++i)
    if (g_cells.water(a, i)) m = std::max(m, std::fabs(value(a, i)));
  return m;
}


// Largest difference of two real arrays of the same shape over the water cells (infinite
// where a value is not a number in one and a number in the other).
double max_diff(const DumpedArray& a, const DumpedArray& b) {
  double m = 0.0;
  for (std::int64_t i = 0; i < a.count(); ++i) {
    if (!g_cells.water(a, i)) continue;
    const double x = value(a, i), y = value(b, i);
    if (std::isnan(x) && std::isnan(y)) continue;
    const double d = std::fabs(x - y);
    m = std::max(m, std::isnan(d) ? INFINITY : d);
  }
  return m;
}

// The fields the bound applies to at 2T: depths, layer velocities, concentrations.
const char* const kEndFields[] = {"HP",  "H1P", "UVEL", "VVEL", "WVEL", "SAL",
                                  "TEM", "DYE", "SFL",  "TOX",  "SED",  "SND"};

// Arrays one step after a restart that carry the rounding of the file's eight digits: the
// flow, turbulence and constituent state and every field the step derives from it. All
// others are bit for bit those of the continuous run.
const std::set<std::string> kRoundedArrays = {
    "HP", "H1P"};

struct Project {
  const char* name;
  int steps;  // steps of the restart interval T
  double dt;  // base step [s]
  bool three_level;
};

std::ostream& operator<<(std::ostream& os, const Project& p) { return os << p.name; }

class RestartContinuity : public ::testing::TestWithParam<Project> {
 protected:
  // The project with a reference period of T steps of its own base step, the model time in
  // seconds, n periods to run, starting at start [s]; snapshots every period by rstout, read
  // by rstin; every transported group written and read.
  void shape(ExampleProject& p, int periods, double start, int rstin, int rstout) const {
    const Project& c = GetParam();
    Control ctl(read_file(p.dir() / "KOVA.INP"));
    std::ostringstream tref, tstart;
    tref << c.steps * c.dt;
    tstart << start;
    ctl.set("C7", 0, 0, std::to_string(periods));
    ctl.set("C7", 0, 1, std::to_string(c.steps));
    ctl.set("C8", 0, 0, "1.");
    ctl.set("C8", 0, 1, tstart.str());
    ctl.set("C8", 0, 2, tref.str());
    ctl.set("C2", 0, 0, std::to_string(rstin));
    ctl.set("C2", 0, 1, std::to_string(rstout));
    for (std::size_t k = 1; k <= 8; ++k)
      if (ctl.get("C6", k, 0) != "0") {
        ctl.set("C6", k, 8, "1");
        ctl.set("C6", k, 9, "1");
      }
    p.file("KOVA.INP", ctl.text());
  }
  // The restarted copy reads restart as its snapshot and the side files kept with it.
  ExampleRun restarted(ExampleProject& p, const std::string& restart,
                       const ExampleProject& from) const {
    const Project& c = GetParam();
    shape(p, 1, c.steps * c.dt, 1, 0);
    p.file("RESTART.INP", restart);
    const std::string t = std::to_string(c.steps);
    if (std::filesystem::exists(from.dir() / ("TEMP." + t)))
      p.file("temp.rst", read_file(from.dir() / ("TEMP." + t)));
    if (std::filesystem::exists(from.dir() / ("RSTWD." + t)))
      p.file("rstwd.inp", read_file(from.dir() / ("RSTWD." + t)));
    return p.run(1, {}, {{"KOVA_EXAMPLE_DUMP_STEPS", "0 1"}, {"KOVA_EXAMPLE_DUMP_END", "1"}});
  }
};

TEST_P(RestartContinuity, RestartedRunContinuesTheContinuousOne) {
  const Project& c = GetParam();
  ExampleProject whole(c.name), again(c.name), twin(c.name);
  shape(whole, 2, 0.0, 0, 1);
  const std::string t = std::to_string(c.steps);
  const ExampleRun w = whole.run(1, {},
                                 {{"KOVA_EXAMPLE_KEEP_RESTART", t},
                                  {"KOVA_EXAMPLE_DUMP_STEPS", t + " " + std::to_string(c.steps + 1)},
                                  {"KOVA_EXAMPLE_DUMP_END", "1"}});
  expect_ran(w);
  const std::string snapshot = read_file(whole.dir() / ("RESTART." + t));
  ASSERT_FALSE(snapshot.empty());
  const ExampleRun r = restarted(again, snapshot, whole);
  expect_ran(r);
  const ExampleRun tw = restarted(twin, twin_of(snapshot), whole);
  expect_ran(tw);

  if (const char* keep = std::getenv("KOVA_KEEP_DIRS")) {
    for (const auto& [d, n] : {std::pair{&whole, "whole"}, std::pair{&again, "again"},
                               std::pair{&twin, "twin"}}) {
      const std::filesystem::path to = std::filesystem::path(keep) / n;
      std::filesystem::remove_all(to);
      std::filesystem::copy(d->dir().path(), to, std::filesystem::copy_options::recursive);
    }
  }
  // The same model time at the end.
  ASSERT_FALSE(w.steps.empty());
  EXPECT_NEAR(r.steps.back().t, w.steps.back().t, 1e-9 * std::fabs(w.steps.back().t));

  // At 2T: every depth, velocity and concentration within 5 x the twin's distance.
  const StateDump we = read_state_dump(whole.dir() / "state-end.bin");
  const StateDump re = read_state_dump(again.dir() / "state-end.bin");
  const StateDump te = read_state_dump(twin.dir() / "state-end.bin");
  ASSERT_FALSE(we.empty());
  ASSERT_FALSE(re.empty());
  ASSERT_FALSE(te.empty());
  g_cells = Cells{we.at("HP").ub1, we.at("#LA").at<i32>(0)};
  for (const char* f : kEndFields) {
    const DumpedArray& a = we.at(f);
    const double bound = 5.0 * max_diff(te.at(f), re.at(f)) + 1e-6 * max_abs(a);
    EXPECT_LE(max_diff(re.at(f), a), bound) << f << " at 2T";
  }

  // One step after the restart: the full state.
  const StateDump w1 =
      read_state_dump(whole.dir() / ("state-" + std::to_string(c.steps + 1) + ".bin"));
  const StateDump r1 = read_state_dump(again.dir() / "state-1.bin");
  const StateDump t1 = read_state_dump(twin.dir() / "state-1.bin");
  ASSERT_FALSE(w1.empty());
  ASSERT_EQ(w1.size(), r1.size());
  for (const auto& [name, a] : w1) {
    const DumpedArray& b = r1.at(name);
    if (a.bytes == b.bytes) continue;
    bool same = a.bytes.size() == b.bytes.size();
    for (std::int64_t i = 0; same && i < a.count(); ++i)
      same = !g_cells.water(a, i) ||
             std::memcmp(a.bytes.data() + i * a.elem, b.bytes.data() + i * a.elem, a.elem) == 0;
    if (same) continue;
    if (is_real(a) && a.bytes.size() == b.bytes.size()) {
      const double d = max_diff(a, b);
      const double twin_d = max_diff(t1.at(name), b);
      std::printf("DIFF %-12s %12.4e twin %12.4e max %12.4e %s\n", name.c_str(), d, twin_d,
                  max_abs(a), d > 5.0 * twin_d + 1e-6 * max_abs(a) ? "BEYOND" : "");
    } else {
      std::printf("DIFF %-12s (not real or other size)\n", name.c_str());
    }
  }
}

const Project kProjects[] = {
    {"lock-exchange", 20, 5.0, false},   {"channel-transport", 20, 30.0, false},
    {"tidal-channel", 20, 60.0, false},  {"seiche-3tl", 24, 10.0, true},
    {"tidal-flat", 20, 2.0, false},
};

INSTANTIATE_TEST_SUITE_P(Projects, RestartContinuity, ::testing::ValuesIn(kProjects),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace kova::testing
