// The RCA hydrodynamic file kovahyd.inp, one period per call: layer flows through the west
// and south faces [m3/s], vertical flows made to close each layer's volume budget with the
// period-mean face flows and sources [m3/s], vertical mixing HP x AB [m2/s], the elevation
// bookkeeping, and period-mean salinity and temperature; layers surface first. The text twin
// KOVAHYD.ASC shows the same per cell, layers bottom first.
#include <optional>

#include "common/common.hpp"
#include "output/linkage/rcahq_parts.hpp"
#include "state/state.hpp"

namespace kova::rca {
namespace {

// Inflow through the west and south faces of cell L in layer K, and outflow through its east
// and north faces [m3/s], each before its layer fraction.
f32 face_in(i32 l, i32 k) { return YLENU(l) * QXLPF(l, k) + XLENV(l) * QYLPF(l, k); }
f32 face_out(i32 l, i32 k) {
  const i32 ln = LJPLUS(l);
  return YLENU(l + 1) * QXLPF(l + 1, k) + XLENV(ln) * QYLPF(ln, k);
}

// Column totals of the face flows and the subgrid-channel links: SCRL4 in, SCRL3 out.
void column_totals() {
  for (i32 l = 2; l <= LA; ++l) {
    f32 in = 0.0f, out = 0.0f;
    for (i32 k = 1; k <= KC; ++k) {
      in = in + LAYERFRAC(k) * face_in(l, k);
      out = out + LAYERFRAC(k) * face_out(l, k);
    }
    SCRL4(l) = in;
    SCRL3(l) = out;
  }
  for (i32 nc = 1; nc <= NCHANCON; ++nc) {
    const i32 first = CHANLCHAN2(nc);
    switch (CHANTYPE(nc)) {
      case 1:
        SCRL4(first) = SCRL4(first) + CHANLPFB(nc);
        SCRL3(CHANLCHAN(nc)) = SCRL3(CHANLCHAN(nc)) + CHANLPFB(nc);
        break;
      case 2:
        SCRL4(first) = SCRL4(first) + CHANLPFA(nc);
        SCRL3(CHANLHOST(nc)) = SCRL3(CHANLHOST(nc)) + CHANLPFA(nc);
        break;
      case 3:
        SCRL4(first) = SCRL4(first) + (CHANLPFB(nc) + CHANLPFA(nc));
        SCRL3(CHANLCHAN(nc)) = SCRL3(CHANLCHAN(nc)) + (CHANLPFB(nc) + CHANLPFA(nc));
        break;
      default:
        break;
    }
  }
}

// Interior vertical flows per unit plan area [m/s], bottom up: each layer takes its fraction
// of the column's net inflow and of the column's source, so that every layer's volume closes.
// They replace the period means in QZLPF, which the residual writers read afterwards. Every
// model cell has them: the inner neighbour of an elevation open boundary, whose face switch
// FACESW1 the boundary set-up clears, still moves water between its layers, and only the
// boundary cell itself (CELLSWITCH 0) has none.
void continuity_flows() {
  if (KC <= 1) return;
  for (i32 k = 1; k <= KS; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 a = CELLAREAINV(l);
      const f32 f = LAYERFRAC(k);
      f32 t = f * face_in(l, k) * a;
      t = t + QZLPF(l, k - 1);
      t = t - f * SCRL4(l) * a;
      t = t - f * face_out(l, k) * a;
      t = t + f * SCRL3(l) * a;
      QZLPF(l, k) = t * CELLSWITCH(l) + (QSUMLKLPF(l, k) - f * QSUMLPF(l)) * CELLSWITCH(l) * a;
    }
}

// KC maps of a per-layer quantity, surface layer first, staged in SCRLK5 by model layer.
template <class V>
void layer_maps(RecordOut& f, V value) {
  map_background(0.0f);
  for (i32 j = 1; j <= KC; ++j) {
    const i32 kk = KC + 1 - j;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 v = value(l, kk);
      map_store(l, v);
      SCRLK5(l, kk) = v;
    }
    write_map(f);
  }
}

// KC+1 maps of an interface quantity, surface (k = KC) first and bed (k = 0) last; the
// interior interfaces 1..KS staged in the given scratch array for the twin.
template <class V>
void interface_maps(RecordOut& f, FArray<f32, 2>& stage, bool twin, V value) {
  map_background(0.0f);
  for (i32 j = 1; j <= KC + 1; ++j) {
    const i32 k = KC + 1 - j;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 v = value(l, k);
      map_store(l, v);
      if (twin && k >= 1 && k <= KS) stage(l, k) = v;
    }
    write_map(f);
  }
}

}  // namespace

void write_kovahyd(f32 tmid) {
  const bool twin_on = IRCAASC == 1;
  RecordOut f;
  f.open_or_stop(out_path("kovahyd.inp"), FileMode::Append);
  write_reals(f, &tmid, 1);
  std::optional<TextOut> twin_file;
  TextOut* twin = nullptr;
  if (twin_on) {
    twin_file.emplace();
    twin = &*twin_file;
    twin->open_or_stop(out_path("KOVAHYD.ASC"), FileMode::Append, Columns::Exact);
    twin->write(Fmt(kMidTimeLine) << tmid);
  }
  auto staged = [](i32 l, i32 k) { return SCRLK5(l, k); };

  layer_maps(f, [](i32 l, i32 k) { return LAYERFRAC(k) * YLENU(l) * QXLPF(l, k); });
  if (twin) cell_block(*twin, "(' L,I(ROW),J(COL),QX(I,J,K),K=1,KC ',/)", KC, staged);
  layer_maps(f, [](i32 l, i32 k) { return LAYERFRAC(k) * XLENV(l) * QYLPF(l, k); });
  if (twin) cell_block(*twin, "(' L,I(ROW),J(COL),QY(I,J,K),K=1,KC ',/)", KC, staged);

  column_totals();
  continuity_flows();
  interface_maps(f, SCRLK5, twin_on, [](i32 l, i32 k) { return CELLAREA(l) * QZLPF(l, k); });
  if (twin) cell_block(*twin, "(' L,I(ROW),J(COL),QZ(I,J,K),K=1,KS ',/)", KS, staged);
  if (KC > 1) {
    interface_maps(f, SCRLK3, twin_on,
                   [](i32 l, i32 k) { return k < 1 || k > KS ? 0.0f : HP(l) * AB(l, k); });
    if (twin)
      cell_block(*twin, "(' L,I(ROW),J(COL),AZ(I,J,K),K=1,KS ',/)", KS,
                 [](i32 l, i32 k) { return SCRLK3(l, k); });
  }

  write_elevations(f, twin);

  map_background(0.0f);
  for (i32 j = 1; j <= KC; ++j) {
    for (i32 l = 2; l <= LA; ++l) map_store(l, SALLPF(l, KC + 1 - j));
    write_map(f);
  }
  if (twin)
    cell_block(*twin, "(' L,I(ROW),J(COL),SAL(I,J,K),K=1,KC ',/)", KC,
               [](i32 l, i32 k) { return SALLPF(l, k); });
  map_background(0.0f);
  for (i32 j = 1; j <= KC; ++j) {
    for (i32 l = 2; l <= LA; ++l) map_store(l, TEMLPF(l, KC + 1 - j));
    write_map(f);
  }
  if (twin)
    cell_block(*twin, "(' L,I(ROW),J(COL),TEM(I,J,K),K=1,KC ',/)", KC,
               [](i32 l, i32 k) { return TEMLPF(l, k); });

  f.close();
  if (twin) twin->close();
}

}  // namespace kova::rca
