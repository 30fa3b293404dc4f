// Smoothing of the starting salinity [psu], layer by layer, before the time loop: 1 to 10
// Jacobi passes of neighbour averaging, or 11 and more passes of an explicit diffusion fill
// over the face conductances from the cells whose initial salinity is positive, which stay
// fixed; the fill writes the result to newsalt.inp in the output folder in the layout of the
// salinity initial-condition file. Runs once in start-up, when NSALTSMOOTH > 0.
#include <string>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A neighbour position counts as the cell's own value when it is land next to water (9)
// or lies outside the grid.
bool own_value_at(i32 i, i32 j) {
  if (i < 1 || i > IC || j < 1 || j > JC) return true;
  return IJCT(i, j) == 9;
}

// The work field V of one layer: the salinity at the water cells, 0 at the dummy cells.
void load_layer(i32 k) {
  SCRL2(1) = 0.0f;
  SCRL2(LC) = 0.0f;
  for (i32 l = 2; l <= LA; ++l) SCRL2(l) = SAL(l, k);
}

void store_layer(i32 k) {
  for (i32 l = 2; l <= LA; ++l) {
    SAL(l, k) = SCRL2(l);
    SAL1(l, k) = SCRL2(l);
  }
}

void average(i32 passes, f32 w) {
  FArray<f32, 1>& v = SCRL2;
  for (i32 k = 1; k <= KC; ++k) {
    load_layer(k);
    for (i32 pass = 1; pass <= passes; ++pass) {
      for (i32 l = 2; l <= LA; ++l) {
        const i32 t = LCELLTYPE(l);
        if (t < 1 || t > 8) {
          SCRL3(l) = v(l);
          continue;
        }
        const i32 i = IL(l);
        const i32 j = JL(l);
        const f32 vn = own_value_at(i, j + 1) ? v(l) : v(LJPLUS(l));
        const f32 vs = own_value_at(i, j - 1) ? v(l) : v(LJMINUS(l));
        const f32 ve = own_value_at(i + 1, j) ? v(l) : v(l + 1);
        const f32 vw = own_value_at(i - 1, j) ? v(l) : v(l - 1);
        SCRL3(l) = (1.0f - w) * v(l) + (0.25f * w) * (vn + vs + ve + vw);
      }
      for (i32 l = 2; l <= LA; ++l) v(l) = SCRL3(l);
    }
    store_layer(k);
  }
}

// The explicit fill moves a cell by (W / depth) times the sum of its face weights of the
// differences; above 1 that factor makes a cell overshoot its neighbours and the passes
// oscillate instead of converging. The first cell with the largest factor is reported.
void warn_if_unstable(f32 w) {
  f32 worst = 0.0f;
  i32 at = 0;
  for (i32 l = 2; l <= LA; ++l) {
    const f32 sum = SMOOTHB(l + 1) + SMOOTHB(l) + SMOOTHA(LJPLUS(l)) + SMOOTHA(l);
    const f32 factor = w / HCELLINIT(l) * sum;
    if (factor > worst) {
      worst = factor;
      at = l;
    }
  }
  if (!(worst > 1.0f)) return;
  Fmt f("(A,F10.4,A,2I5,A)");
  f << "SALTSMTH: THE DIFFUSION FILL IS UNSTABLE: SMOOTHWT x FACE WEIGHTS / DEPTH =" << worst
    << " AT CELL I,J =" << IL(at) << JL(at) << " EXCEEDS 1; LOWER CARD C9 VALUE 13";
  std::string line = f.str();
  line.pop_back();
  log_warning(line, true);
}

void diffusion_fill(i32 passes, f32 w) {
  warn_if_unstable(w);
  FArray<f32, 1>& v = SCRL2;
  for (i32 k = 1; k <= KC; ++k) {
    load_layer(k);
    i32 pass = 1;
    for (; pass <= passes; ++pass) {
      for (i32 l = 2; l <= LA; ++l) {
        const i32 n = LJPLUS(l);
        const i32 m = LJMINUS(l);
        SCRL3(l) = v(l) + (w / HCELLINIT(l)) *
                              (SMOOTHB(l + 1) * (v(l + 1) - v(l)) - SMOOTHB(l) * (v(l) - v(l - 1)) +
                               SMOOTHA(n) * (v(n) - v(l)) - SMOOTHA(l) * (v(l) - v(m)));
      }
      for (i32 l = 2; l <= LA; ++l)
        if (SALINIT(l, k) > 0.0f) SCRL3(l) = SALINIT(l, k);
      for (i32 l = 2; l <= LA; ++l) v(l) = SCRL3(l);
    }
    store_layer(k);
    // The counter as the loop leaves it: one more than the passes made.
    console(Fmt("(' COMPLE V2 SMOOTHING LAYER ',I5,' NSM = ',I5,/)") << k << pass);
  }

  const std::string path = out_path("newsalt.inp");
  remove_if_exists(path);
  TextOut f;
  f.open_or_stop(path, FileMode::Create);
  f.write(Fmt("(I5)") << 1);
  // More than 12 layers continue on lines of 12 values under the salinity columns.
  for (i32 l = 2; l <= LA; ++l) {
    Fmt rec("(3I5,12F6.2:/(15X,12F6.2))");
    rec << l << IL(l) << JL(l);
    for (i32 k = 1; k <= KC; ++k) rec << SAL(l, k);
    f.write(rec);
  }
  f.close();
}

}  // namespace

void SALTSMTH() {
  if (NSALTSMOOTH <= 0) return;
  if (NSALTSMOOTH <= 10)
    average(NSALTSMOOTH, SMOOTHWT);
  else
    diffusion_fill(NSALTSMOOTH, SMOOTHWT);
}

}  // namespace kova
