// Run services every layer may use: the console run control (waiting key, pause dialogue,
// exit handler, start banner), and the card finder and comment skipper of the control files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/reader.hpp"
#include "common/textio.hpp"

namespace kova {

// Console run control. Keys come from a terminal on stdin, read without echo; with
// stdin not a terminal (a file, a pipe) or a run in the background no key is ever
// waiting and nothing waits for one. The terminal's mode is restored at every end.
bool KEY_PRESSED();         // a key waits; never waits, consumes nothing
bool ISEXIT();              // the pause dialogue; true ends the run
int SET_EXCEPTION_TRAPS();  // registers QUIT as exit handler; 0 on success
void QUIT();                // exit handler: "TAP ANY KEY TO EXIT KOVA_MOX" and a key wait
void WELCOME();             // the start banner, 28 lines of 71 characters

// Signals that ask a run to end: SIGINT (Ctrl-C), SIGTERM, SIGHUP and SIGQUIT (Ctrl-\), each
// caught unless it was ignored when the program started (nohup, a job a script started in the
// background). In the start-up one ends the run at the next point where its logs can be
// flushed (startup_signal_point, the opening of an input file): a line on the console and in
// the run log, the logs written out whole, the run marker removed, exit status 128 + its
// number; while the start-up waits on an input file (a pipe without a writer) it ends the run
// at once, the logs having been flushed before the wait. While the time loop reads them
// (signals_to_step_loop), the first one ends the run at the end of its step as the keyboard
// does: KEY_PRESSED and ISEXIT return true (a wait for a key ends), and the run end says which
// signal and exits with 128 + its number. A second one in the start-up or the loop ends the
// process at once (a line, the marker removed, the same status), but never while a file is
// being replaced whole: then as soon as it is whole. Once the loop is over (signals_to_run_end)
// every signal waits until the run's end has written and closed its files; a second one says
// once that they are being closed. Once the run is over (run_over: at the exit key wait) a
// signal does what it would do uncaught. The exit handler does not wait for a key after a run a
// signal ended.
void catch_end_signals();
void signals_to_step_loop(bool on);
void signals_to_run_end();
void run_over();
// The signal that asked the run to end, 0 while none has.
int end_signal();
// Forgets the signal and puts the phase back to the start-up (tests).
void forget_end_signal();
// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT".
const char* signal_name(int sig);
// The run log to which a signal that ends the run at once adds its line.
void signal_log_at(const std::string& path);
// A point of the start-up between two of its stages: a signal that came since ends the run here,
// its logs whole.
void startup_signal_point();
// Opens an input file to read (as fopen "rb"); null with errno set when it cannot. In the
// start-up it is also a point of startup_signal_point's, and the run logs are flushed before the
// open, which a pipe or a device holds as long as it has no writer: a signal then ends the run at
// once, losing no line of the logs.
std::FILE* open_for_reading(const std::string& path);
// The replacement of a file written whole (ReplaceFile) begins and ends: a signal that would end
// the run at once meanwhile ends it once the file is whole or its temporary gone.
void file_replacement_begins();
void file_replacement_ends();
// Holds such a signal over a set of files written together (a restart and its sub-models'
// parts): a second signal meanwhile ends the run once the whole set is written, so that the
// files a restart reads back are all of one step.
class ReplacementHold {
 public:
  ReplacementHold() { file_replacement_begins(); }
  ~ReplacementHold() { file_replacement_ends(); }
  ReplacementHold(const ReplacementHold&) = delete;
  ReplacementHold& operator=(const ReplacementHold&) = delete;
};
// For tests: with KOVA_TEST_STOP_AT naming the file (its last part, in any letter case), the
// process stops itself (SIGSTOP) the first time it opens that file, to read it or to replace
// it; a test sends its signals meanwhile and lets it go on (SIGCONT), so that they come at that
// point of the run and at no other. Off, it costs a test of one byte.
void stop_for_a_test(const std::string& path);

// The run marker: the empty file "0run" that stands in the project folder while a run goes on.
// What stands there under that name that the run does not take for the marker of an earlier
// run, in words ("A FOLDER NAMED 0run"), or nothing: a folder, a link, a special file, a file
// that holds data.
std::string run_marker_in_the_way();
// The message that refuses it.
std::string run_marker_refusal(const std::string& what);
// An empty file 0run stands there: the marker of an earlier run that did not end normally (or
// of a run still going on in the same folder).
bool marker_of_an_earlier_run();
// Makes the marker afresh (the empty file of an earlier run replaced), refusing what stands in
// the way, and has every stop remove it.
void make_run_marker();
// Removes the marker this run made, if it is still the file it made; nothing else. Safe in a
// signal handler.
void remove_run_marker();

// Card finder: positions the file after the second line whose first word, after
// leading blanks and in upper case, is the card id; echoes every line it passes to
// KOVA.OUT; never rewinds. At the end of the file the run stops with
// "GROUP: <id> NOT FOUND BEFORE END OF FILE".
void SEEK(InputFile& in, std::string_view id);

// Skips comment lines: lines whose first column holds c, "C" or "c". Every line read
// is copied to the water-quality log when one is connected. The first data line is
// left for the caller's next read.
void SKIPCOMM(InputFile& in, char c);
// Where SKIPCOMM copies its lines (stream 2, the water-quality log); none when null.
void set_skipcomm_copy(TextOut* out);

}  // namespace kova
