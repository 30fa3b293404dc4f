// Whole runs of the tidal flat with a cell closed on all four faces by mask.inp, on both time
// loops, with one and two layers and salinity transported: the run goes to its end, the
// closed cell keeps its depth and its constituents, the grid keeps its water, and a closed end
// cell leaves the rest of the grid running as a grid without that cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

// The closed cell (I, J of KOVA_MASKED_CELL) as the first step starts from: its depth, surface
// potential and the salinity and temperature of every layer.
struct Held {
  i32 l = 0;
  std::vector<f32> values;
};
Held& held() {
  static Held h;
  return h;
}
std::vector<f32> closed_cell_values(i32 l) {
  std::vector<f32> v = {HP(l)};
  for (i32 k = 1; k <= KC; ++k) {
    v.push_back(SAL(l, k));
    v.push_back(TEM(l, k));
  }
  return v;
}
void watch_closed_cell() {
  Held& h = held();
  if (h.l != 0) return;
  int i = 0, j = 0;
  std::istringstream(std::getenv("KOVA_MASKED_CELL")) >> i >> j;
  h.l = LIJ(i, j);
  h.values = closed_cell_values(h.l);
}
// The closed cell's values that changed, then a line "HP" with the depth of every cell.
std::string closed_cell_faults() {
  const Held& h = held();
  std::string out;
  const std::vector<f32> now = closed_cell_values(h.l);
  for (std::size_t n = 0; n < now.size(); ++n)
    if (now[n] != h.values[n])
      out += "VALUE " + std::to_string(n) + " OF THE CLOSED CELL: " + std::to_string(h.values[n]) +
             " BECAME " + std::to_string(now[n]) + "\n";
  std::string hp = "HP";
  char buf[40];
  for (i32 l = 2; l <= LA; ++l) {
    std::snprintf(buf, sizeof buf, " %.9g", HP(l));
    hp += buf;
  }
  return out + hp + "\n";
}
const testing::ExampleCheckName kClosedCell("closed-cell", closed_cell_faults, watch_closed_cell);

// The faults lines and the depths of the last line.
void split_faults(const ExampleRun& r, std::string& faults, std::vector<double>& hp) {
  std::istringstream s(r.faults);
  for (std::string line; std::getline(s, line);) {
    if (!line.starts_with("HP")) {
      faults += line + "\n";
      continue;
    }
    std::istringstream ls(line.substr(2));
    for (double x; ls >> x;) hp.push_back(x);
  }
}

// The tidal flat with `layers` layers (equal), salinity of 30 transported, on the loop of
// card C1A value 4 (0 three-level, 1 two-level).
void set_up(ExampleProject& p, int layers, const char* loop, int cells) {
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       std::string("        0     0     0           ") + loop + "          0"));
  // The three-level loop with its correction pass every 8 steps.
  if (std::string(loop) == "0") {
    ASSERT_TRUE(
        p.change("      1   3000      0    0  0    0", "      1   3000      0    0  0    8"));
  }
  if (layers == 2) {
    ASSERT_TRUE(p.change("C9A KC V2 V3 V4 V5 V6\n     1", "C9A KC V2 V3 V4 V5 V6\n     2"));
    ASSERT_TRUE(p.change("C10 K LAYERFRAC\n    1 1.0", "C10 K LAYERFRAC\n    1 0.5\n    2 0.5"));
    ASSERT_TRUE(p.change("0.5 0. 1E-8 1E-12 0.", "0.5 0. 1E-8 1E-12 1E-4"));
  }
  // Salinity transported, read from SALT.INP.
  ASSERT_TRUE(
      p.change("C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n"
               "      0   0   0    0   0  0  0  0      0      0\n"
               "      0   0   0    0   0  0  0  0      0      0",
               "C6 TRAN OPT ADV CORR LIM C6 C7 C8 RSTOVR RSTOUT\n"
               "      0   0   0    0   0  0  0  0      0      0\n"
               "      1   1   0    0   0  0  0  0      0      0"));
  std::string salt = "C\nC\nC\nC\n  0\n";
  for (int c = 0; c < cells; ++c) salt += layers == 2 ? "  30.0 30.0\n" : "  30.0\n";
  p.file("SALT.INP", salt);
}

struct Masked {
  const char* name;
  const char* lines;  // mask.inp lines after the count
  int count;
  int i, j;  // the cell closed on all four faces
};

TEST(MaskedCellRuns, ACellClosedOnFourFacesStaysAsItIsAndTheGridRunsOn) {
  const Masked cases[] = {
      {"type 4 at the east end", " 31 2 4\n", 1, 31, 2},
      {"type 1 at the east end", " 31 2 1\n", 1, 31, 2},
      {"type 4 mid-channel", " 16 2 4\n", 1, 16, 2},
      {"types 1 and 1 mid-channel", " 16 2 1\n 17 2 1\n", 2, 16, 2},
  };
  for (const char* loop : {"1", "0"})
    for (const int layers : {1, 2})
      for (const Masked& m : cases) {
        SCOPED_TRACE(std::string(m.name) + ", " + std::to_string(layers) + " layer(s), loop " +
                     loop);
        ExampleProject p("tidal-flat");
        set_up(p, layers, loop, 30);
        ASSERT_TRUE(p.change("   32  3 32   30    0    1    30     0",
                             "   32  3 32   30    0    1    30     1"));
        p.file("MASK.INP", "C\nC\nC\nC\nC\nC\n " + std::to_string(m.count) + "\n" + m.lines);
        const std::string where = std::to_string(m.i) + " " + std::to_string(m.j);
        const ExampleRun r =
            p.run(1, {{2, 2}, {15, 2}, {30, 2}},
                  {{"KOVA_EXAMPLE_CHECK", "closed-cell"}, {"KOVA_MASKED_CELL", where}});
        testing::expect_ran(r);
        std::string faults;
        std::vector<double> hp;
        split_faults(r, faults, hp);
        EXPECT_EQ(faults, "");
        const double v0 = r.steps.front().volume;
        for (const auto& s : r.steps) {
          ASSERT_TRUE(std::isfinite(s.volume)) << "step " << s.n;
          ASSERT_GE(s.min_depth, 0.0) << "step " << s.n;
          ASSERT_NEAR(s.volume, v0, 1e-5 * v0) << "step " << s.n;
        }
        EXPECT_GT(r.ever_dry, 0);
        if (m.i != 31) continue;
        // The same flat with (31, 2) land: the other cells and their numbers are the same.
        ExampleProject land("tidal-flat");
        set_up(land, layers, loop, 29);
        for (const char* name : {"CELL.INP", "CELLLT.INP"}) {
          std::string cell = testing::read_file(land.dir() / name);
          const std::string row = "  2  95555555555555555555555555555559";
          const std::size_t at = cell.find(row);
          ASSERT_NE(at, std::string::npos) << name;
          cell.replace(at, row.size(), "  2  95555555555555555555555555555599");
          land.file(name, cell);
        }
        std::string dxdy = testing::read_file(land.dir() / "DXDY.INP");
        const std::size_t last = dxdy.rfind("\n 31 ");
        ASSERT_NE(last, std::string::npos);
        dxdy.erase(last + 1, dxdy.find('\n', last + 1) - last);
        land.file("DXDY.INP", dxdy);
        ASSERT_TRUE(land.change("   32  3 32   30", "   32  3 31   29"));
        const ExampleRun w =
            land.run(1, {{2, 2}, {15, 2}, {30, 2}},
                     {{"KOVA_EXAMPLE_CHECK", "closed-cell"}, {"KOVA_MASKED_CELL", "30 2"}});
        testing::expect_ran(w);
        std::string wf;
        std::vector<double> whp;
        split_faults(w, wf, whp);
        // The surface at three cells after every step, and every depth at the end (the closed
        // cell's sums add nothing to the solver's: they come out the same to the bit today).
        ASSERT_EQ(r.steps.size(), w.steps.size());
        for (std::size_t n = 0; n < r.steps.size(); ++n)
          for (std::size_t c = 0; c < 3; ++c)
            ASSERT_NEAR(r.steps[n].eta[c], w.steps[n].eta[c], 1e-6)
                << "step " << r.steps[n].n << " probe " << c;
        ASSERT_EQ(hp.size(), whp.size() + 1);
        for (std::size_t c = 0; c < whp.size(); ++c) EXPECT_NEAR(hp[c], whp[c], 1e-6) << c + 2;
      }
}

}  // namespace
}  // namespace kova
