// How the threads of the team wait at a barrier: a short spin, then they yield their cores.
// A run that shares its cores with others (the runs of a calibration batch) would otherwise
// have its waiting threads spin for milliseconds on cores that the working threads of the
// other runs need. Set once at the program start, before anything else.
#include <unistd.h>

#include <cstdlib>

#include "main/main.hpp"

namespace kova {

void set_wait_policy(char** argv) {
  // The user's own choice stands.
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  // The OpenMP runtime reads these settings when it is loaded, before main, so the program
  // sets them and starts itself anew, with the same arguments; the new start finds them set
  // and goes on. Should the new start fail, the run goes on as it is: only the waiting differs.
  if (::setenv("GOMP_SPINCOUNT", kWaitSpinCount, 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  ::unsetenv("GOMP_SPINCOUNT");
}

}  // namespace kova
