// Heat option 4, the equilibrium-temperature method: the surface layer of every wet cell
// relaxes toward the equilibrium temperature ET [degC] with the exchange velocity EXCOEF [m/s]
// from the weather (CALC_EQUIL_TEMP, in English units with an iteration on ET), the short wave
// below the surface layer comes from the light field, the bottom layer exchanges heat with the
// bed, whose temperature evolves, and dry cells take the air temperature. Runs inside CALHEAT.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/common.hpp"
#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {
namespace {

// The terms of one equilibrium evaluation, as calheat.dia lists them after TIMEDAY.
struct EquilTerms {
  f32 et = 0, excoef = 0;
  f32 tdew_f = 0, tair_f = 0, fw = 0;
};

EquilTerms equil_terms(f32 w, f32 h, f32 ta, f32 sol) {
  EquilTerms r;
  const f32 td = dew_point(h, ta);
  const f32 height = HEATPARCC > 0.0f ? HEATPARCC : 10.0f;
  r.tdew_f = 1.8f * td + 32.0f;
  r.tair_f = 1.8f * ta + 32.0f;
  // Wind at 2 m [mph] from the anemometer height by the log profile of roughness 0.003 m.
  const f32 w2 = std::max(w * 2.23714f * (6.5022902f / std::log(height / 0.003f)), 1.0f);
  r.fw = 9.2f * 7.60796f + 0.46f * 1.520411f * std::pow(w2, 2.0f);
  const f32 sb = sol * 7.60796f;  // [BTU/ft2/day]
  const f32 ra = 3.1872e-8f * std::pow(r.tair_f + 459.67f, 4.0f);
  auto next = [&](f32 etf, f32& k) {
    const f32 tstar = (etf + r.tdew_f) * 0.5f;
    const f32 beta = 0.255f - 0.0085f * tstar + 0.000204f * tstar * tstar;
    k = 15.7f + (0.26f + beta) * r.fw;
    return (sb + ra - 1801.0f) / k +
           (k - 15.7f) * (0.26f * r.tair_f + beta * r.tdew_f) / (k * (0.26f + beta));
  };
  f32 etf = r.tdew_f, k = 0;
  f32 etp = next(etf, k);
  for (int rep = 0; std::fabs(etp - etf) > 0.05f && rep < 10; ++rep) {
    etf = etp;
    etp = next(etf, k);
  }
  r.et = (etf - 32.0f) * 5.0f / 9.0f;
  r.excoef = k * 0.23659f * 2.393e-7f;
  return r;
}

const f64 kHour = static_cast<f64>(1.0f / 24.0f);

Fmt record_of(const EquilTerms& t, f32 sol) {
  Fmt f("(E11.4,8E9.2)");
  f << TIMEDAY << sol << t.et << (t.tdew_f - 32.0f) * 5.0f / 9.0f
    << (t.tair_f - 32.0f) * 5.0f / 9.0f << t.tdew_f << t.tair_f << t.fw << t.excoef;
  return f;
}

// Work of the region, kept for the run: the shade of the last evaluated cell of each block,
// and the diagnostic records each block holds for the end of the region (SOL and the terms
// of the first evaluations of the block, at most as many as records are due).
struct Region {
  std::vector<f32> shadelast;
  std::vector<std::array<f32, 6>> recs;  // block-major, cap per block
  std::vector<i32> nrec;
  i32 cap = 0;
};
state::RunWork<Region> kept{"HEAT EQUILIBRIUM"};

void prepare(i32 ndomain, i32 due) {
  Region& g = *kept;
  if (static_cast<i32>(g.shadelast.size()) != ndomain) {
    g.shadelast.assign(ndomain + 1, 0.0f);
    g.nrec.assign(ndomain + 1, 0);
    g.recs.assign(static_cast<std::size_t>(ndomain + 1) * std::max(g.cap, 1), {});
  }
  if (due > g.cap) {  // grows only when a longer step needs more records than before
    g.cap = due;
    g.recs.assign(static_cast<std::size_t>(ndomain + 1) * g.cap, {});
  }
  std::fill(g.nrec.begin(), g.nrec.end(), 0);
}

// Records due at this step: a one-thread run writes one at every evaluation while TIMEDAY
// lies beyond DIAGTIME, which advances an hour per record.
i32 records_due(i32 limit) {
  if (!IDEBUG) return 0;
  i32 n = 0;
  f64 t = DIAGTIME;
  while (n < limit && TIMEDAY > t) {
    t += kHour;
    ++n;
  }
  return n;
}

// The freezing floor of layer k: 0.1 degC in fresh water, the freezing point of the salinity
// below -1.3 degC. A value the floor sets is set anew, without the remainder of the old one.
inline void freezing_floor(i32 l, i32 k) {
  f32& t = TEM(l, k);
  if (ISTRAN(GRP_SAL) < 1) {
    if (0.1f < t) return;
    t = 0.1f;
  } else {
    if (!(t < -1.3f)) return;
    t = -(SAL(l, k) / 35.0f * 1.3f);
  }
  TEMREM(l, k) = 0.0;
}

// A dry cell's layer takes the air temperature above the freezing floor, a value set anew.
inline void dry_reset(i32 l, i32 k) {
  TEM(l, k) = HEATCELL2(l);
  TEMREM(l, k) = 0.0;
  freezing_floor(l, k);
}

}  // namespace

f32 dew_point(f32 h, f32 ta) {
  // H is a relative humidity (fraction) when below 1.1 and the series says so, else a dew
  // point. A humidity of 0 would take the logarithm of 0: it is floored at 0.01, as the
  // atmospheric step floors the humidity it computes.
  if (!(h < 1.1f && NATMSER >= 1 && ATMSERCELL(NATMSER) == 1)) return h;
  const f32 rh = std::max(h, 0.01f);
  const f32 e = 0.611f * rh * std::exp(17.27f * ta / (ta + 237.3f));  // vapour pressure [kPa]
  return (237.3f * std::log(e) + 116.9f) / (16.78f - std::log(e));
}

void HEAT_EXCHANGE() { DIAGTIME = TIMEDAY + kHour; }

void CALC_EQUIL_TEMP(const f32& w, const f32& h, const f32& ta, const f32& sol, f32& et,
                     f32& excoef) {
  if (HEATPARCC <= 0.0f) HEATPARCC = 10.0f;
  const EquilTerms t = equil_terms(w, h, ta, sol);
  et = t.et;
  excoef = t.excoef;
  if (IDEBUG && TIMEDAY > DIAGTIME) {
    heat_diagnostic_record(record_of(t, sol));
    DIAGTIME += kHour;
  }
}

void heat_equilibrium_region() {
  // The one shared setting the evaluations may change is replaced before the threads start.
  if (HEATPARCC <= 0.0f) HEATPARCC = 10.0f;
  const i32 ndomain = NDOMAIN, dsize = DOMAINSIZE, la = LA, kc = KC;
  const i32 due = records_due(std::max(la - 1, 0));
  prepare(ndomain, std::min(due, std::max(dsize, 1)));
  Region& g = *kept;
  const i32 cap = g.cap;
  const f32 dt = DTSTEP;
  const bool day = SOLARCELL(1) > 0.1f;
  const bool bed = HEATPAR80 > 0.0f;
  const bool bedsun = SOLARCELL(1) > 0.01f && HEATPAR3 > 0.0f;
  const bool dry = WETDRY >= 1;

  parallel_region(THREADCOUNT, [&] {
    // Loop 1: surface relaxation, freezing floor, bed exchange of the bottom layer.
    blocks_static(ndomain, dsize, la, [&](const CellBlock& b) {
      f32& shade = g.shadelast[b.nd];
      shade = -1.0f;
      EquilTerms t;
      for (i32 l = b.first; l <= b.last; ++l) {
        if (!CELLWET(l)) continue;
        if (shade != HEATSHADE(l) || NATMSER > 1) {
          if (SOLARCELL(l) > 0.01f || shade < -0.99f || NATMSER > 1) {
            t = equil_terms(WINDSPD(l), ATMCELLB(l), HEATCELL2(l), SOLARCELL(l));
            i32& n = g.nrec[b.nd];
            if (n < cap) {
              std::array<f32, 6>& rec =
                  g.recs[static_cast<std::size_t>(b.nd) * cap + static_cast<std::size_t>(n)];
              rec = {SOLARCELL(l), t.et, t.tdew_f, t.tair_f, t.fw, t.excoef};
              ++n;
            }
          }
          shade = HEATSHADE(l);
        }
        TEM(l, kc) = TEM(l, kc) + ((t.et - TEM(l, kc)) * t.excoef) / (HP(l) * LAYERFRAC(kc)) * dt;
        if (ICEOPT == 0) freezing_floor(l, kc);
        BEDFLUX(l) = (BEDTEMP(l) - TEM(l, 1)) * HEATPAR7 * dt;
        TEM(l, 1) = TEM(l, 1) + BEDFLUX(l) / (HP(l) * LAYERFRAC(1));
      }
    });
    // Loop 2: the short wave absorbed below the surface layer, whose share is inside ET
    // (with one layer the light field is set but nothing is added).
    if (day)
      blocks_static(ndomain, dsize, la, [&](const CellBlock& b) {
        for (i32 l = b.first; l <= b.last; ++l)
          if (CELLWET(l)) SET_LIGHT(l);
        for (i32 k = 1; k <= kc - 1; ++k) {
          const f32 gk = dt * DZINTF(k) * 2.393e-7f;
          for (i32 l = b.first; l <= b.last; ++l)
            if (CELLWET(l)) TEM(l, k) = TEM(l, k) + HPAUX(l) * gk * HEATFLUXK(l, k);
        }
      });
    // Loop 3: the bed temperature from the exchange and the short wave reaching the bed.
    if (bed)
      blocks_static(ndomain, dsize, la, [&](const CellBlock& b) {
        for (i32 l = b.first; l <= b.last; ++l) {
          if (!CELLWET(l)) continue;
          if (bedsun)
            BEDTEMP(l) =
                BEDTEMP(l) + (2.393e-7f * SWRBOT(l, 1) * dt * HEATPAR3 - BEDFLUX(l)) / BEDTHICK(l);
          else
            BEDTEMP(l) = BEDTEMP(l) - BEDFLUX(l) / BEDTHICK(l);
        }
      });
    // Loop 4: dry cells take the air temperature above the freezing floor.
    if (dry)
      blocks_static(ndomain, dsize, la, [&](const CellBlock& b) {
        for (i32 k = 1; k <= kc; ++k)
          for (i32 l = b.first; l <= b.last; ++l)
            if (!CELLWET(l)) dry_reset(l, k);
      });
  });

  // The diagnostic records a one-thread run writes: the first due evaluations in block order.
  i32 left = due;
  for (i32 nd = 1; nd <= ndomain && left > 0; ++nd)
    for (i32 n = 0; n < g.nrec[nd] && left > 0; ++n, --left) {
      const std::array<f32, 6>& r =
          g.recs[static_cast<std::size_t>(nd) * cap + static_cast<std::size_t>(n)];
      EquilTerms t;
      t.et = r[1];
      t.tdew_f = r[2];
      t.tair_f = r[3];
      t.fw = r[4];
      t.excoef = r[5];
      heat_diagnostic_record(record_of(t, r[0]));
      DIAGTIME += kHour;
    }
}

}  // namespace kova
