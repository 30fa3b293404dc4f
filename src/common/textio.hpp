// Text output: the console, text files, files replaced whole in one step, and the two run
// logs KOVA.OUT (stream 7, the run echo) and KOVALOG.OUT (stream 8). Both logs are held
// open through start-up; afterwards every write opens the file for appending and closes it
// again.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "common/files.hpp"
#include "common/format.hpp"

namespace kova {

// The text with every byte that a terminal would not show as itself written as "\xHH"
// (two upper-case hex digits): control characters other than the line end and the tab, DEL,
// the C1 controls, and every byte that is not part of a well-formed UTF-8 character. Lines
// quoted from input files reach the console and the logs through it.
std::string printable(std::string_view text);

// One line to the console exactly as given (a line end is added).
void console(std::string_view line);
// Text to the console as given (no line end added); flushed at once.
void console_text(std::string_view text);
// The records of a formatted write to the console.
void console(const Fmt& f);

// A text output file. A write, flush or close that fails stops the run with "CANNOT WRITE
// OUTPUT FILE: <path> (<reason>)"; the file's data is never lost without a word.
class TextOut {
 public:
  TextOut() = default;
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  ~TextOut() { close(); }

  // Opens the file; false (errno set) when it cannot be opened. Its formatted writes follow
  // the rule given: Exact for a file read by column.
  bool open(const std::string& path, FileMode mode, Columns rule = Columns::Apart);
  // Opens the file or stops the run naming it.
  void open_or_stop(const std::string& path, FileMode mode, Columns rule = Columns::Apart);
  bool is_open() const { return f_ != nullptr; }
  // Writes the text and a line end.
  void line(std::string_view s);
  // Writes the text as it stands.
  void text(std::string_view s);
  // Writes the records of a formatted write.
  void write(const Fmt& f);
  void flush();
  void close();
  const std::string& path() const { return path_; }
  Columns rule() const { return rule_; }

 private:
  [[noreturn]] void fail();
  std::FILE* f_ = nullptr;
  std::string path_;
  Columns rule_ = Columns::Apart;
};

// A file written whole and put in place in one step: the text goes to a temporary file
// beside it (the name with ".tmp" added); commit() flushes it, forces it to the disk and
// renames it over the old file. A crash or a full disk while writing therefore never
// leaves a half-written file under the name: the earlier file stays whole until the new
// one is complete. A failed write, flush, sync, close or rename removes the temporary,
// keeps the old file and stops the run naming the file and the reason. A file that is
// not committed (a stop elsewhere) leaves the old file as it was and at most the
// temporary beside it, which the next write of the file replaces. A signal that would end the
// run at once while the file is open ends it once the file is committed or abandoned.
class ReplaceFile {
 public:
  ReplaceFile() = default;
  explicit ReplaceFile(const std::string& path) { open(path); }
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;
  // An open file that was not committed: its temporary is removed.
  ~ReplaceFile() { abandon(); }

  // Creates the temporary; stops the run when it cannot.
  void open(const std::string& path);
  bool is_open() const { return f_ != nullptr; }
  // Writes the text and a line end.
  void line(std::string_view s);
  // Writes the text as it stands.
  void text(std::string_view s);
  // Writes the records of a formatted write.
  void write(const Fmt& f);
  // Puts the complete file in place of the old one.
  void commit();
  // Drops the temporary; the old file stays.
  void abandon();
  const std::string& path() const { return path_; }
  const std::string& temporary() const { return tmp_; }

 private:
  [[noreturn]] void fail(const char* what, int err);
  // Ends what file_replacement_begins began.
  void release();
  std::FILE* f_ = nullptr;
  std::string path_;
  std::string tmp_;
  bool held_ = false;  // file_replacement_begins was called for it
};

// A run log: held open during start-up, appended and closed per write afterwards.
class RunLog {
 public:
  explicit RunLog(const char* name) : name_(name) {}
  // Creates the file afresh in the output folder and holds it open.
  void create();
  // Closes the held file; later writes append and close.
  void release();
  // Closes the held file and forgets that it was created: later writes go nowhere, as before
  // the start of a run.
  void reset();
  bool created() const { return created_; }
  void line(std::string_view s);
  void text(std::string_view s);
  void write(const Fmt& f);
  void flush();
  const char* name() const { return name_; }

 private:
  void emit(std::string_view s);
  const char* name_;
  std::FILE* held_ = nullptr;
  bool created_ = false;
  std::mutex mu_;
};

RunLog& kova_out();  // KOVA.OUT, stream 7
RunLog& kovalog();   // KOVALOG.OUT, stream 8

}  // namespace kova
