// The prescribed-wave boundary layer (wave option 1): wave height [m], direction, period [s]
// and wavelength [m] of each cell from the numbered wave files wv001.inp, wv002.inp ..., a new
// file every NWVINT calls; from them kh, the near-bed orbital velocity [m/s], the wave friction
// factor and the wave bed shear stress per unit density [m2/s2]. Serial; runs once before the
// time loop and then before the explicit momentum terms of every step.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/sediment_formulas.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {
namespace {

// Heights below this are no waves [m].
constexpr f32 kLeastHeight = 0.001f;
// Cells shallower than this at the start have no waves [m].
constexpr f32 kLeastDepth = 0.55f;

// A formatted record as one message line, without its line end.
std::string line_of(const std::string& record) {
  std::string s = record;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// A value for a message: G12.4 without its padding.
std::string value_text(f32 v) {
  const std::string s = line_of(fmt("(G12.4)", v));
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? s : s.substr(a, b - a + 1);
}

// The wave arrays shared with the other wave routines at their start values, and this
// routine's own.
void start_values() {
  ZEROWAVE();
  for (i32 l = 1; l <= LC; ++l) {
    WAVEHGT(l) = 1e-12f;
    WVCELLB(l) = 1.0f;
    WVLENBL(l) = 0.0f;
    WVHREAD(l) = 0.0f;
  }
}

// wavebl.inp: comment lines, the header record, the optional deferral record.
void read_control() {
  console("WAVE: READING WAVEBL.INP");
  SideFile f("WAVEBL.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.set_error_text("  READ ERROR ON FILE WAVE.INP , 1ST DATA");
  SKIPCOMM(f.in(), '*');
  {
    ListRead r = f.in().read();
    r >> WVHSCALE >> WAVEFLAG >> NWVINT >> WAVECOUNT >> IWVDIAG;
    const ReadStatus st = r.status();
    if (st == ReadStatus::ERROR) f.read_error("WVHSCALE, WAVEFLAG, NWVINT, WAVECOUNT, IWVDIAG");
    // A short header is allowed: the values it lacks keep their start values (0). The log
    // says so, since a missing height factor means no waves at all.
    if (st == ReadStatus::END)
      log_warning("WAVEBL.INP: THE HEADER RECORD HOLDS " + std::to_string(r.taken()) +
                  " OF ITS 5 VALUES (WVHSCALE, WAVEFLAG, NWVINT, WAVECOUNT, IWVDIAG); THE OTHERS "
                  "KEEP THEIR START VALUES");
  }
  IWVDEFER = 0;
  i32 defer = 0;
  ListRead r = f.in().read();
  r >> defer;
  if (r.status() == ReadStatus::OK) IWVDEFER = defer;
  f.close();
  if (IWVDEFER != 0 && NWVINT <= 0)
    log_warning("WAVEBL.INP: THE FIRST WAVE FILE IS DEFERRED (IWVDEFER = " +
                std::to_string(IWVDEFER) + "), BUT NWVINT = " + std::to_string(NWVINT) +
                " ASKS FOR NO UPDATE: NO WAVE FILE IS READ IN THIS RUN");
}

// The wave file FNWAVE: one record per cell, I, J, height, direction (degrees anticlockwise
// from east), period and wavelength; at most LA - 1 records. Cells not listed keep their
// waves.
void read_wave_file() {
  const std::string name = FNWAVE.str();
  SideFile f(name, SideFile::Need::Required, SideFile::Progress::None);
  SKIPCOMM(f.in(), '*');
  NWAVECELL = 0;
  i32 skipped = 0;
  for (i32 n = 1; n <= LA - 1; ++n) {
    i32 i = 0, j = 0;
    f32 height = 0.0f, dir = 0.0f, period = 0.0f, length = 0.0f;
    ListRead r = f.in().read();
    r >> i >> j >> height >> dir >> period >> length;
    const ReadStatus st = r.status();
    if (st == ReadStatus::END && r.taken() == 0) break;
    const std::string expected = "RECORD " + std::to_string(n) +
                                 ": I, J, HEIGHT, DIRECTION, PERIOD, WAVELENGTH (2 INTEGERS, 4 "
                                 "REALS)";
    if (st == ReadStatus::ERROR) {
      // The records count from 2, as the cells do.
      f.set_error_text(
          line_of(fmt("('  READ ERROR ON FILE WAVE.INP , 2ND DATA, NWV = ',I5)", n + 1)));
      f.read_error(expected);
    }
    if (st == ReadStatus::END) f.unexpected_end(expected);
    if (!is_water_cell(i, j) || LIJ(i, j) > LA) {
      ++skipped;
      continue;
    }
    const i32 l = LIJ(i, j);
    ++NWAVECELL;
    WAVECELL(NWAVECELL) = l;
    WAVEMASK(l) = true;
    const f32 h = height * WVHSCALE;
    if (h < kLeastHeight) {
      WVHREAD(l) = 0.0f;
      WVCELLC(l) = 0.0f;
      WAVEQTY1(l) = 0.0f;
      WVLENBL(l) = 0.0f;
      WVCELLB(l) = 1.0f;
      continue;
    }
    // kh divides by the wavelength and the frequency by the period.
    if (!(period > 0.0f) || !(length > 0.0f))
      fatal_stop(f.name() + ": RECORD " + std::to_string(n) + ": I,J = " + std::to_string(i) + " " +
                 std::to_string(j) + ": A WAVE OF HEIGHT " + value_text(h) +
                 " M NEEDS A PERIOD AND A WAVELENGTH ABOVE 0; PERIOD = " + value_text(period) +
                 ", WAVELENGTH = " + value_text(length) + "\n" + f.in().detail());
    WVHREAD(l) = h;
    WVCELLC(l) = h;
    WVLENBL(l) = length;
    const f32 theta = dir * PI / 180.0f;
    const f32 c = std::cos(theta), s = std::sin(theta);
    WAVEQTY1(l) = std::atan2(ROTUE(l) * s - ROTUN(l) * c, ROTVN(l) * c - ROTVE(l) * s);
    WVCELLB(l) = (PI + PI) / period;
  }
  // A file with more records than cells: the ones after are not read, but not unseen.
  if (NWAVECELL + skipped == LA - 1) {
    i32 more = 0;
    ListRead r = f.in().read();
    r >> more;
    if (r.status() != ReadStatus::END || r.taken() > 0)
      log_warning(f.name() + ": RECORDS AFTER THE FIRST " + std::to_string(LA - 1) +
                  " (LA - 1) ARE NOT READ");
  }
  f.close();
  if (skipped > 0)
    log_warning(f.name() + ": " + std::to_string(skipped) +
                " RECORDS NAME NO WATER CELL AND ARE SKIPPED");
}

void write_table() {
  TextOut out;
  out.open_or_stop(out_path("WVTAB.OUT"), FileMode::Create);
  for (i32 i = 1; i <= 1001; ++i) out.write(Fmt("(2E14.4)") << WVTABY(i) << WVTABX(i));
  out.close();
}

// The pass over every cell after a new wave field: kh with the depths of now, the depth and
// vegetation rules, the boundary layer.
void pass() {
  for (i32 l = 2; l <= LA; ++l) {
    // Each pass starts from the height as read: the rules below act once, not once more at
    // every new file for a cell the new file does not list.
    WVCELLC(l) = WVHREAD(l);
    WVCELLD(l) = WVCELLC(l) > kLeastHeight ? std::min(HP(l) * 2.0f * PI / WVLENBL(l), 44.0f) : 1.0f;
  }
  if (IWVDIAG > 0) write_table();
  for (i32 l = 2; l <= LA; ++l) {
    if (HCELLINIT(l) < kLeastDepth) WVCELLC(l) = 0.0f;
    wave_vegetation_rule(l);
  }

  TextOut dia;
  if (IWVDIAG > 0) dia.open_or_stop(out_path("WAVEBL.DIA"), FileMode::Create);
  // Kept from the last cell with waves, for the lines of the cells without.
  f32 a = 0.0f, ub = 0.0f, nu = 0.0f, re = 0.0f, fw2 = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    WVCELLA(l) =
        ISTRAN(7) <= 0 ? static_cast<f32>(WAVEC14A1) : 2.5f * std::max(BEDLAYA(l, KBT(l)), 1e-6f);
    if (WVCELLC(l) >= kLeastHeight) {
      a = 0.5f * WVCELLC(l) / std::sinh(WVCELLD(l));
      ub = WVCELLB(l) * a;
      const f32 ub2 = ub * ub;
      WAVEQTY2(l) = ub2 < 1e-8f ? 0.0f : ub2;
      nu = WAVEBLOPT > 0 ? CSEDVIS(SED(l, 1, 1)) : 1.36e-6f;
      re = ub * a / nu;
      fw2 = 0.5f * wave_friction_factor(re, a / WVCELLA(l));
      // An excursion too small for 32 bits (very long, very deep waves) has no stress, not
      // the infinite one of a laminar factor at RE 0.
      WAVEPER(l) = re > 0.0f ? ub * fw2 * ub : 0.0f;
    } else {
      WAVEPER(l) = 0.0f;
      WAVEQTY2(l) = 0.0f;
      WVCELLC(l) = 0.0f;
      WVCELLB(l) = 0.0f;
    }
    if (IWVDIAG > 0)
      dia.write(Fmt("(3I5,11E12.4)")
                << l << IL(l) << JL(l) << WVCELLC(l) << WVCELLB(l) << a << ub << nu << re << fw2
                << WAVEPER(l) << WAVEHGT(l) << ROUGHCELL(l) << WVCELLA(l));
  }
  if (IWVDIAG > 0) dia.close();
}

}  // namespace

void WAVEBL() {
  const bool first = WAVEFIRST == 0;
  if (!first) {
    // NWVINT 0 or less: no file after the first.
    if (NWVINT <= 0) return;
    if (NWVCALL != NWVINT) {
      ++NWVCALL;
      return;
    }
    NWVCALL = 1;
    if (NWVREC >= 999)
      fatal_stop("WAVEBL: WAVE FILE NUMBER " + std::to_string(NWVREC + 1) + " IS DUE AT STEP N = " +
                 std::to_string(N) + ", BUT WAVE FILE NAMES HOLD 3 DIGITS: WV999.INP IS THE LAST");
    ++NWVREC;
    FNWAVE = line_of(fmt("('wv',I3.3,'.inp')", NWVREC));
    read_wave_file();
  } else {
    start_values();
    read_control();
    NWVREC = 0;
    FNWAVE = "";
    if (IWVDEFER == 0) {
      NWVREC = 1;
      FNWAVE = "wv001.inp";
      read_wave_file();
    }
  }
  const Fmt line = Fmt("(' UPDATED WAVE FIELD N,FNWAVE = ',I12,A12)") << (first ? 0 : N) << FNWAVE;
  console(line);
  kovalog().write(line);
  if (first) {
    WAVEFIRST = 1;
    NWVCALL = 1;
  }
  pass();
}

}  // namespace kova
