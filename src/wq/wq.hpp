// The water-quality model: its start-up from the control file wq3dwc.inp and the side files it
// names. The run-time stages (driver, kinetics, outputs) are not built yet.
#pragma once

namespace kova {

// Start-up of the water-quality model, once per run before the time loop: clocks, code table,
// the control file and its side files, the time-series header and the output switches.
void WQ3DINP();
// Reads wq3dwc.inp and its side files macalgmp.inp, kinetics.inp, wqwcmap.inp, wqbenmap.inp
// into the state, echoing everything to #output/WQ3D.OUT.
void RWQC1();

}  // namespace kova
