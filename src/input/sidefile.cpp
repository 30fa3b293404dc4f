// The side-file frame of the control-file reader: progress line, read-only open found
// without regard to letter case, header lines, and the read-error and end-of-file stops.
#include "input/sidefile.hpp"

namespace kova {

SideFile::SideFile(std::string_view name, Need need) : name_(upper(name)) {
  console("READING " + name_);
  if (need == Need::Required) {
    in_.open_input(name);
    return;
  }
  if (find_input(name)) in_.open_input(name);
}

void SideFile::skip(int n) {
  for (int k = 0; k < n; ++k) {
    ListRead r = in_.read();
    check(r);
  }
}

void SideFile::check(ListRead& r) {
  switch (r.status()) {
    case ReadStatus::OK:
      return;
    case ReadStatus::ERROR:
      read_error();
    case ReadStatus::END:
      unexpected_end();
  }
}

std::string SideFile::line80() {
  std::string s;
  if (!in_.next_line(s)) unexpected_end();
  if (s.size() > 80) s.resize(80);
  return s;
}

void SideFile::read_error() const {
  fatal_stop("  READ ERROR FOR FILE " + name_ + " \n" + in_.detail());
}

void SideFile::unexpected_end() const {
  const int n = in_.line_number();
  fatal_stop("UNEXPECTED END OF INPUT FILE: " + name_ +
             (n == 0 ? std::string("\n THE FILE IS EMPTY")
                     : "\n AFTER LINE " + std::to_string(n) + ": " + in_.line()));
}

}  // namespace kova
