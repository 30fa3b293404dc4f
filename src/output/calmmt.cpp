// CALMMT: the mean-mass-transport averaging. Every (counted) step adds the state to period
// sums; the call that closes a period of NAVGINT counts turns them into period means in place
// (depths [m], face transports per unit width [m2/s], concentrations, mixing), on the
// long-period path also the vector-potential transports, and hands them to RESTRAN.OUT, the
// linkage writers and the residual writers. Runs serially in the output phase of a step.
#include "common/common.hpp"
#include "output/calmmt_parts.hpp"
#include "output/linkage/ceqicm.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Kept {
  bool called = false;   // the first call of the run has cleared the sums
  bool restart = false;  // the previous call closed a period: clear before adding
  i32 calls = 0;         // calls summed in the current period
};
state::RunWork<Kept> kept{"CALMMT"};

}  // namespace

void CALMMT() {
  if (ICM_LINK > 0 && LINKFIRST == 1) CEQICM();
  const i32 icm = ICM_LINK;
  const bool long_path = NAVGINT >= NSTEPSPERIOD;

  if (!kept->called || kept->restart) {
    kept->called = true;
    kept->restart = false;
    kept->calls = 0;
    mmt::clear_sums(long_path);
  }
  mmt::add_step(long_path, static_cast<f32>(MMTCOUNT));
  ++kept->calls;

  if (NAVGINT > MMTCOUNT) {
    MMTCOUNT += icm > 0 ? 2 : 1;
    return;
  }

  // The mean divides by the calls actually summed. Without the linkage that is NAVGINT; with
  // it each call counts two steps and a period of the run's first count (1, 3, 5 ...) holds
  // one call more than NAVGINT / 2.
  const f32 f = 1.0f / static_cast<f32>(kept->calls);
  mmt::scale_sums(long_path, f);
  if (long_path) mmt::curl_terms();
  if (MMTOPT != 1 || N >= NSTEPTOTAL) mmt::dispatch();
  NMMTLAST = N;
  kept->restart = true;
  MMTCOUNT = ICM_LINK > 0 ? 2 : 1;
}

}  // namespace kova
