// RWQICI: per-cell initial concentrations from the file ICIFN, the same in every layer of a
// cell; then, for every water cell and layer, the chlorophyll and the dissolved phosphate,
// silica and particulate metal the kinetics expect at their first step. Cells the file does not
// list keep the constant values of the control file.
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"
#include "wq/wq_reader.hpp"

namespace kova {

void wq_derived_fields() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      LIGHTEXT(l, k) = WQCONC(l, k, 1) * CCHLC + WQCONC(l, k, 2) * CCHLD + WQCONC(l, k, 3) * CCHLG;
      if (IWQSRP == 1) {
        const f32 x = std::max(WQCONC(l, k, 19), 0.0f);
        const f32 d = std::min(TAMSOLANOX * std::exp(-TAMSOLDO * x), WQCONC(l, k, 20));
        const f32 p = WQCONC(l, k, 20) - d;
        WQCELLK3(l, k) = p;
        WQCELLK2(l, k) = WQCONC(l, k, 10) / (KPO4P * p + 1.0f);
        WQCELLK1(l, k) = WQCONC(l, k, 17) / (KSAP * p + 1.0f);
      } else if (IWQSRP == 2) {
        const f32 s = WQLIGHT(l, k);
        WQCELLK2(l, k) = WQCONC(l, k, 10) / (KPO4P * s + 1.0f);
        WQCELLK1(l, k) = WQCONC(l, k, 17) / (KSAP * s + 1.0f);
      } else {
        WQCELLK2(l, k) = WQCONC(l, k, 10);
        WQCELLK1(l, k) = WQCONC(l, k, 17);
      }
    }
}

void RWQICI() {
  TextOut out;
  out.open_or_stop(out_path("WQ3D.OUT"), FileMode::Append);
  wq::WqReader f(out, wq::bare_name(ICIFN));
  f.open();
  out.line("");
  out.line("* READING INITIAL CONDITIONS");
  std::string title[3];
  for (std::string& t : title) t = f.text79();
  out.line(" ");
  for (const std::string& t : title) out.line(t);
  f.skip(1);
  f.echo_text();

  std::vector<f32> c(static_cast<std::size_t>(NWQCONST));
  for (i32 m = 1; m <= LA - 1; ++m) {
    i32 i = 0, j = 0;
    ListRead r = f.in.read();
    r >> i >> j;
    r.items(c.data(), NWQCONST);
    f.check(r);
    if (r.taken() != NWQCONST + 2)
      f.stop("RECORD " + std::to_string(m) + " HOLDS " + std::to_string(r.taken()) +
             " VALUES, NOT I, J AND " + std::to_string(NWQCONST) + " CONCENTRATIONS");
    if (i < 1 || i > IC || j < 1 || j > JC || IJCT(i, j) < 1 || IJCT(i, j) > 8) {
      console((ListOut() << "I, J, LINE# = " << i << j << m).str());
      f.stop("ERROR!! INVALID (I,J) IN FILE 1");
    }
    const i32 l = LIJ(i, j);
    for (i32 k = 1; k <= KC; ++k)
      for (i32 nw = 1; nw <= NWQCONST; ++nw) WQCONC(l, k, nw) = c[static_cast<std::size_t>(nw - 1)];
    Fmt e("(2I5,25E12.4)");
    e << i << j;
    e.items(c.data(), NWQCONST);
    out.write(e);
  }

  wq_derived_fields();
  IWQICI = 0;
}

}  // namespace kova
