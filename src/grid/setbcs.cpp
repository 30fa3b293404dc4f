// Boundary face switches: which cell faces are open to flow (from the cell types, mapped
// connections, open boundaries, hydraulic structures and the mask file), the face lengths
// [m] of cells with a closed face, the open-boundary, source and concentration-boundary cell
// lists, the width factors of sources and structures, the dead-end face weights and momentum
// factors, and the boundary-cell list. Runs once in start-up, after the initial state of all
// time levels and before the restart readers.
#include <initializer_list>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

bool open(f32 s) { return s > 0.5f; }

// The card positions every list is built from, each checked to be a water cell. A position
// outside the grid or without a water cell stops the run naming the card and its row.
std::string card(const char* id) { return std::string("KOVA.INP CARD ") + id; }

// One side of the elevation open boundaries (cards C18 to C21).
struct ElevSide {
  const char* card;
  const i32& count;
  FArray<i32, 1>& i;
  FArray<i32, 1>& j;
  FArray<i32, 1>& kind;  // the boundary value: 1 or less also closes the next interior face
  FArray<i32, 1>& list;
};

ElevSide south{"C18", NOBCS, IELBS, OBCJ1, LELBS, OBCL1};
ElevSide west{"C19", NOBCW, IELBW, OBCJ2, LELBW, OBCL2};
ElevSide east{"C20", NOBCE, IELBE, OBCJ3, LELBE, OBCL3};
ElevSide north{"C21", NOBCN, IELBN, OBCJ4, LELBN, OBCL4};

// One side of the concentration open boundaries (cards C47, C52, C57, C62).
struct ConcSide {
  const char* card;
  const i32& count;
  FArray<i32, 1>& i;
  FArray<i32, 1>& j;
  FArray<i32, 1>& list;
};

ConcSide conc_sides[] = {{"C47", NCBS, ICBS, OBCCJ1, OBCCL1},
                         {"C52", NCBW, ICBW, OBCCJ2, OBCCL2},
                         {"C57", NCBE, ICBE, OBCCJ3, OBCCL3},
                         {"C62", NCBN, ICBN, OBCCJ4, OBCCL4}};

bool has_downstream(i32 n) { return STRUCT_ID(n) != 0 || STRV3(n) != 0; }

i32 cell(const char* id, i32 n, i32 i, i32 j) { return water_cell(card(id), n, i, j); }

// Every card position is checked before anything is changed, and the lists must fit the
// per-cell tables that hold them.
void check_inputs() {
  for (const ElevSide* s : {&south, &west, &east, &north})
    for (i32 m = 1; m <= s->count; ++m) cell(s->card, m, s->i(m), s->j(m));
  for (i32 n = 1; n <= NQSIJ; ++n) cell("C24", n, QSIJ_I(n), QSI(n));
  i32 second_jets = 0;
  for (i32 n = 1; n <= NQJPIJ; ++n) {
    cell("C27", n, JP_J(n), JETA3(n));
    if (JP_I(n) == 2) {
      cell("C28", n, JPPARI9(n), JETB10(n));
      ++second_jets;
    }
  }
  i32 downstream = 0;
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    cell("C32", n, STRUCT_IU(n), STRV1(n));
    // A downstream position of (0, 0) means the structure has none.
    if (has_downstream(n)) {
      cell("C32", n, STRUCT_ID(n), STRV3(n));
      ++downstream;
    }
  }
  for (i32 n = 1; n <= NWRCELL; ++n) {
    cell("C33", n, WR_IU(n), WRIUP(n));
    cell("C33", n, WR_ID(n), WRIDN(n));
  }
  for (const ConcSide& s : conc_sides)
    for (i32 m = 1; m <= s.count; ++m) cell(s.card, m, s.i(m), s.j(m));

  const i64 nopenbc = i64(NOBCS) + NOBCW + NOBCE + NOBCN;
  if (nopenbc > LCDIM)
    fatal_stop("THE " + std::to_string(nopenbc) +
                   " OPEN-BOUNDARY CELLS OF CARDS C18 TO C21 EXCEED THE CELL TABLE LCDIM = " +
                   std::to_string(LCDIM),
               true);
  const i64 nlist = i64(NQSIJ) + NSTRUCT + downstream + 2 * i64(NWRCELL) + nopenbc + NQJPIJ +
                    second_jets + 2 * i64(NCHANCON);
  if (nlist > LCDIM)
    fatal_stop("THE BOUNDARY-CELL LIST NEEDS " + std::to_string(nlist) +
                   " ENTRIES (SOURCES, STRUCTURES, WITHDRAWAL AND RETURN CELLS, OPEN BOUNDARIES, "
                   "JETS, CHANNEL LINKS), MORE THAN THE CELL TABLE LCDIM = " +
                   std::to_string(LCDIM),
               true);
}

// Open sides of a cell type: types 1 to 4 are open on two adjacent sides, 5 to 7 on all.
bool west_open(i32 t) { return t == 1 || t == 2 || (t >= 5 && t <= 7); }
bool east_open(i32 t) { return (t >= 3 && t <= 7); }
bool south_open(i32 t) { return t == 1 || t == 4 || (t >= 5 && t <= 7); }
bool north_open(i32 t) { return (t >= 2 && t <= 3) || (t >= 5 && t <= 7); }

// The type of a grid position; a position outside the grid or of type 0 closes the face
// towards it like land of type 9, as in the neighbour maps.
i32 type_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return 9;
  const i32 t = IJCT(i, j);
  return t == 0 ? 9 : t;
}

// The switch of the face between a cell of type t and a neighbour of type n, or -1 where
// the face keeps its value: land (9) closes it, types 1 to 5 meet types 1 to 5 and types 6
// and 7 meet 1 to 7 by their open sides; a cell of type 8 keeps every face.
f32 face_between(i32 t, i32 n, bool t_side_open, bool n_side_open) {
  if (t == 8) return -1.0f;
  if (n == 9) return 0.0f;
  const bool meets = t <= 5 ? (n >= 1 && n <= 5) : (n >= 1 && n <= 7);
  if (!meets) return -1.0f;
  return t_side_open && n_side_open ? 1.0f : 0.0f;
}

void faces_from_types() {
  BCEXTRAN = 0;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 t = LCELLTYPE(l);
    if (t >= 1 && t <= 4) {
      CELLFLAGB(l) = 0.0f;
      CELLINIT1(l) = 0.5f;
      BCEXTRAN = 1;
    }
    const i32 w = type_at(IL(l) - 1, JL(l));
    const i32 s = type_at(IL(l), JL(l) - 1);
    const f32 u = face_between(t, w, west_open(t), east_open(w));
    if (u >= 0.0f) FACEU(l) = u;
    const f32 v = face_between(t, s, south_open(t), north_open(s));
    if (v >= 0.0f) FACEV(l) = v;
  }
  FACEU(1) = FACEV(1) = FACEU(LC) = FACEV(LC) = 0.0f;
}

void mapped_connections() {
  if (MAPPGOPT <= 0 || GRIDFLAG <= 0) return;
  for (i32 n = 1; n <= GRIDFLAG; ++n) {
    const i32 l1 = LIJ(MAPPG_I1(n), MAPJ1(n));
    FACEV(l1) = 1.0f;
    FACESW3(l1) = 1.0f;
  }
}

void close_at(i32 l, std::initializer_list<FArray<f32, 1>*> arrays) {
  for (FArray<f32, 1>* a : arrays) (*a)(l) = 0.0f;
}

// Elevation open boundaries, west, east, south, north: the boundary cell leaves the
// surface-elevation system, and a boundary value of 1 or less also closes the interior
// cell's face along the boundary.
void open_boundaries() {
  for (i32 m = 1; m <= west.count; ++m) {
    const i32 l = LIJ(west.i(m), west.j(m));
    west.list(m) = l;
    close_at(l, {&FACEU, &FACEV, &FACESW1, &CELLSWITCH, &OBCFACC, &OBCFACD});
    close_at(l + 1, {&OBCFACC, &OBCFACD});
    if (west.kind(m) <= 1) close_at(l + 1, {&FACEV, &FACESW1, &OBCFACB});
  }
  for (i32 m = 1; m <= east.count; ++m) {
    const i32 l = LIJ(east.i(m), east.j(m));
    east.list(m) = l;
    close_at(l, {&FACEV, &FACESW1, &CELLSWITCH, &OBCFACC, &OBCFACD});
    if (east.kind(m) <= 1) {
      close_at(l - 1, {&FACEV, &FACESW1});
      close_at(l, {&OBCFACB});
    }
  }
  for (i32 m = 1; m <= south.count; ++m) {
    const i32 l = LIJ(south.i(m), south.j(m));
    south.list(m) = l;
    const i32 x = LJPLUS(l);
    close_at(l, {&FACEU, &FACEV, &FACESW1, &CELLSWITCH, &OBCFACC, &OBCFACD});
    close_at(x, {&OBCFACC, &OBCFACD});
    if (south.kind(m) <= 1) close_at(x, {&FACEU, &FACESW1, &OBCFACA});
  }
  for (i32 m = 1; m <= north.count; ++m) {
    const i32 l = LIJ(north.i(m), north.j(m));
    north.list(m) = l;
    close_at(l, {&FACEU, &FACESW1, &CELLSWITCH, &OBCFACC, &OBCFACD});
    if (north.kind(m) <= 1) {
      close_at(LJMINUS(l), {&FACEU, &FACESW1});
      close_at(l, {&OBCFACA});
    }
  }
}

// Two structures side by side: the face between their upstream cells (and between their
// downstream cells) is closed, so that each structure has its own cell.
void structure_faces() {
  if (NSTRUCT <= 0) return;
  for (i32 m = 1; m <= NSTRUCT; ++m) {
    const i32 lu = LIJ(STRUCT_IU(m), STRV1(m));
    for (i32 o = 1; o <= NSTRUCT; ++o) {
      if (o == m) continue;
      const i32 other = LIJ(STRUCT_IU(o), STRV1(o));
      if (other == lu - 1) FACEU(lu) = 0.0f;
      if (other == LJMINUS(lu)) FACEV(lu) = 0.0f;
    }
  }
  for (i32 m = 1; m <= NSTRUCT; ++m) {
    if (!has_downstream(m)) continue;
    const i32 ld = LIJ(STRUCT_ID(m), STRV3(m));
    for (i32 o = 1; o <= NSTRUCT; ++o) {
      if (o == m || !has_downstream(o)) continue;
      const i32 other = LIJ(STRUCT_ID(o), STRV3(o));
      if (other == ld - 1) FACEU(ld) = 0.0f;
      if (other == LJMINUS(ld)) FACEV(ld) = 0.0f;
    }
  }
}

// The west face of a cell spans from its centre to the centre of L - 1; a closed face next
// to an open east face takes the width the cell has at its west side when its width
// changes linearly towards the east neighbour. The same in the J direction.
void face_lengths() {
  for (i32 l = 2; l <= LA; ++l) {
    if (open(FACEU(l))) {
      XLENU(l) = (DXCELL(l) + DXCELL(l - 1)) * 0.5f;
      YLENU(l) = (DYCELL(l) + DYCELL(l - 1)) * 0.5f;
    } else if (open(FACEU(l + 1))) {
      XLENU(l) = DXCELL(l);
      YLENU(l) = DYCELL(l) - (0.5f * DXCELL(l)) *
                                 ((DYCELL(l + 1) - DYCELL(l)) * 2.0f / (DXCELL(l) + DXCELL(l + 1)));
    } else {
      XLENU(l) = DXCELL(l);
      YLENU(l) = DYCELL(l);
    }
    const i32 ln = LJPLUS(l);
    const i32 ls = LJMINUS(l);
    if (open(FACEV(l))) {
      XLENV(l) = (DXCELL(l) + DXCELL(ls)) * 0.5f;
      YLENV(l) = (DYCELL(l) + DYCELL(ls)) * 0.5f;
    } else if (open(FACEV(ln))) {
      XLENV(l) = DXCELL(l) -
                 (0.5f * DYCELL(l)) * ((DXCELL(ln) - DXCELL(l)) * 2.0f / (DYCELL(l) + DYCELL(ln)));
      YLENV(l) = DYCELL(l);
    } else {
      XLENV(l) = DXCELL(l);
      YLENV(l) = DYCELL(l);
    }
  }
}

// Width factor of a source or structure cell: 1, its size in J or in I, or both added.
void width_factor(f32& factor, i32 option, i32 l) {
  switch (option) {
    case 0:
      factor = 1.0f;
      break;
    case 1:
      factor = DYCELL(l);
      break;
    case 2:
      factor = DXCELL(l);
      break;
    case 3:
      factor = DXCELL(l) + DYCELL(l);
      break;
    default:
      break;  // keeps what it held
  }
}

// Face sums of the U and V faces of each cell, kept from call to call.
struct FaceSums {
  std::vector<f32> u, v;
};
state::RunWork<FaceSums> kept{"SETBCS"};

std::vector<f32>& su() { return kept->u; }
std::vector<f32>& sv() { return kept->v; }

// At a cell whose flow in the I (or J) direction can leave through one face only, the open
// face takes the whole weight.
void dead_end_weights(i32 l) {
  if (su()[l] < 1.5f) {
    if (!open(FACEU(l)) && open(FACEU(l + 1))) {
      BCWGTW(l) = 0.0f;
      BCWGTE(l) = 2.0f;
    } else if (open(FACEU(l)) && !open(FACEU(l + 1))) {
      BCWGTW(l) = 2.0f;
      BCWGTE(l) = 0.0f;
    }
  }
  if (sv()[l] < 1.5f) {
    if (!open(FACEV(l)) && open(FACEV(LJPLUS(l)))) {
      BCWGTS(l) = 0.0f;
      BCWGTN(l) = 2.0f;
    } else if (open(FACEV(l)) && !open(FACEV(LJPLUS(l)))) {
      BCWGTS(l) = 2.0f;
      BCWGTN(l) = 0.0f;
    }
  }
}

void face_weights() {
  su().assign(static_cast<std::size_t>(LCDIM) + 1, 0.0f);
  sv().assign(static_cast<std::size_t>(LCDIM) + 1, 0.0f);
  for (i32 l = 2; l <= LA; ++l) {
    BCWGTW(l) = BCWGTE(l) = BCWGTS(l) = BCWGTN(l) = 1.0f;
    su()[l] = FACEU(l) + FACEU(l + 1);
    sv()[l] = FACEV(l) + FACEV(LJPLUS(l));
  }
  for (i32 n = 1; n <= NQSIJ; ++n) dead_end_weights(QSIJL(n));
  for (i32 n = 1; n <= NSTRUCT; ++n) dead_end_weights(LIJ(STRUCT_IU(n), STRV1(n)));
  for (i32 n = 1; n <= NSTRUCT; ++n)
    if (has_downstream(n)) dead_end_weights(LIJ(STRUCT_ID(n), STRV3(n)));
  for (i32 n = 1; n <= NWRCELL; ++n) dead_end_weights(LIJ(WR_IU(n), WRIUP(n)));
  for (i32 n = 1; n <= NWRCELL; ++n) dead_end_weights(LIJ(WR_ID(n), WRIDN(n)));
  for (i32 m = 1; m <= NOBCS; ++m) {
    BCWGTS(OBCL1(m)) = 0.0f;
    BCWGTN(OBCL1(m)) = 2.0f;
  }
  for (i32 m = 1; m <= NOBCW; ++m) {
    BCWGTW(OBCL2(m)) = 0.0f;
    BCWGTE(OBCL2(m)) = 2.0f;
  }
  for (i32 m = 1; m <= NOBCE; ++m) {
    BCWGTW(OBCL3(m)) = 2.0f;
    BCWGTE(OBCL3(m)) = 0.0f;
  }
  for (i32 m = 1; m <= NOBCN; ++m) {
    BCWGTS(OBCL4(m)) = 2.0f;
    BCWGTN(OBCL4(m)) = 0.0f;
  }
}

// The boundary-cell list and its count; check_inputs has made sure it fits.
i32 nlist = 0;

void list_entry(i32 l, i32 partner_v, i32 partner_u) {
  ++nlist;
  LBCFLAG(nlist) = l;
  LBCFLAGV(nlist) = partner_v;
  LBCFLAGU(nlist) = partner_u;
}

// A listed source, structure or withdrawal cell: closed faces lose their momentum factor,
// and in a one-cell-wide channel the first open face next to the dead end gets the weight
// BCWEIGHT. i_test says whether the partner in the I direction is looked for.
void listed_cell(i32 l, bool i_test) {
  ++nlist;
  LBCFLAG(nlist) = l;
  if (!open(FACEU(l))) OBCFACD(l) = 0.0f;
  if (!open(FACEV(l))) OBCFACC(l) = 0.0f;
  if (i_test && !open(FACEU(l)) && open(FACEU(l + 1)) && open(FACEU(l + 2))) {
    LBCFLAGV(nlist) = l + 1;
    OBCFACD(l + 1) = OBCFACC(l + 1) = BCWEIGHT;
  } else {
    LBCFLAGV(nlist) = l;
  }
  if (l > 2 && open(FACEU(l)) && !open(FACEU(l + 1)) && open(FACEU(l - 1)) && open(FACEU(l - 2)))
    OBCFACD(l) = OBCFACC(l) = BCWEIGHT;
  const i32 ln = LJPLUS(l);
  if (!open(FACEV(l)) && open(FACEV(ln)) && open(FACEV(LJPLUS(ln)))) {
    LBCFLAGU(nlist) = ln;
    OBCFACD(ln) = OBCFACC(ln) = BCWEIGHT;
  } else {
    LBCFLAGU(nlist) = l;
  }
  const i32 ls = LJMINUS(l);
  if (open(FACEV(l)) && !open(FACEV(LJPLUS(l))) && open(FACEV(ls)) && open(FACEV(LJMINUS(ls))))
    OBCFACD(l) = OBCFACC(l) = BCWEIGHT;
}

void boundary_list() {
  nlist = 0;
  for (i32 n = 1; n <= NQSIJ; ++n) {
    const i32 l = LIJ(QSIJ_I(n), QSI(n));
    listed_cell(l, l < LA - 1);
  }
  for (i32 n = 1; n <= NSTRUCT; ++n) listed_cell(LIJ(STRUCT_IU(n), STRV1(n)), true);
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    if (!has_downstream(n)) continue;
    const i32 l = LIJ(STRUCT_ID(n), STRV3(n));
    listed_cell(l, l < LA - 2);
  }
  for (i32 n = 1; n <= NWRCELL; ++n) listed_cell(LIJ(WR_IU(n), WRIUP(n)), true);
  for (i32 n = 1; n <= NWRCELL; ++n) listed_cell(LIJ(WR_ID(n), WRIDN(n)), true);

  // Open-boundary cells, south, west, east, north, with their interior neighbour as the
  // partner across the boundary.
  i32 k = 0;
  for (i32 m = 1; m <= NOBCS; ++m) {
    const i32 l = OBCL1(m);
    LTRANMASK(++k) = l;
    list_entry(l, l, LJPLUS(l));
  }
  for (i32 m = 1; m <= NOBCW; ++m) {
    const i32 l = OBCL2(m);
    LTRANMASK(++k) = l;
    list_entry(l, l + 1, l);
  }
  for (i32 m = 1; m <= NOBCE; ++m) {
    const i32 l = OBCL3(m);
    LTRANMASK(++k) = l;
    list_entry(l, l - 1, l);
  }
  for (i32 m = 1; m <= NOBCN; ++m) {
    const i32 l = OBCL4(m);
    LTRANMASK(++k) = l;
    list_entry(l, l, LJMINUS(l));
  }
  NOPENBC = k;

  for (const ConcSide& s : conc_sides)
    for (i32 m = 1; m <= s.count; ++m) {
      const i32 l = LIJ(s.i(m), s.j(m));
      s.list(m) = l;
      WQBCMASK(l) = 0.0f;
    }

  for (i32 n = 1; n <= NQJPIJ; ++n) {
    list_entry(LIJ(JP_J(n), JETA3(n)), 1, 1);
    if (JP_I(n) == 2) list_entry(LIJ(JPPARI9(n), JETB10(n)), 1, 1);
  }

  // Channel links: the first cell and its partner, the third position when given, else
  // the second; (1, 1) stands for no cell. Their partner entries stay as they were.
  for (i32 n = 1; n <= NCHANCON; ++n) {
    const i32 l1 = water_cell("MODCHAN.INP", n, CHAN_V3(n), CHANJ1(n));
    const bool second = !(CHAN_V2(n) == 1 && CHANJ2(n) == 1);
    const bool third = !(CHAN_V1(n) == 1 && CHANJ3(n) == 1);
    CHANLCHAN2(n) = l1;
    CHANLCHAN(n) = second ? water_cell("MODCHAN.INP", n, CHAN_V2(n), CHANJ2(n)) : 1;
    CHANLHOST(n) = third ? water_cell("MODCHAN.INP", n, CHAN_V1(n), CHANJ3(n)) : 1;
    LBCFLAG(nlist + 1) = l1;
    LBCFLAG(nlist + 2) = third ? CHANLHOST(n) : (second ? CHANLCHAN(n) : l1);
    nlist += 2;
  }
  NBCLIST = nlist;
}

void write_diagnostics() {
  const std::string path = out_path("SETBC.DIA");
  remove_if_exists(path);
  TextOut f;
  f.open_or_stop(path, FileMode::Create);
  for (i32 l = 2; l <= LA; ++l)
    f.write(Fmt("(2I5,8E13.4)") << IL(l) << JL(l) << FACEU(l) << FACEU(l + 1) << FACEV(l)
                                << FACEV(LJPLUS(l)) << CELLSWITCH(l));
  f.close();
}

}  // namespace

void SETBCS() {
  check_inputs();
  faces_from_types();
  mapped_connections();
  open_boundaries();
  structure_faces();
  face_lengths();
  if (SETBCOPT == 1) CELLMASK();
  for (i32 n = 1; n <= NQSIJ; ++n) {
    const i32 l = LIJ(QSIJ_I(n), QSI(n));
    QSIJL(n) = l;
    width_factor(QSIJAUX(n), QSJ(n), l);
  }
  for (i32 n = 1; n <= NSTRUCT; ++n)
    width_factor(QCTLAUX(n), STRV6(n), LIJ(STRUCT_IU(n), STRV1(n)));
  face_weights();
  boundary_list();
  for (i32 l = 1; l <= LC; ++l) {
    FACESW2(l) = FACEU(l);
    FACESW3(l) = FACEV(l);
  }
  if (IDEBUG) write_diagnostics();
}

}  // namespace kova
