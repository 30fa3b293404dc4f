// Time-scheme dispatch and the run end: the time loop chosen by card C1A, a last snapshot
// still due, the energy totals of hydrokinetic devices [MW h], the thread box and the timing
// table [h] on the console, in KOVALOG.OUT and in TIME.LOG, and the removal of the run
// marker "0run" (a stop removes it too). A run ended from the keyboard or by a signal says so
// and ends with its own exit status; from the loop's end until its files are closed, a signal
// waits for them.
#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "hydro/hydro.hpp"
#include "main/main.hpp"
#include "output/output.hpp"
#include "state/state.hpp"
#include "state/var_run.hpp"

namespace kova {
namespace {

std::string thread_box() {
  const std::string row(71, '*');
  return fmt(
      "(A,/,'***          This KOVA_MOX_OMP Run used:',I4,' thread(s)              ***',/,A,/)",
      row, THREADCOUNT, row);
}

f64 seconds(const timeval& t) {
  return static_cast<f64>(t.tv_sec) + 1.0e-6 * static_cast<f64>(t.tv_usec);
}

// One label-value pair of a line of the timing table.
struct Pair {
  const char* label;
  f64 value;
};

// The line of a run that a signal ended, to the console and the run log.
void say_end_signal() {
  const std::string line =
      fmt("(' RUN ENDED BY SIGNAL ',A,' AT STEP',I10,' OF',I10,', TIME',F14.6,' DAYS')",
          signal_name(end_signal()), N, NSTEPTOTAL, TIMEDAY);
  console(line);
  kovalog().line(line);
}

// The time loop of card C1A as HDMT and HDMT2T run it, in its parts: between the loop's last
// step and what follows it (the end-of-run restart, the sub-models' ends) the signals are given
// to the run end, so that from there on a signal waits until the run's files are whole.
void time_loop() {
  if (TIMELOOPOPT == 0) {
    hdmt_startup();
    if (NSTEPTOTAL > 0)
      while (hdmt_step()) {
      }
    signals_to_run_end();
    hdmt_after_loop();
  } else if (TIMELOOPOPT > 0) {
    hdmt2t_startup();
    while (hdmt2t_step()) {
    }
    signals_to_run_end();
    hdmt2t_after_loop();
  } else {
    signals_to_run_end();  // a negative switch runs no loop
  }
}

}  // namespace

int run_end() {
  SHOWSTEPS = 0;
  // A signal that asks the run to end is kept for the loop, which ends at the end of its step,
  // and for the run end, which then writes its files whole.
  signals_to_step_loop(true);
  time_loop();
  // The drifter file of ISDRIFT >= 2 is opened by the drifter writer inside a loop, so none is
  // open here.

  // A run ended from the keyboard or by a signal says where it stopped; its files are those of
  // that step.
  const bool by_signal = end_signal() != 0;
  if (by_signal) {
    say_end_signal();
  } else if (USERSTOP != 0) {
    const std::string line =
        fmt("(' RUN ENDED FROM THE KEYBOARD AT STEP',I10,' OF',I10,', TIME',F14.6,' DAYS')", N,
            NSTEPTOTAL, TIMEDAY);
    console(line);
    kovalog().line(line);
  }

  // A run that stopped with exactly the last two snapshot times due gets one more snapshot
  // (not one ended from the keyboard, whose snapshots stay those of its schedule).
  if (USERSTOP == 0 && SNAPSHOT_INDEX == NSNAPSHOTS - 1) {
    SURFPLT();
    QVXPOUT(0);
    if (VELPLTOPT == 1 || VELPLTOPT == 2) VELPLTH();
  }

  // The energy totals belong to the run summary, so the log keeps them beside the console.
  if (MHKSWITCH) {
    Fmt support("('SUPPORT ENERGY LOSS    ',F10.4,' MW-HR')");
    Fmt rotor("('MHK ENERGY OUTPUT      ',F10.4,' MW-HR')");
    support << mhk_support_energy();
    rotor << mhk_rotor_energy();
    for (const Fmt* total : {&support, &rotor}) {
      console(*total);
      kovalog().write(*total);
    }
  }

  const std::string box = thread_box();
  console_text(box);
  kovalog().text(box);

  const f64 elapsed = (MXTIME(1) - RUNSTART) / 3600.0;
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  const f64 per_thread = 3600.0 * static_cast<f64>(THREADCOUNT);
  const f64 cpu_user = seconds(ru.ru_utime) / per_thread;
  const f64 cpu_system = seconds(ru.ru_stime) / per_thread;
  const f64 cpu_time = (seconds(ru.ru_utime) + seconds(ru.ru_stime)) / per_thread;

  for (f64* t : {&TCVERTVD, &TEXPLICIT, &TCONGGRAD, &THDMT, &THEATPRCS, &TPARTTRK, &THORIZDIF,
                 &TPUVVELS, &TTURBQQQ, &TADVTRANSP, &TSSEDTOX, &TSEDZLJ, &TCALCUVW, &TVERTDFUSN,
                 &TWQADVTRAN, &TWQVERTDIF, &TWQKINETIC, &TWQDIAGEN})
    *t /= 3600.0;
  TTBSHEAR /= 3600.0f;

  // Lines 2 to 12 of the table: the short labels of the console and KOVALOG.OUT, the
  // long ones of TIME.LOG.
  const bool zlj = SEDZLJON;
  const Pair shortl[11][2] = {
      {{"T HDMT      =", THDMT},
       zlj ? Pair{"  T SEDZLJ    =", TSEDZLJ} : Pair{"  T SSEDTOX   =", TSSEDTOX}},
      {{"T P&UV VELS =", TPUVVELS}, {"  T CONG GRAD =", TCONGGRAD}},
      {{"T EXPLICIT  =", TEXPLICIT}, {"  T C VERT V&D=", TCVERTVD}},
      {{"T CALC UVW  =", TCALCUVW}, {"  T TURB QQQ  =", TTURBQQQ}},
      {{"T T&B SHEAR =", static_cast<f64>(TTBSHEAR)}, {"  T HEAT PRCS =", THEATPRCS}},
      {{"T PART TRK  =", TPARTTRK}, {"  T ADV TRANSP=", TADVTRANSP}},
      {{"T HORIZ DIF =", THORIZDIF}, {"  T VERT DFUSN=", TVERTDFUSN}},
      {{"WQ KINETICS =", TWQKINETIC}, {"  WQ ADV TRANS=", TWQADVTRAN}},
      {{"WQ DIAGEN   =", TWQDIAGEN}, {"  WQ VERT DIFF=", TWQVERTDIF}},
      {{"CPU USER    =", cpu_user}, {"  CPU SYSTEM  =", cpu_system}},
      {{"ELAPSED TIME=", elapsed}, {"  CPU TIME    =", cpu_time}},
  };
  const char* longl[11][2] = {
      {"T HDMT       =", zlj ? "  T SEDZLJ     =" : "  T SSEDTOX    ="},
      {"T P&UV VELS  =", "  T CONG GRAD  ="},
      {"T EXPLICIT   =", "  T C VERT V&D ="},
      {"T CALC UVW   =", "  T TURB QQQ   ="},
      {"T T&B SHEAR  =", "  T HEAT PRCS  ="},
      {"T PART TRK   =", "  T ADV TRANSP ="},
      {"T HORIZ DIFF =", "  T VERT DFUSN ="},
      {"WQ KINETICS  =", "  WQ ADV TRANS ="},
      {"WQ DIAGEN    =", "  WQ VERT DIFF ="},
      {"CPU USER     =", "  CPU SYSTEM   ="},
      {"ELAPSED TIME =", "  CPU TIME     ="},
  };

  console("***TIMING (HOURS)");
  kovalog().line("***TIMING (HOURS)");
  for (int n = 0; n < 11; ++n) {
    const std::string line = fmt("(A,F7.3,A,F7.3)", shortl[n][0].label, shortl[n][0].value,
                                 shortl[n][1].label, shortl[n][1].value);
    // The water-quality lines reach the console only with water quality on.
    const bool wq_line = n == 7 || n == 8;
    if (!wq_line || ISTRAN(GRP_WQ) > 0) console_text(line);
    kovalog().text(line);
  }

  TIMELOG(N, TIMEDAY, OUTFOLDER);
  TextOut timelog;
  timelog.open_or_stop(out_path("TIME.LOG"), FileMode::Append);
  timelog.write(Fmt("('***TIMING (HOURS)          # THREADS=',I5)") << THREADCOUNT);
  for (int n = 0; n < 11; ++n)
    timelog.write(Fmt("(A,F14.4,A,F14.4)")
                  << longl[n][0] << shortl[n][0].value << longl[n][1] << shortl[n][1].value);
  timelog.close();

  set_stop_cleanup(nullptr);
  remove_run_marker();
  // A signal that came after the loop's last step: the run's files are whole all the same.
  const int sig = end_signal();
  if (sig != 0 && !by_signal) {
    const std::string line = std::string(" SIGNAL ") + signal_name(sig) +
                             " CAME AFTER THE LAST STEP: THE RUN'S FILES ARE WHOLE";
    console(line);
    kovalog().line(line);
  }
  run_over();
  if (sig != 0) return kExitSignalBase + sig;
  return USERSTOP != 0 ? kExitKeyboardStop : 0;
}

}  // namespace kova
