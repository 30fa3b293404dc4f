// Cards C14 to C16 of KOVA.INP: the counts and switches of the external forcing (tidal
// constituents, wind and atmospheric series, groundwater, channels, waves), the wave
// parameters, the names and periods of the tidal constituents, and the open-boundary
// counts and forcing mode that the boundary cards after them follow.
#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

void card_c14(InputFile& in) {
  Card card(in, "14");
  CardRow r = card.row();
  // Value 9 is the momentum option: value 7 is a placeholder, value 8 the groundwater
  // override.
  r >> NTIDECON >> NWINDSER >> NATMSER >> GWOPTION >> CHANOPTION >> ISWAVE;
  r.skip_int();
  r >> C14OPT7 >> MOMOPT8 >> NONHYDOPT;
  r.echo();
  WAVEFLAG = 0;
  WAVESXYOPT = 0;
  r.check();
  // The constituent tables hold NTIDECONDIM entries.
  card.check_count("NTIDECON", NTIDECON, HARMNAME.ubound(1));
  if (C14OPT7 > 0) GWOPTION = 3;
}

// The wave cards are read without an echo.
void cards_c14a_c14b(InputFile& in) {
  // The single-precision constant, widened: the default holds when C14A is not read.
  WAVEC14A1 = static_cast<f64>(2.5E-5f);
  if (ISWAVE <= 0) return;
  {
    Card card(in, "14A");
    CardRow r = card.row();
    r >> WAVEC14A1 >> C14AV2;
    r.check();
    // Value 1 is also the grain size of bed layers without sand, whose critical Shields
    // parameter the sand step divides by it.
    if (ISTRAN(GRP_SND) >= 1 && !(WAVEC14A1 > 0.0))
      card.stop_at(1, "VALUE 1 (BOTTOM ROUGHNESS, THE GRAIN SIZE OF SAND-FREE BED LAYERS) =" +
                          list_text(static_cast<f32>(WAVEC14A1)) +
                          " MUST BE POSITIVE WITH SAND TRANSPORTED");
  }
  if (ISWAVE != 4) return;
  Card card(in, "14B");
  CardRow r = card.row();
  r >> WAVEV1 >> WAVEV2 >> WAVEC14B3 >> WAVEC14B4 >> WAVEC14B5 >> WAVESXYOPT;
  r.check();
}

void card_c15(InputFile& in) {
  if (NTIDECON <= 0) return;
  Card card(in, "15");
  card.rows_on(RowLines::One);
  for (int m = 1; m <= NTIDECON; ++m) {
    CardRow r = card.row();
    r >> HARMNAME(m) >> TIDEPERIOD(m);
    r.done();
    // The boundary phases and the harmonic analysis divide by the period.
    if (!(TIDEPERIOD(m) > 0.0f))
      card.stop_at(2, "TIDAL PERIOD OF ROW " + std::to_string(m) + " (" + HARMNAME(m).str() +
                          ") IS NOT POSITIVE:" + list_text(TIDEPERIOD(m)));
  }
}

void card_c16(InputFile& in) {
  Card card(in, "16");
  CardRow r = card.row();
  r >> NOBCS >> NOBCW >> NOBCE >> NOBCN >> NOBCHSER >> NOBCFORC >> NELEVSER >> PSERFAC;
  r.done();
  // The boundary tables were sized by the pre-scan of this card.
  card.check_count("NOBCS", NOBCS, IELBS.ubound(1));
  card.check_count("NOBCW", NOBCW, IELBW.ubound(1));
  card.check_count("NOBCE", NOBCE, IELBE.ubound(1));
  card.check_count("NOBCN", NOBCN, IELBN.ubound(1));
  card.check_count("NOBCHSER", NOBCHSER, OBCHAMP.ubound(1));
  card.check_count("NELEVSER", NELEVSER, NELEVSERDIM);
}

}  // namespace

void read_cards_c14_c16(InputFile& in) {
  card_c14(in);
  cards_c14a_c14b(in);
  card_c15(in);
  card_c16(in);
}

}  // namespace kova
