// Start-up of the wind-wave model: every water cell a wave cell, the fetch [m] of each cell
// and sector, the cell-centre file LIJXY.OUT, an empty TAUW.OUT, the wave arrays at their
// start values and the layer weights of the wave profile; the optional list of wave cells of
// wavecells.inp. Runs once, before the time loop.
#include <algorithm>
#include <string>

#include "common/common.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"
#include "waves/waves.hpp"

namespace kova {
namespace {

// The values of a cell without waves: no height, no orbital motion, the smallest bed stress.
void no_waves(i32 l) {
  WVCELLC(l) = 0.0f;
  WVCELLB(l) = 1.0f;
  WAVEQTY1(l) = 0.0f;
  ZLJWAVE1(l) = 0.0;
  WVLENGTH(l) = 0.0;
  UBWAVE(l) = 0.0;
  WVCELLD(l) = 0.0f;
  TAUWE(l) = TAUWN(l) = 0.0f;
  WAVEPER(l) = QQLMIN;
  WAVEQTY2(l) = 0.0f;
  WVENERGY(l) = 0.0f;
  HWVCELL(l) = HCELLINIT(l);
  KHU(l) = KHV(l) = 1e-12f;
  for (i32 k = 1; k <= KC; ++k) {
    WVSXX(l, k) = WVSYY(l, k) = WVSXY(l, k) = 0.0f;
    WVLAYER(l, k) = WVSISO(l, k) = 0.0f;
    WVDPU(l, k) = WVDPV(l, k) = 0.0f;
    WAVERADA(l, k) = WAVERADB(l, k) = 0.0f;
  }
}

}  // namespace

void ZEROWAVE() {
  for (i32 l = 1; l <= LC; ++l) {
    WAVEVARA(l) = WAVEPER(l) = WAVEVARB(l) = WAVEVARC(l) = 1e-12f;
    WAVEHGT(l) = WAVEQTY2(l) = WVENERGY(l) = 0.0f;
    WVFACU(l) = WVFACV(l) = SHKHU(l) = SHKHV(l) = KHU(l) = KHV(l) = 0.0f;
    WVCELLD(l) = HWVCELL(l) = HWVU(l) = HWVV(l) = WAVEQTY1(l) = WVCELLC(l) = 0.0f;
  }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 1; l <= LC; ++l) {
      WVDPU(l, k) = WVDPV(l, k) = WVSISO(l, k) = 0.0f;
      WVSXX(l, k) = WVSYY(l, k) = WVSXY(l, k) = 0.0f;
      WAVERADA(l, k) = WAVERADB(l, k) = WVLAYER(l, k) = 0.0f;
    }
}

void WINDWAVEINIT() {
  TAUWE.fill(0.0f);
  TAUWN.fill(0.0f);
  UBWAVE.fill(0.0);
  WVLENGTH.fill(0.0);
  WVCELLC.fill(0.0f);
  WVCELLB.fill(1.0f);
  WAVEQTY1.fill(0.0f);
  ZLJWAVE1.fill(0.0);
  NWAVECELL = LA - 1;
  for (i32 l = 2; l <= LA; ++l) {
    WAVEMASK(l) = true;
    WAVECELL(l - 1) = l;
  }
  WAVEC14A1 = std::max(WAVEC14A1, 1e-6);
  console("COMPUTING FETCH");
  FETCH();

  TextOut lij;
  lij.open_or_stop(out_path("LIJXY.OUT"), FileMode::Create);
  for (i32 l = 2; l <= LA; ++l)
    lij.write(Fmt("(3I10,2F15.5)") << l << IL(l) << JL(l) << XCELL(l) << YCELL(l));
  lij.close();
  // TAUW.OUT starts empty; the wave steps append their blocks to it.
  BinaryOut tauw;
  tauw.open_or_stop(out_path("TAUW.OUT"), FileMode::Create);
  tauw.close();

  ZEROWAVE();
  wave_profile_weights();
  for (i32 l = 1; l <= LC; ++l) WVCELLA(l) = static_cast<f32>(WAVEC14A1);
}

void READWAVECELLS() {
  NWAVECELL = 0;
  for (i32 l = 1; l <= LA; ++l) {
    WAVEMASK(l) = false;
    WAVECELL(l) = 0;
  }
  SideFile f("WAVECELLS.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.set_error_text(" ERROR READING WAVECELLS.INP.");
  SKIPCOMM(f.in(), '*');
  i32 skipped = 0;
  for (i32 n = 1; n <= LA - 1; ++n) {
    i32 i = 0, j = 0;
    ListRead r = f.in().read();
    r >> i >> j;
    if (r.status() == ReadStatus::END && r.taken() == 0) break;
    if (r.status() != ReadStatus::OK)
      f.read_error("RECORD " + std::to_string(n) + ": I, J (2 INTEGERS)");
    if (!is_water_cell(i, j)) {
      ++skipped;
      continue;
    }
    // A cell listed twice is counted twice.
    const i32 l = LIJ(i, j);
    ++NWAVECELL;
    WAVECELL(NWAVECELL) = l;
    WAVEMASK(l) = true;
  }
  f.close();
  if (skipped > 0)
    log_warning("WAVECELLS.INP: " + std::to_string(skipped) +
                " RECORDS NAME NO WATER CELL AND ARE SKIPPED");
  // A cell off the list has no waves from now on: waves frozen at their start-up values
  // would go on driving its bed stress and the forcing at the list's edge.
  for (i32 l = 2; l <= LA; ++l)
    if (!WAVEMASK(l)) no_waves(l);
}

}  // namespace kova
