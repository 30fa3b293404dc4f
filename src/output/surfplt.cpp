// SURFPLT: the water surface and the bed of every water cell at a snapshot time: the text
// contour file SURFCON.OUT (surface and bottom elevation, depth, top-layer and total bed
// thickness [m]) or the binary depth snapshot QV_WS.OUT [m] of the post-processor. Called by
// the time loops at the snapshot times, at the run end and before a solver stop.
#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Run {
  bool made = false;  // this run has created its file
  ByteBuffer depths;  // one snapshot, built here and written at once
};
state::RunWork<Run> kept{"SURFPLT"};

void write_contours() {
  const bool create = SURFPLTFIRST == 1 || !kept->made;
  std::string text;
  if (create) {
    text += (Fmt("(A80)") << Text<80>("INSTANTANEOUS SURFACE ELEVATION CONTOURS")).str();
    text += (Fmt("(2I10)") << LA - 1 << i32{1}).str();
    text += (Fmt("(12F12.4)") << 0.0f).str();
    SURFPLTFIRST = 0;
  }
  text += (Fmt("(I10,E12.4)") << N << snapshot_time_in_units()).str();
  if (SURFPLTOPT >= 0) {
    for (i32 l = 2; l <= LA; ++l) {
      // Without a bed set up (KBT(L) = 0) there is no top layer: its thickness is 0.
      const f32 top = KBT(l) >= 1 ? HBED(l, KBT(l)) : 0.0f;
      const f32 surface = BELV(l) + HP(l);
      if (SURFPLTOPT == 0) {
        text += (Fmt("(9F14.5)") << surface << BELV(l) << HP(l) << top << HBEDT(l)).str();
      } else if (SURFPLTOPT == 1) {
        text += (Fmt("(2I5,1X,9F14.5)")
                 << IL(l) << JL(l) << surface << BELV(l) << HP(l) << top << HBEDT(l))
                    .str();
      } else {
        text += (Fmt("(2I5,1X,9F14.5)") << IL(l) << JL(l) << XCELL(l) << YCELL(l) << surface
                                        << BELV(l) << HP(l) << top << HBEDT(l))
                    .str();
      }
    }
  }
  ByteBuffer b;
  b.raw(text.data(), text.size());
  write_output_file("SURFCON.OUT", create ? FileMode::Create : FileMode::Append, b);
  kept->made = true;
}

void write_depths() {
  ByteBuffer& b = kept->depths;
  b.clear();
  const bool create = SURFPLTFIRST == 1 || !kept->made;
  if (create) {
    b.put(i32{101});
    b.put(IC);
    b.put(JC);
    b.put(LA - 1);
    SURFPLTFIRST = 0;
  }
  set_snapshot_step();
  b.put(N);
  b.put(snapshot_day(false));
  b.put(DTSTEP);
  for (i32 l = 2; l <= LA; ++l) b.put(HP(l));
  write_output_file("QV_WS.OUT", create ? FileMode::Create : FileMode::Append, b);
  kept->made = true;
}

}  // namespace

void SURFPLT() {
  if (SURFPLTOPT <= 2) write_contours();
  if (SURFPLTOPT == 3) write_depths();
}

}  // namespace kova
