// RVELPLTH: the residual horizontal velocity vectors at the cell centres, near the surface
// and near the bed, turned to east and north [cm/s]: the Eulerian mean transport velocity
// (RVELVCH.OUT), the vector-potential transport velocity (PVELVCH.OUT) and their sum, the
// mean mass transport velocity (MVELVCH.OUT). Transports are divided by the initial depth.
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr const char* kNames[3] = {"RVELVCH.OUT", "PVELVCH.OUT", "MVELVCH.OUT"};
constexpr const char* kTitles[3] = {"HORIZ EULERIAN MEAN TRANSPORT VELOCITY",
                                    "HORIZ VECTOR POTENTIAL TRANSPORT VELOCITY",
                                    "HORIZ MEAN MASS TRANSPORT VELOCITY"};

struct EastNorth {
  f32 e, n;
};

// The cell-centre velocity of layer k from the west-face array fx and the south-face array fy.
EastNorth centre(const FArray<f32, 2>& fx, const FArray<f32, 2>& fy, i32 l, i32 k) {
  const f32 u = 50.0f * CELLFLAGB(l) * (fx(l + 1, k) + fx(l, k)) / HCELLINIT(l);
  const f32 v = 50.0f * CELLFLAGB(l) * (fy(LJPLUS(l), k) + fy(l, k)) / HCELLINIT(l);
  return {ROTUE(l) * u + ROTVE(l) * v, ROTUN(l) * u + ROTVN(l) * v};
}

}  // namespace

void RVELPLTH() {
  std::string text[3];
  FileMode mode = FileMode::Append;
  if (RVELPLTHFIRST == 1) {
    // Options 2 and 3 write their counts of VPLTHFLAG2 and VPLTHFLAG, which nothing sets.
    const i32 nv = RVELPLTOPT == 1 ? LA - 1 : 0;
    for (int f = 0; f < 3; ++f) {
      text[f] += (Fmt("(A80)") << Text<80>(kTitles[f])).str();
      text[f] += (Fmt("(2I10)") << nv << i32{2}).str();
      text[f] += (Fmt("(12F12.4)") << 0.0f << 99.0f).str();
    }
    RVELPLTHFIRST = 0;
    mode = FileMode::Create;
  }
  std::string stamp;
  plot_time_line(stamp, N, snapshot_time_in_units());
  for (auto& t : text) t += stamp;
  if (RVELPLTOPT == 1) {
    for (i32 l = 2; l <= LA; ++l) {
      const EastNorth rs = centre(QXLPF, QYLPF, l, KC), rb = centre(QXLPF, QYLPF, l, 1);
      const EastNorth ps = centre(VVELLPF, UVELLPF, l, KC), pb = centre(VVELLPF, UVELLPF, l, 1);
      const EastNorth ms{rs.e + ps.e, rs.n + ps.n}, mb{rb.e + pb.e, rb.n + pb.n};
      const EastNorth* v[3][2] = {{&rs, &rb}, {&ps, &pb}, {&ms, &mb}};
      for (int f = 0; f < 3; ++f) {
        const f32 vec[4] = {v[f][0]->e, v[f][0]->n, v[f][1]->e, v[f][1]->n};
        contour_cell_line(text[f], 2, l, vec);
      }
    }
  }
  for (int f = 0; f < 3; ++f) {
    ByteBuffer b;
    b.raw(text[f].data(), text[f].size());
    write_output_file(kNames[f], mode, b);
  }
}

}  // namespace kova
