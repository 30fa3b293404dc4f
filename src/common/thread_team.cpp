// The held team's threads between the regions (waiting for the next one, or set aside while the
// team does not use them), the holder's choice of the threads of each region, and the stop of a
// run on an exception that leaves the work of a thread.
#include "common/thread_team.hpp"

#include <cxxabi.h>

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

void ThreadTeam::begin(int n, TeamSizing sizing) {
  size_ = n;
  sizing_ = sizing;
  listening_ = n;
  cores_give_ = n;
  team_used_ = true;
  active_.store(n, std::memory_order_relaxed);
  draw_ = 20'240'601;
  choice_.clear();
  if (sizing == TeamSizing::Measured) cores_.start(steady_ns());
}

void ThreadTeam::end() {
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
        const int k = cores_.threads_since_last(now, size_);
        if (k > cores_give_) choice_.cores_freed();
        cores_give_ = k;
        // Threads that no region ran on since the last reading sleep until one takes them
        // (under OMP_WAIT_POLICY=ACTIVE they would spin on cores the holder may need).
        use_threads(team_used_ ? k : 1);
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
