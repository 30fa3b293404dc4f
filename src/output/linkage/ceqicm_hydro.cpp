// One averaging period of CE-QUAL-ICM hydrodynamics: cell volumes [m3] carried by
// continuity in the tracked depth, face flows [m3/s], vertical diffusivities [m2/s] and the
// vertical flows [m3/s] rebuilt from the period-mean face flows and sources, so that the
// external water balance closes; the layer sources [m3/s] and rain minus evaporation
// [m3/s]. The continuity flows and the sources without rain and evaporation are kept in the
// writer's own arrays: the period means stay as averaged for the residual writers after it.
#include "common/common.hpp"
#include "output/linkage/ceqicm.hpp"
#include "state/state.hpp"

namespace kova::icm {
namespace {

constexpr const char* kEndTime = "(/,' TIME IN DAYS AT END OF AVERAGING PERIOD = ',F12.6,/)";
constexpr const char* kRow = "(I8,E13.5,3I8)";
// A row of more than twelve layers goes on over lines of value fields only, under the first
// value column.
constexpr const char* kLayerRow = "(2I6,12E13.5,:,/,(12X,12E13.5))";

state::RunWork<ByteBuffer> record_buf{"CEQICM period"};

struct Files {
  RecordOut hyd, flw, rme;
  TextOut hyd_twin, flw_twin, rme_twin;
};

// Interface numbering of the vertical records: the interior interfaces from the top down,
// cells inner. With one layer there is no interior interface; the records keep one
// interface of LA - 1 values, all zero.
i32 nd(i32 k, i32 l) { return (KS - k) * (LA - 1) + (l - 1); }

}  // namespace

void write_period_hydrodynamics() {
  const bool ascii = ISASCICM == 1;
  const i32 ki = KC - 1;  // interior interfaces
  Files f;
  f.hyd.open_or_stop(out_path("kovahyd.inp"), FileMode::Append);
  f.flw.open_or_stop(out_path("kovaflw.inp"), FileMode::Append);
  f.rme.open_or_stop(out_path("kovarme.inp"), FileMode::Append);
  ByteBuffer& b = *record_buf;
  b.clear();
  b.put(TIMEICM);
  f.hyd.record(b);
  f.flw.record(b);
  f.rme.record(b);
  if (ascii) {
    f.hyd_twin.open_or_stop(out_path("KOVAHYD.ASC"), FileMode::Append, Columns::Exact);
    f.flw_twin.open_or_stop(out_path("KOVAFLW.ASC"), FileMode::Append, Columns::Exact);
    f.rme_twin.open_or_stop(out_path("KOVARME.ASC"), FileMode::Append, Columns::Exact);
    for (TextOut* t : {&f.hyd_twin, &f.flw_twin, &f.rme_twin}) t->write(Fmt(kEndTime) << TIMEICM);
  }

  // Layer flows into the cell through its west and south faces and out through its east and
  // north faces [m3/s], the same flows the face records carry: with the long-period transport
  // when the period covers a reference period, so that every layer's water balance closes.
  const auto qx = [](i32 l, i32 k) {
    return (VVELLPF(l, k) * TPFACT + QXLPF(l, k)) * YLENU(l) * LAYERFRAC(k);
  };
  const auto qy = [](i32 l, i32 k) {
    return (UVELLPF(l, k) * TPFACT + QYLPF(l, k)) * XLENV(l) * LAYERFRAC(k);
  };
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SCRLK7(l, k) = qx(l, k);
      SCRLK8(l, k) = qx(l + 1, k);
      SCRLK1(l, k) = qy(l, k);
      SCRLK2(l, k) = qy(LJPLUS(l), k);
    }

  // The writer's own copy of the layer sources, with rain and surface evaporation taken out
  // of the top layer for kovaflw.inp; the continuity below takes the sources as averaged.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) QSUMLKICM(l, k) = QSUMLKLPF(l, k);

  // Vertical flows from the bed up without the volume change, then the column's net inflow.
  for (i32 l = 2; l <= LA; ++l) {
    QZICM(l, 0) = 0.0f;
    QZICM(l, KC) = 0.0f;
    QZVCHG(l, 0) = 0.0f;
  }
  for (i32 k = 1; k <= ki; ++k)
    for (i32 l = 2; l <= LA; ++l)
      QZICM(l, k) = QZICM(l, k - 1) + SCRLK7(l, k) - SCRLK8(l, k) + SCRLK1(l, k) - SCRLK2(l, k) +
                    QSUMLKLPF(l, k);
  for (i32 l = 2; l <= LA; ++l)
    SCRL5(l) = QZICM(l, ki) + SCRLK7(l, KC) - SCRLK8(l, KC) + SCRLK1(l, KC) - SCRLK2(l, KC) +
               QSUMLKLPF(l, KC);
  // Each layer takes its share of the volume change.
  for (i32 k = 1; k <= ki; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QZVCHG(l, k) = QZVCHG(l, k - 1) + LAYERFRAC(k) * SCRL5(l);
      QZICM(l, k) = QZICM(l, k) - QZVCHG(l, k);
    }

  // Volumes at the end of the period: the start volume plus the net inflow over the period
  // since the last call; the tracked depth carries them to the next period.
  const f32 steps = static_cast<f32>(N - NICMLAST);
  b.clear();
  for (i32 l = 2; l <= LA; ++l) {
    SCRL5(l) = DYNSTEP_FLAG == 0 ? SCRL5(l) * steps * DT : SCRL5(l) * period_seconds();
    SCRL5(l) = SCRL5(l) + CELLAREA(l) * HICMTRACK(l);
    HICMTRACK(l) = SCRL5(l) * CELLAREAINV(l);
    b.put(SCRL5(l));
  }
  f.hyd.record(b);

  for (i32 l = 2; l <= LA; ++l) QSUMLKICM(l, KC) = QSUMLKICM(l, KC) - RAINLPF(l) + EVPSLPF(l);
  for (i32 k = KC; k >= 1; --k) {
    b.clear();
    for (i32 l = 2; l <= LA; ++l) b.put(QSUMLKICM(l, k));
    f.flw.record(b);
  }
  if (ascii) {
    f.hyd_twin.write(Fmt("(/,' DEPTH AVERGE CELL VOLUMES: LICM, VOL, LKOVA',/)"));
    for (i32 l = 2; l <= LA; ++l)
      f.hyd_twin.write(Fmt("(2I6,4F12.5)") << l - 1 << l << HP(l) << HWQSTEP(l) << HICMTRACK(l));
    f.flw_twin.write(Fmt("(/,'  LICM     L    QSUMLPF(L,K) K=1,KC',/)"));
    for (i32 l = 2; l <= LA; ++l) {
      Fmt row(kLayerRow);
      row << l - 1 << l;
      for (i32 k = 1; k <= KC; ++k) row << QSUMLKICM(l, k);
      f.flw_twin.write(row);
    }
  }

  // Rain minus evaporation.
  b.clear();
  for (i32 l = 2; l <= LA; ++l) b.put(RAINLPF(l) - EVPSLPF(l));
  f.rme.record(b);
  if (ascii)
    for (i32 l = 2; l <= LA; ++l)
      f.rme_twin.write(Fmt("(2I6,12E13.5)") << l - 1 << l << RAINLPF(l) - EVPSLPF(l));

  // Flows of the faces of the face map; the long-period transport joins when the period
  // covers a reference period.
  b.clear();
  for (i32 nf = 1; nf <= NFICM; ++nf) {
    const i32 l = LFACEICM(nf), k = KFACEICM(nf);
    f32 q = 0.0f;
    if (IDIRICM(nf) == 1) q = qx(l, k);
    if (IDIRICM(nf) == 2) q = qy(l, k);
    b.put(q);
  }
  f.hyd.record(b);
  if (ascii) {
    f.hyd_twin.write(Fmt("(/,' HORIZONTAL FLOWS: NF, FLOW, IDIR, LKOVA, KKOVA',/)"));
    ByteReader r(b.bytes());
    for (i32 nf = 1; nf <= NFICM; ++nf)
      f.hyd_twin.write(Fmt(kRow) << nf << r.get_f32() << IDIRICM(nf) << LFACEICM(nf)
                                 << KFACEICM(nf));
  }

  // Vertical diffusivities and vertical flows, interfaces from the top down. With one layer
  // the one interface of the records is the surface: zeros.
  auto wmmt = [&](i32 l, i32 k) { return ki >= 1 ? WMMT(l, k) : 0.0f; };
  b.clear();
  for (i32 k = KS; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l) b.put(wmmt(l, k));
  f.hyd.record(b);
  if (ascii) {
    f.hyd_twin.write(Fmt("(/,' VERTICAL DIFFUSIVITY: ND, DIFF, LKOVA, KKOVA',/)"));
    for (i32 k = KS; k >= 1; --k)
      for (i32 l = 2; l <= LA; ++l) f.hyd_twin.write(Fmt(kRow) << nd(k, l) << wmmt(l, k) << l << k);
  }
  b.clear();
  for (i32 k = KS; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l) b.put(QZICM(l, k));
  f.hyd.record(b);
  if (ascii) {
    f.hyd_twin.write(Fmt("(/,' VERTICAL SIGMA FLOW: ND, FLOWZ, LKOVA, KKOVA',/)"));
    for (i32 k = KS; k >= 1; --k)
      for (i32 l = 2; l <= LA; ++l)
        f.hyd_twin.write(Fmt(kRow) << nd(k, l) << QZICM(l, k) << l << k);
    for (i32 l = 2; l <= LA; ++l) f.hyd_twin.write(Fmt(kRow) << 0 << QZICM(l, KC) << l << KC);
  }

  f.hyd.close();
  f.flw.close();
  f.rme.close();
  if (ascii) {
    f.hyd_twin.close();
    f.flw_twin.close();
    f.rme_twin.close();
  }
}

}  // namespace kova::icm
