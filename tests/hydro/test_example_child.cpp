// The child side of the example runs: in the project folder it opens the run logs, runs the
// start-up and then the time loop of card C1A (the three-time-level loop for 0, else the
// two-time-level loop) one step at a time, printing after every step the figures
// ExampleProject reads back, at the end the hashes of the main fields and the faults of the
// check the parent named. On request it also keeps a copy of the restart snapshot written at
// a given step and writes the whole registry state after given steps and at the end. It runs
// only when the parent test asks for it.
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/common.hpp"
#include "hydro/example_run.hpp"
#include "hydro/hydro.hpp"
#include "hydro/state_dump.hpp"
#include "main/main.hpp"
#include "state/state.hpp"
#include "transport/water_column.hpp"

namespace kova {
namespace {

using testing::hash_of;

// The steps listed in the environment variable (blank-separated step numbers).
std::vector<i32> steps_of(const char* var) {
  std::vector<i32> out;
  if (const char* v = std::getenv(var)) {
    std::istringstream s(v);
    i32 n;
    while (s >> n) out.push_back(n);
  }
  return out;
}

// Sets a remainder array (of double precision, its name ending in REM) to 0.
template <class A>
void drop_if_remainder(const std::string& name, A& a) {
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*a.data())>, f64>)
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "REM") == 0 && a.allocated())
      a.fill(0.0);
}

// Every remainder of the model state set to 0, and the surface potential formed again from the
// depth as a restart forms it: the state a restart from this step's snapshot starts from,
// which holds the single-precision values alone.
void drop_remainders() {
#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) drop_if_remainder(#NAME, NAME);
#include "state/arrays.def"
#include "state/arrays_thread.def"
#undef KOVA_ARRAY
  for (i32 l = 2; l <= LA; ++l) P(l) = surface_potential(l);
}

bool listed(const std::vector<i32>& steps, i32 n) {
  return std::find(steps.begin(), steps.end(), n) != steps.end();
}

void step_the_project() {
  std::vector<i32> probes;
  {
    std::istringstream ps(std::getenv("KOVA_EXAMPLE_PROBES"));
    std::string item;
    while (ps >> item) {
      const auto c = item.find(',');
      probes.push_back(std::stoi(item.substr(0, c)) * 10000 + std::stoi(item.substr(c + 1)));
    }
  }
  ::mkdir("#output", 0777);
  kova_out().create();
  kovalog().create();
  THREADCOUNT = std::atoi(std::getenv("KOVA_EXAMPLE_THREADS"));
  omp_set_num_threads(THREADCOUNT);
  // The console of the run goes to stderr, so that stdout carries only the records.
  std::fflush(stdout);
  const int out = ::dup(1);
  ::dup2(2, 1);
  start_up();
  const bool three_level = TIMELOOPOPT == 0;
  if (three_level)
    hdmt_startup();
  else
    hdmt2t_startup();
  std::vector<i32> cells;
  for (i32 code : probes) cells.push_back(LIJ(code / 10000, code % 10000));
  std::vector<int> was_dry(static_cast<std::size_t>(LA) + 1, 0), rewet(was_dry);
  std::vector<f64> eta0(static_cast<std::size_t>(LA) + 1, 0.0);
  for (i32 l = 2; l <= LA; ++l) eta0[l] = static_cast<f64>(HP(l)) + static_cast<f64>(BELV(l));
  std::string records;
  // KOVA_EXAMPLE_DUMP_STEPS: "state-<N>.bin" after those steps; KOVA_EXAMPLE_KEEP_RESTART:
  // "RESTART.<N>" (and "TEMP.<N>", "RSTWD.<N>", "SEDZLJRST.<N>", "PNHYDRST.<N>", "BUOYRST.<N>",
  // "WVELRST.<N>", "BEDRSTBDN.<N>" (BEDRST.BDN) and the water-quality restarts "WQWCRST.<N>",
  // "WQBINRST.<N>" ... when written) copied from the restart files the loop wrote at that step.
  const std::vector<i32> dump_steps = steps_of("KOVA_EXAMPLE_DUMP_STEPS");
  const std::vector<i32> keep_restart = steps_of("KOVA_EXAMPLE_KEEP_RESTART");
  // KOVA_EXAMPLE_DROP_REMAINDERS: every remainder set to 0 after those steps (after their dumps).
  const std::vector<i32> drop_steps = steps_of("KOVA_EXAMPLE_DROP_REMAINDERS");
  // The watch of the named check, if it has one.
  void (*watch)() = nullptr;
  if (const char* check = std::getenv("KOVA_EXAMPLE_CHECK"); check != nullptr) {
    const auto it = testing::ExampleCheckName::example_watches().find(check);
    if (it != testing::ExampleCheckName::example_watches().end()) watch = it->second;
  }
  auto after_step = [&] {
    if (watch != nullptr) watch();
    if (listed(dump_steps, N)) testing::write_state_dump("state-" + std::to_string(N) + ".bin");
    if (listed(keep_restart, N))
      for (const auto& [file, kept] :
           {std::pair{"RESTART.OUT", "RESTART."}, std::pair{"TEMP.RST", "TEMP."},
            std::pair{"RSTWD.OUT", "RSTWD."}, std::pair{"SEDZLJRST.OUT", "SEDZLJRST."},
            std::pair{"PNHYDRST.OUT", "PNHYDRST."}, std::pair{"BUOYRST.OUT", "BUOYRST."},
            std::pair{"WVELRST.OUT", "WVELRST."}, std::pair{"WQBINRST.OUT", "WQBINRST."},
            std::pair{"BEDRST.BDN", "BEDRSTBDN."}, std::pair{"WQWCRST.OUT", "WQWCRST."},
            std::pair{"WQWCCLKRST.OUT", "WQWCCLKRST."}, std::pair{"WQSDRST.OUT", "WQSDRST."},
            std::pair{"WQSDCLKRST.OUT", "WQSDCLKRST."}, std::pair{"WQRPEMRST.OUT", "WQRPEMRST."}})
        if (std::filesystem::exists(out_path(file)))
          std::filesystem::copy_file(out_path(file), kept + std::to_string(N),
                                     std::filesystem::copy_options::overwrite_existing);
    if (listed(drop_steps, N)) drop_remainders();
  };
  // KOVA_EXAMPLE_WHERE = "n": every n steps a "W" record of where the surface noise is.
  const bool where_noise = std::getenv("KOVA_EXAMPLE_WHERE") != nullptr;
  const i32 where_every =
      where_noise ? std::max(1, std::atoi(std::getenv("KOVA_EXAMPLE_WHERE"))) : 1;
  auto record = [&] {
    f64 volume = 0.0, min_depth = 1e30, speed = 0.0, drift = 0.0, salt = 0.0;
    long dry = 0;
    for (i32 l = 2; l <= LA; ++l) {
      volume += static_cast<f64>(CELLAREA(l)) * static_cast<f64>(HP(l));
      for (i32 k = 1; k <= KC; ++k)
        salt += static_cast<f64>(CELLAREA(l)) * static_cast<f64>(HP(l)) *
                static_cast<f64>(LAYERFRAC(k)) * static_cast<f64>(SAL(l, k));
      min_depth = std::min(min_depth, static_cast<f64>(HP(l)));
      drift =
          std::max(drift, std::fabs(static_cast<f64>(HP(l)) + static_cast<f64>(BELV(l)) - eta0[l]));
      const bool is_dry = HP(l) <= HDRYMIN;
      if (is_dry) {
        ++dry;
        was_dry[l] = 1;
      } else if (was_dry[l]) {
        rewet[l] = 1;
      }
      for (i32 k = 1; k <= KC; ++k)
        speed = std::max({speed, std::fabs(static_cast<f64>(UVEL(l, k))),
                          std::fabs(static_cast<f64>(VVEL(l, k)))});
    }
    // Grid-scale surface noise: the largest departure of a wet cell's surface from the mean of
    // its four neighbours, over the cells open on all four faces to wet neighbours.
    f64 noise = 0.0;
    const auto eta = [](i32 l) { return static_cast<f64>(HP(l)) + static_cast<f64>(BELV(l)); };
    for (i32 l = 2; l <= LA; ++l) {
      const i32 s = LJMINUS(l), n = LJPLUS(l);
      if (FACEU(l) < 0.5f || FACEU(l + 1) < 0.5f || FACEV(l) < 0.5f || FACEV(n) < 0.5f) continue;
      if (HP(l) <= HDRYMIN || HP(l - 1) <= HDRYMIN || HP(l + 1) <= HDRYMIN || HP(s) <= HDRYMIN ||
          HP(n) <= HDRYMIN)
        continue;
      noise =
          std::max(noise, std::fabs(eta(l) - 0.25 * (eta(l - 1) + eta(l + 1) + eta(s) + eta(n))));
    }
    char buf[260];
    if (where_noise && N % where_every == 0) {
      // Where the noise is: the cell of the largest departure, its I, J and depth, and the
      // largest departure of the depth-mean u and v of a face from the mean of its four
      // neighbour faces (interior faces), with their cells.
      f64 best = -1.0, bu = -1.0, bv = -1.0;
      i32 at = 2, atu = 2, atv = 2;
      for (i32 l = 2; l <= LA; ++l) {
        const i32 s = LJMINUS(l), n = LJPLUS(l);
        if (FACEU(l) < 0.5f || FACEU(l + 1) < 0.5f || FACEV(l) < 0.5f || FACEV(n) < 0.5f) continue;
        const f64 d = std::fabs(eta(l) - 0.25 * (eta(l - 1) + eta(l + 1) + eta(s) + eta(n)));
        if (d > best) best = d, at = l;
        const auto ub = [](i32 m) {
          f64 u = 0.0;
          for (i32 k = 1; k <= KC; ++k) u += static_cast<f64>(LAYERFRAC(k)) * UVEL(m, k);
          return u;
        };
        const auto vb = [](i32 m) {
          f64 v = 0.0;
          for (i32 k = 1; k <= KC; ++k) v += static_cast<f64>(LAYERFRAC(k)) * VVEL(m, k);
          return v;
        };
        if (FACEU(l - 1) > 0.5f && FACEU(s) > 0.5f && FACEU(n) > 0.5f) {
          const f64 du = std::fabs(ub(l) - 0.25 * (ub(l - 1) + ub(l + 1) + ub(s) + ub(n)));
          if (du > bu) bu = du, atu = l;
        }
        if (FACEV(s) > 0.5f && FACEV(l - 1) > 0.5f && FACEV(l + 1) > 0.5f) {
          const f64 dv = std::fabs(vb(l) - 0.25 * (vb(l - 1) + vb(l + 1) + vb(s) + vb(n)));
          if (dv > bv) bv = dv, atv = l;
        }
      }
      std::snprintf(buf, sizeof buf, "W %d %.6g %d %d %.2f %.6g %d %d %.6g %d %d\n", N, best,
                    IL(at), JL(at), HP(at), bu, IL(atu), JL(atu), bv, IL(atv), JL(atv));
      records += buf;
    }
    std::snprintf(buf, sizeof buf, "S %d %.17g %.17g %.17g %ld %.17g %.17g %.17g %.17g", N,
                  TIME_SECONDS, volume, min_depth, dry, speed, drift, salt, noise);
    records += buf;
    for (i32 l : cells) {
      std::snprintf(buf, sizeof buf, " %.17g %.9g %.9g",
                    static_cast<f64>(HP(l)) + static_cast<f64>(BELV(l)), UVEL(l, 1), VVEL(l, 1));
      records += buf;
    }
    records += "\n";
    // Device cells: depth, bed, the four face velocities of the bottom layer, rotor and support
    // power of the column [W], the energy of the run so far [MWh], the bottom-layer buoyancy and
    // the buoyancy scale.
    if (MHKSWITCH)
      for (i32 l = 2; l <= LA; ++l) {
        if (VEGCLASS(l) < 91) continue;
        f64 rotor = 0.0, support = 0.0;
        for (i32 k = 1; k <= KC; ++k) {
          rotor += static_cast<f64>(MHKLAYER(l, k));
          support += static_cast<f64>(MHKSUPLAYER(l, k));
        }
        std::snprintf(buf, sizeof buf, "M %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.17g %.17g", N, l,
                      HP(l), BELV(l), UVEL(l, 1), UVEL(l + 1, 1), VVEL(l, 1), VVEL(LJPLUS(l), 1),
                      rotor, support);
        records += buf;
        std::snprintf(buf, sizeof buf, " %.17g %.17g %.9g %.9g\n", mhk_rotor_energy(),
                      mhk_support_energy(), BUOY(l, 1), BUOYSCALE);
        records += buf;
      }
    // Subgrid-channel momentum exchange per layer, as it reaches the faces of the link cells
    // (each cell's share over its open faces), turned east and north: given up by the donors,
    // taken by the receivers [m4/s2].
    const LinkMomentum m = calexp2t_link_momentum();
    if (KC > 1 && NCHANCON > 0 && CHANOPTION == 3 && m.xd.allocated()) {
      for (i32 k = 1; k <= KC; ++k) {
        f64 de = 0.0, dn = 0.0, re = 0.0, rn = 0.0;
        for (i32 l = 2; l <= LA; ++l) {
          const f64 fx = FACEU(l) + FACEU(l + 1), fy = FACEV(l) + FACEV(LJPLUS(l));
          const f64 sx = fx / std::max(fx, 1.0), sy = fy / std::max(fy, 1.0);
          const f64 xd = m.xd(l, k) * sx, yd = m.yd(l, k) * sy;
          const f64 xr = m.xr(l, k) * sx, yr = m.yr(l, k) * sy;
          de += ROTUE(l) * xd + ROTVE(l) * yd;
          dn += ROTUN(l) * xd + ROTVN(l) * yd;
          re += ROTUE(l) * xr + ROTVE(l) * yr;
          rn += ROTUN(l) * xr + ROTVN(l) * yr;
        }
        std::snprintf(buf, sizeof buf, "L %d %d %.17g %.17g %.17g %.17g\n", N, k, de, dn, re, rn);
        records += buf;
      }
    }
  };
  // KOVA_EXAMPLE_INJECT = "dump-file ARRAY ...": those arrays taken from the dump before the
  // first step.
  if (const char* inj = std::getenv("KOVA_EXAMPLE_INJECT")) {
    std::istringstream s(inj);
    std::string file, name;
    s >> file;
    std::vector<std::string> names;
    while (s >> name) names.push_back(name);
    testing::load_from_dump(testing::read_state_dump(file), names);
  }
  // The records of each step go out at once, so that a run that stops keeps the steps it made.
  const auto flush = [&] {
    for (std::size_t done = 0; done < records.size();) {
      const ssize_t w = ::write(out, records.data() + done, records.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    records.clear();
  };
  record();
  flush();
  // KOVA_EXAMPLE_CHECK_AT_START: the named check also runs on the state the first step
  // starts from (a check that reports totals then gives the parent both ends of the run).
  const auto run_check = [&] {
    const char* check = std::getenv("KOVA_EXAMPLE_CHECK");
    if (check == nullptr || *check == 0) return;
    const std::string name = check;
    const auto it = testing::example_checks().find(name);
    const std::string faults =
        it == testing::example_checks().end() ? "NO CHECK NAMED " + name + "\n" : it->second();
    std::istringstream fs(faults);
    for (std::string line; std::getline(fs, line);) records += "F " + line + "\n";
  };
  if (std::getenv("KOVA_EXAMPLE_CHECK_AT_START") != nullptr) run_check();
  // Step 0: the state the first step starts from.
  if (three_level) {
    --N;
    after_step();
    ++N;
  } else {
    after_step();
  }
  if (three_level) {
    // The three-time-level step advances N after its work: the step done is N - 1. Its last
    // step returns false as well, after its work: that step is recorded and watched too.
    while (N <= NSTEPTOTAL) {
      const bool more = hdmt_step();
      record();
      flush();
      --N;
      after_step();
      ++N;
      if (!more) break;
    }
    hdmt_after_loop();
  } else {
    while (hdmt2t_step()) {
      record();
      flush();
      after_step();
    }
    hdmt2t_after_loop();
  }
  if (std::getenv("KOVA_EXAMPLE_DUMP_END") != nullptr) testing::write_state_dump("state-end.bin");
  f64 booked = 0.0;
  long ever = 0, again = 0;
  for (i32 l = 2; l <= LA; ++l) {
    booked += static_cast<f64>(DRYLOSSVOL(l));
    ever += was_dry[l];
    again += rewet[l];
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "D %.17g %ld %ld\n", booked, ever, again);
  records += buf;
  records += "H P " + hash_of(P) + "\nH HP " + hash_of(HP) + "\nH HU " + hash_of(HU) + "\nH HV " +
             hash_of(HV) + "\nH QXEXT " + hash_of(QXEXT) + "\nH QYEXT " + hash_of(QYEXT) +
             "\nH UVEL " + hash_of(UVEL) + "\nH VVEL " + hash_of(VVEL) + "\n";
  records += "H AV " + hash_of(AV) + "\nH AB " + hash_of(AB) + "\nH QXLAY " + hash_of(QXLAY) +
             "\nH TURBQ2 " + hash_of(TURBQ2) + "\nH QQLOWER " + hash_of(QQLOWER) + "\nH SAL " +
             hash_of(SAL) + "\n";
  records += "H TEM " + hash_of(TEM) + "\nH DYE " + hash_of(DYE) + "\nH TOX " + hash_of(TOX) + "\n";
  if (ISTRAN(GRP_WQ) > 0) records += "H WQCONC " + hash_of(WQCONC) + "\n";
  if (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1)
    records += "H SED " + hash_of(SED) + "\nH SND " + hash_of(SND) + "\nH SEDB " + hash_of(SEDB) +
               "\nH SNDB " + hash_of(SNDB) + "\nH HBED " + hash_of(HBED) + "\nH BELV " +
               hash_of(BELV) + "\n";
  if ((ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1) && NTOX >= 1)
    records += "H TOXB " + hash_of(TOXB) + "\nH TOXBFPART " + hash_of(TOXBFPART) + "\n";
  if (ISWAVE >= 3)
    records += "H ZLJWAVE2 " + hash_of(ZLJWAVE2) + "\nH WVCELLC " + hash_of(WVCELLC) +
               "\nH WAVEPER " + hash_of(WAVEPER) + "\nH TAUWE " + hash_of(TAUWE) + "\nH WVSXY " +
               hash_of(WVSXY) + "\nH WVSISO " + hash_of(WVSISO) + "\nH WAVERADA " +
               hash_of(WAVERADA) + "\nH WAVERADB " + hash_of(WAVERADB) + "\n";
  run_check();
  // The threads a region of the run's thread count runs on, as the team gives them.
  int region_threads = 0;
  parallel_region(THREADCOUNT, [&] { single_section([&] { region_threads = team_size(); }); });
  records += "T " + std::to_string(region_threads) + "\n";
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(out, 1);
  std::fputs(records.c_str(), stdout);
  std::fflush(stdout);
}

// The project runs on a team held for all its parallel regions, each region on the threads
// it asks for, so that a run on 4 or 8 threads splits its work among 4 or 8 threads on a
// machine of any size (its threads then share the cores). KOVA_EXAMPLE_SIZING=measured sizes
// the team as the kova program does, by its cores and the regions' times; cycled gives each
// region a size of its own from 1 to the team.
TEST(ExampleChild, StepsTheProject) {
  if (std::getenv("KOVA_EXAMPLE_CHILD") == nullptr)
    GTEST_SKIP() << "runs only as the child of the example tests";
  const char* asked = std::getenv("KOVA_EXAMPLE_SIZING");
  const std::string sizing = asked != nullptr ? asked : "";
  const TeamSizing team = sizing == "cycled"     ? TeamSizing::Cycled
                          : sizing == "measured" ? TeamSizing::Measured
                                                 : TeamSizing::Fixed;
  with_thread_team(
      std::atoi(std::getenv("KOVA_EXAMPLE_THREADS")), [] { step_the_project(); }, team);
}

}  // namespace
}  // namespace kova
