// RSURFPLT: the residual surface-elevation contour file RSURFCN.OUT, a block per averaging
// period: per water cell its indices, coordinates and the period-mean surface elevation, the
// mean depth on the bed elevation of the moment [m]. Its title is that of the instantaneous
// file, as the readers of both expect.
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {

void RSURFPLT() {
  std::string text;
  FileMode mode = FileMode::Append;
  if (RSURFPLTFIRST == 1) {
    text += (Fmt("(A80)") << Text<80>("INSTANTANEOUS SURFACE ELEVATION CONTOURS")).str();
    text += (Fmt("(2I10)") << LA - 1 << i32{1}).str();
    text += (Fmt("(12F12.4)") << 0.0f).str();
    RSURFPLTFIRST = 0;
    mode = FileMode::Create;
  }
  text += (Fmt("(I10,E12.4)") << N << snapshot_time_in_units()).str();
  for (i32 l = 2; l <= LA; ++l)
    text += (Fmt("(2I5,1X,6F14.6)") << IL(l) << JL(l) << XCELL(l) << YCELL(l)
                                    << HLPF(l) + BELV(l))
                .str();
  ByteBuffer b;
  b.raw(text.data(), text.size());
  write_output_file("RSURFCN.OUT", mode, b);
}

}  // namespace kova
