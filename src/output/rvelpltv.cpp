// RVELPLTV: residual velocities on the vertical velocity sections [cm/s], nine files per
// section: normal and tangential contours and in-section vectors (tangential with vertical)
// of the Eulerian mean transport velocity (ERT), the vector-potential transport velocity
// (VPT) and their sum, the mean mass transport velocity (MMT). Horizontal components stay in
// the grid directions turned by the section angle.
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Kind {
  const char* name;  // file name before the section digit
  const char* title;
};
constexpr Kind kKinds[9] = {
    {"RVLCNV", "NORMAL ERT VELOCITY CONTOURS"},     {"PVLCNV", "NORMAL VPT VELOCITY CONTOURS"},
    {"MVLCNV", "NORMAL MMT VELOCITY CONTOURS"},     {"RVLCVT", "TANGENTIAL ERT VELOCITY CONTOURS"},
    {"PVLCVT", "TANGENTIAL VPT VELOCITY CONTOURS"}, {"MVLCVT", "TANGENTIAL MMT VELOCITY CONTOURS"},
    {"RVLVCV", "TANGENTIAL ERT VELOCITY VECTORS"},  {"PVLVCV", "TANGENTIAL VPT VELOCITY VECTORS"},
    {"MVLVCV", "TANGENTIAL MMT VELOCITY VECTORS"},
};

// One cell's velocities of the three families in every layer.
struct Column {
  f32 norm[3], tang[3], vert[3];  // R, P, M
};

void put(const std::string& name, FileMode mode, const std::string& text) {
  ByteBuffer b;
  b.raw(text.data(), text.size());
  write_output_file(name, mode, b);
}

// Normal, tangential and vertical velocity of one family from its face arrays fx (west),
// fy (south) and interface array fz. A cell without mean depth has no velocity: 0.
void family(const FArray<f32, 2>& fx, const FArray<f32, 2>& fy, const FArray<f32, 2>& fz, i32 l,
            i32 k, f32 cs, f32 sn, f32& norm, f32& tang, f32& vert) {
  const f32 sx = fx(l, k) + fx(l + 1, k);
  const f32 sy = fy(l, k) + fy(LJPLUS(l), k);
  const f32 h = HLPF(l);
  norm = h > 0.0f ? ((sx * cs) + (sy * sn)) * 50.0f / h : 0.0f;
  tang = h > 0.0f ? ((sy * cs) - (sx * sn)) * 50.0f / h : 0.0f;
  vert = (fz(l, k) + fz(l, k - 1)) * 50.0f;
}

}  // namespace

void RVELPLTV() {
  const bool first = RVELPLTVFIRST == 1;
  RVELPLTVFIRST = 0;
  std::string stamp;
  plot_time_line(stamp, N, snapshot_time_in_units());
  for (i32 n = 1; n <= NSECTVELV; ++n) {
    std::string text[9];
    for (int f = 0; f < 9; ++f) {
      if (first) section_header(text[f], kKinds[f].title, VVPLTTEXT1(n), IVPLOTVEL(n));
      text[f] += stamp;
    }
    const f32 theta = PI * VELPLTVFIX1(n) / 180.0f;
    const f32 cs = std::cos(theta), sn = std::sin(theta);
    for (i32 m = 1; m <= IVPLOTVEL(n); ++m) {
      const i32 l = LIJ(VSECTVEL(m, n), VPROFJ(m, n));
      std::vector<f32> blocks[9][2];
      for (auto& b : blocks)
        for (auto& v : b) v.reserve(static_cast<std::size_t>(KC));
      for (i32 k = 1; k <= KC; ++k) {
        Column c;
        family(QXLPF, QYLPF, QZLPF, l, k, cs, sn, c.norm[0], c.tang[0], c.vert[0]);
        family(VVELLPF, UVELLPF, UVWAVG, l, k, cs, sn, c.norm[1], c.tang[1], c.vert[1]);
        c.norm[2] = c.norm[0] + c.norm[1];
        c.tang[2] = c.tang[0] + c.tang[1];
        c.vert[2] = c.vert[0] + c.vert[1];
        for (int r = 0; r < 3; ++r) {
          blocks[r][0].push_back(c.norm[r]);
          blocks[3 + r][0].push_back(c.tang[r]);
          blocks[6 + r][0].push_back(c.tang[r]);
          blocks[6 + r][1].push_back(c.vert[r]);
        }
      }
      for (int f = 0; f < 9; ++f) {
        section_cell_line(text[f], l, HLPF(l) - HCELLINIT(l), HCELLINIT(l));
        layer_block(text[f], blocks[f][0]);
        if (f >= 6) layer_block(text[f], blocks[f][1]);
      }
    }
    for (int f = 0; f < 9; ++f)
      put(std::string(kKinds[f].name) + std::to_string(n) + ".OUT",
          first ? FileMode::Create : FileMode::Append, text[f]);
  }
}

}  // namespace kova
