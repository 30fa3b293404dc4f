// The prescribed wave field of wave option 2: one stationary field read from wave.inp at the
// start (energy [m3/s2], depth-integrated radiation stresses, energy flux, direction, period
// [s], wavelength [m] per cell), and every NWVINT calls a pass with the current depths: kh,
// the layer shares of the stresses and of their isotropic part, the wave bed stresses
// [m2/s2] and the face forcing. Runs at the start-up and once per step before the momentum.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/blocks.hpp"
#include "common/common.hpp"
#include "common/sediment_formulas.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {
namespace {

std::string one_line(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The roughness of the wave boundary layer grows with the flow over a sand bed, scaled by the
// first sand class's property: without one the bed stress would divide by 0.
void check_sand_class() {
  if (ISTRAN(7) <= 0 || SEDCLASSP3(NSED + 1) > 0.0f) return;
  fatal_stop("WAVES: ISWAVE = 2 WITH SAND TRANSPORTED (ISTRAN(7) = " + std::to_string(ISTRAN(7)) +
             "): THE CRITICAL STRESS OF THE FIRST SAND CLASS, SEDCLASSP3(" +
             std::to_string(NSED + 1) +
             ") OF CARD C42 =" + one_line(fmt("(G12.4)", SEDCLASSP3(NSED + 1))) +
             ", MUST BE ABOVE 0: THE WAVE BED ROUGHNESS DIVIDES BY IT");
}

// The start values of the wave arrays that the prescribed-wave routines share, and the file
// values of a cell without waves.
void start_values() {
  ZEROWAVE();
  for (i32 l = 1; l <= LC; ++l) {
    WAVEHGT(l) = 1e-12f;
    WVCELLB(l) = 1.0f;
    WVLENSXY(l) = 0.0f;
    WVSXXTOT(l) = WVSYYTOT(l) = WVSXYTOT(l) = WVFLUXTOT(l) = 0.0f;
  }
}

// The header record: its values replace those of card C14B.
void read_header(SideFile& f) {
  i32 ncells = 0;
  f32 unused = 0.0f;
  ListRead r = f.in().read();
  r >> ncells >> WAVEFLAG >> WAVEV1 >> WAVEV2 >> NWVINT >> WAVECOUNT >> WAVEC14B3 >> unused >>
      WAVEC14B4 >> WAVEC14B5 >> WAVESXYOPT >> IWVDIAG;
  // The end of the file within the header leaves the values not read as they were.
  if (r.status() == ReadStatus::ERROR) {
    f.set_error_text("  READ ERROR ON FILE WAVE.INP , 1ST DATA");
    f.read_error(
        "THE HEADER: NUMBER OF CELLS, WAVEFLAG, WAVEV1, WAVEV2, NWVINT, WAVECOUNT (6 INTEGERS), "
        "WAVEC14B3, AN UNUSED VALUE, WAVEC14B4, WAVEC14B5 (4 REALS), WAVESXYOPT, IWVDIAG "
        "(2 INTEGERS)");
  }
}

// One record of a cell with waves or without (energy 0 or less).
void take_record(SideFile& f, i32 n, i32 l, f32 e, f32 sxx, f32 syy, f32 sxy, f32 flux, f32 dir,
                 f32 t, f32 len) {
  ++NWAVECELL;
  WAVECELL(NWAVECELL) = l;
  WAVEMASK(l) = true;
  WVENERGY(l) = e;
  if (e <= 0.0f) {
    WVLENSXY(l) = 0.0f;
    WAVEQTY1(l) = 0.0f;
    WVCELLB(l) = 1.0f;
    WVCELLC(l) = 0.0f;
    WVENERGY(l) = 0.0f;
    WVSXXTOT(l) = WVSYYTOT(l) = WVSXYTOT(l) = WVFLUXTOT(l) = 0.0f;
    return;
  }
  // The frequency divides by the period and kh by the wavelength.
  if (!(t > 0.0f) || !(len > 0.0f))
    fatal_stop("WAVE.INP: RECORD " + std::to_string(n) + " (I,J = " + std::to_string(IL(l)) + " " +
               std::to_string(JL(l)) + ") HAS WAVES, BUT ITS PERIOD " +
               one_line(fmt("(G12.4)", t)) + " S AND WAVELENGTH " + one_line(fmt("(G12.4)", len)) +
               " M MUST BOTH BE ABOVE 0\n" + f.in().detail());
  WVLENSXY(l) = len;
  WVSXXTOT(l) = sxx / 1000.0f;
  WVSYYTOT(l) = syy / 1000.0f;
  WVSXYTOT(l) = sxy / 1000.0f;
  WVFLUXTOT(l) = flux;
  WVCELLB(l) = (PI + PI) / t;
  WVCELLC(l) = std::sqrt(e / GRAV) * 4.0f;
  // The direction is anticlockwise from east; turned into the frame of the cell's grid axes.
  const f32 th = dir * PI / 180.0f;
  const f32 c = std::cos(th), s = std::sin(th);
  WAVEQTY1(l) = std::atan2(ROTUE(l) * s - ROTUN(l) * c, ROTVN(l) * c - ROTVE(l) * s);
}

// wave.inp: the header, then the cell records up to the end of the file or until LA - 1 cells
// are listed. A record that names no water cell takes no place in the list: a file written for
// every cell of the grid's rectangle would otherwise lose the water cells after its first
// LA - 1 records.
void read_wave_field() {
  console("WAVE: READING WAVE.INP");
  SideFile f("WAVE.INP", SideFile::Need::Required, SideFile::Progress::None);
  SKIPCOMM(f.in(), '*');
  read_header(f);
  NWAVECELL = 0;
  i32 skipped = 0;
  for (i32 n = 1;; ++n) {
    i32 i = 0, j = 0;
    f32 e = 0, sxx = 0, syy = 0, sxy = 0, flux = 0, dir = 0, t = 0, len = 0;
    ListRead r = f.in().read();
    if (NWAVECELL == LA - 1) {
      // The list is full; what follows is not read, but the log says that there is more.
      r >> i;
      if (r.status() != ReadStatus::END || r.taken() > 0)
        log_warning("WAVE.INP: " + std::to_string(LA - 1) + " CELLS ARE LISTED AFTER RECORD " +
                    std::to_string(n - 1) + "; THE RECORDS AFTER IT ARE NOT READ");
      break;
    }
    r >> i >> j >> e >> sxx >> syy >> sxy >> flux >> dir >> t >> len;
    const ReadStatus st = r.status();
    if (st == ReadStatus::END && r.taken() == 0) break;
    // A record cut short by the end of the file is lost data, not the end of the list.
    if (st != ReadStatus::OK) {
      // The records are counted from 2, the header being the first.
      f.set_error_text(
          one_line(fmt("('  READ ERROR ON FILE WAVE.INP , 2ND DATA, NWV = ',I5)", n + 1)));
      f.read_error("RECORD " + std::to_string(n) +
                   ": I, J (2 INTEGERS), THEN ENERGY, SXX, SYY, SXY, ENERGY FLUX, DIRECTION, "
                   "PERIOD, WAVELENGTH (8 REALS)");
    }
    if (!is_water_cell(i, j)) {
      ++skipped;
      continue;
    }
    take_record(f, n, LIJ(i, j), e, sxx, syy, sxy, flux, dir, t, len);
  }
  f.close();
  if (skipped > 0)
    log_warning("WAVE.INP: " + std::to_string(skipped) +
                " RECORDS NAME NO WATER CELL AND ARE SKIPPED");
}

// The depths at the faces, fixed for the run with the waves of the file: every cell's depth
// first, so that a face whose neighbour comes later in cell order (a mapped connection)
// does not meet a depth not yet formed.
void fixed_face_depths() {
  for (i32 l = 2; l <= LA; ++l) HWVCELL(l) = HCELLINIT(l) + WVCELLC(l);
  for (i32 l = 2; l <= LA; ++l) wave_face_depths(l);
}

bool no_waves(i32 l) { return WVCELLC(l) <= 0.001f || WVCELLD(l) <= 0.001f; }

// The file totals spread over the layers by the cosh² weight of linear waves (the weights of
// a column sum to 1), and the isotropic part of each layer.
void layer_shares(i32 l) {
  if (no_waves(l)) {
    for (i32 k = 1; k <= KC; ++k) {
      WVSXY(l, k) = WVSXX(l, k) = WVSYY(l, k) = 1e-6f;
      WVLAYER(l, k) = WVSISO(l, k) = 1e-6f;
    }
    return;
  }
  const f32 kh = WVCELLD(l);
  const f32 s = std::sinh(2.0f * kh);
  const f32 ch = std::cosh(kh);
  const f32 n = 0.5f + kh / s;
  // sinh(2kh) = 2 near kh 0.7218: the denominator is kept off 0.
  const f32 d = wave_guarded(s - 2.0f);
  for (i32 k = 1; k <= KC; ++k) {
    const f32 s1 = ZINTF(k), s0 = ZINTF(k - 1);
    const f32 f1 = (2.0f * kh * (s1 - s0) + std::sinh(2.0f * kh * s1) - std::sinh(2.0f * kh * s0)) /
                   (2.0f * kh + s);
    const f32 f2 = std::clamp(
        (std::cosh(kh * s1) * s1 - std::cosh(kh * s0) * s0) / ch - 0.5f * (s1 - s0), -0.5f, 0.5f);
    const f32 f3 = std::clamp(
        (n - 1.0f) * ((std::sinh(2.0f * kh * s1) - std::sinh(2.0f * kh * s0)) - 2.0f * (s1 - s0)) /
            d,
        -0.5f, 0.5f);
    WVSXY(l, k) = WVSXXTOT(l) * f1;
    WVSXX(l, k) = WVSYYTOT(l) * f1;
    WVSYY(l, k) = WVSXYTOT(l) * f1;
    WVLAYER(l, k) = WVFLUXTOT(l) * f1;
    WVSISO(l, k) = (f2 + f3) * WVENERGY(l);
  }
}

// The wave bed stress 0.5 fw ub² and the second measure from the rough-bed factor, over a bed
// roughness that, with sand transported, starts from 2.5 grain diameters at every pass.
void bed_stress(i32 l) {
  WVCELLA(l) =
      ISTRAN(7) <= 0 ? static_cast<f32>(WAVEC14A1) : 2.5f * std::max(BEDLAYA(l, KBT(l)), 1e-6f);
  if (no_waves(l)) {
    WAVEPER(l) = QQLMIN;
    WAVEHGT(l) = QQLMIN;
    // No orbital motion either: a value left from an earlier pass would go on driving the
    // bottom stress of a cell whose waves have gone.
    WAVEQTY2(l) = 0.0f;
    return;
  }
  const f32 h = WVCELLC(l), kh = WVCELLD(l), omega = WVCELLB(l);
  const f32 a = 0.5f * h / std::sinh(kh);
  const f32 ub = omega * a;
  WAVEQTY2(l) = ub * ub;
  if (ub <= 1e-8f) {
    WAVEPER(l) = WAVEHGT(l) = QQLMIN;
    return;
  }
  const f32 nu = WAVEBLOPT > 0 ? CSEDVIS(SED(l, 1, 1)) : 1.36e-6f;
  const f32 re = ub * (ub / omega) / nu;
  const f32 r = (ub / omega) / WVCELLA(l);
  const f32 fw = wave_friction_factor(re, r);
  WAVEPER(l) = fw * 0.5f * WAVEQTY2(l);
  f32 ks = WVCELLA(l);
  if (ISTRAN(7) > 0) {
    const f32 x = ub * std::sqrt(a / (30.0f * ks)) / SEDCLASSP3(NSED + 1);
    ks = (1.2f * x / (0.2f * x + 1.0f) + 1.0f) * ks;
    WVCELLA(l) = ks;
  }
  const f32 fw2 = std::min(std::exp(5.57f * std::pow(30.0f * ks / a, 0.2f) - 6.13f), 0.22f);
  WAVEHGT(l) = fw2 * 0.5f * WAVEQTY2(l) * QQCONST23;
}

// One pass over the wave field with the depths of now. Each cell's values come from its own
// values alone, so the blocks may run on any threads.
void pass() {
  parallel_region([] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l)
        if (WVCELLC(l) > 0.001f) WVCELLD(l) = std::min(HP(l) * 2.0f * PI / WVLENSXY(l), 44.0f);
    });
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        layer_shares(l);
        bed_stress(l);
      }
    });
  });
  // The first pass of a restarted run holds the bed stresses the run had when it was saved.
  if (RESTARTINMODE != 0 && !WVRESTARTDONE) read_wave_restart("WAVE: READING WVQWCP.INP");
  wave_face_forcing(WaveForcing::Prescribed);
}

}  // namespace

void WAVESXY() {
  if (WAVEFIRST == 0) {
    check_sand_class();
    start_values();
    read_wave_field();
    NWVCALL = NWVINT - 1;
    WAVEFIRST = 1;
    fixed_face_depths();
    wave_profile_weights();
  }
  // Passes fall on the first call and then on every NWVINT-th call; on every call when
  // NWVINT is 1 or less.
  const i32 t = NWVCALL + 1;
  if (t < NWVINT) {
    NWVCALL = t;
    return;
  }
  NWVCALL = 0;
  pass();
}

}  // namespace kova
