// A small model state for the mean-mass-transport averaging and its residual writers: the
// snapshot writers' basin (cells, layers, classes, tagged fields) with the averaging at rest
// (no linkage, no residual file switched on), the linkage numbering equal to the cell
// numbering and the diagonal neighbour and face switches of an all-water grid.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "snapshot_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {

class ResidualTest : public SnapshotTest {
 protected:
  void make_residual(const SnapSetup& s, i32 navgint, i32 nstepsperiod) {
    make(s);
    NAVGINT = navgint;
    NSTEPSPERIOD = nstepsperiod;
    MMTCOUNT = 1;
    MMTOPT = 0;
    NSTEPTOTAL = 1000000;
    ICM_LINK = 0;
    RCA_LINK = 0;
    WASP_OPTION = 0;
    LINKFIRST = 0;
    RESIDOPT3 = 0;
    CALMMTFIRST = 0;
    IRESPLOT.fill(0);
    IC74V4.fill(0);
    IRESFIRST.fill(0);
    IRESVFIRST.fill(0);
    RVELPLTOPT = 0;
    RSURFPLTSW = 0;
    C77V4 = 0;
    RO3DSW = 0;
    NSECTSALV = 0;
    NSECTVELV = 0;
    HMINDEPTH = 0.1f;
    NLINKCELL = LA;
    for (i32 l = 2; l <= LA; ++l) {
      ILLT(l) = IL(l);
      JLLT(l) = JL(l);
      ROTUE(l) = 1.0f;
      ROTVN(l) = 1.0f;
      ROTUN(l) = 0.0f;
      ROTVE(l) = 0.0f;
      HCELLINIT(l) = 2.0f;
      CELLFLAGB(l) = 1.0f;
    }
    for (i32 l = 1; l <= LC; ++l) LIMINUSJMINUS(l) = LC;
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      if (ls != LC && IL(ls) > 1) LIMINUSJMINUS(l) = LIJ(IL(ls) - 1, JL(ls));
      if (LIMINUSJMINUS(l) == 0) LIMINUSJMINUS(l) = LC;
    }
    for (i32 k = 1; k <= KC; ++k) {
      LAYERFRAC(k) = 1.0f / static_cast<f32>(KC);
      DZINTF(k) = static_cast<f32>(KC);
      ZCEN(k) = (static_cast<f32>(k) - 0.5f) / static_cast<f32>(KC);
    }
  }

  static std::vector<std::string> lines(const std::string& name) {
    std::ifstream f("#output/" + name);
    std::vector<std::string> v;
    for (std::string s; std::getline(f, s);) v.push_back(s);
    return v;
  }
};

}  // namespace kova::testing
