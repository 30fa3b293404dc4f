// The frame every side input file of the control-file reader shares: the progress line
// "READING <NAME>", the case-insensitive read-only open, header lines skipped with a
// status, and the file's two stops (a value that does not read, the end of the file
// inside a record), each naming the file and the line.
#pragma once

#include <string>
#include <string_view>

#include "common/common.hpp"

namespace kova {

class SideFile {
 public:
  enum class Need { Required, Optional };
  // Writes "READING <NAME>" to the console and opens the file read-only, found without
  // regard to letter case. A missing required file stops the run with
  // "INPUT FILE NOT FOUND: <NAME>"; a missing optional one leaves the frame closed.
  explicit SideFile(std::string_view name, Need need = Need::Required);
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  bool is_open() const { return in_.is_open(); }
  InputFile& in() { return in_; }
  const std::string& name() const { return name_; }

  // Passes over n header lines, one read of no values each.
  void skip(int n);
  // One free-format read of the values in order (one record).
  template <class... V>
  void read(V&... v) {
    ListRead r = in_.read();
    (r >> ... >> v);
    check(r);
  }
  // Ends a read begun on the file: a value that does not read and the end of the file
  // stop the run.
  void check(ListRead& r);
  // The next line as an 80-column record (header lines given to PARSE_REAL ...).
  std::string line80();
  void close() { in_.close(); }

  // "  READ ERROR FOR FILE <NAME> " and the line that did not read.
  [[noreturn]] void read_error() const;
  // "UNEXPECTED END OF INPUT FILE: <NAME>" and the last line read.
  [[noreturn]] void unexpected_end() const;

 private:
  InputFile in_;
  std::string name_;
};

// The initial water-column and bed fields, then the elevation, flow, withdrawal-return,
// groundwater and concentration series and the structure rating tables (SALT.INP ... QCTL.INP).
void read_side_fields();

}  // namespace kova
