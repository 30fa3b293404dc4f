// Two special starts of the initial-field phase: shellfish larvae started as a copy of the
// starting salinity with their open boundaries following the salinity constants, and a
// diagnostic dye field of ones that tags all water present at the start. Runs once in
// start-up, after the buoyancy and before the layer geometry.
#include "main/main.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr i32 kSalinity = 1;  // boundary slot of salinity
constexpr i32 kDye = 3;       // of dye
constexpr i32 kLarvae = 4;    // of shellfish larvae, which their transport reads

}  // namespace

void INIT_LARVAE_AND_DYE() {
  if (RESTARTINMODE == 0 && ISTRAN(GRP_SFL) > 0 && IGRPOPT(GRP_SFL) == 11 && KC >= 1) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) {
        SFL(l, k) = SAL(l, k);
        SFL1(l, k) = SAL(l, k);
      }
    // The larvae slot gets the salinity memory and, at every boundary cell with or without
    // a series, the layer blend of the salinity constants the copied field follows.
    for (const ConcSide& side : conc_sides())
      for (i32 k = 1; k <= KC; ++k)
        for (i32 m = 1; m <= side.count; ++m) {
          const i32 l = side.cell(m);
          side.out_step(m, k, kLarvae) = 0;
          side.last_out(m, k, kLarvae) = SALINIT(l, k);
          const f32 v = TRNKBUF(k, 1) * side.constant(m, 1, kSalinity) +
                        TRNKBUF(k, 2) * side.constant(m, 2, kSalinity);
          SFL(l, k) = v;
          SFL1(l, k) = v;
        }
  }

  if (RUNDIAGOPT == 1 && KC >= 1) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) {
        DYE(l, k) = 1.0f;
        DYE1(l, k) = 1.0f;
      }
    for (const ConcSide& side : conc_sides())
      for (i32 k = 1; k <= KC; ++k)
        for (i32 m = 1; m <= side.count; ++m) {
          side.last_out(m, k, kDye) = 1.0f;
          side.out_step(m, k, kDye) = 0;
        }
  }
}

}  // namespace kova
