// The linkage files for external water-quality models as a sub-model: its switch, its reads of
// the control files at start-up and its reset.
#pragma once

namespace kova {

// On when a linkage option is set (WASP_OPTION > 0, or the CE-QUAL-ICM link).
bool linkage_on();
// Start-up, after the cell map: reads and checks the control file of the selected model.
void linkage_read_input();
// Returns the linkage writers to their start (the warnings given, work kept between calls).
void linkage_new_run();

}  // namespace kova
