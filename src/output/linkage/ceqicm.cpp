// CEQICM: the CE-QUAL-ICM linkage writer, called by the averaging once before the first
// period end (the grid description, the resets of every per-period file, the log) and then
// at every averaging-period end (one period of inflows, internal flows, hydrodynamics,
// salinity and temperature and hydrology [m3/s, m3, days]). Serial, on the main thread.
#include "output/linkage/ceqicm.hpp"

#include "common/common.hpp"
#include "output/linkage/intflow.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr const char* kEndTime = "(/,' TIME IN DAYS AT END OF AVERAGING PERIOD = ',F12.6,/)";

void first_call() {
  TIMEICM = icm::time_stamp();
  // The control values and maps were read and checked at start-up; a writer called on its
  // own (no start-up) reads them now.
  if (ICMREAD == 0) ceqicm_read_control();
  const bool ascii = ISASCICM == 1;

  if (ISHYDICM > 0) linkage::write_flow_map(IDUMP, JDUMP);
  linkage::write_inflow_locations("INFLOWIJ.DAT");
  icm::write_geometry();
  // Every per-period file the run appends to starts empty, whatever the hydrology switch: a
  // file kept from an earlier run would carry its periods in front of this run's.
  linkage::reset_period_files(ISHYDICM, ascii);
  if (ISSTICM == 1) icm::reset_salinity_temperature();
  linkage::reset_file("kovaflw.inp");
  linkage::reset_file("kovarme.inp");
  if (ascii) {
    linkage::reset_file("KOVAFLW.ASC");
    linkage::reset_file("KOVARME.ASC");
  }

  TextOut log;
  log.open_or_stop(out_path("KOVAICM.LOG"), FileMode::Create);
  log.write(Fmt("(/,' TIME AT ICM INTERFACE INITIALIZATION = ',F12.4,/)") << TIMEICM);
  log.write(Fmt("(/,' NROW,NCOL,NLAYR = ',3I10,/)") << IC << JC << KC);
  log.write(Fmt("(/,' NO INTERNAL FLOWS, NINTFL (LINES) IN FLWMAP.INP = ',I10,/)") << NINTFL);
  log.write(Fmt("(/,' ROW, COLUMN INDICES OF DUMP CELL = ',2I10,/)") << IDUMP << JDUMP);
  log.write(Fmt("(/,' SIGMA LAYER FRACTIONAL THICKNESS: KICM, DZ, KKOVA',/)"));
  log.write(Fmt("(/,' HORIZONTAL CELL SURFACE AREAS, TOP LAYER : LICM, AREA',' LKOVA',/)"));
  log.write(Fmt("(/,' DEPTH INTEGRATED HORIZONTAL FLOW FACE AREAS: NF, AREA',' IDIR, LKOVA',/)"));
  log.write(Fmt("(/,' X DIRECTION CELL LENTHS, TOP LAYER: LICM, DX, LKOVA',/)"));
  log.write(Fmt("(/,' Y DIRECTION CELL LENTHS, TOP LAYER: LICM, DY, LKOVA',/)"));
  log.write(Fmt("(/,' INITIAL DEPTH AVERGE CELL VOLUMES: LICM, VOL, LKOVA',/)"));
  log.close();

  icm::mark_call();
  LINKFIRST = 0;
}

void period_end() {
  TIMEICM = icm::time_stamp();
  TPFACT = NAVGINT >= NSTEPSPERIOD ? 1.0f : 0.0f;
  const bool ascii = ISASCICM == 1;

  TextOut log;
  log.open_or_stop(out_path("KOVAICM.LOG"), FileMode::Append);
  log.write(Fmt(kEndTime) << TIMEICM);
  log.write(Fmt("(/,' DEPTH AVERGE CELL VOLUMES: LICM, VOL, LKOVA',/)"));
  log.write(Fmt("(/,' HORIZONTAL FLOWS: NF, FLOW, IDIR, LKOVA, KKOVA',/)"));
  log.write(Fmt("(/,' VERTICAL DIFFUSIVITY: ND, DIFF, LKOVA, KKOVA',/)"));
  log.write(Fmt("(/,' VERTICAL SIGMA FLOW: ND, FLOWZ, LKOVA, KKOVA',/)"));
  log.close();

  if (ISHYDICM > 0) {
    linkage::append_inflows(TIMEICM);
    linkage::append_internal_flows(TIMEICM, ascii, linkage::TimeLine::PeriodEnd);
  }
  icm::write_period_hydrodynamics();
  if (ISSTICM == 1) icm::write_salinity_temperature();
  if (ISHYDICM == 1) linkage::append_hydrology(TIMEICM, ascii);
  icm::mark_call();
}

}  // namespace

namespace icm {

f32 time_stamp() {
  if (DYNSTEP_FLAG == 0) return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
  return static_cast<f32>(TIME_SECONDS / 86400.0);
}

f32 period_seconds() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS - TICMLAST);
  return static_cast<f32>(N - NICMLAST) * DT;
}

void mark_call() {
  NICMLAST = N;
  TICMLAST = TIME_SECONDS;
}

}  // namespace icm

void CEQICM() {
  if (LINKFIRST != 0)
    first_call();
  else
    period_end();
}

}  // namespace kova
