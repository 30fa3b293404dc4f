// Kinetics options 2 to 4, the end of a step: chlorophyll from the new algal carbon [mg/m3],
// the dissolved fractions and depositional fluxes, and the two diagnostic files, the daily
// range of dissolved oxygen (DIURNDO.OUT, g/m3) and the mean light extinction without and
// with chlorophyll (LIGHT.OUT, 1/m), each a block per period of kinetic steps.
#include <algorithm>
#include <cmath>

#include "common/files.hpp"
#include "common/format.hpp"
#include "common/textio.hpp"
#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova::ske2 {
namespace {

// The model time of a block header, in the time unit of the run.
f32 header_time() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TIMEUNITSEC;
}

// A block: the header, then per cell I, J, the first array of layers 1..KC and the second.
// A record longer than twelve values goes on in lines of twelve, indented 10 columns.
void write_block(const char* name, const char* value_form, const FArray<f32, 2>& a,
                 const FArray<f32, 2>& c) {
  TextOut f;
  if (!f.open(out_path(name), FileMode::Append)) return;
  f.write(Fmt("(I12,E10.4)") << N << header_time());
  const std::string form = std::string("(2I5,12") + value_form + ":/(10X,12" + value_form + "))";
  for (i32 l = 2; l <= LA; ++l) {
    Fmt r(form);
    r << IL(l) << JL(l);
    for (i32 k = 1; k <= KC; ++k) r << a(l, k);
    for (i32 k = 1; k <= KC; ++k) r << c(l, k);
    f.write(r);
  }
}

}  // namespace

void end_of_block(const CellBlock& b) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = b.first; l <= b.last; ++l)
      LIGHTEXT(l, k) = WQCONC(l, k, 1) * CCHLC + WQCONC(l, k, 2) * CCHLD + WQCONC(l, k, 3) * CCHLG;
  wq_dissolved_and_deposition(b);
}

void diagnostic_files() {
  if (WQC4V6 > 0) {
    const i32 p = (WQC4V6 * NSTEPSPERIOD) / 2;
    const i32 c = WQDIURNCNT + 1;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        WQWORK2(l, k) = std::max(WQWORK2(l, k), WQCONC(l, k, 19));
        WQWORK1(l, k) = std::min(WQWORK1(l, k), WQCONC(l, k, 19));
      }
    if (c == p) {
      WQDIURNCNT = 0;
      write_block("DIURNDO.OUT", "E7.2", WQWORK1, WQWORK2);
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          WQWORK1(l, k) = 1000000.0f;
          WQWORK2(l, k) = -1000000.0f;
        }
    } else {
      WQDIURNCNT = c;
    }
  }
  if (WQC4V7 > 0) {
    const i32 p = (WQC4V7 * NSTEPSPERIOD) / 2;
    WQKINV += 1;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        // Background and suspended-solids extinction of the cell's own zone in the layer.
        const f32 e1 = KETSS * WQLIGHT(l, k) + EXTBASE(WQZONEMAP(l, k));
        const f32 chl = LIGHTEXT(l, k);
        const f32 e2 = KECHL < 0.0f ? 0.054f * std::pow(chl, 0.6667f) + 0.0088f * chl : KECHL * chl;
        WQSTATA(l, k) += e1;
        WQSTATB(l, k) = (WQSTATB(l, k) + e1) + e2;
      }
    if (WQKINV == p) {
      WQKINV = 0;
      const f32 f = 1.0f / static_cast<f32>(p);
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          WQSTATA(l, k) *= f;
          WQSTATB(l, k) *= f;
        }
      write_block("LIGHT.OUT", "F12.4", WQSTATA, WQSTATB);
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) WQSTATA(l, k) = WQSTATB(l, k) = 0.0f;
    }
  }
}

}  // namespace kova::ske2
