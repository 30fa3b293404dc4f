// RSALPLTV: residual contour files on the vertical constituent sections, one file per
// section and family, a block per averaging period with a line per section cell and its
// layer values: salinity [psu] with the vertical diffusivity and the flux-averaged vertical
// diffusivity [cm2/s] (group 1), toxic class 1, and the cohesive and non-cohesive totals
// (groups 5 to 7). Groups 2 to 4 have no section files.
#include <span>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Family {
  const char* kind;  // file name before the section digit
  const char* title;
};
constexpr Family kSal{"RSALCV", "RESIDUAL SALINITY CONTOURS"};
constexpr Family kVis{"RVISCV", "RESIDUAL VERTICAL DIFFUSIVITY CONTOURS"};
constexpr Family kVef{"RVEFCV", "FLUX AVG RESID VERT DIFF CONTOURS"};
constexpr Family kTox{"RTOXCV", "RESIDUAL TOXIC CONTAMIANT CONTOURS"};
constexpr Family kSed{"RSEDCV", "RESIDUAL COHESIVE SED CONTOURS"};
constexpr Family kSnd{"RSNDCV", "RESIDUAL NONCOHESIVE SED CONTOURS"};

state::RunWork<std::vector<f32>> layer_values{"RSALPLTV"};

std::string file_name(const Family& f, i32 is) { return f.kind + std::to_string(is) + ".OUT"; }

void put(const std::string& name, FileMode mode, const std::string& text) {
  ByteBuffer b;
  b.raw(text.data(), text.size());
  write_output_file(name, mode, b);
}

// Layer values from the two interfaces that bound each layer, the bed and the surface
// counting as zero: the diffusivity with the depth (x 5000, half of 1e4 for cm2/s) and the
// salinity flux without it (x -50).
void diffusivity(i32 l, f32* d) {
  const i32 ks = KS;
  d[0] = 5000.0f * WMMT(l, 1) * HLPF(l);
  for (i32 k = 2; k <= ks; ++k) d[k - 1] = (WMMT(l, k - 1) + WMMT(l, k)) * 5000.0f * HLPF(l);
  d[KC - 1] = 5000.0f * WMMT(l, ks) * HLPF(l);
}
void salt_flux(i32 l, f32* d) {
  const i32 ks = KS;
  d[0] = -50.0f * ABDSALLPF(l, 1);
  for (i32 k = 2; k <= ks; ++k) d[k - 1] = -50.0f * (ABDSALLPF(l, k - 1) + ABDSALLPF(l, k));
  d[KC - 1] = -50.0f * ABDSALLPF(l, ks);
}

// The files of one group's families, all sections: made afresh with their headers on the
// group's first call, then one block appended.
template <std::size_t NF, class Fill>
void write_group(i32 g, const Family* const (&fam)[NF], Fill fill) {
  std::vector<f32>& v = *layer_values;
  if (v.empty()) v.assign(static_cast<std::size_t>(KCDIM), 0.0f);
  const bool first = IRESVFIRST(g) == 1;
  IRESVFIRST(g) = 0;
  std::string stamp;
  plot_time_line(stamp, N, snapshot_time_in_units());
  for (i32 is = 1; is <= NSECTSALV; ++is) {
    std::string text[NF];
    for (std::size_t f = 0; f < NF; ++f) {
      if (first) section_header(text[f], fam[f]->title, VSECTTITLE(is), IVPLOT(is));
      text[f] += stamp;
    }
    for (i32 m = 1; m <= IVPLOT(is); ++m) {
      const i32 l = LIJ(VSECTSAL(m, is), SPROFJ(m, is));
      for (std::size_t f = 0; f < NF; ++f) {
        fill(f, l, v.data());
        section_cell_line(text[f], l, HLPF(l) - HCELLINIT(l), HCELLINIT(l));
        layer_block(text[f], std::span<const f32>(v.data(), static_cast<std::size_t>(KC)));
      }
    }
    for (std::size_t f = 0; f < NF; ++f)
      put(file_name(*fam[f], is), first ? FileMode::Create : FileMode::Append, text[f]);
  }
}

void copy_layers(const FArray<f32, 2>& a, i32 l, f32* v) {
  for (i32 k = 1; k <= KC; ++k) v[k - 1] = a(l, k);
}

}  // namespace

void RSALPLTV(i32 g) {
  if (g == 1) {
    static constexpr const Family* fam[3] = {&kSal, &kVis, &kVef};
    write_group(g, fam, [](std::size_t f, i32 l, f32* v) {
      if (f == 0) copy_layers(SALLPF, l, v);
      if (f == 1) diffusivity(l, v);
      if (f == 2) salt_flux(l, v);
    });
  } else if (g == 5) {
    static constexpr const Family* fam[1] = {&kTox};
    write_group(g, fam, [](std::size_t, i32 l, f32* v) {
      for (i32 k = 1; k <= KC; ++k) v[k - 1] = TOXLPF(l, k, 1);
    });
  } else if (g == 6) {
    static constexpr const Family* fam[1] = {&kSed};
    write_group(g, fam, [](std::size_t, i32 l, f32* v) { copy_layers(SEDTLPF, l, v); });
  } else if (g == 7) {
    static constexpr const Family* fam[1] = {&kSnd};
    write_group(g, fam, [](std::size_t, i32 l, f32* v) { copy_layers(SNDTLPF, l, v); });
  }
}

}  // namespace kova
