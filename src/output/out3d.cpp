// OUT3D and ROUT3D: the instantaneous and the period-mean fields of up to nine variable groups
// at the fixed elevations PROFZ [m], one file per group and call in the project folder, a
// level-mask file and the diagnostic file of the output folder. Called by the time loops in
// the last reference period (OUT3D) and at the end of each averaging period (ROUT3D).
#include "output/out3d.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "common/common.hpp"
#include "output/face_terms.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// ---- Fields of the instantaneous files

f32 sal(i32 l, i32 k) { return SAL(l, k); }
f32 tem(i32 l, i32 k) { return TEM(l, k); }
f32 dye(i32 l, i32 k) { return DYE(l, k); }
f32 sed_total(i32 l, i32 k) { return WQLIGHT(l, k); }
f32 snd_total(i32 l, i32 k) { return SNDCONC0(l, k); }
f32 tox_first(i32 l, i32 k) { return TOX(l, k, 1); }
f32 u_centre(i32 l, i32 k) { return 0.5f * (UVEL(l, k) + UVEL(l + 1, k)); }
f32 v_centre(i32 l, i32 k) { return 0.5f * (VVEL(l, k) + VVEL(LJPLUS(l), k)); }

// Vertical velocity at the layer centre in Cartesian terms [m/s]: the sigma velocity plus the
// motion of the layer centre with the surface and along the sloping bed.
f32 w_centre(i32 l, i32 k) {
  const f32 a = 0.5f * (WVEL(l, k) + WVEL(l, k - 1));
  const f32 ps = along_faces(l, k, UVEL, VVEL, [](i32 m) { return P(m); });
  const f32 b = GRAVINV * ZCEN(k) * (DTINV * (P(l) - P1(l)) + 0.5f * ps);
  const f32 bs = along_faces(l, k, UVEL, VVEL, [](i32 m) { return BELV(m); });
  const f32 c = (1.0f - ZCEN(k)) * 0.5f * bs;
  return a + b + c;
}

f32 current_depth_fraction(i32 l, f32 z) { return (z - BELV(l)) * HPAUX(l); }

// ---- Fields of the residual files: the period means

f32 sal_mean(i32 l, i32 k) { return SALLPF(l, k); }
f32 tem_mean(i32 l, i32 k) { return TEMLPF(l, k); }
f32 dye_mean(i32 l, i32 k) { return DYELPF(l, k); }
f32 sed_mean(i32 l, i32 k) { return SEDLPF(l, k, 1); }
f32 snd_mean(i32 l, i32 k) { return SNDLPF(l, k, 1); }
f32 tox_mean(i32 l, i32 k) { return TOXLPF(l, k, 1); }
f32 u_mean(i32 l, i32 k) { return 0.5f * (ULPF(l, k) + ULPF(l + 1, k)); }
f32 v_mean(i32 l, i32 k) { return 0.5f * (VLPF(l, k) + VLPF(LJPLUS(l), k)); }

// Period-mean vertical velocity at the layer centre [m/s]: the mean sigma velocity plus the
// slopes of the mean surface (HLPF + BELV) and of the bed along the mean face velocities.
f32 w_mean(i32 l, i32 k) {
  const f32 a = 0.5f * (QZLPF(l, k) + QZLPF(l, k - 1));
  const f32 es = along_faces(l, k, ULPF, VLPF, [](i32 m) { return HLPF(m) + BELV(m); });
  const f32 bs = along_faces(l, k, ULPF, VLPF, [](i32 m) { return BELV(m); });
  return a + ZCEN(k) * 0.5f * es + (1.0f - ZCEN(k)) * 0.5f * bs;
}

f32 mean_depth_fraction(i32 l, f32 z) { return (z - BELV(l)) / HLPF(l); }

// ---- Work of one family, sized on the first call and kept

struct Work {
  // Per level of the current cell: the two weighted layers (0 when none) and their weights.
  std::vector<i32> ka, kb;
  std::vector<f32> wa, wb;
  std::array<std::string, 9> text;  // the per-cell records of each group
  std::string mask;
  // Raster form: the codes or reals of every level and water cell of each group.
  std::array<std::vector<i32>, 9> codes;
  std::array<std::vector<f32>, 9> reals;
  std::vector<i32> grid;  // one level over the window
  std::vector<f32> rgrid;
};
state::RunWork<Work> kept_instant{"OUT3D"};
state::RunWork<Work> kept_residual{"ROUT3D"};

// Nearest integer of a single-precision value, halves away from zero, within the range of i32.
i64 nearest(f32 x) {
  if (std::isnan(x)) return 0;
  if (x >= 2.0e9f) return 2000000000;
  if (x <= -2.0e9f) return -2000000000;
  return std::lround(x);
}

// The weights of the levels nb..nt of cell L: linear in the layer-centre heights ZCEN, with
// straight-line extensions below the lowest and above the highest layer centre; one layer
// gives weight 1 on that layer at every level inside the water column.
void level_weights(Work& w, i32 l, i32 nb, i32 nt) {
  for (i32 n = nb; n <= nt; ++n) {
    w.ka[n] = w.kb[n] = 0;
    w.wa[n] = w.wb[n] = 0.0f;
    const f32 s = current_depth_fraction(l, PROFZ(n));
    if (!(s >= 0.0f && s <= 1.0f)) continue;
    if (KC == 1) {
      w.ka[n] = 1;
      w.wa[n] = 1.0f;
      continue;
    }
    i32 a, b;
    bracketing_layers(s, a, b);
    const f32 d = ZCEN(b) - ZCEN(a);
    w.ka[n] = a;
    w.kb[n] = b;
    w.wb[n] = (s - ZCEN(a)) / d;
    w.wa[n] = (ZCEN(b) - s) / d;
  }
}

// The weighted sum of the layer values OUT3DLAY at level n, in layer order.
f32 sample(const Work& w, i32 n) {
  f32 v = 0.0f;
  if (w.ka[n] > 0) v += w.wa[n] * OUT3DLAY(w.ka[n]);
  if (w.kb[n] > 0) v += w.wb[n] * OUT3DLAY(w.kb[n]);
  return v;
}

bool global_grid() { return LXLYOPT != 0 && OUT3DOPT != 0; }

void put_file(const std::string& path, FileMode mode, const std::string& text) {
  TextOut out;
  out.open_or_stop(path, mode);
  out.text(text);
  out.close();
}

// The rasters of one group: for each level the rows J = OUT3DV9 down to OUT3DV8, each the
// values at I = O3DPAR7 down to O3DPAR6, built from the values of the call held in memory.
// Positions without a cell hold 0; the first position of the window is 255 in the integer
// form at level 1 when the window has no cell there (options 1 and 2).
std::string rasters(Work& w, std::size_t g, i32 opt) {
  std::string out;
  const i32 nl = OUT3DV4;
  const bool global = global_grid();
  const bool integer = opt <= 2;
  if (nl < 1 || opt >= 4 || (!integer && global)) return out;
  const i32 iad = O3DPAR7 - O3DPAR6 + 1, jad = OUT3DV9 - OUT3DV8 + 1;
  if (jad < 1) return out;
  const std::size_t cells = static_cast<std::size_t>(std::max(iad, 0)) * jad;
  w.grid.assign(cells, 0);
  w.rgrid.assign(cells, 0.0f);
  const auto at = [&](i32 i, i32 j) -> i64 {
    if (i < O3DPAR6 || i > O3DPAR7 || j < OUT3DV8 || j > OUT3DV9) return -1;
    return static_cast<i64>(j - OUT3DV8) * iad + (i - O3DPAR6);
  };
  const auto value_of = [&](i32 n, i32 l) {
    return static_cast<std::size_t>(l - 2) * static_cast<std::size_t>(nl) + (n - 1);
  };
  bool corner_empty;  // the window's first position has no cell of the model grid
  if (O3DPAR6 >= 1 && O3DPAR6 <= IJCT.ubound(1) && OUT3DV8 >= 1 && OUT3DV8 <= IJCT.ubound(2))
    corner_empty = IJCT(O3DPAR6, OUT3DV8) == 0;
  else
    corner_empty = true;
  for (i32 n = 1; n <= nl; ++n) {
    std::fill(w.grid.begin(), w.grid.end(), 0);
    std::fill(w.rgrid.begin(), w.rgrid.end(), 0.0f);
    if (global) {
      for (i32 m = 1; m <= OUT3DOPT; ++m) {
        const i32 l = GLOBALJ(m);  // the water cell of the entry
        const i64 p = at(GCELL_I(m), GLOBALI(m));
        if (l >= 2 && l <= LA && p >= 0) w.grid[p] = w.codes[g][value_of(n, l)];
      }
    } else {
      for (i32 l = 2; l <= LA; ++l) {
        const i64 p = at(IL(l), JL(l));
        if (p < 0) continue;
        if (integer)
          w.grid[p] = w.codes[g][value_of(n, l)];
        else
          w.rgrid[p] = w.reals[g][value_of(n, l)];
      }
    }
    if (integer && n == 1 && opt > 0 && iad >= 1 && (global || corner_empty)) w.grid[0] = 255;
    for (i32 j = OUT3DV9; j >= OUT3DV8; --j) {
      Fmt row(integer ? "(72I4)" : "(72E7.1)");
      for (i32 i = O3DPAR7; i >= O3DPAR6; --i) {
        const i64 p = at(i, j);
        if (integer)
          row << w.grid[p];
        else
          row << w.rgrid[p];
      }
      out += iad >= 1 ? row.str() : "\n";
    }
  }
  return out;
}

}  // namespace

i32 out3d_code(f32 v, f32 hi, f32 lo) {
  if (hi == lo) return 1;
  const f32 f = 254.0f / (hi - lo);
  const i64 c = 1 + nearest((v - lo) * f);
  return static_cast<i32>(std::min<i64>(255, c));
}

std::string out3d_name(std::string_view stem, i32 call) {
  char nn[16];
  std::snprintf(nn, sizeof nn, "%02d", call);
  return std::string(stem) + "3D" + nn + ".ASC";
}

void write_out3d(const Out3dSet& set) {
  Work& w = set.counter == &NCALL3D ? *kept_instant : *kept_residual;
  const i32 nl = OUT3DV4;
  const bool raster = O3DPAR10 == 1;
  const std::string prefix = set.prefix;
  *set.counter += 1;
  const i32 call = *set.counter;
  // The file names hold the call number in two digits; the start-up bounds the calls of a
  // run, so a call beyond 99 only comes from a schedule that slipped: say so once, write none.
  if (call > 99) {
    if (call == 100)
      log_warning(std::string(" ") + set.diagnostic +
                  ": CALL 100 AND LATER WRITE NO FILES (THE FILE NUMBER HAS TWO DIGITS)");
    return;
  }

  // Diagnostic head: the window's extents and the levels on the first call, the call number.
  std::string dia;
  if (call == 1)
    dia +=
        (Fmt("('IAD = ',I5,'  JAD = ',I5,/,/)") << O3DPAR7 - O3DPAR6 + 1 << OUT3DV9 - OUT3DV8 + 1)
            .str();
  dia += (Fmt("('" + std::string(set.counter_label) + "',I5,/)") << call).str();
  if (call == 1)
    for (i32 n = 1; n <= nl; ++n) dia += (Fmt("(I5,E10.4)") << n << PROFZ(n)).str();

  // The extremes of each group over every water cell and layer, and the bounds they set.
  for (const Out3dGroup& g : set.groups) {
    if (*g.sw <= 0) continue;
    f32 vmax = -1.0e8f, vmin = 1.0e8f;
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        const f32 v = g.value(l, k);
        if (v > vmax) vmax = v;
        if (v < vmin) vmin = v;
      }
    const std::string lab = prefix + g.label;
    dia += (Fmt("('" + lab + "MAX = ',F12.4,'  " + lab + "MIN = ',F12.4,/)") << vmax << vmin).str();
    if (*g.option == 0) {
      *g.hi = 255.0f;
      *g.lo = 0.0f;
    } else if (*g.option == 1) {
      *g.hi = vmax;
      *g.lo = vmin;
    }
  }

  const std::size_t levels = static_cast<std::size_t>(std::max(nl, 0));
  const std::size_t cells = static_cast<std::size_t>(std::max(LA - 1, 0));
  w.ka.assign(levels + 1, 0);
  w.kb.assign(levels + 1, 0);
  w.wa.assign(levels + 1, 0.0f);
  w.wb.assign(levels + 1, 0.0f);
  w.mask.clear();
  for (std::size_t g = 0; g < set.groups.size(); ++g) {
    w.text[g].clear();
    const bool on = *set.groups[g].sw > 0 && raster;
    w.codes[g].resize(on ? levels * cells : 0);
    w.reals[g].resize(on ? levels * cells : 0);
  }

  for (i32 l = 2; l <= LA; ++l) {
    i32 nb = 1, nt = 0;
    if (nl >= 1) {
      for (i32 n = 1; n <= nl; ++n) {
        O3DLAYER(n) = 0;
        OUT3DVEC(n) = 0.0f;
      }
      for (i32 n = 1; n <= nl; ++n)
        if (set.bed_fraction(l, PROFZ(n)) >= 0.0f) {
          OUT3DFLAG(l) = n;
          break;
        }
      for (i32 n = nl; n >= 1; --n)
        if (current_depth_fraction(l, PROFZ(n)) <= 1.0f) {
          OUT3DINT(l) = n;
          break;
        }
      // Kept indices from start-up or an earlier call may lie outside the levels.
      nb = std::max(OUT3DFLAG(l), 1);
      nt = std::min(OUT3DINT(l), nl);
      level_weights(w, l, nb, nt);
    }
    for (i32 k = 1; k <= KC; ++k) OUT3DLAY(k) = 1.0f;
    for (i32 n = nb; n <= nt; ++n) {
      OUT3DVEC(n) = sample(w, n);
      O3DLAYER(n) = static_cast<i32>(nearest(OUT3DVEC(n)));
    }
    Fmt mask("(2I4,2X,72I2)");
    mask << IL(l) << JL(l);
    for (i32 n = 1; n <= nl; ++n) mask << O3DLAYER(n);
    w.mask += mask.str();

    for (std::size_t g = 0; g < set.groups.size(); ++g) {
      const Out3dGroup& grp = set.groups[g];
      if (*grp.sw <= 0) continue;
      for (i32 k = 1; k <= KC; ++k) OUT3DLAY(k) = grp.value(l, k);
      for (i32 n = 1; n <= nl; ++n) {
        O3DLAYER(n) = 0;
        OUT3DVEC(n) = 0.0f;
      }
      for (i32 n = nb; n <= nt; ++n) {
        const f32 v = sample(w, n);
        O3DLAYER(n) = out3d_code(v, *grp.hi, *grp.lo);
        OUT3DVEC(n) = *grp.hi * v;
      }
      const i32 opt = *grp.option;
      if (raster) {
        const std::size_t base = static_cast<std::size_t>(l - 2) * levels;
        for (i32 n = 1; n <= nl; ++n) {
          w.codes[g][base + n - 1] = O3DLAYER(n);
          w.reals[g][base + n - 1] = OUT3DVEC(n);
        }
      } else if (opt <= 2) {
        Fmt r("(72I4)");
        for (i32 n = 1; n <= nl; ++n) r << O3DLAYER(n);
        w.text[g] += nl >= 1 ? r.str() : "\n";
      } else if (opt == 3) {
        Fmt r("(72E7.1)");
        for (i32 n = 1; n <= nl; ++n) r << OUT3DVEC(n);
        w.text[g] += nl >= 1 ? r.str() : "\n";
      }
    }
  }

  // One open, write and close per file of the call.
  for (std::size_t g = 0; g < set.groups.size(); ++g) {
    const Out3dGroup& grp = set.groups[g];
    if (*grp.sw <= 0) continue;
    const std::string name = out3d_name(prefix + grp.label, call);
    put_file(name, FileMode::Create, raster ? rasters(w, g, *grp.option) : w.text[g]);
  }
  put_file(out3d_name(prefix + "CMP", call), FileMode::Create, w.mask);
  put_file(out_path(set.diagnostic), call == 1 ? FileMode::Create : FileMode::Append, dia);
}

const Out3dSet& out3d_instant() {
  static const Out3dSet set{
      "",
      "OUT3D.DIA",
      "NCALL3D = ",
      &NCALL3D,
      {{
          {"SAL", &O3DSW4, &OUT3DN4, &OUT3DLO4, &OUT3DHI4, sal},
          {"TEM", &O3DSW5, &OUT3DN5, &TEM3DHI, &TEM3DLO, tem},
          {"DYE", &O3DSW6, &OUT3DN6, &OUT3DLO6, &OUT3DHI6, dye},
          {"SED", &O3DSW7, &OUT3DN7, &OUT3DLO7, &OUT3DHI7, sed_total},
          {"UUU", &O3DSW1, &OUT3DN1, &UUU3DHI, &UUU3DLO, u_centre},
          {"VVV", &O3DSW2, &OUT3DN2, &VVV3DHI, &VVV3DLO, v_centre},
          {"WWW", &O3DSW3, &OUT3DN3, &WWW3DHI, &WWW3DLO, w_centre},
          {"SND", &O3DSW8, &OUT3DN8, &SND3DHI, &SND3DLO, snd_total},
          {"TOX", &O3DSW9, &OUT3DN9, &TOX3DHI, &TOX3DLO, tox_first},
      }},
      current_depth_fraction,
  };
  return set;
}

const Out3dSet& out3d_residual() {
  static const Out3dSet set{
      "R",
      "ROUT3D.DIA",
      "NRCAL3D = ",
      &NRCAL3D,
      {{
          {"SAL", &O3DSW4, &OUT3DN4, &OUT3DLO4, &OUT3DHI4, sal_mean},
          {"TEM", &O3DSW5, &OUT3DN5, &TEM3DHI, &TEM3DLO, tem_mean},
          {"DYE", &O3DSW6, &OUT3DN6, &OUT3DLO6, &OUT3DHI6, dye_mean},
          {"SED", &O3DSW7, &OUT3DN7, &OUT3DLO7, &OUT3DHI7, sed_mean},
          {"UUU", &O3DSW1, &OUT3DN1, &UUU3DHI, &UUU3DLO, u_mean},
          {"VVV", &O3DSW2, &OUT3DN2, &VVV3DHI, &VVV3DLO, v_mean},
          {"WWW", &O3DSW3, &OUT3DN3, &WWW3DHI, &WWW3DLO, w_mean},
          {"SND", &O3DSW8, &OUT3DN8, &SND3DHI, &SND3DLO, snd_mean},
          {"TOX", &O3DSW9, &OUT3DN9, &TOX3DHI, &TOX3DLO, tox_mean},
      }},
      mean_depth_fraction,
  };
  return set;
}

void OUT3D() { write_out3d(out3d_instant()); }

void ROUT3D() { write_out3d(out3d_residual()); }

}  // namespace kova
