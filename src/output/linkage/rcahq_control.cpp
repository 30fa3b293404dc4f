// The control file of the RCA linkage, KOVA.RCA in the output folder: four heading lines,
// then three integers (the text-twin switch and the row and column of the dump cell). Read
// and checked at start-up, so that a bad file stops the run before its first step and before
// any linkage file is made; the writer's first call uses what was read here.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "common/common.hpp"
#include "output/linkage/rcahq.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr std::string_view kName = "KOVA.RCA";
constexpr int kHeadings = 4;

}  // namespace

void rcahq_read_control() {
  const std::optional<std::string> path = find_in_output(kName);
  if (!path)
    fatal_stop(not_found_message(kName) + "\n " + std::string(kName) +
               " BELONGS IN THE OUTPUT FOLDER: " + out_path(kName));
  InputFile in;
  if (!in.open(*path, kName))
    fatal_stop("CANNOT OPEN INPUT FILE: " + *path + " (" + std::strerror(errno) + ")");

  std::string line;
  for (int h = 1; h <= kHeadings; ++h)
    if (!in.next_line(line))
      fatal_stop(std::string(kName) + ": FILE ENDS AFTER " + std::to_string(h - 1) + " OF ITS " +
                 std::to_string(kHeadings) + " HEADING LINES (" + *path + ")");

  i32 v[3] = {0, 0, 0};
  static constexpr const char* kWhat[3] = {"IRCAASC", "IDUMP", "JDUMP"};
  ListRead r = in.read();
  r >> v[0] >> v[1] >> v[2];
  const int taken = r.taken();
  const ReadStatus st = r.status();
  if (st == ReadStatus::ERROR)
    fatal_stop(std::string(kName) + ": VALUE " + std::to_string(taken + 1) + " (" + kWhat[taken] +
               ") IS NOT AN INTEGER\n" + in.detail());
  if (taken < 3)
    fatal_stop(std::string(kName) + ": " + std::to_string(taken) +
               " OF ITS 3 VALUES IRCAASC, IDUMP, " + "JDUMP AFTER THE " +
               std::to_string(kHeadings) + " HEADING LINES" +
               (in.line_number() > kHeadings ? "\n" + in.detail() : std::string()));
  IRCAASC = v[0];
  IDUMP = v[1];
  JDUMP = v[2];
}

}  // namespace kova
