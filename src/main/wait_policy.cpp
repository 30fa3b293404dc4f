// How the threads of the team wait. Inside the time step they wait at the block helpers'
// own barrier, whose spin adapts to the machine; between the step's parallel regions they
// wait in the OpenMP runtime, which is set to a short spin and then sleep: a run that shares
// its cores with others (the runs of a calibration batch) would otherwise have its idle
// threads spin for milliseconds on cores that the working threads of the other runs need.
// Set once at the program start, before anything else.
#include <sched.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "common/blocks.hpp"
#include "main/main.hpp"

namespace kova {

void set_wait_policy(char** argv) {
  // The user's own choice stands, and the block barrier follows it: a passive policy sleeps at
  // once, an active one spins until the work is there.
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  if (policy != nullptr && strcasecmp(policy, "PASSIVE") == 0) g_team_barrier.set_spin(0, 0);
  if (policy != nullptr && strcasecmp(policy, "ACTIVE") == 0)
    g_team_barrier.set_spin(kSpinForever, kSpinForever);
  if (policy != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  // The OpenMP runtime reads these settings when it is loaded, before main, so the program
  // sets them and starts itself anew, with the same arguments; the new start finds them set
  // and goes on. Should the new start fail, the run goes on as it is: only the waiting differs.
  if (::setenv("GOMP_SPINCOUNT", kWaitSpinCount, 1) != 0) return;
  // With bound threads (OMP_PROC_BIND) the runtime has already bound this thread to one core;
  // the new start would take that core as all it may use and put every thread on it.
  cpu_set_t bound;
  const bool had = sched_getaffinity(0, sizeof bound, &bound) == 0;
  const bool widened = widen_affinity_to_places();
  ::execv("/proc/self/exe", argv);
  if (widened && had) sched_setaffinity(0, sizeof bound, &bound);
  ::unsetenv("GOMP_SPINCOUNT");
}

}  // namespace kova
