// Diagnostic files of the time loops: ZVOLBAL.OUT, the water level [m] and wetted area [m2]
// that the area-volume table gives for the running water volume [m3], one record per call;
// CFLMAX.OUT, the largest four Courant numbers [-] of every cell and layer over the run; and
// DRYLOSS.OUT, the water volume [m3] that drying removed from every cell.
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Opens the file afresh: whatever an earlier run left there is gone.
void fresh(TextOut& out, std::string_view name) {
  const std::string path = out_path(name);
  remove_if_exists(path);
  out.open_or_stop(path, FileMode::Create);
}

// The layer values of cell l on lines of at most twelve, the first line after the grid
// position or, for the other records, after ten blanks.
void layer_record(TextOut& out, const FArray<f32, 2>& a, i32 l, bool first) {
  Fmt f(first ? "(2I5,12F8.3,:/(10X,12F8.3))" : "(10X,12F8.3)");
  if (first) f << IL(l) << JL(l);
  for (i32 k = 1; k <= KC; ++k) f << a(l, k);
  out.write(f);
}

}  // namespace

void write_zvolbal_record() {
  // Level and area of the volume, by linear interpolation in the rising table; a volume
  // outside the table keeps the values of the last record.
  for (i32 i = 1; i <= HDMTFLAG2; ++i) {
    const f32 v0 = CELLAUX1(i);
    const f32 v1 = CELLAUX1(i + 1);
    if (v0 <= PUVFACA4 && PUVFACA4 < v1) {
      const f32 d = v1 - v0;
      const f32 a = (PUVFACA4 - v0) / d;
      const f32 b = (v1 - PUVFACA4) / d;
      HDMTPAR54 = HDMTAUX1(i) * b + HDMTAUX1(i + 1) * a;
      STEPPAR2 = HDMTAUX2(i) * b + HDMTAUX2(i + 1) * a;
    }
  }
  f32 t;
  if (DYNSTEP_FLAG != 0)
    t = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TSERTIMEUNIT));
  else
    t = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TSERTIMEUNIT;
  TextOut out;
  out.open_or_stop(out_path("ZVOLBAL.OUT"), FileMode::Append);
  out.write(Fmt("(2X,F10.4,2X,F10.5,3(2X,E12.4))")
            << t << HDMTPAR54 << STEPPAR2 << PUVFACA4 << PUVFAC44);
  out.close();
}

void write_cflmax() {
  TextOut out;
  fresh(out, "CFLMAX.OUT");
  for (i32 l = 2; l <= LA; ++l) {
    layer_record(out, UVWORK3, l, true);
    layer_record(out, UVWORK2, l, false);
    layer_record(out, UVWORK1, l, false);
    layer_record(out, UVWORK4, l, false);
  }
  out.close();
}

void write_dryloss() {
  TextOut out;
  fresh(out, "DRYLOSS.OUT");
  for (i32 l = 2; l <= LA; ++l) out.write(Fmt("(2I5,E13.5)") << IL(l) << JL(l) << DRYLOSSVOL(l));
  out.close();
}

}  // namespace kova
