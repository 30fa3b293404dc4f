// The multi-class bed in the restart: at every restart write SEDZLJRST.OUT holds the layers
// of every cell as the step left them (masses, densities, class fractions, critical stresses
// and erosion tables of the layers, which layers hold sediment, the parent layer), the
// bed-load layer and what the erosion step leaves for the next bed-load call, the stresses
// and wave values of the last step, the mass made by clipping, and the clock of the
// prescribed wave records. A restarted run reads sedzljrst.inp at the start of its loop in
// place of the bed built from the cores (the cores are still read for their tables); without
// that file the bed is the one built from the cores, and the run says so.
#include "grid/restart_fields.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr const char* kTitle = "SEDZLJ RESTART: MULTI-CLASS BED STATE";

// Every field of the file, in its order, for the writer and the reader alike.
template <class File>
void fields(File& f) {
  f.array("ZLJBEDA", ZLJBEDA);
  f.array("ZLJBEDDEN", ZLJBEDDEN);
  f.array("ZLJBEDB", ZLJBEDB);
  f.array("ZLJFRAC", ZLJFRAC);
  f.array("ZLJBEDMASS0", ZLJBEDMASS0);
  f.array("ZLJTAUCRL", ZLJTAUCRL);
  f.array("ZLJERATE", ZLJERATE);
  f.array("ZLJTOPL", ZLJTOPL);
  f.array("ZLJCELLA", ZLJCELLA);
  f.array("ZLJCELLB", ZLJCELLB);
  f.array("ZLJCELLC", ZLJCELLC);
  f.array("ZLJTAU", ZLJTAU);
  f.array("ZLJCLSE", ZLJCLSE);
  f.array("ZLJBLFLUX", ZLJBLFLUX);
  f.array("ZLJCLSA", ZLJCLSA);
  f.array("ZLJCLSB", ZLJCLSB);
  f.array("ZLJCLSC", ZLJCLSC);
  f.array("ZLJCLSD", ZLJCLSD);
  f.array("ZLJHBLOLD", ZLJHBLOLD);
  f.array("ZLJBLNET", ZLJBLNET);
  f.array("ZLJEBLSUM", ZLJEBLSUM);
  f.array("ZLJBLON", ZLJBLON);
  f.array("ZLJFSUS", ZLJFSUS);
  f.array("ZLJTSTAGE", ZLJTSTAGE);
  f.array("ZLJUSWS", ZLJUSWS);
  f.array("ZLJUBL", ZLJUBL);
  f.array("ZLJUBW", ZLJUBW);
  f.array("ZLJWFREQ", ZLJWFREQ);
  f.array("ZLJWANG", ZLJWANG);
  f.array("ZLJHWAV", ZLJHWAV);
  f.array("ZLJKS", ZLJKS);
  f.array("ZLJFW", ZLJFW);
  f.array("ZLJCD", ZLJCD);
  f.array("ZLJSLOPEF", ZLJSLOPEF);
  f.array("ZLJBLFACX", ZLJBLFACX);
  f.array("ZLJBLFACY", ZLJBLFACY);
  f.array("ZLJBLDEVX", ZLJBLDEVX);
  f.array("ZLJBLDEVY", ZLJBLDEVY);
  f.array("ZLJMASSADJ", ZLJMASSADJ);
  f.array("ZLJDTHICK", ZLJDTHICK);
  f.field("ZLJWREC", &ZLJWREC, 1);
  f.field("ZLJWELAPSED", &ZLJWELAPSED, 1);
  // The default bed as the model's step left it: its top layer, the base and thickness of the
  // bed (the bed change measures from them), and the bed fluxes of the last step, which the
  // next step adds to or the toxics read. A restart would form them anew from the rounded
  // snapshot.
  f.array("KBT", KBT);
  f.array("HBEDT", HBEDT);
  f.array("ZBEDB", ZBEDB);
  f.array("PORBED", PORBED);
  f.array("BDENBED", BDENBED);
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
