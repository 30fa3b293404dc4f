// RSURFPLT: the residual surface-elevation contour file RSURFCN.OUT, a block per averaging
// period: per water cell its indices, coordinates and the period-mean surface elevation, the
// mean depth on the bed elevation of the moment [m]. Its title is that of the instantaneous
// file, as the readers of both expect.
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {

void RSURFPLT() {
  std::string text;
  FileMode mode = FileMode::Append;
  if (RSURFPLTFIRST == 1) {
    const f32 level[1] = {0.0f};
    contour_header(text, "INSTANTANEOUS SURFACE ELEVATION CONTOURS", level);
    RSURFPLTFIRST = 0;
    mode = FileMode::Create;
  }
  plot_time_line(text, N, snapshot_time_in_units());
  for (i32 l = 2; l <= LA; ++l) {
    const f32 surface[1] = {HLPF(l) + BELV(l)};
    contour_cell_line(text, 2, l, surface);
  }
  ByteBuffer b;
  b.raw(text.data(), text.size());
  write_output_file("RSURFCN.OUT", mode, b);
}

}  // namespace kova
