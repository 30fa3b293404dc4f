// Run services every layer may use: the console run control (waiting key, pause dialogue,
// exit handler, start banner), and the card finder and comment skipper of the control files.
#pragma once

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
