// Cards C71 to C81 of KOVA.INP: horizontal plots per constituent group and the
// water-column snapshot file, bed output, food-chain averaging, surface and velocity
// snapshots, vertical sections of constituents and of velocity with their cell lists,
// and the three-dimensional output files.
#include <algorithm>
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Room for sections of each kind in the titles and cell lists.
constexpr i32 kMaxSections = 10;

// The cell rows of the sections, section by section: a value kept nowhere, I and J.
void read_section_cells(InputFile& in, const char* id, i32 nsect, const Table<i32, 1, 10>& ncell,
                        FArray<i32, 2>& icell, FArray<i32, 2>& jcell) {
  Card card(in, id);
  card.rows_on(RowLines::One);
  for (i32 m = 1; m <= nsect; ++m)
    for (i32 c = 1; c <= ncell(m); ++c) {
      CardRow r = card.row();
      r.skip_real() >> icell(c, m) >> jcell(c, m);
      r.done();
    }
}

}  // namespace

void read_cards_c71_c81(InputFile& in) {
  {
    Card card(in, "71");
    card.rows_on(RowLines::One);
    for (int k = 1; k <= 7; ++k) {
      CardRow r = card.row();
      r >> IHPLOT(k) >> NHPLOT(k) >> IRESPLOT(k) >> IHPLOTOPT(k);
      r.done();
    }
    // Plot option 3 of a group that is plotted asks for the water-column snapshots, as
    // many per period as the most frequent group plot (groups switched off count too).
    QV_WC_FLAG = 0;
    QV_WC_NPER = 1;
    bool snapshots = false;
    for (int k = 1; k <= 7; ++k) snapshots = snapshots || (IHPLOT(k) > 0 && IHPLOTOPT(k) == 3);
    if (snapshots) {
      QV_WC_FLAG = 1;
      for (int k = 1; k <= 7; ++k) QV_WC_NPER = std::max(QV_WC_NPER, NHPLOT(k));
    }
  }
  {
    Card card(in, "71A");
    CardRow r = card.row();
    r >> BEDPLTSW >> QV_BED_FLAG >> C71AV3 >> C71AV4 >> BEDPLTOPT5 >> C71AV6 >> BEDPLTOPT7 >>
        BEDPLTOPT8 >> BEDPLTOPT9 >> BEDPLTOPT10 >> SEDDIAGOPT;
    r.done();
    if (QV_BED_FLAG > 0) QV_WC_NPER = std::max(QV_WC_NPER, C71AV3);
    BEDPLTFLAG = 1;
  }
  {
    Card card(in, "71B");
    CardRow r = card.row();
    r >> IFOODCHAIN >> FOODCHAINOPT >> FOODCHAINPAR >> FOODC71B4;
    r.done();
    // The food-chain means are kept per zone and divide by the bed window's thickness.
    if (IFOODCHAIN > 0 && FOODCHAINOPT < 1)
      card.stop_at(2, "THE NUMBER OF FOOD-CHAIN ZONES IS " + std::to_string(FOODCHAINOPT) +
                          ": WITH THE FOOD CHAIN ON IT MUST BE AT LEAST 1");
    if (IFOODCHAIN > 0 && !(FOODCHAINPAR > 0.0f))
      card.stop_at(3, "THE FOOD-CHAIN BED WINDOW IS " + std::to_string(FOODCHAINPAR) +
                          " M THICK: WITH THE FOOD CHAIN ON IT MUST BE ABOVE 0");
  }
  {
    Card card(in, "72");
    CardRow r = card.row();
    r >> SURFPLTSW >> C72V2 >> RSURFPLTSW >> SURFPLTOPT;
    r.done();
  }
  {
    Card card(in, "73");
    CardRow r = card.row();
    r >> VELPLTOPT >> VELPLTV2 >> RVELPLTOPT >> VELPLTV4;
    r.done();
  }
  {
    Card card(in, "74");
    card.rows_on(RowLines::One);
    for (int k = 1; k <= 7; ++k) {
      CardRow r = card.row();
      // Only the first row carries the section count.
      if (k == 1)
        r >> NSECTSALV;
      else
        r.skip_int();
      r >> NVPLOT(k) >> IVPLOTSW(k) >> IC74V4(k) >> IVPLOTOPT(k);
      r.done();
      SALPLTVFIX(k) = static_cast<f32>(1 - IVPLOTOPT(k));
      if (k == 1) card.check_count("NSECTSALV", NSECTSALV, kMaxSections);
    }
  }
  if (NSECTSALV > 0) {
    {
      Card card(in, "75");
      card.rows_on(RowLines::One);
      for (i32 m = 1; m <= NSECTSALV; ++m) {
        CardRow r = card.row();
        r.skip_real() >> IVPLOT(m) >> VSECTTITLE(m);
        r.done();
        card.check_count("IVPLOT(" + std::to_string(m) + ")", IVPLOT(m), LCDIM);
      }
    }
    read_section_cells(in, "76", NSECTSALV, IVPLOT, VSECTSAL, SPROFJ);
  }
  {
    Card card(in, "77");
    CardRow r = card.row();
    r >> NSECTVELV >> C77V2 >> C77V3 >> C77V4;
    r.done();
    card.check_count("NSECTVELV", NSECTVELV, kMaxSections);
  }
  if (NSECTVELV > 0) {
    {
      Card card(in, "78");
      card.rows_on(RowLines::One);
      for (i32 m = 1; m <= NSECTVELV; ++m) {
        CardRow r = card.row();
        r.skip_real() >> IVPLOTVEL(m) >> VELPLTVFIX1(m) >> VVPLTTEXT1(m);
        r.done();
        card.check_count("IVPLOTVEL(" + std::to_string(m) + ")", IVPLOTVEL(m), LCDIM);
      }
    }
    read_section_cells(in, "79", NSECTVELV, IVPLOTVEL, VSECTVEL, VPROFJ);
  }
  {
    Card card(in, "80");
    CardRow r = card.row();
    r >> O3DSW >> RO3DSW >> OUT3DV3 >> OUT3DV4 >> OUT3DOPT >> O3DPAR6 >> O3DPAR7 >> OUT3DV8 >>
        OUT3DV9 >> O3DPAR10 >> C80VAL11 >> C80PAR12;
    r.done();
    NCALL3D = 0;
    NRCAL3D = 0;
  }
  {
    // One row per variable: a label kept nowhere, switch, scaling option, the two bounds
    // (as the variables are named, not as they are ordered).
    struct Row {
      i32* sw;
      i32* scale;
      f32* first;
      f32* second;
    };
    const Row rows[9] = {
        {&O3DSW1, &OUT3DN1, &UUU3DHI, &UUU3DLO},   {&O3DSW2, &OUT3DN2, &VVV3DHI, &VVV3DLO},
        {&O3DSW3, &OUT3DN3, &WWW3DHI, &WWW3DLO},   {&O3DSW4, &OUT3DN4, &OUT3DLO4, &OUT3DHI4},
        {&O3DSW5, &OUT3DN5, &TEM3DHI, &TEM3DLO},   {&O3DSW6, &OUT3DN6, &OUT3DLO6, &OUT3DHI6},
        {&O3DSW7, &OUT3DN7, &OUT3DLO7, &OUT3DHI7}, {&O3DSW8, &OUT3DN8, &SND3DHI, &SND3DLO},
        {&O3DSW9, &OUT3DN9, &TOX3DHI, &TOX3DLO},
    };
    Card card(in, "81");
    card.rows_on(RowLines::One);
    for (const Row& row : rows) {
      Text<10> label;
      CardRow r = card.row();
      r >> label >> *row.sw >> *row.scale >> *row.first >> *row.second;
      r.done();
    }
  }
}

}  // namespace kova
