// The long-period curl terms of the mean mass transport: at a period end the mean
// displacement-velocity products lose the part of the mean velocity times the mean time
// weight, the corner product takes the corner depth and the four face switches, and their
// discrete curl gives the vector-potential transports per unit width: VVELLPF on the west
// faces and UVELLPF on the south faces [m2/s], UVWAVG on the interior interfaces [m/s].
#include "output/calmmt_parts.hpp"
#include "state/state.hpp"

namespace kova::mmt {

void curl_terms() {
  const i32 ki = KC - 1;  // interior interfaces; with one layer there is none
  for (i32 k = 1; k <= ki; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      VZDISPLPF(l, k) = VZDISPLPF(l, k) - (0.25f * (VTMOMLPF(l, k + 1) + VTMOMLPF(l, k))) *
                                              (QZLPF(l, k) + QZLPF(LJMINUS(l), k));
      WXDISPLPF(l, k) = WXDISPLPF(l, k) - (0.25f * (WTMOMLPF(l, k) + WTMOMLPF(l - 1, k))) *
                                              (ULPF(l, k + 1) + ULPF(l, k));
    }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 ls = LJMINUS(l);
      // Depth at the south-west corner: the depths of the cells that meet there through
      // open faces. The south-west cell enters through FACEU FACESW3, in the numerator and in
      // the weight sum alike, so equal depths give that depth.
      const f32 wsw = FACEU(l) * FACESW3(l);
      const f32 hc =
          (((FACEU(l) * HP(l - 1) + HP(l)) + FACEV(l) * HP(ls)) + wsw * HP(LIMINUSJMINUS(l))) /
          (((1.0f + FACEU(l)) + FACEV(l)) + wsw);
      UYDISPLPF(l, k) = (UYDISPLPF(l, k) - (0.25f * (UTMOMLPF(l, k) + UTMOMLPF(ls, k))) *
                                               (VLPF(l, k) + VLPF(l - 1, k))) *
                        hc * FACEU(l) * FACEU(ls) * FACEV(l) * FACEV(l - 1);
    }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      VVELLPF(l, k) = (UYDISPLPF(LJPLUS(l), k) - UYDISPLPF(l, k)) / YLENU(l) -
                      (WXDISPLPF(l, k) - WXDISPLPF(l, k - 1)) * DZINTF(k);
      UVELLPF(l, k) = (VZDISPLPF(l, k) - VZDISPLPF(l, k - 1)) * DZINTF(k) -
                      (UYDISPLPF(l + 1, k) - UYDISPLPF(l, k)) / XLENV(l);
    }
  for (i32 k = 1; k <= ki; ++k)
    for (i32 l = 2; l <= LA; ++l)
      UVWAVG(l, k) = (WXDISPLPF(l + 1, k) - WXDISPLPF(l, k)) / DXCELL(l) -
                     (VZDISPLPF(LJPLUS(l), k) - VZDISPLPF(l, k)) / DYCELL(l);
}

}  // namespace kova::mmt
