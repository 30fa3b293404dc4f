// Ice cover from time series: ICECOVER.INP holds series of ice-cover fraction and ice
// thickness [m], ICEMAP.INP the weight of each series in each cell. Read at start-up with
// ice cover on, after the wind series; the surface forcing interpolates them every step.
#include <string>

#include "input/side_forcing.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using forcing::nth;

void read_icecover() {
  SideFile f("ICECOVER.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.set_error_text("ICECOVER.INP: READING ERROR");
  f.skip(14);
  for (i32 n = 1; n <= ICEMAPOPT; ++n) {
    ICECURC(n) = 0.0f;
    ICECURH(n) = 0.0f;
    ICEPTR(n) = 1;
    f32 cover_factor = 0, thickness_factor = 0;
    f.read_expecting(nth("HEADER OF SERIES", n, ICEMAPOPT) + ": AN INTEGER, 4 REALS", ICENPTS(n),
                     ICETCONV(n), ICETADD(n), cover_factor, thickness_factor);
    f.check_count("POINTS OF SERIES " + std::to_string(n), ICENPTS(n), "TSERPAR264", TSERPAR264);
    for (i32 m = 1; m <= ICENPTS(n); ++m)
      f.read_expecting(nth("POINT", m, ICENPTS(n)) + " OF SERIES " + std::to_string(n) +
                           ": TIME, COVER, THICKNESS",
                       ICESERT(m, n), ICESERC(m, n), ICESERH(m, n));
    for (i32 m = 1; m <= ICENPTS(n); ++m) {
      ICESERT(m, n) += ICETADD(n);
      ICESERC(m, n) *= cover_factor;
      ICESERH(m, n) *= thickness_factor;
    }
  }
}

// The weights read replace the start weights of series 1.
void read_icemap() {
  SideFile f("ICEMAP.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.skip(4);
  f.cell_records(1, std::to_string(ICEMAPOPT) + " REALS", [](i32 l, ListRead& r) {
    for (i32 n = 1; n <= ICEMAPOPT; ++n) r >> ICEWGT(l, n);
  });
}

}  // namespace

void read_side_ice() {
  if (ICEOPT != 1) return;
  if (ICEMAPOPT > 0) {
    for (i32 l = 2; l <= LA; ++l) {
      ICEWGT(l, 1) = 1.0f;
      ICETHK(l) = 0.0f;
      ICECELL(l) = 0.0f;
    }
    read_icecover();
  }
  if (ICEMAPOPT > 1) read_icemap();
}

}  // namespace kova
