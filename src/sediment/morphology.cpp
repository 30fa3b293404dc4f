// First version: the pass is declared and does nothing yet.
#include <string>

#include "common/fatal.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

void sediment_morphology() {}

void morph_depth_stop(const std::string& lines, i32 ncells, bool) {
  (void)lines;
  fatal_stop("NEG DEPTH DUE TO MORPH CHANGE " + std::to_string(ncells));
}

}  // namespace kova
