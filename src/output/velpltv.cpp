// VELPLTV: one record of the instantaneous velocity files of the vertical sections of cards C77
// to C79: per section cell the velocity normal to the section, and the tangential and the
// vertical velocity, at every layer centre [cm/s]. Called by the time loops every C77V2-th
// part of the reference period.
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/face_terms.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Work {
  std::vector<f32> vn, vt, vw;
  std::string normal, vectors;
};
state::RunWork<Work> kept{"VELPLTV"};

}  // namespace

void VELPLTV() {
  Work& w = *kept;
  const i32 nsect = std::min(NSECTVELV, 9);
  const bool create = VELPLTVFIRST == 1;
  VELPLTVFIRST = 0;
  const f32 t = snapshot_time_in_units();
  const std::size_t kc = static_cast<std::size_t>(std::max(KC, 0));
  w.vn.resize(kc);
  w.vt.resize(kc);
  w.vw.resize(kc);
  for (i32 s = 1; s <= nsect; ++s) {
    w.normal.clear();
    w.vectors.clear();
    if (create) {
      section_header(w.normal, "INSTANTANEOUS NORMAL VELOCITY CONTOURS", VVPLTTEXT1(s),
                     IVPLOTVEL(s));
      section_header(w.vectors, "INSTANTANEOUS TANGENTIAL VELOCITY VECTORS", VVPLTTEXT2(s),
                     IVPLOTVEL(s));
    }
    plot_time_line(w.normal, N, t);
    plot_time_line(w.vectors, N, t);
    const f32 c = std::cos(PI * VELPLTVFIX1(s) / 180.0f);
    const f32 sn = std::sin(PI * VELPLTVFIX1(s) / 180.0f);
    for (i32 m = 1; m <= IVPLOTVEL(s); ++m) {
      const i32 l = LIJ(VSECTVEL(m, s), VPROFJ(m, s));
      const i32 ln = LJPLUS(l);
      for (i32 k = 1; k <= KC; ++k) {
        // Sums of the two opposite face velocities: 50 times a sum is 100 times the mean,
        // the centre velocity in cm/s.
        const f32 uu = UVEL(l + 1, k) + UVEL(l, k);
        const f32 vv = VVEL(ln, k) + VVEL(l, k);
        w.vn[k - 1] = 50.0f * (uu * c + vv * sn);
        w.vt[k - 1] = -50.0f * (uu * sn - vv * c);
      }
      for (i32 k = 1; k <= KC; ++k) {
        const f32 gp = along_faces(l, k, UVEL, VVEL, [](i32 q) { return P(q); });
        const f32 gb = along_faces(l, k, UVEL, VVEL, [](i32 q) { return BELV(q); });
        w.vw[k - 1] = 50.0f * (WVEL(l, k) + WVEL(l, k - 1)) +
                      ZCEN(k) * GRAVINV * (100.0f * (P(l) - P1(l)) * DTINV + 50.0f * gp) +
                      (1.0f - ZCEN(k)) * 50.0f * gb;
      }
      const f32 surface = P(l) * GRAVINV - (HCELLINIT(l) + BELV(l)) * SALPLTVFIX(1);
      section_cell_line(w.normal, l, surface, HCELLINIT(l));
      section_cell_line(w.vectors, l, surface, HCELLINIT(l));
      layer_block(w.normal, w.vn);
      layer_block(w.vectors, w.vt);
      layer_block(w.vectors, w.vw);
    }
    const FileMode mode = create ? FileMode::Create : FileMode::Append;
    for (const auto& [stem, text] : {std::pair{"VELCNV", &w.normal}, {"VELVCV", &w.vectors}}) {
      ByteBuffer b;
      b.raw(text->data(), text->size());
      write_output_file(stem + std::to_string(s) + ".OUT", mode, b);
    }
  }
}

}  // namespace kova
