// SALPLTV: one record of the instantaneous vertical-section contour files of a constituent
// group: per section cell its position, surface and bottom value [m] and the concentration of
// every layer [units of the group], a block per class for the toxics and sediments. Called by
// the time loops at the group's section-plot steps (card C74).
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Group {
  const char* stem;
  const char* title;
};

constexpr Group kGroups[8] = {
    {"", ""},
    {"SALCNV", "INSTANTANEOUS SALINITY CONTOURS"},
    {"TEMCNV", "INSTANTANEOUS TEMPERATURE CONTOURS"},
    {"DYECNV", "INSTANTANEOUS DYE CONC CONTOURS"},
    {"SFLCNV", "INSTANT SHELLFISH LARVAE CONTOURS"},
    {"TOXCNV", "INSTANT TOXIC CONTAM CONC CONTOURS"},
    {"SEDCNV", "INSTANT COHESIVE SED CONC CONTOURS"},
    {"SNDCNV", "INSTANT NONCOH SED CONC CONTOURS"},
};

struct Work {
  std::vector<f32> layer;  // the values of one block
  std::string text;
};
state::RunWork<Work> kept{"SALPLTV"};

// The classes of a group: one block per class for groups 5 to 7, one block otherwise.
i32 classes_of(i32 k) {
  if (k == 5) return NTOX;
  if (k == 6) return NSED;
  if (k == 7) return NSND;
  return 1;
}

f32 value_of(i32 k, i32 l, i32 kk, i32 c) {
  switch (k) {
    case 1:
      return SAL(l, kk);
    case 2:
      return TEM(l, kk);
    case 3:
      return DYE(l, kk);
    case 4:
      return SFL(l, kk);
    case 5:
      return TOX(l, kk, c);
    case 6:
      return SED(l, kk, c);
    default:
      return SND(l, kk, c);
  }
}

}  // namespace

void SALPLTV(i32 k) {
  Work& w = *kept;
  const i32 nsect = std::min(NSECTSALV, 9);
  bool create = false;
  if (IVPLTFIRST(k) == 1) {
    IVPLTFIRST(k) = 0;
    if (ISTRAN(k) < 1) return;
    create = true;
  }
  if (ISTRAN(k) < 1) return;
  const f32 t = snapshot_time_in_units();
  w.layer.resize(static_cast<std::size_t>(std::max(KC, 0)));
  for (i32 s = 1; s <= nsect; ++s) {
    std::string& out = w.text;
    out.clear();
    if (create) section_header(out, kGroups[k].title, VSECTTITLE(s), IVPLOT(s));
    plot_time_line(out, N, t);
    for (i32 m = 1; m <= IVPLOT(s); ++m) {
      const i32 l = LIJ(VSECTSAL(m, s), SPROFJ(m, s));
      // Salinity always carries the surface and the bed elevation; the other groups the
      // surface by their reference switch and the initial depth.
      f32 surface, bottom;
      if (k == 1) {
        surface = P(l) * GRAVINV;
        bottom = BELV(l);
      } else {
        surface = P(l) * GRAVINV - (HCELLINIT(l) + BELV(l)) * SALPLTVFIX(k);
        bottom = HCELLINIT(l);
      }
      section_cell_line(out, l, surface, bottom);
      for (i32 c = 1; c <= classes_of(k); ++c) {
        for (i32 kk = 1; kk <= KC; ++kk) w.layer[kk - 1] = value_of(k, l, kk, c);
        layer_block(out, w.layer);
      }
    }
    ByteBuffer b;
    b.raw(out.data(), out.size());
    write_output_file(kGroups[k].stem + std::to_string(s) + ".OUT",
                      create ? FileMode::Create : FileMode::Append, b);
  }
}

}  // namespace kova
