// Run timer and time log. The timer gives the processor seconds of the whole process
// divided by the thread count (a component's total then approximates the time one thread
// would have taken) or the wall-clock seconds since its first call; the time log gets a
// line with the step, the model day [days] and the date and clock of the call.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/common.hpp"
#include "input/input.hpp"
#include "state/var_run.hpp"

namespace kova {
namespace {

using Clock = std::chrono::steady_clock;

// The wall-clock origin: taken at the first call of the timer, whatever its mode.
Clock::time_point origin() {
  static const Clock::time_point t0 = Clock::now();
  return t0;
}

// The last reading of each processor-time mode: a reading never goes below it.
std::atomic<f64> g_last[4] = {0.0, 0.0, 0.0, 0.0};

f64 not_below_last(int mode, f64 v) {
  f64 last = g_last[mode].load();
  while (v > last && !g_last[mode].compare_exchange_weak(last, v)) {
  }
  return std::max(v, last);
}

f64 seconds(const timeval& t) {
  return static_cast<f64>(t.tv_sec) + 1.0e-6 * static_cast<f64>(t.tv_usec);
}

}  // namespace

f64 MXTIME(int mode) {
  const Clock::time_point t0 = origin();
  // A steady clock: the elapsed time never runs backwards when the system clock is set.
  if (mode == 1) return std::chrono::duration<f64>(Clock::now() - t0).count();
  if (mode != 0 && mode != 2 && mode != 3)
    fatal_stop("RUN TIMER: UNKNOWN MODE " + std::to_string(mode));
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  const f64 user = seconds(ru.ru_utime);
  const f64 cpu = mode == 3 ? user : user + seconds(ru.ru_stime);
  // In double precision: after a day of processor time single precision would step by 8 ms.
  return not_below_last(mode, cpu / static_cast<f64>(std::max<i32>(1, THREADCOUNT)));
}

void TIMELOG(i32 n, f64 timeday, std::string_view folder) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm t{};
  ::localtime_r(&now.tv_sec, &t);
  char date[32];
  char clock[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  std::snprintf(clock, sizeof clock, "%02d%02d%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(now.tv_nsec / 1000000));

  TextOut log;
  log.open_or_stop(std::string(folder) + "TIME.LOG", TextOut::Mode::Append);
  Fmt line("(1X,'N =',I10,5X,'TIMEDAY = ',F12.4,5X,'DATE = ',A8,5X,'TIME = ',A10)");
  line << n << timeday << std::string_view(date) << std::string_view(clock);
  log.write(line);
  log.close();
}

}  // namespace kova
