// The water balance of every segment of the three linkage examples, taken from the files the
// external model reads: over each averaging period the flows through a segment's faces, its
// vertical flows and its sources must bring it what the model's own cell gained, to 1e-5 of
// its throughflow (the period mean of the magnitudes of the step flows through its faces and
// of its source, and the sources of its column, which set the rounding of the 4-byte period
// sums). The cell volumes, the period-mean sources as the averaging hands them to the writers
// and the throughflows come from the run, in the child; the flows from the
// WASP hydrodynamic file of wasp-channel, the RCA kovahyd.inp of rca-link and the CE-QUAL-ICM
// kovahyd.inp of icm-link. Layers are sigma layers: a segment's volume change is its layer
// fraction of its column's. The elevation open-boundary cells keep no balance: the series
// sets their level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/common.hpp"
#include "hydro/example_run.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// ---- In the child: the column volumes at every period end and the period-mean layer sources.

struct PeriodWatch {
  std::vector<double> start;  // column volume of each cell at the period start [m3]
  std::vector<double> src;    // sum over the steps of the layer sources [m3/s]
  std::vector<double> thru;   // sum over the steps of the magnitudes through a segment [m3/s]
  long steps = 0;
  int period = 0;
  std::string out;
};
PeriodWatch& period_watch() {
  static PeriodWatch w;
  return w;
}

std::vector<double> column_volumes() {
  std::vector<double> v(static_cast<std::size_t>(LA) + 1, 0.0);
  for (i32 l = 2; l <= LA; ++l) v[l] = static_cast<double>(CELLAREA(l)) * HP(l);
  return v;
}

void watch_periods() {
  PeriodWatch& w = period_watch();
  const std::size_t at = static_cast<std::size_t>(KC) + 1;
  if (N == 0) {
    w = PeriodWatch{};
    w.start = column_volumes();
    w.src.assign((static_cast<std::size_t>(LA) + 1) * at, 0.0);
    w.thru = w.src;
    return;
  }
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      const double f = LAYERFRAC(k), a = CELLAREA(l);
      w.src[l * at + k] += QSUMLK(l, k);
      double t = std::fabs(f * UVEL2(l, k)) + std::fabs(f * UVEL2(l + 1, k)) +
                 std::fabs(f * VVEL2(l, k)) + std::fabs(f * VVEL2(LJPLUS(l), k)) +
                 std::fabs(QSUMLK(l, k));
      if (k > 1) t += std::fabs(a * WVEL(l, k - 1));
      if (k < KC) t += std::fabs(a * WVEL(l, k));
      w.thru[l * at + k] += 0.5 * t;
    }
  ++w.steps;
  if (NMMTLAST != N) return;
  ++w.period;
  const std::vector<double> end = column_volumes();
  char buf[200];
  for (i32 l = 2; l <= LA; ++l) {
    std::snprintf(buf, sizeof buf, "V %d %d %d %.17g %.17g %.17g\n", w.period, IL(l), JL(l),
                  w.start[l], end[l], static_cast<double>(w.steps) * DT);
    w.out += buf;
    for (i32 k = 1; k <= KC; ++k) {
      std::snprintf(buf, sizeof buf, "S %d %d %d %d %.17g %.17g\n", w.period, IL(l), JL(l), k,
                    static_cast<double>(QSUMLKLPF(l, k)),
                    w.thru[l * at + k] / static_cast<double>(w.steps));
      w.out += buf;
      w.src[l * at + k] = w.thru[l * at + k] = 0.0;
    }
  }
  w.start = end;
  w.steps = 0;
}

// The grid, the layer fractions, the cells (L order) and the ICM face map, then the periods.
std::string period_figures() {
  std::string out =
      "G " + std::to_string(KC) + " " + std::to_string(IC) + " " + std::to_string(JC) + "\n";
  char buf[200];
  for (i32 k = 1; k <= KC; ++k) {
    std::snprintf(buf, sizeof buf, "K %d %.17g\n", k, static_cast<double>(LAYERFRAC(k)));
    out += buf;
  }
  for (i32 l = 2; l <= LA; ++l)
    out += (CELLSWITCH(l) != 0.0f ? "C " : "B ") + std::to_string(IL(l)) + " " +
           std::to_string(JL(l)) + "\n";
  for (i32 nf = 1; nf <= NFICM; ++nf) {
    const i32 l = LFACEICM(nf);
    std::snprintf(buf, sizeof buf, "M %d %d %d %d\n", IL(l), JL(l), KFACEICM(nf), IDIRICM(nf));
    out += buf;
  }
  return out + period_watch().out;
}

const testing::ExampleCheckName kPeriods{"linkage-periods", period_figures, watch_periods};

// ---- In the parent.

using Cell = std::pair<int, int>;       // I, J
using Seg = std::tuple<int, int, int>;  // I, J, K

struct Figures {
  int kc = 0, ic = 0, jc = 0;
  std::vector<double> frac;    // by layer, 1-based
  std::vector<Cell> cells;     // in L order from L = 2
  std::vector<bool> kept;      // by cell: the model keeps its volume by continuity
  std::vector<Seg> icm_faces;  // the ICM face map, with its direction in face_dir
  std::vector<int> face_dir;
  int periods = 0;
  std::map<std::pair<int, Cell>, double> dvdt;   // period, cell -> column volume change [m3/s]
  std::map<std::pair<int, Seg>, double> source;  // period, segment -> mean source [m3/s]
  std::map<std::pair<int, Seg>, double> thru;    // period, segment -> throughflow [m3/s]
};

Figures read_figures(const std::string& text) {
  Figures f;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) {
    std::istringstream r(line);
    std::string tag;
    r >> tag;
    if (tag == "G") {
      r >> f.kc >> f.ic >> f.jc;
      f.frac.assign(f.kc + 1, 0.0);
    } else if (tag == "K") {
      int k = 0;
      r >> k;
      r >> f.frac[k];
    } else if (tag == "C" || tag == "B") {
      Cell c;
      r >> c.first >> c.second;
      f.cells.push_back(c);
      f.kept.push_back(tag == "C");
    } else if (tag == "M") {
      int i = 0, j = 0, k = 0, d = 0;
      r >> i >> j >> k >> d;
      f.icm_faces.emplace_back(i, j, k);
      f.face_dir.push_back(d);
    } else if (tag == "V") {
      int p = 0, i = 0, j = 0;
      double v0 = 0, v1 = 0, t = 0;
      r >> p >> i >> j >> v0 >> v1 >> t;
      f.dvdt[{p, {i, j}}] = (v1 - v0) / t;
      f.periods = std::max(f.periods, p);
    } else if (tag == "S") {
      int p = 0, i = 0, j = 0, k = 0;
      double q = 0, t = 0;
      r >> p >> i >> j >> k >> q >> t;
      f.source[{p, {i, j, k}}] = q;
      f.thru[{p, {i, j, k}}] = t;
    }
  }
  return f;
}

// The net inflow the flows of one period bring each segment.
struct Budget {
  std::map<Seg, double> net;
  void flow(const Seg& from, const Seg& to, double q) { net[from] -= q, net[to] += q; }
};

// The worst error of a segment over every period [m3/s] and as a share of its throughflow;
// the text names the segments beyond 1e-5. Segments are the cells the model keeps by
// continuity, or those of the given list.
struct Closure {
  double worst = 0.0, worst_flow = 0.0;
  std::string faults;
};
Closure closure(const Figures& f, const std::vector<Budget>& periods,
                const std::vector<Seg>& only = {}) {
  Closure c;
  EXPECT_EQ(static_cast<int>(periods.size()), f.periods);
  std::vector<Seg> segs = only;
  if (segs.empty())
    for (std::size_t n = 0; n < f.cells.size(); ++n)
      for (int k = 1; k <= f.kc && f.kept[n]; ++k)
        segs.emplace_back(f.cells[n].first, f.cells[n].second, k);
  for (int p = 1; p <= static_cast<int>(periods.size()); ++p)
    for (const Seg& s : segs) {
      const auto [i, j, k] = s;
      const Cell cell{i, j};
      const Budget& b = periods[p - 1];
      const auto n = b.net.find(s);
      const double in = (n == b.net.end() ? 0.0 : n->second) + f.source.at({p, s});
      // The column's sources reach every layer through the vertical flows, with the rounding
      // of their 4-byte period sums.
      double column = 0.0;
      for (int m = 1; m <= f.kc; ++m) column += std::fabs(f.source.at({p, {i, j, m}}));
      const double thru = f.thru.at({p, s}) + column;
      const double err = in - f.frac[k] * f.dvdt.at({p, cell});
      const double share = thru > 0.0 ? std::fabs(err) / thru : std::fabs(err);
      c.worst = std::max(c.worst, share);
      c.worst_flow = std::max(c.worst_flow, std::fabs(err));
      if (share > 1e-5)
        c.faults += "PERIOD " + std::to_string(p) + " SEGMENT (" + std::to_string(i) + "," +
                    std::to_string(j) + "," + std::to_string(k) + "): ERROR " +
                    std::to_string(err) + " M3/S OF " + std::to_string(thru) + "\n";
    }
  return c;
}

void report(const Closure& c, const char* example) {
  EXPECT_EQ(c.faults, "") << example;
  ::testing::Test::RecordProperty(
      std::string(example) + " worst segment error",
      std::to_string(c.worst_flow) + " m3/s, " + std::to_string(c.worst) + " of its throughflow");
}

std::vector<std::vector<f32>> records(const std::filesystem::path& path) {
  std::vector<std::vector<f32>> out;
  RecordIn in;
  EXPECT_TRUE(in.open(path.string())) << path;
  std::vector<unsigned char> data;
  while (in.next(data)) {
    ByteReader r(data);
    std::vector<f32> v;
    for (std::size_t k = 0; k + 4 <= data.size(); k += 4) v.push_back(r.get_f32());
    out.push_back(std::move(v));
  }
  EXPECT_FALSE(in.failed()) << path;
  return out;
}

testing::ExampleRun run_with_figures(const testing::ExampleProject& p) {
  testing::ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "linkage-periods"}});
  testing::expect_ran(r);
  return r;
}

// WASP: the paths of the hydrodynamic file (from and to segment, the west or vertical face at
// I, J, K), then per period a flow per path and a line per segment.
TEST(LinkageWaterBalance, EveryWaspSegmentClosesItsBalance) {
  testing::ExampleProject p("wasp-channel");
  const testing::ExampleRun r = run_with_figures(p);
  const Figures f = read_figures(r.faults);
  const std::vector<std::string> lines =
      testing::split_lines(testing::read_file(p.dir() / "#output/CHANNEL.HYD"));
  ASSERT_FALSE(lines.empty());
  std::istringstream head(lines[0]);
  int nseg = 0, npath = 0;
  head >> nseg >> npath;
  struct Path {
    int from, to;
  };
  std::vector<Path> paths;
  std::map<int, Seg> seg;  // WASP segment -> model cell and layer
  for (int n = 1; n <= npath; ++n) {
    std::istringstream l(lines[n]);
    Path q{};
    std::string bang, kind;
    int i = 0, j = 0, k = 0;
    l >> q.from >> q.to >> bang >> i >> j >> k >> kind;
    paths.push_back(q);
    if (kind == "U") seg[q.to] = {i, j, k};
  }
  ASSERT_EQ(static_cast<int>(seg.size()), nseg);
  std::vector<Budget> periods;
  for (std::size_t at = 1 + npath + nseg; at + npath + nseg <= lines.size(); at += npath + nseg) {
    Budget b;
    for (int n = 0; n < npath; ++n) {
      const double q = std::stod(lines[at + n]);
      const Path& w = paths[n];
      const Seg out = seg.count(w.from) ? seg[w.from] : Seg{0, 0, 0};
      b.flow(out, seg.at(w.to), q);
    }
    periods.push_back(b);
  }
  std::vector<Seg> segments;
  for (const auto& [n, s] : seg) segments.push_back(s);
  report(closure(f, periods, segments), "wasp-channel");
}

// RCA: per period a time record, KC maps of west-face flows and KC of south-face flows
// (surface layer first), KC + 1 maps of interface flows (surface first), then the rest.
TEST(LinkageWaterBalance, EveryRcaSegmentClosesItsBalance) {
  testing::ExampleProject p("rca-link");
  const testing::ExampleRun r = run_with_figures(p);
  const Figures f = read_figures(r.faults);
  const auto recs = records(p.dir() / "#output/kovahyd.inp");
  const std::size_t per = 1 + 4 * f.kc + (f.kc + 1) + (f.kc > 1 ? f.kc + 1 : 0) + 2;
  ASSERT_EQ(recs.size(), per * f.periods);
  std::map<Cell, bool> water;
  for (const Cell& c : f.cells) water[c] = true;
  std::vector<Budget> periods;
  for (int p0 = 0; p0 < f.periods; ++p0) {
    const std::size_t base = p0 * per + 1;
    const auto map = [&](std::size_t m, int i, int j) {
      return static_cast<double>(recs[base + m][(j - 1) * (f.ic + 1) + (i - 1)]);
    };
    Budget b;
    for (const Cell& c : f.cells) {
      const auto [i, j] = c;
      for (int k = 1; k <= f.kc; ++k) {
        const std::size_t layer = f.kc - k;  // map of layer k among the KC of its group
        // Through the west and south faces: from the neighbour, or from outside.
        const Seg here{i, j, k};
        const Seg west = water.count({i - 1, j}) ? Seg{i - 1, j, k} : Seg{0, 0, 0};
        const Seg south = water.count({i, j - 1}) ? Seg{i, j - 1, k} : Seg{0, 0, 0};
        b.flow(west, here, map(layer, i, j));
        b.flow(south, here, map(f.kc + layer, i, j));
        // An open boundary's outer face has no cell east or north of it in the map.
        if (!water.count({i + 1, j})) b.flow(here, {0, 0, 0}, map(layer, i + 1, j));
        if (!water.count({i, j + 1})) b.flow(here, {0, 0, 0}, map(f.kc + layer, i, j + 1));
        if (k < f.kc) b.flow(here, {i, j, k + 1}, map(2 * f.kc + (f.kc - k), i, j));
      }
    }
    periods.push_back(b);
  }
  report(closure(f, periods), "rca-link");
}

// CE-QUAL-ICM: six geometry records, then per period a time record, the cell volumes, a flow
// per face of the face map (the west or south face of its cell), the diffusivities and the
// interior interface flows, interfaces from the top down and cells in L order.
TEST(LinkageWaterBalance, EveryIcmSegmentClosesItsBalance) {
  testing::ExampleProject p("icm-link");
  std::filesystem::create_directories(p.dir() / "#output");
  std::filesystem::copy_file(p.dir() / "kova.icm", p.dir() / "#output/kova.icm",
                             std::filesystem::copy_options::overwrite_existing);
  const testing::ExampleRun r = run_with_figures(p);
  const Figures f = read_figures(r.faults);
  const auto recs = records(p.dir() / "#output/kovahyd.inp");
  ASSERT_EQ(recs.size(), 6u + 5u * f.periods);
  const int ncell = static_cast<int>(f.cells.size());
  std::map<Cell, bool> water;
  for (const Cell& c : f.cells) water[c] = true;
  std::vector<Budget> periods;
  for (int p0 = 0; p0 < f.periods; ++p0) {
    const std::size_t base = 6 + 5 * p0;
    const std::vector<f32>& faces = recs[base + 2];
    const std::vector<f32>& vert = recs[base + 4];
    EXPECT_EQ(faces.size(), f.icm_faces.size());
    Budget b;
    for (std::size_t nf = 0; nf < faces.size(); ++nf) {
      const auto [i, j, k] = f.icm_faces[nf];
      const Cell from = f.face_dir[nf] == 1 ? Cell{i - 1, j} : Cell{i, j - 1};
      const Seg up = water.count(from) ? Seg{from.first, from.second, k} : Seg{0, 0, 0};
      b.flow(up, {i, j, k}, faces[nf]);
    }
    for (int k = f.kc - 1; k >= 1; --k)
      for (int n = 0; n < ncell; ++n) {
        const auto [i, j] = f.cells[n];
        b.flow({i, j, k}, {i, j, k + 1}, vert[(f.kc - 1 - k) * ncell + n]);
      }
    periods.push_back(b);
  }
  report(closure(f, periods), "icm-link");
}

}  // namespace
}  // namespace kova
