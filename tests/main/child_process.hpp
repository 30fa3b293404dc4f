// Runs a program (the kova executable, or this test binary for a child test) in its own
// process with a chosen working folder, arguments and environment, stdin from /dev/null
// or from a new pseudo-terminal, and collects its output, exit status and run time. A
// child that outlives its deadline is killed, so a hang fails a test instead of stopping it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace kova::testing {

struct RunOptions {
  std::string exe;
  std::vector<std::string> args;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;  // added or replaced
  std::vector<std::string> unset;                        // names taken out of the environment
  bool remove_cwd = false;  // the child deletes its (empty) working folder before exec
  int uid = -1;             // run as this user and group when not -1
  bool pty = false;         // stdin is a new pseudo-terminal, the child's controlling one
  // Typed at that terminal before the child starts, and in its input queue when it starts (a
  // whole line: the terminal queues a line once its end is typed). Typed after the start, the
  // keys reach the queue when the kernel gets to them, which on a busy machine may be after the
  // child has looked.
  std::string typed_first;
  double timeout = 30.0;  // seconds
  // Run in the child before it enters cwd (only calls safe between fork and exec);
  // false ends the child with status 125.
  bool (*in_child)(const char* cwd) = nullptr;
};

struct RunResult {
  bool timed_out = false;
  bool exited = false;
  int code = -1;   // exit status when exited
  int signal = 0;  // the ending signal otherwise
  double seconds = 0.0;
  std::string out;  // stdout
  std::string err;  // stderr
};

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {out_fd_, err_fd_, master_, slave_})
      if (fd >= 0) ::close(fd);
  }

  bool start(const RunOptions& o) {
    opts_ = o;
    started_ = std::chrono::steady_clock::now();
    std::vector<std::string> argv_s{o.exe};
    argv_s.insert(argv_s.end(), o.args.begin(), o.args.end());
    std::vector<std::string> env_s;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      bool replaced = false;
      for (const auto& kv : o.env)
        if (entry.rfind(kv.first + "=", 0) == 0) replaced = true;
      for (const std::string& name : o.unset)
        if (entry.rfind(name + "=", 0) == 0) replaced = true;
      if (!replaced) env_s.push_back(entry);
    }
    for (const auto& kv : o.env) env_s.push_back(kv.first + "=" + kv.second);
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : env_s) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string slave_name;
    if (o.pty) {
      master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
      slave_name = ::ptsname(master_);
      // Held open here too, so its mode can be read after the child has ended.
      slave_ = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
      if (slave_ < 0) return false;
      if (!type_first(o.typed_first)) return false;
    }
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      if (o.in_child != nullptr && !o.in_child(o.cwd.c_str())) ::_exit(125);
      if (::chdir(o.cwd.c_str()) != 0) ::_exit(126);
      if (o.remove_cwd && ::rmdir(o.cwd.c_str()) != 0) ::_exit(126);
      int in = -1;
      if (o.pty) {
        ::setsid();
        in = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
      } else {
        in = ::open("/dev/null", O_RDONLY);
      }
      if (in < 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      if (o.uid != -1 && (::setgid(o.uid) != 0 || ::setuid(o.uid) != 0)) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    return true;
  }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& out() const { return res_.out; }

  // Reads output until done(out) holds or the time is up; true when it held.
  bool wait_for(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pump(20);
    }
    return true;
  }

  // Whether the child still runs after the given time, its output read meanwhile: false as
  // soon as it has ended (finish then gives how).
  bool runs_for(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (ended()) return false;
      if (std::chrono::steady_clock::now() >= end) return true;
      pump(20);
    }
  }

  // Waits until the child has stopped (SIGSTOP), its output read meanwhile; false when it
  // ended instead or the time is up.
  bool stops_within(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int status = 0;
      const pid_t w = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (w == pid_ && WIFSTOPPED(status)) return true;
      if (w == pid_) {
        ended_ = true;
        status_ = status;
        return false;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      pump(20);
    }
  }

  // Reads all output and waits for the end; kills the child at the deadline.
  RunResult finish() {
    const auto end = started_ + std::chrono::duration<double>(opts_.timeout);
    while (!ended()) {
      pump(20);
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        ended_ = true;
        res_.timed_out = true;
      }
    }
    const int status = status_;
    pid_ = -1;
    while (pump(0)) {
    }
    res_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    res_.exited = WIFEXITED(status);
    res_.code = res_.exited ? WEXITSTATUS(status) : -1;
    res_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return res_;
  }

 private:
  // Types keys at the terminal and waits until its input queue holds them all.
  bool type_first(const std::string& keys) {
    if (keys.empty()) return true;
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      int queued = 0;
      if (::ioctl(slave_, FIONREAD, &queued) != 0) return false;
      if (queued >= static_cast<int>(keys.size())) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      ::usleep(1000);
    }
  }

  // Whether the child has ended; its status is kept.
  bool ended() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }

  // Takes what the pipes hold; false when nothing came.
  bool pump(int wait_ms) {
    pollfd p[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (out_fd_ < 0 && err_fd_ < 0) {
      if (wait_ms > 0) ::usleep(static_cast<useconds_t>(wait_ms) * 1000);
      return false;
    }
    if (::poll(p, 2, wait_ms) <= 0) return false;
    bool got = false;
    char buf[4096];
    for (int k = 0; k < 2; ++k) {
      if ((p[k].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = ::read(p[k].fd, buf, sizeof buf);
      if (n > 0) {
        (k == 0 ? res_.out : res_.err).append(buf, static_cast<std::size_t>(n));
        got = true;
      } else if (n == 0) {
        ::close(p[k].fd);  // the child closed its end
        (k == 0 ? out_fd_ : err_fd_) = -1;
      }
    }
    return got;
  }

  RunOptions opts_;
  RunResult res_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int master_ = -1;
  int slave_ = -1;
  std::chrono::steady_clock::time_point started_;
};

inline RunResult run_program(const RunOptions& o) {
  Child c;
  if (!c.start(o)) {
    RunResult r;
    r.err = "cannot start " + o.exe;
    return r;
  }
  return c.finish();
}

// A fresh empty folder under the system's temporary folder, removed with all it holds
// when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kova-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    // Give write permission back where a test took it away, then remove.
    if (std::filesystem::exists(path_, ec)) {
      for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
           it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0755);
      ::chmod(path_.c_str(), 0755);
      std::filesystem::remove_all(path_, ec);
    }
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// The files of the shipped example examples/<name> copied into dir, with the linkage control
// file some examples keep in their #output/ folder.
inline void copy_example(const TempDir& dir, const std::string& name) {
  const std::filesystem::path from = std::filesystem::path(KOVA_SOURCE_DIR) / "examples" / name;
  std::filesystem::copy(from, std::filesystem::path(dir.path()),
                        std::filesystem::copy_options::recursive);
}

// The files of the project folder root outside its #output/, each by its path below root with
// its size (0 for a folder): what a run must leave as it found, whatever it reads or refuses.
// With outputs true, those of #output/ instead.
inline std::map<std::string, std::uintmax_t> project_files(const std::string& root,
                                                           bool outputs = false) {
  std::map<std::string, std::uintmax_t> files;
  const std::filesystem::path top(root);
  for (auto it = std::filesystem::recursive_directory_iterator(top);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), top).string();
    if ((rel.rfind("#output", 0) == 0) != outputs) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    files[rel] = it->is_regular_file() ? it->file_size() : 0;
  }
  return files;
}

// The kova program run in dir without the end-of-run pause, killed after timeout seconds.
// Waiting threads sleep rather than spin, as in every test run (results do not depend on it).
inline RunResult run_kova(const TempDir& dir, double timeout) {
  RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP"};
  o.cwd = dir.path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = timeout;
  return run_program(o);
}

// In the file at path the text from, which must stand there exactly once, becomes to; a
// failed expectation of the calling test otherwise.
inline void replace_once(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = read_file(path);
  const std::size_t p = text.find(from);
  ASSERT_NE(p, std::string::npos) << path << " holds no '" << from << "'";
  ASSERT_EQ(text.find(from, p + 1), std::string::npos) << path << ": '" << from << "' twice";
  text.replace(p, from.size(), to);
  write_file(path, text);
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t b = text.find('\n', a);
    if (b == std::string::npos) b = text.size();
    lines.push_back(text.substr(a, b - a));
    a = b + 1;
  }
  return lines;
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace kova::testing
