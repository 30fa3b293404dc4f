// The season harness of the whole-run mass tests: a closed project run in a child of the test
// binary, the content of the water and of every transported constituent sampled before the
// first step, after every model day and at the end, and each quantity's largest
// |content - start| / start held within the case's bound (1e-6 unless it says). The content is the
// double-precision sum of the stored single-precision values (cell area x depth x layer fraction x
// concentration over cells 2..LA, plus the bed's masses per area x cell area), without the
// remainders the model carries beside them: what the state and its files show; the sand and the
// toxic that bed load carried out through the bed-load exits count as held, as the sediment
// step's rates and time took them out. A case names its
// project and set-up (the closed sediment channel, the closed wq-basin, the channel over the
// multi-class bed), its loop, its days and the quantities it holds, and may edit the project
// further.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "balances/balance_files.hpp"
#include "hydro/example_run.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"
#include "wq/closed_basin.hpp"

namespace kova::testing::seasons {

using testing::ExampleProject;
using testing::ExampleRun;

// ---- In the child: the contents, sampled every model day.

struct Quantity {
  std::string name;
  double value = 0.0;
};

// The content of each quantity of the run now. The water is its volume plus the rise of the
// bed under it, which a moving bed takes from the water [m3] (with a moving bed the water
// column alone is reported too, "water-column", and not held to the bound); salt [psu m3],
// temperature [degC m3], dye, the larvae of the water and the bed [as read x m3], each toxic and
// each sediment class of the water and the bed (the multi-class bed's layers and bed-load
// layers for its cohesive classes) [g];
// nitrogen, phosphorus and silica of the water and the diagenesis bed with what the bed has
// buried and denitrified, carbon of the water [g].
inline std::vector<Quantity> contents(const std::vector<double>& belv0,
                                      const testing::WqBedSinks& sinks) {
  std::vector<Quantity> q;
  const auto column = [](const auto& c) {
    double m = 0.0;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k)
        m += double(CELLAREA(l)) * double(HP(l)) * double(LAYERFRAC(k)) * double(c(l, k));
    return m;
  };
  const bool bed = ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1;
  const auto bed_mass = [bed](const auto& b) {
    double m = 0.0;
    if (bed)
      for (i32 l = 2; l <= LA; ++l)
        for (i32 k = 1; k <= KB; ++k) m += double(CELLAREA(l)) * double(b(l, k));
    return m;
  };
  double water = 0.0;
  for (i32 l = 2; l <= LA; ++l)
    water += double(CELLAREA(l)) * (double(HP(l)) + (double(BELV(l)) - belv0[l]));
  q.push_back({"water", water});
  // The water column alone, which gives way to a moving bed.
  if (bed && (IBEDMORPH == 1 || ZLJMORPH == 1)) {
    double column_volume = 0.0;
    for (i32 l = 2; l <= LA; ++l) column_volume += double(CELLAREA(l)) * double(HP(l));
    q.push_back({"water-column", column_volume});
  }
  if (ISTRAN(GRP_SAL) >= 1) q.push_back({"salt", column([](i32 l, i32 k) { return SAL(l, k); })});
  if (ISTRAN(GRP_TEM) >= 1)
    q.push_back({"temperature", column([](i32 l, i32 k) { return TEM(l, k); })});
  if (ISTRAN(GRP_DYE) >= 1) q.push_back({"dye", column([](i32 l, i32 k) { return DYE(l, k); })});
  // The larvae of the water and those settled out through the bed.
  if (ISTRAN(GRP_SFL) >= 1) {
    double settled = 0.0;
    for (i32 l = 2; l <= LA; ++l) settled += double(CELLAREA(l)) * double(SFLAUX(l));
    q.push_back({"larvae", column([](i32 l, i32 k) { return SFL(l, k); }) + settled});
  }
  if (ISTRAN(GRP_TOX) >= 1)
    for (i32 nt = 1; nt <= NTOX; ++nt)
      q.push_back({"toxic " + std::to_string(nt),
                   column([nt](i32 l, i32 k) { return TOX(l, k, nt); }) +
                       bed_mass([nt](i32 l, i32 k) { return TOXB(l, k, nt); })});
  if (ISTRAN(GRP_SED) >= 1)
    for (i32 ns = 1; ns <= NSED; ++ns)
      q.push_back({"cohesive " + std::to_string(ns),
                   column([ns](i32 l, i32 k) { return SED(l, k, ns); }) +
                       (SEDZLJON ? zlj::class_bed_mass(ns)
                                 : bed_mass([ns](i32 l, i32 k) { return SEDB(l, k, ns); }))});
  if (ISTRAN(GRP_SND) >= 1)
    for (i32 nx = 1; nx <= NSND; ++nx)
      q.push_back({"sand " + std::to_string(nx),
                   column([nx](i32 l, i32 k) { return SND(l, k, nx); }) +
                       bed_mass([nx](i32 l, i32 k) { return SNDB(l, k, nx); })});
  if (ISTRAN(GRP_WQ) >= 1) {
    const testing::WqTotals t = testing::wq_totals_of_state(false);
    q.push_back({"nitrogen", t.n + t.bn + sinks.n});
    q.push_back({"phosphorus", t.p + t.bp + sinks.p});
    q.push_back({"silica", t.si + t.bsi + sinks.si});
    q.push_back({"carbon", t.c});
  }
  return q;
}

struct Season {
  bool started = false;
  double exported = 0.0;   // largest bed-load rate out of the domain [g/s]
  i64 sediment_steps = 0;  // sediment steps taken
  i32 booked_step = -1;    // the step whose bed load was booked last
  // What the bed-load exits (SEDBLBC.INP connections without a receiving cell) carried out of
  // the domain over the sediment steps: each sand class [g] and each toxic with it [mg].
  std::vector<double> sand_out, toxic_out;
  i32 per_day = 1;            // steps of a model day
  std::vector<double> belv0;  // bed elevation at the start, by cell [m]
  testing::WqBedSinks sinks;  // what the diagenesis bed has buried and denitrified [g]
  std::vector<Quantity> start;
  std::vector<double> worst;  // largest |content - start| / start so far
  long samples = 0;
};
inline Season& season() {
  static Season s;
  return s;
}

// What left the domain through the bed-load exits so far, of the quantity named [g or mg].
inline double gone_out(const Season& s, const std::string& name) {
  const auto of = [&name](const std::string& word, const std::vector<double>& out) {
    for (std::size_t i = 0; i < out.size(); ++i)
      if (name == word + " " + std::to_string(i + 1)) return out[i];
    return 0.0;
  };
  return of("sand", s.sand_out) + of("toxic", s.toxic_out);
}

// After a step: whether the sediment step ran in it (the three-level loop takes it in the pass
// before a correction pass, the two-level loop every C37 value 1 steps), and if so what its bed
// load carried out through the exits over its time SEDSTEPACC, as the books take it.
inline void book_exits(Season& s) {
  const bool stepped = TIMELOOPOPT < 1 ? NBALCOUNT == NBALSTEPS : SEDSTEPCNT == 0;
  if (!stepped || N == s.booked_step || (ISTRAN(GRP_SED) < 1 && ISTRAN(GRP_SND) < 1)) return;
  s.booked_step = N;
  ++s.sediment_steps;
  if (ISTRAN(GRP_SND) < 1) return;
  const double dt = double(SEDSTEPACC);
  for (i32 i = 1; i <= BEDLDFLAG; ++i) {
    if (BEDLOADSW2(i) != 0) continue;
    for (i32 nx = 1; nx <= NSND; ++nx) {
      const double rate = double(SNDBLFLUX(BEDLOADSW1(i), nx));
      s.exported = std::max(s.exported, std::fabs(rate));
      s.sand_out[nx - 1] += rate * dt;
    }
  }
  if (ISTRAN(GRP_TOX) >= 1)
    for (i32 nt = 1; nt <= NTOX; ++nt) s.toxic_out[nt - 1] += double(TOXPAR6(nt)) * dt;
}

inline void sample() {
  Season& s = season();
  std::vector<Quantity> q = contents(s.belv0, s.sinks);
  for (Quantity& x : q) x.value += gone_out(s, x.name);
  ++s.samples;
  if (s.start.empty()) {
    s.start = q;
    s.worst.assign(q.size(), 0.0);
    return;
  }
  for (std::size_t i = 0; i < q.size(); ++i) {
    const double c0 = s.start[i].value, d = std::fabs(q[i].value - c0);
    s.worst[i] = std::max(s.worst[i], c0 != 0.0 ? d / std::fabs(c0) : d);
  }
}

// Before the first step and after every model day.
inline void watch_season() {
  Season& s = season();
  if (!s.started) {
    s.started = true;
    s.per_day = std::max<i32>(1, static_cast<i32>(std::lround(86400.0 / double(DT))));
    s.belv0.assign(static_cast<std::size_t>(LC) + 1, 0.0);
    for (i32 l = 2; l <= LA; ++l) s.belv0[l] = BELV(l);
    s.sinks.calls = ITNWQ;
    s.sand_out.assign(static_cast<std::size_t>(std::max<i32>(NSND, 0)), 0.0);
    s.toxic_out.assign(static_cast<std::size_t>(std::max<i32>(NTOX, 0)), 0.0);
    sample();
    return;
  }
  s.sinks.after_step();
  book_exits(s);
  if (N > 0 && N % s.per_day == 0) sample();
}

// At the end: one line a quantity, "FIG start figure samples name", the largest bed-load rate
// out of the domain and the sediment steps, "EXPORT rate steps", what the diagenesis bed buried
// and denitrified, "SINKS nitrogen phosphorus silica" [g], and what the bed-load exits carried
// out of each quantity, "OUT amount name" (the figures count it as still held).
inline std::string season_figures() {
  sample();
  const Season& s = season();
  char buf[200];
  std::snprintf(buf, sizeof buf, "EXPORT %.9g %lld\nSINKS %.9g %.9g %.9g\n", s.exported,
                static_cast<long long>(s.sediment_steps), s.sinks.n, s.sinks.p, s.sinks.si);
  std::string out = buf;
  for (std::size_t i = 0; i < s.start.size(); ++i) {
    std::snprintf(buf, sizeof buf, "FIG %.17g %.6e %ld %s\n", s.start[i].value, s.worst[i],
                  s.samples, s.start[i].name.c_str());
    out += buf;
    if (const double g = gone_out(s, s.start[i].name); g != 0.0) {
      std::snprintf(buf, sizeof buf, "OUT %.17g %s\n", g, s.start[i].name.c_str());
      out += buf;
    }
  }
  return out;
}
inline const testing::ExampleCheckName kSeason("season-mass", season_figures, watch_season);

// ---- The cases.

enum class Set {
  Channel,
  Drying,
  HigherOrder,
  MovingBed,
  Scaled,
  WqBed,
  WqCarbon,
  WqShallow,
  Zlj,
  ZljDrying,
  ZljScaled10,
  ZljScaled100
};

struct Case {
  const char* id;    // the test's name
  const char* what;  // the row of the table
  Set set;
  int loop;               // card C1A value 4: 1 the two-level loop, 0 the three-level loop
  int days;               // the run's length
  bool season;            // KOVA_SEASON_DAYS sets the length
  i32 option = 0;         // the water-quality kinetics option
  const char* kept = "";  // the quantities held to the bound, blank-separated; "" every one
  void (*edit)(ExampleProject&) = nullptr;  // further edits of the project, after the set's
  double bound = 1e-6;                      // the largest |content - start| / start held
  bool exit_open = false;  // a drying channel that keeps its bed-load exits (SEDBLBC.INP)
};

// A case that dries on the three-level loop: its flow over the films stays within what the
// transport holds (no Courant line), and in the channels slow, as the wind over a few
// centimetres of water against the bed makes it (within 1 m/s; a stress of the bed reversing
// the flow over films drove them at 23 to 60 m/s).
inline bool drying_three_level(const Case& c) {
  return c.loop == 0 &&
         (c.set == Set::Drying || c.set == Set::ZljDrying || c.set == Set::WqShallow);
}

inline int days_of(const Case& c) {
  if (c.season)
    if (const char* d = std::getenv("KOVA_SEASON_DAYS"); d != nullptr && std::atoi(d) > 0)
      return std::atoi(d);
  return c.days;
}

// The records of an initial field of the channel (16 x 2 cells, I = 2..17), one a cell, its
// value by I in every layer.
template <typename F>
inline std::string channel_records(F value, int layers) {
  std::string t;
  char buf[40];
  for (int j = 2; j <= 3; ++j)
    for (int i = 2; i <= 17; ++i) {
      t += " ";
      for (int k = 0; k < layers; ++k) {
        std::snprintf(buf, sizeof buf, " %.4f", value(i));
        t += buf;
      }
      t += "\n";
    }
  return t;
}

// An initial field of the channel: its heading, the layout line and the records.
template <typename F>
inline std::string channel_field(const char* name, F value, int layers = 3) {
  return std::string("C ") + name +
         ": INITIAL FIELD BY CELL, LAYERS FROM THE BED UP\nC\nC\nC\n0\n" +
         channel_records(value, layers);
}

// The closed channel's salt, 20 -> 30 psu from west to east, and its dye, 100 east of x = 700 m.
inline double channel_salt(int i) { return 20.0 + 10.0 * (i - 2) / 15.0; }
inline double channel_dye(int i) { return i >= 9 ? 100.0 : 0.0; }

inline void make_channel(ExampleProject& p, const Case& c, int days) {
  const auto change = [&](const std::string& from, const std::string& to) {
    EXPECT_TRUE(p.change(from, to)) << from;
  };
  if (c.loop == 0)
    change("        0     0     0           1          0",
           "        0     0     0           0          0");
  // The run's days of 2880 steps of 30 s; the three-level loop corrects every 8 steps.
  char row[200];
  std::snprintf(row, sizeof row, "%7d   2880      0    0  0    %d  0", days, c.loop == 0 ? 8 : 0);
  change("      1   2880      0    0  0    0  0", row);
  if (c.set == Set::Scaled)
    change("   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.",
           "   100. 50. 30.  0      0.      1.     0.1  0.   100.     0.05 0.1  0.   100.");
  // Salinity and dye from their initial fields; for the higher-order set the salt advected by
  // scheme 4 and the dye by scheme 5, with no corrective pass.
  const bool higher = c.set == Set::HigherOrder;
  change(
      "      0   0   0    0   0  0  0  0      0      0\n"
      "      1   0   0    1   1  0  0  0      0      0\n"
      "      1   0   0    0   0  0  0  0      0      0\n"
      "      1   0   0    0   0  0  0  0      0      0\n",
      std::string("      0   0   0    0   0  0  0  0      0      0\n") +
          (higher ? "      1   1   4    0   0  0  0  0      0      0\n"
                  : "      1   1   0    1   1  0  0  0      0      0\n") +
          "      1   0   0    0   0  0  0  0      0      0\n" +
          (higher ? "      1   1   5    0   0  0  0  0      0      0\n"
                  : "      1   1   0    0   0  0  0  0      0      0\n"));
  p.file("SALT.INP", channel_field("SALT.INP", channel_salt));
  p.file("DYE.INP", channel_field("DYE.INP", channel_dye));
  // A wind toward the east, along the channel.
  change("        0     0     0  0    0    0 0       0    0      0",
         "        0     1     0  0    0    0 0       0    0      0");
  p.file("WSER.INP", testing::wind_series(10.0, 90.0));
  // Closed: no open side, no river, no concentration boundary, no bank erosion; no dye decay.
  // The bed-load connections out of the east end (SEDBLBC.INP) stay: they carry sand out only
  // while the bed flow there runs east, and under this wind it runs west.
  change("       0    2    0    0     0    0     1      0.",
         "       0    0    0    0     0    0     0      0.");
  change("    2 2  0  0  1\n    2 3  0  0  1\n", "");
  change("        1      0     0     0      0    0      0        0",
         "        0      0     0     0      0    0      0        0");
  change("      1.2E-6    0     2     0     0", "      0.0       0     0     0     0");
  change(
      "     2   2   10    0    0    0    0    0    0    0\n"
      "     2   3   10    0    0    0    0    0    0    0\n",
      "");
  for (int n = 0; n < 2; ++n) {
    change("    30.0  18.0   0.0   0.0   0.0\n    30.0  18.0   0.0   0.0   0.0\n", "");
    change("     0.0  0.0\n     0.0  0.0\n", "");
  }
  change("       0       0      0     0.0    0.0    1",
         "       0       0      0     0.0    0.0    0");
  if (c.set != Set::MovingBed)
    change("      1      0      1     0.1   0.4", "      1      0      0     0.1   0.4");
}

inline void make_wq(ExampleProject& p, const Case& c, int days) {
  testing::Basin b;
  b.option = c.option;
  b.loop = c.loop == 0 ? "0" : "1";
  b.days = days;
  b.settling = c.set == Set::WqBed;
  b.bed = c.set == Set::WqBed;
  b.bed_sinks = b.bed;
  b.rising = c.set == Set::WqCarbon;
  b.wind = 8.0;                         // toward the north-east, it moves the water
  b.corrections = c.loop == 0 ? 8 : 0;  // the three-level loop corrects every 8 steps
  // Shallow enough to dry: depths and bed x0.01 (0.05 m of water), dry below 2 cm and wet above
  // 3 cm, least depth 1 mm; steps of 225 s (a case's edit may give it back its own 900 s).
  if (c.set == Set::WqShallow) b.steps = "384";
  testing::make_basin(p, b);
  if (c.set == Set::WqShallow) {
    EXPECT_TRUE(p.change("     0.1  0.   1.     0.05 0.1  0.   1.",
                         "     0.001  0.   0.01     0.02 0.03  0.   0.01"));
  }
}

// The channel over the multi-class bed of two sediment cores (examples/sedzlj-channel), closed
// (no open side, river or concentration boundary, no dye decay), under a 10 m/s wind along it;
// its cells x30 and its depths x10 or x100 by card C11 for the scaled sets.
inline void make_zlj(ExampleProject& p, const Case& c, int days) {
  const auto change = [&](const std::string& from, const std::string& to) {
    EXPECT_TRUE(p.change(from, to)) << from;
  };
  if (c.loop == 0)
    change("        0     0     0           1          0",
           "        0     0     0           0          0");
  char row[200];
  std::snprintf(row, sizeof row, "%7d   2880      0    0  0    %d  0", days, c.loop == 0 ? 8 : 0);
  change("      1   2880      0    0  0    0  0", row);
  if (c.set == Set::ZljScaled10 || c.set == Set::ZljScaled100) {
    const char* depth = c.set == Set::ZljScaled10 ? "10." : "100.";
    std::snprintf(row, sizeof row,
                  "   100. 50. 30.  0      0.      1.     0.1  0.   %s     0.05 0.1  0.   %s",
                  depth, depth);
    change("   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.", row);
  }
  change("        0     0     0  0    0    0 0       0    0      0",
         "        0     1     0  0    0    0 0       0    0      0");
  p.file("WSER.INP", testing::wind_series(10.0, 90.0));
  change("       0    3    0    0     0    0     1      0.",
         "       0    0    0    0     0    0     0      0.");
  change("    2 2  0  0  1\n    2 3  0  0  1\n    2 4  0  0  1\n", "");
  change("        1      0     0     0      0    0      0        0",
         "        0      0     0     0      0    0      0        0");
  change("      1.2E-6    0     3     0     0", "      0.0       0     0     0     0");
  change(
      "     2   2   10    0    0    0    0    0    0    0\n"
      "     2   3   10    0    0    0    0    0    0    0\n"
      "     2   4   10    0    0    0    0    0    0    0\n",
      "");
  for (int n = 0; n < 2; ++n) {
    change(
        "    30.0  18.0   0.0   0.0   0.0\n    30.0  18.0   0.0   0.0   0.0\n"
        "    30.0  18.0   0.0   0.0   0.0\n",
        "");
    change("     0.0  0.0  0.0\n     0.0  0.0  0.0\n     0.0  0.0  0.0\n", "");
  }
}

// Shallow enough to dry: depths and bed x0.1 with the surface 0.35 m lower (0.05 to 0.15 m of
// water), least depth 1 cm; the cells of the channel's east end dry and wet again under the
// wind. The bed-load connections out of the channel (SEDBLBC.INP) are closed, so that nothing
// leaves, unless the case keeps them open.
inline void make_drying(ExampleProject& p, const Case& c) {
  EXPECT_TRUE(
      p.change("   100. 50. 1.  0      0.      1.     0.1  0.   1.     0.05 0.1  0.   1.",
               "   100. 50. 1.  0      0.      1.     0.01 -0.35 0.1   0.05 0.1  0.   0.1"));
  if (!c.exit_open && std::filesystem::exists(p.dir() / "SEDBLBC.INP"))
    p.file("SEDBLBC.INP",
           "C SEDBLBC.INP: NO BED-LOAD CONNECTIONS\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\nC\n0\n");
}

// The water in kc layers of equal fractions: card C9A, card C10 and the initial fields of the
// project (SALT.INP, DYE.INP, SEDW.INP, SNDW.INP, where present), whose records of three equal
// layer values become records of kc.
inline void set_layers(ExampleProject& p, int kc) {
  EXPECT_TRUE(p.change("     3  0  0 0. 0.  0", "     " + std::to_string(kc) + "  0  0 0. 0.  0"));
  std::string rows;
  char buf[80];
  for (int k = 1; k <= kc; ++k) {
    std::snprintf(buf, sizeof buf, "    %d %.7f\n", k, 1.0 / kc);
    rows += buf;
  }
  EXPECT_TRUE(p.change("    1 0.3333333\n    2 0.3333333\n    3 0.3333334\n", rows));
  for (const char* name : {"SALT.INP", "DYE.INP", "SEDW.INP", "SNDW.INP"}) {
    const std::string path = p.dir() / name;
    if (!std::filesystem::exists(path)) continue;
    std::istringstream in(testing::read_file(path));
    std::string out;
    for (std::string line; std::getline(in, line);) {
      std::istringstream ls(line);
      std::string a, b, c, more;
      if (line[0] != 'C' && line[0] != '*' && ls >> a >> b >> c && !(ls >> more)) {
        line.clear();
        for (int k = 1; k <= kc; ++k) line += " " + a;
      }
      out += line + "\n";
    }
    p.file(name, out);
  }
}

inline bool is_wq(const Case& c) {
  return c.set == Set::WqBed || c.set == Set::WqCarbon || c.set == Set::WqShallow;
}
inline bool is_zlj(const Case& c) {
  return c.set == Set::Zlj || c.set == Set::ZljDrying || c.set == Set::ZljScaled10 ||
         c.set == Set::ZljScaled100;
}
inline const char* project_of(const Case& c) {
  return is_wq(c) ? "wq-basin" : (is_zlj(c) ? "sedzlj-channel" : "sediment-channel");
}

// The case's project, days long.
inline void make_project(ExampleProject& p, const Case& c, int days) {
  if (is_wq(c))
    make_wq(p, c, days);
  else if (is_zlj(c))
    make_zlj(p, c, days);
  else
    make_channel(p, c, days);
  if (c.set == Set::Drying || c.set == Set::ZljDrying) make_drying(p, c);
  if (c.edit != nullptr) c.edit(p);
}

struct Figure {
  std::string name;
  double start = 0.0, figure = 0.0;
  long samples = 0;
};

inline std::vector<Figure> figures_of(const ExampleRun& r) {
  std::vector<Figure> f;
  std::istringstream s(r.faults);
  for (std::string line; std::getline(s, line);) {
    std::istringstream ls(line);
    std::string tag;
    Figure x;
    if (ls >> tag >> x.start >> x.figure >> x.samples && tag == "FIG") {
      std::getline(ls >> std::ws, x.name);
      f.push_back(x);
    }
  }
  return f;
}

// Whether the case holds the quantity to the bound: its first word is one of the case's list,
// or the list is empty; the water column of a moving bed is never held (the bed takes from it).
inline bool kept(const Case& c, const std::string& name) {
  const std::string word = name.substr(0, name.find(' '));
  if (word == "water-column") return false;
  if (*c.kept == 0) return true;
  std::istringstream s(c.kept);
  for (std::string w; s >> w;)
    if (w == word) return true;
  return false;
}

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The case's run, days long (KOVA_SEASON_DAYS for a season case): it prints its row of the table
// and holds every quantity the case keeps within its bound at every sample.
inline void expect_season_kept(const Case& c) {
  const int days = days_of(c);
  ExampleProject p(project_of(c));
  make_project(p, c, days);
  const ExampleRun r = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "season-mass"}}, 600.0 + 600.0 * days);
  testing::expect_ran(r);
  const std::vector<Figure> f = figures_of(r);
  ASSERT_FALSE(f.empty()) << r.faults;
  if (drying_three_level(c)) {
    const std::string log = testing::read_file(p.dir() / "#output/KOVALOG.OUT");
    EXPECT_EQ(log.find("COURANT NUMBER"), std::string::npos) << log;
  }
  if (!c.exit_open) {
    EXPECT_NE(r.faults.find("EXPORT 0 "), std::string::npos)
        << "bed load left the channel through its connections:\n"
        << r.faults;
  }
  // The row for the table; a quantity the case does not hold to the bound stands in brackets.
  std::string row = "| " + std::string(c.what) + ", " + std::to_string(days) + " days";
  char buf[120];
  for (const Figure& x : f) {
    std::snprintf(buf, sizeof buf, kept(c, x.name) ? " | %s %.1e" : " | (%s %.1e)", x.name.c_str(),
                  x.figure);
    row += buf;
  }
  // What the bed-load exits carried out, as a share of the start of each quantity (the figures
  // count it as held): the sand's must weigh ten times the bound at least, or the books would
  // hold as well without it.
  std::vector<Figure> sinks;
  if (c.exit_open) {
    std::istringstream s(r.faults);
    row += " | carried out:";
    for (std::string line; std::getline(s, line);) {
      std::istringstream ls(line);
      std::string tag, name;
      double amount = 0.0;
      if (!(ls >> tag >> amount) || tag != "OUT") continue;
      std::getline(ls >> std::ws, name);
      for (const Figure& x : f)
        if (x.name == name) {
          std::snprintf(buf, sizeof buf, " %s %.1e", name.c_str(), amount / x.start);
          row += buf;
          if (name.rfind("sand", 0) == 0) sinks.push_back({name, x.start, amount / x.start, 0});
        }
    }
    EXPECT_FALSE(sinks.empty()) << "no sand left through the bed-load exits:\n" << r.faults;
    std::istringstream e(r.faults.substr(std::min(r.faults.find("EXPORT "), r.faults.size())));
    std::string tag;
    double rate = 0.0;
    long long steps = 0;
    e >> tag >> rate >> steps;
    std::snprintf(buf, sizeof buf, " (largest rate %.3g g/s, %lld sediment steps)", rate, steps);
    row += buf;
    // Where the run keeps the sediment budget (BUDGET.OUT), what it books as gone out of the
    // channel over its rows is what the exits carried out.
    if (const std::filesystem::path budget = p.dir() / "#output/BUDGET.OUT";
        std::filesystem::exists(budget)) {
      double sedout = 0.0, carried = 0.0;
      for (const std::vector<double>& b : testing::budget_rows(testing::read_file(budget)))
        sedout += b.at(4);
      for (const Figure& x : sinks) carried += x.figure * x.start;
      EXPECT_NEAR(sedout, carried, 1e-6 * carried) << "BUDGET.OUT against the exits";
      std::snprintf(buf, sizeof buf, " | BUDGET.OUT out %.9g g, exits %.9g g", sedout, carried);
      row += buf;
    }
  }
  // What the bed buried and denitrified, as a share of the start of each quantity: it must
  // weigh ten times the bound at least, or the books would hold as well without it.
  if (c.set == Set::WqBed) {
    std::istringstream s(r.faults.substr(std::min(r.faults.find("SINKS "), r.faults.size())));
    std::string tag;
    double amount[3] = {0, 0, 0};
    s >> tag >> amount[0] >> amount[1] >> amount[2];
    EXPECT_EQ(tag, "SINKS") << r.faults;
    const char* names[3] = {"nitrogen", "phosphorus", "silica"};
    for (int i = 0; i < 3; ++i)
      for (const Figure& x : f)
        if (x.name == names[i]) sinks.push_back({x.name, x.start, amount[i] / x.start, 0});
    row += " | buried and denitrified:";
    for (const Figure& x : sinks) {
      std::snprintf(buf, sizeof buf, " %s %.1e", x.name.c_str(), x.figure);
      row += buf;
    }
  }
  double speed = 0.0;
  long dry = 0;
  for (const testing::ExampleStep& x : r.steps) {
    speed = std::max(speed, x.max_speed);
    dry = std::max(dry, x.dry);
  }
  std::snprintf(buf, sizeof buf, " | largest speed %.2f m/s | dry cells up to %ld | %.0f s |",
                speed, dry, r.run.seconds);
  std::printf("%s\n", (row + buf).c_str());
  if (drying_three_level(c) && c.set != Set::WqShallow)
    EXPECT_LE(speed, 1.0) << "the largest speed of a layer";
  // A drying case that no longer dries would hold its books without testing them.
  if (c.set == Set::Drying || c.set == Set::ZljDrying || c.set == Set::WqShallow)
    EXPECT_GT(dry, 0) << "no cell dried";
  for (const Figure& x : f) {
    EXPECT_EQ(x.samples, days + 2) << x.name;  // the start, every day, the end
    if (kept(c, x.name)) {
      EXPECT_GT(x.start, 0.0) << x.name;
      EXPECT_LE(x.figure, c.bound) << x.name << " (start " << x.start << ")";
    }
  }
  for (const Figure& x : sinks)
    if (kept(c, x.name)) {
      EXPECT_GE(x.figure, 10.0 * c.bound)
          << "what the bed buried and denitrified or the exits carried out of the " << x.name;
    }
}

// A day of the case on 1, 4 and 8 threads: the same state, bit for bit.
inline void expect_threads_agree(const Case& c) {
  ExampleProject p(project_of(c));
  make_project(p, c, 1);
  const ExampleRun one = p.run(1);
  testing::expect_ran(one);
  for (int threads : {4, 8}) {
    SCOPED_TRACE(threads);
    const ExampleRun r = p.run(threads);
    testing::expect_ran(r);
    testing::expect_same_fields(one, r);
  }
}

}  // namespace kova::testing::seasons
