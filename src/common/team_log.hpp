// The held team's own record of what it read and chose, to find out why a run takes the threads
// it takes: with KOVA_TEAM_LOG set to a file name, the holding thread writes a line for each
// reading of the cores (each core's idle share, the run's own processor time, the threads they
// give, what the waiting threads found of their cores) and one for each region it timed (the
// form it ran on, why, its time and the times it keeps). Off, it costs a test of one word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kova {

class TeamLog {
 public:
  // The environment variable that names the file.
  static constexpr const char* kVariable = "KOVA_TEAM_LOG";

  // Opens the file that KOVA_TEAM_LOG names, made afresh, when the variable is set; at time
  // now [ns], from which the lines count their times.
  void open(std::int64_t now);
  bool on() const { return fd_ >= 0; }
  // The time of a line at now [ns]: milliseconds since the log was opened.
  double ms(std::int64_t now) const { return static_cast<double>(now - opened_) * 1e-6; }
  // Adds text formatted as printf does (cut at 255 bytes); written as the buffer fills and at
  // close.
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void close();
  ~TeamLog() { close(); }

 private:
  void flush();
  int fd_ = -1;
  std::int64_t opened_ = 0;
  std::size_t used_ = 0;
  char buffer_[1 << 16] = {};
};

}  // namespace kova
