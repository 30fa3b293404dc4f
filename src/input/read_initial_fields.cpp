// Initial fields of the water column and the sediment bed, group by group: uniform defaults
// from the cards, then, where the transport switches and the restart mode ask for it, the
// cell records of SALT, TEMP, DYE, SFL, TOXW/TOXB, SEDW/SEDB, SNDW/SNDB; then the bed-layer
// thickness and density files and the consolidation map. Values are stored as read.
#include <algorithm>
#include <limits>

#include "input/card.hpp"
#include "input/side_fields.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

// A group reads its initial file on a cold start, and on a positive restart when the
// restart does not supply the group (RSTOVERRIDE 0); never on a negative restart.
bool fresh(int group) {
  return RESTARTINMODE == 0 || (RESTARTINMODE > 0 && RSTOVERRIDE(group) == 0);
}

// Bed layers the state holds for every cell.
i32 bed_layers() { return std::min(KB, KBDIM); }

std::string layout_text() { return "THE LAYOUT SWITCH: 1 INTEGER"; }

std::string block_text(i32 nt, std::string_view what) {
  return "BLOCK " + std::to_string(nt) + " HEADER: " + std::string(what);
}

void fill_cells(FArray<f32, 2>& a, f32 v) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) a(l, k) = v;
}

// Column fields of every class nt of a group: the water value cv and the bed value bv.
template <class V, class B>
void fill_classes(FArray<f32, 3>& col, V cv, FArray<f32, 3>& bed, B bv, i32 nclass) {
  const i32 kb = bed_layers();
  for (i32 nt = 1; nt <= nclass; ++nt) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) col(l, k, nt) = cv(nt);
    for (i32 k = 1; k <= kb; ++k)
      for (i32 l = 2; l <= LA; ++l) bed(l, k, nt) = bv(nt);
  }
}

// SALT.INP, TEMP.INP, DYE.INP, SFL.INP: 4 header lines, the layout switch, KC values a cell.
void read_single(const char* name, FArray<f32, 2>& field) {
  SideFile f(name);
  f.skip(4);
  i32 layout = 0;
  f.read_expecting(layout_text(), layout);
  f.cell_records(layout, reals_text(KC), [&](i32 l, ListRead& r) {
    for (i32 k = 1; k <= KC; ++k) r >> field(l, k);
  });
  f.close();
}

// The sediment concentrations of SEDW.INP and SNDW.INP [g/m3]: none is negative (mass out of
// nothing) and none is above the density of the class's own grains, SSG x 1.0E6 g/m3 (card C39
// or C41 value 4), which water full of them would hold: such a start can never be, and would
// fill the bed above the water surface within a few steps.
void check_sediment(SideFile& f, i32 nt, i32 l, const FArray<f32, 3>& field, i32 n0) {
  // The class cards hold the specific gravity above 1 whenever the group is transported; a
  // gravity they have not given bounds nothing.
  const f32 gravity = SEDCLASSP1(n0 + nt);
  const f32 grains = gravity > 1.0f ? gravity * 1.0e6f : std::numeric_limits<f32>::max();
  for (i32 k = 1; k <= KC; ++k) {
    const f32 c = field(l, k, nt);
    if (c >= 0.0f && c <= grains) continue;
    fatal_stop(f.name() + ": BLOCK " + std::to_string(nt) + " (CLASS " + std::to_string(nt) +
               "), CELL RECORD " + std::to_string(l - 1) + " (L = " + std::to_string(l) +
               ", I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) + "), LAYER " +
               std::to_string(k) + ": THE CONCENTRATION" + list_text(c) + " G/M3 " +
               (c < 0.0f ? std::string("IS NEGATIVE")
                         : "IS ABOVE THE" + list_text(grains) +
                               " G/M3 THE CLASS'S GRAINS WEIGH (SPECIFIC GRAVITY" +
                               list_text(SEDCLASSP1(n0 + nt)) + ", CARD " +
                               (n0 == 0 ? "C39" : "C41") + " VALUE 4): NO WATER HOLDS MORE") +
               "\n" + f.in().detail());
  }
}

// TOXW.INP, SEDW.INP, SNDW.INP: per class 8 header lines, the layout switch (and in
// TOXW.INP a kept integer), KC values a cell. A file from which nothing is read (no class,
// or a toxic form that takes no water file) is neither opened nor named on the console. The
// sediment files (class index n0 + nt in the class tables, n0 >= 0) have their values held to
// what water can hold.
void read_column_classes(const char* name, FArray<f32, 3>& field, i32 nclass, bool open,
                         FArray<i32, 1>* header, i32 n0 = -1) {
  if (!open || nclass <= 0) {
    SideFile unread(name, SideFile::Need::NotRead);
    return;
  }
  SideFile f(name);
  for (i32 nt = 1; nt <= nclass; ++nt) {
    f.skip(8);
    i32 layout = 0;
    if (header != nullptr) {
      f.read_expecting(block_text(nt, "2 INTEGERS"), layout, (*header)(nt));
    } else {
      f.read_expecting(block_text(nt, "1 INTEGER"), layout);
    }
    f.cell_records(layout, reals_text(KC), [&](i32 l, ListRead& r) {
      for (i32 k = 1; k <= KC; ++k) r >> field(l, k, nt);
      if (n0 >= 0 && r.status() == ReadStatus::OK) check_sediment(f, nt, l, field, n0);
    });
  }
  f.close();
}

// Cell records of nlay bed-layer values (none for a count of 0 or less) into field(L, 1..).
template <class Put>
void read_bed_records(SideFile& f, i32 layout, i32 nlay, Put put) {
  const i32 n = std::max(nlay, 0);
  f.cell_records(layout, n > 0 ? reals_text(n) : "NO VALUES", [&](i32 l, ListRead& r) {
    for (i32 k = 1; k <= n; ++k) r >> put(l, k);
  });
}

// TOXB.INP, SEDB.INP, SNDB.INP: per class 8 header lines, the layout switch, a kind code and
// the layer count, then that many values a cell. zero_first: the class's layers start at 0
// (sediment) instead of keeping their defaults (toxics).
void read_bed_classes(const char* name, FArray<f32, 3>& field, i32 nclass, bool open,
                      FArray<i32, 1>& code, bool zero_first) {
  if (!open || nclass <= 0) {
    SideFile unread(name, SideFile::Need::NotRead);
    return;
  }
  SideFile f(name);
  const i32 kb = bed_layers();
  for (i32 nt = 1; nt <= nclass; ++nt) {
    f.skip(8);
    if (zero_first)
      for (i32 k = 1; k <= kb; ++k)
        for (i32 l = 2; l <= LC - 1; ++l) field(l, k, nt) = 0;
    i32 layout = 0, nlay = 0;
    f.read_expecting(block_text(nt, "3 INTEGERS"), layout, code(nt), nlay);
    f.check_count("BLOCK " + std::to_string(nt) + " LAYER COUNT", nlay, "KB", kb);
    read_bed_records(f, layout, nlay, [&](i32 l, i32 k) -> f32& { return field(l, k, nt); });
  }
  f.close();
}

// BEDLAY.INP, BEDBDN.INP, BEDDDN.INP: 8 header lines, the option (kept), the layout switch
// and the layer count; records only when the option is positive, over a field set to 0.
void read_bed_layers(const char* name, FArray<f32, 2>& field, i32& option) {
  SideFile f(name);
  f.skip(8);
  i32 layout = 0, nlay = 0;
  f.read_expecting("THE OPTION, THE LAYOUT SWITCH AND THE LAYER COUNT: 3 INTEGERS", option, layout,
                   nlay);
  if (option > 0) {
    const i32 kb = bed_layers();
    f.check_count("LAYER COUNT", nlay, "KB", kb);
    for (i32 k = 1; k <= kb; ++k)
      for (i32 l = 2; l <= LC - 1; ++l) field(l, k) = 0;
    read_bed_records(f, layout, nlay, [&](i32 l, i32 k) -> f32& { return field(l, k); });
  }
  f.close();
}

void read_consolmap() {
  SideFile f("CONSOLMAP.INP");
  f.skip(6);
  i32 layout = 0;
  f.read_expecting(layout_text(), layout);
  f.cell_records(layout, "1 INTEGER", [](i32 l, ListRead& r) { r >> CONSOLMAPFLAG(l); });
  f.close();
}

// The salinity rule, shared by dye: a fresh group reads its file from option 1, any other
// from option 2.
bool wants_file(int group) { return ISTRAN(group) > 0 && IGRPOPT(group) >= (fresh(group) ? 1 : 2); }

}  // namespace

void read_initial_fields() {
  fill_cells(SALINIT, 0.0f);
  if (wants_file(1)) read_single("SALT.INP", SALINIT);

  fill_cells(INITFIELDLK, REFTEM);
  if (ISTRAN(GRP_TEM) > 0) {
    const bool read = fresh(2) ? (IGRPOPT(GRP_TEM) > 0 || ISTEMPINI > 0) : IGRPOPT(GRP_TEM) > 9;
    if (read) read_single("TEMP.INP", INITFIELDLK);
  }

  fill_cells(INITLK, 0.0f);
  if (wants_file(3)) read_single("DYE.INP", INITLK);

  fill_cells(SFLINIT, 0.0f);
  if (RESTARTINMODE == 0 && ISTRAN(GRP_SFL) > 0 && IGRPOPT(GRP_SFL) > 0)
    read_single("SFL.INP", SFLINIT);

  // Toxics: TOXC43V1 of the first toxic decides which of the two files hold records.
  if (ISTRAN(GRP_TOX) == 0) {
    fill_classes(
        TOXINIT, [](i32) { return 0.0f; }, TOXBINIT, [](i32) { return 0.0f; }, NTOX);
  } else if (ISTRAN(GRP_TOX) > 0) {
    fill_classes(
        TOXINIT, [](i32 nt) { return TOXPAR3(nt); }, TOXBINIT, [](i32 nt) { return TOXBIDEF(nt); },
        NTOX);
    if (fresh(5) && ISLTMT == 0) {
      const i32 form = TOXC43V1(1);
      read_column_classes("TOXW.INP", TOXINIT, NTOX, form == 1 || form == 3, &TOXWHDR);
      read_bed_classes("TOXB.INP", TOXBINIT, NTOX, form == 2 || form == 3, TOXBHDR, false);
    }
  }

  // Cohesive classes, then non-cohesive ones, which follow them in the class tables.
  if (ISTRAN(GRP_SED) == 0) {
    fill_classes(
        SEDINIT, [](i32) { return 0.0f; }, SEDBINIT, [](i32) { return 0.0f; }, NSED);
  } else if (ISTRAN(GRP_SED) > 0) {
    fill_classes(
        SEDINIT, [](i32 ns) { return SEDCLASPB(ns); }, SEDBINIT,
        [](i32 ns) { return SEDBIDEF(ns); }, NSED);
    if (fresh(6) && (BEDICOPT == 1 || BEDICOPT == 3))
      read_column_classes("SEDW.INP", SEDINIT, NSED, true, nullptr, 0);
    if (fresh(6) && !SEDZLJON && (BEDICOPT == 2 || BEDICOPT == 3))
      read_bed_classes("SEDB.INP", SEDBINIT, NSED, true, SEDBEDI, true);
  }
  if (ISTRAN(GRP_SND) == 0) {
    fill_classes(
        SNDINIT, [](i32) { return 0.0f; }, SNDBINIT, [](i32) { return 0.0f; }, NSND);
  } else if (ISTRAN(GRP_SND) > 0) {
    fill_classes(
        SNDINIT, [](i32 nx) { return SEDCLASPB(NSED + nx); }, SNDBINIT,
        [](i32 nx) { return SEDBIDEF(NSED + nx); }, NSND);
    if (fresh(7) && (BEDICOPT == 1 || BEDICOPT == 3))
      read_column_classes("SNDW.INP", SNDINIT, NSND, true, nullptr, NSED);
    if (fresh(7) && (BEDICOPT == 2 || BEDICOPT == 3))
      read_bed_classes("SNDB.INP", SNDBINIT, NSND, true, SNDBEDI, true);
  }

  // Bed-layer files: skipped on a restart only when it supplies both sediment groups.
  const bool sediment = ISTRAN(GRP_SED) > 0 || ISTRAN(GRP_SND) > 0;
  if (sediment && BEDICOPT > 1 && (fresh(6) || fresh(7)) && IBEDCONSOL > 0) {
    read_bed_layers("BEDLAY.INP", BEDINITA, BEDFILEOPT3);
    read_bed_layers("BEDBDN.INP", BEDINITC, BEDFILEOPT1);
    read_bed_layers("BEDDDN.INP", BEDINITB, BEDFILEOPT2);
  }
  if (sediment && BEDICOPT > 1 && IBEDCONSOL == 9) read_consolmap();
}

}  // namespace kova
