// Cards C82 to C90 of KOVA.INP: harmonic analyses at chosen cells, time-series output
// with its window sets, vertical profiles at chosen cells and times; then the closing
// time settings: the step count of the run, the time step DT [s] and the step of every
// profile with the window of steps that holds them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

std::string row_name(const char* name, i32 m) {
  return std::string(name) + "(" + std::to_string(m) + ")";
}

// Profile steps below this are far before any run and keep the window arithmetic
// inside 32 bits.
constexpr i32 kEarliestStep = -(1 << 30);

void closing_time_settings(const InputFile& in) {
  const std::string file = in.name();
  // The product is formed wide: a run longer than the 32-bit step counter stops.
  const i64 nsteps = static_cast<i64>(NPERIODS) * static_cast<i64>(NSTEPSPERIOD);
  if (nsteps > std::numeric_limits<i32>::max() || nsteps < std::numeric_limits<i32>::min())
    fatal_stop("NPERIODS * NSTEPSPERIOD = " + std::to_string(NPERIODS) + " * " +
                   std::to_string(NSTEPSPERIOD) + " = " + std::to_string(nsteps) +
                   " EXCEEDS THE 32-BIT STEP COUNTER\n ON CARD C7 OF " + file,
               true);
  NSTEPTOTAL = static_cast<i32>(nsteps);
  i64 first = NSTEPTOTAL;
  i64 last = 0;

  if (VSFPV3 > 0)
    for (i32 m = 1; m <= VSFPV3; ++m) VSFPDEPTH(m) = (VSFPDEPTH(m) + VSFPTSHIFT) * VSFPTSCALE;

  DT = static_cast<f32>(NDTMULT) * REFPERIOD / static_cast<f32>(NSTEPSPERIOD);
  if (!(DT > 0.0f) || !std::isfinite(DT)) {
    ListOut v;
    v << DT << NDTMULT << REFPERIOD << NSTEPSPERIOD;
    fatal_stop(
        "TIME STEP DT = NDTMULT * REFPERIOD / NSTEPSPERIOD IS NOT POSITIVE:\n DT, NDTMULT, "
        "REFPERIOD, NSTEPSPERIOD =" +
            v.str() + " ON CARDS C7 AND C8 OF " + file,
        true);
  }

  if (VSFPV3 > 0) {
    const f32 start = STARTTIME * TIMEUNITSEC;
    for (i32 m = 1; m <= VSFPV3; ++m) {
      const f32 x = (VSFPDEPTH(m) - start) / DT;
      if (std::isnan(x))
        fatal_stop("PROFILE " + std::to_string(m) +
                       ": ITS TIME GIVES NO STEP NUMBER\n ON CARD C90 OF " + file,
                   true);
      // Nearest step, half away from zero, clipped to the run before it becomes an
      // integer (a time far beyond the run would not fit one).
      const f32 r = std::round(x);
      i32 s;
      if (static_cast<f64>(r) >= static_cast<f64>(NSTEPTOTAL))
        s = NSTEPTOTAL;
      else if (static_cast<f64>(r) <= static_cast<f64>(kEarliestStep))
        s = kEarliestStep;
      else
        s = static_cast<i32>(r);
      // The window grows by one step at each end for each profile.
      first = std::min<i64>(first, s) - 1;
      last = std::max<i64>(last, s) + 1;
      VSFPCELL(m) = s;
    }
  }
  const auto to_i32 = [](i64 v) {
    return static_cast<i32>(
        std::clamp<i64>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
  };
  HDMTV1 = to_i32(first);
  HDMTV7 = to_i32(last);

  if (VSFPV3 > 0)
    for (i32 m = 1; m <= VSFPV3; ++m) VSFPDEPTH(m) = VSFPDEPTH(m) / VSFPTSCALE - VSFPTSHIFT;
}

}  // namespace

void read_cards_c82_c90(InputFile& in) {
  {
    Card card(in, "82");
    CardRow r = card.row();
    r >> HARMSW >> NHARMLOC >> HARMV3 >> HARMOPT4 >> HTASW;
    r.done();
    card.check_count("NHARMLOC", NHARMLOC, NHARMLOCDIM);
  }
  if (NHARMLOC > 0) {
    Card card(in, "83");
    card.rows_on(RowLines::One);
    for (i32 m = 1; m <= NHARMLOC; ++m) {
      CardRow r = card.row();
      r >> HARMLOC_I(m) >> HARMLOCI(m) >> HARMLOCJ(m) >> HARMLOCV3(m) >> HARMLOCV4(m) >>
          HARMLOCV5(m) >> HARMLOCNAME(m);
      r.done();
    }
  }
  {
    Card card(in, "84");
    CardRow r = card.row();
    r >> TSOUTOPT >> NTSLOC >> TSOUTV3 >> TSOUTV4 >> TSOUTV5 >> TSOUTV6 >> TSERTIMEUNIT;
    r.done();
    TMSRFIRST = 1;
    HDMTV5 = 1;
    card.check_count("TSOUTV6", TSOUTV6, NTSSETDIM);
    card.check_count("NTSLOC", NTSLOC, NTSLOCDIM);
  }
  if (TSOUTV6 > 0) {
    {
      Card card(in, "85");
      card.rows_on(RowLines::One);
      for (i32 m = 1; m <= TSOUTV6; ++m) {
        CardRow r = card.row();
        r.skip_int() >> TSVARSW(m);
        r.done();
        if (TSVARSW(m) > 0) card.check_count(row_name("TSVARSW", m), TSVARSW(m), NTSWINDIM);
      }
    }
    Card card(in, "86");
    card.rows_on(RowLines::One);
    for (i32 m = 1; m <= TSOUTV6; ++m)
      for (i32 c = 1; c <= TSVARSW(m); ++c) {
        CardRow r = card.row();
        r.skip_int().skip_int() >> TMSRCODE(c, m) >> TMSRFLAG(c, m);
        r.done();
      }
  }
  if (NTSLOC > 0) {
    Card card(in, "87");
    card.rows_on(RowLines::One);
    for (i32 m = 1; m <= NTSLOC; ++m) {
      CardRow r = card.row();
      r >> TSLOC_I(m) >> TSLOCI(m) >> TSLOCJ(m) >> TSLOCSW1(m) >> TSLOCSW2(m) >> TSLOCSW3(m) >>
          TSLOCSW4(m) >> TSLOCSW5(m) >> TSLOCSW6(m) >> TSLOCSW7(m) >> TSLOCSW8(m) >> TSLOCNAME(m);
      r.done();
    }
  }
  {
    Card card(in, "88");
    CardRow r = card.row();
    r >> VSFPOPT >> VSFPOPT2 >> VSFPV3 >> VSFPTSCALE >> VSFPTSHIFT;
    r.done();
    VSFPFIRST = 1;
    card.check_count("VSFPOPT2", VSFPOPT2, VSFPDIM);
    if (VSFPV3 > 0) {
      card.check_count("VSFPV3", VSFPV3, NVSFPDIM);
      // The profile times are scaled to seconds by it and back again.
      if (VSFPTSCALE == 0.0f)
        card.stop_at(4, "VSFPTSCALE = 0 WITH " + std::to_string(VSFPV3) + " PROFILES");
    }
  }
  if (VSFPOPT2 > 0) {
    Card card(in, "89");
    card.rows_on(RowLines::One);
    for (i32 m = 1; m <= VSFPOPT2; ++m) {
      CardRow r = card.row();
      r.skip_int() >> VSFPPAR(m);
      r.done();
    }
  }
  if (VSFPV3 >= 1) {
    Card card(in, "90");
    card.rows_on(RowLines::One);
    for (i32 m = 1; m <= VSFPV3; ++m) {
      CardRow r = card.row();
      r.skip_int() >> VSFPDEPTH(m) >> VSFPLIST(m) >> VSFPINT(m);
      r.done();
    }
  }
  closing_time_settings(in);
}

}  // namespace kova
