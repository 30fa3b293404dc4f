// Concentration series at the current time, layer by layer, for every transported
// constituent (the inflow and boundary concentrations of the sources and open boundaries),
// the shellfish-larvae behaviour series and the bank-erosion series. Runs in the forcing
// stage of every step, before the volume sources; the water-quality driver may run it again.
#include "common/common.hpp"
#include "common/series.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Every series of constituent nc at the model time seconds: one location per series, its
// weights applied to every layer.
void constituent_series(i32 nc, f64 seconds) {
  for (i32 ns = 1; ns <= CSERCOUNT(nc); ++ns) {
    const SeriesPoint p =
        series_locate(CSERNPTS(ns, nc), CSERPTR(ns, nc), series_time(seconds, CSERPAR1(ns, nc)),
                      [&](i32 m) { return CSERTIME(m, ns, nc); });
    for (i32 k = 1; k <= KC; ++k)
      CSERNOW(k, ns, nc) = series_value(p, [&](i32 m) { return CSERTAB(m, k, ns, nc); });
  }
}

// CDIAG.OUT, written anew: for each constituent of the class groups its series values by
// layer, twelve to a line.
void write_cdiag(i32 nclass) {
  TextOut f;
  f.open_or_stop(out_path("CDIAG.OUT"), FileMode::Create);
  for (i32 nc = 1; nc <= nclass; ++nc) {
    f.write(Fmt("(/,' TRANSPORT VARIABLE ID =',I5,/)") << nc);
    for (i32 ns = 1; ns <= CSERCOUNT(nc); ++ns) {
      Fmt line("(I5,2X,12E12.4,:/(7X,12E12.4))");
      line << ns;
      for (i32 k = 1; k <= KC; ++k) line << CSERNOW(k, ns, nc);
      f.write(line);
    }
  }
  f.close();
}

}  // namespace

void CALCSER(const i32& timelevel) {
  const i32 nclass = 4 + NTOX + NSED + NSND;
  for (i32 nc = 1; nc <= nclass; ++nc) {
    WRCONC(0, nc) = 0.0f;
    for (i32 k = 1; k <= KC; ++k) CSERNOW(k, 0, nc) = 0.0f;
  }

  const f64 seconds = series_seconds(source_series_instant(timelevel));
  for (i32 nc = 1; nc <= 4; ++nc)
    if (ISTRAN(nc) != 0) constituent_series(nc, seconds);
  if (ISTRAN(GRP_TOX) > 0)
    for (i32 t = 1; t <= NTOX; ++t) constituent_series(TOXCONIDX(t), seconds);
  if (ISTRAN(GRP_SED) > 0)
    for (i32 s = 1; s <= NSED; ++s) constituent_series(SEDCONIDX(s), seconds);
  if (ISTRAN(GRP_SND) > 0)
    for (i32 s = 1; s <= NSND; ++s) constituent_series(SNDCONIDX(s), seconds);
  if (ISTRAN(GRP_WQ) > 0)
    for (i32 m = 1; m <= NWQCONST; ++m) constituent_series(nclass + m, seconds);

  if (QSERDIAG > 0 && N == 1 && IDEBUG) write_cdiag(nclass);

  if (ISTRAN(GRP_SFL) != 0) {
    const SeriesPoint p = series_locate(SFBNPTS, CSERFLAG, series_time(seconds, CSERPAR90),
                                        [](i32 m) { return CSERFIX6(m); });
    SFLPAR3 = series_value(p, [](i32 m) { return CSERFIX3(m); });
    CSERPAR268 = series_value(p, [](i32 m) { return CSERFIX8(m); });
    CSERPAR264 = series_value(p, [](i32 m) { return CSERFIX7(m); });
    SFLPAR1 = series_value(p, [](i32 m) { return CSERFIX1(m); });
    SFLPAR2 = series_value(p, [](i32 m) { return CSERFIX2(m); });
    CSERPAR64 = series_value(p, [](i32 m) { return CSERFIX5(m); });
    CSERPAR58 = series_value(p, [](i32 m) { return CSERFIX4(m); });
  }

  // The bank-erosion series follow the time level of the running loop, not the argument.
  if ((ISTRAN(GRP_SED) > 0 || ISTRAN(GRP_SND) > 0) && IBANKERO == 1 && NBANKSER > 0) {
    const f64 bank_seconds = series_seconds(source_series_instant(NTIMELEVEL));
    for (i32 i = 1; i <= NBANKSER; ++i) {
      const SeriesPoint p =
          series_locate(BESERNPTS(i), BESERPTS(i), series_time(bank_seconds, BESERV1(i)),
                        [&](i32 m) { return BESERTAB3(m, i); });
      BESERV3(i) = series_value(p, [&](i32 m) { return BESERTAB2(m, i); });
      BESERV2(i) = series_value(p, [&](i32 m) { return BESERTAB1(m, i); });
    }
  }
}

}  // namespace kova
