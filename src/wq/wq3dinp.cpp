// Start-up of the water-quality model: clocks of the kinetic step [day], the layer light
// depths, the constituent code table, the cleared load maps, the control file, the header of
// the time-series file, the start of the diurnal-oxygen and light outputs and, on a restart,
// the concentrations of the water-column restart. Runs once, after the hydrodynamic initial
// state and before the first snapshot records.
#include <string>

#include "common/common.hpp"
#include "input/card.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"
#include "wq/wq.hpp"
#include "wq/wq_reader.hpp"

namespace kova {

namespace {

constexpr const char* kCodes[21] = {"CHC", "CHD", "CHG", "ROC", "LOC", "DOC", "ROP",
                                    "LOP", "DOP", "P4D", "RON", "LON", "DON", "NHX",
                                    "NOX", "SUU", "SAA", "COD", "DOX", "TAM", "FCB"};

// One record: the literal, then the codes of the constituents written (switch exactly 1).
void write_series_header() {
  Fmt f("('C   I    J    K    TIME',7X,A3,21(8X,A3))");
  for (i32 n = 1; n <= NWQCONST; ++n)
    if (IWQACT(n) == 1) f << SHOWVARLBL(n);
  TextOut out;
  out.open_or_stop(out_path("WQWCTS.OUT"), FileMode::Create);
  out.write(f);
}

// Kinetics options 1 to 4 hold an algal group that is switched off as it is, but form the
// rates of the step whatever the switches say: its metabolism and predation would feed the
// organic pools, the nutrients and the oxygen, and its settling the bed, at every step out of a
// stock that never shrinks. A group switched off starts empty, wherever its start comes from
// (start_from: card C05's IWQICI). Option 0 reads the algae only into the decay of DOC.
void refuse_stocked_groups_off(i32 start_from, const std::string& restart_file) {
  if (IWQKINOPT == 0) return;
  static constexpr const char* kGroups[3] = {"CYANOBACTERIA BC", "DIATOMS BD", "GREEN ALGAE BG"};
  for (i32 n = 1; n <= 3; ++n) {
    if (IWQACT(n) == 1) continue;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        if (WQCONC(l, k, n) == 0.0f) continue;
        const std::string from = start_from == 2 ? "THE WATER-COLUMN RESTART " + restart_file +
                                                       " (IWQICI = 2, CARD C05)"
                                 : start_from == 1 ? "CARD C43 OR THE INITIAL-CONDITION FILE " +
                                                         upper(wq::bare_name(ICIFN))
                                                   : "CARD C43";
        fatal_stop("ALGAL GROUP " + std::to_string(n) + " (" + kGroups[n - 1] +
                   ") IS SWITCHED OFF (VALUE " + std::to_string(n) +
                   " OF THE SWITCH LINE OF CARD C02 IS 0) BUT STARTS AT" +
                   list_text(WQCONC(l, k, n)) + " G C/M3 IN CELL I = " + std::to_string(IL(l)) +
                   ", J = " + std::to_string(JL(l)) + ", LAYER " + std::to_string(k) + " (" + from +
                   "): THE KINETICS KEEP A GROUP THAT IS OFF AS IT IS, YET TAKE ITS METABOLISM, "
                   "PREDATION AND SETTLING INTO THE OTHER POOLS AND THE BED AT EVERY STEP, WHICH "
                   "MAKES CARBON, NITROGEN AND PHOSPHORUS. START THE GROUP AT 0 OR SWITCH IT ON" +
                   (start_from == 2 ? "\n ON CARD C02 OF WQ3DWC.INP AND IN FILE " + restart_file
                                    : std::string("\n ON CARDS C02 AND C43 OF WQ3DWC.INP")));
      }
  }
}

}  // namespace

void WQ3DINP() {
  remove_if_exists(out_path("WQ3D.OUT"));
  WQTIMEACC = 0.0;
  DTWQ = DT / 86400.0f;
  ITNWQ = 0;
  const f32 kinv = 1.0f / static_cast<f32>(KC);
  for (i32 k = 1; k <= KC; ++k) WQLAYPAR(k) = static_cast<f32>(KC - k) * kinv;

  // The code table follows the pre-scan's count: with 21 constituents entry 22 is macroalgae.
  for (i32 n = 1; n <= 21; ++n) SHOWVARLBL(n) = kCodes[n - 1];
  if (NWQCONST > 21) {
    SHOWVARLBL(22) = "CO2";
    SHOWVARLBL(23) = "MAC";
  } else {
    SHOWVARLBL(22) = "MAC";
  }

  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = 1; l <= LC; ++l) WQPSSERIDX(l, k) = 0;
    for (i32 l = 2; l <= LA; ++l) WQPSIDX(l, k) = 0;
  }
  for (i32 n = 1; n <= NWQCONST; ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) WQPSLOAD(l, k, n) = WQCONCB(l, k, n) = 0.0f;

  RWQC1();
  write_series_header();

  // The diurnal-oxygen file is written whenever its switch is on, so its start belongs to the
  // switch alone: a debug bit would otherwise decide whether an old file grows and whether
  // the first minimum sticks at 0.
  if (WQC4V6 > 0) {
    remove_if_exists(out_path("DIURNDO.OUT"));
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        WQWORK1(l, k) = 1.0e6f;
        WQWORK2(l, k) = -1.0e6f;
      }
  }
  if (WQC4V7 > 0) {
    remove_if_exists(out_path("LIGHT.OUT"));
    WQKINV = 0;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQSTATA(l, k) = WQSTATB(l, k) = 0.0f;
  }

  WQZERO();
  if (IWQBEN == 1) {
    SMINIT();
    SMRIN1();
    if (ISMICOPT == 2) {
      RSMRST();
      wq_require_bed_clock();
    }
  }
  if (IRPEM > 0) {
    INIT_RPEMVARS();
    RPEMINP();
  }
  if (IWQPSOPT != 0) RWQCSR();
  // A restarted run takes its concentrations here, before the first snapshot records, so that
  // the first record of every file holds the state the run starts from; so does a cold start
  // from the initial-condition file, and the first set of the diagenesis initial conditions
  // (the driver's first call would apply them, after the first records).
  const i32 start_from = IWQICI;  // the initial-condition reader clears it
  std::string restart_file;
  if (IWQICI == 2) restart_file = RWQRST();
  if (IWQICI == 1) RWQICI();
  refuse_stocked_groups_off(start_from, restart_file);
  if (IWQBEN == 1 && ISMICOPT == 1) RSMICI(SMICINEXT);
}

}  // namespace kova
