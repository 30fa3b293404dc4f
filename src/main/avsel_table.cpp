// Start-up of the wetting-and-drying and groundwater options: seepage per class turned into
// seepage per cell [m3/s], the hypsometric table of the model area (for rising elevation [m]
// the wetted plan area [m2] and the water volume below it [m3]) with AVSEL.OUT and the
// water-surface elevation that holds the initial volume, and the starting groundwater
// elevations [m] with GWELV.OUT. Runs once in start-up after the face and cell geometry.
#include <algorithm>
#include <string>

#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The taking-part cells (CELLSWITCH not 0) in increasing bed elevation into LBELVSORT(1..),
// equal elevations in increasing L. A stable sort of the cells taken in increasing L gives
// exactly that order in n log n steps, with no bound on the elevations. SCRL5 ends as the
// marks of a finished selection: 1 at every cell.
i32 sort_by_bed() {
  i32 n = 0;
  for (i32 l = 2; l <= LA; ++l) {
    LBELVSORT(l) = 0;
    SCRL5(l) = CELLSWITCH(l) == 0.0f ? 1.0f : 0.0f;
  }
  SCRL5(1) = 1.0f;
  SCRL5(LC) = 1.0f;
  for (i32 l = 2; l <= LA; ++l)
    if (CELLSWITCH(l) != 0.0f) LBELVSORT(++n) = l;
  if (n > 0)
    std::stable_sort(LBELVSORT.ptr(1), LBELVSORT.ptr(1) + n,
                     [](i32 a, i32 b) { return BELV(a) < BELV(b); });
  for (i32 k = 1; k <= n; ++k) SCRL5(LBELVSORT(k)) = 1.0f;
  return n;
}

// A row of the table. 1X,E11.5 keeps the columns of 2X,E10.5 and leaves room for the sign
// of an elevation below 0.
void write_row(TextOut& f, i32 n) {
  f.write(Fmt("(1X,I3,1X,E11.5,2X,F12.4,2X,F12.4)")
          << n << HDMTAUX1(n) << HDMTAUX2(n) << CELLAUX1(n));
}

void area_volume_table() {
  remove_if_exists(out_path("ZVOLBAL.OUT"));
  TextOut f;
  f.open_or_stop(out_path("AVSEL.OUT"), FileMode::Create);

  const i32 nact = sort_by_bed();
  HDMTFLAG2 = nact;
  f.line(std::string("   M    BELSURF     ASURFEL     ") + "   VOLSEL");
  f.line("");
  if (nact < 1) {
    log_warning(
        "AVSEL.OUT: NO WATER CELL TAKES PART IN THE AREA-VOLUME TABLE (EVERY ONE IS AN "
        "OPEN-BOUNDARY CELL): THE TABLE HAS NO ROWS AND THE INITIAL ELEVATION IS NOT SET");
  } else {
    const i32 l1 = LBELVSORT(1);
    HDMTAUX1(1) = BELV(l1);
    HDMTAUX2(1) = CELLAREA(l1);
    CELLAUX1(1) = 0.0f;
    write_row(f, 1);
    for (i32 n = 2; n <= nact; ++n) {
      const i32 l = LBELVSORT(n);
      HDMTAUX1(n) = BELV(l);
      HDMTAUX2(n) = HDMTAUX2(n - 1) + CELLAREA(l);
      CELLAUX1(n) =
          CELLAUX1(n - 1) + (BELV(l) - HDMTAUX1(n - 1)) * 0.5f * (HDMTAUX2(n) + HDMTAUX2(n - 1));
      write_row(f, n);
    }
    // The top row lies 10 m above the highest bed, with the area of the whole model.
    const i32 top = nact + 1;
    HDMTAUX1(top) = BELV(LBELVSORT(nact)) + 10.0f;
    HDMTAUX2(top) = HDMTAUX2(top - 1);
    CELLAUX1(top) = CELLAUX1(top - 1) + (HDMTAUX1(top) - HDMTAUX1(top - 1)) * 0.5f *
                                            (HDMTAUX2(top) + HDMTAUX2(top - 1));
    write_row(f, top);
  }

  f32 volume = 0.0f;
  f32 wet = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    if (CELLSWITCH(l) == 0.0f) continue;
    const f32 v = CELLAREA(l) * HP(l);
    volume += v;
    if (HP(l) > HDRYMIN) wet += v;
  }
  PUVFACA4 = volume;
  // The row whose volume range holds the initial volume; a volume above the top row
  // leaves the elevation and area as they were.
  for (i32 n = 1; n <= nact; ++n) {
    if (!(CELLAUX1(n) <= volume && volume < CELLAUX1(n + 1))) continue;
    const f32 span = CELLAUX1(n + 1) - CELLAUX1(n);
    const f32 a = (CELLAUX1(n + 1) - volume) / span;
    const f32 b = (volume - CELLAUX1(n)) / span;
    HDMTPAR54 = a * HDMTAUX1(n) + b * HDMTAUX1(n + 1);
    STEPPAR2 = a * HDMTAUX2(n) + b * HDMTAUX2(n + 1);
  }
  PUVFAC44 = PUVFACA4;
  f.line("");
  f.line("");
  f.write(Fmt("(1X,E11.5,3(2X,F12.4))") << HDMTPAR54 << STEPPAR2 << PUVFACA4 << wet);
  f.close();
}

// A wet cell's groundwater stands at its bed; a dry one at the bottom of its groundwater
// layer, or at the initial water-surface elevation when that lies above, but not above the
// bed.
void groundwater_start() {
  for (i32 l = 2; l <= LA; ++l) {
    f32 e;
    if (HP(l) > HDRYMIN)
      e = BELV(l);
    else if (HDMTPAR54 > HPINIT(l))
      e = std::min(HDMTPAR54, BELV(l));
    else
      e = HPINIT(l);
    PSURFAUX(l) = e;
    PSURFAUX2(l) = e;
    PSURFAUX3(l) = e;
  }
  TextOut f;
  f.open_or_stop(out_path("GWELV.OUT"), FileMode::Create);
  f.line(std::string("   I   J    BELELV      BELAGW     ") + "   AGWELV");
  for (int k = 0; k < 3; ++k) f.line("");
  for (i32 l = 2; l <= LA; ++l)
    f.write(Fmt("(1X,I5,I5,1X,E11.5,1X,E11.5,1X,E11.5)")
            << IL(l) << JL(l) << BELV(l) << HPINIT(l) << PSURFAUX(l));
  f.close();
}

}  // namespace

void AVSEL_TABLE() {
  if (GWOPTION == 3)
    for (i32 l = 2; l <= LA; ++l) SEEPCLASS(l) = SEEPCLASS(l) * CELLAREA(l);
  if (WETDRY >= 1 && WETDRY <= 98) area_volume_table();
  if (GWEXCHOPT > 0 && RESTARTINMODE == 0) groundwater_start();
}

}  // namespace kova
