// The multi-class bed in the restart: at every restart write SEDZLJRST.OUT holds the layers
// of every cell as the step left them (masses, densities, class fractions, critical stresses
// and erosion tables of the layers, which layers hold sediment, the parent layer), the
// bed-load layer and what the erosion step leaves for the next bed-load call, the stresses
// and wave values of the last step, the mass made by clipping, and the clock of the
// prescribed wave records. A restarted run reads sedzljrst.inp at the start of its loop in
// place of the bed built from the cores (the cores are still read for their tables); without
// that file the bed is the one built from the cores, and the run says so.
#include <algorithm>

#include "grid/restart_fields.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr const char* kTitle = "SEDZLJ RESTART: MULTI-CLASS BED STATE";

// Every field of the file, in its order, for the writer and the reader alike, with the limits
// the reader holds its values to: the layer indices within the bed's layers, the switches 0 or
// 1, the wave record within the records read, masses, densities, thicknesses, stresses and
// rates 0 or more.
template <class File>
void fields(File& f) {
  f.array("ZLJBEDA", ZLJBEDA, restart::kNonNegative);
  f.array("ZLJBEDDEN", ZLJBEDDEN, restart::kNonNegative);
  f.array("ZLJBEDB", ZLJBEDB, restart::kSwitch);
  f.array("ZLJFRAC", ZLJFRAC, restart::kNonNegative);
  f.array("ZLJBEDMASS0", ZLJBEDMASS0, restart::kNonNegative);
  f.array("ZLJTAUCRL", ZLJTAUCRL, restart::kNonNegative);
  f.array("ZLJERATE", ZLJERATE, restart::kNonNegative);
  f.array("ZLJTOPL", ZLJTOPL, {0.0, static_cast<f64>(KB)});
  f.array("ZLJCELLA", ZLJCELLA, restart::kNonNegative);
  f.array("ZLJCELLB", ZLJCELLB);
  f.array("ZLJCELLC", ZLJCELLC);
  f.array("ZLJTAU", ZLJTAU, restart::kNonNegative);
  f.array("ZLJCLSE", ZLJCLSE, restart::kNonNegative);
  f.array("ZLJBLFLUX", ZLJBLFLUX);
  f.array("ZLJCLSA", ZLJCLSA);
  f.array("ZLJCLSB", ZLJCLSB);
  f.array("ZLJCLSC", ZLJCLSC);
  f.array("ZLJCLSD", ZLJCLSD);
  f.array("ZLJHBLOLD", ZLJHBLOLD, restart::kNonNegative);
  f.array("ZLJBLNET", ZLJBLNET);
  f.array("ZLJEBLSUM", ZLJEBLSUM);
  f.array("ZLJBLON", ZLJBLON, restart::kSwitch);
  f.array("ZLJFSUS", ZLJFSUS);
  f.array("ZLJTSTAGE", ZLJTSTAGE, restart::kNonNegative);
  f.array("ZLJUSWS", ZLJUSWS);
  f.array("ZLJUBL", ZLJUBL);
  f.array("ZLJUBW", ZLJUBW, restart::kNonNegative);
  f.array("ZLJWFREQ", ZLJWFREQ);
  f.array("ZLJWANG", ZLJWANG);
  f.array("ZLJHWAV", ZLJHWAV, restart::kNonNegative);
  f.array("ZLJKS", ZLJKS, restart::kNonNegative);
  f.array("ZLJFW", ZLJFW);
  f.array("ZLJCD", ZLJCD);
  f.array("ZLJSLOPEF", ZLJSLOPEF);
  f.array("ZLJBLFACX", ZLJBLFACX);
  f.array("ZLJBLFACY", ZLJBLFACY);
  f.array("ZLJBLDEVX", ZLJBLDEVX);
  f.array("ZLJBLDEVY", ZLJBLDEVY);
  f.array("ZLJMASSADJ", ZLJMASSADJ);
  f.array("ZLJDTHICK", ZLJDTHICK);
  f.field("ZLJWREC", &ZLJWREC, 1, {0.0, static_cast<f64>(std::max(ZLJNWREC, 0))});
  f.field("ZLJWELAPSED", &ZLJWELAPSED, 1, restart::kNonNegative);
  // The default bed as the model's step left it: its top layer, the base and thickness of the
  // bed (the bed change measures from them), and the bed fluxes of the last step, which the
  // next step adds to or the toxics read. A restart would form them anew from the rounded
  // snapshot.
  f.array("KBT", KBT, {1.0, static_cast<f64>(KB)});
  f.array("HBEDT", HBEDT, restart::kNonNegative);
  f.array("ZBEDB", ZBEDB);
  f.array("PORBED", PORBED, restart::kFraction);
  f.array("BDENBED", BDENBED, restart::kNonNegative);
  f.array("BANKFLUXA", BANKFLUXA);
  f.array("BANKFLUXB", BANKFLUXB);
  f.array("SEDFLUXK", SEDFLUXK);
}

}  // namespace

void sedzlj_restart() {
  restart::FieldsOut f("SEDZLJRST.OUT", kTitle);
  fields(f);
  f.commit();
}

void sedzlj_start_up(const StepCall&) {
  if (RESTARTINMODE == 0) return;
  restart::FieldsIn f;
  if (!f.open("sedzljrst.inp")) {
    log_warning("SEDZLJ: NO SEDZLJRST.INP: THE BED IS REBUILT FROM THE CORES, NOT RESTARTED", true);
    return;
  }
  console("READING RESTART FILE: SEDZLJRST.INP");
  f.expect_title(kTitle);
  fields(f);
  f.expect_end();
}

}  // namespace kova
