// Morphology update at the end of the sediment step: the bed surface BELV [m] follows the new
// bed thickness and the depth HP [m] gains what the bed lost (and, with the groundwater series,
// the step's groundwater), in double precision with the remainders of the bed and of the depth;
// the concentrations are scaled by old over new depth, each with its remainder, so that each
// water column keeps its mass. A depth driven below zero becomes a small dry depth or, in a cell
// that was deep, stops the run after the crash restart.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/blocks.hpp"
#include "common/exact_store.hpp"
#include "common/fatal.hpp"
#include "common/files.hpp"
#include "common/format.hpp"
#include "common/textio.hpp"
#include "grid/grid.hpp"
#include "sediment/bed_thickness.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"
#include "transport/water_column.hpp"

namespace kova {

namespace {

constexpr i32 kLogTolerance = 1;  // the "WITHIN TOLERANCE" line
constexpr i32 kLogStop = 2;       // the two lines of a cell that stops the run

// Bed surface, depth and the negative-depth check of one block. The log lines are only marked
// here (MORPHLOG) and written after the pass in cell order: threads never share the log file.
void morphology_block(const CellBlock& b) {
  const f32 dt = DTSTEP;
  rescale_to_step_depth(b.first, b.last);
  for (i32 l = b.first; l <= b.last; ++l) {
    SCRL2(l) = HBEDT(l);
    BELVINIT(l) = BELV(l);
    HPMORPH(l) = HP(l);
    H1P(l) = HP(l);
    H1PREM(l) = HPREM(l);
    P1(l) = P(l);
  }
  // The bed's thickness before and after the step with the layers' remainders, and the depth
  // given the change with its remainder: a step's change is often far below the spacing of a
  // thick bed's or a deep cell's single-precision value, and would be lost.
  for (i32 l = b.first; l <= b.last; ++l) {
    const f64 before = store_total(HBEDT(l), HBEDTREM(l));
    const f64 after = bed_thickness(l);
    store_set_signed(HBEDT(l), HBEDTREM(l), after);
    const f64 loss = before - after;
    DELHBEDT(l) = loss == 0.0 ? 0.0f : f32(loss);
    BELV(l) = f32(f64(ZBEDB(l)) + after);
    f64 gain = loss;
    if (GWOPTION == 2) {
      gain += f64(dt * BEDQVS(l) * CELLAREAINV(l));
      P(l) = P(l) + GRAV * dt * BEDQVS(l) * CELLAREAINV(l);
    }
    store_set_signed(HP(l), HPREM(l), depth_total(l) + gain);
  }
  for (i32 l = b.first; l <= b.last; ++l) SEDMORPHA(l) = DTSTEPINV * CELLAREA(l) * (HP(l) - H1P(l));

  // A depth of exactly 0 is as unusable as a negative one. Cells that were nearly dry become a
  // small dry depth (0.9 HDRYMIN); their 1 / HP follows that depth.
  for (i32 l = b.first; l <= b.last; ++l) {
    MORPHLOG(l) = 0;
    if (HP(l) <= 0.0f) {
      const f32 old = std::fabs(H1P(l));
      if (old > HWETMIN) MORPHLOG(l) |= kLogTolerance;
      // With a dry depth of 0 (HDRYMIN 0) the cell would keep no water at all and every
      // concentration would be divided by 0: such a cell stops the run like a deep one.
      if (old >= SEDPAR1 || !(HDRYMIN > 0.0f)) {
        MORPHLOG(l) |= kLogStop;
      } else {
        HP(l) = 0.9f * HDRYMIN;
        HPREM(l) = 0.0;
      }
    }
    if (HP(l) != 0.0f) HPAUX(l) = 1.0f / HP(l);
  }
}

// The log lines of cell l as the check marked them.
void morph_lines(std::string& out, i32 l) {
  const i32 kt = KBT(l);
  if (MORPHLOG(l) & kLogTolerance)
    out += (Fmt("(A,1X,E10.5,2I5,5E12.5)")
            << "WITHIN TOLERANCE MORPH CHANGE NEG DEPTH" << TIMEDAY << IL(l) << JL(l)
            << HBED1(l, kt) << HBED(l, kt) << BELVINIT(l) << BELV(l) << DTSTEP)
               .str();
  if (MORPHLOG(l) & kLogStop) out += morph_stop_lines(l);
}

void write_dryloss_morph() {
  const std::string path = out_path("DRYLOSS.OUT");
  remove_if_exists(path);
  TextOut out;
  out.open_or_stop(path, FileMode::Create);
  for (i32 l = 2; l <= LA; ++l)
    if (DRYLOSSVOL(l) > 0.0f)
      out.write(Fmt("(2I6,3F14.6)")
                << IL(l) << JL(l) << DRYLOSSVOL(l) << DRYLOSSVOL(l) / CELLAREA(l) << DRYLOSS(l));
  out.close();
}

}  // namespace

std::string morph_stop_lines(i32 l) {
  const i32 kt = KBT(l);
  std::string s = (Fmt("(A,1X,2I5,8E12.5)") << "NEG DEPTH DUE TO MORPH CHANGE" << IL(l) << JL(l)
                                            << HBED1(l, kt) << HBED(l, kt) << BELVINIT(l) << BELV(l)
                                            << DTSTEP << BANKFLUXB(l) << BANKFLUXA(l) << HBEDT(l))
                      .str();
  // More than twelve layers continue on lines of twelve under the first thickness.
  Fmt layers("(30X,2I5,12E12.5,:/(40X,12E12.5))");
  layers << l << kt;
  for (i32 k = 1; k <= kt; ++k) layers << HBED(l, k);
  return s + layers.str();
}

void morph_depth_stop(const std::string& lines, i32 ncells, bool dryloss, i32 first) {
  kovalog().text(lines);
  RESTOUT(1);
  if (dryloss) write_dryloss_morph();
  const auto m = [](f32 v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.4g", static_cast<double>(v));
    return std::string(s);
  };
  const i32 l = first;
  fatal_stop(
      "NEG DEPTH DUE TO MORPH CHANGE\nCELLS WITH A NEGATIVE DEPTH: " + std::to_string(ncells) +
      "\n THE FIRST, CELL I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) +
      " (L = " + std::to_string(l) + "), AT STEP " + std::to_string(N) + ": ITS BED ROSE BY " +
      m(BELV(l) - BELVINIT(l)) + " M IN THE STEP, FROM " + m(BELVINIT(l)) + " TO " + m(BELV(l)) +
      " M, ABOVE THE WATER SURFACE AT " + m(BELVINIT(l) + H1P(l)) + " M (DEPTH " + m(HP(l)) +
      " M): MORE SEDIMENT SETTLED OUT OF ITS WATER THAN ITS DEPTH CAN HOLD (THE "
      "CONCENTRATIONS OF SEDW.INP OR SNDW.INP, OF A CONCENTRATION SERIES OR OF AN OPEN "
      "BOUNDARY), OR THE STEP (CARD C7) IS TOO LONG FOR THE BED'S CHANGE");
}

void sediment_morphology() {
  blocks_parallel(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) { morphology_block(b); });

  // The flag, the count and the lines of the check in cell order, formed by this thread alone
  // after the pass.
  i32 stops = 0;
  std::string lines;
  for (i32 l = 2; l <= LA; ++l) {
    if (MORPHLOG(l) == 0) continue;
    if (MORPHLOG(l) & kLogStop) ++stops;
    morph_lines(lines, l);
  }
  MORPHCELLS = stops;
  MORPHFLAG = stops > 0 ? 1 : 0;
  if (MORPHFLAG == 1) {
    i32 first = 2;
    while (first < LA && (MORPHLOG(first) & kLogStop) == 0) ++first;
    morph_depth_stop(lines, MORPHCELLS, DRYLOSSOPT < 0 && IDEBUG, first);
  }
  if (!lines.empty()) kovalog().text(lines);

  blocks_parallel(NDOMAIN, DOMAINSIZE, LA,
                  [](const CellBlock& b) { rescale_by_depth(b.first, b.last); });
}

}  // namespace kova
