// Whole runs of examples/tidal-dispersion, shortened to four M2 periods: ten layers with a
// constant vertical viscosity and diffusivity Kz and no slip at the bed, so that the tide
// shears the water column. The shear-dispersion coefficient of every cell is checked against
// the quasi-steady value of the run's own profiles, H^2/Kz times the integral over the depth
// of the squared depth integral of the velocity deviation, averaged over the last period as
// the analysis averages it (U^2 H^2 / (120 Kz) for a linear profile of range U); the mixing
// time H^2/(pi^2 Kz) of 200 s is short beside the tide, so the lag of the tracer profile is a
// few parts in 1e4. The least-squares amplitudes of the surface agree with the harmonic tidal
// analysis and with a fit of the elevation of every step. Both loops, both dispersion variants;
// one and four threads write the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

constexpr double kPeriod = 44714.16;    // M2 [s]
constexpr int kCells[] = {11, 41, 81};  // the I of the least-squares cells of card C83

// ---- In the child: the quasi-steady coefficient of every call of the dispersion analysis.
struct Expected {
  i32 seen = 0;                  // calls of the analysis already counted
  std::vector<double> num, den;  // sums of h * D and of h over the calls, per cell
};
Expected& expected() {
  static Expected e;
  return e;
}

bool estimation_cell(i32 l) { return LCELLTYPE(l) == 5 && CELLSWITCH(l) != 0.0f; }

// After a step on which the analysis ran: D = h^2/Kz * sum over the interfaces of S_k^2 times
// the distance of the layer centres, S_k the depth integral (in fractions of the depth) of the
// velocity deviation up to interface k.
void watch_dispersion() {
  Expected& e = expected();
  if (e.num.empty()) e.num.assign(static_cast<std::size_t>(LC) + 1, 0.0), e.den = e.num;
  if (DISPNCALLS <= e.seen) return;
  e.seen = DISPNCALLS;
  for (i32 l = 2; l <= LA; ++l) {
    if (!estimation_cell(l)) continue;
    std::vector<double> u(static_cast<std::size_t>(KC) + 1, 0.0);
    double mean = 0.0;
    for (i32 k = 1; k <= KC; ++k) {
      u[k] = 0.5 * (static_cast<double>(UVEL(l, k)) + UVEL(l + 1, k));
      mean += LAYERFRAC(k) * u[k];
    }
    double s = 0.0, integral = 0.0;
    for (i32 k = 1; k < KC; ++k) {
      s += LAYERFRAC(k) * (u[k] - mean);
      integral += s * s * 0.5 * (LAYERFRAC(k) + LAYERFRAC(k + 1));
    }
    const double h = HP(l), kz = static_cast<double>(AB(l, 1)) * h;
    e.num[l] += h * h * h * integral / kz;
    e.den[l] += h;
  }
}

// One line per estimation cell: "DISP I DXX DXY DYX DYY EXPECTED CALLS".
std::string dispersion_figures() {
  const Expected& e = expected();
  std::string out;
  for (i32 l = 2; l <= LA; ++l) {
    if (!estimation_cell(l) || e.den.empty() || !(e.den[l] > 0.0)) continue;
    char buf[200];
    std::snprintf(buf, sizeof buf, "DISP %d %.9g %.9g %.9g %.9g %.9g %d\n", IL(l), DXX(l), DXY(l),
                  DYX(l), DYY(l), e.num[l] / e.den[l], e.seen);
    out += buf;
  }
  return out;
}

const testing::ExampleCheckName kDispersion{"tidal-dispersion", dispersion_figures,
                                            watch_dispersion};

// ---- In the parent.
struct Cell {
  int i;
  double dxx, dxy, dyx, dyy, want;
};

std::vector<Cell> cells_of(const testing::ExampleRun& r, int& calls) {
  std::vector<Cell> out;
  std::istringstream s(r.faults);
  for (std::string line; std::getline(s, line);) {
    std::istringstream ls(line);
    std::string tag;
    Cell c{};
    if (ls >> tag >> c.i >> c.dxx >> c.dxy >> c.dyx >> c.dyy >> c.want >> calls && tag == "DISP")
      out.push_back(c);
  }
  return out;
}

// The surface amplitude of the least-squares record of each analysis cell of LSHA.OUT.
std::map<int, double> lsq_amplitudes(const std::string& text) {
  std::map<int, double> out;
  std::istringstream s(text);
  int at = -1;
  for (std::string line; std::getline(s, line);) {
    if (line.find("FREE SURFACE DISPLACEMENT") != std::string::npos) {
      at = 0;
    } else if (at == 0 && line.find("I=") != std::string::npos) {
      at = std::stoi(line.substr(line.find("I=") + 2, 5));
    } else if (at > 0 && line.size() >= 60 && line.substr(line.size() - 2) == "M2") {
      out[at] = std::stod(line.substr(0, 14));
      at = -1;
    }
  }
  return out;
}

// The M2 amplitude of the elevation of probe p fitted over the last two periods of the run:
// mean, cosine and sine by least squares (normal equations in double).
double fitted_amplitude(const testing::ExampleRun& r, std::size_t p) {
  const double t_end = r.steps.back().t, w = 2.0 * M_PI / kPeriod;
  double a[3][4] = {};
  for (const testing::ExampleStep& s : r.steps) {
    if (s.t <= t_end - 2.0 * kPeriod + 1.0) continue;
    const double f[3] = {1.0, std::cos(w * s.t), std::sin(w * s.t)};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) a[i][j] += f[i] * f[j];
      a[i][3] += f[i] * s.eta[p];
    }
  }
  for (int c = 0; c < 3; ++c)
    for (int r2 = c + 1; r2 < 3; ++r2) {
      const double m = a[r2][c] / a[c][c];
      for (int k = c; k < 4; ++k) a[r2][k] -= m * a[c][k];
    }
  double x[3];
  for (int i = 2; i >= 0; --i) {
    double v = a[i][3];
    for (int k = i + 1; k < 3; ++k) v -= a[i][k] * x[k];
    x[i] = v / a[i][i];
  }
  return std::hypot(x[1], x[2]);
}

struct RunCase {
  const char* name;
  bool three_level;
  int isdisp;
  bool twin;  // also on four threads, the files compared
};

// The example shortened to four periods, in the loop and with the dispersion variant asked.
void set_up(testing::ExampleProject& p, const RunCase& s) {
  if (s.isdisp == 3) {
    ASSERT_TRUE(p.change("     0    0    2    0      0  0  0   0    0    0   0     0",
                         "     0    0    3    0      0  0  0   0    0    0   0     0"));
  }
  if (s.three_level) {
    // Steps of 30 s, a correction pass every second step.
    ASSERT_TRUE(p.change("        0     0     0           1          0",
                         "        0     0     0           0          0"));
    ASSERT_TRUE(p.change("      6    744      0    0  0    1  0  0    1       1       0",
                         "      4   1488      0    0  0    2  0  0    1       1       0"));
  } else {
    ASSERT_TRUE(p.change("      6    744      0    0  0    1  0  0    1       1       0",
                         "      4    744      0    0  0    1  0  0    1       1       0"));
  }
}

testing::ExampleRun run(const testing::ExampleProject& p, int threads) {
  std::vector<std::pair<int, int>> probes;
  for (int i : kCells) probes.push_back({i, 2});
  return p.run(threads, probes, {{"KOVA_EXAMPLE_CHECK", "tidal-dispersion"}});
}

// Every coefficient where the shear disperses (beyond 5 % of the largest) within 2 % of its
// quasi-steady value; the cross and transverse terms of the straight channel nil.
void expect_dispersion(const testing::ExampleRun& r, int steps_per_call) {
  int calls = 0;
  const std::vector<Cell> cells = cells_of(r, calls);
  ASSERT_EQ(cells.size(), 99u) << r.faults;
  // The last period has one call per correction pass, the first of them at NLASTPERSTART.
  EXPECT_NEAR(calls, (steps_per_call == 1 ? 744 : 1488 / steps_per_call), 2);
  double largest = 0.0;
  for (const Cell& c : cells) largest = std::max(largest, c.want);
  ASSERT_GT(largest, 0.1);
  int checked = 0;
  for (const Cell& c : cells) {
    if (c.want > 0.05 * largest) {
      ++checked;
      EXPECT_NEAR(c.dxx, c.want, 0.02 * c.want) << "I = " << c.i;
    }
    for (double x : {c.dxy, c.dyx, c.dyy}) EXPECT_LE(std::fabs(x), 1e-3 * largest) << c.i;
  }
  EXPECT_GT(checked, 40);
}

// The least-squares surface amplitudes against the fit of every step's elevation.
void expect_harmonics(const testing::ExampleRun& r, const std::string& lsha) {
  const std::map<int, double> amp = lsq_amplitudes(lsha);
  ASSERT_EQ(amp.size(), 3u) << lsha;
  for (std::size_t p = 0; p < 3; ++p) {
    const double want = fitted_amplitude(r, p);
    ASSERT_GT(want, 0.05);
    EXPECT_NEAR(amp.at(kCells[p]), want, 0.01 * want) << "I = " << kCells[p];
  }
}

std::string output(const testing::ExampleProject& p, const char* f) {
  return testing::read_file(p.dir() / (std::string("#output/") + f));
}

const char* const kFiles[] = {"LSHA.OUT",   "DISTEN.OUT", "UVTSC.OUT",   "UVERV.OUT",
                              "SINVAL.OUT", "DISDIA.OUT", "SURFAMP.OUT", "MAJAXIS.OUT"};

TEST(TidalDispersionExample, TwoLevelLoopAgreesWithTheHarmonicAnalysisOnOneAndFourThreads) {
  testing::ExampleProject p("tidal-dispersion");
  set_up(p, {"two-level", false, 2, true});
  const testing::ExampleRun one = run(p, 1);
  ASSERT_NO_FATAL_FAILURE(testing::expect_ran(one));
  std::map<std::string, std::string> first;
  for (const char* f : kFiles) first[f] = output(p, f);
  expect_dispersion(one, 1);
  expect_harmonics(one, first["LSHA.OUT"]);
  // The harmonic tidal analysis of the last two periods: SURFAMP.OUT holds the cells in order
  // from I = 2 on its fifth line.
  std::vector<std::string> rows;
  std::istringstream s(first["SURFAMP.OUT"]);
  for (std::string line; std::getline(s, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 104u);
  const std::map<int, double> lsq = lsq_amplitudes(first["LSHA.OUT"]);
  for (int i : kCells) {
    const std::string& row = rows[static_cast<std::size_t>(i) + 2];
    ASSERT_EQ(std::stoi(row.substr(0, 5)), i) << row;
    const double hta = std::stod(row.substr(37, 13));
    EXPECT_NEAR(lsq.at(i), hta, 0.01 * hta) << row;
  }
  const testing::ExampleRun four = run(p, 4);
  ASSERT_NO_FATAL_FAILURE(testing::expect_ran(four));
  testing::expect_same_fields(one, four);
  for (const char* f : kFiles) EXPECT_EQ(output(p, f), first[f]) << f;
  EXPECT_EQ(four.faults, one.faults);
}

class TidalDispersionRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(TidalDispersionRuns, CoefficientsAndHarmonicsMatchTheirKnownValues) {
  const RunCase& s = GetParam();
  testing::ExampleProject p("tidal-dispersion");
  set_up(p, s);
  const testing::ExampleRun r = run(p, 1);
  ASSERT_NO_FATAL_FAILURE(testing::expect_ran(r));
  expect_dispersion(r, s.three_level ? 2 : 1);
  expect_harmonics(r, output(p, "LSHA.OUT"));
  EXPECT_EQ(std::filesystem::exists(p.dir() / "#output/DISDIA.OUT"), s.isdisp == 3);
  if (!s.twin) return;
  std::map<std::string, std::string> first;
  for (const char* f : kFiles) first[f] = output(p, f);
  const testing::ExampleRun four = run(p, 4);
  ASSERT_NO_FATAL_FAILURE(testing::expect_ran(four));
  testing::expect_same_fields(r, four);
  for (const char* f : kFiles) EXPECT_EQ(output(p, f), first[f]) << f;
  EXPECT_EQ(four.faults, r.faults);
}

INSTANTIATE_TEST_SUITE_P(LoopsAndVariants, TidalDispersionRuns,
                         ::testing::Values(RunCase{"TwoLevelLu", false, 3, false},
                                           RunCase{"ThreeLevelSvd", true, 2, true},
                                           RunCase{"ThreeLevelLu", true, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kova
