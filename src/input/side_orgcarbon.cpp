// Organic-carbon fields of the toxic partitioning, per cell from eight side files: dissolved
// and particulate carbon of the water column and of the bed, the particulate fraction of
// each sediment class, and the organic-carbon fractions of the bed solids (given in ppm,
// kept as fractions). Each file is read when some toxic's partition option and the card's
// per-cell switch need it. Read after the cell-correction files.
#include <string>

#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Some toxic NT = 1 .. NTOX has one of the partition options a or b.
bool some_toxic_has(i32 a, i32 b) {
  for (i32 nt = 1; nt <= NTOX; ++nt)
    if (TOXC44OPT(nt) == a || TOXC44OPT(nt) == b) return true;
  return false;
}

// The bed layers 1 .. KB must fit the bed arrays, and a layer count given in a file must
// lie within 1 .. KB.
void check_bed_layers(const SideFile& f, i64 extent) {
  f.check_count("KB", KB, "THE BED LAYERS OF ITS FIELD", extent);
}
void check_layer_count(const SideFile& f, i32 count) {
  if (count < 1)
    fatal_stop(f.name() + ": LAYER COUNT = " + std::to_string(count) +
               " IS BELOW 1 (KB = " + std::to_string(KB) + ")");
  f.check_count("LAYER COUNT", count, "KB", KB);
}

// A water-column block: 8 header lines, the layout switch, then KC values per cell.
template <class At>
void read_water_block(SideFile& f, At&& at) {
  f.skip(8);
  i32 layout = 0;
  f.read_expecting("THE LAYOUT SWITCH (1 INTEGER)", layout);
  f.cell_records(layout, std::to_string(KC) + " VALUES (LAYERS 1 TO KC)", [&](i32 l, ListRead& r) {
    for (i32 k = 1; k <= KC; ++k) r >> at(l, k);
  });
}

// A bed block: 8 header lines, the layout switch, layer option and layer count, then the
// cells by the option: 0 one value for every layer, 1 KB values, 2 the count of values and
// the last one copied to the layers below KB; any other option reads no cell.
template <class At>
void read_bed_block(SideFile& f, bool zero_first, At&& at) {
  f.skip(8);
  i32 layout = 0, option = 0, count = 0;
  f.read_expecting("LAYOUT SWITCH, LAYER OPTION, LAYER COUNT (3 INTEGERS)", layout, option, count);
  if (zero_first)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LC - 1; ++l) at(l, k) = 0;
  i32 nread = 0;
  if (option == 0) {
    nread = 1;
  } else if (option == 1) {
    nread = KB;
  } else if (option == 2) {
    check_layer_count(f, count);
    nread = count;
  } else {
    return;
  }
  f.cell_records(layout, std::to_string(nread) + " VALUES (BED LAYERS)", [&](i32 l, ListRead& r) {
    for (i32 k = 1; k <= nread; ++k) r >> at(l, k);
    for (i32 k = nread + 1; k <= KB; ++k) at(l, k) = at(l, nread);
  });
}

// FOCB.INP and PSEUDO_FOCB.INP: only the layer count of the header is used, every record
// begins with three integers, and the values in ppm are kept as fractions.
void read_bed_fraction_ppm(std::string_view name, FArray<f32, 2>& a, bool zero_first) {
  SideFile f(name);
  check_bed_layers(f, a.extent(2));
  f.skip(8);
  i32 layout = 0, option = 0, count = 0;
  f.read_expecting("LAYOUT SWITCH, LAYER OPTION, LAYER COUNT (3 INTEGERS)", layout, option, count);
  check_layer_count(f, count);
  if (zero_first)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LC - 1; ++l) a(l, k) = 0;
  f.cell_records(1, std::to_string(count) + " VALUES IN PPM (BED LAYERS)", [&](i32 l, ListRead& r) {
    for (i32 k = 1; k <= count; ++k) r >> a(l, k);
    for (i32 k = 1; k <= count; ++k) a(l, k) = a(l, k) / 1000000.0f;
    for (i32 k = count + 1; k <= KB; ++k) a(l, k) = a(l, count);
  });
  f.close();
}

}  // namespace

void read_organic_carbon() {
  const i32 nclass = NSED + NSND;
  if (some_toxic_has(1, 2) && DOCWOPT == 1) {
    SideFile f("DOCW.INP");
    read_water_block(f, [](i32 l, i32 k) -> f32& { return WCORGC2(l, k); });
    f.close();
  }
  if (some_toxic_has(1, 1) && POCWOPT == 1) {
    SideFile f("POCW.INP");
    read_water_block(f, [](i32 l, i32 k) -> f32& { return WCORGC1(l, k); });
    f.close();
  }
  if (some_toxic_has(2, 3) && POCWOPT == 3) {
    SideFile f("FPOCW.INP", nclass > 0 ? SideFile::Need::Required : SideFile::Need::NotRead);
    f.check_count("SEDIMENT CLASSES", nclass, "NSTDIM", FPOCWCL.extent(3));
    for (i32 ns = 1; ns <= nclass; ++ns)
      read_water_block(f, [ns](i32 l, i32 k) -> f32& { return FPOCWCL(l, k, ns); });
    f.close();
  }
  if (some_toxic_has(1, 2) && DOCBOPT == 1) {
    SideFile f("DOCB.INP");
    check_bed_layers(f, BEDORGC1.extent(2));
    read_bed_block(f, true, [](i32 l, i32 k) -> f32& { return BEDORGC1(l, k); });
    f.close();
  }
  if (some_toxic_has(1, 1) && POCBOPT == 1) {
    SideFile f("POCB.INP");
    check_bed_layers(f, BEDORGC2.extent(2));
    read_bed_block(f, true, [](i32 l, i32 k) -> f32& { return BEDORGC2(l, k); });
    f.close();
  }
  if (some_toxic_has(2, 3) && POCBOPT == 3) {
    SideFile f("FPOCB.INP", nclass > 0 ? SideFile::Need::Required : SideFile::Need::NotRead);
    check_bed_layers(f, FPOCBEDCL.extent(2));
    f.check_count("SEDIMENT CLASSES", nclass, "NSTDIM", FPOCBEDCL.extent(3));
    for (i32 ns = 1; ns <= nclass; ++ns)
      read_bed_block(f, false, [ns](i32 l, i32 k) -> f32& { return FPOCBEDCL(l, k, ns); });
    f.close();
  }
  if (POCBOPT == 4) {
    read_bed_fraction_ppm("FOCB.INP", FOODTAB, true);
    read_bed_fraction_ppm("PSEUDO_FOCB.INP", FPOCTAB, false);
  }
}

}  // namespace kova
