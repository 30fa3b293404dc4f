// The period-end outputs of the mean-mass-transport averaging, in their fixed order: the
// residual transport file, the linkage writer of the external water-quality model, the class
// totals of the sediment groups and the residual writers, each behind its switch.
#include "common/common.hpp"
#include "output/calmmt_parts.hpp"
#include "output/linkage/ceqicm.hpp"
#include "output/linkage/rcahq.hpp"
#include "output/linkage/wasp7.hpp"
#include "output/linkage/wasp_hydro.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova::mmt {
namespace {

bool horizontal(i32 g) { return IRESPLOT(g) == 1 && ISTRAN(g) > 0; }

}  // namespace

void dispatch() {
  if (RESIDOPT3 == 1) write_restran();

  if (WASP_OPTION == 4) WASP4();
  if (WASP_OPTION == 5) WASP5();
  if (WASP_OPTION == 6) WASP6();
  if (WASP_OPTION == 7) WASP7();
  if (WASP_OPTION == 17) WASP7EPA();
  if (RCA_LINK > 0) RCAHQ();
  if (ICM_LINK > 0) CEQICM();

  if (horizontal(1)) RSALPLTH(1, SALLPF);
  if (horizontal(2)) RSALPLTH(2, TEMLPF);
  if (horizontal(3)) RSALPLTH(3, DYELPF);
  if (horizontal(4)) RSALPLTH(4, SFLLPF);

  // Class totals, rebuilt from zero at every period end that writes.
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SEDBTLPF(l, k) = 0.0f;
      SNDBTLPF(l, k) = 0.0f;
    }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK3(l, k) = TOXLPF(l, k, 1);
      SEDTLPF(l, k) = 0.0f;
      SNDTLPF(l, k) = 0.0f;
    }
  // One block per period for each class group: the toxic file shows class 1, the sediment
  // files the sums over the classes; a block per class would only repeat it.
  if (horizontal(5) && NTOX > 0) RSALPLTH(5, SCRLK3);
  for (i32 ns = 1; ns <= NSED; ++ns) {
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) SEDBTLPF(l, k) = SEDBTLPF(l, k) + SEDBLPF(l, k, ns);
  }
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SEDTLPF(l, k) = SEDTLPF(l, k) + SEDLPF(l, k, ns);
  if (horizontal(6) && NSED > 0) RSALPLTH(6, SEDTLPF);
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) SNDBTLPF(l, k) = SNDBTLPF(l, k) + SNDBLPF(l, k, nx);
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) SNDTLPF(l, k) = SNDTLPF(l, k) + SNDLPF(l, k, nx);
  if (horizontal(7) && NSND > 0) RSALPLTH(7, SNDTLPF);

  if (RVELPLTOPT > 0) RVELPLTH();
  if (RSURFPLTSW == 1) RSURFPLT();
  for (i32 g = 1; g <= 7; ++g)
    if (IC74V4(g) > 0) RSALPLTV(g);
  if (C77V4 > 0) RVELPLTV();
  if (RO3DSW > 0) ROUT3D();
}

}  // namespace kova::mmt
