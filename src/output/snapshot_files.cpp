// Helpers of the snapshot writers: the checked one-write file output, the two clocks the
// snapshot files carry (model days for the binary files, the run's time unit for the text
// files), and the start-of-run line for layout options outside their listed values.
#include <cerrno>
#include <cstring>
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {

void write_output_file(std::string_view name, FileMode mode, const ByteBuffer& bytes,
                       std::string_view write_fault) {
  const std::string path = out_path(name);
  BinaryOut out;
  out.open_or_stop(path, mode);
  if (write_fault.empty()) {
    out.write(bytes);
  } else if (!out.try_write(bytes)) {
    fatal_stop(std::string(write_fault) + "\nCANNOT WRITE OUTPUT FILE: " + path + " (" +
               std::strerror(errno) + ")");
  }
  // Closing hands what stdio still holds to the system and is checked as well.
  out.close();
}

f32 snapshot_day(bool start_only) {
  f32 t;
  if (DYNSTEP_FLAG != 0)
    t = static_cast<f32>(TIME_SECONDS);
  else
    t = static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME;
  if (start_only) t = TIMEUNITSEC * STARTTIME;
  return t / 86400.0f;
}

f32 snapshot_time_in_units() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TIMEUNITSEC;
}

void set_snapshot_step() { DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT; }

namespace {

void option_line(const std::string& line) { log_warning(line, true); }

}  // namespace

void snapshot_startup() {
  if (SURFPLTOPT < 0)
    option_line("KOVA.INP CARD C72: SURFPLTOPT = " + std::to_string(SURFPLTOPT) +
                " IS NOT 0, 1, 2 OR 3: SURFCON.OUT GETS ITS TIME LINES BUT NO CELL LINES, "
                "QV_WS.OUT IS NOT WRITTEN");
  if (SURFPLTOPT > 3)
    option_line("KOVA.INP CARD C72: SURFPLTOPT = " + std::to_string(SURFPLTOPT) +
                " IS NOT 0, 1, 2 OR 3: NEITHER SURFCON.OUT NOR QV_WS.OUT IS WRITTEN");
  if (VELPLTV4 < 0)
    option_line("KOVA.INP CARD C73: VELPLTV4 = " + std::to_string(VELPLTV4) +
                " IS NOT 0, 1, 2 OR 3: THE HORIZONTAL VECTOR FILES GET THEIR TIME LINES BUT NO "
                "CELL LINES, QV_VEL.OUT IS NOT WRITTEN");
  if (VELPLTV4 > 3)
    option_line("KOVA.INP CARD C73: VELPLTV4 = " + std::to_string(VELPLTV4) +
                " IS NOT 0, 1, 2 OR 3: NEITHER THE HORIZONTAL VECTOR FILES NOR QV_VEL.OUT IS "
                "WRITTEN");
  if (VELPLTOPT < 0 || VELPLTOPT > 2)
    option_line("KOVA.INP CARD C73: VELPLTOPT = " + std::to_string(VELPLTOPT) +
                " IS NOT 0, 1 OR 2: THE HORIZONTAL VECTOR FILES AND QV_VEL.OUT ARE NOT WRITTEN "
                "AT THE SNAPSHOT TIMES");
}

}  // namespace kova
