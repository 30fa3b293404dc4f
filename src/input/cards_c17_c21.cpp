// Cards C17 to C21 of KOVA.INP: the harmonic forcing series of the elevation open
// boundaries (amplitude and phase per series and tidal constituent) and the boundary
// cells of the south, west, east and north sides. Each cell gets a cosine and a sine
// coefficient per constituent, in units of GRAV x elevation [m2/s2], that the boundary
// condition sums over the constituents at every step.
#include <cmath>
#include <string>

#include "input/card.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Phase angle of a phase given in seconds, like the periods [rad].
f32 phase_angle(f32 phase, int m) { return TWOPI * phase / TIDEPERIOD(m); }

enum class Line { Plain, EndA, EndB };

// One line of card C17: a number and a symbol (echoed only), the amplitude and phase.
// From the second forcing mode on, two lines per series and constituent: end A gives
// its cosine and sine coefficients, end B its own as differences from end A; the echo
// of each line adds the two it stores.
void c17_line(Card& card, int ns, int m, Line kind) {
  i32 number = 0;
  Text<10> symbol;
  CardRow r = card.row();
  r >> number >> symbol >> OBCHAMP(ns, m) >> OBCHPHASE(ns, m);
  if (kind != Line::Plain) {
    r.status();
    const f32 th = phase_angle(OBCHPHASE(ns, m), m);
    const f32 c = OBCHAMP(ns, m) * std::cos(th);
    const f32 s = OBCHAMP(ns, m) * std::sin(th);
    if (kind == Line::EndA) {
      OBCHCOSA(ns, m) = c;
      OBCHSINA(ns, m) = s;
      r.echo_also(OBCHCOSA(ns, m)).echo_also(OBCHSINA(ns, m));
    } else {
      OBCHCOSD(ns, m) = c - OBCHCOSA(ns, m);
      OBCHSIND(ns, m) = s - OBCHSINA(ns, m);
      r.echo_also(OBCHCOSD(ns, m)).echo_also(OBCHSIND(ns, m));
    }
  }
  r.done();
}

void read_c17(InputFile& in) {
  if (NOBCHSER <= 0) return;
  Card card(in, "17");
  card.rows_on(RowLines::One);
  if (NOBCFORC < 0) return;
  for (int ns = 1; ns <= NOBCHSER; ++ns) {
    for (int m = 1; m <= NTIDECON; ++m) {
      if (NOBCFORC == 0) {
        c17_line(card, ns, m, Line::Plain);
        continue;
      }
      c17_line(card, ns, m, Line::EndA);
      c17_line(card, ns, m, Line::EndB);
      // No line gives a third point: the quadratic form falls back to the linear one.
      OBCHCOSM(ns, m) = 0.0f;
      OBCHSINM(ns, m) = 0.0f;
    }
  }
}

enum class Form { None, Single, Linear, Quadratic };

void check_row(const Card& card, int n, i32 i, i32 j, i32 ns, i32 a, i32 b) {
  const std::string row = " IN ROW " + std::to_string(n);
  if (i < 1 || i > IC || j < 1 || j > JC)
    card.stop_at(1, "GRID POSITION (" + std::to_string(i) + "," + std::to_string(j) +
                        ") LIES OUTSIDE THE GRID 1.." + std::to_string(IC) + " x 1.." +
                        std::to_string(JC) + row);
  if (ns < 0 || ns > NOBCHSER)
    card.stop_at(4, "HARMONIC SERIES NUMBER " + std::to_string(ns) + " LIES OUTSIDE 0.." +
                        std::to_string(NOBCHSER) + " (NOBCHSER, CARD C16 VALUE 5)" + row);
  // 0 is the empty series; above, one of the series of PSER.INP that card C16 counts.
  for (i32 s : {a, b})
    if (s < 0 || s > NELEVSER)
      card.stop_at(s == a ? 5 : 6, "ELEVATION SERIES NUMBER " + std::to_string(s) +
                                       " LIES OUTSIDE 0.." + std::to_string(NELEVSER) + row);
}

void read_side(InputFile& in, const ElevationSide& s, Form form) {
  if (s.count <= 0) return;
  Card card(in, s.card + 1);  // the card name without its leading C
  card.rows_on(RowLines::One);
  if (form == Form::None) return;
  CellRows cells(card, std::string(s.name) + " ELEVATION OPEN-BOUNDARY CELLS");
  for (int n = 1; n <= s.count; ++n) {
    i32 ns = 0;
    CardRow r = card.row();
    r >> s.gi(n) >> s.gj(n) >> s.radiation(n) >> ns >> s.series_a(n);
    if (form != Form::Single) r >> s.series_b(n) >> s.weight(n);
    r.done();
    check_row(card, n, s.gi(n), s.gj(n), ns, s.series_a(n), s.series_b(n));
    cells.add(n, s.gi(n), s.gj(n), 1);
    // A cell without a harmonic series keeps zero coefficients.
    if (ns == 0) continue;
    const f32 t = s.weight(n);
    for (int m = 1; m <= NTIDECON; ++m) {
      if (form == Form::Single) {
        const f32 th = phase_angle(OBCHPHASE(ns, m), m);
        s.cosine(n, m) = GRAV * OBCHAMP(ns, m) * std::cos(th);
        s.sine(n, m) = GRAV * OBCHAMP(ns, m) * std::sin(th);
        continue;
      }
      // Weights of end B and of the third point at Tm; with Tm at 0 or 1 (no third
      // point) the form is the linear one.
      f32 wd = t, we = t * t;
      if (form == Form::Quadratic) {
        const f32 tm = OBCHTMID(ns, m);
        const f32 q = (1.0f - tm) * tm;
        if (q != 0.0f) {
          wd = t * tm * (t - tm) / q;
          we = (1.0f - t) * t / q;
        }
      }
      s.cosine(n, m) = OBCHCOSA(ns, m) + wd * OBCHCOSD(ns, m) + we * OBCHCOSM(ns, m);
      s.sine(n, m) = OBCHSINA(ns, m) + wd * OBCHSIND(ns, m) + we * OBCHSINM(ns, m);
      s.cosine(n, m) = GRAV * s.cosine(n, m);
      s.sine(n, m) = GRAV * s.sine(n, m);
    }
  }
}

// The row form of a side by the forcing mode: the north side knows no quadratic form
// and takes the linear one for every positive mode.
Form side_form(bool north) {
  if (NOBCFORC == 0) return Form::Single;
  if (north) return NOBCFORC > 0 ? Form::Linear : Form::None;
  if (NOBCFORC == 1) return Form::Linear;
  if (NOBCFORC == 2) return Form::Quadratic;
  return Form::None;
}

}  // namespace

void read_cards_c17_c21(InputFile& in) {
  read_c17(in);
  // The north side knows no quadratic form.
  for (const ElevationSide& side : elevation_sides())
    read_side(in, side, side_form(side.side == Side::kNorth));
}

}  // namespace kova
