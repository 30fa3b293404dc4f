// Restart files read back with care: the restart files the examples write, one value at a time
// set to what no run writes there (-1, 0, 10^6 in the file's own number form, the end of the
// allowed range + 1, NaN in place of a real, a real cut short by a digit), each file once cut
// inside its last number, and the project restarted from them for a step or two. Every field of
// a file of named fields and every kind of value of a file of fixed layout is taken (a value at
// one cell of each, drawn with a fixed seed). No run may end on a signal, a sanitizer report or
// a hang, and a run that stops must name the file, in a file of named fields or clock values the
// field too: a stop in a step that does not is a value the reader let through. (A stop of the
// model in the first steps after a restart names the restart files the run read: a value a
// reader allows may still be one this set-up cannot run from.) The whole sweep
// runs when KOVA_RESTART_SWEEP_EXE names a kova program (the address and undefined-behaviour
// sanitizer build of CI); a case of the multi-class bed runs always, on the program of this
// build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "grid/restart_twin.hpp"
#include "hydro/example_run.hpp"

namespace kova::testing {
namespace {

// A project the sweep restarts and the edits that make it write its restart files.
struct Project {
  const char* label;
  const char* name;
  double dt;  // base step [s]
  // Text replaced in side files, by file (from, to): always, and in the restarted runs only.
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> text_edits = {};
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> restart_edits = {};
  const char* timeloop = nullptr;   // card C1A value 4, when changed
  bool toxics = false;              // card C6 row 5 switched on
  const char* nbalsteps = nullptr;  // card C7 value 6, when changed
  const char* wetdry = nullptr;     // card C5 value 5, when changed
  // The water-quality restart files with nine digits a value rewritten in the shorter forms of
  // earlier writers, which the readers still take, and only those files perturbed.
  bool older_forms = false;
};

// The water-quality restart files of nine digits a value and the decimals their earlier writers
// gave: "(2I5,1P,nE12.4)", "(I5,1P,100E12.4)" and "(I6,1P,4E13.5)".
const std::pair<const char*, int> kOlderForms[] = {
    {"wqwcrst.inp", 4}, {"wqsdrst.inp", 4}, {"wqrpemrst.inp", 5}};

// The restart files a run writes and the names a restarted run reads them by.
const std::pair<const char*, const char*> kRestartFiles[] = {
    {"RESTART.OUT", "restart.inp"},       {"TEMP.RST", "temp.rst"},
    {"SEDZLJRST.OUT", "sedzljrst.inp"},   {"PNHYDRST.OUT", "pnhydrst.inp"},
    {"BUOYRST.OUT", "buoyrst.inp"},       {"WVELRST.OUT", "wvelrst.inp"},
    {"WQBINRST.OUT", "wqbinrst.inp"},     {"WQWCRST.OUT", "wqwcrst.inp"},
    {"WQWCCLKRST.OUT", "wqwcclkrst.inp"}, {"WQSDRST.OUT", "wqsdrst.inp"},
    {"WQSDCLKRST.OUT", "wqsdclkrst.inp"}, {"WQRPEMRST.OUT", "wqrpemrst.inp"},
    {"BEDRST.BDN", "bedrst.bdn"},         {"RSTWD.OUT", "rstwd.inp"}};

constexpr int kWriteSteps = 4;    // steps of the run that writes the files
constexpr int kRestartSteps = 2;  // steps of a restarted run

void replace_text(const std::filesystem::path& file, const std::string& from,
                  const std::string& to) {
  std::string text = read_file(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << file << ": " << from;
  text.replace(at, from.size(), to);
  write_file(file, text);
}

// The project copied into dir: steps of dt from start [s], restarts read (rstin) and written
// at its end (rstout), every transported group written and read.
void shape(const Project& c, const std::filesystem::path& dir, int steps, double start, int rstin,
           bool restart) {
  Control ctl(read_file(dir / "KOVA.INP"));
  // The times of card C8 in the project's own time unit [s].
  const double unit = std::atof(ctl.get("C8", 0, 0).c_str());
  std::ostringstream tref, tstart;
  tref.precision(17);
  tstart.precision(17);
  tref << steps * c.dt;
  tstart << start / (unit > 0.0 ? unit : 1.0);
  if (c.timeloop != nullptr) ctl.set("C1A", 0, 3, c.timeloop);
  ctl.set("C7", 0, 0, "1");
  ctl.set("C7", 0, 1, std::to_string(steps));
  ctl.set("C8", 0, 1, tstart.str());
  ctl.set("C8", 0, 2, tref.str());
  ctl.set("C2", 0, 0, std::to_string(rstin));
  ctl.set("C2", 0, 1, "1");
  if (c.toxics) ctl.set("C6", 5, 0, "1");
  if (c.nbalsteps != nullptr) ctl.set("C7", 0, 5, c.nbalsteps);
  if (c.wetdry != nullptr) ctl.set("C5", 0, 4, c.wetdry);
  for (std::size_t k = 1; k <= 8; ++k)
    if (ctl.get("C6", k, 0) != "0" && !ctl.get("C6", k, 0).empty()) {
      ctl.set("C6", k, 8, "1");
      ctl.set("C6", k, 9, "1");
    }
  write_file(dir / "KOVA.INP", ctl.text());
  for (const auto& [file, e] : c.text_edits) replace_text(dir / file, e.first, e.second);
  if (restart)
    for (const auto& [file, e] : c.restart_edits) replace_text(dir / file, e.first, e.second);
}

RunResult run_in(const std::string& exe, const std::filesystem::path& dir) {
  RunOptions o;
  o.exe = exe;
  o.args = {"-NOP"};
  o.cwd = dir;
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"},
           {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0"},
           {"UBSAN_OPTIONS", "print_stacktrace=1"}};
  o.timeout = 120.0;
  return run_program(o);
}

std::string tail(const std::string& s) { return s.size() > 2500 ? s.substr(s.size() - 2500) : s; }

// What is wrong with the end of a run, or nothing: a hang, a signal, a sanitizer report, an
// exit status other than 0 and 1.
std::string crash_of(const RunResult& r) {
  if (r.timed_out) return "HANG";
  if (!r.exited) return "SIGNAL " + std::to_string(r.signal);
  const std::string all = r.out + r.err;
  if (all.find("AddressSanitizer") != std::string::npos ||
      all.find("runtime error:") != std::string::npos ||
      all.find("LeakSanitizer") != std::string::npos)
    return "SANITIZER REPORT";
  if (r.code != 0 && r.code != 1) return "EXIT STATUS " + std::to_string(r.code);
  return {};
}

// ---- One value of a file.

// A value to perturb: the byte range of its token in the file, the field it belongs to (empty
// in the files of fixed layout), and whether the file's field holds integers.
struct Target {
  std::size_t at = 0, size = 0;
  std::string field;
  bool integer = false;
};

bool is_number(const std::string& t) {
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end != t.c_str() && *end == '\0';
}

// The tokens of text with their offsets, line by line.
struct Token {
  std::size_t at, size;
  std::string text;
};
std::vector<std::vector<Token>> token_lines(const std::string& text) {
  std::vector<std::vector<Token>> lines(1);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      lines.emplace_back();
      ++i;
    } else if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == ',') {
      ++i;
    } else {
      const std::size_t a = i;
      while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\t' &&
             text[i] != '\r' && text[i] != ',')
        ++i;
      lines.back().push_back({a, i - a, text.substr(a, i - a)});
    }
  }
  return lines;
}

// The middle value of every field of a named-field file (a field of cells then lies in a water
// cell), and every value of a clock file's "NAME VALUE" lines.
std::vector<Target> named_targets(const std::string& text, bool clock) {
  std::vector<Target> out;
  const auto lines = token_lines(text);
  if (clock) {
    for (const auto& l : lines)
      if (l.size() == 2 && !is_number(l[0].text) && is_number(l[1].text))
        out.push_back(
            {l[1].at, l[1].size, l[0].text, l[1].text.find_first_of(".E") == std::string::npos});
    return out;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.size() != 3 || is_number(l[0].text) || !is_number(l[2].text)) continue;
    const long n = std::atol(l[2].text.c_str());
    std::vector<Token> values;
    for (std::size_t j = i + 1; j < lines.size() && static_cast<long>(values.size()) < n; ++j)
      values.insert(values.end(), lines[j].begin(), lines[j].end());
    if (values.empty()) continue;
    const Token& v = values[values.size() / 2];
    out.push_back({v.at, v.size, l[0].text, l[1].text == "I4"});
  }
  return out;
}

// The signature of a line of a file of fixed layout: a letter for each of its tokens, I for an
// integer, R for a real, T for text; empty for a line without numbers and, with named lines
// skipped, for a "NAME VALUE" line of a clock file (named_targets takes those).
bool is_integer(const std::string& t) {
  return is_number(t) && t.find_first_of(".EeDd") == std::string::npos;
}
std::string signature(const std::vector<Token>& line, bool skip_named) {
  std::string s;
  bool number = false;
  for (const Token& t : line) {
    const bool n = is_number(t.text);
    number = number || n;
    s += !n ? 'T' : is_integer(t.text) ? 'I' : 'R';
  }
  if (!number || (skip_named && !line.empty() && !is_number(line[0].text))) return {};
  return s;
}

// The values of a file of fixed layout, one of every kind. Its lines form runs of records
// repeated cell after cell (the cell blocks of a snapshot, the boundary tables, one record a
// cell of a side file): a run is the shortest period of the lines' signatures that repeats at
// least twice, extended while it holds, and a line that begins no such run is a run of its own.
// A kind is a line of a run's period and a column of it; each kind gives its value at one of the
// run's repetitions, drawn with a fixed seed, so every record and value of a record is covered
// while a large grid adds no runs.
std::vector<Target> fixed_targets(const std::string& text, bool skip_named, std::uint32_t seed) {
  std::vector<Target> out;
  const auto lines = token_lines(text);
  std::vector<std::string> sig(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) sig[i] = signature(lines[i], skip_named);
  std::mt19937 draw(seed);
  constexpr std::size_t kLongestPeriod = 120;  // lines of the largest record block
  std::size_t i = 0;
  while (i < lines.size()) {
    if (sig[i].empty()) {
      ++i;
      continue;
    }
    std::size_t period = 0;
    for (std::size_t p = 1; p <= kLongestPeriod && i + 2 * p <= lines.size() && period == 0; ++p) {
      bool repeats = true;
      for (std::size_t j = 0; j < p && repeats; ++j)
        repeats = !sig[i + j].empty() && sig[i + j] == sig[i + j + p];
      if (repeats) period = p;
    }
    std::size_t reps = 1;
    if (period == 0) {
      period = 1;
    } else {
      std::size_t end = i + period;
      while (end < lines.size() && sig[end] == sig[end - period]) ++end;
      reps = (end - i) / period;
    }
    for (std::size_t j = 0; j < period; ++j) {
      const std::size_t r = reps > 1 ? draw() % reps : 0;
      for (const Token& t : lines[i + j + r * period])
        if (is_number(t.text)) out.push_back({t.at, t.size, "", is_integer(t.text)});
    }
    i += reps * period;
  }
  return out;
}

// The value v written in the form of the number t of a file: an integer as an integer, a real
// with the same decimals and, where t has an exponent, the same scale of its mantissa (0.ddd
// or d.ddd), exponent letter and digits of the power, so that a reader that checks the form
// of its numbers reads it as a value.
std::string in_form(const std::string& t, double v) {
  if (is_integer(t)) return std::to_string(static_cast<long long>(v));
  const std::size_t dot = t.find('.');
  if (dot == std::string::npos) return std::to_string(v);
  std::size_t k = dot + 1;
  while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
  const int decimals = static_cast<int>(k - dot - 1);
  char buf[128];
  if (k == t.size()) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
  }
  const bool letter = std::isalpha(static_cast<unsigned char>(t[k])) != 0;
  const std::size_t power_digits = t.size() - k - (letter ? 2 : 1);
  const bool leading_zero = dot >= 1 && t[dot - 1] == '0';
  int e = 0;
  double m = v;
  if (v != 0.0) {
    e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    if (leading_zero) e += 1;
    m = v / std::pow(10.0, e);
  }
  std::snprintf(buf, sizeof buf, "%.*f", decimals, m);
  std::string mant = buf;
  std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(power_digits), std::abs(e));
  return mant + (letter ? std::string(1, t[k]) : std::string()) + (e < 0 ? "-" : "+") + buf;
}

// The number t cut short by its last digit (a real loses a decimal).
std::string cut_short(const std::string& t) {
  std::size_t k = t.find('.');
  if (k == std::string::npos) return t.substr(0, t.size() - 1);
  ++k;
  while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
  return t.substr(0, k - 1) + t.substr(k);
}

// ---- The sweep.

struct Case {
  std::string file;  // the name the restarted run reads
  Target target;
  std::string value;
  bool cut = false;  // the file ends inside the target's number, which keeps value
};

std::string describe(const Case& c) {
  return c.file + (c.target.field.empty() ? "" : " " + c.target.field) + " at byte " +
         std::to_string(c.target.at) + (c.cut ? " (THE FILE ENDS THERE)" : "") + " = " + c.value;
}

// The end of the allowed range a refusal gives ("ALLOWED IS FROM 1 TO 5"), or none.
bool range_end(const std::string& out, long& end) {
  static const std::regex re("ALLOWED IS FROM -?[0-9]+ TO (-?[0-9]+)");
  std::smatch m;
  if (!std::regex_search(out, m, re)) return false;
  end = std::atol(m[1].str().c_str());
  return true;
}

class Sweep {
 public:
  Sweep(std::string exe, const Project& p) : exe_(std::move(exe)), project_(p) {}

  // Writes the files in a run of its own and checks that a restart from them as written runs.
  bool prepare() {
    copy_example(writer_, project_.name);
    shape(project_, writer_.path(), kWriteSteps, 0.0, 0, false);
    const RunResult w = run_in(exe_, writer_.path());
    EXPECT_TRUE(w.exited && w.code == 0) << project_.label << ": the writing run failed\n"
                                         << tail(w.out + w.err);
    if (!(w.exited && w.code == 0)) return false;
    for (const auto& [out, in] : kRestartFiles) {
      const std::filesystem::path f = std::filesystem::path(writer_.path()) / "#output" / out;
      if (std::filesystem::exists(f)) files_.push_back({in, read_file(f)});
    }
    EXPECT_FALSE(files_.empty()) << project_.label;
    if (project_.older_forms)
      for (auto& [name, text] : files_)
        for (const auto& [file, decimals] : kOlderForms)
          if (name == file) {
            const std::string older = in_older_form(text, decimals);
            EXPECT_NE(older, text) << name << " holds no real of nine digits";
            text = older;
            swept_.insert(name);
          }
    return true;
  }

  // A copy restarted from the files, each as written but for the one value of c, and the file
  // edited given through edit.
  RunResult restart(const TempDir& dir, const Case* c, const std::string& edited = {},
                    const std::function<std::string(const std::string&)>& edit = {}) const {
    for (const auto& [name, text] : files_) {
      std::string t = name == edited ? edit(text) : text;
      if (c != nullptr && c->file == name) {
        if (c->cut)
          t = t.substr(0, c->target.at) + c->value;
        else
          t.replace(c->target.at, c->target.size, c->value);
      }
      write_file(dir / name, t);
    }
    return run_in(exe_, dir.path());
  }
  void make_copy(const TempDir& dir) const {
    copy_example(dir, project_.name);
    shape(project_, dir.path(), kRestartSteps, kWriteSteps * project_.dt, 1, true);
  }

  // Every value of a named-field file's fields (the middle one of each), every clock value,
  // and a value of every kind of a file of fixed layout (the rest of a clock file too), each
  // set to -1, 0 and 10^6 in the form the file writes it, and to NaN and its own number cut
  // short by a digit (reals) or the end of the 32-bit range (integers); and each file once cut
  // inside its last number.
  std::vector<Case> cases() const {
    std::vector<Case> out;
    std::uint32_t seed = 52572;
    for (const auto& [name, text] : files_) {
      if (project_.older_forms && swept_.count(name) == 0) continue;
      const bool clock = name.find("clkrst") != std::string::npos;
      const bool named = text.find(" R8 ") != std::string::npos ||
                         text.find(" R4 ") != std::string::npos ||
                         text.find(" I4 ") != std::string::npos;
      std::vector<Target> targets =
          named || clock ? named_targets(text, clock) : std::vector<Target>{};
      if (!named) {
        const std::vector<Target> more = fixed_targets(text, clock, seed++);
        targets.insert(targets.end(), more.begin(), more.end());
      }
      for (const Target& t : targets) {
        const std::string number = text.substr(t.at, t.size);
        std::vector<std::string> values = {in_form(number, -1.0), in_form(number, 0.0),
                                           in_form(number, 1.0e6)};
        if (!t.integer) values.insert(values.end(), {"NaN", cut_short(number)});
        if (t.integer) values.push_back("2147483647");
        for (const std::string& v : values) out.push_back({name, t, v});
      }
      // The last number of the file, cut inside: the file ends two characters before its end.
      const auto lines = token_lines(text);
      for (auto l = lines.rbegin(); l != lines.rend(); ++l)
        if (!l->empty()) {
          const Token& last = l->back();
          if (last.size >= 3)
            out.push_back({name,
                           {last.at, last.size, "", is_integer(last.text)},
                           last.text.substr(0, last.size - 2),
                           true});
          break;
        }
    }
    return out;
  }
  const std::vector<std::pair<std::string, std::string>>& files() const { return files_; }

 private:
  std::string exe_;
  const Project& project_;
  TempDir writer_;
  std::vector<std::pair<std::string, std::string>> files_;
  std::set<std::string> swept_;  // the files perturbed, when not all
};

// A run that has logged its step 0 has read its restart files: a stop after that is the
// model's own, in a step, not a refusal of a file.
bool stepped(const TempDir& dir) {
  return read_file(std::filesystem::path(dir.path()) / "#output" / "TIME.LOG").find(" N =") !=
         std::string::npos;
}

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The stop's message: the last lines of a run's console, but for the progress lines of the
// readers ("READING RESTART FILE: ...", " WQ: RESTART: ...").
std::string stop_text(const RunResult& r) {
  const std::vector<std::string> lines = split_lines(r.out);
  std::string out;
  const std::size_t from = lines.size() > 8 ? lines.size() - 8 : 0;
  for (std::size_t i = from; i < lines.size(); ++i) {
    const std::size_t a = lines[i].find_first_not_of(' ');
    if (a == std::string::npos) continue;
    const std::string t = lines[i].substr(a);
    if (t.rfind("READING", 0) == 0 || t.rfind("WQ:", 0) == 0 || t.rfind("SCANNING", 0) == 0 ||
        t.rfind("SD READING", 0) == 0)
      continue;
    out += lines[i] + "\n";
  }
  return out + r.err;
}

// A stop that names the perturbed file: its reader refused the value.
bool refused(const Case& c, const RunResult& r) {
  return r.code != 0 && stop_text(r).find(upper(c.file)) != std::string::npos;
}

// The sweep's check of one restarted run in dir: the faults, one a line, or nothing. A stop
// that names the file is a refusal, and in a file of named values it names the field too; a
// stop that does not, before or in a step, is a fault: a value the file may not hold was let
// through to the model.
std::string fault_of(const Case& c, const RunResult& r, const TempDir& dir) {
  const std::string crash = crash_of(r);
  if (!crash.empty()) return describe(c) + ": " + crash + "\n" + tail(r.out + r.err) + "\n";
  if (r.code == 0) return {};
  const std::string all = stop_text(r);
  if (refused(c, r)) {
    // A reader's refusal names the field; a stop of the model names the files it restarted
    // from, not a field it never checked.
    const bool model = all.find("THIS RUN RESTARTED") != std::string::npos;
    if (!model && !c.target.field.empty() && all.find(c.target.field) == std::string::npos)
      return describe(c) + ": THE REFUSAL NAMES NOT THE FIELD\n" + tail(all) + "\n";
    return {};
  }
  return describe(c) +
         (stepped(dir) ? ": A STOP IN A STEP THAT NAMES NOT THE FILE\n"
                       : ": A STOP BEFORE THE FIRST STEP THAT NAMES NOT THE FILE\n") +
         tail(all) + "\n";
}

// The last line of a run's console but for the line naming the restart files: the stop's
// message, for the sweep's summary.
std::string last_line(const std::string& out);
std::string last_line_before_note(const std::string& out) {
  const std::size_t at = out.rfind(" THIS RUN RESTARTED");
  return last_line(at == std::string::npos ? out : out.substr(0, at));
}

// The last line of a run's console: the stop's message, for the sweep's summary.
std::string last_line(const std::string& out) {
  const std::vector<std::string> lines = split_lines(out);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->find_first_not_of(' ') != std::string::npos &&
        it->find("TIMING") == std::string::npos && it->rfind("T ", 0) != 0 &&
        it->rfind("CPU", 0) != 0 && it->rfind("ELAPSED", 0) != 0 &&
        it->find("*****") == std::string::npos && it->find("KOVA_MOX_OMP") == std::string::npos)
      return it->substr(0, 120);
  return {};
}

// The wq-basin runs with diagenesis and rooted plants, and restarts every water-quality state.
using TextEdits = std::vector<std::pair<std::string, std::pair<std::string, std::string>>>;
const TextEdits kWqBasinRunEdits = {
    {"wq3dwc.inp",
     {"  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
      "  1  21  2  2  60  2  21  3  1  0  1  3600.0  1"}},
    {"wq3dwc.inp", {"  4  0  2  0  0  0  0  1  0", "  4  0  1  0  0  0  0  1  0"}},
    {"wq3dwc.inp",
     {" BENTHIC FLUXES                             wqbenflx.inp",
      " BENTHIC FLUXES                             NONE"}}};
const TextEdits kWqBasinRestartEdits = {
    {"wq3dwc.inp", {"  0  0  0  0  0  0  0  1.0  1", "  2  0  0  0  0  0  0  1.0  1"}},
    {"wq3dsd.inp", {"  1  0  1  1  0", "  1  2  1  1  0"}},
    {"wqrpem.inp", {"0 0 0 10.0 10.0 8.0 1.0 2.0", "2 0 0 10.0 10.0 8.0 1.0 2.0"}}};

const Project kProjects[] = {
    // Every group of the snapshot, the bed, the toxics, temperature (temp.rst), buoyancy and the
    // vertical velocity of the three-level loop.
    {.label = "sediment_channel_3tl",
     .name = "sediment-channel",
     .dt = 30.0,
     .text_edits = {},
     .restart_edits = {},
     .timeloop = "0",
     .toxics = true,
     .nbalsteps = "2"},
    {.label = "sedzlj_channel", .name = "sedzlj-channel", .dt = 30.0},
    {.label = "standing_wave", .name = "standing-wave", .dt = 0.005},
    // The wet and dry state of the run that wrote the snapshot (rstwd.inp).
    {.label = "tidal_flat_wet_dry", .name = "tidal-flat", .dt = 2.0, .wetdry = "99"},
    // The water quality with diagenesis and rooted plants: its restarts and clocks.
    {.label = "wq_basin",
     .name = "wq-basin",
     .dt = 900.0,
     .text_edits = kWqBasinRunEdits,
     .restart_edits = kWqBasinRestartEdits},
    // The same, its water-column, bed and plant restarts in the shorter forms of earlier writers.
    {.label = "wq_basin_older_forms",
     .name = "wq-basin",
     .dt = 900.0,
     .text_edits = kWqBasinRunEdits,
     .restart_edits = kWqBasinRestartEdits,
     .older_forms = true},
};

class RestartSweep : public ::testing::TestWithParam<Project> {};

std::ostream& operator<<(std::ostream& os, const Project& p) { return os << p.label; }

// Every value of every restart file of the project, perturbed one at a time, on as many
// workers as the machine gives (each its own copy of the project); a refusal that gives the
// range's end is tried once more with the end + 1. A run either ends well or stops naming the
// file it was given; any other stop, in a step or before one, is a fault.
TEST_P(RestartSweep, NoValueOfARestartFileCrashesTheRestartedRun) {
  const char* exe = std::getenv("KOVA_RESTART_SWEEP_EXE");
  if (exe == nullptr || *exe == '\0') GTEST_SKIP() << "KOVA_RESTART_SWEEP_EXE names no program";
  Sweep sweep(exe, GetParam());
  ASSERT_TRUE(sweep.prepare());
  {
    TempDir dir;
    sweep.make_copy(dir);
    const RunResult r = sweep.restart(dir, nullptr);
    ASSERT_TRUE(r.exited && r.code == 0) << "the restart from the files as written failed\n"
                                         << tail(r.out + r.err);
  }
  std::vector<Case> cases = sweep.cases();
  std::mutex lock;
  std::string faults;
  long refusals = 0, noted_stops = 0, stopped = 0, early = 0, accepted = 0, fault_count = 0;
  std::set<std::string> stops;  // the messages of the stops in a step
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
  std::vector<std::thread> team;
  for (unsigned w = 0; w < workers; ++w)
    team.emplace_back([&] {
      TempDir dir;
      sweep.make_copy(dir);
      for (std::size_t i = next++; i < cases.size(); i = next++) {
        Case c = cases[i];
        RunResult r = sweep.restart(dir, &c);
        std::string f = fault_of(c, r, dir);
        const bool named = r.code != 0 && refused(c, r);
        // A stop of the model in the first steps after the restart names the files it read.
        const bool noted = named && stop_text(r).find("THIS RUN RESTARTED") != std::string::npos;
        const bool in_step = r.code != 0 && !named && stepped(dir);
        long end = 0;
        if (f.empty() && named && !noted && c.target.integer && !c.cut &&
            range_end(r.out + r.err, end)) {
          Case beyond = c;
          beyond.value = std::to_string(end + 1);
          const RunResult rb = sweep.restart(dir, &beyond);
          f += fault_of(beyond, rb, dir);
        }
        const std::lock_guard<std::mutex> g(lock);
        faults += f;
        fault_count += f.empty() ? 0 : 1;
        if (r.code != 0 && (!named || noted)) stops.insert(last_line_before_note(r.out));
        (r.code == 0 ? accepted
         : noted     ? noted_stops
         : named     ? refusals
         : in_step   ? stopped
                     : early) += 1;
      }
    });
  for (std::thread& t : team) t.join();
  EXPECT_EQ(faults, "");
  EXPECT_GT(refusals, 0);
  std::cout << GetParam().label << ": " << cases.size() << " values, " << refusals << " refused, "
            << noted_stops << " stopped in a step naming the restart files, " << stopped
            << " stopped in a step naming not the file, " << early
            << " stopped before a step naming not the file, " << accepted << " accepted, "
            << fault_count << " faults\n";
  for (const std::string& m : stops) std::cout << "  stopped in a step: " << m << "\n";
}

INSTANTIATE_TEST_SUITE_P(Projects, RestartSweep, ::testing::ValuesIn(kProjects),
                         [](const auto& info) { return std::string(info.param.label); });

// The top bed layer KBT of one cell of the multi-class bed beyond the bed's layers, at 0 and
// negative: the restart stops naming sedzljrst.inp, the field, the cell and the layers allowed,
// before a step, and writes no restart file.
TEST(RestartRanges, TopBedLayerOutsideTheBedIsRefused) {
  Sweep sweep(KOVA_EXE, kProjects[1]);
  ASSERT_TRUE(sweep.prepare());
  std::string text;
  for (const auto& [name, t] : sweep.files())
    if (name == "sedzljrst.inp") text = t;
  ASSERT_FALSE(text.empty());
  std::vector<Target> kbt;
  for (const Target& t : named_targets(text, false))
    if (t.field == "KBT") kbt.push_back(t);
  ASSERT_EQ(kbt.size(), 1u);
  TempDir dir;
  sweep.make_copy(dir);
  for (const char* v : {"99", "1000000", "0", "-1"}) {
    const Case c{"sedzljrst.inp", kbt[0], v};
    const RunResult r = sweep.restart(dir, &c);
    EXPECT_EQ(crash_of(r), "") << v;
    EXPECT_EQ(r.code, 1) << v;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("SEDZLJRST.INP: KBT\\([0-9]+\\) = " + std::string(v) +
                          " OF CELL L = [0-9]+ \\(I,J = [0-9]+ [0-9]+\\): ALLOWED IS FROM 1 TO "
                          "[0-9]+")))
        << v << "\n"
        << tail(r.out);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(dir.path()) / "#output" / "SEDZLJRST.OUT"))
        << v;
  }
}

}  // namespace
}  // namespace kova::testing

namespace kova::testing {
namespace {

// ---- Restart files edited as a damaged disk or a hand might edit them.

// Line n (from 0) of text, and text with line n given by f of its tokens.
std::vector<std::string> lines_of(const std::string& text) { return split_lines(text); }
std::string with_line(const std::string& text, std::size_t n,
                      const std::function<std::string(const std::string&)>& f) {
  std::vector<std::string> lines = lines_of(text);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i == n ? f(lines[i]) : lines[i]) + "\n";
  return out;
}
// The k-th token (from 0) of a line set to v, in the token's own form.
std::string token_set(const std::string& line, std::size_t k, double v) {
  const auto t = token_lines(line);
  const Token& x = t.at(0).at(k);
  std::string out = line;
  return out.replace(x.at, x.size, in_form(x.text, v));
}
// The line of a clock file that begins with name, its value set to v in its own form.
std::string clock_set(const std::string& text, const std::string& name, double v) {
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (tokens(lines[i]).size() == 2 && tokens(lines[i])[0] == name)
      return with_line(text, i, [&](const std::string& l) { return token_set(l, 1, v); });
  ADD_FAILURE() << name << " is not in the clock file";
  return text;
}

struct Mutation {
  const char* what;
  std::size_t project;  // of kMutated
  const char* file;     // the name the restarted run reads
  std::function<std::string(const std::string&)> edit;
  const char* refusal;  // a pattern the stop must match; nullptr: the run ends as the unedited
};

// The coastal basin with its sixteen layers of turbulence, the layered channel with its bed and
// temperature on the three-level loop, and the water-quality basin with its clocks.
const Project kMutated[] = {
    {.label = "coastal_basin", .name = "coastal-basin", .dt = 300.0},
    kProjects[0],
    kProjects[4],
};

const Mutation kMutations[] = {
    {"a negative TURBQ2 of an interior interface", 0, "restart.inp",
     [](const std::string& t) {
       // Lines 11 and 12 of the first cell block: TURBQ2 of the interfaces 0 to 16.
       return with_line(t, 11, [](const std::string& l) { return token_set(l, 3, -0.5); });
     },
     "READ ERROR ON FILE RESTART.INP ERR 1008 L = +2\n RECORD 7 \\(TURBQ2 OF THE INTERFACES 0 "
     "TO KC\\) OF CELL L = 2 \\(I,J = [0-9]+ [0-9]+\\): THE VALUE \\(VALUE 4 OF 17\\) = -0.5: "
     "ALLOWED IS 0 OR MORE"},
    {"a TURBQ2 of 0 at an interior interface, below the closure's least", 0, "restart.inp",
     [](const std::string& t) {
       return with_line(t, 11, [](const std::string& l) { return token_set(l, 5, 0.0); });
     },
     "RECORD 7 \\(TURBQ2 OF THE INTERFACES 0 TO KC\\) OF CELL L = 2 .*: THE VALUE \\(VALUE 6 OF "
     "17\\) = 0: ALLOWED IS [0-9.e+-]+ OR MORE"},
    {"restart.inp cut inside its last number", 1, "restart.inp",
     [](const std::string& t) { return t.substr(0, t.size() - 7); },
     "RESTART.INP .*\n RECORD 24 \\(QSUMCELL, QSUMLK OF THE LAYERS\\) OF CELL L = 33 .*: VALUE 4 "
     "OF 4: THE NUMBER \"[-0-9.E+]+\" IS NOT OF THE FORM E17.8"},
    {"temp.rst cut inside its last number", 1, "temp.rst",
     [](const std::string& t) { return t.substr(0, t.size() - 2); },
     "TEMP.RST: BEDTEMP OF CELL L = 33 \\(I,J = [0-9]+ [0-9]+\\): THE NUMBER \"[-0-9.]+\" IS NOT "
     "OF THE FORM F7.3"},
    {"temp.rst with two records swapped", 1, "temp.rst",
     [](const std::string& t) {
       std::vector<std::string> l = lines_of(t);
       std::swap(l[0], l[1]);
       std::string out;
       for (const std::string& x : l) out += x + "\n";
       return out;
     },
     "TEMP.RST: THE RECORD OF CELL L = 2 \\(I,J = [0-9]+ [0-9]+\\) NAMES L, I, J = 3 [0-9]+ "
     "[0-9]+: THE RECORDS ARE OUT OF PLACE"},
    {"WQTIMEACC far beyond any step", 2, "wqwcclkrst.inp",
     [](const std::string& t) { return clock_set(t, "WQTIMEACC", 1.0e30); },
     "WQWCCLKRST.INP: WQTIMEACC = 1[.0-9]*e\\+30: ALLOWED IS FROM 0 TO 0.041666"},
    {"WQTIMEACC of half a day, beyond the kinetic step", 2, "wqwcclkrst.inp",
     [](const std::string& t) { return clock_set(t, "WQTIMEACC", 0.5); },
     "WQWCCLKRST.INP: WQTIMEACC = 0.5: ALLOWED IS FROM 0 TO 0.041666"},
    {"a benthic flux of 1e30", 2, "wqsdclkrst.inp",
     [](const std::string& t) {
       const std::vector<std::string> l = lines_of(t);
       std::size_t at = 0;
       while (at < l.size() && l[at].find("BENFLUX1") == std::string::npos) ++at;
       return with_line(t, at + 3, [](const std::string& x) { return token_set(x, 2, 1.0e30); });
     },
     "WQSDCLKRST.INP: BENFLUX2 = 1[.0-9]*e\\+30 OF CELL L = 4 \\(I,J = [0-9]+ [0-9]+\\): ALLOWED "
     "IS "
     "FROM -100000 TO 100000"},
    {"the driver block of wqsdclkrst.inp damaged beside wqwcclkrst.inp", 2, "wqsdclkrst.inp",
     [](const std::string& t) {
       const std::size_t at = t.find("ITNWQ");
       const std::size_t end = t.find('\n', at);
       std::string out = t;
       return out.replace(at, end - at, "       ITNWQ abc");
     },
     "READ ERROR IN THE VALUE OF ITNWQ\n IN FILE WQSDCLKRST.INP"},
    {"wqwcrst.inp with its records shuffled", 2, "wqwcrst.inp",
     [](const std::string& t) {
       std::vector<std::string> l = lines_of(t);
       std::reverse(l.begin() + 2, l.end());
       std::string out;
       for (const std::string& x : l) out += x + "\n";
       return out;
     },
     nullptr},
    {"restart.inp with blank lines after its last record", 1, "restart.inp",
     [](const std::string& t) { return t + "\n   \n"; }, nullptr},
};

// Each edit is refused naming the file and the field, record or cell, and writes no restart
// file, or the run ends as the restart from the files as written does, with the same
// restart files.
TEST(RestartMutations, EachEditIsRefusedNamingTheFileOrChangesNothing) {
  // The program of this build, or the one KOVA_RESTART_SWEEP_EXE names.
  const char* named = std::getenv("KOVA_RESTART_SWEEP_EXE");
  const std::string exe = named != nullptr && *named != '\0' ? named : KOVA_EXE;
  std::vector<std::unique_ptr<Sweep>> sweeps;
  std::vector<std::unique_ptr<TempDir>> plain;
  for (const Project& p : kMutated) {
    sweeps.push_back(std::make_unique<Sweep>(exe, p));
    ASSERT_TRUE(sweeps.back()->prepare()) << p.label;
    plain.push_back(std::make_unique<TempDir>());
    sweeps.back()->make_copy(*plain.back());
    const RunResult r = sweeps.back()->restart(*plain.back(), nullptr);
    ASSERT_TRUE(r.exited && r.code == 0) << p.label << "\n" << tail(r.out + r.err);
  }
  for (const Mutation& m : kMutations) {
    SCOPED_TRACE(m.what);
    const Sweep& sweep = *sweeps[m.project];
    TempDir dir;
    sweep.make_copy(dir);
    const RunResult r = sweep.restart(dir, nullptr, m.file, m.edit);
    ASSERT_EQ(crash_of(r), "");
    const std::filesystem::path out = std::filesystem::path(dir.path()) / "#output";
    if (m.refusal != nullptr) {
      EXPECT_EQ(r.code, 1) << last_line(r.out);
      EXPECT_TRUE(std::regex_search(r.out, std::regex(m.refusal))) << tail(r.out);
      EXPECT_FALSE(std::filesystem::exists(out / "RESTART.OUT"));
      continue;
    }
    EXPECT_EQ(r.code, 0) << tail(r.out + r.err);
    for (const auto& [written, read] : kRestartFiles) {
      const std::filesystem::path a =
          std::filesystem::path(plain[m.project]->path()) / "#output" / written;
      if (!std::filesystem::exists(a)) continue;
      EXPECT_EQ(read_file(out / written), read_file(a)) << written;
    }
  }
}

}  // namespace
}  // namespace kova::testing
