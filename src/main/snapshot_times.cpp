// Snapshot-time table: the model days [day] at which the time loops write the surface,
// velocity and water-column snapshots, built once at start-up from card C72 and, in the
// high-frequency mode, merged with the bursts of snapshots.inp. Times are kept in double
// precision throughout: near day 2.4e6 single precision would step by a quarter of a day.
#include <cmath>
#include <string>
#include <vector>

#include "input/sidefile.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// One burst of snapshots: start and length [day], interval between snapshots [day], and
// the line of snapshots.inp it came from (for messages).
struct Window {
  f64 start;
  f64 length;
  f64 interval;
  int line;
};

[[noreturn]] void window_stop(const Window& w, std::string_view why) {
  fatal_stop("SNAPSHOTS.INP: LINE " + std::to_string(w.line) + ": " + std::string(why), true);
}

// The windows of snapshots.inp: four header lines, the count, then one line per window with
// its centre [day], length [h] and interval [h]. No file gives no window.
std::vector<Window> read_windows() {
  SideFile f("snapshots.inp", SideFile::Need::Optional, SideFile::Progress::None);
  std::vector<Window> w;
  if (!f.is_open()) {
    log_warning("SNAPSHOTS.INP NOT FOUND: NO HIGH-FREQUENCY SNAPSHOT WINDOWS ARE ADDED");
    return w;
  }
  f.skip(4);
  i32 count = 0;
  f.read_expecting("THE NUMBER OF WINDOWS", count);
  for (i32 k = 1; k <= count; ++k) {
    f64 centre = 0, hours = 0, every = 0;
    f.read_expecting("WINDOW " + std::to_string(k) + " OF " + std::to_string(count) +
                         ": CENTRE [DAY], LENGTH [H], INTERVAL [H]",
                     centre, hours, every);
    const Window win{centre - 0.5 * (hours / 24.0), hours / 24.0, every / 24.0,
                     f.in().line_number()};
    if (!(every > 0.0)) window_stop(win, "THE INTERVAL BETWEEN SNAPSHOTS MUST BE POSITIVE");
    w.push_back(win);
  }
  return w;
}

// x moved on by whole intervals h until it is not below (or, strict, above) the bound; the
// number of intervals is computed, not counted out, so that a window far before the run
// costs no time. An interval too small to move x stops naming the window's line.
void advance_past(f64& x, const Window& w, f64 bound, bool strict) {
  const f64 h = w.interval;
  const auto behind = [&] { return strict ? x <= bound : x < bound; };
  if (!behind()) return;
  const f64 k = std::floor((bound - x) / h);
  if (k > 1.0) x += (k - 1.0) * h;
  while (behind()) {
    const f64 next = x + h;
    if (!(next > x)) window_stop(w, "THE INTERVAL IS TOO SMALL FOR THE TIMES OF THE RUN");
    x = next;
  }
}

}  // namespace

void build_snapshot_times() {
  const f64 t0 = static_cast<f64>(STARTTIME) * static_cast<f64>(TIMEUNITSEC) / 86400.0;
  const f64 t1 = (static_cast<f64>(STARTTIME) * static_cast<f64>(TIMEUNITSEC) +
                  static_cast<f64>(REFPERIOD) * static_cast<f64>(NPERIODS)) /
                 86400.0;
  std::vector<f64> times;

  if (SURFPLTSW == 0) {
    SURFPLTFIRST = 0;
  } else if (SURFPLTSW == 2) {
    // Two snapshots at the very end of the run, a thousandth of a day apart.
    SURFPLTFIRST = 1;
    times = {t1 - 0.001, t1};
  } else {
    SURFPLTFIRST = 1;
    if (C72V2 < 1)
      card_value_stop("C72", "THE NUMBER OF SNAPSHOTS PER REFERENCE PERIOD C72V2 = " +
                                 std::to_string(C72V2) + " MUST BE AT LEAST 1");
    const f64 d = static_cast<f64>(REFPERIOD) / static_cast<f64>(C72V2) / 86400.0;
    if (!(t0 + d > t0) || !(t1 + d > t1))
      card_value_stop("C72", "C72V2 = " + std::to_string(C72V2) +
                                 " GIVES AN INTERVAL BETWEEN SNAPSHOTS TOO SMALL FOR THE TIMES OF "
                                 "THE RUN");
    std::vector<Window> win;
    if (SURFPLTSW == 100) {
      console_text((ListOut() << "HIGH FREQ SNAPSHOTS USED").str());
      win = read_windows();
    }
    // Windows that end before the run starts are left out.
    std::size_t i = 0;
    while (i < win.size() && t0 > win[i].start + win[i].length) ++i;
    if (i == win.size()) {
      win.clear();
      i = 0;
    }

    const auto append = [&](f64 t) { times.push_back(t); };
    const auto next_start = [&] { return i < win.size() ? win[i].start : t1; };
    f64 t = t0;
    if (t1 >= t0) {
      for (;;) {
        t += d;  // the first regular time is t0 + d, never t0 itself
        if (i >= win.size()) {
          if (t1 < t) break;
          if (t >= t0) append(t);
          continue;
        }
        const Window& w = win[i];
        if (t > w.start) {
          // The burst: from the window start, not before the last entry nor the run start,
          // up to the window end or the run end.
          f64 x = w.start;
          if (!times.empty()) advance_past(x, w, times.back(), false);
          const f64 e = w.start + w.length;
          if (e > t0 && t1 > x) {
            const f64 last = std::min(t1, e);
            advance_past(x, w, t0, true);
            while (x <= last) {
              append(x);
              const f64 next = x + w.interval;
              if (!(next > x)) window_stop(w, "THE INTERVAL IS TOO SMALL FOR THE TIMES OF THE RUN");
              x = next;
            }
          }
          ++i;
          // The regular times resume at or after the last burst time.
          if (!times.empty())
            while (times.back() > t) t += d;
          if (next_start() > t && t >= t0) {
            if (t1 < t) break;
            append(t);
          } else if (t1 < t) {
            break;
          }
        } else if (t1 < t) {
          break;
        } else if (t >= t0) {
          append(t);
        }
      }
    }
  }

  NSNAPSHOTS = static_cast<i32>(times.size());
  // Mode 0 and mode 2 keep the table as allocated; the regular modes get one of the size
  // they need: every time and the stop entry.
  if (SURFPLTSW != 0 && SURFPLTSW != 2) SNAPSHOT_TIMES.allocate(static_cast<i64>(times.size()) + 1);
  for (i32 j = 1; j <= NSNAPSHOTS; ++j) SNAPSHOT_TIMES(j) = times[static_cast<std::size_t>(j - 1)];

  console(Fmt("('NSNAPSHOTS=',I8)") << NSNAPSHOTS);
  kova_out().text((ListOut() << "NSNAPSHOTS=" << NSNAPSHOTS).str());
  for (i32 j = 1; j <= NSNAPSHOTS; ++j)
    kova_out().text((ListOut() << "SNAPSHOT: " << j << SNAPSHOT_TIMES(j)).str());
  SNAPSHOT_INDEX = 1;
  // A stop entry the run never reaches: the end of the run plus one day.
  SNAPSHOT_TIMES(NSNAPSHOTS + 1) = t1 + 1.0;
}

}  // namespace kova
