// CALHEAT: the heat exchange of the water temperature with the atmosphere and the bed
// [degC], once per transport step after temperature has been advected: the first-call set-up
// (bed thickness and temperature from temb.inp, shade from pshade.inp, calheat.dia), solar
// radiation from the sun's position, shading, the chlorophyll of the light field, one of the
// four heat options, and the ice cover of the surface layer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

struct HeatRun {
  bool initialised = false;
  TextOut dia;  // calheat.dia, open for the whole run
};
state::RunWork<HeatRun> kept{"CALHEAT"};

std::string num(f32 v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// temb.inp: after 4 header lines, I, J, bed temperature [degC], bed thickness [m] of the
// cells it lists. The bed temperature is kept from a restart when RSTOVERRIDE(GRP_TEM) is set.
void read_bed_file(bool set_temperature, bool evolves) {
  SideFile f("temb.inp", SideFile::Need::Optional, SideFile::Progress::None);
  if (!f.is_open()) return;
  f.skip(4);
  for (i32 n = 1; n <= LA - 1; ++n) {
    i32 i = 0, j = 0;
    f32 t = 0, d = 0;
    ListRead r = f.in().read();
    r >> i >> j >> t >> d;
    const ReadStatus st = r.status();
    if (st == ReadStatus::END) break;
    const std::string what =
        "RECORD " + std::to_string(n) + ": I, J, BED TEMPERATURE [DEGC], BED THICKNESS [M]";
    if (st == ReadStatus::ERROR) f.read_error(what);
    const i32 l = f.water_cell(n, i, j);
    // A bed without thickness cannot take up heat: its temperature would divide by 0.
    if (evolves && !(d > 0.0f))
      fatal_stop("TEMB.INP: RECORD " + std::to_string(n) + ": BED THICKNESS " + num(d) +
                 " MUST BE ABOVE 0 WHILE THE BED TEMPERATURE EVOLVES (HEATPAR80 > 0)\n" +
                 f.in().detail());
    if (set_temperature) BEDTEMP(l) = t;
    BEDTHICK(l) = d;
  }
}

// pshade.inp: after 4 header lines, I, J and the shade factor (1 no shade, 0 full shade).
void read_shade_file() {
  SideFile f("pshade.inp", SideFile::Need::Optional, SideFile::Progress::None);
  if (!f.is_open()) return;
  f.skip(4);
  for (i32 n = 1; n <= LA - 1; ++n) {
    i32 i = 0, j = 0;
    f32 s = 0;
    ListRead r = f.in().read();
    r >> i >> j >> s;
    const ReadStatus st = r.status();
    if (st == ReadStatus::END) break;
    if (st == ReadStatus::ERROR) f.read_error("RECORD " + std::to_string(n) + ": I, J, SHADE");
    const i32 l = f.water_cell(n, i, j);
    if (!(s >= 0.0f && s <= 1.0f))
      fatal_stop("PSHADE.INP: RECORD " + std::to_string(n) + ": SHADE FACTOR " + num(s) +
                 " IS OUTSIDE 0 TO 1\n" + f.in().detail());
    HEATSHADE(l) = s;
  }
}

void first_call() {
  kept->initialised = true;
  for (i32 l = 1; l <= LCDIM; ++l) BEDTHICK(l) = HPPOS(l) = BEDFLUX(l) = 0.0f;
  HEATFLUXK.fill(0.0f);
  console("CALHEAT: INITIALIZING");
  HEAT_EXCHANGE();

  const i32 opt = IGRPOPT(GRP_TEM);
  const bool cold = RSTOVERRIDE(GRP_TEM) == 0;
  const bool evolves = HEATPAR80 > 0.0f;
  if (opt == 4 || (opt == 1 && ASERHDRI == 0)) {
    if (HEATPAR1 > 0.0f) {
      console(Fmt("(A,E8.1)") << " CALHEAT: SETTING CONSTANT THICKNESS TO:" << HEATPAR1);
      for (i32 l = 2; l <= LA; ++l) BEDTHICK(l) = HEATPAR1;
      // A cold start takes the bed temperature of ASER.INP here too, as the file branch does.
      if (cold)
        for (i32 l = 2; l <= LA; ++l) BEDTEMP(l) = std::fabs(HEATPAR80);
    } else {
      console(" CALHEAT: READ IN THE SPATIALLY VARYING INIT T AND BED THICKNESS: TEMB.INP");
      for (i32 l = 2; l <= LA; ++l) {
        BEDTHICK(l) = std::fabs(HEATPAR1);
        if (cold) BEDTEMP(l) = std::fabs(HEATPAR80);
      }
      read_bed_file(cold, evolves);
      if (evolves)
        for (i32 l = 2; l <= LA; ++l)
          if (!(BEDTHICK(l) > 0.0f))
            fatal_stop("ASER.INP: THE DEFAULT BED THICKNESS ABS(HEATPAR1) = " + num(HEATPAR1) +
                       " IS LEFT ON CELL I,J = " + std::to_string(IL(l)) + " " +
                       std::to_string(JL(l)) +
                       " WHILE THE BED TEMPERATURE EVOLVES (HEATPAR80 > 0);\n"
                       " GIVE HEATPAR1 OR LIST THE CELL IN TEMB.INP");
    }
  }
  if (opt == 1 || opt == 4) {
    for (i32 l = 2; l <= LA; ++l) HEATSHADE(l) = 1.0f;
    if (ASEROPT4) {
      console(" CALHEAT: READ IN SPATIALLY VARYING SHADE: PSHADE.INP");
      read_shade_file();
    } else {
      console(" CALHEAT: SETTING CONSTANT SHADE TO: 1.0 (NO SHADE)");
    }
  }
  if (IDEBUG) {
    console(Fmt("(A,E8.1)") << " CALHEAT: Bed Temp(L=2):" << BEDTEMP(2));
    const std::string path = out_path("calheat.dia");
    remove_if_exists(path);
    kept->dia.open_or_stop(path, FileMode::Create);
    kept->dia.write(Fmt("(A11,8A9)") << "TIMEDAY"
                                     << "SRON"
                                     << "ET"
                                     << "TD_C"
                                     << "TA_C"
                                     << "TDEW_F"
                                     << "TAIR_F"
                                     << "FW");
  }
}

// Option 2: the surface layer relaxes toward HEATCELL2 [degC] with the exchange velocity
// HEATAUX [m/s]; option 3 toward REFTEM with C46PAR3, the surface layer taken as 1/KC of the
// depth. The relaxation factor is capped at 1: in a thin cell a larger factor would carry the
// temperature past its target (and diverge beyond 2).
void relax_surface(i32 opt) {
  const i32 kc = KC;
  const f32 f = DTSTEP / LAYERFRAC(kc);
  const f32 r = DTSTEP * C46PAR3 * static_cast<f32>(kc);
  for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
    const CellBlock b = cell_block(nd, DOMAINSIZE, LA);
    for (i32 l = b.first; l <= b.last; ++l) {
      if (opt == 2) {
        const f32 a = std::min(HEATAUX(l) * f * HPAUX(l), 1.0f);
        TEM(l, kc) = TEM(l, kc) - a * (TEM(l, kc) - HEATCELL2(l));
      } else {
        const f32 a = std::min(HPAUX(l) * r, 1.0f);
        TEM(l, kc) = TEM(l, kc) - a * (TEM(l, kc) - REFTEM);
      }
    }
  }
}

}  // namespace

void heat_diagnostic_record(const Fmt& record) {
  if (kept->dia.is_open()) kept->dia.write(record);
}

void CALHEAT(const i32& istl) {
  if (!kept->initialised) first_call();

  if (istl == 2)
    DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  else
    DTSTEP = DTTWICE;

  if (COMPUTESOLRAD) {
    f32 sro = 0, sron = 0;
    CALC_SOLAR_RAD(HEATAUX(2), sro, sron);
    for (i32 l = 2; l <= LA; ++l) SOLARCELL(l) = sron;
  }
  // Series 1 decides day or night for the whole grid; element 1 itself stays unshaded.
  if (ASEROPT4 && SOLARCELL(1) > 0.0f)
    for (i32 l = 2; l <= LA; ++l) SOLARCELL(l) = SOLARCELL(l) * HEATSHADE(l);
  if (ISTRAN(GRP_WQ) > 0) chlorophyll_from_carbon();

  const i32 opt = IGRPOPT(GRP_TEM);
  if (opt == 1) heat_balance_terms();
  if (opt == 2 || opt == 3) relax_surface(opt);
  if (opt == 4) heat_equilibrium_region();

  if (ICEOPT == 1) {
    // Without an ice series (no cover array) the water is open everywhere.
    const bool cover = ICECELL.allocated();
    const i32 kc = KC;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 ice = cover ? ICECELL(l) : 0.0f;
      // Water below the ice temperature is set to it, without the remainder of the old value;
      // above it, the cover's share takes the ice temperature and the open share keeps the
      // value with its remainder, the pair set anew (a fully covered cell holds ICEPARAM).
      if (TEM(l, kc) < ICEPARAM) {
        TEM(l, kc) = ICEPARAM;
        TEMREM(l, kc) = 0.0;
      } else {
        const f64 cover = ice, open = 1.0 - cover;
        store_set_signed(TEM(l, kc), TEMREM(l, kc),
                         cover * f64(ICEPARAM) + open * store_total(TEM(l, kc), TEMREM(l, kc)));
      }
    }
  }
}

}  // namespace kova
