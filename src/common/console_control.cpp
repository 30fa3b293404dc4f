// Console run control: the test for a waiting key, the pause dialogue, the exit handler
// that keeps the console open until a key is struck, its registration, and the start
// banner. Keys are read from a terminal in non-canonical, no-echo mode; the terminal gets
// its own mode back at every end of the process, a Ctrl-C included. The signals that ask a run
// to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT) end it as the keyboard does while the time loop
// runs, at the start-up's next point where its logs can be flushed, and never before the run's
// end has written its files whole.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/common.hpp"

namespace kova {
namespace {

// The terminal's mode from before the key-reading mode was put on, and whether that mode
// is on. Both are read by the signal handler, hence the plain types.
termios g_saved_mode;
volatile sig_atomic_t g_raw = 0;
// Set when the terminal has gone (end of input): no key can be read any more.
std::atomic<bool> g_gone{false};
std::atomic<bool> g_hooks_set{false};
// A byte read ahead while a key's escape sequence was gathered.
int g_pushback = -1;

// Gives the terminal its own mode back. Only calls that are safe in a signal handler.
void restore_terminal() {
  if (g_raw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
    g_raw = 0;
  }
}

void restore_at_exit() { restore_terminal(); }

// Where a run is, for a signal that asks it to end.
enum SignalPhase : int {
  kStartUp = 0,   // the run ends at the start-up's next point where its logs can be flushed
  kStepLoop = 1,  // the time loop reads it at the end of its step
  kRunEnd = 2,    // the loop is over: the run's end writes and closes its files first
  kOver = 3,      // the run is over; only the exit key wait may remain
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free words");
std::atomic<int> g_phase{kStartUp};
// The signal that asked the run to end, 0 while none has.
std::atomic<int> g_end_signal{0};
std::atomic<bool> g_signals_caught{false};
// Set while the start-up opens an input file with the run logs flushed: the open may wait as
// long as a pipe has no writer, and a signal then ends the run at once, losing nothing.
std::atomic<bool> g_opening_input{false};
// Files being replaced whole (ReplaceFile), and a signal that would have ended the run at once
// meanwhile: it ends the run as soon as they are whole, so that no half-written temporary stays.
std::atomic<int> g_replacing{0};
std::atomic<int> g_waiting_signal{0};
// A signal while the run's end closes its files has said so.
std::atomic<bool> g_closing_said{false};
// The run marker this run made: its file, held open, and its device and inode, valid once
// g_marker_made is set.
int g_marker_fd = -1;
dev_t g_marker_dev = 0;
ino_t g_marker_ino = 0;
std::atomic<bool> g_marker_made{false};
// The run log, for the line of a signal that ends the run at once; empty before it exists.
char g_signal_log[4096] = "";
// The file name of KOVA_TEST_STOP_AT in upper case, empty when it is not set, and whether the
// run has stopped itself at it.
char g_stop_at[256] = "";
std::atomic<bool> g_stopped_at{false};
constexpr const char* kMarker = "0run";

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Appends text to the buffer at used, cut at the buffer's end. Safe in a signal handler.
void append(char* buf, std::size_t size, std::size_t& used, const char* text) {
  for (; *text != '\0' && used + 1 < size; ++text) buf[used++] = *text;
  buf[used] = '\0';
}

// Writes the whole text to fd. Safe in a signal handler.
void write_all(int fd, const char* text, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
}

// A line of n bytes to the console and, without its first skip bytes, to the end of the run
// log. Safe in a signal handler.
void say(const char* line, std::size_t n, std::size_t skip = 0) {
  write_all(STDOUT_FILENO, line, n);
  if (g_signal_log[0] != '\0') {
    const int fd = ::open(g_signal_log, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      write_all(fd, line + skip, n - skip);
      ::close(fd);
    }
  }
}

// How a run ends at once: a signal while the start-up waits on an input file (its logs were
// flushed before the wait), or a second signal in the start-up or in the step loop.
enum class AtOnce { kWaitingStartUp, kSecondInStartUp, kSecond };

// A signal that the run cannot wait for: the line on the console and in the run log, the marker
// removed, the terminal's mode back, and the end with status 128 + the signal. The files the run
// was writing stay as far as they got. Only calls that are safe in a signal handler.
[[noreturn]] void end_at_once(int sig, AtOnce how) {
  const int saved_errno = errno;
  restore_terminal();
  remove_run_marker();
  char line[240];
  std::size_t used = 0;
  append(line, sizeof line, used,
         how == AtOnce::kWaitingStartUp ? "\n RUN ENDED BY SIGNAL "
                                        : "\n RUN ENDED AT ONCE BY A SECOND SIGNAL, ");
  append(line, sizeof line, used, signal_name(sig));
  append(line, sizeof line, used,
         how == AtOnce::kWaitingStartUp    ? " DURING THE START-UP\n"
         : how == AtOnce::kSecondInStartUp ? ", DURING THE START-UP: ITS ECHO IN KOVA.OUT AND "
                                             "KOVALOG.OUT IS CUT\n"
                                           : ": ITS FILES ARE AS FAR AS IT GOT\n");
  say(line, used, 1);  // the log is at the start of a line
  errno = saved_errno;
  ::_exit(128 + sig);
}

// A second signal: at once, or, while a file is being replaced whole, as soon as it is.
void end_at_once_unless_replacing(int sig, AtOnce how) {
  g_waiting_signal.store(sig);
  if (g_replacing.load() > 0) return;
  if (g_waiting_signal.exchange(0) != 0) end_at_once(sig, how);
}

// The end of a run in its start-up at a point where its streams can be flushed: the line on
// the console and in the run log, both logs and every other stream written out whole, the
// marker removed, the status 128 + the signal. Further signals wait for it.
[[noreturn]] void end_in_start_up(int sig) {
  g_phase.store(kRunEnd);
  g_closing_said.store(true);  // the line below says it all
  const std::string line =
      std::string(" RUN ENDED BY SIGNAL ") + signal_name(sig) + " DURING THE START-UP";
  console(line);
  kovalog().line(line);
  kovalog().flush();
  kova_out().flush();
  std::fflush(nullptr);
  set_stop_cleanup(nullptr);
  remove_run_marker();
  restore_terminal();
  ::_exit(128 + sig);
}

// SIGINT, SIGTERM, SIGHUP or SIGQUIT. In the start-up the first is kept for the next point
// where the logs can be flushed, unless the start-up waits on an input file with its logs
// flushed: that ends the run at once. While the time loop runs, the first is kept, and the run
// ends at the end of the step as from the keyboard. A second one in either ends the run at once
// (once the file being replaced whole, if one is, is whole). Once the loop is over, every signal
// waits until the run's end has written and closed its files; the first after the loop's end is
// said by the run end, a later one says once that the files are being closed. Once the run is
// over (at the exit key wait), the signal does what it would do without the handler, the
// terminal's mode given back first.
void on_end_signal(int sig) {
  const int phase = g_phase.load();
  if (phase == kOver) {
    const int saved_errno = errno;
    restore_terminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered once the handler returns
    errno = saved_errno;
    return;
  }
  int none = 0;
  const bool first = g_end_signal.compare_exchange_strong(none, sig);
  if (phase == kStartUp && g_opening_input.load()) end_at_once(sig, AtOnce::kWaitingStartUp);
  if (first) return;
  if (phase == kRunEnd) {
    if (g_closing_said.exchange(true)) return;
    const int saved_errno = errno;
    char line[200];
    std::size_t used = 0;
    append(line, sizeof line, used, " SIGNAL ");
    append(line, sizeof line, used, signal_name(sig));
    append(line, sizeof line, used,
           ": THE RUN'S FILES ARE BEING CLOSED; THE RUN ENDS WHEN THEY ARE WHOLE\n");
    say(line, used);
    errno = saved_errno;
    return;
  }
  end_at_once_unless_replacing(sig, phase == kStartUp ? AtOnce::kSecondInStartUp : AtOnce::kSecond);
}

void set_hooks() {
  if (g_hooks_set.exchange(true)) return;
  set_terminal_restore(restore_terminal);
  std::atexit(restore_at_exit);
  catch_end_signals();
}

// True when stdin is a terminal this process may read keys from: a terminal of which
// the process is not in the background (touching it from there would stop the process).
bool key_terminal() {
  if (g_gone.load() || !::isatty(STDIN_FILENO)) return false;
  const pid_t fg = ::tcgetpgrp(STDIN_FILENO);
  return fg == -1 || fg == ::getpgrp();
}

// Puts the terminal into key-reading mode (no line editing, no echo; Ctrl-C still
// interrupts). With discard, keys struck before now are thrown away. False when stdin
// is no terminal to read keys from.
bool key_mode(bool discard) {
  if (!key_terminal()) return false;
  termios now;
  if (::tcgetattr(STDIN_FILENO, &now) != 0) return false;
  set_hooks();
  const bool was_on = g_raw != 0;
  if (!was_on) {
    g_saved_mode = now;
    g_raw = 1;  // before the change, so that a signal in between still restores
  }
  // The mode is set again whenever it is not in force (after a suspend and resume the
  // shell may have put its own mode back).
  const bool in_force = (now.c_lflag & (ICANON | ECHO)) == 0;
  if (!in_force || discard) {
    termios raw = now;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, discard ? TCSAFLUSH : TCSANOW, &raw) != 0) {
      if (!was_on) g_raw = 0;
      return false;
    }
  }
  return true;
}

bool byte_waiting() {
  if (g_pushback >= 0) return true;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// One byte of input, waiting for it; -1 at the end of input, -2 when a signal asked the run
// to end while it waited (the wait is a poll, which a signal breaks whatever the handler's
// flags).
int read_byte() {
  if (g_pushback >= 0) {
    const int b = g_pushback;
    g_pushback = -1;
    return b;
  }
  unsigned char c = 0;
  for (;;) {
    if (g_end_signal.load() != 0) return -2;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      g_gone = true;
      return -1;
    }
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    g_gone = true;
    return -1;
  }
}

// One key stroke, waiting for it. A key that sends several bytes (an arrow key's escape
// sequence, a letter beyond ASCII) counts as one key. False at the end of input.
bool read_key(std::string& key) {
  key.clear();
  const int b = read_byte();
  if (b < 0) return false;
  key += static_cast<char>(b);
  if (b == 0x1B) {
    // ESC [ ... final, or ESC O x: take the bytes that came with it.
    if (!byte_waiting()) return true;
    const int c = read_byte();
    if (c < 0) return true;
    if (c != '[' && c != 'O') {
      g_pushback = c;
      return true;
    }
    key += static_cast<char>(c);
    while (key.size() < 8 && byte_waiting()) {
      const int d = read_byte();
      if (d < 0) break;
      if (d == 0x1B) {
        g_pushback = d;
        break;
      }
      key += static_cast<char>(d);
      if (c == 'O' || (d >= 0x40 && d <= 0x7E)) break;
    }
  } else if (b >= 0xC2 && b <= 0xF4) {
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    for (int k = 0; k < more; ++k) {
      const int d = read_byte();
      if (d < 0) break;
      if ((d & 0xC0) != 0x80) {
        g_pushback = d;
        break;
      }
      key += static_cast<char>(d);
    }
  }
  return true;
}

// The key as it is shown in the pause dialogue: its character, or a blank for a key
// without one (escape sequences, control keys).
std::string shown(const std::string& key) {
  const unsigned char b = static_cast<unsigned char>(key[0]);
  if (b < 0x20 || b == 0x7F) return " ";
  return key;
}

// The exit handler as registered: runs once however the process ends.
void quit_once() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  QUIT();
}

constexpr std::array<std::string_view, 28> kBanner = {
    "***********************************************************************",
    "*                                                                     *",
    "*                                                                     *",
    "*                     K   K   OOO   V   V   AAA                       *",
    "*                     K  K   O   O  V   V  A   A                      *",
    "*                     KKK    O   O  V   V  AAAAA                      *",
    "*                     K  K   O   O   V V   A   A                      *",
    "*                     K   K   OOO     V    A   A                      *",
    "*                                                                     *",
    "*  A THREE-DIMENSIONAL NUMERICAL MODEL OF FREE-SURFACE WATER BODIES   *",
    "*          RIVERS  -  LAKES  -  ESTUARIES  -  COASTAL WATERS          *",
    "*                                                                     *",
    "*     FLOW WITH WETTING AND DRYING, SALINITY, TEMPERATURE AND DYE     *",
    "*        COHESIVE AND NON-COHESIVE SEDIMENT OVER A LAYERED BED        *",
    "*      TOXIC CONTAMINANTS, WATER QUALITY AND SEDIMENT DIAGENESIS      *",
    "*            WIND WAVES, DRIFTERS AND JET/PLUME DISCHARGES            *",
    "*                                                                     *",
    "*      INPUT:  KOVA.INP AND ITS SIDE FILES IN THE PROJECT FOLDER      *",
    "*         OUTPUT: THE FOLDER #output BELOW THE PROJECT FOLDER         *",
    "*                                                                     *",
    "*                -NOP   END WITHOUT WAITING FOR A KEY                 *",
    "*                -NTn   RUN WITH n THREADS, AS IN -NT4                *",
    "*                                                                     *",
    "*     DURING THE RUN A KEY PAUSES IT: THE SAME KEY AGAIN ENDS IT,     *",
    "*                     ANY OTHER KEY LETS IT GO ON                     *",
    "*                                                                     *",
    "*                                                                     *",
    "***********************************************************************",
};

constexpr bool banner_is_boxed() {
  for (std::size_t k = 0; k < kBanner.size(); ++k) {
    const std::string_view s = kBanner[k];
    if (s.size() != 71 || s.front() != '*' || s.back() != '*') return false;
    if ((k == 0 || k + 1 == kBanner.size()) && s.find_first_not_of('*') != std::string_view::npos)
      return false;
  }
  return true;
}
static_assert(banner_is_boxed(), "the banner is 28 lines of 71 characters in a box");

}  // namespace

bool KEY_PRESSED() {
  if (g_end_signal.load() != 0) return true;  // the dialogue ends the loop at once
  if (!key_mode(false)) return false;
  return byte_waiting();
}

bool ISEXIT() {
  if (g_end_signal.load() != 0) return true;
  if (!key_mode(false)) return false;
  std::string first;
  if (!read_key(first)) return g_end_signal.load() != 0;
  console("PROGRAM PAUSED BY USER");
  console("  KOVA_MOX: TO EXIT PRESS THE SAME KEY: " + shown(first));
  console("  KOVA_MOX: TO CONTINUE RUN PRESS ANY OTHER KEY");
  std::string second;
  // The terminal has gone: the run goes on; a signal that asks it to end: it ends.
  if (!read_key(second)) return g_end_signal.load() != 0;
  return second == first;
}

int SET_EXCEPTION_TRAPS() {
  console("SETTING EXCEPTION TRAPS");
  if (std::atexit(quit_once) != 0) fatal_stop("CAN'T TRAP EXCEPTIONS");
  set_exit_handler(quit_once);
  return 0;
}

void QUIT() {
  // A run that a signal ended does not wait: whoever sent it is not at the keyboard, or wants
  // the run gone.
  if (g_end_signal.load() != 0) return;
  console("");
  console_text("TAP ANY KEY TO EXIT KOVA_MOX");
  // Without a terminal (input from a file or a pipe, a run in the background) no key
  // can be struck: the handler does not wait.
  if (key_mode(true)) {
    std::string key;
    read_key(key);
    restore_terminal();
  }
  console_text("\n");
}

void catch_end_signals() {
  if (g_signals_caught.exchange(true)) return;
  if (const char* at = std::getenv("KOVA_TEST_STOP_AT"); at != nullptr) {
    const std::string name = upper(at);
    if (name.size() < sizeof g_stop_at) std::memcpy(g_stop_at, name.c_str(), name.size() + 1);
  }
  set_terminal_restore(restore_terminal);
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  // Calls the handler breaks off are taken up again (a write, a read of an input file); the
  // waits for a key are polls, which the signal ends all the same.
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEndSignals) sigaddset(&sa.sa_mask, sig);
  // Only signals left at their default: an ignored hang-up (nohup) or interrupt (a job started
  // in the background by a script) stays ignored.
  for (int sig : kEndSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        (old.sa_flags & SA_SIGINFO) == 0)
      ::sigaction(sig, &sa, nullptr);
  }
}

void signals_to_step_loop(bool on) { g_phase.store(on ? kStepLoop : kStartUp); }

void signals_to_run_end() { g_phase.store(kRunEnd); }

void run_over() { g_phase.store(kOver); }

int end_signal() { return g_end_signal.load(); }

void forget_end_signal() {
  g_end_signal.store(0);
  g_waiting_signal.store(0);
  g_closing_said.store(false);
  g_phase.store(kStartUp);
}

void startup_signal_point() {
  if (g_phase.load() != kStartUp) return;
  if (const int sig = g_end_signal.load(); sig != 0) end_in_start_up(sig);
}

std::FILE* open_for_reading(const std::string& path) {
  stop_for_a_test(path);
  const bool start_up = g_signals_caught.load() && g_phase.load() == kStartUp;
  if (start_up) {
    kova_out().flush();
    kovalog().flush();
    g_opening_input.store(true);
    // A signal that came before the flag: it ends the run here.
    if (const int sig = g_end_signal.load(); sig != 0) {
      g_opening_input.store(false);
      end_in_start_up(sig);
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (start_up) g_opening_input.store(false);
  return f;
}

void file_replacement_begins() { g_replacing.fetch_add(1); }

void file_replacement_ends() {
  if (g_replacing.fetch_sub(1) != 1) return;
  const int sig = g_waiting_signal.exchange(0);
  const int phase = g_phase.load();
  if (sig != 0 && (phase == kStartUp || phase == kStepLoop))
    end_at_once(sig, phase == kStartUp ? AtOnce::kSecondInStartUp : AtOnce::kSecond);
}

void stop_for_a_test(const std::string& path) {
  if (g_stop_at[0] == '\0' || g_stopped_at.load()) return;
  const std::size_t slash = path.find_last_of('/');
  if (upper(slash == std::string::npos ? path : path.substr(slash + 1)) != g_stop_at) return;
  if (!g_stopped_at.exchange(true)) ::raise(SIGSTOP);
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "OF ANOTHER KIND";
  }
}

void signal_log_at(const std::string& path) {
  if (path.size() >= sizeof g_signal_log) return;
  std::memcpy(g_signal_log, path.c_str(), path.size() + 1);
}

std::string run_marker_in_the_way() {
  struct stat st {};
  if (::lstat(kMarker, &st) != 0) return "";
  if (S_ISLNK(st.st_mode)) {
    char to[4096];
    const ssize_t n = ::readlink(kMarker, to, sizeof to - 1);
    const std::string target = n > 0 ? std::string(to, static_cast<std::size_t>(n)) : "?";
    return "A SYMBOLIC LINK NAMED 0run (TO " + target + ")";
  }
  if (S_ISDIR(st.st_mode)) return "A FOLDER NAMED 0run";
  if (!S_ISREG(st.st_mode)) return "A SPECIAL FILE NAMED 0run (NO REGULAR FILE)";
  if (st.st_size > 0)
    return "A FILE NAMED 0run THAT HOLDS " + std::to_string(st.st_size) +
           " BYTES (THE MARKER IS EMPTY)";
  return "";
}

bool marker_of_an_earlier_run() {
  struct stat st {};
  return ::lstat(kMarker, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

void make_run_marker() {
  if (const std::string other = run_marker_in_the_way(); !other.empty())
    fatal_stop(run_marker_refusal(other));
  // An empty file of the name is the marker of an earlier run that did not end normally.
  ::unlink(kMarker);
  const int fd = ::open(kMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST) fatal_stop(run_marker_refusal(run_marker_in_the_way()));
    fatal_stop("CANNOT CREATE THE RUN MARKER 0run IN THE PROJECT FOLDER (" +
               std::string(std::strerror(err)) + ")");
  }
  // The file stays open to the end of the run: its inode cannot go to another file meanwhile,
  // so a file of the name with the same device and inode is the run's own.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  g_marker_fd = fd;
  g_marker_dev = st.st_dev;
  g_marker_ino = st.st_ino;
  g_marker_made.store(true);
  set_stop_cleanup(remove_run_marker);
}

void remove_run_marker() {
  if (!g_marker_made.exchange(false)) return;
  struct stat st {};
  if (::lstat(kMarker, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == g_marker_dev &&
      st.st_ino == g_marker_ino)
    ::unlink(kMarker);
  ::close(g_marker_fd);
  g_marker_fd = -1;
}

std::string run_marker_refusal(const std::string& what) {
  return "THE PROJECT FOLDER HOLDS " + (what.empty() ? std::string("ANOTHER 0run") : what) +
         "\n THE RUN MAKES ITS MARKER 0run THERE (AN EMPTY FILE THAT STANDS WHILE IT RUNS) AND"
         "\n REMOVES NOTHING IT DID NOT MAKE: MOVE OR RENAME WHAT IS THERE, THEN START THE RUN "
         "AGAIN";
}

void WELCOME() {
  std::string box;
  for (std::string_view line : kBanner) {
    box += line;
    box += '\n';
  }
  console_text(box);
}

}  // namespace kova
