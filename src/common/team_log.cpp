// The team's record file: lines formatted into a buffer of the team's and written with plain
// system calls, so that the step loop allocates nothing with the record on. The file is one the
// run makes: a name that stands already (the control file, a link to anything) is refused, so
// that a debug switch never overwrites a file of the user's, and so is a file the run writes
// itself, which the run would empty or replace under the team's writes.
#include "common/team_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/fatal.hpp"

namespace kova {
namespace {

std::atomic<std::string (*)(const char*)> g_run_files{nullptr};

}  // namespace

void set_run_files(std::string (*why)(const char* name)) { g_run_files.store(why); }

void TeamLog::open(std::int64_t now) {
  close();
  const char* name = std::getenv(kVariable);
  if (name == nullptr || *name == '\0') return;
  opened_ = now;
  used_ = 0;
  // A file of the run's own, made by the team before the run makes it, would be emptied or
  // replaced under the team's writes, or take the run's lines.
  std::string (*run_files)(const char*) = g_run_files.load();
  if (const std::string why = run_files != nullptr ? run_files(name) : ""; !why.empty()) {
    refuse(name, why);
    return;
  }
  // Made here, never opened through a link, never emptied.
  fd_ = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd_ >= 0) {
    if (::fstat(fd_, &st) == 0) {
      made_ = true;
      made_dev_ = st.st_dev;
      made_ino_ = st.st_ino;
    }
    return;
  }
  const int err = errno;
  // A later team of the same process goes on writing the file an earlier one made.
  if (err == EEXIST && made_) {
    fd_ = ::open(name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == made_dev_ &&
        st.st_ino == made_ino_)
      return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string why;
  if (err == EEXIST) {
    const bool link = ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
    why = link ? "IS A SYMBOLIC LINK" : "STANDS THERE ALREADY";
    why += ": THE TEAM WRITES ITS RECORD ONLY INTO A FILE IT MAKES AND LEAVES THIS ONE AS IT IS";
  } else {
    why = std::string("CANNOT BE MADE (") + std::strerror(err) + ")";
  }
  refuse(name, why);
}

void TeamLog::refuse(const char* name, const std::string& why) {
  if (said_) return;
  said_ = true;
  refusal_ = std::string(" ") + kVariable + "=" + name + ": THE FILE " + why +
             "; NO RECORD OF THE TEAM IS WRITTEN";
  log_warning(refusal_, true);
}

void TeamLog::line(const char* format, ...) {
  if (fd_ < 0) return;
  constexpr std::size_t kLine = 256;
  if (sizeof buffer_ - used_ < kLine) flush();
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer_ + used_, kLine, format, args);
  va_end(args);
  if (n > 0) used_ += std::min<std::size_t>(static_cast<std::size_t>(n), kLine - 1);
}

void TeamLog::flush() {
  for (std::size_t done = 0; done < used_;) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void TeamLog::close() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
  fd_ = -1;
}

}  // namespace kova
