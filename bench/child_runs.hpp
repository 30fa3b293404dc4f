// Child processes of a benchmark: this program started again with other arguments, on a chosen
// set of cores, with variables of the environment set or taken out, its stdout read back and
// its stderr dropped, and killed when it outlives a deadline; and a spinning load to keep cores
// busy.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace kova::bench {

// Starts this program (or the program given) with the arguments, pinned to the cores of set,
// with the environment and the variables given (name=value; "name=" takes the name out), in a
// process group of its own, or in a session of its own when asked (where the kernel groups the
// processes of a session for the scheduler, a session's processes share their own part of the
// cores). stdout comes back through out when it is given. The child's pid, or -1.
inline pid_t start_child(const std::vector<std::string>& args, const cpu_set_t& set,
                         const std::vector<std::string>& vars, int* out,
                         const char* program = "/proc/self/exe", bool own_session = false) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& v : vars)
      replaced = replaced || entry.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& v : vars)
    if (v.back() != '=') env.push_back(v);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int fd[2] = {-1, -1};
  if (out != nullptr && ::pipe(fd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out != nullptr) {
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
  }
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The child takes the cores of its parent: pin this thread for the start, then put it back.
  cpu_set_t own;
  sched_getaffinity(0, sizeof own, &own);
  sched_setaffinity(0, sizeof set, &set);
  // A group of its own, so that a child killed at its deadline takes what it started with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, own_session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &fa, &attr, argv.data(), envp.data()) != 0) pid = -1;
  sched_setaffinity(0, sizeof own, &own);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (out != nullptr) {
    ::close(fd[1]);
    *out = fd[0];
  }
  return pid;
}

// How a child ended.
struct ChildEnd {
  bool ok = false;         // exited with status 0 before its deadline
  bool timed_out = false;  // killed at its deadline
  double seconds = 0.0;    // from its start to its end or its deadline [s]
  std::string out;         // what it wrote on stdout
};

// Waits for a child that start_child started with out, reading its stdout, and kills it when
// it runs past deadline seconds after started.
inline ChildEnd finish_child(pid_t pid, int out, std::chrono::steady_clock::time_point started,
                             double deadline) {
  using Clock = std::chrono::steady_clock;
  ChildEnd end;
  if (pid < 0) return end;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  char buf[256];
  for (;;) {
    const double left = deadline - elapsed();
    if (left <= 0.0) {
      end.timed_out = true;
      break;
    }
    pollfd p{out, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000.0) + 1);
    if (ready <= 0) continue;
    const ssize_t n = ::read(out, buf, sizeof buf);
    if (n <= 0) break;
    end.out.append(buf, static_cast<std::size_t>(n));
  }
  if (end.timed_out) ::kill(-pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  end.seconds = end.timed_out ? deadline : elapsed();
  ::close(out);
  end.ok = !end.timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return end;
}

// Runs a child as start_child does to its end, or kills it after deadline seconds.
inline ChildEnd run_child(const std::vector<std::string>& args, const cpu_set_t& set,
                          const std::vector<std::string>& vars, double deadline,
                          const char* program = "/proc/self/exe") {
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  int out = -1;
  const pid_t pid = start_child(args, set, vars, &out, program);
  return finish_child(pid, out, started, deadline);
}

// The load: spins on the cores it is pinned to until it is killed.
[[noreturn]] inline void spin_load() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}

// The cores this process may use, in order.
inline std::vector<int> allowed_cores() {
  std::vector<int> cpus;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  return cpus;
}

inline cpu_set_t core_set(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int c : cpus) CPU_SET(c, &set);
  return set;
}

// Loads started with start_child, killed and reaped at the end of the scope.
class Loads {
 public:
  Loads() = default;
  Loads(const Loads&) = delete;
  Loads& operator=(const Loads&) = delete;
  ~Loads() {
    for (pid_t p : pids_)
      if (p > 0) ::kill(p, SIGKILL);
    for (pid_t p : pids_)
      if (p > 0) ::waitpid(p, nullptr, 0);
  }
  void add(pid_t p) { pids_.push_back(p); }
  std::size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace kova::bench
