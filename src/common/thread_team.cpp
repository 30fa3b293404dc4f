// The held team's threads between the regions (waiting for the next one, or set aside while the
// team does not use them), the holder's choice of the threads of each region, and the stop of a
// run on an exception that leaves the work of a thread.
#include "common/thread_team.hpp"

#include <cxxabi.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "common/fatal.hpp"

namespace kova {

void stop_on_exception(std::exception_ptr e, int thread, int team) {
  // Built in fixed buffers: the exception may be the want of memory.
  char what[320] = "AN EXCEPTION OF UNKNOWN TYPE";
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    const char* raw = typeid(x).name();
    int status = 0;
    char* type = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const char* shown = status == 0 && type != nullptr ? type : raw;
    const char* text = x.what();
    if (text == nullptr || std::string_view(text) == shown)
      std::snprintf(what, sizeof what, "%s", shown);
    else
      std::snprintf(what, sizeof what, "%s: %s", shown, text);
    std::free(type);
  } catch (...) {
  }
  char message[400];
  if (team > 1)
    std::snprintf(message, sizeof message,
                  " THE RUN STOPPED ON AN EXCEPTION IN THREAD %d OF A TEAM OF %d: %s", thread, team,
                  what);
  else
    std::snprintf(message, sizeof message, " THE RUN STOPPED ON AN EXCEPTION: %s", what);
  fatal_stop(message);
}

void ThreadTeam::plan_cores(int n) {
  bound_ = 0;
  if (n > kMostBound || omp_get_proc_bind() != omp_proc_bind_false) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) != n) return;
  // The holder keeps the core it runs on; the others take the rest in order.
  const int here = sched_getcpu();
  int next = 0;
  if (here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &set)) {
    core_of_[next++] = here;
    CPU_CLR(here, &set);
  }
  for (int c = 0; c < CPU_SETSIZE && next < n; ++c)
    if (CPU_ISSET(c, &set)) core_of_[next++] = c;
  bound_ = next;
}

ThreadTeam::ThreadCore::ThreadCore(const ThreadTeam& team, int t) {
  if (t >= team.bound_ || sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
  core_ = team.core_of_[t];
  bind(true);
}

ThreadTeam::ThreadCore::~ThreadCore() { bind(false); }

void ThreadTeam::ThreadCore::bind(bool on) {
  if (core_ < 0 || on == bound_) return;
  if (!on) {
    bound_ = sched_setaffinity(0, sizeof saved_, &saved_) != 0;
    return;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core_, &one);
  bound_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

void ThreadTeam::begin(int n, TeamSizing sizing) {
  size_ = n;
  sizing_ = sizing;
  listening_ = n;
  cores_give_ = n;
  team_used_ = false;
  active_.store(n, std::memory_order_relaxed);
  draw_ = 20'240'601;
  choice_.clear();
  g_team_barrier.set_cores_fit(false);
  if (sizing != TeamSizing::Measured) return;
  const std::int64_t now = steady_ns();
  cores_.start(now);
  probe_.start(now);
  if (cores_.quota() > 0) cores_give_ = std::min(n, cores_.quota());
  log_.open(now);
  if (log_.on()) {
    char set[200] = "";
    std::size_t used = 0;
    for (int c = 0; c < CoreShare::kMaxCores && used + 8 < sizeof set; ++c)
      if (CPU_ISSET(c, &cores_.cores()))
        used += static_cast<std::size_t>(std::snprintf(set + used, sizeof set - used, " %d", c));
    log_.line("%10.3f team of %d threads on cores%s; quota %d cores (0: none); %s\n", log_.ms(now),
              n, set, cores_.quota(),
              given_ != nullptr ? "readings given" : "readings of /proc/stat");
    log_.line("%10.3f wait spin %lld ns on idle cores, %lld ns on shared ones\n", log_.ms(now),
              static_cast<long long>(g_team_barrier.spin_idle()),
              static_cast<long long>(g_team_barrier.spin_busy()));
  }
}

void ThreadTeam::log_reading(std::int64_t now, int read, int k, const TeamBarrier::Looks& looks) {
  char shares[200] = "";
  std::size_t used = 0;
  for (int c = 0; c < CoreShare::kMaxCores && used + 12 < sizeof shares; ++c)
    if (CPU_ISSET(c, &cores_.cores()))
      used += static_cast<std::size_t>(
          std::snprintf(shares + used, sizeof shares - used, " %d:%.2f", c, cores_.idle_share(c)));
  log_.line(
      "%10.3f reading over %.1f ms: idle%s = %.2f, own %.2f cores -> %d threads (were %d)%s, "
      "takes %d; looks %lld, shared %lld, ran %.2f of the time runnable, core wait %.1f us a "
      "slice; waits %s\n",
      log_.ms(now), static_cast<double>(cores_.last_window()) * 1e-6, shares, cores_.last_idle(),
      cores_.last_own(), read, cores_give_,
      probe_.probing()                             ? ", a probe"
      : probe_.last() == GrowthProbe::Last::Kept   ? ", the probe kept them"
      : probe_.last() == GrowthProbe::Last::Failed ? ", the probe failed"
                                                   : "",
      k, static_cast<long long>(looks.looks), static_cast<long long>(looks.shared),
      looks.run + looks.wait > 0
          ? static_cast<double>(looks.run) / static_cast<double>(looks.run + looks.wait)
          : 0.0,
      looks.slices > 0 ? static_cast<double>(looks.wait) * 1e-3 / static_cast<double>(looks.slices)
                       : 0.0,
      g_team_barrier.machine_busy() ? "sleep (cores shared)" : "spin (cores own)");
}

void ThreadTeam::log_region(const RegionChoice::Pick& pick, std::int64_t ns, std::int64_t end) {
  constexpr const char* kKinds[] = {"first", "learning", "chosen", "trial"};
  if (pick.site < 0) {
    log_.line("%10.3f region  -  on %d: %lld ns (cores give %d)\n", log_.ms(end), pick.threads,
              static_cast<long long>(ns), cores_give_);
    return;
  }
  log_.line("%10.3f region %3d %-8s on %d: %lld ns; means one %lld, team %lld ns: %s\n",
            log_.ms(end), pick.site, kKinds[static_cast<int>(pick.kind)], pick.threads,
            static_cast<long long>(ns), static_cast<long long>(choice_.time_of(pick.site, 0)),
            static_cast<long long>(choice_.time_of(pick.site, 1)),
            choice_.alone(pick.site) ? "one" : "team");
}

void ThreadTeam::end() {
  log_.close();
  g_team_barrier.set_cores_fit(false);
  // Every thread, waiting for a region or set aside, sees the stop.
  stop_.store(true, std::memory_order_relaxed);
  resume_call_ = call_.load(std::memory_order_relaxed);
  active_.store(size_, std::memory_order_seq_cst);
  wake_sleepers(active_, aside_sleepers_);
  call_.fetch_add(1, std::memory_order_seq_cst);
  wake_sleepers(call_, sleepers_);
}

void ThreadTeam::use_threads(int k) {
  k = std::clamp(k, 1, size_);
  if (k > listening_) {
    // Threads taken back start from the regions handed out so far.
    resume_call_ = call_.load(std::memory_order_relaxed);
    active_.store(k, std::memory_order_seq_cst);
    wake_sleepers(active_, aside_sleepers_);
    listening_ = k;
  } else {
    active_.store(k, std::memory_order_relaxed);
  }
}

RegionChoice::Pick ThreadTeam::choose(std::uintptr_t key, int n, std::int64_t now) {
  switch (sizing_) {
    case TeamSizing::Fixed:
      break;
    case TeamSizing::Cycled: {
      draw_ = draw_ * 1'103'515'245u + 12'345u;
      const int k = 1 + static_cast<int>((draw_ >> 16) % static_cast<std::uint32_t>(size_));
      use_threads(k);
      return RegionChoice::Pick{std::min(n, k), -1, RegionChoice::Kind::Unmeasured};
    }
    case TeamSizing::Measured: {
      if (cores_.due(now)) {
        const TeamBarrier::Looks looks = g_team_barrier.take_looks();
        int read = given_ != nullptr
                       ? cores_.threads_given(now, given_(given_context_, size_), size_)
                       : cores_.threads_since_last(now, size_);
        const int most = cores_.quota() > 0 ? std::min(size_, cores_.quota()) : size_;
        // The cores also give the threads the team ran on the share of the time they could
        // run that they did run: on a host busy elsewhere the cores are seldom idle, other work
        // taking them whenever the team's threads sleep, and are the run's all the same.
        if (given_ == nullptr && looks.run + looks.wait >= kLeastRunnable)
          read =
              std::max(read, CoreShare::threads_for(cores_give_ * static_cast<double>(looks.run) /
                                                        static_cast<double>(looks.run + looks.wait),
                                                    most));
        // A window in which no region ran on the team says nothing against it: its threads
        // slept, and other work took their cores, which it leaves again when they run (the
        // serial start-up of a run on a host busy elsewhere). Only a window with the team at
        // work cuts it.
        if (!team_used_ && read < cores_give_) read = cores_give_;
        const int k = probe_.after_reading(now, read, most);
        g_team_barrier.set_cores_fit(read >= k);
        if (holder_core_ != nullptr) holder_core_->bind(k > 1);
        if (log_.on()) log_reading(now, read, k, looks);
        // Cores that came free, or a probe, make the regions on one thread try the team.
        if (k > cores_give_) choice_.cores_freed();
        cores_give_ = k;
        // Threads that no region ran on since the last reading sleep until one takes them
        // (under OMP_WAIT_POLICY=ACTIVE they would spin on cores the holder may need).
        use_threads(team_used_ || probe_.probing() ? k : 1);
        team_used_ = false;
      }
      const int team = std::min(n, cores_give_);
      if (team <= 1) return RegionChoice::Pick{1, -1, RegionChoice::Kind::Unmeasured};
      const RegionChoice::Pick pick = choice_.pick(key, team, now);
      if (pick.threads > 1) {
        team_used_ = true;
        if (active_.load(std::memory_order_relaxed) < pick.threads) use_threads(cores_give_);
      }
      return pick;
    }
  }
  return RegionChoice::Pick{n, -1, RegionChoice::Kind::Unmeasured};
}

void ThreadTeam::serve(int t) {
  unsigned seen = first_call_;
  for (;;) {
    if (call_.load(std::memory_order_acquire) == seen) {
      // A tenth of a second without a region is the serial work of the run (start-up, output):
      // the thread sleeps then, whatever the setting, and leaves its core to that work.
      const std::int64_t now = steady_ns();
      spin_then_sleep(call_, sleepers_, now,
                      std::min(g_team_barrier.spin_between_at(now), CoreShare::kWindow),
                      [seen](unsigned c) { return c != seen; });
    }
    seen = call_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_relaxed)) return;
    const int n = region_size_;
    if (t < n) {
      const RegionPlace place(TeamPlace{t, n, true, 0});
      try {
        body_(arg_);
      } catch (...) {
        stop_on_exception(std::current_exception(), t, n);
      }
    }
    // Read before the thread reports: the holder changes it only once all have reported.
    const bool aside = t >= active_.load(std::memory_order_relaxed);
    finished_.fetch_add(1, std::memory_order_seq_cst);
    wake_sleepers(finished_, finish_sleepers_);
    if (aside) {
      // Set aside: no region comes for this thread until the team takes it back, so it sleeps
      // at once, whatever the spin of the waits.
      spin_then_sleep(active_, aside_sleepers_, 0, 0, [t](int a) { return a > t; });
      seen = resume_call_;
    }
  }
}

}  // namespace kova
