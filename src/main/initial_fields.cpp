// The initial-field phase of start-up: after the restart has been read (or skipped on a cold
// start) the starting concentrations and open-boundary memory, the sediment bed, buoyancy,
// the layer, face and cell geometry, the area-volume table, the surface-elevation system,
// salinity smoothing, the water-quality start-up and the first snapshot records, in this
// order; then the two run logs held open since the start are released.
#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "main/main.hpp"
#include "output/output.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"

namespace kova {

void initial_fields() {
  INIT_CONCENTRATIONS();
  if (ISTRAN(GRP_SED) > 0 || ISTRAN(GRP_SND) > 0) BEDINIT();

  // The step counter starts at 0 on every start: on a restart too, whatever the file held.
  N = 0;
  CALBUOY(false);

  INIT_LARVAE_AND_DYE();
  LAYER_GEOMETRY();
  FACE_GEOMETRY();
  AVSEL_TABLE();
  SURFACE_SYSTEM();
  if (NSALTSMOOTH > 0) SALTSMTH();

  CONSERTA.fill(0.0f);
  CONSERTB.fill(0.0f);
  CONSERTC.fill(0.0f);

  if (ISTRAN(GRP_WQ) > 0) WQ3DINP();
  snapshot_startup();
  if (QV_WC_FLAG == 1 || QV_BED_FLAG > 0) QVXPOUT(1);

  // From here on every writer of the two logs appends to them and closes them again.
  kova_out().release();
  kovalog().release();
}

}  // namespace kova
