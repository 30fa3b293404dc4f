// The team's record file: lines formatted into a buffer of the team's and written with plain
// system calls, so that the step loop allocates nothing with the record on.
#include "common/team_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kova {

void TeamLog::open(std::int64_t now) {
  close();
  const char* name = std::getenv(kVariable);
  if (name == nullptr || *name == '\0') return;
  fd_ = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  opened_ = now;
  used_ = 0;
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
