// The two text outputs of the kinetic steps: WWQTS appends one record per time-series location
// and layer to #output/WQWCTS.OUT with the step-mean concentrations, temperature, salinity,
// oxygen saturation and two reaeration terms; WWQNC logs every negative concentration to the
// log named NCOFN in the output folder.
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"
#include "wq/wq_reader.hpp"

namespace kova {
namespace {

constexpr const char* kLogNames[23] = {"BC   ", "BD   ", "BG   ", "RPOC ", "LPOC ", "DOC  ",
                                       "RPOP ", "LPOP ", "DOP  ", "PO4T ", "RPON ", "LPON ",
                                       "DON  ", "NH4  ", "NO3  ", "SU   ", "SA   ", "COD  ",
                                       "O2   ", "TAM  ", "FCB  ", "CO2  ", "MALG "};

// Oxygen saturation [g/m3] at temperature t [degC] and salinity s.
f32 oxygen_saturation(f32 t, f32 s) {
  const f32 x = 1.0f / (t + 273.15f);
  return std::exp(-139.3441f + 157570.1f * x - 66423080.0f * x * x + 1.2438e10f * x * x * x -
                  8.621949e11f * x * x * x * x - s * (0.017674f - 10.754f * x + 2140.7f * x * x));
}

}  // namespace

void WWQTS() {
  const f32 time = wq_output_time();
  const f32 chl[3] = {CCHLC, CCHLD, CCHLG};
  i32 count = 0;
  for (i32 n = 1; n <= NWQCONST; ++n)
    if (IWQACT(n) == 1) ++count;
  const std::string spec = "(3I5,F11.5,1X," + std::to_string(count + 5) + "E11.3)";
  TextOut out;
  out.open_or_stop(out_path("WQWCTS.OUT"), FileMode::Append);
  for (i32 m = 1; m <= IWQTS; ++m) {
    const i32 l = LWQTS(m);
    for (i32 k = 1; k <= KC; ++k) {
      Fmt f(spec);
      f << IL(l) << JL(l) << k << time;
      for (i32 n = 1; n <= 3 && n <= NWQCONST; ++n)
        if (IWQACT(n) == 1) f << wq_step_mean(l, k, n) * chl[n - 1];
      for (i32 n = 4; n <= NWQCONST; ++n)
        if (IWQACT(n) == 1) f << wq_step_mean(l, k, n);
      const f32 t = TEM(l, k), s = SAL(l, k);
      f << t << s << oxygen_saturation(t, s);
      const i32 z = WQZONEMAP(l, k);
      f32 rk = 0.0f;
      if (IWQKA(z) == 2) {
        const f32 u = (UVEL(l, k) + UVEL(l + 1, k)) * 0.5f;
        const f32 v = (VVEL(l, k) + VVEL(LJPLUS(l), k)) * 0.5f;
        rk = std::sqrt(std::sqrt(u * u + v * v)) * KRO(z) / std::sqrt(HP(l));
      }
      const f32 w = WINDSPD(l);
      f << rk << 0.728f * std::sqrt(w) + (0.0372f * w - 0.317f) * w;
      out.write(f);
    }
  }
}

void WWQNC() {
  TextOut out;
  out.open_or_stop(out_path(wq::bare_name(NCOFN)), FileMode::Append);
  const i32 last = std::min(WQC2V7, 23);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 n = 1; n <= last; ++n)
        if (WQCONC(l, k, n) < 0.0f)
          out.write(Fmt("(A5,I8,4I5,E11.3)")
                    << kLogNames[n - 1] << ITNWQ << l << IL(l) << JL(l) << k << WQCONC(l, k, n));
}

}  // namespace kova
