// The grid as CE-QUAL-ICM reads it, at the head of kovahyd.inp: layer fractions from the
// surface down [-], plan areas [m2], full-depth face areas at the static depth [m2], cell
// lengths [m] and the initial volumes [m3]; with the text twin KOVAHYD.ASC. Seeds the tracked
// depth that carries the volumes from period to period. Written once, at the first call.
#include "common/common.hpp"
#include "output/linkage/ceqicm.hpp"
#include "state/state.hpp"

namespace kova::icm {
namespace {

constexpr const char* kRow = "(I8,E13.5,3I8)";

state::RunWork<ByteBuffer> record_buf{"CEQICM geometry"};

}  // namespace

void write_geometry() {
  const bool ascii = ISASCICM == 1;
  RecordOut bin;
  bin.open_or_stop(out_path("kovahyd.inp"), FileMode::Create);
  TextOut twin;
  if (ascii) twin.open_or_stop(out_path("KOVAHYD.ASC"), FileMode::Create, Columns::Exact);
  ByteBuffer& b = *record_buf;

  // Record 1: ICM counts its layers from the surface.
  b.clear();
  for (i32 k = KC; k >= 1; --k) b.put(LAYERFRAC(k));
  bin.record(b);
  if (ascii) {
    twin.write(Fmt("(/,' TIME AT ICM INTERFACE INITIALIZATION = ',F12.4,/)") << TIMEICM);
    twin.write(Fmt("(/,' SIGMA LAYER FRACTIONAL THICKNESS: KICM, DZ, KKOVA',/)"));
    for (i32 kicm = 1; kicm <= KC; ++kicm)
      twin.write(Fmt(kRow) << kicm << LAYERFRAC(KC + 1 - kicm) << KC + 1 - kicm);
  }

  // Record 2: plan areas.
  b.clear();
  for (i32 l = 2; l <= LA; ++l) b.put(CELLAREA(l));
  bin.record(b);
  if (ascii) {
    twin.write(Fmt("(/,' HORIZONTAL CELL SURFACE AREAS, TOP LAYER : LICM, AREA',' LKOVA',/)"));
    for (i32 l = 2; l <= LA; ++l) twin.write(Fmt(kRow) << l - 1 << CELLAREA(l) << l);
  }

  // Record 3: the full-depth area of each horizontal face, from the first NFICM / KC rows of
  // the face map (one row per face); a direction other than 1 or 2 has no area.
  const i32 nfaces = NFICM / KC;
  b.clear();
  for (i32 nf = 1; nf <= nfaces; ++nf) {
    const i32 l = LFACEICM(nf);
    f32 a = 0.0f;
    if (IDIRICM(nf) == 1) a = YLENU(l) * HINITU(l);
    if (IDIRICM(nf) == 2) a = XLENV(l) * HINITV(l);
    b.put(a);
  }
  bin.record(b);
  if (ascii) {
    twin.write(
        Fmt("(/,' DEPTH INTEGRATED HORIZONTAL FLOW FACE AREAS: NF, AREA',' IDIR, LKOVA',/)"));
    ByteReader r(b.bytes());
    for (i32 nf = 1; nf <= nfaces; ++nf)
      twin.write(Fmt(kRow) << nf << r.get_f32() << IDIRICM(nf) << LFACEICM(nf));
  }

  // Records 4 and 5: cell lengths.
  b.clear();
  for (i32 l = 2; l <= LA; ++l) b.put(DXCELL(l));
  bin.record(b);
  if (ascii) {
    twin.write(Fmt("(/,' X DIRECTION CELL LENTHS, TOP LAYER: LICM, DX, LKOVA',/)"));
    for (i32 l = 2; l <= LA; ++l) twin.write(Fmt(kRow) << l - 1 << DXCELL(l) << l);
  }
  b.clear();
  for (i32 l = 2; l <= LA; ++l) b.put(DYCELL(l));
  bin.record(b);
  if (ascii) {
    twin.write(Fmt("(/,' Y DIRECTION CELL LENTHS, TOP LAYER: LICM, DY, LKOVA',/)"));
    for (i32 l = 2; l <= LA; ++l) twin.write(Fmt(kRow) << l - 1 << DYCELL(l) << l);
  }

  // Record 6: initial volumes at the depth of the water-quality step, which the tracked
  // depth starts from.
  b.clear();
  for (i32 l = 2; l <= LA; ++l) {
    HICMTRACK(l) = HWQSTEP0(l);
    b.put(CELLAREA(l) * HWQSTEP0(l));
  }
  bin.record(b);
  if (ascii) {
    twin.write(Fmt("(/,' INITIAL DEPTH AVERGE CELL VOLUMES: LICM, VOL, LKOVA',/)"));
    for (i32 l = 2; l <= LA; ++l) twin.write(Fmt(kRow) << l - 1 << CELLAREA(l) * HWQSTEP0(l) << l);
  }

  bin.close();
  if (ascii) twin.close();
}

}  // namespace kova::icm
