// Food-chain means: per zone and toxic, the freely dissolved and DOC-complexed toxic
// [ug/L], the particulate toxic per organic carbon [ug/g] and the DOC and POC [mg/L] of the
// water column and of a surface window of the bed (with the particulate toxic per dry
// solids), weighted in space by layer weights and in time by the sediment-step lengths, and
// appended to FOODCHAIN.OUT at the end of each averaging period when debug is on. Called
// last in the toxic part of the sediment step (mode 0) and once after the two-level loop.
#include <algorithm>

#include "common/common.hpp"
#include "state/state.hpp"
#include "toxics/toxics.hpp"

namespace kova {
namespace {

// The eleven columns of a data line, in their order in FCPSUM.
enum Column : i32 {
  kTXWF = 1,
  kTXWC,
  kTXWP,
  kDOCW,
  kPOCW,
  kTXBF,
  kTXBC,
  kTXBP,
  kDOCB,
  kPOCB,
  kTXBPD
};

void allocate_storage() {
  for (const char* name :
       {"FCMASK",  "FCPOCW",  "FCVOLW", "FCKBOT", "FCFRAC", "FCPOCB", "FCSOLB", "FCVOLB",
        "FCZVOLW", "FCZVOLB", "DOCW",   "POCW",   "DOCB",   "POCB",   "TXWF",   "TXWC",
        "TXWP",    "TXBF",    "TXBC",   "TXBP",   "TXBPD",  "FCPSUM"})
    state::find_array(name)->allocate();
  FCTSUM = 0.0f;
}

// A bed layer of the window adds weight and value only when it has thickness, pore water
// and solids: the per-pore-volume and per-solids means divide by them.
bool window_layer(i32 l, i32 k) {
  return k >= std::max(1, FCKBOT(l)) && k <= KBT(l) && HBED(l, k) > 0.0f && PORBED(l, k) > 0.0f &&
         FCSOLB(l, k) > 0.0f;
}

void water_means() {
  const i32 nz = FOODCHAINOPT;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (!FCMASK(l)) continue;
      if (POCWOPT < 2) {
        FCPOCW(l, k) = WCORGC1(l, k);
        continue;
      }
      f32 poc = 0.0f;
      for (i32 ns = 1; ns <= NSED; ++ns) poc += SED(l, k, ns) * FPOCWCL(l, k, ns);
      for (i32 nx = 1; nx <= NSND; ++nx) poc += SND(l, k, nx) * FPOCWCL(l, k, NSED + nx);
      FCPOCW(l, k) = poc;
    }
  // The water weights are plan area times layer fraction: the depth does not enter.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (!FCMASK(l)) continue;
      const i32 z = FOODZONE(l);
      FCVOLW(l, k) = CELLAREA(l) * LAYERFRAC(k);
      FCZVOLW(z) += FCVOLW(l, k);
      DOCW(z) += FCVOLW(l, k) * WCORGC2(l, k);
      POCW(z) += FCVOLW(l, k) * FCPOCW(l, k);
    }
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        if (!FCMASK(l)) continue;
        const i32 z = FOODZONE(l);
        const f32 v = FCVOLW(l, k), t = TOX(l, k, nt);
        TXWF(z, nt) += v * TOXWAUX1(l, k, nt) * t;
        TXWC(z, nt) += v * TOXWAUX2(l, k, nt) * t;
        if (FCPOCW(l, k) > 0.0f) TXWP(z, nt) += v * TOXWFPART(l, k, nt) * t / FCPOCW(l, k);
      }
  for (i32 z = 1; z <= nz; ++z) {
    if (FCZVOLW(z) > 0.0f) {
      DOCW(z) /= FCZVOLW(z);
      POCW(z) /= FCZVOLW(z);
      for (i32 nt = 1; nt <= NTOX; ++nt) {
        TXWF(z, nt) /= FCZVOLW(z);
        TXWC(z, nt) /= FCZVOLW(z);
        TXWP(z, nt) /= FCZVOLW(z);
      }
    }
    for (i32 nt = 1; nt <= NTOX; ++nt) TXWP(z, nt) *= 1000.0f;
  }
}

void bed_means() {
  const i32 nz = FOODCHAINOPT;
  const f32 d = FOODCHAINPAR;
  if (POCBOPT < 2) {
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l)
        if (FCMASK(l)) FCPOCB(l, k) = BEDORGC2(l, k);
  } else if (POCBOPT == 4) {
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) FCPOCB(l, k) = 0.0f;
    for (i32 l = 2; l <= LA; ++l) {
      if (!FCMASK(l)) continue;
      for (i32 k = 1; k <= std::min(KB, KBT(l)); ++k) {
        if (!(HBED(l, k) > 0.0f)) continue;  // a layer without thickness holds no carbon
        for (i32 ns = 1; ns <= NSED; ++ns)
          FCPOCB(l, k) += SEDB(l, k, ns) * FOODTAB(l, k) / HBED(l, k);
        for (i32 nx = 1; nx <= NSND; ++nx)
          FCPOCB(l, k) += SNDB(l, k, nx) * FOODTAB(l, k) / HBED(l, k);
      }
    }
  }
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) FCSOLB(l, k) = FCFRAC(l, k) = 0.0f;
  for (i32 l = 2; l <= LA; ++l) {
    if (!FCMASK(l)) {
      FCKBOT(l) = 0;
      continue;
    }
    for (i32 k = 1; k <= std::min(KB, KBT(l)); ++k) {
      for (i32 ns = 1; ns <= NSED; ++ns) FCSOLB(l, k) += SEDB(l, k, ns);
      for (i32 nx = 1; nx <= NSND; ++nx) FCSOLB(l, k) += SNDB(l, k, nx);
    }
    // The window reaches D down from the bed surface; its lowest layer takes the part of D
    // the layers above leave. A bed not thicker than D has no window.
    FCKBOT(l) = KBT(l);
    f32 s = 0.0f;
    bool found = false;
    for (i32 k = KBT(l); k >= 1; --k) {
      s += HBED(l, k);
      if (s > d) {
        FCKBOT(l) = k;
        FCFRAC(l, k) = (HBED(l, k) - s + d) / d;
        found = true;
        break;
      }
    }
    if (found)
      for (i32 k = FCKBOT(l) + 1; k <= KBT(l); ++k) FCFRAC(l, k) = HBED(l, k) / d;
  }
  for (i32 l = 2; l <= LA; ++l) {
    if (!FCMASK(l)) continue;
    for (i32 k = std::max(1, FCKBOT(l)); k <= KBT(l); ++k) {
      if (!window_layer(l, k)) continue;
      FCVOLB(l, k) = CELLAREA(l) * FCFRAC(l, k) * HBED(l, k);
      FCZVOLB(FOODZONE(l)) += FCVOLB(l, k);
    }
  }
  for (i32 k = KB; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l) {
      if (!FCMASK(l) || !window_layer(l, k)) continue;
      const i32 z = FOODZONE(l);
      DOCB(z) += FCVOLB(l, k) * BEDORGC1(l, k);
      POCB(z) += FCVOLB(l, k) * FCPOCB(l, k);
    }
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 k = KB; k >= 1; --k)
      for (i32 l = 2; l <= LA; ++l) {
        if (!FCMASK(l) || !window_layer(l, k)) continue;
        const i32 z = FOODZONE(l);
        const f32 tb = TOXB(l, k, nt);
        const f32 f = FCVOLB(l, k) * (1.0f / (HBED(l, k) * PORBED(l, k)));
        TXBF(z, nt) += f * TOXBAUX1(l, k, nt) * tb;
        TXBC(z, nt) += f * TOXBAUX2(l, k, nt) * tb;
        if (HBED(l, k) * FCPOCB(l, k) > 0.0f)
          TXBP(z, nt) += FCVOLB(l, k) * TOXBFPART(l, k, nt) * tb / (HBED(l, k) * FCPOCB(l, k));
        TXBPD(z, nt) += FCVOLB(l, k) * TOXBFPART(l, k, nt) * tb / FCSOLB(l, k);
      }
  for (i32 z = 1; z <= nz; ++z) {
    if (FCZVOLB(z) > 0.0f) {
      DOCB(z) /= FCZVOLB(z);
      POCB(z) /= FCZVOLB(z);
      for (i32 nt = 1; nt <= NTOX; ++nt) {
        TXBF(z, nt) /= FCZVOLB(z);
        TXBC(z, nt) /= FCZVOLB(z);
        TXBP(z, nt) /= FCZVOLB(z);
        TXBPD(z, nt) /= FCZVOLB(z);
      }
    }
    for (i32 nt = 1; nt <= NTOX; ++nt) TXBP(z, nt) *= 1000.0f;
  }
}

void accumulate() {
  const i32 nz = FOODCHAINOPT;
  FCTSUM += SEDSTEPACC;
  for (i32 z = 1; z <= nz; ++z) {
    FCZVOLW(z) = FCZVOLB(z) = DOCW(z) = POCW(z) = DOCB(z) = POCB(z) = 0.0f;
    for (i32 nt = 1; nt <= NTOXDIM; ++nt)
      TXWF(z, nt) = TXWC(z, nt) = TXWP(z, nt) = TXBF(z, nt) = TXBC(z, nt) = TXBP(z, nt) =
          TXBPD(z, nt) = 0.0f;
  }
  for (i32 l = 2; l <= LA; ++l) FCMASK(l) = CELLWET(l) && FOODZONE(l) > 0;
  water_means();
  bed_means();
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 z = 1; z <= nz; ++z) {
      const f32 mean[12] = {0.0f,        TXWF(z, nt), TXWC(z, nt), TXWP(z, nt),
                            DOCW(z),     POCW(z),     TXBF(z, nt), TXBC(z, nt),
                            TXBP(z, nt), DOCB(z),     POCB(z),     TXBPD(z, nt)};
      for (i32 c = kTXWF; c <= kTXBPD; ++c) FCPSUM(z, nt, c) += SEDSTEPACC * mean[c];
    }
}

// The period means: written with debug on, then the period starts again.
void close_period(f32 t) {
  const i32 nz = FOODCHAINOPT;
  const f32 inv = 1.0f / FCTSUM;
  for (i32 c = kTXWF; c <= kTXBPD; ++c)
    for (i32 nt = 1; nt <= NTOX; ++nt)
      for (i32 z = 1; z <= nz; ++z) FCPSUM(z, nt, c) *= inv;
  if (IDEBUG) {
    TextOut out;
    out.open_or_stop(out_path("FOODCHAIN.OUT"), FileMode::Append);
    out.write(Fmt("(E12.4,2I7,E12.3)") << t << NTOX << nz << FCTSUM);
    for (i32 nt = 1; nt <= NTOX; ++nt)
      for (i32 z = 1; z <= nz; ++z) {
        Fmt line("(1X,2I6,11F13.5)");
        line << nt << z;
        for (i32 c = kTXWF; c <= kTXBPD; ++c) line << FCPSUM(z, nt, c);
        out.write(line);
      }
    out.close();
  }
  for (i32 c = kTXWF; c <= kTXBPD; ++c)
    for (i32 nt = 1; nt <= NTOXDIM; ++nt)
      for (i32 z = 1; z <= nz; ++z) FCPSUM(z, nt, c) = 0.0f;
  FCTSUM = 0.0f;
}

}  // namespace

void FOODCHAIN(i32 mode) {
  f32 t;  // model time in the run's time unit
  if (DYNSTEP_FLAG != 0)
    t = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
  else
    t = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TIMEUNITSEC;
  if (!FCMASK.allocated()) allocate_storage();
  if (mode != 1) {
    accumulate();
    if (FOODC71B4 > FCTSUM) return;
  }
  // An end of run right after a closed period (or before any sediment step) has no time
  // to average over, and writes nothing.
  if (!(FCTSUM > 0.0f)) return;
  close_period(t);
}

}  // namespace kova
