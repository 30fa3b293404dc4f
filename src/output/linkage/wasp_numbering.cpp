// The WASP segment numbering over the cells of the second cell map, the neighbours of a
// linkage cell found on the maps, and the weight of the correction terms set at the entry of
// every writer call.
#include "output/linkage/wasp.hpp"

namespace kova {

bool wasp_selected() {
  return WASP_OPTION == 4 || WASP_OPTION == 5 || WASP_OPTION == 6 || WASP_OPTION == 7 ||
         WASP_OPTION == 17;
}

void wasp_entry() { PERIODFAC = NAVGINT >= NSTEPSPERIOD ? 1.0f : 0.0f; }

i32 wasp_nwsegl() { return NLINKCELL >= 2 ? NLINKCELL - 1 : 0; }

i32 wasp_nwseg() { return KC * wasp_nwsegl(); }

i32 wasp_segment_count() {
  const i32 n = (KC + 1) * wasp_nwsegl();
  return WASP_OPTION == 4 ? n : n + 1;
}

i32 wasp_cell(i32 lt) { return LIJ(ILLT(lt), JLLT(lt)); }

i32 wasp_lt_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return 0;
  return LIJLT(i, j);
}

i32 wasp_cell_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return 0;
  return LIJ(i, j);
}

bool wasp_boundary_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return false;
  return IJCTLT(i, j) == 8;
}

i32 wasp_west_lt(i32 lt) { return wasp_lt_at(ILLT(lt) - 1, JLLT(lt)); }
i32 wasp_east_lt(i32 lt) { return wasp_lt_at(ILLT(lt) + 1, JLLT(lt)); }
i32 wasp_south_lt(i32 lt) { return wasp_lt_at(ILLT(lt), JLLT(lt) - 1); }
i32 wasp_north_lt(i32 lt) { return wasp_lt_at(ILLT(lt), JLLT(lt) + 1); }

}  // namespace kova
