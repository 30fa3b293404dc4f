// RSALPLTH: the residual horizontal contour file of one constituent group, a block per
// averaging period: per water cell the period mean in the surface and in the bottom layer,
// with a bed value (sediment, toxics) or the settled larvae as a third column. The first call
// of a run makes the files of every transported group afresh with their headers.
#include <span>
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct File {
  const char* name;
  const char* title;
  i32 nv;  // value columns
};
// Per group 1..7; index 0 is the toxics' particulate-fraction file.
constexpr File kFiles[8] = {
    {"RTXPCNH.OUT", "RESIDUAL HORIZ TOXIC PART FRAC CONTOURS", 3},
    {"RSALCNH.OUT", "RESIDUAL HORIZONTAL SALINITY CONTOURS", 2},
    {"RTEMCNH.OUT", "RESIDUAL HORIZONTAL TEMPERATURE CONTOURS", 2},
    {"RDYECNH.OUT", "RESIDUAL HORIZONTAL DYE CONC CONTOURS", 2},
    {"RSFLCNH.OUT", "RESIDUAL HORIZONTAL SFL CONC CONTOURS", 3},
    {"RTOXCNH.OUT", "RESIDUAL HORIZ TOXIC CONTAM CONC CONTOURS", 3},
    {"RSEDCNH.OUT", "RESIDUAL HORIZ COHESIVE SEDIMENT CONC CONTOURS", 3},
    {"RSNDCNH.OUT", "RESIDUAL HORIZ NONCOH SEDIMENT CONC CONTOURS", 3},
};

void put(const char* name, FileMode mode, const std::string& text) {
  ByteBuffer b;
  b.raw(text.data(), text.size());
  write_output_file(name, mode, b);
}

void make(const File& f) {
  const f32 levels[3] = {0.0f, 99.0f, -99.0f};
  std::string text;
  contour_header(text, f.title, std::span<const f32>(levels, static_cast<std::size_t>(f.nv)));
  put(f.name, FileMode::Create, text);
}

// The value of a bed layer field at the top bed layer, 0 where the cell has no bed.
f32 top_bed(const FArray<f32, 2>& a, i32 l) { return KBT(l) >= 1 ? a(l, KBT(l)) : 0.0f; }
f32 top_bed_tox(i32 l) { return KBT(l) >= 1 ? TOXBLPF(l, KBT(l), 1) : 0.0f; }

}  // namespace

void RSALPLTH(i32 igrp, const FArray<f32, 2>& clpf) {
  if (IRESFIRST(igrp) == 1) {
    for (i32 g : {1, 2, 3, 6, 7, 5, 4}) {
      if (ISTRAN(g) < 1) continue;
      make(kFiles[g]);
      if (g == 5) make(kFiles[0]);
    }
    for (i32 g = 1; g <= 7; ++g) IRESFIRST(g) = 0;
  }
  std::string stamp;
  plot_time_line(stamp, N, snapshot_time_in_units());
  const i32 opt = IHPLOTOPT(igrp);
  std::string text = stamp;
  std::string part = igrp == 5 ? stamp : std::string();
  for (i32 l = 2; l <= LA; ++l) {
    f32 v[3] = {clpf(l, KC), clpf(l, 1), 0.0f};
    if (igrp == 4) v[2] = SFLAUX(l);
    if (igrp == 5) v[2] = 1000.0f * top_bed_tox(l);
    if (igrp == 6) v[2] = top_bed(SEDBTLPF, l);
    if (igrp == 7) v[2] = top_bed(SNDBTLPF, l);
    contour_cell_line(text, opt, l,
                      std::span<const f32>(v, static_cast<std::size_t>(kFiles[igrp].nv)));
    if (igrp == 5) {
      const f32 p[3] = {TOXFPLPF(l, KC, 1, 1), TOXFPLPF(l, 1, 1, 1), top_bed_tox(l)};
      contour_cell_line(part, opt, l, p);
    }
  }
  put(kFiles[igrp].name, FileMode::Append, text);
  if (igrp == 5) put(kFiles[0].name, FileMode::Append, part);
}

}  // namespace kova
