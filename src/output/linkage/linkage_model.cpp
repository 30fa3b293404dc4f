// The linkage sub-model record: on with a linkage option; at start-up it reads and checks the
// control file of the selected external model, so that a bad file stops the run before the
// first step; its reset forgets what the writers keep between calls.
#include "output/linkage/ceqicm.hpp"
#include "output/linkage/linkage.hpp"
#include "output/linkage/rcahq.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp7.hpp"
#include "state/state.hpp"

namespace kova {

bool linkage_on() { return WASP_OPTION > 0 || ICM_LINK > 0; }

void linkage_read_input() {
  if (wasp_selected()) {
    wasp_read_control();
    wasp7_check_hydname();
    wasp_check_cells();
  }
  if (ICM_LINK > 0) ceqicm_read_control();
  if (RCA_LINK > 0) rcahq_read_control();
}

void linkage_new_run() { wasp_files_reset(); }

}  // namespace kova
