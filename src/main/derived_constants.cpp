// Constants the start-up derives from the control file once INPUT has run: step counts of
// the run and its windows, the interval counters and first-call flags of the writers, the
// series interval pointers, gravity, time-step and layer constants, the cosine and sine
// tables of the harmonic tidal analysis and the layer weights of bottom and surface values.
#include <cmath>
#include <limits>
#include <string>

#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A step number formed in 64 bits and held in 32: a value beyond the counter's range means
// a step the run never reaches (or has always passed), so it is held at the range's end.
i32 step_i32(i64 v) {
  if (v > std::numeric_limits<i32>::max()) return std::numeric_limits<i32>::max();
  if (v < std::numeric_limits<i32>::min()) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}

template <class A>
void set_pointers(A& ptr, i32 n) {
  const i64 last = std::min<i64>(n, ptr.ubound(1));
  for (i64 k = 1; k <= last; ++k) ptr(k) = 1;
}

}  // namespace

void set_time_constants() {
  // The divisors of the step counts: the card reader has made sure that the step is
  // positive, which leaves both counts non-zero but not of one sign.
  if (NSTEPSPERIOD < 1 || NDTMULT < 1)
    card_value_stop("C7", "NSTEPSPERIOD = " + std::to_string(NSTEPSPERIOD) + " AND NDTMULT = " +
                              std::to_string(NDTMULT) + " MUST BOTH BE AT LEAST 1");
  const i64 nsp = NSTEPSPERIOD;
  const i64 ndt = NDTMULT;

  CALEXPPAR = IC8V4;
  for (f64* t : {&TCVERTVD, &TEXPLICIT, &TCONGGRAD, &THDMT, &THEATPRCS, &TPARTTRK, &THORIZDIF,
                 &TPUVVELS, &TTURBQQQ, &TADVTRANSP, &TSSEDTOX, &TSEDZLJ, &TCALCUVW, &TVERTDFUSN,
                 &TWQADVTRAN, &TWQVERTDIF, &TWQKINETIC, &TWQDIAGEN})
    *t = 0.0;
  // The product fits 32 bits (the card reader stops otherwise), so the quotient does too.
  NSTEPTOTAL = static_cast<i32>(nsp * NPERIODS / ndt);
  NWINSTARTSTEP = step_i32(static_cast<i64>(NWINSTART) * nsp);
  NWINENDSTEP = step_i32(nsp * (static_cast<i64>(NWINSTART) + NWINLEN));
  for (i32* c :
       {&NBALCOUNT, &MMTCOUNT, &BAL5COUNT, &CBALEVCOUNT, &CBALODCOUNT, &BUD5COUNT, &HTACOUNT})
    *c = 1;
  NBALWIN = step_i32(static_cast<i64>(C7V8) * nsp);
  NSTEP2PER = step_i32(2 * nsp / ndt);
  PI = 3.1415927f;
  DISPPARE4 = static_cast<f32>(NSTEPSPERIOD);
  RAMPFAC = 0.0f;
  HDMTFLAG = 0;
  STEPPAR3 = 1.0e-9f;
  STEPPAR4 = 1000.0f;
  // Plus 2, not plus 1: the dispersion analysis of the last period starts one step late.
  NLASTPERSTART = step_i32(static_cast<i64>(NSTEPTOTAL) - nsp + 2);
  SHOWCOUNT = 0;
  SHOWINTERVAL = 0;

  // Every series starts in its first interval.
  set_pointers(ATMSERPTR, NATMSER);
  set_pointers(WINDSERA, NWINDSER);
  set_pointers(ELEVSERPTR, NELEVSER);
  set_pointers(FLOWSERPTR, NFLOWSER);
  set_pointers(WRSERPTR, NWRSER);
  const i64 ncol = std::min<i64>(static_cast<i64>(NSED) + NSND + NTOX + 4, CSERPTR.ubound(2));
  for (i64 nc = 1; nc <= ncol; ++nc) {
    const i64 last = std::min<i64>(CSERCOUNT(nc), CSERPTR.ubound(1));
    for (i64 ns = 1; ns <= last; ++ns) CSERPTR(ns, nc) = 1;
  }
  CSERFLAG = 1;
}

void set_step_constants() {
  if (KC < 1)
    card_value_stop("C9A",
                    "THE NUMBER OF LAYERS KC = " + std::to_string(KC) + " MUST BE AT LEAST 1");
  CALTBXYFIRST = 0;
  // The exponents as the closure was calibrated with: 0.667 and 0.333, not 2/3 and 1/3.
  QQCONST23 = std::pow(QQCONST, 0.667f);
  QQCONST13 = std::pow(QQCONST, 0.333f);
  KS = KC == 1 ? 1 : KC - 1;
  RKCINV = 1.0f / static_cast<f32>(KC);
  GRAV = 9.81f;
  PI = 3.1415927f;
  GRAVINV = 1.0f / 9.81f;
  GRAVHALFINV = 0.5f / 9.81f;
  RKC = static_cast<f32>(KC);
  // In single precision, as the card reader forms it.
  DT = static_cast<f32>(NDTMULT) * REFPERIOD / static_cast<f32>(NSTEPSPERIOD);
  DTTWICE = 2.0f * DT;
  DTINV = 1.0f / DT;
  DTMIN = DT;
  VVISCBKC = (1.0f - VVISCWT) * 2.0f * static_cast<f32>(KC) * VVISC0;
  STEPPAR5 = 9.81f * BUOYSCALE;
  TWOPI = PI + PI;
}

void harmonic_tables() {
  if (HTASW <= 0) return;
  // With one or two steps a period every sine sample is zero and the sums cannot be
  // normalised.
  if (NSTEPSPERIOD <= 2)
    card_value_stop("C82", "THE HARMONIC TIDAL ANALYSIS (HTASW = " + std::to_string(HTASW) +
                               ") NEEDS MORE THAN 2 STEPS PER REFERENCE PERIOD; NSTEPSPERIOD = " +
                               std::to_string(NSTEPSPERIOD));
  const i32 nsp = NSTEPSPERIOD;
  // The samples of the last two periods, in steps from the start of time; single precision.
  const f32 t0 = STARTTIME * TIMEUNITSEC / DT +
                 static_cast<f32>(NPERIODS - 2) * static_cast<f32>(NSTEPSPERIOD);
  f32 c2 = 0.0f;
  f32 s2 = 0.0f;
  for (i32 m = 1; m <= nsp; ++m) {
    const f32 t = static_cast<f32>(m) + t0;
    const f32 a = TWOPI * t / DISPPARE4;
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    HTAAUX(m) = c;
    HTAAUX(nsp + m) = c;
    HARMPAR(m) = s;
    HARMPAR(nsp + m) = s;
    c2 += 2.0f * c * c;
    s2 += 2.0f * s * s;
  }
  HTAPAR1 = c2;
  HTAPAR3 = s2;
  HTAPAR2 = 0.0f;
  const f32 d = HTAPAR1 * HTAPAR3 - HTAPAR2 * HTAPAR2;
  if (!(std::fabs(d) > 0.0f) || !std::isfinite(d))
    card_value_stop("C82", "THE HARMONIC TIDAL ANALYSIS (HTASW = " + std::to_string(HTASW) +
                               ") FINDS NO INDEPENDENT COSINE AND SINE SAMPLES IN A PERIOD OF " +
                               std::to_string(NSTEPSPERIOD) + " STEPS");
  HTAPAR1 /= d;
  HTAPAR2 /= d;
  HTAPAR3 /= d;
}

void layer_weights() {
  if (KC >= 2) {
    const f32 kc = static_cast<f32>(KC);
    for (i32 k = 1; k <= KC; ++k) {
      const f32 rk = static_cast<f32>(k);
      TRNKBUF(k, 1) = (rk - kc) / (1.0f - kc);
      TRNKBUF(k, 2) = (rk - 1.0f) / (kc - 1.0f);
    }
  } else {
    TRNKBUF(1, 1) = 0.5f;
    TRNKBUF(1, 2) = 0.5f;
  }
}

void open_boundary_copies() {
  // Created zero; a negative count gives an empty copy.
  OBCSAVE.allocate(Dim(NOPENBC), Dim(KCDIM), Dim(THREADCOUNT));
  OBCSAVE1.allocate(Dim(NOPENBC), Dim(KCDIM), Dim(THREADCOUNT));
  OBCSAVEREM.allocate(Dim(NOPENBC), Dim(KCDIM), Dim(THREADCOUNT));
}

}  // namespace kova
