// The main program: one model run. The start-up in its fixed order (run clock, command
// line, exit handler and banner, thread team, output folder, run logs, dimensioning, the
// control file and its side files, run marker, derived constants and schedules, initial
// time levels, side files, boundary switches, metric terms, restart), the initial fields,
// then the time loop and the run end.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

bool separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The thread count written behind -NT: characters 4 to 10 of the argument read as one
// integer in free format (after leading blanks a sign and digits, or r*v; a blank,
// comma or slash ends it). Nothing when they hold no integer: only blanks, a letter,
// a point, or an empty value (a leading comma or slash).
std::optional<i32> thread_count_text(std::string_view field) {
  std::size_t a = 0;
  while (a < field.size() && (field[a] == ' ' || field[a] == '\t')) ++a;
  std::size_t b = a;
  while (b < field.size() && !separator(field[b]) && field[b] != '/') ++b;
  std::string_view tok = field.substr(a, b - a);
  if (const std::size_t star = tok.find('*'); star != std::string_view::npos) {
    if (!all_digits(tok.substr(0, star)) || std::stoi(std::string(tok.substr(0, star))) < 1)
      return std::nullopt;
    tok.remove_prefix(star + 1);
  }
  std::string_view digits = tok;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (!all_digits(digits)) return std::nullopt;
  return static_cast<i32>(std::stol(std::string(tok)));  // at most seven characters
}

// What -h and --help print: the options, what a run reads and where it writes.
constexpr std::string_view kUsage =
    "USAGE: kova [-NOP] [-NTn]\n"
    "  Runs the model of the project folder it is started in: reads the control file\n"
    "  KOVA.INP and the input files its cards switch on from that folder, and writes the\n"
    "  run's logs and results into the folder #output below it (made when missing; files of\n"
    "  an earlier run there that this run writes again are replaced). The empty file 0run\n"
    "  stands in the project folder while the run goes on.\n"
    "OPTIONS (the first two arguments count):\n"
    "  -NOP, -nop   end without waiting for a key (runs started by scripts)\n"
    "  -NTn, -ntn   run on n threads (1 without it), at most the cores the run may use\n"
    "  -h, --help   print this text and end, touching no file\n";

// The command line as read: the exit handler's switch, and whether the usage was asked for.
struct CommandLine {
  bool traps = true;
  bool help = false;
};

// An argument of blanks only is no argument: an empty variable of a calling script.
bool blank(std::string_view arg) {
  return std::all_of(arg.begin(), arg.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool known_option(std::string_view arg) {
  return arg.substr(0, 4) == "-NOP" || arg.substr(0, 4) == "-nop" || arg.substr(0, 3) == "-NT" ||
         arg.substr(0, 3) == "-nt";
}

// Reads the command line: only the first two arguments count, each as its first 20
// characters. "-NOP" or "-nop" turns the exit handler off; "-NT" or "-nt" directly
// followed by the count sets THREADCOUNT (the later one wins). "-h" or "--help" anywhere
// asks for the usage. A count that cannot be read, or below 1, stops the run; so does any
// other argument, naming it, before anything is written: an option mistyped, or a folder
// given where the run takes the one it is started in, would otherwise run the model and
// rewrite #output unasked.
CommandLine read_command_line(int argc, char** argv) {
  CommandLine cl;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg(argv[k]);
    if (arg == "-h" || arg == "--help") cl.help = true;
  }
  if (cl.help) return cl;
  for (int k = 1; k < argc && k <= 2; ++k) {
    const std::string_view given(argv[k]);
    const std::string_view arg = given.substr(0, 20);
    if (arg.substr(0, 4) == "-NOP" || arg.substr(0, 4) == "-nop") cl.traps = false;
    if (arg.substr(0, 3) == "-NT" || arg.substr(0, 3) == "-nt") {
      std::string field(arg.substr(std::min<std::size_t>(3, arg.size()), 7));
      field.resize(7, ' ');
      const std::optional<i32> n = thread_count_text(field);
      if (!n)
        fatal_stop("READ ERROR IN THE THREAD COUNT OF COMMAND-LINE ARGUMENT: " +
                   std::string(given) + "\nWRITE THE COUNT DIRECTLY BEHIND -NT, AS IN -NT4");
      if (*n < 1)
        fatal_stop("THE THREAD COUNT MUST BE AT LEAST 1 IN COMMAND-LINE ARGUMENT: " +
                   std::string(given));
      THREADCOUNT = *n;
    }
  }
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg(argv[k]);
    if (known_option(arg) || blank(arg)) continue;
    std::string why = "UNKNOWN COMMAND-LINE ARGUMENT: " + std::string(arg);
    if (arg.size() >= 3 && (upper(arg.substr(0, 4)) == "-NOP" || upper(arg.substr(0, 3)) == "-NT"))
      why += "\nWRITE THE OPTION IN UPPER OR IN LOWER CASE, AS IN -NOP OR -nop";
    fatal_stop(why + "\n" + std::string(kUsage.substr(0, kUsage.size() - 1)));
  }
  return cl;
}

// Fixes the team of every later parallel region: the count asked for, at most the
// default team of the machine and the cores this run may use (more threads than cores
// only wait for each other). Writes the thread box; a count cut to the cores gets a line
// before it, which is also the text returned for the run log, made later. The region that
// finds the default team asks for no more threads than the count: threads the run would not
// use would stay in the OpenMP runtime to its end, spinning there under
// OMP_WAIT_POLICY=ACTIVE.
std::string fix_thread_team() {
  int team = 1;
  parallel_region(std::min<i32>(THREADCOUNT, omp_get_max_threads()),
                  [&] { single_section([&] { team = team_size(); }); });
  const i32 asked = THREADCOUNT;
  const i32 cores = usable_cores();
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
// an earlier run left one) and deleted at a normal end.
void create_run_marker() {
  remove_if_exists("0run");
  TextOut marker;
  marker.open_or_stop("0run", FileMode::Create);
  marker.close();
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

}  // namespace

void start_up() {
  VARINIT();
  Text<80> title;  // the run title of card C1, not used afterwards
  INPUT(title);
  create_run_marker();

  set_time_constants();
  set_output_schedules();
  set_step_constants();
  harmonic_tables();
  layer_weights();
  AINIT();
  startup_side_files();
  SETBCS();
  open_boundary_copies();
  metric_terms();
  read_restart();

  initial_fields();
}

int KOVA(int argc, char** argv) {
  RUNSTART = MXTIME(1);  // the first reading also fixes the clock's origin
  THREADCOUNT = 1;
  const CommandLine cl = read_command_line(argc, argv);
  if (cl.help) {
    console_text(kUsage);
    return 0;
  }
  if (cl.traps) SET_EXCEPTION_TRAPS();
  WELCOME();
  const std::string thread_note = fix_thread_team();
  // The team's threads start once, here, and wait between the parallel regions of the run.
  int status = 0;
  with_thread_team(THREADCOUNT, [&] {
    make_output_folder();
    reset_run_logs();
    if (!thread_note.empty()) log_warning(thread_note);

    if (!find_input("KOVA.INP"))
      fatal_stop(not_found_message("KOVA.INP") + "\nIN THE PROJECT FOLDER: " + working_folder());
    start_up();
    status = run_end();
  });
  return status;
}

}  // namespace kova
