// Volume sources and sinks of every cell and layer for the step [m3/s, positive into the
// cell]: flow series into source cells and their constant flows, groundwater and seepage,
// hydraulic structures read from their rating tables, withdrawal/return pairs, jets and
// plumes, rain and evaporation. The result QSUMLK and its column sum QSUMCELL are the source
// term of the external mode, the layer velocities and transport. Runs in the forcing stage
// of every step, after the concentration and vegetation series.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/series.hpp"
#include "common/stages.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

i32 class_constituents() { return 4 + NTOX + NSED + NSND; }

// The jet/plume model is a sub-model: it acts at the volume-source stage and leaves its layer
// flows and release layers in the state, which the sources below book.
void run_jet_model() {
  StepCall call;
  call.loop = TIMELOOPOPT > 0 ? TimeLoop::TwoLevel : TimeLoop::ThreeLevel;
  run_stage(Stage::VolumeSources, call);
}

// ---- Hydraulic structures.

bool has_downstream(i32 nctl) { return STRUCT_ID(nctl) != 0 || STRV3(nctl) != 0; }

// A value as the free-format writer writes it, with its leading blank and no line end.
std::string list_text(f32 v) {
  std::string s = (ListOut() << v).str();
  s.pop_back();
  return s;
}

// What a look-up outside a rating table names after its records: the structure's row of card
// C32 and its cell, the table of QCTL.INP, the step, the value looked up against the table's
// range, and where that value comes from.
std::string table_cause(i32 nctl, i32 nctlt, const char* what, f32 v, const FArray<f32, 2>& axis,
                        const char* from) {
  const i32 n = STRTABINT(nctlt);
  std::string s = "CARD C32 ROW " + std::to_string(nctl) +
                  " (THE STRUCTURE OUT OF CELL I,J = " + std::to_string(STRUCT_IU(nctl)) + " " +
                  std::to_string(STRV1(nctl)) + ", TYPE " + std::to_string(STRV4(nctl)) +
                  ") LOOKS UP TABLE " + std::to_string(nctlt) + " OF QCTL.INP AT STEP " +
                  std::to_string(N) + " WITH " + what + " =" + list_text(v) +
                  ", OUTSIDE THE TABLE'S " + std::to_string(n) + " VALUES FROM" +
                  list_text(n >= 1 ? axis(1, nctlt) : 0.0f) + " TO" +
                  list_text(n >= 1 ? axis(n, nctlt) : 0.0f) + ": " + from;
  return s;
}

// The records of a head outside a rating table, then its cause; the fatal stop writes them to
// the console and then to KOVALOG.OUT.
[[noreturn]] void table_stop(const char* title, i32 nctl, i32 nctlt, f32 selu, f32 hu, f32 seld,
                             f32 hd, bool axes, const std::string& cause) {
  std::string s = std::string(title) + "\n";
  s += (Fmt("(' NCTL,NCTLT,IU,JU,ID,JD = ',6I5)")
        << nctl << nctlt << STRUCT_IU(nctl) << STRV1(nctl) << STRUCT_ID(nctl) << STRV3(nctl))
           .str();
  s += (Fmt("(' SELU,HU,SELD,HD = ',4(2X,E12.4))") << selu << hu << seld << hd).str();
  if (axes) {
    const i32 n = STRTABINT(nctlt);
    s += (Fmt("(' HUF,HUL,HDF,HDL = ',4(2X,E12.4))")
          << QCTLSERA(1, nctlt) << QCTLSERA(n, nctlt) << QCTLSERB(1, nctlt) << QCTLSERB(n, nctlt))
             .str();
  }
  fatal_stop(s + cause);
}

// The interval m1, m1 + 1 of an ascending axis that holds h, searched upwards from the first
// interval; m1 = 0 when the axis of n entries does not hold h. A value on an entry takes the
// interval that ends at it.
template <class AxisAt>
i32 axis_interval(f32 h, i32 n, AxisAt&& axis) {
  for (i32 m1 = 1; m1 + 1 <= n; ++m1)
    if (axis(m1) <= h && h <= axis(m1 + 1)) return m1;
  return 0;
}

// Upstream share of the structure's flow capped at the water the upstream cell holds above
// the dry depth in one step, shared by the layers; a cell at or below the dry depth gives
// nothing (never a reversed flow). The cap acts on the flow after the width factor, so the
// booked flow never takes more than that water. Books the flow out of LU and, times f, into
// LD.
void cap_and_book(i32 nctl, i32 lu, i32 ld, f32 f) {
  const f32 qmax =
      std::max((HP(lu) - HDRYMIN) * CELLAREA(lu) / (static_cast<f32>(KC) * DTSTEP), 0.0f);
  for (i32 k = 1; k <= KC; ++k) {
    const f32 q = std::min(QCTLLK(k, nctl) * QCTLAUX(nctl), qmax);
    QCTLLK(k, nctl) = q;
    QSUMLK(lu, k) -= q;
    QSUMLK(ld, k) += q * f;
  }
}

// Types -1, 0 and 1: a single-valued table of the upstream depth (-1), of the weighted
// difference of the surface elevations (0) or of its square root (1, then relaxed in time).
void single_valued_structure(i32 nctl, i32 timelevel) {
  const i32 type = STRV4(nctl);
  const i32 lu = LIJ(STRUCT_IU(nctl), STRV1(nctl));
  const i32 nctlt = STRV5(nctl);
  const i32 n = STRTABINT(nctlt);
  const f32 su = HP(lu) + BELV(lu) + QCTLSERD(nctlt);
  const f32 hu = type == -1 ? HP(lu) : su;
  f32 hd = 0.0f, f = 0.0f;
  i32 ld = LC;
  if (type != -1 && has_downstream(nctl)) {
    ld = LIJ(STRUCT_ID(nctl), STRV3(nctl));
    hd = HP(ld) + BELV(ld) + QCTLSERF(nctlt);
    f = 1.0f;
  }
  f32 h = hu * QCTLSERC(nctlt) - hd * QCTLSERE(nctlt);
  if (type == 0 && STRTABREAL(nctlt) > 0.0f && hu < STRTABREAL(nctlt)) h = -100.0f;

  if (h <= 0.0f || HP(lu) < HWETMIN) {
    for (i32 k = 1; k <= KC; ++k) QCTLLK(k, nctl) = 0.0f;
  } else {
    if (type == 1) h = std::sqrt(h);
    const i32 m1 = axis_interval(h, n, [&](i32 m) { return QCTLSERA(m, nctlt); });
    if (m1 == 0) {
      const char* what = type == -1 ? "THE UPSTREAM DEPTH"
                         : type == 0
                             ? "THE HEAD (UPSTREAM ELEVATION x WEIGHT - DOWNSTREAM x WEIGHT)"
                             : "THE SQUARE ROOT OF THE HEAD (UPSTREAM ELEVATION x WEIGHT - "
                               "DOWNSTREAM x WEIGHT)";
      table_stop(" SINGLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS ", nctl, nctlt, hu, HP(lu), hd,
                 HP(ld), false,
                 table_cause(nctl, nctlt, what, h, QCTLSERA,
                             "THE TABLE MUST SPAN EVERY HEAD THE RUN REACHES: ITS HEADS AND "
                             "THE OFFSETS AND WEIGHTS OF ITS HEADER (QCTL.INP), OR THE DEPTH "
                             "AND BED OF THE CELL (DXDY.INP, WITH THE LEAST DEPTH, OFFSETS AND "
                             "SCALES OF CARD C11), DO NOT FIT"));
    }
    const i32 m2 = m1 + 1;
    const f32 span = QCTLSERA(m2, nctlt) - QCTLSERA(m1, nctlt);
    const f32 w1 = (QCTLSERA(m2, nctlt) - h) / span;
    const f32 w2 = (h - QCTLSERA(m1, nctlt)) / span;
    for (i32 k = 1; k <= KC; ++k)
      QCTLLK(k, nctl) = w1 * QCTLTAB(m1, 1, k, nctlt) + w2 * QCTLTAB(m2, 1, k, nctlt);
  }

  // Implicit relaxation of the flow towards the table value at the rate C. Two-time-level
  // runs keep the relaxed flow every step, so a steady head reaches the table flow.
  if (type == 1) {
    const f32 c = STRTABREAL(nctlt);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 qe = QCTLLK(k, nctl);
      const f32 qo = QCTLCARD(k, nctl);
      const f32 qr = (DT * c * qe * qe + qo) / (DT * c * qo + 1.0f);
      if (timelevel == 3) {
        QCTLLK(k, nctl) = qr;
        QCTLCARD(k, nctl) = qr;
      } else {
        QCTLLK(k, nctl) = (qr + qo) * 0.5f;
        // The first step of a cold start stands in for the three-level loop's first leapfrog
        // step: it keeps its relaxed flow as a leapfrog step does.
        if (TIMELOOPOPT > 0 || hdmt_cold_first_step()) QCTLCARD(k, nctl) = qr;
      }
    }
  }
  cap_and_book(nctl, lu, ld, f);
}

// Type 2: a double-valued table of the upstream and the downstream surface elevation.
void double_valued_structure(i32 nctl) {
  const i32 lu = LIJ(STRUCT_IU(nctl), STRV1(nctl));
  const i32 ld = LIJ(STRUCT_ID(nctl), STRV3(nctl));
  const i32 nctlt = STRV5(nctl);
  const i32 n = STRTABINT(nctlt);
  const f32 su = HP(lu) + BELV(lu) + QCTLSERD(nctlt);

  if (su < QCTLSERA(1, nctlt) || HP(lu) < HWETMIN) {
    for (i32 k = 1; k <= KC; ++k) QCTLLK(k, nctl) = 0.0f;
  } else {
    f32 sd = HP(ld) + BELV(ld) + QCTLSERF(nctlt);
    const f32 sdmin = QCTLSERB(1, nctlt) + 0.001f;
    if (sd <= sdmin) sd = sdmin;
    const i32 mu1 = axis_interval(su, n, [&](i32 m) { return QCTLSERA(m, nctlt); });
    const char* fit =
        "THE TABLE MUST SPAN EVERY ELEVATION THE RUN REACHES: ITS ELEVATIONS AND THE OFFSETS OF "
        "ITS HEADER (QCTL.INP), OR THE DEPTHS AND BEDS OF THE CELLS (DXDY.INP, WITH THE LEAST "
        "DEPTH, OFFSETS AND SCALES OF CARD C11), DO NOT "
        "FIT";
    if (mu1 == 0)
      table_stop(" DOUBLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS, UP ", nctl, nctlt, su, HP(lu),
                 sd, HP(ld), true,
                 table_cause(nctl, nctlt, "THE UPSTREAM ELEVATION", su, QCTLSERA, fit));
    const i32 md1 = axis_interval(sd, n, [&](i32 m) { return QCTLSERB(m, nctlt); });
    if (md1 == 0)
      table_stop(" DOUBLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS, DW ", nctl, nctlt, su, HP(lu),
                 sd, HP(ld), true,
                 table_cause(nctl, nctlt, "THE DOWNSTREAM ELEVATION", sd, QCTLSERB, fit));
    const i32 mu2 = mu1 + 1, md2 = md1 + 1;
    const f32 uspan = QCTLSERA(mu2, nctlt) - QCTLSERA(mu1, nctlt);
    const f32 wu1 = (QCTLSERA(mu2, nctlt) - su) / uspan;
    const f32 wu2 = (su - QCTLSERA(mu1, nctlt)) / uspan;
    const f32 dspan = QCTLSERB(md2, nctlt) - QCTLSERB(md1, nctlt);
    const f32 wd1 = (QCTLSERB(md2, nctlt) - sd) / dspan;
    const f32 wd2 = (sd - QCTLSERB(md1, nctlt)) / dspan;
    for (i32 k = 1; k <= KC; ++k)
      QCTLLK(k, nctl) =
          wu1 * (wd1 * QCTLTAB(mu1, md1, k, nctlt) + wd2 * QCTLTAB(mu1, md2, k, nctlt)) +
          wu2 * (wd1 * QCTLTAB(mu2, md1, k, nctlt) + wd2 * QCTLTAB(mu2, md2, k, nctlt));
  }
  cap_and_book(nctl, lu, ld, 1.0f);
}

// ---- The steps of one call.

// Flows of the flow series, and the flows of the source cells.
void flow_series_and_sources(f64 seconds) {
  for (i32 ns = 1; ns <= NFLOWSER; ++ns) {
    const SeriesPoint p =
        series_locate(QSERNPTS(ns), FLOWSERPTR(ns), series_time(seconds, QSERPAR1(ns)),
                      [&](i32 m) { return QSERT(m, ns); });
    for (i32 k = 1; k <= KC; ++k)
      QSERLK(k, ns) = series_value(p, [&](i32 m) { return QSERTAB(m, k, ns); });
  }

  if (N == 1 && NQSIJ > 0) {
    for (i32 nq = 1; nq <= NQSIJ; ++nq) {
      const i32 type = LCELLTYPE(QSIJL(nq));
      if (type >= 1 && type <= 7) continue;
      Fmt rec("(' INVALID NQSIJ LOCATION, NQSIJ,I,J = ',3I5)");
      rec << nq << QSIJ_I(nq) << QSI(nq);
      console(rec);
      kovalog().write(rec);
    }
  }

  // The constant flows take the source's factor once; the product is kept for the run.
  if (QSIJBALSCALED == 0) {
    for (i32 nq = 1; nq <= NQSIJ; ++nq)
      for (i32 k = 1; k <= KC; ++k) QSIJBAL(k, nq) = QSIJBAL(k, nq) * QSIJAUX(nq);
    QSIJBALSCALED = 1;
  }
  for (i32 nq = 1; nq <= NQSIJ; ++nq) {
    const i32 l = QSIJL(nq);
    for (i32 k = 1; k <= KC; ++k) {
      QSIJBALB(k, nq) = QSERLK(k, QSV4(nq)) * QSIJAUX(nq) * QSIJFRAC(nq);
      QSUMLK(l, k) = QSUMLK(l, k) + QSIJBAL(k, nq) + QSIJBALB(k, nq);
    }
  }
}

// Groundwater series, the bed flow and inflow concentrations of every cell, and seepage.
void groundwater(f64 seconds) {
  const i32 ncls = class_constituents();
  if (NGWATSER > 0) {
    for (i32 ns = 1; ns <= NGWATSER; ++ns) {
      const SeriesPoint p =
          series_locate(GWSERNPTS(ns), GWSERPTR(ns), series_time(seconds, QSERPAR2(ns)),
                        [&](i32 m) { return GWSERT(m, ns); });
      GWSERFLOW(ns) = series_value(p, [&](i32 m) { return GWSERTAB(m, ns); });
      for (i32 nc = 1; nc <= ncls; ++nc)
        GWSERCONC(ns, nc) = series_value(p, [&](i32 m) { return GWSERCON(m, nc, ns); });
    }
    for (i32 l = 2; l <= LA; ++l) BEDQVS(l) = GWCELL(l) * GWSERFLOW(CELLINTQ(l));
    if (ISTRAN(GRP_TOX) > 0)
      for (i32 nc = 1; nc <= ncls; ++nc)
        for (i32 l = 2; l <= LA; ++l) CQSADD(l, nc) = GWSERCONC(CELLINTQ(l), nc);
  }
  if (GWOPTION == 3)
    for (i32 l = 2; l <= LA; ++l)
      if (H1P(l) >= HDRYMIN) QSUMLK(l, 1) -= SEEPCLASS(l);
}

// Withdrawal/return series, and the pairs: the withdrawing cell and layer lose the pair's
// constant flow plus the series flow, the receiving ones gain it. A negative series flow
// exchanges the two ends and drops the constant flow for the rest of the run.
void withdrawal_return(f64 seconds) {
  const i32 ncw = class_constituents() + (ISTRAN(GRP_WQ) > 0 ? NWQCONST : 0);
  for (i32 nc = 1; nc <= ncw; ++nc) WRCONC(0, nc) = 0.0f;
  for (i32 ns = 1; ns <= NWRSER; ++ns) {
    const SeriesPoint p =
        series_locate(QWRSNPTS(ns), WRSERPTR(ns), series_time(seconds, QWRSERPAR(ns)),
                      [&](i32 m) { return QWRSERTAB(m, ns); });
    WRFLOW(ns) = series_value(p, [&](i32 m) { return WRSERT(m, ns); });
    for (i32 nc = 1; nc <= ncw; ++nc)
      WRCONC(ns, nc) = series_value(p, [&](i32 m) { return WRSERTAB(m, ns, nc); });
  }
  for (i32 nwr = 1; nwr <= NWRCELL; ++nwr) {
    f32 q = WRFLOW(WRSERID(nwr));
    i32 lout = LIJ(WR_IU(nwr), WRIUP(nwr)), kout = WRJUP(nwr);
    i32 lin = LIJ(WR_ID(nwr), WRIDN(nwr)), kin = WRJDN(nwr);
    if (q < 0.0f) {
      WRCARD(nwr) = 0.0f;
      std::swap(lout, lin);
      std::swap(kout, kin);
    }
    q = std::fabs(q);
    const f32 flow = WRCARD(nwr) + q;
    QSUMLK(lout, kout) -= flow;
    QSUMLK(lin, kin) += flow;
  }
}

// Jets and plumes: the entrained water leaves every layer of the host cell, and with the
// discharge enters the release layer; a type-2 source draws its discharge from its
// withdrawal cell. The jet model runs at step 1 and at every JETB5(1)-th counted step.
void jets(i32 timelevel) {
  if (N == 1) run_jet_model();
  // The three-level loop counts its leapfrog steps, and the two-level first step of a cold
  // start that stands in for the first of them.
  if (timelevel == 3 || hdmt_cold_first_step()) {
    if (JETCAUX(1) == JETB5(1)) {
      run_jet_model();
      JETCAUX(1) = 1;
    } else {
      JETCAUX(1) = JETCAUX(1) + 1;
    }
  }
  if (TIMELOOPOPT > 0) {
    if (JETCAUX(1) == JETB5(1)) {
      run_jet_model();
      JETCAUX(1) = 1;
    } else {
      JETCAUX(1) = JETCAUX(1) + 1;
    }
  }
  for (i32 nj = 1; nj <= NQJPIJ; ++nj) {
    const i32 type = JP_I(nj);
    if (type != 1 && type != 2) continue;
    // Before the jet model has given a release layer, the discharge goes to the port layer.
    if (JETL(nj) < 1) JETL(nj) = JETA4(nj);
    const i32 l = LIJ(JP_J(nj), JETA3(nj));
    const f32 ports = static_cast<f32>(JETA5(nj));
    const i32 kd = JETL(nj);
    f32 qd = 0.0f;
    if (type == 1) {
      qd = JETCARDB(nj);
      for (i32 k = 1; k <= KC; ++k) qd += QSERLK(k, JETC2(nj));
    } else {
      qd = JETCARDA(nj) + WRFLOW(JETC3(nj));
    }
    // The entrained water re-enters as the sum of the very layer flows it is drawn from, so
    // the column never gains water even where a total was left from an earlier computation.
    f32 entrained = 0.0f;
    for (i32 k = 1; k <= KC; ++k) {
      QSUMLK(l, k) -= ports * JP_LAYER_FLOW(k, nj);
      entrained += JP_LAYER_FLOW(k, nj);
    }
    QSUMLK(l, kd) += ports * (qd + entrained);
    if (type == 2) QSUMLK(LIJ(JPPARI9(nj), JETB10(nj)), JETB11(nj)) -= ports * qd;
  }
}

// Rain and evaporation into the top layer. Computed evaporation (PUVPAR1 < 0) from the
// saturation vapour pressure of the surface temperature [mb], the air's vapour pressure and
// the air pressure; a cell below the wet depth does not evaporate. With groundwater exchange
// only the rain enters here.
void rain_and_evaporation() {
  for (i32 l = 2; l <= LA; ++l) {
    if (GWEXCHOPT != 0) {
      QSUMLK(l, KC) += CELLAREA(l) * ATMCELLA(l);
      continue;
    }
    if (PUVPAR1 < 0.0f) {
      const f32 t = TEM(l, KC);
      const f32 es = std::pow(10.0f, (0.03477f * t + 0.7859f) / (0.00412f * t + 1.0f));
      EVAPCELL(l) = HP(l) >= HWETMIN
                        ? WINDSHELT(l) * 0.0007464f * WINDSPD(l) * (es - WINDDIR(l)) / RAINCELL(l)
                        : 0.0f;
    } else if (HP(l) < HWETMIN) {
      EVAPCELL(l) = 0.0f;
    }
    QSUMLK(l, KC) += (ATMCELLA(l) - EVAPCELL(l)) * CELLAREA(l);
  }
}

}  // namespace

void CALQVS(const i32& timelevel) {
  if (timelevel == 2)
    DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  else
    DTSTEP = 2.0f * DT;  // DTTWICE

  GWSERFLOW(0) = 0.0f;
  WRFLOW(0) = 0.0f;
  for (i32 k = 1; k <= KC; ++k) {
    QSERLK(k, 0) = 0.0f;
    QCTLLK(k, 0) = 0.0f;
    QCTLCARD(k, 0) = 0.0f;
  }
  if (NGWATSER > 0) {
    const i32 ncls = class_constituents();
    for (i32 nc = 1; nc <= ncls; ++nc) GWSERCONC(0, nc) = 0.0f;
    for (i32 l = 2; l <= LA; ++l) BEDQVS(l) = 0.0f;
    if (ISTRAN(GRP_TOX) > 0)
      for (i32 nc = 1; nc <= ncls; ++nc)
        for (i32 l = 2; l <= LA; ++l) CQSADD(l, nc) = 0.0f;
  }
  for (i32 l = 1; l <= LC; ++l) {
    QSUMCELL1(l) = QSUMCELL(l);
    QSUMCELL(l) = 0.0f;
  }
  // Every layer of every cell starts from zero: other steps of the loop (the source limits
  // of the external mode) change the inner layers of cells that have no source of their own.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) QSUMLK(l, k) = 0.0f;

  const f64 seconds = series_seconds(source_series_instant(timelevel));
  flow_series_and_sources(seconds);
  groundwater(seconds);

  for (i32 nctl = 1; nctl <= NSTRUCT; ++nctl)
    if (STRV4(nctl) >= -1 && STRV4(nctl) <= 1) single_valued_structure(nctl, timelevel);
  for (i32 nctl = 1; nctl <= NSTRUCT; ++nctl)
    if (STRV4(nctl) == 2) double_valued_structure(nctl);

  withdrawal_return(seconds);
  if (NQJPIJ >= 1) jets(timelevel);
  rain_and_evaporation();

  for (i32 l = 1; l <= LC; ++l) {
    f32 sum = 0.0f;
    for (i32 k = 1; k <= KC; ++k) sum += QSUMLK(l, k);
    QSUMCELL(l) += sum;
  }
}

}  // namespace kova
