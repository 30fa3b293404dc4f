// The one fatal stop of the run, and the warning line of the run log. A stop may come
// from any thread, inside or outside a parallel region: the first caller writes its
// message, runs the exit handler and ends the process; every later caller waits for
// that end. No destructor runs, so no static object is torn down under a running thread.
#include "common/fatal.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

#include "common/run.hpp"
#include "common/stop_context.hpp"
#include "common/textio.hpp"

namespace kova {
namespace {

std::atomic<bool> g_stopping{false};
std::atomic<std::thread::id> g_stopper{};
std::atomic<void (*)()> g_exit_handler{nullptr};
std::atomic<void (*)()> g_terminal_restore{nullptr};
std::atomic<void (*)()> g_stop_cleanup{nullptr};
std::atomic<std::string (*)()> g_stop_note{nullptr};
std::atomic<std::string (*)(std::string_view)> g_stop_context{nullptr};

// Ends the process at once: the terminal gets its mode back, buffered output goes out.
[[noreturn]] void end_process() {
  run_terminal_restore();
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace

void fatal_stop(std::string_view message, bool also_echo) {
  bool expected = false;
  if (!g_stopping.compare_exchange_strong(expected, true)) {
    // A stop raised while this thread is already stopping (a failing write, the exit
    // handler) ends the process without a second message.
    if (g_stopper.load() == std::this_thread::get_id()) end_process();
    // Another thread is stopping the run: it ends the process. Waiting here holds no
    // lock, so the stopping thread can finish its writes.
    for (;;) ::pause();
  }
  g_stopper.store(std::this_thread::get_id());

  // Messages quote input lines, which may hold any byte. A stop for want of memory keeps
  // its message as given.
  std::string text;
  std::string_view shown = message;
  try {
    text = printable(message);
    shown = text;
  } catch (const std::bad_alloc&) {
  }
  console(shown);
  kovalog().line(shown);  // written only when the log exists
  if (also_echo) kova_out().line(shown);
  try {
    std::string (*note)() = g_stop_note.load();
    std::string (*context)(std::string_view) = g_stop_context.load();
    for (const std::string& repeat : {note != nullptr ? note() : std::string(),
                                      context != nullptr ? context(shown) : std::string()})
      if (!repeat.empty()) {
        console(repeat);
        kovalog().line(repeat);
      }
  } catch (const std::bad_alloc&) {
  }
  kovalog().flush();
  kova_out().flush();
  std::fflush(nullptr);

  if (void (*cleanup)() = g_stop_cleanup.exchange(nullptr)) cleanup();
  // From here on only the exit key wait remains: a signal ends it as it would uncaught.
  run_over();
  if (void (*handler)() = g_exit_handler.load()) handler();
  end_process();
}

void card_value_stop(std::string_view card, std::string_view what) {
  fatal_stop(std::string(what) + "\n ON CARD " + std::string(card) + " OF KOVA.INP", true);
}

void log_warning(std::string_view line, bool also_console) {
  const std::string text = printable(line);
  kovalog().line(text);
  if (also_console) console(text);
}

void set_exit_handler(void (*handler)()) { g_exit_handler.store(handler); }

void set_stop_cleanup(void (*cleanup)()) { g_stop_cleanup.store(cleanup); }

void set_stop_note(std::string (*note)()) { g_stop_note.store(note); }

void set_stop_context(std::string (*context)(std::string_view)) { g_stop_context.store(context); }

void set_terminal_restore(void (*restore)()) { g_terminal_restore.store(restore); }

void run_terminal_restore() {
  if (void (*restore)() = g_terminal_restore.load()) restore();
}

bool stopping() { return g_stopping.load(); }

}  // namespace kova
