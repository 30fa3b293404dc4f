// The team's size: the cores the run may use and the share of them that other work leaves it,
// read from the kernel's per-core times (/proc/stat) and the process's processor time with plain
// system calls into buffers of the team's, the CPU quota of the process's control group, read
// as the team forms, and the per-region choice between the team and one thread by the measured
// times. Nothing allocates once the team has formed.
#include "common/team_size.hpp"

#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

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

int given_cores(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  long n = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    n = std::min(n * 10 + (*c - '0'), 1'000'000L);
  }
  return static_cast<int>(n);
}

int usable_cores() {
  if (const int given = given_cores(std::getenv(kGivenCores)); given > 0) return given;
  cpu_set_t set;
  usable_core_set(set);
  const int cores = std::max(1, CPU_COUNT(&set));
  const int quota = quota_cores();
  return quota > 0 ? std::min(cores, quota) : cores;
}

namespace {

// The text of the file at path in buffer text of size bytes, cut to fit; false when it cannot
// be read.
bool read_text(const char* path, char* text, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t n = 0;
  for (ssize_t got; n + 1 < size && (got = ::read(fd, text + n, size - 1 - n)) > 0;)
    n += static_cast<std::size_t>(got);
  ::close(fd);
  text[n] = '\0';
  return true;
}

std::string read_text(const std::string& path) {
  char text[4096];
  return read_text(path.c_str(), text, sizeof text) ? std::string(text) : std::string();
}

// The words of a line, split at blanks.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Whether the comma list options holds the word name.
bool has_option(const std::string& options, const std::string& name) {
  std::istringstream in(options);
  for (std::string o; std::getline(in, o, ',');)
    if (o == name) return true;
  return false;
}

// The quota of one group's folder [cores]: a negative value for none.
double folder_quota(const std::string& dir, bool v2) {
  if (v2) {
    const std::vector<std::string> w = words(read_text(dir + "/cpu.max"));
    if (w.size() < 2 || w[0] == "max") return -1.0;
    const double quota = std::atof(w[0].c_str()), period = std::atof(w[1].c_str());
    return quota > 0.0 && period > 0.0 ? quota / period : -1.0;
  }
  const std::vector<std::string> q = words(read_text(dir + "/cpu.cfs_quota_us"));
  const std::vector<std::string> p = words(read_text(dir + "/cpu.cfs_period_us"));
  if (q.empty() || p.empty()) return -1.0;
  const double quota = std::atof(q[0].c_str()), period = std::atof(p[0].c_str());
  return quota > 0.0 && period > 0.0 ? quota / period : -1.0;
}

}  // namespace

int quota_cores(const char* cgroup, const char* mountinfo, const char* root) {
  // The process's group in each hierarchy: "0::/path" for v2, "N:cpu,cpuacct:/path" for v1.
  std::string v2_path, v1_path;
  bool v2 = false, v1 = false;
  std::istringstream groups(cgroup != nullptr ? cgroup : "");
  for (std::string line; std::getline(groups, line);) {
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (line.compare(0, a, "0") == 0 && controllers.empty()) {
      v2 = true;
      v2_path = path;
    } else if (has_option(controllers, "cpu")) {
      v1 = true;
      v1_path = path;
    }
  }
  // Each mount of a cgroup file system: "id parent dev root point options ... - type source
  // super-options". The group's folder is the mount point with the group's path below the
  // mount's root; a mount whose root is not above the group (a container's own view) shows the
  // group at its mount point.
  double least = -1.0;
  std::istringstream mounts(mountinfo != nullptr ? mountinfo : "");
  for (std::string line; std::getline(mounts, line);) {
    const std::vector<std::string> w = words(line);
    const auto dash = std::find(w.begin(), w.end(), "-");
    if (w.size() < 5 || dash == w.end() || dash + 1 == w.end()) continue;
    const std::string& type = *(dash + 1);
    const bool is_v2 = type == "cgroup2";
    const bool is_v1 = type == "cgroup" && dash + 3 < w.end() && has_option(*(dash + 3), "cpu");
    if (!(is_v2 && v2) && !(is_v1 && v1)) continue;
    const std::string& mount_root = w[3];
    const std::string point = std::string(root != nullptr ? root : "") + w[4];
    std::string path = is_v2 ? v2_path : v1_path;
    if (mount_root != "/" && path.compare(0, mount_root.size(), mount_root) == 0)
      path = path.substr(mount_root.size());
    else if (mount_root != "/")
      path.clear();
    // The group and the groups above it, to the mount point: the least quota holds.
    for (;;) {
      while (!path.empty() && path.back() == '/') path.pop_back();
      const double q = folder_quota(point + path, is_v2);
      if (q > 0.0) least = least < 0.0 ? q : std::min(least, q);
      if (path.empty()) break;
      path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    }
  }
  if (least < 0.0) return 0;
  // Whole cores: a thread past them waits for the quota's next period, and every barrier of
  // the team with it. A hundredth of a core is rounding in the figures.
  return std::max(1, static_cast<int>(std::floor(least + 0.01)));
}

int quota_cores() {
  char cgroup[4096], mountinfo[1 << 15];
  if (!read_text("/proc/self/cgroup", cgroup, sizeof cgroup) ||
      !read_text("/proc/self/mountinfo", mountinfo, sizeof mountinfo))
    return 0;
  return quota_cores(cgroup, mountinfo, "");
}

int CoreShare::parse_stat(const char* text, const cpu_set_t& cores, std::int64_t* idle,
                          std::int64_t* total) {
  // Lines "cpuN user nice system idle iowait irq softirq steal guest guest_nice", in ticks
  // (older kernels give fewer figures; guest time is in user already); the line of all cores
  // ("cpu ") first, the lines of other counts after them. A line is read only to its end, and
  // a last line without its end was cut.
  int seen = 0;
  for (const char* line = text; line != nullptr && *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) break;
    if (std::strncmp(line, "cpu", 3) != 0) break;
    const char* p = line + 3;
    auto number = [&](std::int64_t& v) {
      while (p < end && *p == ' ') ++p;
      if (p == end || *p < '0' || *p > '9') return false;
      v = 0;
      for (; p < end && *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
      return true;
    };
    std::int64_t cpu = -1;
    if (*p >= '0' && *p <= '9' && number(cpu) && cpu < kMaxCores && CPU_ISSET(cpu, &cores)) {
      std::int64_t field[10] = {};
      int figures = 0;
      while (figures < 8 && number(field[figures])) ++figures;
      if (figures >= 4) {
        std::int64_t sum = 0;
        for (int f = 0; f < 8; ++f) sum += field[f];
        idle[cpu] = field[3] + field[4];
        total[cpu] = sum;
        ++seen;
      }
    }
    line = end + 1;
  }
  return seen;
}

const char* CoreShare::read_stat() {
  return read_text("/proc/stat", text_, sizeof text_) ? text_ : nullptr;
}

void CoreShare::start(std::int64_t now) {
  cpu_set_t cores;
  usable_core_set(cores);
  start_from(cores, quota_cores(), now, process_cpu_ns(), read_stat());
}

void CoreShare::start_from(const cpu_set_t& cores, int quota, std::int64_t now, std::int64_t own,
                           const char* stat) {
  cores_ = cores;
  count_ = CPU_COUNT(&cores_);
  quota_ = quota;
  at_ = now;
  window_ = kFirstWindow;
  own_cpu_ = own;
  known_ = count_ > 0 && stat != nullptr && parse_stat(stat, cores_, idle_, total_) == count_;
}

int CoreShare::threads_for(double free_cores, int most) {
  // A core that is free for seven tenths of the time takes a thread: the kernel's counts come
  // in ticks, so each core's figure is uncertain by a tick or so in the window.
  return std::clamp(static_cast<int>(std::floor(free_cores + 0.3)), 1, std::max(most, 1));
}

int CoreShare::threads_since_last(std::int64_t now, int most) {
  if (!known_) return quota_ > 0 ? std::clamp(quota_, 1, most) : most;
  return threads_from(now, process_cpu_ns(), read_stat(), most);
}

int CoreShare::threads_given(std::int64_t now, int threads, int most) {
  if (quota_ > 0) most = std::clamp(quota_, 1, std::max(most, 1));
  last_window_ = now - at_;
  at_ = now;
  window_ = kWindow;
  return std::clamp(threads, 1, std::max(most, 1));
}

int CoreShare::threads_from(std::int64_t now, std::int64_t own, const char* stat, int most) {
  if (quota_ > 0) most = std::clamp(quota_, 1, std::max(most, 1));
  const std::int64_t window = now - at_;
  last_window_ = window;
  if (!known_ || window <= 0 || stat == nullptr ||
      parse_stat(stat, cores_, new_idle_, new_total_) != count_) {
    at_ = now;
    window_ = kWindow;
    own_cpu_ = own;
    return most;
  }
  double idle = 0.0;
  for (int c = 0; c < kMaxCores; ++c) {
    if (!CPU_ISSET(c, &cores_)) continue;
    const std::int64_t ticks = new_total_[c] - total_[c];
    share_[c] = ticks > 0 ? static_cast<double>(new_idle_[c] - idle_[c]) / ticks : 0.0;
    idle += share_[c];
    idle_[c] = new_idle_[c];
    total_[c] = new_total_[c];
  }
  const double used = static_cast<double>(own - own_cpu_) / static_cast<double>(window);
  last_idle_ = idle;
  last_own_ = used;
  at_ = now;
  window_ = kWindow;
  own_cpu_ = own;
  return threads_for(idle + std::min(used, static_cast<double>(count_)), most);
}

void GrowthProbe::start(std::int64_t now) {
  next_ = now + kFirstGap;
  gap_ = kFirstGap;
  before_ = 0;
  probing_ = false;
  last_ = Last::None;
}

int GrowthProbe::after_reading(std::int64_t now, int k, int n) {
  if (probing_) {
    probing_ = false;
    const bool kept = k > before_;
    last_ = kept ? Last::Kept : Last::Failed;
    gap_ = kept ? kFirstGap : std::min(2 * gap_, kLongestGap);
    next_ = now + gap_;
    return k;
  }
  last_ = Last::None;
  if (k >= n) {
    // The whole team: a later cut waits the shortest gap for its probe.
    gap_ = kFirstGap;
    next_ = now + gap_;
    return k;
  }
  if (now < next_) return k;
  probing_ = true;
  before_ = k;
  return n;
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
  if (s.trial > 0) return Pick{s.alone ? team : 1, at_site, Kind::Trial};
  const std::int64_t chosen = std::max<std::int64_t>(s.time[s.alone ? 0 : 1], 1);
  const std::int64_t other = s.time[s.alone ? 1 : 0];
  const std::int64_t ratio = std::max<std::int64_t>(1, other / chosen);
  if (now >= s.next_at && s.calls >= kCallsPerTrial * kTrialRuns * ratio)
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
      s.trial_best = s.trial == 0 ? ns : std::min(s.trial_best, ns);
      if (++s.trial < kTrialRuns) return;
      t = s.trial_best;
      s.trial = 0;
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
