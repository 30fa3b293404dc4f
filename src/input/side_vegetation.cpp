// Vegetation classes (VEGE.INP: stem density, diameter and height, area coefficients, with
// the open fractions of the plan area derived from them), hydrokinetic device types and their
// vertical extent in every device cell (MHK.INP), and the vegetation series that vary three
// class properties in time (VEGSER.INP). Read once at start-up, after the larvae series.
#include <string>
#include <vector>

#include "input/side_forcing.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using forcing::listed;
using forcing::nth;

// The values of class k that follow from E (stems per area), D (stem diameter) and the area
// coefficients a and b.
void derive_class(i32 k) {
  const f32 d = VEGPAR1(k);
  const f32 e = VEGSERE(k);
  const f32 d2e = d * d * e;
  VEGSERC(k) = 1.0f - VEGPAR3(k) * d2e;
  VEGSERB(k) = VEGSERC(k);
  VEGPAR2(k) = d * e;
  VEGSERA(k) = 1.0f - VEGPAR4(k) * d2e;
}

// Every water cell's class of DXDY.INP is one of the classes read, or 0 (no vegetation); a
// device cell (class 90 + j, its type checked with MHK.INP) takes the properties of class j.
// A class that VEGE.INP does not give has no open fractions, and the drag divides by them.
void check_cell_classes() {
  for (i32 l = 2; l <= LA; ++l) {
    const i32 c = VEGCLASS(l);
    const i32 k = c > 90 ? c - 90 : c;
    if (k >= 0 && k <= NVEGSER) continue;
    fatal_stop("DXDY.INP: CELL I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) +
               ": THE VEGETATION CLASS " + std::to_string(c) + " IS NOT 0 (NONE) OR ONE OF THE " +
               "NVEGSER = " + std::to_string(NVEGSER) + " CLASSES OF VEGE.INP" +
               (c > 90 ? " (A DEVICE CELL OF CLASS 90 + J TAKES CLASS J)" : ""));
  }
}

void read_vege() {
  SideFile f("VEGE.INP");
  f.skip(12);
  f.read_expecting("NVEGSER, WAVEFLAG, NVEGSERPTS (INTEGERS), A REAL", NVEGSER, WAVEFLAG2,
                   NVEGSERPTS, TBXYPAR3C);
  f.check_count("NVEGSER", NVEGSER, "NVEGCLASSMAX", NVEGCLASSMAX);
  f.check_count("NVEGSERPTS", NVEGSERPTS, "NVEGCLASSDIM", NVEGCLASSDIM);
  for (i32 k = 1; k <= NVEGSER; ++k) {
    // The class number of the record is not kept: records are taken in order.
    i32 number = 0;
    f.read_expecting(nth("CLASS RECORD", k, NVEGSER) + ": 2 INTEGERS, 7 REALS", number, VEGINT1(k),
                     VEGSERE(k), VEGPAR1(k), VEGSERD(k), VEGPAR4(k), VEGPAR3(k), VEGPAR5(k),
                     VEGSERF(k));
    // A series number of 0 or below keeps the class as read; above, the series must be one
    // of those VEGSER.INP holds, with or without any series in the file.
    if (VEGINT1(k) > NVEGSERPTS)
      fatal_stop("VEGE.INP: CLASS RECORD " + std::to_string(k) + ": THE VEGETATION SERIES " +
                 std::to_string(VEGINT1(k)) + " IS NOT 0 (NONE) OR ONE OF THE NVEGSERPTS = " +
                 std::to_string(NVEGSERPTS) + " SERIES OF VEGSER.INP\n" + f.in().detail());
    derive_class(k);
  }
  f.close();
  for (i32 s = 1; s <= NVEGSERPTS; ++s) VEGINT2(s) = 1;
}

void read_mhk() {
  SideFile f("MHK.INP");
  f.skip(29);
  i32 ntypes = 0, mode = 0;
  f.read_expecting("MHKTYPES, INPUT MODE, MHKOPT, TECPLOTOPT (INTEGERS)", ntypes, mode, MHKOPT,
                   TECPLOTOPT);
  // The type tables were sized from this header by the pre-scan.
  f.check_count("MHKTYPES", ntypes, "THE DEVICE-TYPE TABLES", MHKTYPES);
  // The device routine knows the speed at the cell centre (0) and one cell upstream (1).
  if (MHKOPT != 0 && MHKOPT != 1)
    fatal_stop("MHK.INP: LINE 30: THE SPEED OPTION MHKOPT = " + std::to_string(MHKOPT) +
               " MUST BE 0 OR 1");
  // Values 4 to 7 of each type, above the bed: bottom of the rotor, bottom of the support,
  // top of the rotor, top of the support. The rotor height is value 6 - value 4.
  const std::size_t nt = static_cast<std::size_t>(ntypes > 0 ? ntypes : 0) + 1;
  std::vector<f32> zmin(nt, 0.0f), zsup0(nt, 0.0f), zmax(nt, 0.0f), zsup1(nt, 0.0f);
  std::vector<f32> height(nt, 0.0f);
  if (mode == 1) {
    for (i32 j = 1; j <= ntypes; ++j) {
      f.read_expecting(nth("DEVICE TYPE RECORD", j, ntypes) + ": 13 REALS", MHKTYPEA(j),
                       MHKTYPEG(j), MHKTYPEB(j), zmin[j], zsup0[j], zmax[j], zsup1[j], MHKTYPEF(j),
                       MHKTYPEE(j), MHKTYPEC(j), MHKTYPED(j), MHKDENS(j), MHKTYPEH(j));
      MHKTYPEF(j) *= MHKDENS(j);
      MHKTYPEE(j) *= MHKDENS(j);
      height[j] = zmax[j] - zmin[j];
      for (i32 l = 2; l <= LA; ++l) {
        if (VEGCLASS(l) != 90 + j) continue;
        MHKCELLA(j, l) = BELV(l) + zmin[j];
        MHKCELLB(j, l) = BELV(l) + zmax[j];
        MHKCELLC(j, l) = BELV(l) + zsup0[j];
        MHKCELLD(j, l) = BELV(l) + zsup1[j];
        if (height[j] < 0.0f)
          fatal_stop(listed("MHK ZMIN > ZMAX") + "\n" +
                     listed("MHK.INP: DEVICE TYPE", j, "ZMIN =", zmin[j], "ZMAX =", zmax[j]) +
                     "\n" + f.in().detail());
      }
    }
    f.skip(1);
    f.read_expecting("3 REALS OF THE TURBULENCE CLOSURE AFTER THE DEVICE TYPES", QQ2TPAR2, QQ2TPAR1,
                     QQ2TPAR3);
  } else if (mode == 2) {
    console(listed("Not available yet"));
  }
  f.close();
  // Each device cell against its own type: a rotor taller than the cell is wide, with a
  // density of one device or more per cell, does not fit.
  for (i32 l = 2; l <= LA; ++l) {
    if (VEGCLASS(l) <= 90) continue;
    const i32 j = VEGCLASS(l) - 90;
    if (j > ntypes)
      fatal_stop("MHK.INP: DEVICE TYPE " + std::to_string(j) + " NOT DEFINED\n" +
                 listed("CELL I,J =", IL(l), JL(l), "HAS VEGETATION CLASS", VEGCLASS(l),
                        "BUT MHK.INP DEFINES", ntypes, "DEVICE TYPES"));
    if ((height[j] > DXCELL(l) || height[j] > DYCELL(l)) && MHKDENS(j) >= 1.0f)
      fatal_stop(listed("MHK DIAMETER EXCEEDS CELL SIZE") + "\n" + listed("AND DENSITY >= 1") +
                 "\n" +
                 listed("CELL I,J =", IL(l), JL(l), "DEVICE TYPE", j, "HEIGHT =", height[j],
                        "DX =", DXCELL(l), "DY =", DYCELL(l), "DENSITY =", MHKDENS(j)));
  }
}

void read_vegser() {
  SideFile f("VEGSER.INP");
  f.skip(8);
  for (i32 s = 1; s <= NVEGSERPTS; ++s) {
    f.read_expecting(nth("HEADER OF SERIES", s, NVEGSERPTS) + ": AN INTEGER, 2 REALS", VEGNPTS(s),
                     VEGSERPAR(s), VEGSERTADD(s));
    f.check_count("POINTS OF SERIES " + std::to_string(s), VEGNPTS(s), "NVEGPTSDIM", NVEGPTSDIM);
    for (i32 m = 1; m <= VEGNPTS(s); ++m) {
      f.read_expecting(
          nth("POINT", m, VEGNPTS(s)) + " OF SERIES " + std::to_string(s) + ": TIME, E, D, H",
          VEGSERTAB4(m, s), VEGSERTAB1(m, s), VEGSERTAB3(m, s), VEGSERTAB2(m, s));
      VEGSERTAB4(m, s) += VEGSERTADD(s);
    }
  }
  f.close();
  // Classes driven by a series start from its first point.
  for (i32 k = 1; k <= NVEGSER; ++k) {
    const i32 s = VEGINT1(k);
    if (s <= 0) continue;
    VEGSERE(k) = VEGSERTAB1(1, s);
    VEGPAR1(k) = VEGSERTAB3(1, s);
    VEGSERD(k) = VEGSERTAB2(1, s);
    derive_class(k);
  }
}

}  // namespace

void read_side_vegetation() {
  if (VEGOPTION > 0) {
    read_vege();
    if (MHKSWITCH) read_mhk();
    check_cell_classes();
  }
  if (NVEGSERPTS > 0) read_vegser();
}

}  // namespace kova
