// A run restarted from its own snapshot continues the run that wrote it. Each project runs 2T
// without a stop, keeping the restart files written at T; a second copy restarts from those
// files (card C2 value 1 = 1, start time T) and runs to 2T; a third restarts from twins of the
// files whose every real has its last printed digit moved by one, which shows how far the
// files' digits alone move the answer. The snapshot holds the single-precision values, not the
// remainders the model keeps below their spacing, so a restart takes those as 0: the run the
// restarted one continues is the continuous one with its remainders set to 0 at T, run as a
// fourth copy. The restarted run must then match that one at 2T within five times the twin's
// distance: every real of the model state (which holds every field the restart files are
// written from) and every field of the restart files of named fields, which also hold work
// that lies outside the model state. One step after the restart every registry array either
// matches bit for bit or is one of the fields that carry the file's rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grid/restart_twin.hpp"
#include "hydro/example_run.hpp"
#include "hydro/state_dump.hpp"

namespace kova::testing {
namespace {

// The water cells of the runs compared.
Cells g_cells;

double max_abs(const DumpedArray& a) { return kova::testing::max_abs(g_cells, a); }
double max_diff(const DumpedArray& a, const DumpedArray& b) {
  return kova::testing::max_diff(g_cells, a, b);
}

// The fields compared at 2T in a run over a sediment bed: the flow, the concentrations and the
// bed the restart files hold. The bed step forms many more fields from these (stresses, layer
// work, the initial bed kept for the diagnostics), which a restart forms anew from its own
// start or which follow the rounded state more closely than the state itself.
const char* const kBedEndFields[] = {
    "HP",    "H1P",   "UVEL", "VVEL",    "WVEL",    "SAL",       "TEM",      "DYE",
    "TOX",   "TOX1",  "TOXB", "TOXB1",   "SED",     "SED1",      "SND",      "SND1",
    "SEDB",  "SEDB1", "SNDB", "SNDB1",   "HBED",    "HBED1",     "VRDBED",   "PORBED",
    "HBEDT", "ZBEDB", "BELV", "BDENBED", "ZLJBEDA", "ZLJTAUCRL", "ZLJERATE", "ZLJBEDMASS0"};

// ---- Restart files of named fields.

// The fields of such a file by name: every value of a field's lines after its "NAME KIND
// COUNT" line.
std::map<std::string, std::vector<double>> named_fields(const std::string& text) {
  std::map<std::string, std::vector<double>> out;
  std::vector<double>* at = nullptr;
  bool title = true;
  for (const std::string& line : split_lines(text)) {
    if (title) {
      title = false;
      continue;
    }
    std::istringstream s(line);
    std::string first;
    if (!(s >> first)) continue;
    if (std::isalpha(static_cast<unsigned char>(first[0]))) {
      at = &out[first];
      continue;
    }
    if (at == nullptr) continue;
    at->push_back(std::atof(first.c_str()));
    for (std::string w; s >> w;) at->push_back(std::atof(w.c_str()));
  }
  return out;
}

// The restart files of named fields the three runs wrote at 2T: each field of the restarted
// run within five times the twin's distance plus 1e-6 of its largest value of the continuous
// one. files gets the names of the files compared.
void expect_same_named_files(const ExampleProject& whole, const ExampleProject& again,
                             const ExampleProject& twin, const std::set<std::string>& loose,
                             const std::set<std::string>& unbounded,
                             std::vector<std::string>& files) {
  for (const char* name : {"SEDZLJRST.OUT", "PNHYDRST.OUT", "BUOYRST.OUT", "WVELRST.OUT"}) {
    const std::string at = std::string("#output/") + name;
    const std::filesystem::path w = whole.dir() / at;
    if (!std::filesystem::exists(w)) continue;
    files.push_back(name);
    const auto wf = named_fields(read_file(w));
    const auto rf = named_fields(read_file(again.dir() / at));
    const auto tf = named_fields(read_file(twin.dir() / at));
    EXPECT_FALSE(wf.empty()) << name;
    for (const auto& [field, a] : wf) {
      if (unbounded.count(field) != 0) continue;
      ASSERT_EQ(rf.count(field), 1u) << name << " " << field;
      ASSERT_EQ(tf.count(field), 1u) << name << " " << field;
      const std::vector<double>& b = rf.at(field);
      const std::vector<double>& t = tf.at(field);
      ASSERT_EQ(a.size(), b.size()) << name << " " << field;
      ASSERT_EQ(t.size(), b.size()) << name << " " << field;
      double gap = 0.0, big = 0.0, diff = 0.0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        gap = std::max(gap, std::fabs(t[i] - b[i]));
        big = std::max(big, std::fabs(a[i]));
        diff = std::max(diff, std::fabs(a[i] - b[i]));
      }
      const double share = loose.count(field) != 0 ? 1e-5 : 1e-6;
      EXPECT_LE(diff, 5.0 * gap + share * big) << name << " " << field << " at 2T";
    }
  }
}

// ---- Time series.

std::vector<std::vector<std::string>> data_lines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : split_lines(text)) {
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    char* end = nullptr;
    std::strtod(t[0].c_str(), &end);
    if (end == t[0].c_str() || *end != '\0') continue;  // a title line
    out.push_back(t);
  }
  return out;
}

// One unit of the last digit a number is printed with ("12.3456" 1e-4, "0.12345E+03" 1e-3).
double last_digit(const std::string& t) {
  const std::size_t dot = t.find('.');
  if (dot == std::string::npos) return 1.0;
  const std::size_t e = t.find_first_of("Ee", dot);
  const int decimals = static_cast<int>((e == std::string::npos ? t.size() : e) - dot - 1);
  const int exponent = e == std::string::npos ? 0 : std::atoi(t.c_str() + e + 1);
  return std::pow(10.0, exponent - decimals);
}

// The time-series files of the restarted run against the continuous run's records of the same
// times: each value within a unit of its last printed digit, or five times the distance the
// twin file's rounding makes.
void expect_same_series(const ExampleProject& whole, const ExampleProject& again,
                        const ExampleProject& twin) {
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(whole.dir() / "#output")) {
    const std::string name = e.path().filename().string();
    if (name.size() < 8 || name.substr(name.size() - 8) != "TS01.OUT") continue;
    ++files;
    const auto w = data_lines(read_file(e.path()));
    const auto r = data_lines(read_file(again.dir() / ("#output/" + name)));
    const auto t = data_lines(read_file(twin.dir() / ("#output/" + name)));
    ASSERT_FALSE(r.empty()) << name;
    ASSERT_EQ(r.size(), t.size()) << name;
    // The continuous run's record of the restarted run's first time.
    std::size_t at = w.size();
    for (std::size_t i = 0; i < w.size(); ++i)
      if (w[i][0] == r[0][0]) at = i;
    ASSERT_LT(at, w.size()) << name << ": no record at time " << r[0][0];
    ASSERT_EQ(w.size() - at, r.size()) << name;
    // The twin's distance of each column over the records, as for the fields.
    std::vector<double> twin_d;
    for (std::size_t i = 0; i < r.size(); ++i)
      for (std::size_t j = 0; j < r[i].size() && j < t[i].size(); ++j) {
        if (twin_d.size() <= j) twin_d.resize(j + 1, 0.0);
        twin_d[j] =
            std::max(twin_d[j], std::fabs(std::atof(t[i][j].c_str()) - std::atof(r[i][j].c_str())));
      }
    for (std::size_t i = 0; i < r.size(); ++i) {
      ASSERT_EQ(w[at + i].size(), r[i].size()) << name << " record " << i;
      for (std::size_t j = 0; j < r[i].size(); ++j) {
        const double a = std::atof(w[at + i][j].c_str()), b = std::atof(r[i][j].c_str());
        EXPECT_LE(std::fabs(a - b), std::max(1.0001 * last_digit(r[i][j]), 5.0 * twin_d[j]))
            << name << " record " << i << " value " << j << ": " << w[at + i][j] << " against "
            << r[i][j];
      }
    }
  }
  EXPECT_GT(files, 0) << "no time-series files";
}

// Arrays one step after a restart that carry the rounding of the file's eight digits: the
// flow, turbulence and constituent state and what the step forms from it (coefficients,
// fluxes, solver work, the half-step buoyancy from the previous level). Each may differ from the
// continuous run by five times what the twin file moves it, plus 1e-6 of its largest value; every
// array not named here or below matches bit for bit over the water cells.
const std::set<std::string> kRounded = {
    "BOTDRAGU",  "BOTDRAGV",  "BUOYAVG",   "BUOYINT1",  "BUOYINT2",  "DENSAUX",   "DENSAUX2",
    "AB",        "AV",        "BAROCXEXT", "BAROCYEXT", "BCLINX", "BCLINY",    "CCC",       "CCE",       "CCN",
    "CCS",       "CCW",       "CGPROD",    "CGWORK",    "CPOSTRAN",  "DYE",       "DYE1",
    "DZAUXLK",   "EXPTERMA",  "EXPTERMB",  "EXPTERMC",  "EXPTERMD",  "EXTCOEFA",  "EXTCOEFB",
    "FP",        "FPOLD",     "FPTMP",     "FRICIMPU",  "FRICIMPV",  "FXNTRAN",   "FXTRAN",
    "FYNTRAN",   "FYTRAN",    "FZNTRAN",   "FZTRAN",    "GXTRAN",    "GYTRAN",    "GZTRAN",
    "H1P",       "H1U",       "H1UAUX",    "H1V",       "H1VAUX",    "H2P",       "HCTRAN",
    "HDMTACC1",  "HDMTACC2",  "HDMTACC3",  "HDMTACC4",  "HP",        "HPAUX",     "HU",
    "HUINV",     "HUSTEP",    "HV",        "HVINV",     "HVSTEP",    "HWQSTEP",   "HWQSTEP0",
    "MOMFX",     "MOMFY",     "OBCCLOS1",  "OBCCLOS2",  "OBCCLOS3",  "OBCCLOS4",  "OBCPSUM1",
    "OBCPSUM2",  "OBCPSUM3",  "OBCPSUM4",  "P",         "P1",        "PSURFBC",   "QQADVX",
    "QQADVY",    "QQLOWER",   "QQWORK1",   "QQWORK3",   "QQWORK4",   "QXEXPL",    "QXEXT",
    "QXEXT1",    "QXEXTAUX",  "QXLAY",     "QXLAY1",    "QXLAYFACE", "QXTRAN",    "QYEXPL",
    "QYEXT",     "QYEXT1",    "QYEXTAUX",  "QYLAY",     "QYLAY1",    "QYLAYFACE", "QYTRAN",
    "QZTRAN",    "SAL",       "SAL1",      "SCRL3",     "SCRL4",     "TEM",       "TEM1",
    "TOX",       "TOX1",      "TRANCOEFA", "TRANCOEFB", "TRNTHRA",   "TRNTHRB",   "TRNTHRC",
    "TRNTHRD",   "TRNTHRE",   "TRNTHRF",   "TRNTHRG",   "TRNTHRH",   "TURBCOEFA", "TURBCOEFB",
    "TURBCOEFC", "TURBCOEFD", "TURBQ",     "TURBQ2",    "TURBQ2B",   "TURBQ2L",   "TURBQ2LB",
    "TURBQ2LP",  "TURBQ2P",   "UBOTDEN",   "UBOTSUM",   "UEXT",      "UVEL",      "UVEL1",
    "UVELBOT",   "UVINTF1",   "UVINTF2",   "VBOTDEN",   "VBOTSUM",   "VDIFDEL",   "VDIFPIV",
    "VDIFUP",    "VEXT",      "VVEL",      "VVEL1",     "VVELBOT",   "WTEMP",     "WVEL",
    "WVEL1",     "EXPLKC",    "WPHYS",     "WPHYS1",    "TURBCOEFE", "TURBCOEFF"};

// The period sums of the mean-mass-transport averaging: a restarted run starts a period anew.
constexpr const char* kHandOver =
    "the transport hand-over the averaging asks for; the three-level loop makes it after even "
    "leapfrog passes only, so a restarted run's first step has none yet";
constexpr const char* kAveraging = "period sum of the averaging, which a restarted run starts anew";
// The remainders below the spacing of single-precision values that the restart files do not
// hold.
constexpr const char* kRemainder =
    "the part of a value below its single-precision spacing, which the restart files do not "
    "hold: a restarted run starts it from 0";

// Arrays that differ for a reason other than rounding, and why; they are not compared.
const std::map<std::string, const char*> kOtherwise = {
    {"SALINIT", "initial field of a group the snapshot restores: its file is not read"},
    {"SEDLKA", "settling value of the cohesive step: a restart sets its own start value"},
    {"SEDLKB", "settling value of the cohesive step: a restart sets its own start value"},
    {"DYEREM", kRemainder},
    {"DYE1REM", kRemainder},
    {"SEDREM", kRemainder},
    {"SED1REM", kRemainder},
    {"SNDREM", kRemainder},
    {"SND1REM", kRemainder},
    {"TOXREM", kRemainder},
    {"TOX1REM", kRemainder},
    {"SALREM", kRemainder},
    {"SAL1REM", kRemainder},
    {"TEMREM", kRemainder},
    {"TEM1REM", kRemainder},
    {"SFLREM", kRemainder},
    {"SFL1REM", kRemainder},
    {"SEDLKAREM", kRemainder},
    {"HPREM", kRemainder},
    {"H1PREM", kRemainder},
    {"H2PREM", kRemainder},
    {"COLWORKTRAN", "work of the transport update, formed from the depths with their remainders"},
    {"COLINFLOW", "the continuity's sum of the step's flows, which carry the rounding"},
    {"BUOY",
     "renewed by the steps only when buoyancy acts (card C46 BUOYSCALE above 0); the start-up "
     "forms it from the state it starts from"},
    {"SNAPSHOT_TIMES", "the snapshot times of the run, from its own start time on"},
    {"UPCELLX", "upwind cells follow the signs of flows that round near zero"},
    {"COURANTNUM", "Courant numbers of the step, formed from flows that carry the rounding"},
    {"COURANTLAY", "the layer of a cell's largest Courant number follows flows that round"},
    {"RINTRAN", "limiter ratios switch between 0 and 1 with flows that round near zero"},
    {"ROUTTRAN", "limiter ratios switch between 0 and 1 with flows that round near zero"},
    {"UPCELLY", "upwind cells follow the signs of flows that round near zero"},
    {"UPLAYERZ", "upwind layers follow the signs of flows that round near zero"},
    {"UVEL2", kHandOver},
    {"VVEL2", kHandOver},
    {"SFTAUX1", kHandOver},
    {"SFTAUX2", kHandOver},
    {"DEPTHAVGK", kHandOver},
    {"SCRLK3",
     "scratch field: here the first toxic's period mean, which a restarted run starts anew"},
    {"HLPF", kAveraging},
    {"QSUMLPF", kAveraging},
    {"QSUMLKLPF", kAveraging},
    {"RAINLPF", kAveraging},
    {"EVPSLPF", kAveraging},
    {"EVPGLPF", kAveraging},
    {"RINFLPF", kAveraging},
    {"GWLPF", kAveraging},
    {"QXEXTLPF", kAveraging},
    {"QYEXTLPF", kAveraging},
    {"QXLPF", kAveraging},
    {"QYLPF", kAveraging},
    {"QZLPF", kAveraging},
    {"SALLPF", kAveraging},
    {"TEMLPF", kAveraging},
    {"DYELPF", kAveraging},
    {"SFLLPF", kAveraging},
    {"VMMT", kAveraging},
    {"UMMT", kAveraging},
    {"WMMT", kAveraging},
    {"ABDSALLPF", kAveraging},
    {"TOXLPF", kAveraging},
    {"SEDLPF", kAveraging},
    {"SNDLPF", kAveraging},
    {"TOXBLPF", kAveraging},
    {"SEDBLPF", kAveraging},
    {"SNDBLPF", kAveraging},
    {"TOXFPLPF", kAveraging},
    {"QSERLPFA", kAveraging},
    {"QSERLPFB", kAveraging},
    {"QCTLLPF", kAveraging},
    {"CHANLPFA", kAveraging},
    {"CHANLPFB", kAveraging},
    {"WRFLOWLPF", kAveraging},
};

// The outflow steps of the concentration open boundaries count from the step counter, which
// the restarted run starts again from 0: they are the continuous run's less T, or 0 where no
// boundary cell uses the entry.
bool is_outflow_steps(const std::string& name) { return name.rfind("OBCNLOS", 0) == 0; }

// A value of the control file: card, row and column (from 0).
struct Edit {
  const char* card;
  std::size_t row, col;
  const char* value;
};

struct Project {
  const char* label;
  const char* name;
  int steps;  // steps of the restart interval T
  double dt;  // base step [s]
  std::vector<Edit> edits;
  const char* series_cell = nullptr;  // "I J" of a time-series location, every step
  // One step after the restart the rounded arrays meet the twin's bound (see kProjects).
  bool one_step_bound = true;
  // Restart files of named fields the project writes beside RESTART.OUT, by the stem they
  // are kept under ("SEDZLJRST.").
  std::vector<const char*> kept = {};
  // A run over a sediment bed (see kProjects): at 2T the fields of kBedEndFields, one step
  // after the restart no check.
  bool bed = false;
  // Fields of the restart files of named fields bounded by 1e-5 of their largest value in
  // place of 1e-6, and fields not bounded on their own (see kProjects).
  std::set<std::string> loose = {};
  std::set<std::string> unbounded = {};
  // Fields of the model state bounded at 2T by 1e-5 of their largest value in place of 1e-6.
  std::set<std::string> loose_state = {};
};

std::ostream& operator<<(std::ostream& os, const Project& p) { return os << p.label; }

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
    for (const Edit& e : c.edits) ctl.set(e.card, e.row, e.col, e.value);
    if (c.series_cell != nullptr) {
      // Every family at one cell at every step, the time in seconds, one window over all.
      const char* c84[] = {"1", "1", "0", "999999", "1", "1", "1."};
      for (std::size_t i = 0; i < 7; ++i) ctl.set("C84", 0, i, c84[i]);
      ctl.add_row("C85", "  1  1");
      ctl.add_row("C86", "  1  1  0.  1.0E7");
      ctl.add_row("C87",
                  std::string("  ") + c.series_cell + "  1  1  1  1  1  1  1  1  1  'PROBE'");
    }
    for (std::size_t k = 1; k <= 8; ++k)
      if (ctl.get("C6", k, 0) != "0") {
        ctl.set("C6", k, 8, "1");
        ctl.set("C6", k, 9, "1");
      }
    p.file("KOVA.INP", ctl.text());
  }
  // The restarted copy reads the restart files from kept at T, or their twins, and writes its
  // own at its end (2T).
  ExampleRun restarted(ExampleProject& p, const ExampleProject& from, bool twin) const {
    const Project& c = GetParam();
    shape(p, 1, c.steps * c.dt, 1, 1);
    const std::string t = std::to_string(c.steps);
    for (const auto& [kept, as] :
         {std::pair{"RESTART.", "RESTART.INP"}, std::pair{"TEMP.", "temp.rst"},
          std::pair{"RSTWD.", "rstwd.inp"}, std::pair{"SEDZLJRST.", "sedzljrst.inp"},
          std::pair{"PNHYDRST.", "pnhydrst.inp"}, std::pair{"BUOYRST.", "buoyrst.inp"},
          std::pair{"WVELRST.", "wvelrst.inp"}, std::pair{"BEDRSTBDN.", "bedrst.bdn"}}) {
      const std::filesystem::path f = from.dir() / (kept + t);
      if (!std::filesystem::exists(f)) continue;
      const std::string text = read_file(f);
      // The bed densities are read where the snapshot's layers do not give them: their
      // digits move nothing the layers give, so the twin takes them as written.
      const bool bed_densities = std::string(as) == "bedrst.bdn";
      p.file(as, twin && !bed_densities ? twin_of(text) : text);
    }
    return p.run(1, {}, {{"KOVA_EXAMPLE_DUMP_STEPS", "0 1"}, {"KOVA_EXAMPLE_DUMP_END", "1"}});
  }
};

TEST_P(RestartContinuity, RestartedRunContinuesTheContinuousOne) {
  const Project& c = GetParam();
  ExampleProject whole(c.name), again(c.name), twin(c.name);
  shape(whole, 2, 0.0, 0, 1);
  const std::string t = std::to_string(c.steps);
  const ExampleRun w =
      whole.run(1, {},
                {{"KOVA_EXAMPLE_KEEP_RESTART", t},
                 {"KOVA_EXAMPLE_DUMP_STEPS", t + " " + std::to_string(c.steps + 1)},
                 {"KOVA_EXAMPLE_DUMP_END", "1"}});
  expect_ran(w);
  ASSERT_FALSE(read_file(whole.dir() / ("RESTART." + t)).empty());
  for (const char* kept : c.kept)
    ASSERT_TRUE(std::filesystem::exists(whole.dir() / (kept + t))) << kept << t;
  // The continuous run with its remainders set to 0 at T, as the restart takes them.
  ExampleProject dropped(c.name);
  shape(dropped, 2, 0.0, 0, 1);
  const ExampleRun d =
      dropped.run(1, {},
                  {{"KOVA_EXAMPLE_DROP_REMAINDERS", t},
                   {"KOVA_EXAMPLE_DUMP_STEPS", std::to_string(c.steps + 1)},
                   {"KOVA_EXAMPLE_DUMP_END", "1"}});
  expect_ran(d);
  const ExampleRun r = restarted(again, whole, false);
  expect_ran(r);
  const ExampleRun tw = restarted(twin, whole, true);
  expect_ran(tw);

  // KOVA_KEEP_DIRS=<folder>: the three project folders are kept there to look into.
  if (const char* keep = std::getenv("KOVA_KEEP_DIRS")) {
    for (const auto& [d, n] :
         {std::pair{&whole, "whole"}, std::pair{&dropped, "dropped"}, std::pair{&again, "again"},
          std::pair{&twin, "twin"}}) {
      const std::filesystem::path to = std::filesystem::path(keep) / n;
      std::filesystem::remove_all(to);
      std::filesystem::copy(d->dir().path(), to, std::filesystem::copy_options::recursive);
    }
  }
  // The same model time at the end, to the 32-bit start time of card C8.
  ASSERT_FALSE(w.steps.empty());
  EXPECT_NEAR(r.steps.back().t, w.steps.back().t, 1e-7 * std::fabs(w.steps.back().t));

  // At 2T: every depth, velocity and concentration within 5 x the twin's distance.
  const StateDump we = read_state_dump(dropped.dir() / "state-end.bin");
  const StateDump re = read_state_dump(again.dir() / "state-end.bin");
  const StateDump te = read_state_dump(twin.dir() / "state-end.bin");
  ASSERT_FALSE(we.empty());
  ASSERT_FALSE(re.empty());
  ASSERT_FALSE(te.empty());
  g_cells = Cells{we.at("HP").ub1, we.at("#LA").at<i32>(0)};
  const std::set<std::string> bed_fields(std::begin(kBedEndFields), std::end(kBedEndFields));
  for (const auto& [f, a] : we) {
    if (f[0] == '#' || !is_real(a) || kOtherwise.count(f) != 0) continue;
    if (c.bed && bed_fields.count(f) == 0) continue;
    ASSERT_EQ(a.bytes.size(), re.at(f).bytes.size()) << f;
    const double share = c.loose_state.count(f) != 0 ? 1e-5 : 1e-6;
    const double bound = 5.0 * max_diff(te.at(f), re.at(f)) + share * max_abs(a);
    EXPECT_LE(max_diff(re.at(f), a), bound) << f << " at 2T";
  }
  std::vector<std::string> named;
  expect_same_named_files(dropped, again, twin, c.loose, c.unbounded, named);
  for (const char* kept : c.kept)
    EXPECT_NE(std::find(named.begin(), named.end(), std::string(kept) + "OUT"), named.end())
        << kept << "OUT at 2T";

  if (c.series_cell != nullptr) expect_same_series(dropped, again, twin);

  if (c.bed) return;
  // One step after the restart: the full state.
  const StateDump w1 =
      read_state_dump(dropped.dir() / ("state-" + std::to_string(c.steps + 1) + ".bin"));
  const StateDump r1 = read_state_dump(again.dir() / "state-1.bin");
  const StateDump t1 = read_state_dump(twin.dir() / "state-1.bin");
  ASSERT_FALSE(w1.empty());
  ASSERT_EQ(w1.size(), r1.size());
  for (const auto& [name, a] : w1) {
    if (name[0] == '#' || kOtherwise.count(name) != 0) continue;
    const DumpedArray& b = r1.at(name);
    ASSERT_EQ(a.bytes.size(), b.bytes.size()) << name;
    if (is_outflow_steps(name)) {
      for (std::int64_t i = 0; i < a.count(); ++i) {
        const i32 x = a.at<i32>(i), y = b.at<i32>(i);
        EXPECT_TRUE(y == x - c.steps || (x == 0 && y == 0))
            << name << " entry " << i << ": " << x << " and " << y;
      }
      continue;
    }
    bool same = true;
    for (std::int64_t i = 0; same && i < a.count(); ++i)
      same = !g_cells.water(a, i) ||
             std::memcmp(a.bytes.data() + i * a.elem, b.bytes.data() + i * a.elem, a.elem) == 0;
    if (same) continue;
    if (kRounded.count(name) == 0 || !is_real(a)) {
      ADD_FAILURE() << name << " differs one step after the restart; it is neither rounded by "
                    << "the snapshot's digits nor listed with another reason";
      continue;
    }
    if (c.one_step_bound) {
      EXPECT_LE(max_diff(a, b), 5.0 * max_diff(t1.at(name), b) + 1e-6 * max_abs(a))
          << name << " one step after the restart";
    }
  }
}

// The runs are short: T is 20 steps of each project's own base step. The lock exchange runs a
// second time with the momentum ramp and the buoyancy ramp of card C7 (values 4 and 8) over
// the first 2 T, so that the restart falls inside both; the three-time-level seiche takes its
// correction pass every 8 steps, which T does not divide. In the layered channel with its
// tide, river and buoyancy the external mode forms the surface potential P and the face depths
// from its own depth, which the internal mode's continuity then replaces by one that can
// differ in the last bit; the snapshot holds only the latter, so the restart's P starts up to
// 1e-5 of its value apart there, and one step later the flows across the channel, which P
// alone drives, are up to 4e-4 of their largest value apart while the twin file moves them
// not at all. There the rounded arrays are not bounded one step after the restart (every
// other array still matches bit for bit); at 2T the fields meet the bound all the same, the
// buoyancy levels of BUOYRST.OUT (DENSAUX2), a unit in their last place apart where the
// transport rounds a salinity once, with 1e-5 of their largest value.
//
// The same channel runs over a sediment bed with a toxic (sediment-channel with its toxic on)
// and over the multi-class bed (sedzlj-channel, whose bed state SEDZLJRST.OUT carries). The
// surface potential's offset moves the bed step's stresses one step after the restart, and the
// bed step forms dozens of work fields from them, so these runs compare at 2T the flow,
// concentrations and bed the restart files hold; the class fractions and the stress, bed-load
// and roughness values of the multi-class bed (and the buoyancy levels, as in the layered
// channel) follow the stresses closely and meet the bound
// with 1e-5 of their largest value; the bed change of the last step (ZLJDTHICK) is bounded
// through the bed thickness it adds to (HBED, HBEDT), and the deviations of the bed load from
// the slopes (ZLJBLDEVX, ZLJBLDEVY), near zero in a straight channel, take their size from the
// slopes the last digits of the moving bed make; the ratio of shear to settling velocity
// (ZLJUSWS) of the eroding bed, and the bed stress (ZLJTAU) itself, follow the stresses' last
// digits beyond 1e-5 of their largest value. The standing wave restarts its non-hydrostatic
// pressure from PNHYDRST.OUT; on the three-time-level loop, as in the layered channel, flows it
// alone moves are apart beyond the twin's distance one step after the restart. The sediment and
// multi-class channels run once more on the three-time-level loop, with a correction pass every
// 8 steps, which T does not divide; the vertical velocity of the last step, which that loop forms
// from the level two back and the snapshot cannot give, comes from WVELRST.OUT.
const Project kProjects[] = {
    {.label = "lock_exchange",
     .name = "lock-exchange",
     .steps = 20,
     .dt = 5.0,
     .edits = {},
     .series_cell = "40 2",
     .one_step_bound = true,
     .kept = {"BUOYRST."}},
    {"lock_exchange_ramps", "lock-exchange", 20, 5.0, {{"C7", 0, 3, "2"}, {"C7", 0, 7, "2"}}},
    {.label = "channel_transport",
     .name = "channel-transport",
     .steps = 20,
     .dt = 30.0,
     .edits = {},
     .series_cell = nullptr,
     .one_step_bound = false,
     .kept = {},
     .bed = false,
     .loose = {"DENSAUX2"}},
    {"tidal_channel", "tidal-channel", 20, 60.0, {}},
    {"seiche_3tl", "seiche-3tl", 20, 10.0, {}},
    {"tidal_flat", "tidal-flat", 20, 2.0, {}},
    {.label = "sediment_toxic",
     .name = "sediment-channel",
     .steps = 20,
     .dt = 30.0,
     .edits = {{"C6", 5, 0, "1"}},
     .series_cell = nullptr,
     .one_step_bound = false,
     .kept = {},
     .bed = true,
     // Both buoyancy levels: the water's share of a buoyancy is rho / rhoref - 1 with rho /
     // rhoref near 1.02, so it moves in whole spacings of 2^-23 (1.19e-7), above 1e-6 of the
     // largest level (2.3e-8) with five times the twin's distance (1e-8). The snapshot's eight
     // digits leave a salinity of 25.4 psu 5.7e-6 psu apart at the last step, 4e-9 of
     // buoyancy, enough to cross one spacing: DENSAUX lies 1.19e-7 apart in one cell (and its
     // mirror across the channel) where the twin's digits cross none.
     .loose = {"DENSAUX2", "DENSAUX"}},
    {.label = "sediment_toxic_3tl",
     .name = "sediment-channel",
     .steps = 20,
     .dt = 30.0,
     .edits = {{"C6", 5, 0, "1"}, {"C1A", 0, 3, "0"}, {"C7", 0, 5, "8"}},
     .series_cell = nullptr,
     .one_step_bound = false,
     .kept = {"WVELRST."},
     .bed = true},
    {.label = "sedzlj_channel",
     .name = "sedzlj-channel",
     .steps = 20,
     .dt = 30.0,
     .edits = {},
     .series_cell = nullptr,
     .one_step_bound = false,
     .kept = {"SEDZLJRST."},
     .bed = true,
     // DENSAUX as in the sediment channel: one spacing of the buoyancy apart in one cell.
     .loose = {"ZLJFRAC", "ZLJCELLA", "ZLJKS", "DENSAUX2", "DENSAUX"},
     .unbounded = {"ZLJDTHICK", "ZLJUSWS", "ZLJTAU", "ZLJBLDEVX", "ZLJBLDEVY"}},
    {.label = "sedzlj_channel_3tl",
     .name = "sedzlj-channel",
     .steps = 20,
     .dt = 30.0,
     .edits = {{"C1A", 0, 3, "0"}, {"C7", 0, 5, "8"}},
     .series_cell = nullptr,
     .one_step_bound = false,
     .kept = {"SEDZLJRST.", "WVELRST."},
     .bed = true,
     .loose = {"ZLJFRAC", "ZLJCELLA", "ZLJKS", "DENSAUX2"},
     .unbounded = {"ZLJDTHICK", "ZLJUSWS", "ZLJTAU", "ZLJBLDEVX", "ZLJBLDEVY"},
     // The restarted bed puts one cell's suspended sediment 8e-5 g/m3 (8e-6 of the largest
     // concentration) apart at 2T whatever the files' digits, the same with the depths and
     // concentrations kept in single precision alone; the twin's digits move it by 1e-5.
     .loose_state = {"SED", "SED1"}},
    {.label = "standing_wave",
     .name = "standing-wave",
     .steps = 20,
     .dt = 0.005,
     .edits = {},
     .series_cell = nullptr,
     .one_step_bound = true,
     .kept = {"PNHYDRST."}},
    {.label = "standing_wave_3tl",
     .name = "standing-wave",
     .steps = 20,
     .dt = 0.005,
     .edits = {{"C1A", 0, 3, "0"}},
     .series_cell = nullptr,
     .one_step_bound = false,
     .kept = {"PNHYDRST."}},
};

INSTANTIATE_TEST_SUITE_P(Projects, RestartContinuity, ::testing::ValuesIn(kProjects),
                         [](const auto& info) { return std::string(info.param.label); });

// Open-basin with salinity restarted at the end of its first day, as the README does it: the
// restart file prints its reals with eight digits (E17.8), one short of what a 32-bit value needs,
// so a velocity of 0.12267972528934479 m/s comes back one unit of its last bit higher, and the
// second day parts from the unbroken run's by that rounding. Put back the exact values of what
// the file holds (taken from the unbroken run's state at the restart) and of what the reader
// forms from them, and the second day is the unbroken run's bit for bit: nothing else of the
// state is lost across the restart but the remainders the model keeps below the spacing of the
// single-precision values, which no restart file holds; the unbroken run sets them to 0 at the
// restart's step, as the restart takes them.
TEST(RestartOfOpenBasin, WithTheFilesValuesExactTheSecondDayIsTheUnbrokenRuns) {
  const auto shape = [](ExampleProject& p, int days, bool restart) {
    std::string pser;
    for (int k = 1; k <= 10; ++k) pser += "C HEADER LINE " + std::to_string(k) + "\n";
    pser += "  0  51  3600.  0.  1.    0.    0.\n";
    for (int t = 0; t <= 50; ++t) {
      char line[40];
      std::snprintf(line, sizeof line, "%7.1f %9.4f\n", double(t),
                    0.3 * std::sin(2 * 3.14159265 * t / 12.42));
      pser += line;
    }
    p.file("PSER.INP", pser);
    p.file("SALT.INP",
           read_file(std::filesystem::path(KOVA_SOURCE_DIR) / "examples/snapshots/SALT.INP"));
    ASSERT_TRUE(
        p.change("      1   2880      0", "      " + std::to_string(days) + "   2880      0"));
    ASSERT_TRUE(p.change(
        "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      0   0   0    0   0  0  0  0"
        "      0      0",
        "RSTOUT\n      0   0   0    0   0  0  0  0      0      0\n      1   1   0    0   0  0  0  0"
        "      1      1"));
    ASSERT_TRUE(p.change("       0      0     0 0   0   0      0    0   0 0    0",
                         restart ? "       1      1     0 0   0   0      0    0   0 0    0"
                                 : "       0      1     0 0   0   0      0    0   0 0    0"));
    if (restart) {
      ASSERT_TRUE(p.change("   86400.   0.  86400.", "   86400.   1.  86400."));
    }
  };
  ExampleProject whole("open-basin"), again("open-basin");
  shape(whole, 2, false);
  if (::testing::Test::HasFatalFailure()) return;
  expect_ran(whole.run(1, {},
                       {{"KOVA_EXAMPLE_KEEP_RESTART", "2880"},
                        {"KOVA_EXAMPLE_DUMP_STEPS", "2880 5760"},
                        {"KOVA_EXAMPLE_DROP_REMAINDERS", "2880"}}));
  shape(again, 1, true);
  if (::testing::Test::HasFatalFailure()) return;
  again.file("RESTART.INP", read_file(whole.dir() / "RESTART.2880"));
  again.file("BUOYRST.INP", read_file(whole.dir() / "BUOYRST.2880"));
  const std::string exact =
      std::string(whole.dir() / "state-2880.bin") +
      " HP H1P QXEXT QXEXT1 QYEXT QYEXT1 UVEL UVEL1 VVEL VVEL1 TURBQ2 TURBQ2P TURBQ2L TURBQ2LP"
      " QQLOWER SAL SAL1 TURBQ QXLAY QXLAY1 QYLAY QYLAY1 WVEL WVEL1";
  expect_ran(
      again.run(1, {}, {{"KOVA_EXAMPLE_DUMP_STEPS", "2880"}, {"KOVA_EXAMPLE_INJECT", exact}}));
  const StateDump w = read_state_dump(whole.dir() / "state-5760.bin");
  const StateDump r = read_state_dump(again.dir() / "state-2880.bin");
  ASSERT_FALSE(w.empty());
  ASSERT_FALSE(r.empty());
  g_cells = Cells{w.at("HP").ub1, w.at("#LA").at<i32>(0)};
  for (const char* f : {"HP", "SAL", "UVEL", "VVEL", "QXEXT", "QYEXT", "TURBQ2", "P"})
    EXPECT_EQ(max_diff(w.at(f), r.at(f)), 0.0) << f << " at the end of the second day";
}

}  // namespace
}  // namespace kova::testing
