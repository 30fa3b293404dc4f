// Initial values of all time levels: the geometry of the dummy cells and of every cell face
// (lengths [m] and initial face depths [m]), the depths, reciprocal depths and surface
// potential g (h + bed) [m2/s2] of every level, the switches in their open state, the
// starting turbulence and eddy-viscosity fields, constant temperature, sediment and toxic
// concentrations, the bed masses, the subgrid-channel widths and the organic carbon of the
// toxic partitioning. Runs once in start-up, after the derived constants and before the
// boundary face switches, which close the faces that start open here.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

[[noreturn]] void card_stop(const std::string& what, const char* id) {
  fatal_stop(what + "\n ON CARD " + id + " OF KOVA.INP", true);
}

// A value as the free-format writer gives it, without its leading blank and line end.
std::string num(f32 v) {
  const std::string s = (ListOut() << v).str();
  return s.substr(1, s.size() - 2);
}

std::string at_cell(i32 l) {
  return "WATER CELL I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l));
}

// Every depth and size that a reciprocal of the initial state divides by must be above 0.
// The grid reader keeps the depths of the cells it has records for at HMINDEPTH or more, but
// a water cell without a record in DXDY.INP keeps depth 0, and sizes of 0 pass the reader.
void check_inputs() {
  if (!(HMINDEPTH > 0.0f))
    card_stop("VALUE 5 (THE LOWEST INITIAL DEPTH) = " + num(HMINDEPTH) +
                  " MUST BE ABOVE 0: THE DUMMY CELLS TAKE IT AS THEIR DEPTH",
              "C11");
  if (KC >= 2 && !(VVISC0 > 0.0f))
    card_stop("VALUE 3 (THE VERTICAL EDDY VISCOSITY) = " + num(VVISC0) +
                  " MUST BE ABOVE 0 WITH TWO OR MORE LAYERS: ITS RECIPROCAL STARTS THE "
                  "INTERFACE VISCOSITIES",
              "C12");
  if (!(QQMIN >= 0.0f))
    card_stop("VALUE 10 (THE LOWER BOUND OF THE TURBULENCE INTENSITY) = " + num(QQMIN) +
                  " MUST NOT BE NEGATIVE: ITS SQUARE ROOT STARTS THE TURBULENCE",
              "C13");
  for (i32 l = 2; l <= LA; ++l) {
    if (!(DXCELL(l) > 0.0f) || !(DYCELL(l) > 0.0f))
      fatal_stop("DXDY.INP: " + at_cell(l) + " HAS THE CELL SIZES DX = " + num(DXCELL(l)) +
                     " DY = " + num(DYCELL(l)) +
                     " (FROM ITS RECORD, OR CARD C11 WITHOUT ONE): BOTH MUST BE ABOVE 0",
                 true);
    if (!(HCELLINIT(l) > 0.0f))
      fatal_stop("DXDY.INP: " + at_cell(l) + " HAS AN INITIAL DEPTH OF " + num(HCELLINIT(l)) +
                     ": EVERY WATER CELL NEEDS A RECORD IN DXDY.INP GIVING IT A DEPTH ABOVE 0",
                 true);
  }
}

void check_face_depth(i32 l, f32 h, const char* face) {
  if (h > 0.0f && std::isfinite(h)) return;
  fatal_stop(std::string("THE ") + face + " FACE OF " + at_cell(l) + " GETS THE DEPTH " + num(h) +
                 " FROM THE SIZES AND DEPTHS OF ITS TWO CELLS; CHECK DXDY.INP AND CARD C11 "
                 "VALUES 1 AND 2 (THE SIZES OF THE CELLS AROUND THE GRID)",
             true);
}

// Dummy cells 1 and LC carry the constant sizes, the minimum depth and the bed of the nearest
// water cell, so that face averages with a missing neighbour stay finite.
void dummy_cells() {
  for (i32 l : {1, LC}) {
    HCELLINIT(l) = HINITU(l) = HINITV(l) = HWQSTEP(l) = HWQSTEP0(l) = HMINDEPTH;
    DXCELL(l) = XLENU(l) = XLENV(l) = CELLDX0;
    DYCELL(l) = YLENU(l) = YLENV(l) = CELLDY0;
    CELLAREA(l) = CELLDX0 * CELLDY0;
    ROUGHCELL(l) = WVCELLA(l) = INITC11V3;
    VEGCLASS(l) = 1;
  }
  BELV(1) = BELV(2);
  BELV(LC) = BELV(LA);
}

void water_cells() {
  for (i32 l = 2; l <= LA; ++l) {
    KBT(l) = 1;
    WVCELLA(l) = ROUGHCELL(l);
    HPINIT(l) = BELV(l) - AINITPAR;
    XCELL(l) = C69PAR1 + (static_cast<f32>(IL(l)) * C69PAR2 + C69PAR3) / 60.0f;
    YCELL(l) = C69PAR4 + (static_cast<f32>(JL(l)) * C69PAR5 + C69PAR6) / 60.0f;
    ROTUE(l) = 1.0f;
    ROTVE(l) = 0.0f;
    ROTUN(l) = 0.0f;
    ROTVN(l) = 1.0f;
    // Full wind in every water cell; lxly.inp may give a cell its own factor (0: no wind).
    // Without this a project with a wind series but no lxly.inp would feel no wind at all.
    CELLANGLE(l) = 1.0f;
  }
}

// The face depth is the mean water volume of the two cells over the face's nominal area.
// The west neighbour is L - 1 and the south one LJMINUS(L), whatever lies there; the
// boundary set-up closes the faces towards land.
void face_geometry() {
  const auto volume = [](i32 m) { return DXCELL(m) * DYCELL(m) * HCELLINIT(m); };
  for (i32 l = 2; l <= LA; ++l) {
    const i32 w = l - 1;
    XLENU(l) = 0.5f * (DXCELL(l) + DXCELL(w));
    YLENU(l) = 0.5f * (DYCELL(l) + DYCELL(w));
    HINITU(l) = 0.5f * (volume(l) + volume(w)) / (XLENU(l) * YLENU(l));
    check_face_depth(l, HINITU(l), "WEST");
    const i32 s = LJMINUS(l);
    XLENV(l) = 0.5f * (DXCELL(l) + DXCELL(s));
    YLENV(l) = 0.5f * (DYCELL(l) + DYCELL(s));
    HINITV(l) = 0.5f * (volume(l) + volume(s)) / (XLENV(l) * YLENV(l));
    check_face_depth(l, HINITV(l), "SOUTH");
  }
  HINITU(1) = HINITU(2);
  HINITV(1) = HINITV(2);
  HINITU(LC) = HINITU(LA);
  HINITV(LC) = HINITV(LA);
}

void all_cells() {
  for (i32 l = 1; l <= LC; ++l) {
    CELLWET(l) = true;
    for (FArray<f32, 1>* a : {&FACEU, &FACEV, &FACESW1, &CELLSWITCH, &WQBCMASK, &CELLFLAGB,
                              &CELLINIT1, &CELLINIT2, &CELLINIT3, &OBCFACA, &OBCFACB, &OBCFACC,
                              &OBCFACD, &WETDRYA, &WETDRYB, &BOTROUGHX, &BOTROUGHY, &PSURFBC, &CCC})
      (*a)(l) = 1.0f;
    const f32 h = HCELLINIT(l);
    HP(l) = H1P(l) = H2P(l) = HWQSTEP(l) = HWQSTEP0(l) = h;
    HU(l) = H1U(l) = HINITU(l);
    HV(l) = H1V(l) = HINITV(l);
    HPAUX(l) = 1.0f / h;
    H1UAUX(l) = VFLOWHD(l) = 1.0f / HINITU(l);
    H1VAUX(l) = UFLOWHD(l) = 1.0f / HINITV(l);
    P(l) = P1(l) = GRAV * (h + BELV(l));
  }
}

void bed_masses() {
  const i32 kb = std::min(KB, KBDIM);  // no bed layers are allocated without sediment classes
  for (i32 k = 1; k <= kb; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      for (i32 nt = 1; nt <= NTOX; ++nt) TOXB(l, k, nt) = TOXB1(l, k, nt) = TOXBINIT(l, k, nt);
      // With the multi-class bed model the cohesive bed is that model's.
      if (!SEDZLJON)
        for (i32 ns = 1; ns <= NSED; ++ns) SEDB(l, k, ns) = SEDB1(l, k, ns) = SEDBINIT(l, k, ns);
      for (i32 nx = 1; nx <= NSND; ++nx) SNDB(l, k, nx) = SNDB1(l, k, nx) = SNDBINIT(l, k, nx);
    }
  BEDSCAL38 = 0.0f;
}

void mixing_and_concentrations() {
  // With one layer VVISC0 may be 0: its single interface is the surface, where no interface
  // viscosity is used, and the reciprocal is left at 0 rather than infinite.
  const f32 vvisc_inv = VVISC0 != 0.0f ? 1.0f / VVISC0 : 0.0f;
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      AV(l, k) = VVISC0;
      AB(l, k) = VDIFF0;
      UVINTF1(l, k) = UVINTF2(l, k) = vvisc_inv;
      TURBQ2L(l, k) = TURBQ2LP(l, k) = TURBQ2LB(l, k) = QQLMIN;
      QQLOWER(l, k) = QQPAR12;
    }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      AHCELL(l, k) = UMMT(l, k) = VMMT(l, k) = HVISC0;
      QQWORK2(l, k) = QQCONST;
      QQWORK3(l, k) = VVISC0;
      TEM(l, k) = TEM1(l, k) = REFTEM;
    }
  // Class 1 of each sediment kind is set also without classes (the class extent is then 1);
  // the non-cohesive classes take their own places NSED + NX of the class table.
  for (i32 ns = 1; ns <= std::max(1, NSED); ++ns)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) SED(l, k, ns) = SED1(l, k, ns) = SEDCLASPB(ns);
  // At the start SEDLKA x SEDLKB x SEDLKC = 172 x the first cohesive class.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SEDLKB(l, k) = 0.0004f;
      SEDLKC(l, k) = 0.00008f;
      SEDLKA(l, k) = 172.0f * SED(l, k, 1) / (SEDLKB(l, k) * SEDLKC(l, k));
    }
  for (i32 nx = 1; nx <= std::max(1, NSND); ++nx)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) SND(l, k, nx) = SND1(l, k, nx) = SEDCLASPB(NSED + nx);
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) TOX(l, k, nt) = TOX1(l, k, nt) = TOXPAR3(nt);
  const f32 q = std::sqrt(QQMIN);
  for (i32 k = 0; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      TURBQ2(l, k) = TURBQ2P(l, k) = TURBQ2B(l, k) = QQMIN;
      TURBQ(l, k) = q;
    }
}

// A negative width asks for a quarter of the first cell's size across the connection; a
// given width loses half the size of the coupled cell.
void channel_widths() {
  for (i32 n = 1; n <= NCHANCON; ++n) {
    if (CHANTYPE(n) == 1)
      CHANWIDTH(n) = CHANWIDTH(n) < 0.0f ? 0.25f * DYCELL(CHANLCHAN2(n))
                                         : CHANWIDTH(n) - 0.5f * DYCELL(CHANLCHAN(n));
    else if (CHANTYPE(n) == 2)
      CHANWIDTH(n) = CHANWIDTH(n) < 0.0f ? 0.25f * DXCELL(CHANLCHAN2(n))
                                         : CHANWIDTH(n) - 0.5f * DXCELL(CHANLHOST(n));
  }
}

void organic_carbon() {
  const i32 nsc = NSED + NSND;
  const i32 kb = std::min(KB, KBDIM);
  bool partitioned = false;
  for (i32 nt = 1; nt <= NTOX; ++nt) partitioned = partitioned || TOXC44OPT(nt) > 0;
  if (partitioned) {
    // Fields whose option is not a constant keep what the reader gave them.
    for (i32 k = 1; k <= kb; ++k)
      for (i32 l = 1; l <= LC; ++l) {
        if (DOCBOPT == 0) BEDORGC1(l, k) = TOXOPT7;
        if (POCBOPT == 0) BEDORGC2(l, k) = TOXOPT8;
        if (POCBOPT == 2)
          for (i32 ns = 1; ns <= nsc; ++ns) FPOCBEDCL(l, k, ns) = TOXPARTB(ns, 1);
      }
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) {
        if (DOCWOPT == 0) WCORGC2(l, k) = TOXOPT5;
        if (POCWOPT == 0) WCORGC1(l, k) = TOXOPT6;
        // Filled toxic after toxic, so the column of the last one remains.
        if (POCWOPT == 2)
          for (i32 ns = 1; ns <= nsc; ++ns) FPOCWCL(l, k, ns) = TOXPARTA(ns, NTOX);
      }
    return;
  }
  if (nsc <= 0) return;
  for (i32 ns = 1; ns <= nsc; ++ns) {
    for (i32 k = 1; k <= kb; ++k)
      for (i32 l = 1; l <= LC; ++l) FPOCBEDCL(l, k, ns) = 1.0f;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) FPOCWCL(l, k, ns) = 1.0f;
  }
}

}  // namespace

void AINIT() {
  check_inputs();
  // A run counts its steps from a cold start until a restart reader gives it the steps of the
  // run that wrote its snapshot.
  NSTEPSBEFORE = 0;
  dummy_cells();
  if (GWEXCHOPT == 0) AINITPAR = 0.0f;
  water_cells();
  face_geometry();
  all_cells();
  WQLIGHTB.fill(LIGHTPAR1);
  VEGSERA(0) = VEGSERB(0) = VEGSERC(0) = 1.0f;
  bed_masses();
  mixing_and_concentrations();
  channel_widths();
  organic_carbon();
}

}  // namespace kova
