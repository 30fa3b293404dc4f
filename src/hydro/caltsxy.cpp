// CALTSXY: surface forcing at the model time. Interpolates the wind series into the wind of
// every cell and its kinematic surface stress on the U and V faces [m2/s2], the atmospheric
// series into the per-cell pressure [hPa], air temperature [deg C], humidity, vapour pressure,
// rain, evaporation, solar radiation and cloud cover with the two surface transfer coefficients,
// and applies the ice cover to the wind speed and the stress. Runs before the first step
// (N = -1 builds the stress rotation weights) and once per step after the source updates.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/series.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Work arrays kept from one call to the next; made and zeroed on the first call of a run.
struct Work {
  bool ready = false;
  FArray<f32, 1> WSEREAST{"WSEREAST"};    // east wind of each wind series [m/s]
  FArray<f32, 1> WSERNORTH{"WSERNORTH"};  // north wind of each wind series [m/s]
  // Weights of the east and north stress in the U-face stress (A, B) and the V-face stress
  // (C, D) of each cell; -1000 in B (C) marks a channel along J (I).
  FArray<f32, 1> WROTA{"WROTA"};
  FArray<f32, 1> WROTB{"WROTB"};
  FArray<f32, 1> WROTC{"WROTC"};
  FArray<f32, 1> WROTD{"WROTD"};
  // Values of each atmospheric series at the model time.
  FArray<f32, 1> ATMPRES{"ATMPRES"};    // pressure [hPa]
  FArray<f32, 1> ATMTDRY{"ATMTDRY"};    // dry-bulb temperature [deg C]
  FArray<f32, 1> ATMTWET{"ATMTWET"};    // wet-bulb temperature [deg C] or relative humidity [-]
  FArray<f32, 1> ATMRAIN{"ATMRAIN"};    // rainfall
  FArray<f32, 1> ATMEVAP{"ATMEVAP"};    // evaporation
  FArray<f32, 1> ATMSOLAR{"ATMSOLAR"};  // solar short-wave radiation
  FArray<f32, 1> ATMCLOUD{"ATMCLOUD"};  // cloud cover [-]
  FArray<f32, 1> ATMESAT{"ATMESAT"};    // saturation vapour pressure at the dry bulb [hPa]
  FArray<f32, 1> ATMRHUM{"ATMRHUM"};    // relative humidity [-]
  FArray<f32, 1> ATMVAPR{"ATMVAPR"};    // vapour pressure of the air [hPa]
};

state::RunWork<Work> kept{"CALTSXY"};

Work& work() {
  Work& w = *kept;
  return w;
}

// Stops the run unless series ns of the file can be interpolated over the whole run, by the
// rules every series of the model is checked with.
void check_series(const char* file, i32 ns, i32 npts, f32 unit, const FArray<f32, 2>& t) {
  const f64 end = static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME) +
                  static_cast<f64>(NPERIODS) * static_cast<f64>(REFPERIOD);
  const std::string fault = series_fault(npts, unit, end, [&](i32 m) { return t(m, ns); });
  if (!fault.empty())
    fatal_stop(std::string(file) + ": SERIES " + std::to_string(ns) + " " + fault);
}

void check_all_series() {
  for (i32 ns = 1; ns <= NWINDSER; ++ns)
    check_series("WSER.INP", ns, WSERNPTS(ns), WSERPAR(ns), WSERTAB3);
  for (i32 ns = 1; ns <= NATMSER; ++ns)
    check_series("ASER.INP", ns, ASERNPTS(ns), ASERPAR(ns), ASERTAB3);
  if (ICEOPT >= 1 && ICESERT.allocated())
    for (i32 ns = 1; ns <= ICEMAPOPT; ++ns)
      check_series("ICECOVER.INP", ns, ICENPTS(ns), ICETCONV(ns), ICESERT);
}

// Where series ns of the table stands at the series time t; its interval pointer only moves
// forward, and the last value holds after the last time.
SeriesPoint locate(const FArray<f32, 2>& times, i32 ns, i32 npts, i32& ptr, f64 t) {
  return series_locate(npts, ptr, t, [&](i32 m) { return times(m, ns); });
}

// The value of column x of series ns at a located point.
inline f32 value_at(const SeriesPoint& p, const FArray<f32, 2>& x, i32 ns) {
  return series_value(p, [&](i32 m) { return x(m, ns); });
}

void first_call(Work& w) {
  const i32 nw = std::max(NWINDSERDIM, 1);
  const i32 na = std::max(NATMSERDIM, 1);
  const i32 lcd = std::max(LCDIM, 1);
  w.WSEREAST.allocate({Dim(nw)});
  w.WSERNORTH.allocate({Dim(nw)});
  for (FArray<f32, 1>* a : {&w.WROTA, &w.WROTB, &w.WROTC, &w.WROTD}) a->allocate({Dim(lcd)});
  for (FArray<f32, 1>* a : {&w.ATMPRES, &w.ATMTDRY, &w.ATMTWET, &w.ATMRAIN, &w.ATMEVAP, &w.ATMSOLAR,
                            &w.ATMCLOUD, &w.ATMESAT, &w.ATMRHUM, &w.ATMVAPR})
    a->allocate({Dim(na)});
  check_all_series();
  const f32 aux = std::fabs(WINDPAR1) * 0.001f;
  const f32 shelt = std::fabs(WINDPAR2) * 0.001f;
  for (i32 l = 2; l <= LA; ++l) {
    WINDAUX(l) = aux;
    WINDSHELT(l) = shelt;
  }
  w.ready = true;
}

// Grid type 5 at position (i, j); positions outside the grid are of no type.
bool type5(i32 i, i32 j) {
  if (i < IJCT.lbound(1) || i > IJCT.ubound(1) || j < IJCT.lbound(2) || j > IJCT.ubound(2))
    return false;
  return IJCT(i, j) == 5;
}

// Rotation and channel weights of every cell, and the WINDSHELT.OUT table under the debug
// switch.
void rotation_weights(Work& w) {
  TextOut out;
  if (IDEBUG) out.open_or_stop(out_path("WINDSHELT.OUT"), FileMode::Create);
  for (i32 l = 2; l <= LA; ++l) {
    const i32 i = IL(l), j = JL(l);
    w.WROTA(l) = ROTVN(l);
    w.WROTB(l) = -ROTVE(l);
    w.WROTC(l) = -ROTUN(l);
    w.WROTD(l) = ROTUE(l);
    if (!(CELLANGLE(l) > 0.0f)) {
      if (FACEV(l) < 0.5f && !type5(i, j - 1) && FACEV(LJPLUS(l)) < 0.5f && !type5(i, j + 1)) {
        w.WROTC(l) = -1000.0f;
        w.WROTD(l) = 0.0f;
      }
      if (FACEU(l) < 0.5f && !type5(i - 1, j) && FACEU(l + 1) < 0.5f && !type5(i + 1, j)) {
        w.WROTA(l) = 0.0f;
        w.WROTB(l) = -1000.0f;
        w.WROTC(l) = -ROTUN(l);
        w.WROTD(l) = ROTUE(l);
      }
    }
    if (out.is_open())
      out.write(Fmt("(2I5,5E14.6)")
                << i << j << CELLANGLE(l) << w.WROTA(l) << w.WROTB(l) << w.WROTC(l) << w.WROTD(l));
  }
}

// East and north wind of every wind series at the model time.
void wind_series(Work& w) {
  constexpr f32 kDegrees = 57.29578f;
  for (i32 ns = 1; ns <= NWINDSER; ++ns) {
    const f64 t = series_time(TIME_SECONDS, WSERPAR(ns));
    i32 ptr = WINDSERA(ns);
    const SeriesPoint sp = locate(WSERTAB3, ns, WSERNPTS(ns), ptr, t);
    WINDSERA(ns) = ptr;
    const f32 s1 = WSERTAB1(sp.j, ns), s2 = WSERTAB1(sp.j2, ns);
    const f32 a1 = (90.0f - WSERTAB2(sp.j, ns)) / kDegrees;
    const f32 a2 = (90.0f - WSERTAB2(sp.j2, ns)) / kDegrees;
    w.WSEREAST(ns) = static_cast<f32>(sp.w1 * (s1 * std::cos(a1)) + sp.w2 * (s2 * std::cos(a2)));
    w.WSERNORTH(ns) = static_cast<f32>(sp.w1 * (s1 * std::sin(a1)) + sp.w2 * (s2 * std::sin(a2)));
  }
}

// Kinematic stress of wind speed h along component g: air-to-water density ratio 1.2e-3 times
// the drag coefficient (0.8 + 0.065 h) 1e-3, without a floor.
inline f32 drag_factor(f32 h) { return (0.065f * h + 0.8f) * 1.2e-6f; }

// Wind, wind speed and surface stress of every cell, for any number of layers: a depth-averaged
// run is driven by the wind as much as a layered one.
void wind_stress(Work& w) {
  parallel_region([&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      const i32 l0 = b.first, l1 = b.last;
      if (NWINDSER == 1) {
        for (i32 l = l0; l <= l1; ++l) {
          WINDWAVEY(l) = w.WSEREAST(1);
          WINDWAVEX(l) = w.WSERNORTH(1);
        }
      } else {
        for (i32 l = l0; l <= l1; ++l) {
          WINDWAVEY(l) = 0.0f;
          WINDWAVEX(l) = 0.0f;
        }
        for (i32 ns = 1; ns <= NWINDSER; ++ns)
          for (i32 l = l0; l <= l1; ++l) {
            WINDWAVEY(l) += w.WSEREAST(ns) * WINDSERWT(l, ns);
            WINDWAVEX(l) += w.WSERNORTH(ns) * WINDSERWT(l, ns);
          }
      }
      for (i32 l = l0; l <= l1; ++l) {
        const f32 s = CELLANGLE(l);
        if (s == 0.0f) continue;  // no wind over this cell: earlier values stay
        const f32 as = std::fabs(s);
        if (s > 0.0f || (w.WROTC(l) > -99.0f && w.WROTB(l) > -99.0f)) {
          WINDWAVEY(l) = as * WINDWAVEY(l);
          WINDWAVEX(l) = as * WINDWAVEX(l);
          const f32 ws = std::sqrt(WINDWAVEY(l) * WINDWAVEY(l) + WINDWAVEX(l) * WINDWAVEX(l));
          const f32 k = drag_factor(ws);
          const f32 te = k * ws * WINDWAVEY(l);
          const f32 tn = k * ws * WINDWAVEX(l);
          WINDSPD(l) = ws;
          WINDSTRY(l) = w.WROTA(l) * te + w.WROTB(l) * tn;
          WINDSTRX(l) = w.WROTC(l) * te + w.WROTD(l) * tn;
        } else if (w.WROTC(l) < -99.0f) {
          // Channel along I: the east wind drives it.
          const f32 g = as * WINDWAVEY(l);
          const f32 h = std::fabs(g);
          WINDSPD(l) = h;
          WINDSTRY(l) = drag_factor(h) * h * g;
          WINDSTRX(l) = 0.0f;
        } else {
          // Channel along J: the wind component along the V face drives it.
          const f32 g = as * (w.WROTC(l) * WINDWAVEY(l) + w.WROTD(l) * WINDWAVEX(l));
          const f32 h = std::fabs(g);
          WINDSPD(l) = h;
          WINDSTRY(l) = 0.0f;
          WINDSTRX(l) = drag_factor(h) * h * g;
        }
      }
    });
  });
}

// Saturation vapour pressure at temperature t [deg C], in hPa.
inline f32 saturation_pressure(f32 t) {
  return std::pow(10.0f, (0.7859f + 0.03477f * t) / (1.0f + 0.00412f * t));
}

// Every atmospheric series at the model time, with the humidity and vapour pressure it gives.
void atmosphere_series(Work& w) {
  for (i32 na = 1; na <= NATMSER; ++na) {
    const f64 t = series_time(TIME_SECONDS, ASERPAR(na));
    i32 ptr = ATMSERPTR(na);
    const SeriesPoint sp = locate(ASERTAB3, na, ASERNPTS(na), ptr, t);
    ATMSERPTR(na) = ptr;
    w.ATMPRES(na) = value_at(sp, ASERTABB, na);
    w.ATMTDRY(na) = value_at(sp, ASERTAB2, na);
    w.ATMTWET(na) = value_at(sp, ASERTAB1, na);
    w.ATMRAIN(na) = value_at(sp, ASERTABA, na);
    w.ATMEVAP(na) = value_at(sp, ASERTABC, na);
    w.ATMSOLAR(na) = value_at(sp, ASERTAB4, na);
    w.ATMCLOUD(na) = value_at(sp, ATMSERTAB, na);
    w.ATMESAT(na) = saturation_pressure(w.ATMTDRY(na));
    if (ATMSERCELL(na) != 0 || IGRPOPT(GRP_TEM) == 4) {
      w.ATMRHUM(na) = w.ATMTWET(na);
    } else {
      // Psychrometer equation from the wet- and dry-bulb temperatures.
      const f32 tw = w.ATMTWET(na), td = w.ATMTDRY(na), p = w.ATMPRES(na);
      w.ATMRHUM(na) =
          std::max((saturation_pressure(tw) - 6.6e-4f * (1.0f + 0.00115f * tw) * p * (td - tw)) /
                       w.ATMESAT(na),
                   0.01f);
    }
    w.ATMVAPR(na) = w.ATMRHUM(na) * w.ATMESAT(na);
  }
}

// Per-cell atmospheric fields and the wind-speed laws of the transfer coefficients.
void atmosphere_cells(Work& w) {
  parallel_region([&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      const i32 l0 = b.first, l1 = b.last;
      if (NATMSER == 1) {
        for (i32 l = l0; l <= l1; ++l) {
          RAINCELL(l) = w.ATMPRES(1);
          HEATCELL2(l) = w.ATMTDRY(1);
          ATMCELLA(l) = w.ATMRAIN(1);
          EVAPCELL(l) = w.ATMEVAP(1);
          SOLARCELL(l) = w.ATMSOLAR(1);
          HEATAUX(l) = w.ATMCLOUD(1);
          CELLSW5(l) = w.ATMESAT(1);
          ATMCELLB(l) = w.ATMRHUM(1);
          WINDDIR(l) = w.ATMVAPR(1);
        }
      } else {
        for (i32 l = l0; l <= l1; ++l) {
          RAINCELL(l) = HEATCELL2(l) = ATMCELLA(l) = EVAPCELL(l) = SOLARCELL(l) = 0.0f;
          HEATAUX(l) = CELLSW5(l) = ATMCELLB(l) = WINDDIR(l) = 0.0f;
        }
        for (i32 na = 1; na <= NATMSER; ++na)
          for (i32 l = l0; l <= l1; ++l) {
            const f32 wt = ATMMAPW(l, na);
            RAINCELL(l) += wt * w.ATMPRES(na);
            HEATCELL2(l) += wt * w.ATMTDRY(na);
            ATMCELLA(l) += wt * w.ATMRAIN(na);
            EVAPCELL(l) += wt * w.ATMEVAP(na);
            SOLARCELL(l) += wt * w.ATMSOLAR(na);
            HEATAUX(l) += wt * w.ATMCLOUD(na);
            CELLSW5(l) += wt * w.ATMESAT(na);
            ATMCELLB(l) += wt * w.ATMRHUM(na);
            WINDDIR(l) += wt * w.ATMVAPR(na);
          }
      }
      // A negative setting asks for the wind-speed law with the setting's size as its floor.
      if (WINDPAR2 < 0.0f) {
        const f32 floor = std::fabs(WINDPAR2) * 0.001f;
        for (i32 l = l0; l <= l1; ++l)
          WINDSHELT(l) = std::max((0.8f + 0.065f * WINDSPD(l)) * 0.001f, floor);
      }
      if (WINDPAR1 < 0.0f) {
        const f32 floor = std::fabs(WINDPAR1) * 0.001f;
        for (i32 l = l0; l <= l1; ++l)
          WINDAUX(l) = std::max((0.8f + 0.065f * WINDSPD(l)) * 0.001f, floor);
      }
    });
  });
}

// Ice cover of every cell from the ice series, and its effect on the wind speed and the stress:
// under full ice the surface stress is a quadratic drag against the top-layer flow.
void ice_cover() {
  if (ICEMAPOPT >= 1) {
    // The model time at the end of the step in 64 bits: in 32 bits a long run drifts by
    // seconds.
    const f64 seconds = series_seconds(SeriesInstant::kStepEnd);
    for (i32 h = 1; h <= ICEMAPOPT; ++h) {
      const f64 t = series_time(seconds, ICETCONV(h));
      i32 ptr = ICEPTR(h);
      const SeriesPoint sp = locate(ICESERT, h, ICENPTS(h), ptr, t);
      ICEPTR(h) = ptr;
      ICECURC(h) = value_at(sp, ICESERC, h);
      ICECURH(h) = value_at(sp, ICESERH, h);
    }
    for (i32 l = 2; l <= LA; ++l) {
      if (ICEMAPOPT == 1) {
        ICECELL(l) = ICECURC(1);
        ICETHK(l) = ICECURH(1);
      } else {
        ICECELL(l) = 0.0f;
        ICETHK(l) = 0.0f;
        for (i32 h = 1; h <= ICEMAPOPT; ++h) {
          ICECELL(l) += ICEWGT(l, h) * ICECURC(h);
          ICETHK(l) += ICEWGT(l, h) * ICECURH(h);
        }
      }
      ICECELL(l) = std::round(ICECELL(l));
      ICECELLI(l) = static_cast<i32>(ICECELL(l));
      if (ICECELLI(l) == 0) ICETHK(l) = 0.0f;
    }
  }
  for (i32 l = 2; l <= LA; ++l) {
    const f32 c = ICECELL(l);
    const f32 u = UVEL(l, KC), v = VVEL(l, KC);
    WINDSPD(l) = (1.0f - c) * WINDSPD(l);
    const f32 t = -c * 0.001f * std::sqrt(u * u + v * v);
    WINDSTRY(l) = t * u + (1.0f - c) * WINDSTRY(l);
    WINDSTRX(l) = t * v + (1.0f - c) * WINDSTRX(l);
  }
}

}  // namespace

void CALTSXY() {
  Work& w = work();
  if (!w.ready) first_call(w);
  if (N == -1 && NWINDSER >= 1) rotation_weights(w);
  if (NWINDSER >= 1) {
    wind_series(w);
    wind_stress(w);
  }
  if (NATMSER >= 1) {
    atmosphere_series(w);
    atmosphere_cells(w);
  }
  // The ice fields exist only when the control file switched the ice series on.
  if (ICEOPT >= 1 && ICECELL.allocated()) ice_cover();
  SOLARCELL(1) = w.ATMSOLAR(1);
}

}  // namespace kova
