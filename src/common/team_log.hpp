// The held team's own record of what it read and chose, to find out why a run takes the threads
// it takes: with KOVA_TEAM_LOG set to a file name, the holding thread writes a line for each
// reading of the cores (each core's idle share, the run's own processor time, the threads they
// give, what the waiting threads found of their cores) and one for each region it timed (the
// form it ran on, why, its time and the times it keeps). Off, it costs a test of one word.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kova {

// What tells whether a name is that of a file the run writes itself, and then why, in words that
// follow "THE FILE " ("IS IN THE OUTPUT FOLDER ..."); nothing when it is not. Given by the
// program before its team starts; none (nothing is refused so) by default.
void set_run_files(std::string (*why)(const char* name));

class TeamLog {
 public:
  // The environment variable that names the file.
  static constexpr const char* kVariable = "KOVA_TEAM_LOG";

  // Opens the file that KOVA_TEAM_LOG names, when the variable is set: a new file, made here
  // (a later team of the same process appends to the one an earlier team made). A name that
  // stands already, a link included, or one that the run writes itself (set_run_files) is
  // refused and left as it is, and that, or a file that cannot be made, is said once on the
  // console and in the run log; the team then keeps no record. At time now [ns], from which
  // the lines count their times.
  void open(std::int64_t now);
  bool on() const { return fd_ >= 0; }
  // The time of a line at now [ns]: milliseconds since the log was opened.
  double ms(std::int64_t now) const { return static_cast<double>(now - opened_) * 1e-6; }
  // Adds text formatted as printf does (cut at 255 bytes); written as the buffer fills and at
  // close.
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void close();
  ~TeamLog() { close(); }
  // The line that refused the file, or nothing: for a run log made after the team.
  const std::string& refusal() const { return refusal_; }

 private:
  void flush();
  // Says once why the file is not written.
  void refuse(const char* name, const std::string& why);
  int fd_ = -1;
  bool said_ = false;  // the refusal of the file has been said
  std::string refusal_;
  bool made_ = false;  // a team of this process made the file: its device and inode
  dev_t made_dev_ = 0;
  ino_t made_ino_ = 0;
  std::int64_t opened_ = 0;
  std::size_t used_ = 0;
  char buffer_[1 << 16] = {};
};

}  // namespace kova
