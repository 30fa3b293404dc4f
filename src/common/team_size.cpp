// The team's size: the cores the run may use and the share of them that other work leaves it,
// read from the kernel's per-core times (/proc/stat) and the process's processor time with plain
// system calls into buffers of the team's, and the per-region choice between the team and one
// thread by the measured times. Nothing here allocates.
#include "common/team_size.hpp"

#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace kova {
namespace {

// Every core of the OpenMP places in set; false when the runtime has no places (threads not
// bound).
bool cores_of_places(cpu_set_t& set) {
  const int places = omp_get_num_places();
  if (places <= 0) return false;
  CPU_ZERO(&set);
  int ids[CPU_SETSIZE];
  for (int p = 0; p < places; ++p) {
    const int n = omp_get_place_num_procs(p);
    if (n < 1 || n > CPU_SETSIZE) continue;
    omp_get_place_proc_ids(p, ids);
    for (int i = 0; i < n; ++i)
      if (ids[i] >= 0 && ids[i] < CPU_SETSIZE) CPU_SET(ids[i], &set);
  }
  return CPU_COUNT(&set) > 0;
}

// The cores the process may use: the calling thread's affinity, with the places of bound
// threads. The runtime binds every thread to its place, the initial one too as it loads, so no
// thread's own set shows the cores of the run; the places together do.
void usable_core_set(cpu_set_t& set) {
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
  cpu_set_t places;
  if (cores_of_places(places)) CPU_OR(&set, &set, &places);
}

// The processor time of the whole process [ns].
std::int64_t process_cpu_ns() {
  timespec ts{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

int usable_cores() {
  cpu_set_t set;
  usable_core_set(set);
  return std::max(1, CPU_COUNT(&set));
}

void CoreShare::start(std::int64_t now) {
  usable_core_set(cores_);
  count_ = CPU_COUNT(&cores_);
  at_ = now;
  window_ = kFirstWindow;
  own_cpu_ = process_cpu_ns();
  known_ = count_ > 0 && read_times();
  if (!known_) return;
  std::copy(new_idle_, new_idle_ + kMaxCores, idle_);
  std::copy(new_total_, new_total_ + kMaxCores, total_);
}

bool CoreShare::read_times() {
  const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t n = 0;
  for (ssize_t got;
       n + 1 < sizeof text_ && (got = ::read(fd, text_ + n, sizeof text_ - 1 - n)) > 0;)
    n += static_cast<std::size_t>(got);
  ::close(fd);
  text_[n] = '\0';
  // Lines "cpuN user nice system idle iowait irq softirq steal ...", in ticks; the line of all
  // cores ("cpu ") first, the lines of other counts after them.
  int seen = 0;
  for (char* line = text_; *line != '\0';) {
    char* end = line;
    while (*end != '\0' && *end != '\n') ++end;
    const bool last = *end == '\0';
    *end = '\0';
    if (line[0] != 'c' || line[1] != 'p' || line[2] != 'u') break;
    if (line[3] >= '0' && line[3] <= '9') {
      char* p = line + 3;
      const long cpu = std::strtol(p, &p, 10);
      if (cpu >= 0 && cpu < kMaxCores && CPU_ISSET(cpu, &cores_)) {
        std::int64_t field[8] = {};
        for (std::int64_t& f : field) f = std::strtoll(p, &p, 10);
        std::int64_t total = 0;
        for (const std::int64_t f : field) total += f;
        new_idle_[cpu] = field[3] + field[4];
        new_total_[cpu] = total;
        ++seen;
      }
    }
    if (last) break;
    line = end + 1;
  }
  return seen == count_;
}

int CoreShare::threads_for(double free_cores, int most) {
  // A core that is free for seven tenths of the time takes a thread: the kernel's counts come
  // in ticks, so each core's figure is uncertain by a tick or so in the window.
  return std::clamp(static_cast<int>(std::floor(free_cores + 0.3)), 1, std::max(most, 1));
}

int CoreShare::threads_since_last(std::int64_t now, int most) {
  if (!known_) return most;
  const std::int64_t window = now - at_;
  const std::int64_t cpu = process_cpu_ns();
  if (window <= 0 || !read_times()) {
    at_ = now;
    window_ = kWindow;
    own_cpu_ = cpu;
    return most;
  }
  double idle = 0.0;
  for (int c = 0; c < kMaxCores; ++c) {
    if (!CPU_ISSET(c, &cores_)) continue;
    const std::int64_t ticks = new_total_[c] - total_[c];
    if (ticks > 0) idle += static_cast<double>(new_idle_[c] - idle_[c]) / ticks;
    idle_[c] = new_idle_[c];
    total_[c] = new_total_[c];
  }
  const double own = static_cast<double>(cpu - own_cpu_) / static_cast<double>(window);
  at_ = now;
  window_ = kWindow;
  own_cpu_ = cpu;
  return threads_for(idle + std::min(own, static_cast<double>(count_)), most);
}

void RegionChoice::clear() {
  for (Site& s : sites_) s = Site{};
  epoch_ = 0;
}

RegionChoice::Pick RegionChoice::pick(std::uintptr_t key, int team, std::int64_t now) {
  // The table is filled once (the places that start regions are a few hundred at most); a place
  // that finds it full runs on the team.
  int at = static_cast<int>((key >> 4) * 0x9E3779B97F4A7C15ull >> 55) % kSites;
  for (int probe = 0; probe < kSites && sites_[at].key != key && sites_[at].key != 0; ++probe)
    at = (at + 1) % kSites;
  Site& s = sites_[at];
  if (s.key != key) {
    if (s.key != 0) return Pick{team, -1, Kind::Unmeasured};
    s.key = key;
    s.epoch = epoch_;
  }
  // Another team, or cores that came free: a region that runs on one thread tries the team at
  // once; one that runs on the team follows the team's new time as it runs.
  if (s.team != team || s.epoch != epoch_) {
    s.team = team;
    s.epoch = epoch_;
    if (s.alone) {
      s.next_at = now;
      s.calls = std::int64_t{1} << 40;
    }
  }
  const int at_site = at;
  if (!s.warm) {
    s.warm = true;
    return Pick{team, at_site, Kind::Unmeasured};
  }
  if (s.learned[1] < kLearn) return Pick{team, at_site, Kind::Learning};
  if (s.learned[0] < kLearn) return Pick{1, at_site, Kind::Learning};
  ++s.calls;
  const std::int64_t chosen = std::max<std::int64_t>(s.time[s.alone ? 0 : 1], 1);
  const std::int64_t other = s.time[s.alone ? 1 : 0];
  const std::int64_t ratio = std::max<std::int64_t>(1, other / chosen);
  if (now >= s.next_at && s.calls >= kCallsPerTrial * ratio)
    return Pick{s.alone ? team : 1, at_site, Kind::Trial};
  return Pick{s.alone ? 1 : team, at_site, Kind::Chosen};
}

void RegionChoice::record(const Pick& p, std::int64_t ns, std::int64_t now) {
  if (p.site < 0 || p.kind == Kind::Unmeasured) return;
  Site& s = sites_[p.site];
  const int form = p.threads == 1 ? 0 : 1;
  std::int64_t& t = s.time[form];
  switch (p.kind) {
    case Kind::Learning:
      t = s.learned[form] == 0 ? ns : (t + ns) / 2;
      ++s.learned[form];
      break;
    case Kind::Chosen:
      // A run held up once (the thread taken off its core, an interrupt) moves the mean by a
      // quarter at most; a lasting change takes a few runs more.
      t += std::clamp(ns - t, -t / 2, t) / 4;
      break;
    case Kind::Trial:
      t = ns;
      s.calls = 0;
      break;
    case Kind::Unmeasured:
      break;
  }
  if (s.time[0] < 0 || s.time[1] < 0) return;
  // A form is left for the other only when that is clearly faster, so that two forms of about
  // the same time do not take turns.
  const bool alone = s.alone ? !(s.time[1] * 10 < s.time[0] * 9) : s.time[0] * 10 < s.time[1] * 9;
  if (p.kind == Kind::Trial || p.kind == Kind::Learning) {
    s.kept = alone == s.alone && p.kind == Kind::Trial ? std::min(s.kept + 1, 6) : 0;
    s.next_at = now + std::min(kFirstGap << s.kept, kLongestGap);
  }
  s.alone = alone;
}

}  // namespace kova
