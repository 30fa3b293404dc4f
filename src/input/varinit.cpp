// Dimensioning driver: gives the dimension scalars their defaults, runs the control-file,
// series and water-quality pre-scans that the project switches on, derives the remaining
// dimensions (in 64 bits, each checked against the 32-bit index range), then creates the
// model state and gives every array its start value. Runs once, before INPUT.
#include <algorithm>
#include <cstdint>

#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

void set_defaults() {
  for (i32* d : {&OUT3DDIMA,   &VSFPDIM,    &VSFPPTDIM,  &NPERIODSDIM,  &NSTRUCTPTS, &NSTRUCTPTS2,
                 &NVEGPTSDIM,  &NWQCSRPTS,  &NWQPSLPTS,  &NJPOUT,       &NC66ADIM,   &NC67DIM,
                 &WQC2V8DIM,   &WQC2V10DIM, &WQC2V11DIM, &NWQBENDIM,    &NHTADIM,    &NVEGCLASSDIM,
                 &NGCELLMPDIM, &NWQCSERDIM, &NWQPSM,     &NWQPSLSERDIM, &NWQZDIM})
    *d = 1;
  NVEGCLASSMAX = 100;
  // Water-quality dimensions keep their least values when water quality is off.
  NWQTEMPDIM = NWQTSM = 1;
  NWQCONSTDIM = 21;
}

void derive_dimensions() {
  using scan::at_least_1;
  using scan::dimension;
  KCDIM2 = KCDIM;
  ICDIM2 = dimension(std::int64_t{ICDIM} + 1, "ICDIM2", "CARD C9 IC + 2");
  OUT3DDIMB = dimension(std::int64_t{JCDIM} + 1, "OUT3DDIMB", "CARD C9 JC + 2");
  HARMDIM = dimension(2 * std::int64_t{NTIDECONDIM}, "HARMDIM", "CARD C14 NTIDECON");
  const std::int64_t classes = std::int64_t{NSNDDIM} + NSEDDIM + NTOXDIM;
  NSTDIM = dimension(std::max<std::int64_t>(3, classes), "NSTDIM", "CARD C22 CLASSES");
  const std::int64_t nwq = ISTRAN(GRP_WQ) > 0 ? NWQCONST : 0;
  NCONDIM = dimension(std::max<std::int64_t>(7, 4 + classes + nwq), "NCONDIM",
                      "CARD C22 CLASSES AND WQ3DWC.INP NWQCONST");
  LCDIMOPT = ISDRIFT > 0 ? LCDIM : 1;
  LCDIMWQ = ISTRAN(GRP_WQ) > 0 ? LCDIM : 1;
  // The flow-boundary table also holds two entries per subgrid-channel link.
  NQCELLDIM = dimension(std::max<std::int64_t>(1, std::int64_t{NSTRUCT} + NQSIJ + NWRCELL +
                                                      2 * std::int64_t{NCHANCON}),
                        "NQCELLDIM", "CARD C23 AND MODCHAN.INP");
  VSFPDIM = at_least_1(VSFPOPT2);
  VSFPPTDIM = at_least_1(VSFPV3);
  NGCELLMPDIM = at_least_1(OUT3DOPT);
  NHTADIM =
      HTASW > 0 ? dimension(2 * std::int64_t{NSTEPSPERIOD}, "NHTADIM", "CARD C7 NSTEPSPERIOD") : 1;
}

}  // namespace

void VARDIMS() {
  set_defaults();

  i32 nsalser = 0, ntemser = 0, ndyeser = 0, nsflser = 0;
  SCANKOVA(nsalser, ntemser, ndyeser, nsflser);

  if (SEDZLJON) {
    SCANSEDZLJ();
    // bed.sdf replaces KB after KBDIM was set from card C36: loops to KB over the bed
    // arrays need KBDIM >= KB + 1.
    KBDIM = std::max(KBDIM, scan::dimension(std::int64_t{KB} + 1, "KBDIM", "BED.SDF KB + 1"));
  }
  if (CHANOPTION > 0) SCANMODC();
  if (GWOPTION == 2) SCANGWSR();
  if (NATMSER > 0) SCANASER();
  if (nsalser > 0) SCANSSER(nsalser);
  if (ntemser > 0 || (ICEOPT == 1 && ICEMAPOPT > 0)) SCANTSER(ntemser);
  if (ndyeser > 0) SCANDSER(ndyeser);
  if (nsflser > 0) SCANSFSR(nsflser);
  if (NFLOWSER > 0) SCANQSER();
  if (NELEVSER > 0) SCANPSER();
  if (NWINDSER > 0) SCANWSER();
  if (NSTRUCT > 0) SCANQCTL();
  if (NWRSER > 0) SCANQWSER();

  state::create_by_rule(state::Alloc::kVarInit);  // SEDCONIDX, SNDCONIDX, TOXCONIDX

  if (NTOX > 0 || NSED > 0 || NSND > 0) SCNTXSED();
  if (ISTRAN(GRP_WQ) > 0) {
    SCANWQ();
    // The daily solar file is known only now; its points size the solar series tables.
    scan::scan_sunday();
  }

  derive_dimensions();
}

void VARINIT() {
  VARDIMS();
  VARALLOC();
  VARZEROREAL();
  VARZEROINT();
  VARZEROKEB();
  for (state::ArrayInfo* a : state::registry())
    if (a->family == state::Family::kVARINIT) a->set_start();  // WAVEMASK false
}

}  // namespace kova
