// CALPUV9: one step of the three-time-level external mode without wetting and drying. From the
// old surface potential P1 (GRAV x elevation, m2/s2), the old face flows (m3/s) and the explicit
// momentum terms it forms the explicit face flows with their implicit friction, limits the
// withdrawals, assembles and solves the five-point system of the new potential and derives the
// new face flows and depths (m); a leapfrog step spans 2 DT, a correction step DT.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "hydro/hydro.hpp"
#include "hydro/one_layer.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The cell source after the withdrawal limit [m3/s]; made and zeroed on the first call of a run.
struct Work {
  // Stays false until puv9_source_limits has sized the array. That method also compares the
  // array's length with LCDIM, so a changed grid size leads to a new allocation.
  bool ready = false;
  FArray<f32, 1> QSUMLIM{"QSUMLIM"};
};

state::RunWork<Work> kept{"CALPUV9"};

Work& work() {
  Work& w = *kept;
  return w;
}

// Saturation vapour pressure at temperature t [degrees C], in the unit of the vapour pressure of
// the atmospheric forcing [hPa].
inline f32 saturation_vapour(f32 t) {
  // An empirical fit with temperature in the exponent: 0 degrees gives 10^0.7859, about 6.11 hPa,
  // and 20 degrees gives 10^(1.4813 / 1.0824), about 23.4 hPa.
  return std::pow(10.0f, (0.7859f + 0.03477f * t) / (1.0f + 0.00412f * t));
}

// Evaporation rate from the wind and the surface water temperature [m/s].
inline f32 wind_evaporation(i32 l) {
  // WINDDIR is the vapour pressure of the air here and RAINCELL the air pressure, whatever their
  // names say. The rate turns negative when the air holds more vapour than saturation at the water
  // surface.
  return WINDSHELT(l) * 0.0007464f * WINDSPD(l) * (saturation_vapour(TEM(l, KC)) - WINDDIR(l)) /
         RAINCELL(l);
}

// The name of file "NAME.OUT" with the copy number of steps 1 and 2, or "" on other steps.
std::string numbered(const char* stem) {
  // Callers test for the empty result before they open a file, so only steps 1 and 2 get a copy:
  // "FP" at N = 2 gives "FP2.OUT".
  if (N == 1) return std::string(stem) + "1.OUT";
  if (N == 2) return std::string(stem) + "2.OUT";
  return {};
}

}  // namespace

// A number of a stop's text: in exponent form, or its name when it is not finite.
std::string stop_number(f32 v) {
  // NaN has to be tested first: it is not finite either, and v > 0 is false for it, so the next
  // line would call it minus infinity.
  if (std::isnan(v)) return " NOT A NUMBER";
  if (!std::isfinite(v)) return v > 0.0f ? " +INFINITY" : " -INFINITY";
  // Trailing line ends are stripped because the number is placed in the middle of a sentence.
  std::string s = fmt("(ES12.4)", v);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Returns the part of a stop's text that concerns drying, or "" when the index is no water cell or
// the cell is deep enough, so that callers can append the result unconditionally.
std::string drying_note(i32 l) {
  if (l < 2 || l > LA) return "";
  const f32 h = HP(l);
  // With wetting and drying off, a depth of zero or less counts as dry even if HDRYMIN itself is
  // zero or negative.
  if (!(h < HDRYMIN || (WETDRY == 0 && h <= 0.0f))) return "";
  std::string text = ". THE CELL IS SHALLOWER THAN THE DRY DEPTH" + stop_number(HDRYMIN) +
                     " M OF CARD C11 VALUE 10";
  if (WETDRY == 0)
    return text +
           " AND WETTING AND DRYING IS OFF (CARD C5 VALUE 5 = 0): A CELL THAT RUNS DRY NEEDS IT ON "
           "(1, OR 99 ON THE TWO-TIME-LEVEL LOOP)";
  // Names the input value that switched the option on. WETDRYNEG = 1 means that the sign was
  // removed from the card's value, so it is put back: WETDRY = 99 is then shown as -99.
  const std::string on =
      C5OPT7 == 1 ? "CARD C5 VALUE 7 = 1"
                  : "CARD C5 VALUE 5 = " + std::to_string(WETDRYNEG == 1 ? -WETDRY : WETDRY);
  return text + ", WITH WETTING AND DRYING ON (" + on + ")";
}

void elevation_diagonal_stop(const char* routine, i32 at, f32 value) {
  // An index outside 2..LA must not reach the cell arrays; I, J, depth and bed are then printed as
  // 0.
  const bool cell = at >= 2 && at <= LA;
  const i32 i = cell ? IL(at) : 0, j = cell ? JL(at) : 0;
  std::string text = std::string("  ") + routine +
                     ": THE DIAGONAL OF THE ELEVATION SYSTEM AT CELL I,J = " + std::to_string(i) +
                     " " + std::to_string(j) + " (L = " + std::to_string(at) + ") IS";
  text += stop_number(value) + " AT STEP N = " + std::to_string(N) +
          ": NOT POSITIVE, THE SYSTEM CANNOT BE SOLVED. THE CELL'S DEPTH IS" +
          stop_number(cell ? HP(at) : 0.0f) + " M OVER A BED AT" +
          stop_number(cell ? BELV(at) : 0.0f) +
          " M: ITS WATER OR ITS NEIGHBOURS' HAS LEFT ITS BOUNDS. LIKELY CAUSES: A TIME STEP TOO "
          "LONG FOR THE FLOW (MORE STEPS PER REFERENCE PERIOD, CARD C7 VALUE 2) OR THE INPUT NEAR "
          "THAT CELL (ITS DEPTH AND BED ELEVATION IN DXDY.INP AGAINST ITS NEIGHBOURS', AN "
          "OPEN-BOUNDARY LEVEL OR A SOURCE THERE)";
  text += drying_note(at);
  // The stop's own line is the log's last: the Courant line that a stop repeats after its
  // message is in the log already, written when it came.
  set_stop_note(nullptr);
  fatal_stop(text);
}

// Sets the step for the rest of the pass, so it must run before any method that reads DTSTEP,
// DTSTEPINV or half. In both branches half is half of DTSTEP: with DT = 10 s, a leapfrog step has
// DTSTEP = 20 and half = 10, a correction step 10 and 5.
void puv9_step_length(const i32& ntimelevel, f32& half) {
  if (ntimelevel == 2) {
    DTSTEP = DT;
    half = 0.5f * DT;
  } else {
    DTSTEP = DTTWICE;
    half = DT;
  }
  DTSTEPINV = 1.0f / DTSTEP;
}

// The dump writers append. Deleting the files at the start of each pass when PUV9OPT is 1 leaves
// only the latest pass in them; with larger values the files keep growing.
void puv9_delete_dumps() {
  if (!IDEBUG || PUV9OPT != 1) return;
  if (N == 1 || N == 2) {
    for (const char* stem : {"FUV", "EQCOEF", "EQTERM", "FP"})
      remove_if_exists(out_path(numbered(stem)));
  }
  for (const char* name : {"FUV.OUT", "EQCOEF.OUT", "EQTERM.OUT", "FP.OUT"})
    remove_if_exists(out_path(name));
}

// Updates the buoyancy force on each face from the cells on its two sides. Below the threshold the
// method returns early and both force arrays keep the values they had.
void puv9_baroclinic_forces() {
  if (!(BUOYSCALE > 1e-6f)) return;
  CALEBI();
  for (i32 l = 2; l <= LA; ++l) {
    const i32 lw = l - 1;
    // The previous force stays in with weight CALEXPC2, so the array carries memory from call to
    // call and a second call in the same step would blend once more. The three differences across
    // the face are those of depth, of BUOYINT1 and of bed elevation.
    BAROCXEXT(l) =
        CALEXPC2 * BAROCXEXT(l) - CALEXPC1 * GBUOY * WETDRYB(l) * HU(l) *
                                      ((BUOYINT2(l) + BUOYINT2(lw)) * (HP(l) - HP(lw)) +
                                       2.0f * HU(l) * (BUOYINT1(l) - BUOYINT1(lw)) +
                                       (BUOYAVG(l) + BUOYAVG(lw)) * (BELV(l) - BELV(lw)));
  }
  for (i32 l = 2; l <= LA; ++l) {
    // Cells are numbered consecutively along i, so the neighbour in i is l - 1, while the one in j
    // has to be looked up.
    const i32 ls = LJMINUS(l);
    BAROCYEXT(l) =
        CALEXPC2 * BAROCYEXT(l) - CALEXPC1 * GBUOY * WETDRYA(l) * HV(l) *
                                      ((BUOYINT2(l) + BUOYINT2(ls)) * (HP(l) - HP(ls)) +
                                       2.0f * HV(l) * (BUOYINT1(l) - BUOYINT1(ls)) +
                                       (BUOYAVG(l) + BUOYAVG(ls)) * (BELV(l) - BELV(ls)));
  }
}

// Builds the part of the new face flows that does not depend on the new potential. It reads
// QXEXT1, QYEXT1 and P1 as the step's starting level, so in a leapfrog step it has to run before
// puv9_level_shift.
void puv9_explicit_flows(const i32& ntimelevel, const f32& half) {
  for (i32 l = 2; l <= LA; ++l) {
    if (ntimelevel == 2) {
      // A correction step centres the face depth between its two levels; a leapfrog step already
      // has the middle level in HU and HV.
      HUSTEP(l) = 0.5f * (HU(l) + H1U(l));
      HVSTEP(l) = 0.5f * (HV(l) + H1V(l));
    } else {
      HUSTEP(l) = HU(l);
      HVSTEP(l) = HV(l);
    }
  }
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    // Only half of the step is applied to the old potential gradient. The other half acts on the
    // new gradient, through puv9_coefficients in the solution and through puv9_face_flows
    // afterwards.
    QXEXPL(l) = QXEXT1(l) - half * FACEU(l) * SOLVMASKB(l) * HUSTEP(l) * (P1(l) - P1(l - 1)) +
                DTSTEP * FACEU(l) * XLENVINV(l) *
                    (AREAU(l) * (HDMTWRK2(l) - PUVPAR5 * HDMTACC2(l)) + EXPTERMF(l) + BAROCXEXT(l) -
                     RAMPFAC * EXPTERMD(l));
    // The y face mirrors the x face except for one sign: EXPTERME is subtracted where EXPTERMF is
    // added.
    QYEXPL(l) = QYEXT1(l) - half * FACEV(l) * SOLVMASKA(l) * HVSTEP(l) * (P1(l) - P1(ls)) +
                DTSTEP * FACEV(l) * YLENVINV(l) *
                    (AREAV(l) * (HDMTWRK1(l) - PUVPAR5 * HDMTACC4(l)) - EXPTERME(l) + BAROCYEXT(l) -
                     RAMPFAC * EXPTERMC(l));
  }

  // Implicit bottom friction: the explicit flow divided by 1 + the drag frequency times the
  // step. The near-bed ratio (bottom-layer over depth-mean velocity) is kept non-negative, so
  // that the factor stays in (0, 1].
  for (i32 l = 1; l <= LC; ++l) {
    // A factor of 1 means no friction. The later methods multiply by these factors in every case,
    // so they must be set even when the method returns early below.
    OBCELEVB(l) = 1.0f;
    OBCELEVA(l) = 1.0f;
  }
  // Zero at the two border entries removes the coupling through them, for example in OBCPSUM4,
  // which reads the factor at l + 1.
  OBCELEVB(1) = OBCELEVA(1) = 0.0f;
  OBCELEVB(LC) = OBCELEVA(LC) = 0.0f;
  const bool friction = VEGOPTION > 0 || (VEGOPTION == 0 && PUVPAR4 > 0.0f);
  if (!friction) return;
  const f32 veg = VEGOPTION > 0 ? 1.0f : 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    f32 rx = 1.0f, ry = 1.0f;
    // With a single layer the near-bed velocity is the mean velocity and the ratio stays 1. It
    // also stays 1 at zero flow, where it would divide by zero. With UVEL = 0.2, HU = 5 and UEXT =
    // 2 the ratio is 0.5.
    if (KC > 1) {
      if (UEXT(l) != 0.0f) rx = std::max(UVEL(l, 1) * HU(l) / UEXT(l), 0.0f);
      if (VEXT(l) != 0.0f) ry = std::max(VVEL(l, 1) * HV(l) / VEXT(l), 0.0f);
    }
    const f32 qx = std::sqrt(UVEL(l, 1) * UVEL(l, 1) + EXTCOEFB(l) * EXTCOEFB(l));
    const f32 qy = std::sqrt(VVEL(l, 1) * VVEL(l, 1) + EXTCOEFA(l) * EXTCOEFA(l));
    // VFLOWHD is the reciprocal of HU and belongs to the x face, UFLOWHD that of HV and to the y
    // face. If the drag terms add up to 0.25, the factor is 1 / 1.25 = 0.8 and an explicit flow of
    // 100 becomes 80.
    OBCELEVB(l) = 1.0f / (1.0f + PUVPAR4 * DTSTEP * rx * VFLOWHD(l) * BOTROUGHY(l) * qx +
                          veg * DTSTEP * EXPTERMB(l));
    OBCELEVA(l) = 1.0f / (1.0f + PUVPAR4 * DTSTEP * ry * UFLOWHD(l) * BOTROUGHX(l) * qy +
                          veg * DTSTEP * EXPTERMA(l));
    QXEXPL(l) = QXEXPL(l) * OBCELEVB(l);
    QYEXPL(l) = QYEXPL(l) * OBCELEVA(l);
  }
}

// Limits each withdrawal to the water above HDRYMIN that the cell can give within the step. H1P is
// the depth from which the step starts, so this too must run before puv9_level_shift.
void puv9_source_limits() {
  Work& w = work();
  if (!w.ready || w.QSUMLIM.extent(1) != std::max(LCDIM, 0)) {
    w.QSUMLIM.allocate(std::max(LCDIM, 0));
    w.ready = true;
  }
  if (GWEXCHOPT < 0) return;
  // PUVPAR6 is a divisor in puv9_groundwater_store, so zero has to be refused here.
  if (GWEXCHOPT > 0 && !(PUVPAR6 > 0.0f))
    fatal_stop(
        "GWATER.INP VALUE 2: THE STORAGE FRACTION PUVPAR6 = " + std::to_string(PUVPAR6) +
        " MUST BE ABOVE 0 WITH GROUNDWATER EXCHANGE GWEXCHOPT = " + std::to_string(GWEXCHOPT));
  for (i32 l = 2; l <= LA; ++l) {
    const f32 q = QSUMCELL(l), d = H1P(l), a = CELLAREA(l);
    f32 limit;
    // Without groundwater, inflow passes unchanged and a dry cell gives nothing. Example: depth
    // 0.5, HDRYMIN 0.1, area 1000 and a step of 20 s allow 0.4 x 1000 / 20 = 20 m3/s, so a source
    // of -50 becomes -20 and one of -5 is kept.
    if (GWEXCHOPT == 0) {
      if (q > 0.0f)
        limit = q;
      else if (d <= HDRYMIN)
        limit = 0.0f;
      else
        limit = std::max(q, -(d - HDRYMIN) * a * DTSTEPINV);
    } else {
      // Cleared first because a dry cell skips the branch that fills them, while puv9_rhs and
      // puv9_depths subtract seepage and evaporation for all cells.
      SOLVAUXA(l) = 0.0f;
      SEEPCLASS(l) = 0.0f;
      DIVEXCELL(l) = 0.0f;
      if (d <= HDRYMIN) {
        limit = std::max(q, 0.0f);
      } else {
        // A negative PUVPAR1 selects evaporation computed from wind and temperature; otherwise
        // EVAPCELL is used as it stands.
        if (PUVPAR1 < 0.0f) {
          if (!(RAINCELL(l) > 0.0f))
            fatal_stop("ASER.INP: THE AIR PRESSURE OVER CELL I,J = " + std::to_string(IL(l)) + " " +
                       std::to_string(JL(l)) + " IS " + std::to_string(RAINCELL(l)) +
                       " AT STEP N = " + std::to_string(N) +
                       ": COMPUTED EVAPORATION NEEDS A PRESSURE ABOVE 0");
          EVAPCELL(l) = wind_evaporation(l);
        }
        DIVEXCELL(l) = EVAPCELL(l) * a;
        // Room between the bed and the groundwater level. Seepage is the smallest of three rates:
        // the water left after evaporation, PUVPAR3, and the rate that fills this room. With dz =
        // 1, PUVPAR6 = 0.3 and a step of 20 s the last is 0.015 m/s.
        const f32 dz = BELV(l) - PSURFAUX(l);
        if (dz > 0.0f)
          SEEPCLASS(l) = a * std::min((d - HDRYMIN) * DTSTEPINV - EVAPCELL(l),
                                      std::min(PUVPAR3, PUVPAR6 * dz * DTSTEPINV));
        // Evaporation and seepage are served first; a withdrawal gets only what they leave.
        if (q >= 0.0f)
          limit = q;
        else
          limit = std::max(
              q, -std::max((d - HDRYMIN) * a * DTSTEPINV - (SEEPCLASS(l) + DIVEXCELL(l)), 0.0f));
      }
    }
    w.QSUMLIM(l) = limit;
    // The cut is spread over the layers so that they change by the same total as the cell. For -50
    // limited to -20 the cut is -30, and a layer with fraction 0.25 rises by 7.5.
    const f32 cut = q - limit;
    for (i32 k = 1; k <= KC; ++k) QSUMLK(l, k) = QSUMLK(l, k) - cut * LAYERFRAC(k);
    QSUMCELL(l) = limit;
  }
}

// Forms the part of the right-hand side that comes from the starting level: the old storage less
// half of the old net outflow. It needs P1 and the old flows before the shift. FPOLD keeps this
// part for the dump, since FP is changed later.
void puv9_old_level_rhs() {
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    FPOLD(l) = DTSTEPINV * CELLAREA(l) * P1(l) -
               0.5f * GRAV * (QXEXT1(l + 1) - QXEXT1(l) + QYEXT1(ln) - QYEXT1(l));
    FP(l) = FPOLD(l);
  }
}

// Moves each time level back by one. Within each chain the oldest array is written first; in the
// reverse order H2P would receive HP instead of H1P. After it the leapfrog step's starting level
// is in H2P, QXEXTAUX and QYEXTAUX.
void puv9_level_shift() {
  for (i32 l = 2; l <= LA; ++l) {
    VVELBOT(l) = EXTCOEFB(l);
    UVELBOT(l) = EXTCOEFA(l);
    H1VAUX(l) = UFLOWHD(l);
    H1UAUX(l) = VFLOWHD(l);
    H2P(l) = H1P(l);
    H1P(l) = HP(l);
    H2PREM(l) = H1PREM(l);
    H1PREM(l) = HPREM(l);
    QYEXTAUX(l) = QYEXT1(l);
    QYEXT1(l) = QYEXT(l);
    P1(l) = P(l);
    QXEXTAUX(l) = QXEXT1(l);
    QXEXT1(l) = QXEXT(l);
    H1V(l) = HV(l);
    H1U(l) = HU(l);
  }
  if (GWEXCHOPT > 0) {
    for (i32 l = 2; l <= LA; ++l) {
      PSURFAUX3(l) = PSURFAUX2(l);
      PSURFAUX2(l) = PSURFAUX(l);
    }
  }
}

void puv9_rhs() {
  // The explicit flows enter with the face switches of the pass, as the face flows of the
  // solution do: a closed face carries nothing in either.
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    // The source stands inside the bracket with -2 because of the common factor: -0.5 x GRAV x (-2
    // Q) adds GRAV x Q.
    FP(l) = FP(l) - 0.5f * GRAV *
                        (FACEU(l + 1) * QXEXPL(l + 1) - FACEU(l) * QXEXPL(l) +
                         FACEV(ln) * QYEXPL(ln) - FACEV(l) * QYEXPL(l) - 2.0f * QSUMCELL(l));
  }
  if (GWEXCHOPT > 0)
    for (i32 l = 2; l <= LA; ++l)
      FP(l) = FP(l) - GRAV * CELLSWITCH(l) * (SEEPCLASS(l) + DIVEXCELL(l));
}

// Writes the old-level part FPOLD, not the complete FP, beside the flows and sources that puv9_rhs
// adds to it.
void puv9_write_fp(const i32& ntimelevel) {
  if (!IDEBUG || PUV9OPT <= 0) return;
  auto dump = [&](const std::string& name) {
    TextOut out;
    out.open_or_stop(out_path(name), FileMode::Append);
    out.write(Fmt("(2I5)") << N << ntimelevel);
    for (i32 l = 2; l <= LA; ++l)
      out.text(fmt("(2I5,8(1X,F12.4))", IL(l), JL(l), FPOLD(l), QXEXPL(l), QXEXPL(l + 1), QYEXPL(l),
                   QYEXPL(LJPLUS(l)), QSUMCELL(l), SEEPCLASS(l), DIVEXCELL(l)));
  };
  dump("FP.OUT");
  if (!numbered("FP").empty()) dump(numbered("FP"));
}

// Runs after puv9_unscale, so P times GRAVINV is a true elevation. The coefficients written are
// the unscaled ones, not the CC arrays given to the solver.
void puv9_write_eq(const i32& ntimelevel) {
  if (!IDEBUG || PUV9OPT <= 0) return;
  auto coef = [&](const std::string& name) {
    TextOut out;
    out.open_or_stop(out_path(name), FileMode::Append);
    out.write(Fmt("(2I5)") << N << ntimelevel);
    for (i32 l = 2; l <= LA; ++l)
      out.text(fmt("(2I5,7(1X,F12.4))", IL(l), JL(l), OBCPSUM2(l), OBCPSUM1(l), PSURFBC(l),
                   OBCPSUM4(l), OBCPSUM3(l), FP(l), P(l) * GRAVINV));
    // The records of the links that couple the system follow the cells (only the step with
    // wetting and drying has links: a link needs CHANOPTION >= 1, which selects that step).
    for (i32 i = 1; i <= NCHANCON; ++i)
      out.text(fmt("(2I5,3(1X,F12.4))", i, CHANTYPE(i), CCCHAN(i), CHANFRIC(i), CHANCOND(i)));
  };
  auto term = [&](const std::string& name) {
    TextOut out;
    out.open_or_stop(out_path(name), FileMode::Append);
    out.write(Fmt("(2I5)") << N << ntimelevel);
    for (i32 l = 2; l <= LA; ++l)
      out.text(fmt("(2I5,6(1X,F12.4))", IL(l), JL(l), FACEU(l), FACEV(l), SOLVMASKB(l),
                   SOLVMASKA(l), HUSTEP(l), HVSTEP(l)));
  };
  coef("EQCOEF.OUT");
  if (!numbered("EQCOEF").empty()) coef(numbered("EQCOEF"));
  term("EQTERM.OUT");
  if (!numbered("EQTERM").empty()) term(numbered("EQTERM"));
}

// These couplings come from putting the flows of puv9_face_flows into the volume balance, so both
// must use the same switches, friction factors and depths. The value for a face is the same seen
// from either cell: OBCPSUM4(l) equals OBCPSUM1(l + 1), which makes the system symmetric.
void puv9_coefficients(const f32& half) {
  const f32 c = -0.5f * half * GRAV;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    OBCPSUM2(l) = c * FACEV(l) * SOLVMASKA(l) * OBCELEVA(l) * HVSTEP(l);
    OBCPSUM4(l) = c * FACEU(l + 1) * SOLVMASKB(l + 1) * OBCELEVB(l + 1) * HUSTEP(l + 1);
    OBCPSUM1(l) = c * FACEU(l) * SOLVMASKB(l) * OBCELEVB(l) * HUSTEP(l);
    OBCPSUM3(l) = c * FACEV(ln) * SOLVMASKA(ln) * OBCELEVA(ln) * HVSTEP(ln);
  }
}

void puv9_diagonal(const char* routine, bool symmetric) {
  puv9_form_diagonal();
  puv9_solver_system(routine, symmetric);
}

// The couplings are negative or zero for non-negative face depths, so subtracting them enlarges
// the diagonal: area 1000, a step of 20 s and four couplings of -10 give 50 + 40 = 90. A cell
// whose switch is off keeps the diagonal it had.
void puv9_form_diagonal() {
  for (i32 l = 2; l <= LA; ++l)
    if (CELLSWITCH(l) > 0.0f)
      PSURFBC(l) = DTSTEPINV * CELLAREA(l) - OBCPSUM2(l) - OBCPSUM1(l) - OBCPSUM4(l) - OBCPSUM3(l);
}

// Copies the system into the solver's arrays and returns the factor applied to it. In the
// diagonal-scaling branch the return value is 1, but P itself is scaled, and the caller must undo
// that with puv9_unscale.
f32 puv9_solver_system(const char* routine, bool symmetric) {
  // Smallest diagonal over all water cells; a NaN counts as the smallest, so it is caught.
  f32 m = 1.0e18f;
  i32 at = 0;
  for (i32 l = 2; l <= LA; ++l) {
    FPTMP(l) = FP(l);
    if (!(PSURFBC(l) >= m)) {
      m = PSURFBC(l);
      at = l;
    }
  }
  if (!(m > 0.0f) || !std::isfinite(m)) elevation_diagonal_stop(routine, at, m);
  const f32 s = 1.0f / m;
  if (NOPENBC > 0) SETOPENBC2();
  // The scaling below divides by the roots of neighbouring diagonals, which may be these border
  // entries, so they need a nonzero value.
  PSURFBC(1) = 1.0f;
  PSURFBC(LC) = 1.0f;

  // Solver system: one common factor (9), symmetric diagonal scaling (99), or the unscaled
  // system of this step for every other solver type.
  if (symmetric && SOLVERTYPE == 99) {
    for (i32 l = 2; l <= LA; ++l) {
      const f32 d = PSURFBC(l);
      const f32 rd = std::sqrt(d);
      // Each coupling is divided by the roots of both cells' diagonals, which keeps the matrix
      // symmetric: diagonals 4 and 9 with a coupling of -3 give -3 / 6 = -0.5, and the diagonal
      // becomes 1.
      CCS(l) = OBCPSUM2(l) / std::sqrt(PSURFBC(LJMINUS(l)) * d);
      CCW(l) = OBCPSUM1(l) / std::sqrt(PSURFBC(l - 1) * d);
      FPTMP(l) = FPTMP(l) / rd;
      CCE(l) = OBCPSUM4(l) / std::sqrt(d * PSURFBC(l + 1));
      // The unknown of the scaled system is the root of the diagonal times the potential, so the
      // values already in P are converted to match.
      P(l) = rd * P(l);
      CCN(l) = OBCPSUM3(l) / std::sqrt(PSURFBC(LJPLUS(l)) * d);
      CCC(l) = 1.0f;
      CGWORK(l) = 1.0f;
    }
    return 1.0f;
  }
  // One factor on both sides of every equation leaves the solution unchanged, so P needs no
  // conversion in this branch.
  const f32 f = SOLVERTYPE == 9 ? s : 1.0f;
  for (i32 l = 2; l <= LA; ++l) {
    CCC(l) = f * PSURFBC(l);
    CGWORK(l) = 1.0f / CCC(l);
    FPTMP(l) = f * FPTMP(l);
    CCN(l) = f * OBCPSUM3(l);
    CCE(l) = f * OBCPSUM4(l);
    CCS(l) = f * OBCPSUM2(l);
    CCW(l) = f * OBCPSUM1(l);
  }
  return f;
}

// Turns the scaled unknown back into a potential. PSURFBC must still hold the diagonal used for
// the scaling.
void puv9_unscale() {
  if (SOLVERTYPE != 99) return;
  for (i32 l = 2; l <= LA; ++l) P(l) = P(l) / std::sqrt(PSURFBC(l));
}

// Adds the new potential's half of the gradient to the explicit flows. QXEXPL and QYEXPL already
// contain the friction factor, so here it multiplies only the gradient term.
void puv9_face_flows(const f32& half) {
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    QXEXT(l) =
        FACEU(l) * (QXEXPL(l) - half * SOLVMASKB(l) * OBCELEVB(l) * HUSTEP(l) * (P(l) - P(l - 1)));
    QYEXT(l) =
        FACEV(l) * (QYEXPL(l) - half * SOLVMASKA(l) * OBCELEVA(l) * HVSTEP(l) * (P(l) - P(ls)));
    UEXT(l) = QXEXT(l) * FACEFACU(l);
    VEXT(l) = QYEXT(l) * FACEFACV(l);
  }
}

// Gets the depth from the volume balance over the step, starting from the same level as the
// right-hand side: H2P after the shift of a leapfrog step, H1P in a correction step.
void puv9_depths(const i32& ntimelevel) {
  const bool three = ntimelevel == 3;
  const FArray<f32, 1>& h0 = three ? H2P : H1P;
  const FArray<f32, 1>& qx0 = three ? QXEXTAUX : QXEXT1;
  const FArray<f32, 1>& qy0 = three ? QYEXTAUX : QYEXT1;
  // One layer: the run's depth, with its remainder, from the flows the transport carries.
  if (KC == 1) {
    const FArray<f64, 1>& h0rem = three ? H2PREM : H1PREM;
    const f64 dt = DTSTEP;
    auto q = three ? leapfrog_transport_flow : two_level_transport_flow;
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ln = LJPLUS(l);
      one_layer_depth(l, h0(l), h0rem(l), dt, q(QXEXT(l), qx0(l)), q(QXEXT(l + 1), qx0(l + 1)),
                      q(QYEXT(l), qy0(l)), q(QYEXT(ln), qy0(ln)), one_layer_sources(l));
    }
    return;
  }
  // The remainder belongs to the one-layer path; it is cleared here so that no old value stays
  // with a depth computed in single precision.
  for (i32 l = 2; l <= LA; ++l) HPREM(l) = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ln = LJPLUS(l);
    // Old and new flows count half each. From a depth of 2 m, a mean net outflow of 5 m3/s over 20
    // s and 1000 m2 leaves 2 - 0.1 = 1.9 m.
    HP(l) = h0(l) + DTSTEP * CELLAREAINV(l) *
                        (QSUMCELL(l) - 0.5f * (QXEXT(l + 1) + qx0(l + 1) - QXEXT(l) - qx0(l) +
                                               QYEXT(ln) + qy0(ln) - QYEXT(l) - qy0(l)));
  }
  if (GWEXCHOPT > 0)
    for (i32 l = 2; l <= LA; ++l)
      HP(l) = HP(l) - DTSTEP * CELLAREAINV(l) * (SEEPCLASS(l) + DIVEXCELL(l));
}

// The order matters: the boundary depths are taken from the solved potential, which the second
// call then overwrites.
void puv9_derived_depths() {
  puv9_open_boundary_depths();
  puv9_surface_and_face_depths();
}

void puv9_open_boundary_depths() {
  for (i32 i = 1; i <= NOPENBC; ++i) {
    const i32 l = LTRANMASK(i);
    // At these cells the solved potential decides the depth, replacing the one from the volume
    // balance.
    HP(l) = GRAVINV * P(l) - BELV(l);
    HPREM(l) = 0.0;
  }
}

void puv9_surface_and_face_depths() {
  for (i32 l = 2; l <= LA; ++l) P(l) = surface_potential(l);
  // A zero or negative depth gets the reciprocal of 1 micrometre, not a division by zero.
  for (i32 l = 2; l <= LA; ++l) HPAUX(l) = 1.0f / std::max(HP(l), 1.0e-6f);
  for (i32 l = 2; l <= LA; ++l) {
    const i32 ls = LJMINUS(l);
    HU(l) = face_depth(CELLAREA(l), HP(l), CELLAREA(l - 1), HP(l - 1), AREAUINV(l));
    HV(l) = face_depth(CELLAREA(l), HP(l), CELLAREA(ls), HP(ls), AREAVINV(l));
  }
  for (i32 l = 2; l <= LA; ++l) {
    VFLOWHD(l) = 1.0f / std::max(HU(l), 1.0e-6f);
    UFLOWHD(l) = 1.0f / std::max(HV(l), 1.0e-6f);
  }
}

// Books seepage and evaporation into the layer sources, then moves the groundwater level. It
// follows puv9_depths, which has already taken both from the water column.
void puv9_groundwater_store(const i32& ntimelevel) {
  if (GWEXCHOPT <= 0) return;
  for (i32 l = 2; l <= LA; ++l) {
    // Seepage leaves through the bottom layer, evaporation through the surface layer KC.
    QSUMLK(l, 1) = QSUMLK(l, 1) - SEEPCLASS(l);
    QSUMLK(l, KC) = QSUMLK(l, KC) - DIVEXCELL(l);
  }
  // Converts a depth of water into a change of groundwater level: with PUVPAR6 = 0.25, 1 cm of
  // seepage raises it by 4 cm.
  const f32 g = 1.0f / PUVPAR6;
  const FArray<f32, 1>& base = ntimelevel == 3 ? PSURFAUX3 : PSURFAUX2;
  for (i32 l = 2; l <= LA; ++l) PSURFAUX(l) = base(l) + g * DTSTEP * CELLAREAINV(l) * SEEPCLASS(l);
  for (i32 l = 2; l <= LA; ++l) PSURFAUX(l) = std::min(PSURFAUX(l), BELV(l));
  for (i32 l = 2; l <= LA; ++l) {
    if (PUVPAR1 < 0.0f) EVAPCELL(l) = wind_evaporation(l);
    // Only the evaporation that the surface water has not supplied is drawn from the ground, and
    // no more than the store above HPINIT can give in the step.
    const f32 e = std::max(EVAPCELL(l) - DIVEXCELL(l) * CELLAREAINV(l), 0.0f);
    const f32 a = std::max(PUVPAR6 * DTSTEPINV * (PSURFAUX(l) - HPINIT(l)), 0.0f);
    SOLVAUXA(l) = std::min(e, a) * CELLAREA(l);
  }
  for (i32 l = 2; l <= LA; ++l)
    PSURFAUX(l) = std::max(PSURFAUX(l) - g * DTSTEP * CELLAREAINV(l) * SOLVAUXA(l), HPINIT(l));
}

void puv9_negative_depths(const i32& ntimelevel, bool narrow_cfl) {
  if (NEGDEPOPT <= 0) return;
  // A depth that is negative or not a number is reported; every scan looks at every face.
  auto bad = [](f32 h) { return !(h >= 0.0f); };
  bool found = false;
  for (i32 l = 2; l <= LA; ++l)
    if (bad(HP(l))) negdep_report_block("", l), found = true;
  for (i32 l = 2; l <= LA; ++l)
    if (bad(HU(l))) negdep_report_block("", l), found = true;
  for (i32 l = 2; l <= LA; ++l)
    if (bad(HV(l))) negdep_report_block("", l), found = true;
  // The stop waits until all three scans are done, so the report lists every bad depth; the
  // restart file and the dumps are written before the run ends. Other positive options only
  // report.
  if (NEGDEPOPT != 2 || !found) return;
  RESTOUT(1);
  write_extmode_dumps(ntimelevel, HUSTEP, HVSTEP, narrow_cfl);
  fatal_stop("  NEGATIVE DEPTH (NEGDEPOPT = 2): RUN STOPPED AT STEP N = " + std::to_string(N));
}

// Passes the same starting level as puv9_depths uses, so that the check balances the same step.
void puv9_continuity_check(const i32& ntimelevel) {
  if (PUVOPT != 1) return;
  const bool three = ntimelevel == 3;
  write_continuity_extremes(three ? H2P : H1P, three ? QXEXTAUX : QXEXT1,
                            three ? QYEXTAUX : QYEXT1);
}

void CALPUV9(const i32& ntimelevel) {
  puv9_delete_dumps();
  f32 half = 0.0f;
  puv9_step_length(ntimelevel, half);
  puv9_baroclinic_forces();
  puv9_explicit_flows(ntimelevel, half);
  puv9_source_limits();
  puv9_old_level_rhs();
  // Everything above reads the starting level under its old names; the methods below expect the
  // shifted arrays. A correction step skips the shift and keeps its starting level.
  if (ntimelevel == 3) puv9_level_shift();
  puv9_rhs();
  puv9_write_fp(ntimelevel);
  puv9_coefficients(half);
  // Placed between the couplings and the diagonal, so that couplings changed at open boundaries
  // also enter the diagonal.
  if (NOPENBC > 0) SETOPENBC(DTSTEP, half, DTSTEPINV, HUSTEP, HVSTEP);
  puv9_diagonal("CALPUV9", true);
  CONGRAD();
  puv9_unscale();
  puv9_write_eq(ntimelevel);
  puv9_face_flows(half);
  puv9_depths(ntimelevel);
  puv9_derived_depths();
  puv9_groundwater_store(ntimelevel);
  puv9_negative_depths(ntimelevel, true);
  puv9_continuity_check(ntimelevel);
}

}  // namespace kova
