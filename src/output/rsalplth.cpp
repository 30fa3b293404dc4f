// RSALPLTH: the residual horizontal contour file of one constituent group, a block per
// averaging period: per water cell the period mean in the surface and in the bottom layer,
// with a bed value (sediment, toxics) or the settled larvae as a third column. The first call
// of a run makes the files of every transported group afresh with their headers.
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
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
  std::string text = (Fmt("(A80)") << Text<80>(f.title)).str();
  text += (Fmt("(2I10)") << LA - 1 << f.nv).str();
  Fmt v("(12F12.4)");
  v << 0.0f << 99.0f;
  if (f.nv == 3) v << -99.0f;
  text += v.str();
  put(f.name, FileMode::Create, text);
}

// The value of a bed layer field at the top bed layer, 0 where the cell has no bed.
f32 top_bed(const FArray<f32, 2>& a, i32 l) { return KBT(l) >= 1 ? a(l, KBT(l)) : 0.0f; }
f32 top_bed_tox(i32 l) { return KBT(l) >= 1 ? TOXBLPF(l, KBT(l), 1) : 0.0f; }

// One cell line by the group's plot option; options above 2 write none.
void cell_line(std::string& text, i32 opt, i32 l, const f32* v, i32 nv) {
  if (opt == 0) {
    text += Fmt("(1X,6F14.6)").items(v, nv).str();
  } else if (opt == 1) {
    text += (Fmt("(2I5,1X,6F14.6)") << IL(l) << JL(l)).items(v, nv).str();
  } else if (opt == 2) {
    text += (Fmt("(2I5,1X,6F14.6)") << IL(l) << JL(l) << XCELL(l) << YCELL(l)).items(v, nv).str();
  }
}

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
  const std::string stamp = (Fmt("(I10,E12.4)") << N << snapshot_time_in_units()).str();
  const i32 opt = IHPLOTOPT(igrp);
  std::string text = stamp;
  std::string part = igrp == 5 ? stamp : std::string();
  for (i32 l = 2; l <= LA; ++l) {
    f32 v[3] = {clpf(l, KC), clpf(l, 1), 0.0f};
    if (igrp == 4) v[2] = SFLAUX(l);
    if (igrp == 5) v[2] = 1000.0f * top_bed_tox(l);
    if (igrp == 6) v[2] = top_bed(SEDBTLPF, l);
    if (igrp == 7) v[2] = top_bed(SNDBTLPF, l);
    cell_line(text, opt, l, v, kFiles[igrp].nv);
    if (igrp == 5) {
      const f32 p[3] = {TOXFPLPF(l, KC, 1, 1), TOXFPLPF(l, 1, 1, 1), top_bed_tox(l)};
      cell_line(part, opt, l, p, 3);
    }
  }
  put(kFiles[igrp].name, FileMode::Append, text);
  if (igrp == 5) put(kFiles[0].name, FileMode::Append, part);
}

}  // namespace kova
