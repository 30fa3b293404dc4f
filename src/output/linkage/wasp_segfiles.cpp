// The grid as WASP sees it, written once at the first writer call: the volume data WASPC.OUT
// (per segment its volume [m3], the segment below, its type and hydraulic geometry), the
// positions WASPP.OUT and, in the EPA variant, the map WASPSEG.OUT; and, in versions 6 and 7,
// WASPD.MRM, the three solids settling fields by which each water segment passes its solids to
// the segment below through the cell's plan area [m2].
#include <optional>

#include "output/linkage/wasp.hpp"

namespace kova {
namespace {

bool version7() { return WASP_OPTION == 7 || WASP_OPTION == 17; }
bool version6on() { return WASP_OPTION == 6 || version7(); }

// The depth the water segments of cell l take: the period mean, or in version 7 with an
// averaging period shorter than a reference period the initial depth.
f32 segment_depth(i32 l) { return version7() && NAVGINT < NSTEPSPERIOD ? HCELLINIT(l) : HLPF(l); }

// The three records of one segment: its map line (EPA), its position and its volume data.
// layer is the model layer written (0 benthic, -1 lower benthic), below the segment under it.
struct SegmentFiles {
  std::optional<WaspText> map;
  std::optional<WaspText> pos;
  std::optional<WaspText> vol;

  void position(i32 s, i32 m, i32 lt, i32 layer) {
    const i32 i = ILLT(lt), j = JLLT(lt), l = wasp_cell(lt);
    if (version7())
      pos->rec("(6I5,2F10.4)", s, m, i, j, l, layer);
    else
      pos->rec("(4I5,2F10.4)", s, m, i, j, XCELL(l), YCELL(l));
  }

  // depth is the segment's own depth, written where the version writes it.
  void volume(i32 s, i32 below, i32 type, f32 v, f32 depth, i32 lt, i32 layer) {
    switch (WASP_OPTION) {
      case 4:
        vol->rec("(3I10,5E10.3)", s, below, type, v, WVELMULT, WVELEXPO, WDEPMULT, WDEPEXPO);
        break;
      case 5:
        vol->rec("(3I5,F20.8,4F10.2)", s, below, type, v, WVELMULT, WVELEXPO, WDEPMULT, WDEPEXPO);
        break;
      case 6:
        vol->rec("(3I10,F10.1,4F10.3)", s, below, type, v, WVELMULT, WVELEXPO, depth, WDEPEXPO);
        break;
      default:
        vol->rec("(3I10,F10.1,4F10.3,'   !',4I5)", s, below, type, v, WVELMULT, WVELEXPO, depth,
                 WDEPEXPO, ILLT(lt), JLLT(lt), wasp_cell(lt), layer);
    }
  }
};

}  // namespace

void wasp_segment_files() {
  const i32 nwsegl = wasp_nwsegl();
  SegmentFiles f;
  if (wasp_epa()) f.map.emplace("WASPSEG.OUT", true);
  f.pos.emplace("WASPP.OUT", true);
  f.vol.emplace("WASPC.OUT", true);

  // A50 of a shorter text pads on the left; the heading is a 50-character text padded on the
  // right.
  if (WASP_OPTION == 4)
    f.vol->rec("(2I5)", WVOLOPT, WBEDOPT);
  else
    f.vol->rec("(2I5,F10.4,10X,A50)", WVOLOPT, WBEDOPT, WVOLPAR,
               Text<50>(WASP_OPTION == 5 ? "VOLUME INFO" : "DATA GROUP C: VOLUMES"));
  f.vol->rec("(2F10.4)", WVOLSCAL, WVOLCONV);

  // Water segments, WASP layer m = 1 (surface) to KC (bottom).
  for (i32 m = 1; m <= KC; ++m) {
    const i32 k = KC + 1 - m;
    const i32 type = m == 1 ? 1 : 2;
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const i32 l = wasp_cell(lt);
      const i32 s = wasp_seg(lt, m);
      const f32 h = segment_depth(l);
      const f32 d = h * LAYERFRAC(k);
      const f32 v = (CELLAREA(l) * h) * LAYERFRAC(k);
      IWSEG = s;
      if (wasp_epa()) {
        IJKWSEG(ILLT(lt), JLLT(lt), k) = s;
        f.map->rec("('I=',I3,' J=',I3,' L=',I4,' K=',I2,' W',I4,' WK=',I2)", ILLT(lt), JLLT(lt), l,
                   k, s, m);
      }
      if (version6on()) WDEPMULT = d;
      f.position(s, m, lt, k);
      f.volume(s, s + nwsegl, type, v, d, lt, k);
    }
  }

  // Benthic segments, over the lower benthic one from version 5 on; the plan areas are summed
  // in cell order for its volume.
  const i32 lower = WASP_OPTION == 4 ? 0 : wasp_lower_benthic_seg();
  f32 area = 0.0f;
  for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
    const i32 l = wasp_cell(lt);
    const i32 s = wasp_benthic_seg(lt);
    area += CELLAREA(l);
    IWSEG = s;
    f.position(s, KC + 1, lt, 0);
    f.volume(s, lower, 3, CELLAREA(l) * WBENDEP, WBENDEP, lt, 0);
  }

  if (WASP_OPTION != 4 && NLINKCELL >= 2) {
    const i32 s = wasp_lower_benthic_seg();
    IWSEG = s;
    if (version6on()) WDEPMULT = WBENDEP;
    f.position(s, KC + 2, NLINKCELL, -1);
    f.volume(s, 0, 4, area * WBENDEP, WBENDEP, NLINKCELL, -1);
  }
  if (f.map) f.map->close();
  f.pos->close();
  f.vol->close();
}

void wasp_settling_file() {
  const bool v6 = WASP_OPTION == 6;
  const bool epa = wasp_epa();
  WaspText f("WASPD.MRM", true);
  const std::string_view name = WHYDNAME.view().substr(0, 12);
  if (v6)
    f.rec("(2I5,A12,'  DATA GROUP D: FLOWS')", WFLOWOPT, WNFLOW, name);
  else if (epa)
    f.rec("(2I5,A12,'    Data Group D: Flows')", WFLOWOPT, WNFLOW, name);
  else
    f.rec("(2I5,A12,'    DATA GROUP D: FLOWS')", WFLOWOPT, WNFLOW, name);
  WFLSCAL = 1.0f;
  WFLCONV = 1.0f / 86400.0f;
  if (v6)
    f.rec("(I5,2E10.3,'  DATA BLOCK D.2 PORE WATER FLOWS')", 0, WFLSCAL, WFLCONV);
  else if (epa)
    f.rec("(1P,I5,2E10.3,'    Data Block D.2 Pore Water Flows')", 0, WFLSCAL, WFLCONV);
  else
    f.rec("(1P,I5,2E10.3,'    DATA BLOCK D.2 PORE WATER FLOWS')", 0, WFLSCAL, WFLCONV);

  // Every water segment of an ordinary cell passes its solids to the segment below, the bottom
  // one to the cell's benthic segment; with one layer that is the only path, and it is listed.
  const i32 nwsegl = wasp_nwsegl();
  i32 ndown = 0;
  for (i32 m = 1; m <= KC; ++m)
    for (i32 lt = 2; lt <= NLINKCELL; ++lt) {
      const i32 l = wasp_cell(lt);
      if (!wasp_vertical_column(l)) continue;
      ++ndown;
      FLOWQ(ndown) = CELLAREA(l);
      FLOWFROM(ndown) = wasp_seg(lt, m);
      FLOWTO(ndown) = FLOWFROM(ndown) + nwsegl;
    }

  static constexpr const char* kV6[] = {"  DATA BLOCK D.3 SEDIMENT #1 TRANSPORT FIELD",
                                        "  DATA BLOCK D.4 SEDIMENT #2 TRANSPORT FIELD",
                                        "  DATA BLOCK D.5 SEDIMENT #3 TRANSPORT FIELD"};
  static constexpr const char* kV7[] = {"    DATA BLOCK D.3 SED. #1 TRANSPORT FIELD",
                                        "    DATA BLOCK D.4 SED. #2 TRANSPORT FIELD",
                                        "    DATA BLOCK D.5 SED. #3 TRANSPORT FIELD"};
  static constexpr const char* kEpa[] = {"    Data Block D.3 Sed. #1 Transport Field",
                                         "    Data Block D.4 Sed. #2 Transport Field",
                                         "    Data Block D.5 Sed. #3 Transport Field"};
  const f32 velocity[] = {WSETVEL1, WSETVEL2, WSETVEL3};
  const char* entries = v6 ? "(4(E10.3,2I5))" : "(1P,4(E10.3,2I5))";
  for (int c = 0; c < 3; ++c) {
    const std::string head = v6 ? kV6[c] : epa ? kEpa[c] : kV7[c];
    f.rec(std::string(v6 ? "(I5,2E10.3,'" : "(1P,I5,2E10.3,'") + head + "')", 1, WFLSCAL, WFLCONV);
    f.rec("(I5)", ndown);
    // Four entries a line; the last line is completed with zero entries.
    for (i32 n0 = 1; n0 <= ndown; n0 += 4) {
      Fmt line(entries);
      for (i32 n = n0; n < n0 + 4; ++n) {
        if (n <= ndown)
          line << FLOWQ(n) << FLOWFROM(n) << FLOWTO(n);
        else
          line << 0.0f << 0 << 0;
      }
      f.write(line);
    }
    f.rec("(I5)", 2);
    f.rec("(2(E10.3,F10.5))", velocity[c], 1.0f, velocity[c], 366.0f);
  }
  f.rec("(16I5)", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  f.close();
}

}  // namespace kova
