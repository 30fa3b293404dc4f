// The one harness of the example tests: a copy of a shipped example project in a fresh folder,
// run step by step in a child of the test binary, bringing back what the physics checks need:
// per step the time, the water volume, the smallest depth, the dry-cell count, the largest face
// speed, the salt, the grid-scale surface noise and the surface elevation at chosen cells; at
// the end a hash of each main field and constituent (for the thread checks), the booked drying
// loss and the faults a named check finds in the final state; for device cells their state and
// powers, and for layered channel links their momentum exchange.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/project_fixture.hpp"
#include "main/child_process.hpp"
#include "state/state.hpp"

namespace kova::testing {

// FNV-1a over the bytes of a field: equal hashes for bit-identical fields.
template <typename A>
inline std::string hash_of(const A& a) {
  std::uint64_t h = 1469598103934665603ull;
  const auto* p = reinterpret_cast<const unsigned char*>(a.data());
  for (std::size_t k = 0; k < a.size() * sizeof(*a.data()); ++k) {
    h ^= p[k];
    h *= 1099511628211ull;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
  return buf;
}

// A check of the final state of an example run, made in the child: the faults it finds, one a
// line, or nothing. Checks are known by name, so that the child, a new process, finds the one
// the parent asked for.
using ExampleCheck = std::string (*)();
inline std::map<std::string, ExampleCheck>& example_checks() {
  static std::map<std::string, ExampleCheck> checks;
  return checks;
}
struct ExampleCheckName {
  ExampleCheckName(const char* name, ExampleCheck check) { example_checks()[name] = check; }
  // A check that also watches the run: watch is called in the child before the first step and
  // after every step, to gather what the final check needs (fluxes of each step).
  ExampleCheckName(const char* name, ExampleCheck check, void (*watch)()) {
    example_checks()[name] = check;
    example_watches()[name] = watch;
  }
  static std::map<std::string, void (*)()>& example_watches() {
    static std::map<std::string, void (*)()> watches;
    return watches;
  }
};

// The layer flows of every U face add up to its depth-integrated flow, to round-off (of the
// layer flows, which in an exchange flow are much larger than their sum); the text names the
// faces where they do not.
inline std::string layer_flow_faults() {
  std::string out;
  for (i32 l = 2; l <= LA; ++l) {
    f32 sum = 0.0f, size = 1e-3f;
    for (i32 k = 1; k <= KC; ++k) {
      sum += LAYERFRAC(k) * QXLAY(l, k);
      size += std::fabs(LAYERFRAC(k) * QXLAY(l, k));
    }
    if (std::fabs(sum - QXEXT(l)) > 1e-5f * size)
      out += "FACE " + std::to_string(l) + ": LAYER FLOWS " + std::to_string(sum) + " AGAINST " +
             std::to_string(QXEXT(l)) + "\n";
  }
  return out;
}

struct ExampleStep {
  long n = 0;
  double t = 0.0;            // model time [s]
  double volume = 0.0;       // sum of cell area x depth [m3]
  double min_depth = 0.0;    // smallest depth of a water cell [m]
  long dry = 0;              // dry cells
  double max_speed = 0.0;    // largest |u|, |v| of a layer face [m/s]
  double drift = 0.0;        // largest change of a cell's surface elevation since the start [m]
  double salt = 0.0;         // salt of the water column, sum of area x depth x salinity [m3 psu]
  double noise = 0.0;        // largest |surface - mean of the four neighbours|, interior [m]
  std::vector<double> eta;   // surface elevation at the probe cells [m]
  std::vector<double> u, v;  // bottom-layer velocity of their west and south faces [m/s]
};

// A device cell after a step: its state at the end of the step and the powers of the step.
struct DeviceStep {
  long n = 0;
  long l = 0;
  double hp = 0.0, belv = 0.0;         // depth and bed elevation [m]
  double uw = 0.0, ue = 0.0;           // bottom-layer velocity of the west and east faces [m/s]
  double vs = 0.0, vn = 0.0;           // bottom-layer velocity of the south and north faces [m/s]
  double rotor = 0.0, support = 0.0;   // rotor power and support loss of the column [W]
  double energy = 0.0, loss = 0.0;     // rotor energy and support loss of the run so far [MWh]
  double buoy = 0.0, buoyscale = 0.0;  // bottom-layer buoyancy, buoyancy scale of card C46
};

// The subgrid-channel momentum exchange of a step in one layer, east and north [m4/s2].
struct LinkStep {
  long n = 0;
  long k = 0;
  double donor_e = 0.0, donor_n = 0.0;        // applied to the donors' faces
  double receiver_e = 0.0, receiver_n = 0.0;  // applied to the receivers' faces
};

struct ExampleRun {
  RunResult run;
  std::vector<ExampleStep> steps;
  std::map<std::string, std::string> hashes;  // field name -> hash of its bytes
  double dryloss_booked = 0.0;                // sum of DRYLOSSVOL at the end [m3]
  long rewetted = 0;                          // cells that were dry and became wet again
  long ever_dry = 0;                          // cells that were dry at some step
  std::vector<DeviceStep> devices;            // device cells after every step
  std::vector<LinkStep> links;                // channel momentum exchange of every step
  std::string faults;                         // what the named check found, one a line
  int region_threads = 0;  // the threads a region asking for all of them ran on, at the end
};

// A copy of examples/<name> in a fresh folder, its control file changed where asked.
class ExampleProject {
 public:
  explicit ExampleProject(const std::string& name) {
    const std::filesystem::path from = std::filesystem::path(KOVA_SOURCE_DIR) / "examples" / name;
    // Recursively: a project may keep a control file in its output folder.
    std::filesystem::copy(from, dir_.path(), std::filesystem::copy_options::recursive);
  }
  // Replaces the first occurrence of from in KOVA.INP; false when it is not there.
  bool change(const std::string& from, const std::string& to) {
    std::string inp = read_file(dir_ / "KOVA.INP");
    const std::size_t p = inp.find(from);
    if (p == std::string::npos) return false;
    inp.replace(p, from.size(), to);
    write_file(dir_ / "KOVA.INP", inp);
    return true;
  }
  void file(const std::string& name, const std::string& text) { write_file(dir_ / name, text); }
  const TempDir& dir() const { return dir_; }

  // Runs the project on the given threads, each parallel region on all of them whatever the
  // cores of the machine (KOVA_EXAMPLE_SIZING in env: "measured" sizes the team as the kova
  // program does, "cycled" draws a size for each region); probes are grid positions (I, J); env
  // holds further requests to the child (state dumps, kept restart snapshots,
  // KOVA_EXAMPLE_CHECK naming the check of the final state); a child still running after
  // timeout seconds is stopped.
  ExampleRun run(int threads, const std::vector<std::pair<int, int>>& probes = {},
                 const std::vector<std::pair<std::string, std::string>>& env = {},
                 double timeout = 600.0) const {
    std::string p;
    for (const auto& [i, j] : probes) p += std::to_string(i) + "," + std::to_string(j) + " ";
    RunOptions o;
    o.exe = self_exe_path();
    o.args = {"--gtest_filter=ExampleChild.*"};
    o.cwd = dir_.path();
    o.env = {{"KOVA_EXAMPLE_CHILD", "1"},
             {"KOVA_EXAMPLE_THREADS", std::to_string(threads)},
             {"KOVA_EXAMPLE_PROBES", p},
             {"OMP_WAIT_POLICY", "PASSIVE"}};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.timeout = timeout;
    ExampleRun r;
    r.run = run_program(o);
    for (const std::string& line : split_lines(r.run.out)) {
      std::istringstream ls(line);
      std::string tag;
      ls >> tag;
      if (tag == "S") {
        ExampleStep s;
        ls >> s.n >> s.t >> s.volume >> s.min_depth >> s.dry >> s.max_speed >> s.drift >> s.salt >>
            s.noise;
        double e, u, v;
        while (ls >> e >> u >> v) {
          s.eta.push_back(e);
          s.u.push_back(u);
          s.v.push_back(v);
        }
        r.steps.push_back(std::move(s));
      } else if (tag == "H") {
        std::string name, h;
        ls >> name >> h;
        r.hashes[name] = h;
      } else if (tag == "M") {
        DeviceStep d;
        ls >> d.n >> d.l >> d.hp >> d.belv >> d.uw >> d.ue >> d.vs >> d.vn >> d.rotor >>
            d.support >> d.energy >> d.loss >> d.buoy >> d.buoyscale;
        r.devices.push_back(d);
      } else if (tag == "L") {
        LinkStep c;
        ls >> c.n >> c.k >> c.donor_e >> c.donor_n >> c.receiver_e >> c.receiver_n;
        r.links.push_back(c);
      } else if (tag == "F") {
        std::string fault;
        std::getline(ls >> std::ws, fault);
        r.faults += fault + "\n";
      } else if (tag == "T") {
        ls >> r.region_threads;
      } else if (tag == "D") {
        ls >> r.dryloss_booked >> r.ever_dry >> r.rewetted;
      }
    }
    return r;
  }

 private:
  TempDir dir_;
};

// The number that follows the words in the text, or NaN.
inline double number_after(const std::string& text, const std::string& words) {
  const std::size_t at = text.find(words);
  if (at == std::string::npos) return std::nan("");
  std::istringstream s(text.substr(at + words.size()));
  double x = std::nan("");
  s >> x;
  return x;
}

// The run ended normally and recorded its steps.
inline void expect_ran(const ExampleRun& r) {
  ASSERT_FALSE(r.run.timed_out);
  ASSERT_TRUE(r.run.exited);
  ASSERT_EQ(r.run.code, 0) << r.run.err.substr(r.run.err.size() > 3000 ? r.run.err.size() - 3000
                                                                       : 0);
  ASSERT_FALSE(r.steps.empty()) << r.run.out;
}

// The main fields of two runs are bit for bit the same.
inline void expect_same_fields(const ExampleRun& a, const ExampleRun& b) {
  ASSERT_FALSE(a.hashes.empty());
  for (const auto& [name, h] : a.hashes) {
    const auto it = b.hashes.find(name);
    ASSERT_NE(it, b.hashes.end()) << name;
    EXPECT_EQ(h, it->second) << name << " differs between the two runs";
  }
}

// Tests run for both momentum steps of the two-time-level loop, card C1A value 4: 1 the
// explicit step, 2 the semi-implicit predictor. The shipped examples use 1.
class TimeScheme : public ::testing::TestWithParam<int> {
 protected:
  static void use_scheme(ExampleProject& p) {
    const std::string row = "        0     0     0           1          0";
    ASSERT_TRUE(p.change(
        row, "        0     0     0           " + std::to_string(GetParam()) + "          0"));
  }
};

}  // namespace kova::testing
