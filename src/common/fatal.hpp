// The one way a run stops on an error, and the one way warnings reach the run log.
#pragma once

#include <string>
#include <string_view>

namespace kova {

// Stops the run: writes the message (one or more lines) to the console and to
// KOVALOG.OUT (and to KOVA.OUT when also_echo), flushes every open output, runs the
// registered exit handler (the key wait), restores the terminal and ends the process
// with exit status 1 without running destructors. The first caller wins: a second
// thread that stops while a stop is under way waits for the process to end. Safe to
// call from any thread, inside or outside a parallel region.
[[noreturn]] void fatal_stop(std::string_view message, bool also_echo = false);

// Stops the run naming a card of KOVA.INP whose value cannot be used: the message, then
// " ON CARD <card> OF KOVA.INP", also echoed to KOVA.OUT.
[[noreturn]] void card_value_stop(std::string_view card, std::string_view what);

// A note the stop adds after its message (the last warning that explains a later failure),
// or nothing when the function returns an empty text; set again by the model each run.
void set_stop_note(std::string (*note)());

// Work the stop does after its message and before the exit handler (the removal of the run
// marker of the project folder), or none; set when the marker is made, cleared at the run end.
void set_stop_cleanup(void (*cleanup)());

// Appends one line to KOVALOG.OUT, and to the console too when asked.
void log_warning(std::string_view line, bool also_console = false);

// Hooks run at every end of the process. The exit handler is registered by the
// exception-trap set-up (unless -NOP) and waits for a key; the terminal restore undoes
// the console's key-reading mode.
void set_exit_handler(void (*handler)());
void set_terminal_restore(void (*restore)());
void run_terminal_restore();

// True once a fatal stop has begun (tests and the pause dialogue use it).
bool stopping();

}  // namespace kova
