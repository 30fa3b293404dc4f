// Console run control: the test for a waiting key, the pause dialogue, the exit handler
// that keeps the console open until a key is struck, its registration, and the start
// banner. Keys are read from a terminal in non-canonical, no-echo mode; the terminal gets
// its own mode back at every end of the process, a Ctrl-C included.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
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

// Ctrl-C, a kill or a hang-up: restore the terminal, then end as the signal would.
void on_signal(int sig) {
  const int saved_errno = errno;
  restore_terminal();
  ::raise(sig);  // the handler was reset on entry, so this ends the process once it returns
  errno = saved_errno;
}

void set_hooks() {
  if (g_hooks_set.exchange(true)) return;
  set_terminal_restore(restore_terminal);
  std::atexit(restore_at_exit);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  // Only signals left at their default: an ignored hang-up (nohup) stays ignored.
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        (old.sa_flags & SA_SIGINFO) == 0)
      ::sigaction(sig, &sa, nullptr);
  }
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

// One byte of input, waiting for it; -1 at the end of input.
int read_byte() {
  if (g_pushback >= 0) {
    const int b = g_pushback;
    g_pushback = -1;
    return b;
  }
  unsigned char c = 0;
  for (;;) {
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
  if (!key_mode(false)) return false;
  return byte_waiting();
}

bool ISEXIT() {
  if (!key_mode(false)) return false;
  std::string first;
  if (!read_key(first)) return false;
  console("PROGRAM PAUSED BY USER");
  console("  KOVA_MOX: TO EXIT PRESS THE SAME KEY: " + shown(first));
  console("  KOVA_MOX: TO CONTINUE RUN PRESS ANY OTHER KEY");
  std::string second;
  if (!read_key(second)) return false;  // the terminal has gone: the run goes on
  return second == first;
}

int SET_EXCEPTION_TRAPS() {
  console("SETTING EXCEPTION TRAPS");
  if (std::atexit(quit_once) != 0) fatal_stop("CAN'T TRAP EXCEPTIONS");
  set_exit_handler(quit_once);
  return 0;
}

void QUIT() {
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

void WELCOME() {
  std::string box;
  for (std::string_view line : kBanner) {
    box += line;
    box += '\n';
  }
  console_text(box);
}

}  // namespace kova
