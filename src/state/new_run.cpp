// The zero start of the whole model: every scalar and fixed table of the state back to the
// value it has when the program starts, every registry array released, every piece of work
// kept between calls reset, and the two run logs closed and forgotten.
#include <type_traits>

#include "common/run.hpp"
#include "common/stages.hpp"
#include "common/textio.hpp"
#include "state/run_work.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The start value of each scalar, copied while the program starts. The scalars are inline
// variables defined above in this file, so each is initialised before this copy is made.
struct ScalarStart {
#define KOVA_SCALAR(NAME) std::remove_cvref_t<decltype(::kova::NAME)> NAME = ::kova::NAME;
#include "state/scalars.inc"
#undef KOVA_SCALAR
};
const ScalarStart kScalarStart;

}  // namespace

void new_run() {
#define KOVA_SCALAR(NAME) ::kova::NAME = kScalarStart.NAME;
#include "state/scalars.inc"
#undef KOVA_SCALAR
  for (state::ArrayInfo* a : state::registry()) a->release();
  state::reset_run_work();
  new_run_sub_models();
  kova_out().reset();
  kovalog().reset();
}

}  // namespace kova
