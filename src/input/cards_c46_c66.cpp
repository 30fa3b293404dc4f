// Cards C46 to C66 of KOVA.INP: buoyancy and reference temperature, ice cover (whose
// arrays are created here when it is on), and the concentration open-boundary cells of
// the four sides: grid position, recovery steps, series per constituent, and the
// constant bottom and surface values per constituent.
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// What differs between the four sides: card ids, count and arrays.
struct ConcBoundarySide {
  const char* name;    // "SOUTH" ...
  const char* ids[5];  // cell rows, bottom water and toxics, bottom classes, surface, surface
  i32 count;
  FArray<i32, 1>& icell;  // I index
  FArray<i32, 1>& jcell;  // J index
  FArray<i32, 1>& ntsr;   // recovery steps
  FArray<i32, 2>& cser;   // (cell, constituent) series number
  FArray<f32, 3>& con;    // (cell, level, constituent) constant value
};

// The series numbers of row m of a cell card (values 4 to 10) name series of their group
// that exist, for every group the run transports: the transport step adds the series of
// each inflow cell to its boundary value.
void check_series_numbers(const Card& card, i32 m, const FArray<i32, 2>& cser, i32 tox, i32 sed,
                          i32 snd) {
  static constexpr const char* kNames[] = {
      "SALINITY",          "TEMPERATURE",          "DYE", "SHELLFISH-LARVAE", "TOXIC",
      "COHESIVE SEDIMENT", "NON-COHESIVE SEDIMENT"};
  // Group, the row's value, the constituent whose series count applies, the class count.
  const struct {
    i32 group;
    i32 ns;
    i32 nc;
    i32 classes;
  } values[] = {{GRP_SAL, cser(m, 1), 1, 1},
                {GRP_TEM, cser(m, 2), 2, 1},
                {GRP_DYE, cser(m, 3), 3, 1},
                {GRP_SFL, cser(m, 4), 4, 1},
                {GRP_TOX, tox, 5, NTOX},
                {GRP_SED, sed, 5 + NTOX, NSED},
                {GRP_SND, snd, 5 + NTOX + NSED, NSND}};
  for (const auto& v : values) {
    if (ISTRAN(v.group) <= 0 || v.classes <= 0) continue;
    card.check_series_number(m, kNames[v.group - GRP_SAL], v.ns, CSERCOUNT(v.nc),
                             concentration_series_file(v.group));
  }
}

void read_side(InputFile& in, const ConcBoundarySide& s) {
  const i32 nclass = NSED + NSND;
  {
    Card card(in, s.ids[0]);
    card.rows_on(RowLines::One);
    CellRows cells(card, std::string(s.name) + " CONCENTRATION OPEN-BOUNDARY CELLS");
    for (i32 m = 1; m <= s.count; ++m) {
      i32 tox = 0, sed = 0, snd = 0;
      CardRow r = card.row();
      r >> s.icell(m) >> s.jcell(m) >> s.ntsr(m);
      for (i32 n = 1; n <= 4; ++n) r >> s.cser(m, n);
      r >> tox >> sed >> snd;
      r.done();
      // Each row keeps its own memory of the cell's last outflow.
      cells.add(m, s.icell(m), s.jcell(m), 1);
      check_series_numbers(card, m, s.cser, tox, sed, snd);
      // One series number stands for every class of its group.
      for (i32 k = 1; k <= NTOX; ++k) s.cser(m, TOXCONIDX(k)) = tox;
      for (i32 k = 1; k <= NSED; ++k) s.cser(m, SEDCONIDX(k)) = sed;
      for (i32 k = 1; k <= NSND; ++k) s.cser(m, SNDCONIDX(k)) = snd;
    }
  }
  // Bottom (level 1) then surface (level 2); each first the water constituents and the
  // toxics, then the sediment classes (a row of no values when there are none).
  for (int c = 1; c <= 4; ++c) {
    const i32 level = c <= 2 ? 1 : 2;
    const bool classes = c == 2 || c == 4;
    const i32 first = classes ? 5 + NTOX : 1;
    const i32 last = classes ? 4 + NTOX + nclass : 4 + NTOX;
    Card card(in, s.ids[c]);
    card.rows_on(RowLines::Whole);
    card.check_count("4 + NTOX + NSED + NSND", 4 + NTOX + nclass, NCONDIM);
    for (i32 m = 1; m <= s.count; ++m) {
      CardRow r = card.row();
      for (i32 n = first; n <= last; ++n) r >> s.con(m, level, n);
      r.done();
    }
  }
}

// The ice-cover arrays exist only with ice cover on; the ice-cover file reader fills them.
// They are created in this order with the dimensions of their registry lines (LCDIM, the
// series count ICEMAPOPT and the longest series TSERPAR264; a negative count gives an
// empty extent).
void allocate_ice_arrays() {
  static constexpr const char* kIceArrays[] = {
      "ICECELL", "ICETHK",  "ICEWGT",  "ICESERC",  "ICESERH", "ICESERT", "ICETCONV",
      "ICETADD", "ICECURC", "ICECURH", "ICECELLI", "ICEPTR",  "ICENPTS"};
  for (const char* name : kIceArrays) state::find_array(name)->allocate();
}

}  // namespace

void read_cards_c46_c66(InputFile& in) {
  {
    Card card(in, "46");
    CardRow r = card.row();
    r >> BUOYSCALE >> REFTEM >> C46PAR3 >> C46V4 >> C46V5 >> C46PAR6 >> NCBS >> NCBW >> NCBE >>
        NCBN;
    r.done();
    // 2.0 is a code for the buoyancy linear in salinity, with a scale of 1.
    if (BUOYSCALE == 2.0f) {
      BUOYSCALE = 1.0f;
      BUOYLINEAR = 1;
    } else {
      BUOYLINEAR = 0;
    }
    // A negative reference temperature also asks for the initial temperature file.
    if (REFTEM < 0.0f) {
      REFTEM = -REFTEM;
      ISTEMPINI = 1;
    } else {
      ISTEMPINI = 0;
    }
    card.check_count("NCBS", NCBS, NBBSM);
    card.check_count("NCBW", NCBW, NBBWM);
    card.check_count("NCBE", NCBE, NBBEM);
    card.check_count("NCBN", NCBN, NBBNM);
  }
  {
    Card card(in, "46A");
    CardRow r = card.row();
    r >> ICEOPT >> ICEC46A2 >> ICEC46A3 >> ICEMAPOPT >> ICEC46A5 >> ICEC46A6 >> ICEC46A7 >>
        ICEC46A8 >> ICEC46A9 >> ICEC46A10 >> ICEPARAM;
    r.done();
    if (ICEOPT == 1)
      allocate_ice_arrays();
    else
      ICEPARAM = 0.0f;
  }
  const ConcBoundarySide sides[4] = {
      {"SOUTH", {"47", "48", "49", "50", "51"}, NCBS, ICBS, OBCCJ1, OBCNTSR1, OBCCSER1, OBCCON1},
      {"WEST", {"52", "53", "54", "55", "56"}, NCBW, ICBW, OBCCJ2, OBCNTSR2, OBCCSER2, OBCCON2},
      {"EAST", {"57", "58", "59", "60", "61"}, NCBE, ICBE, OBCCJ3, OBCNTSR3, OBCCSER3, OBCCON3},
      {"NORTH", {"62", "63", "64", "65", "66"}, NCBN, ICBN, OBCCJ4, OBCNTSR4, OBCCSER4, OBCCON4},
  };
  for (const ConcBoundarySide& s : sides)
    if (s.count > 0) read_side(in, s);
}

}  // namespace kova
