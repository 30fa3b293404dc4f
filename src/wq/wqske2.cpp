// Kinetics options 2, 3 and 4, the frame of one kinetic step over DTWQACT [day]: the surface
// light of the call [Ly/day], then for every layer from the surface down the geometry, the
// settling rates, the temperature index, the rates and the balances in their fixed order;
// after the bottom layer the chlorophyll, the dissolved fractions, the depositional fluxes,
// the diagnostic files and the output counters. One implementation takes the option.
#include <algorithm>
#include <cmath>

#include "state/state.hpp"
#include "wq/kinetics.hpp"
#include "wq/wqske2_parts.hpp"

namespace kova {
namespace {

// Option 4 takes the surface light of each cell from its own solar radiation when the
// atmospheric series asks for it, unshaded: the shade then acts on the light factors only. A
// fully shaded cell gets no light.
void entry_light(const ske2::Step& s) {
  for (i32 l = 2; l <= LA; ++l) {
    WQCELL1(l) = RADCURR;
    if (s.option == 4 && ASEROPT4 && SOLARCELL(l) >= 0.001f)
      WQCELL1(l) = HEATSHADE(l) > 0.0f ? WQSOLARPAR * 2.065f * SOLARCELL(l) / HEATSHADE(l) : 0.0f;
  }
}

void layer_sequence(const CellBlock& b, const ske2::Step& s) {
  for (i32 k = KC; k >= 1; --k) {
    ske2::prepare_layer(b, k);
    ske2::growth_rates(b, k, s);
    ske2::matter_rates(b, k, s);
    if (MACALGIDX >= 1 && k == 1) ske2::macroalgae(b);
    ske2::algae(b, k);
    ske2::carbon(b, k);
    ske2::phosphorus(b, k);
    ske2::nitrogen(b, k);
    ske2::silica_cod_oxygen(b, k);
    ske2::metal_bacteria(b, k);
  }
  ske2::end_of_block(b);
}

}  // namespace

namespace ske2 {

void prepare_layer(const CellBlock& b, i32 k) {
  for (i32 l = b.first; l <= b.last; ++l) {
    WQCELL7(l) = TEM(l, k);
    WQCELL8(l) = std::max(SAL(l, k), 0.0f);
    WQCELL(l) = 1.0f / (LAYERFRAC(k) * HP(l));
    WQCELL6(l) = WQCELL(l) / CELLAREA(l);
    WQKINI3(l) = WQZONEMAP(l, k);
  }
  // Settling rates: column 1 the loss out of the layer, column 2 the input from the layer
  // above, both per thickness of this layer [1/day]. Algae that rise (negative velocity) do
  // not enter these columns: they move up explicitly (wqmass::rising).
  const auto sink = [](f32 v, f32 inv_h) { return v >= 0.0f ? v * inv_h : 0.0f; };
  for (i32 l = b.first; l <= b.last; ++l) {
    const f32 w = WQCELL(l);
    const i32 z = WQKINI3(l);
    WQCELL2D3(l, 1) = sink(WSC(z), w);
    WQCELL2D2(l, 1) = sink(WSD(z), w);
    WQCELL2D1(l, 1) = sink(WSG(z), w);
    WQKIN2A(l, 1) = WSRP(z) * w;
    WQKIN2B(l, 1) = WSLP(z) * w;
    if (IWQSRP == 1) WQSETL2(l, 1) = WSS(z) * w;
  }
  if (k < KC)
    for (i32 l = b.first; l <= b.last; ++l) {
      const f32 w = WQCELL(l);
      const i32 za = WQZONEMAP(l, k + 1);
      WQKINI2(l) = za;
      WQCELL2D3(l, 2) = sink(WSC(za), w);
      WQCELL2D2(l, 2) = sink(WSD(za), w);
      WQCELL2D1(l, 2) = sink(WSG(za), w);
      WQKIN2A(l, 2) = WSRP(za) * w;
      WQKIN2B(l, 2) = WSLP(za) * w;
      if (IWQSRP == 1) WQSETL2(l, 2) = WSS(za) * w;
    }
  for (i32 l = b.first; l <= b.last; ++l) WQTEMPIDX(l) = wq_temperature_index(WQCELL7(l));
}

}  // namespace ske2

void wq_full_kinetics(i32 option) {
  ske2::Step s;
  s.option = option;
  s.shade = option == 4;
  s.ice = option == 3 && ICEOPT == 1 && ICECELL.allocated();

  wq_check_temperatures(option == 2 ? WqTempReport::kOption2 : WqTempReport::kConsoleOnly);
  entry_light(s);

  const auto body = [&](const CellBlock& b) { layer_sequence(b, s); };
  if (option == 4) {
    // The option's own blocks; the reader has checked that they cover the cells.
    const i32 nd = std::max(static_cast<i32>(WQC4V4), 1);
    const i32 size = std::max(static_cast<i32>(WQC4V5), 1);
    parallel_region_if(team_pays(static_cast<long>(LA - 1) * KC),
                       [&] { blocks_static(nd, size, LA, body); });
  } else {
    wq_kinetic_blocks(body);
  }

  ske2::diagnostic_files();
  wq_count_kinetic_step();
}

void WQSKE2() { wq_full_kinetics(2); }

}  // namespace kova
