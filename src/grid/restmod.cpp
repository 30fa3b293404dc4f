// End-of-run restart snapshot without the cells a user lists in "restmod.inp", in the record
// order the half-layer restart reader takes: per cell the depths [m], flows [m3/s], layer
// velocities [m/s], turbulence and five groups (salinity, temperature, dye, the first
// cohesive class with its top bed mass, shellfish larvae), then their open-boundary memory.
// Run once after the last step when RESTARTOUTMODE = -2, in place of the end-of-run RESTOUT.
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "grid/restart_io.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The cells "restmod.inp" leaves out, marked by cell index. A cell listed twice is left out
// once; there is no limit on the length of the list.
std::vector<char> listed_cells() {
  std::vector<char> out(static_cast<std::size_t>(LC) + 1, 0);
  SideFile in("restmod.inp", SideFile::Need::Required, SideFile::Progress::None);
  i32 nskip = 0;
  in.read_expecting("RECORD 1: THE NUMBER OF CELLS TO LEAVE OUT", nskip);
  if (nskip < 0)
    fatal_stop("RESTMOD.INP: RECORD 1: THE NUMBER OF CELLS TO LEAVE OUT IS " +
               std::to_string(nskip) + "; IT MUST NOT BE NEGATIVE");
  for (i32 j = 1; j <= nskip; ++j) {
    i32 i = 0, jj = 0;
    in.read_expecting("RECORD " + std::to_string(j + 1) + " OF " + std::to_string(nskip + 1) +
                          ": I, J OF A CELL TO LEAVE OUT",
                      i, jj);
    out[static_cast<std::size_t>(in.water_cell(j + 1, i, jj))] = 1;
  }
  return out;
}

}  // namespace

void RESTMOD() {
  console("READING RESTART FILE: RESTMOD.INP");
  // The list is read before the snapshot is begun, so a bad list leaves every file as it was.
  const std::vector<char> skip = listed_cells();

  std::vector<f32> buf;
  std::vector<i32> ibuf;
  buf.reserve(KC + 2);
  ibuf.reserve(KC + 1);
  const restart::Values v;
  ReplaceFile f(out_path("RESTART.OUT"));
  restart::write_header(f);
  for (i32 l = 2; l <= LA; ++l) {
    if (skip[static_cast<std::size_t>(l)] != 0) continue;
    restart::write_flow_records(f, l, v, buf);
    buf.clear();
    if (IGRPRSTOUT(GRP_SAL) == 1) {
      restart::write_layers(f, SAL, l, buf);
      restart::write_layers(f, SAL1, l, buf);
    }
    if (IGRPRSTOUT(GRP_TEM) == 1) {
      restart::write_layers(f, TEM, l, buf);
      restart::write_layers(f, TEM1, l, buf);
    }
    if (IGRPRSTOUT(GRP_DYE) == 1) {
      restart::write_layers(f, DYE, l, buf);
      restart::write_layers(f, DYE1, l, buf);
    }
    if (IGRPRSTOUT(GRP_SFL) == 1) {
      buf.push_back(SEDB(l, 1, 1));
      for (i32 k = 1; k <= KC; ++k) buf.push_back(SED(l, k, 1));
      restart::write_reals(f, buf.data(), KC + 1);
      buf.clear();
      buf.push_back(SEDB1(l, 1, 1));
      for (i32 k = 1; k <= KC; ++k) buf.push_back(SED1(l, k, 1));
      restart::write_reals(f, buf.data(), KC + 1);
      buf.clear();
    }
    if (IGRPRSTOUT(GRP_TOX) == 1) {
      restart::write_layers(f, SFL, l, buf);
      restart::write_layers(f, SFL1, l, buf);
    }
  }
  // In this layout the third index of the boundary tables is the group number itself.
  for (i32 g = 1; g <= 5; ++g)
    if (IGRPRSTOUT(g) == 1) restart::write_boundary_memory(f, g, buf, ibuf);
  f.commit();
}

}  // namespace kova
