// Console value monitor: at the cell named in show.inp, the model time [day], the step [s],
// the surface elevation [cm], surface and bottom velocities turned to east and north
// [cm/s], one chosen constituent at the surface and the bed, and the vertical viscosity and
// diffusivity [cm2/s]; the headings every 20 value lines with the processor time used and
// an estimate of the time still needed. Called by the time loops at the end of a step.
#include <cmath>
#include <string>

#include "input/sidefile.hpp"
#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// What the monitor keeps from call to call.
struct Monitor {
  bool first = true;
  i32 group = 0;
  i32 cls = 0;
  std::string label = "   ";
  std::string unit = "PPM";
  i32 calls = 0;   // calls since the last value line, for SHOWEVERY
  i32 blocks = 0;  // heading blocks since the last step-limit summary
};
state::RunWork<Monitor> kept{"SHOWVAL"};

void read_show_inp() {
  SideFile f("show.inp", SideFile::Need::Required, SideFile::Progress::None);
  f.skip(6);
  i32 every_heading = 0;
  f.read_expecting("TYPE, HEADING INTERVAL, I, J, EVERY", SHOWTYPE, every_heading, SHOWI, SHOWJ,
                   SHOWEVERY);
  f32 a = 0, b = 0, c = 0;
  f.read_expecting("THREE REALS", a, b, c);
  // The cell must be a water cell: every value line reads it.
  f.water_cell(1, SHOWI, SHOWJ);
}

// The class as one character: its last digit.
std::string digit(i32 cls) { return std::string(1, static_cast<char>('0' + cls % 10)); }

void decode_type() {
  Monitor& m = *kept;
  if (SHOWTYPE >= 10) {
    m.group = SHOWTYPE / 100;
    m.cls = SHOWTYPE % 100;
  } else {
    m.group = SHOWTYPE;
    m.cls = 0;
  }
  m.unit = "PPM";
  m.label = "   ";  // a group without a quantity shows no label
  switch (m.group) {
    case 0:
      m.label = "TSS";
      break;
    case 1:
      m.label = "SAL";
      m.unit = "PPT";
      break;
    case 2:
      m.label = "TEM";
      m.unit = "D:C";
      break;
    case 3:
      m.label = "DYE";
      break;
    case 5:
      m.label = m.cls >= 1 && m.cls <= NTOX ? "TX" + digit(m.cls) : "TOX";
      m.unit = "PPB";
      break;
    case 6:
      m.label = m.cls >= 1 && m.cls <= NSED ? "SD" + digit(m.cls) : "SED";
      break;
    case 7:
      m.label = m.cls >= 1 && m.cls <= NSND ? "SN" + digit(m.cls) : "SND";
      break;
    case 8: {
      const i32 last = MACALGIDX > 0 ? NWQCONST + 1 : NWQCONST;
      if (m.cls < 1 || m.cls > last) m.cls = 19;
      m.label = std::string(SHOWVARLBL(m.cls).view());
      break;
    }
    default:
      break;
  }
}

// The chosen quantity at cell l, layer k.
f32 quantity(i32 l, i32 k) {
  const Monitor& m = *kept;
  switch (m.group) {
    case 0:
      return SEDCONC0(l, k) + SNDCONC0(l, k);
    case 1:
      return SAL(l, k);
    case 2:
      return TEM(l, k);
    case 3:
      return DYE(l, k);
    case 5: {
      if (m.cls >= 1 && m.cls <= NTOX) return TOX(l, k, m.cls);
      f32 sum = 0.0f;
      for (i32 nt = 1; nt <= NTOX; ++nt) sum += TOX(l, k, nt);
      return sum;
    }
    case 6:
      return m.cls >= 1 && m.cls <= NSED ? SED(l, k, m.cls) : SEDCONC0(l, k);
    case 7:
      return m.cls >= 1 && m.cls <= NSND ? SND(l, k, m.cls) : SNDCONC0(l, k);
    case 8:
      return ISTRAN(GRP_WQ) > 0 ? WQCONC(l, k, m.cls) : 0.0f;
    default:
      return 0.0f;
  }
}

// An integer field of width w: the value rounded half away from zero, capped at cap; a
// value that is not finite, or too wide, fills the field with asterisks.
std::string int_field(f64 v, int w, f64 cap = 0.0) {
  if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(w), '*');
  if (cap > 0.0 && v > cap) v = cap;
  const f64 r = std::round(v);
  if (std::fabs(r) >= 1.0e15) return std::string(static_cast<std::size_t>(w), '*');
  std::string s = fmt("(I" + std::to_string(w) + ")", static_cast<i64>(r));
  s.pop_back();  // the record's line end
  return s;
}

void step_limit_summary() {
  Fmt f(
      "(/,' AUTOSTEPPING SUMMARY (WITH SAFETY FACTOR):',/,"
      "'   METHOD1:   MOMENTUM CHECK (DT,L): ',F10.4,I5,/,"
      "'   METHOD2:  ADVECTION CHECK (DT,L): ',F10.4,I5,/,"
      "'   METHOD3:  BTM FRICT CHECK (DT,L): ',F10.4,I5,/,"
      "'   METHOD4: LIM DHDT,I,J,DTM (DT,L): ',F10.4,I5,/)");
  f << DTLIMMOM << DYNSTEP1 << DTLIMADV << DYNSTEP2 << DTLIMBOT << DYNSTEP3;
  // Without the depth-change limit the write ends at the method-4 label.
  if (DHDT_LIMIT_FLAG > 0.0f) f << DTLIMDHDT << DYNSTEP4;
  console(f);
  console("");
}

void heading_block() {
  const Monitor& m = *kept;
  const std::string rule(79, '-');
  console(rule);
  if (DYNSTEP_FLAG > 0) {
    console("    TIME     TIME  ELEV VELE VELN  " + m.label + "   AV    AB   VELE  VELN  " +
            m.label + "    AV      ");
    console("     IN      STEP  SURF SURF SURF  SUR  SURF  SURF  BOTT  BOTT  BOTT  BOTT     ");
    console("    DAYS      SEC   CM  CM/S CM/S  " + m.unit + " CM/S  CM/S   CM/S  CM/S  " + m.unit +
            "  CM/S LMIN");
  } else {
    console("    TIME     TIME  ELEV VELE VELN  " + m.label + "   AV    AB   VELE  VELN  " +
            m.label + "    AV   AB ");
    console("     IN      STEP  SURF SURF SURF  SUR  SURF  SURF  BOTT  BOTT  BOT  BOTT  BOTT");
    console("    DAYS      SEC   CM  CM/S CM/S  " + m.unit + " CM/S  CM/S   CM/S  CM/S  " + m.unit +
            "  CM/S CM/S");
  }
  console(rule);
}

}  // namespace

void SHOWVAL_RESET() { *kept = Monitor(); }

void SHOWVAL() {
  Monitor& m = *kept;
  DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  const bool first = m.first;
  if (first) {
    m.first = false;
    read_show_inp();
    if (SHOWEVERY < 2) SHOWEVERY = 1;
    m.calls = SHOWEVERY;  // the first call prints
    SHOWINTERVAL = 20;
    SHOWCOUNT = 20;  // and begins with the headings
    decode_type();
  }
  ++SHOWSTEPS;

  if (SHOWCOUNT >= SHOWINTERVAL) {
    SHOWCOUNT = 0;
    if (DYNSTEP_FLAG > 0) {
      ++m.blocks;
      if (m.blocks > 10 || first) {
        step_limit_summary();
        m.blocks = 0;
      }
    }
    if (N > 1) {
      const f64 c = MXTIME(0);
      const f64 t0 = static_cast<f64>(STARTTIME) * static_cast<f64>(TIMEUNITSEC);
      const f64 t1 = t0 + static_cast<f64>(NPERIODS) * static_cast<f64>(REFPERIOD);
      const f64 left = (t1 - TIME_SECONDS) * (c / (TIME_SECONDS - t0)) / 3600.0;
      console(Fmt("(' ** ELAPSED CPU TIME: ',F7.2,' (hr)  ESTIMATED TIME TO COMPLETION:',F7.2,"
                  "' (hr)')")
              << c / 3600.0 << left);
    }
    heading_block();
  }

  // A line every SHOWEVERY-th call: the count starts again from 0 after each line (from 1
  // it would print every SHOWEVERY - 1 calls, and 2 would print as often as 1).
  ++m.calls;
  if (m.calls < SHOWEVERY) return;
  m.calls = 0;
  ++SHOWCOUNT;

  const i32 l = LIJ(SHOWI, SHOWJ);
  const i32 ln = LJPLUS(l);
  const f32 f = CELLFLAGB(l);
  const f64 days =
      DYNSTEP_FLAG != 0
          ? TIME_SECONDS / 86400.0
          : static_cast<f64>((static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f);
  const auto east_north = [&](i32 k, f32& east, f32& north) {
    const f32 u = 0.5f * f * (UVEL(l, k) + UVEL(l + 1, k)) * 100.0f;
    const f32 v = 0.5f * f * (VVEL(l, k) + VVEL(ln, k)) * 100.0f;
    east = ROTUE(l) * u + ROTVE(l) * v;
    north = ROTUN(l) * u + ROTVN(l) * v;
  };
  f32 es = 0, ns = 0, eb = 0, nb = 0;
  east_north(KC, es, ns);
  east_north(1, eb, nb);
  constexpr f64 kCap = 99999.0;
  const f32 hp = HP(l);

  std::string line = fmt("(F9.3,F8.3)", days, DTSTEP);
  line.pop_back();  // the record's line end
  line += int_field((hp + BELV(l)) * 100.0f, 6);
  line += int_field(es, 5) + int_field(ns, 5) + int_field(quantity(l, KC), 5, kCap);
  line +=
      int_field(AV(l, KS) * hp * 10000.0f, 6, kCap) + int_field(AB(l, KS) * hp * 10000.0f, 6, kCap);
  line += int_field(eb, 6) + int_field(nb, 6) + int_field(quantity(l, 1), 5, kCap);
  line += int_field(AV(l, 1) * hp * 10000.0f, 6, kCap);
  line += DYNSTEP_FLAG > 0 ? int_field(DYNSTEP5, 6) : int_field(AB(l, 1) * hp * 10000.0f, 6, kCap);
  console(line);
}

}  // namespace kova
