// The main program: one model run. The start-up in its fixed order (run clock, command
// line, exit handler and banner, thread team, output folder, run logs, dimensioning, the
// control file and its side files, run marker, derived constants and schedules, initial
// time levels, side files, boundary switches, metric terms, restart), the initial fields,
// then the time loop and the run end.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "input/input.hpp"
#include "main/main.hpp"
#include "state/state.hpp"
#include "state/var_run.hpp"

namespace kova {
namespace {

// Logs of an earlier run that a new run must not leave behind.
constexpr std::string_view kStaleLogs[] = {"DRYWET.LOG", "VSFP.OUT",      "SEDIAG.OUT",
                                           "CFL.OUT",    "NEGSEDSND.OUT", "ERROR.LOG"};

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The thread count written behind -NT: digits only, of any length ("-NT00000002" is 2). A
// count beyond the 32-bit range is kept at its largest value, which the cores cut anyway.
// Nothing for anything but digits: a sign, a point, a letter, a blank, nothing at all.
std::optional<i32> thread_count_text(std::string_view digits) {
  if (!all_digits(digits)) return std::nullopt;
  std::int64_t n = 0;
  for (char c : digits) n = std::min<std::int64_t>(n * 10 + (c - '0'), INT32_MAX);
  return static_cast<i32>(n);
}

// What -h and --help print, and every refused command line after its message: the options,
// what a run reads and where it writes.
constexpr std::string_view kUsage =
    "USAGE: kova [-NOP] [-NTn]\n"
    "  Runs the model of the project folder it is started in: reads the control file\n"
    "  KOVA.INP and the input files its cards switch on from that folder, and writes the\n"
    "  run's logs and results into the folder #output below it (made when missing; files of\n"
    "  an earlier run there that this run writes again are replaced). The empty file 0run\n"
    "  stands in the project folder while the run goes on.\n"
    "OPTIONS (at most two arguments; any other argument is refused):\n"
    "  -NOP, -nop   end without waiting for a key (runs started by scripts)\n"
    "  -NTn, -ntn   run on n threads (1 without it), at most the cores the run may use\n"
    "  -h, --help   print this text and end, touching no file\n";

// The arguments a run reads: two at most.
constexpr int kMostArguments = 2;

// The command line as read: the exit handler's switch, and whether the usage was asked for.
struct CommandLine {
  bool traps = true;
  bool help = false;
};

// An argument of blanks only is no argument: an empty variable of a calling script.
bool blank(std::string_view arg) {
  return std::all_of(arg.begin(), arg.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Stops the run before anything is written: the reason, then the usage.
[[noreturn]] void refuse(const std::string& why) {
  fatal_stop(why + "\n" + std::string(kUsage.substr(0, kUsage.size() - 1)));
}

// Reads the command line. "-h" or "--help" anywhere asks for the usage. Otherwise every
// argument must be read as it is written, or the run stops naming it, with the usage, before
// anything is written: "-NOP" or "-nop" alone turns the exit handler off; "-NT" or "-nt"
// directly followed by digits sets THREADCOUNT (the later one wins); arguments of blanks only
// count as none; a third argument, anything else, or a count below 1 is refused. An option
// mistyped ("-NOPE", "-NT4.5"), or a folder given where the run takes the one it is started
// in, would otherwise run the model and rewrite #output unasked.
CommandLine read_command_line(int argc, char** argv) {
  CommandLine cl;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg(argv[k]);
    if (arg == "-h" || arg == "--help") cl.help = true;
  }
  if (cl.help) return cl;
  int counted = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg(argv[k]);
    if (blank(arg)) continue;
    if (++counted > kMostArguments)
      refuse("COMMAND-LINE ARGUMENT PAST THE TWO THE PROGRAM READS: " + std::string(arg));
    if (arg == "-NOP" || arg == "-nop") {
      cl.traps = false;
      continue;
    }
    if (arg.substr(0, 3) == "-NT" || arg.substr(0, 3) == "-nt") {
      const std::optional<i32> n = thread_count_text(arg.substr(3));
      if (!n)
        refuse("READ ERROR IN THE THREAD COUNT OF COMMAND-LINE ARGUMENT: " + std::string(arg) +
               "\nWRITE THE COUNT IN DIGITS DIRECTLY BEHIND -NT, AS IN -NT4");
      if (*n < 1)
        refuse("THE THREAD COUNT MUST BE AT LEAST 1 IN COMMAND-LINE ARGUMENT: " + std::string(arg));
      THREADCOUNT = *n;
      continue;
    }
    std::string why = "UNKNOWN COMMAND-LINE ARGUMENT: " + std::string(arg);
    if (upper(arg) == "-NOP" || (upper(arg.substr(0, 3)) == "-NT" && all_digits(arg.substr(3))))
      why += "\nWRITE THE OPTION IN UPPER OR IN LOWER CASE, AS IN -NOP OR -nop";
    refuse(why);
  }
  return cl;
}

// Fixes the team of every later parallel region: the count asked for, at most the
// default team of the machine and the cores this run may use (more threads than cores
// only wait for each other). Writes the thread box; a count cut to the cores gets a line
// before it, which is also the text returned for the run log, made later. The region that
// finds the default team asks for no more threads than the count and the cores: threads the
// run would not use would stay in the OpenMP runtime to its end, spinning there under
// OMP_WAIT_POLICY=ACTIVE.
std::string fix_thread_team() {
  const i32 cores = usable_cores();
  int team = 1;
  parallel_region(std::min<i32>({THREADCOUNT, omp_get_max_threads(), cores}),
                  [&] { single_section([&] { team = team_size(); }); });
  const i32 asked = THREADCOUNT;
  THREADCOUNT = std::min<i32>({THREADCOUNT, team, cores});
  omp_set_num_threads(THREADCOUNT);
  std::string note;
  if (asked > cores) {
    note = " THE RUN ASKS FOR " + std::to_string(asked) + " THREADS, MORE THAN THE " +
           std::to_string(cores) + " CORES IT MAY USE: IT RUNS ON " + std::to_string(THREADCOUNT);
    console(note);
  }
  const std::string row(71, '*');
  console(Fmt("(A,/,'***          This KOVA_MOX_OMP Run used:',I4,' thread(s)              ***',"
              "/,A,/)")
          << row << THREADCOUNT << row);
  return note;
}

// The project folder: the working folder of the run.
std::string working_folder() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf) != nullptr) return buf;
  return ".";
}

// Creates "#output" in the project folder. A folder that is there already is used as it
// is; anything else that keeps the folder from being made stops the run.
void make_output_folder() {
  if (::mkdir("#output", 0777) == 0) return;
  const int err = errno;
  if (err == ENOENT) fatal_stop(" THE PATH FOR $OUTPUT IS NOT FOUND!");
  if (err == EACCES)
    fatal_stop(" CANNOT CREATE THE FOLDER: PERMISSION DENIED!\n FOLDER: " + working_folder() +
               "/#output");
  struct stat st {};
  if (::stat("#output", &st) == 0 && S_ISDIR(st.st_mode)) return;
  std::string why = std::strerror(err);
  if (err == EEXIST) why = "A FILE OF THAT NAME IS IN THE WAY, NOT A FOLDER";
  fatal_stop("CANNOT CREATE THE OUTPUT FOLDER #output: " + why);
}

// The run logs: KOVA.OUT and KOVALOG.OUT afresh and held open, an empty TIME.LOG, and
// no stale log of an earlier run. Other files of the folder stay.
void reset_run_logs() {
  kova_out().create();
  kovalog().create();
  TextOut timelog;
  timelog.open_or_stop(out_path("TIME.LOG"), FileMode::Create);
  timelog.close();
  for (std::string_view name : kStaleLogs) remove_if_exists(out_path(name));
}

// The marker of a run under way: "0run" in the project folder, created empty (afresh when
// an earlier run left one, which is said) and deleted at every end of the run, a stop on an
// error or a signal included: a stop leaves the user's folder as it found it but for #output.
// Only that file is deleted: a folder, a link or a file with data of that name stops the run.
void create_run_marker() {
  if (marker_of_an_earlier_run())
    log_warning(
        " THE PROJECT FOLDER HOLDS THE RUN MARKER 0run OF AN EARLIER RUN, WHICH DID NOT END "
        "NORMALLY (OR STILL RUNS IN THIS FOLDER): IT IS MADE AFRESH",
        true);
  make_run_marker();
}

// Before anything is written: a 0run that the run would not take for its marker stops it.
void check_run_marker() {
  const std::string other = run_marker_in_the_way();
  if (!other.empty())
    fatal_stop(run_marker_refusal(other) + "\nIN THE PROJECT FOLDER: " + working_folder() +
               "\n NOTHING WAS WRITTEN.");
}

// The restart reader chosen by the restart switch of card C2; other values read none.
void read_restart() {
  switch (RESTARTINMODE) {
    case 1:
    case -1:
      RESTIN1();
      break;
    case 2:
      RESTIN2();
      break;
    case 10:
      RESTIN10();
      break;
    default:
      break;
  }
}

// Below this many water cells a grid runs fastest on one or a few threads: the cells of a
// block are too few to pay for the waits between the parallel parts of a step.
constexpr i32 kSmallGridCells = 5000;

// Said once the pre-scan knows the grid, when the thread count was cut to the cores: a small
// grid asked for many threads is what runs slowest.
void small_grid_hint() {
  const i32 cells = LC - 2;
  if (cells >= kSmallGridCells) return;
  log_warning(" THE GRID HAS " + std::to_string(cells) +
                  " WATER CELLS: SMALL GRIDS RUN FASTEST ON FEW THREADS (ONE BELOW SOME "
                  "THOUSANDS OF CELLS)",
              true);
}

// The last part of a path: the file's name as the folder holds it.
std::string fs_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The control file of the project folder, found in any letter case. Missing or empty, the run
// stops with a word on what the program looks for, before the output folder is made.
void check_control_file() {
  const std::optional<std::string> path = find_input("KOVA.INP");
  const std::string folder = working_folder();
  const std::string hint =
      "\n KOVA RUNS THE PROJECT OF THE FOLDER IT IS STARTED IN: START IT IN A FOLDER THAT HOLDS"
      "\n THE CONTROL FILE KOVA.INP AND ITS INPUT FILES (THE FOLDERS OF examples/ ARE SUCH"
      "\n PROJECTS TO COPY). kova -h TELLS MORE. NOTHING WAS WRITTEN.";
  if (!path)
    fatal_stop(not_found_message("KOVA.INP") + "\nIN THE PROJECT FOLDER: " + folder + hint);
  struct stat st {};
  if (::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    fatal_stop("THE CONTROL FILE " + fs_name(*path) +
               " IS A FOLDER, NOT A FILE\nIN THE PROJECT FOLDER: " + folder + hint);
  std::FILE* f = open_for_reading(*path);
  if (f == nullptr)
    fatal_stop("CANNOT READ THE CONTROL FILE " + fs_name(*path) + ": " + std::strerror(errno) +
               "\nIN THE PROJECT FOLDER: " + folder + "\n NOTHING WAS WRITTEN.");
  std::string text;
  char buf[4096];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed)
    fatal_stop("CANNOT READ THE CONTROL FILE " + fs_name(*path) + ": " + std::strerror(err) +
               "\nIN THE PROJECT FOLDER: " + folder + "\n NOTHING WAS WRITTEN.");
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    fatal_stop("THE CONTROL FILE " + fs_name(*path) +
               " IS EMPTY\nIN THE PROJECT FOLDER: " + folder +
               "\n IT HOLDS NO CARD: A RUN READS THE CARDS C1 TO C90 FROM IT (doc/cards.md OF THE"
               "\n SOURCES LISTS THEM; THE FOLDERS OF examples/ ARE WHOLE PROJECTS TO COPY)."
               "\n NOTHING WAS WRITTEN.");
}

// The three-dimensional files of card C80, which go to the project folder: "SAL3D07.ASC", and
// "RSAL3D07.ASC" of the residual set; name in upper case.
bool three_d_file(std::string_view name) {
  constexpr std::string_view kEnd = ".ASC";
  if (name.size() <= kEnd.size() || name.substr(name.size() - kEnd.size()) != kEnd) return false;
  name.remove_suffix(kEnd.size());
  if (name.size() > 3 && name[0] == 'R' && name.substr(4, 2) == "3D") name.remove_prefix(1);
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  return name.size() >= 7 && letter(name[0]) && letter(name[1]) && letter(name[2]) &&
         name.substr(3, 2) == "3D" && all_digits(name.substr(5));
}

// Why the name that KOVA_TEAM_LOG gives is that of a file the run writes itself, or nothing:
// any file of the output folder (the run makes and replaces its files there, which ones its
// cards decide), and in the project folder the run marker 0run, the echo rstwd.rck of a
// restart's wet-dry states and the three-dimensional files of card C80. The folder is compared
// by its device and inode, so that another path to it or a link to it counts the same, and a
// name in the project folder in any letter case, as a file system that ignores case takes it.
std::string run_file_named(const char* name) {
  const std::string path(name);
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string file = upper(slash == std::string::npos ? path : path.substr(slash + 1));
  struct stat in {};
  if (::stat(folder.c_str(), &in) != 0) return "";  // nothing can be made there
  const auto is = [&](const char* other) {
    struct stat st {};
    return ::stat(other, &st) == 0 && st.st_dev == in.st_dev && st.st_ino == in.st_ino;
  };
  const std::string out(OUTFOLDER.substr(0, OUTFOLDER.size() - 1));
  if (is(out.c_str())) return "IS IN THE OUTPUT FOLDER " + out + ", WHOSE FILES THE RUN WRITES";
  if (is(".") && (file == "0RUN" || file == "RSTWD.RCK" || three_d_file(file)))
    return "IS ONE THE RUN WRITES IN THE PROJECT FOLDER";
  return "";
}

}  // namespace

void start_up(bool threads_cut) {
  VARINIT();
  if (threads_cut) small_grid_hint();
  Text<80> title;  // the run title of card C1, not used afterwards
  INPUT(title);
  // Between two stages a signal that came during the first ends the run, its logs whole.
  constexpr void (*kStages[])() = {create_run_marker,
                                   set_time_constants,
                                   set_output_schedules,
                                   set_step_constants,
                                   harmonic_tables,
                                   layer_weights,
                                   AINIT,
                                   startup_side_files,
                                   SETBCS,
                                   open_boundary_copies,
                                   metric_terms,
                                   read_restart,
                                   initial_fields};
  for (void (*stage)() : kStages) {
    startup_signal_point();
    stage();
  }
  startup_signal_point();
}

int KOVA(int argc, char** argv) {
  RUNSTART = MXTIME(1);  // the first reading also fixes the clock's origin
  THREADCOUNT = 1;
  const CommandLine cl = read_command_line(argc, argv);
  if (cl.help) {
    console_text(kUsage);
    return 0;
  }
  catch_end_signals();
  if (cl.traps) SET_EXCEPTION_TRAPS();
  WELCOME();
  const std::string thread_note = fix_thread_team();
  // The control file is looked for before anything is written: a start in the wrong folder
  // leaves it as it was.
  check_control_file();
  check_run_marker();
  set_run_files(run_file_named);
  startup_signal_point();
  // The team's threads start once, here, and wait between the parallel regions of the run.
  int status = 0;
  with_thread_team(THREADCOUNT, [&] {
    make_output_folder();
    reset_run_logs();
    signal_log_at(out_path("KOVALOG.OUT"));
    startup_signal_point();
    // Said on the console as the team formed, before the run log was made.
    if (!g_thread_team.log_refusal().empty()) log_warning(g_thread_team.log_refusal());
    if (!thread_note.empty()) log_warning(thread_note);
    start_up(!thread_note.empty());
    status = run_end();
  });
  return status;
}

}  // namespace kova
