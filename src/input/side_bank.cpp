// The shellfish-larvae behaviour series (SFBSER.INP, read after the ice files), and the last
// side files of start-up: the bank-erosion cell pairs and their erosion-rate series
// (BEMAP.INP, BESER.INP), and the particle-mixing profiles of the bed with their zone map
// (PARTMIX.INP, PMXMAP.INP).
#include <string>

#include "input/card.hpp"
#include "input/side_forcing.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using forcing::nth;

// Each pair names a bank cell and a channel cell by grid position, and a series (from 1). The
// bank-erosion results are kept per pair in arrays of the cells, so there are at most LC pairs.
void read_bemap() {
  SideFile f("BEMAP.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.skip(10);
  f.read_expecting("NBANKPAIR, NBANKSER (INTEGERS)", NBANKPAIR, NBANKSER);
  f.check_count("NBANKPAIR", NBANKPAIR, "NBANKPAIRDIM", NBANKPAIRDIM);
  f.check_count("NBANKPAIR", NBANKPAIR, "LC", LC);
  f.check_count("NBANKSER", NBANKSER, "NBANKSERDIM", NBANKSERDIM);
  for (i32 k = 1; k <= NBANKPAIR; ++k) {
    f.read_expecting(nth("PAIR RECORD", k, NBANKPAIR) +
                         ": I1, J1, I2, J2, SERIES (INTEGERS), "
                         "A REAL",
                     BE_I1(k), BE_J1(k), BE_I2(k), BE_J2(k), BE_SER(k), BE_R5(k));
    f.water_cell(k, BE_I1(k), BE_J1(k));
    f.water_cell(k, BE_I2(k), BE_J2(k));
    if (BE_SER(k) < 1 || BE_SER(k) > NBANKSER)
      fatal_stop("BEMAP.INP: RECORD " + std::to_string(k) + ": SERIES " +
                 std::to_string(BE_SER(k)) + " IS NOT ONE OF THE NBANKSER = " +
                 std::to_string(NBANKSER) + " SERIES\n" + f.in().detail());
  }
}

// Rates are stored as (rate + A) x F; the share column, the part of the eroded bank that goes
// into suspension, as read and within 0 to 1.
void read_beser() {
  SideFile f("BESER.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.skip(10);
  for (i32 s = 1; s <= NBANKSER; ++s) {
    f32 factor = 0, offset = 0;
    f.read_expecting(nth("HEADER OF SERIES", s, NBANKSER) + ": AN INTEGER, 4 REALS", BESERNPTS(s),
                     BESERV1(s), BESERTADD(s), factor, offset);
    f.check_count("POINTS OF SERIES " + std::to_string(s), BESERNPTS(s), "NBANKPTSDIM",
                  NBANKPTSDIM);
    BESERPTS(s) = 1;
    for (i32 m = 1; m <= BESERNPTS(s); ++m) {
      f.read_expecting(
          nth("POINT", m, BESERNPTS(s)) + " OF SERIES " + std::to_string(s) + ": TIME, RATE, SHARE",
          BESERTAB3(m, s), BESERTAB2(m, s), BESERTAB1(m, s));
      if (!(BESERTAB1(m, s) >= 0.0f && BESERTAB1(m, s) <= 1.0f))
        fatal_stop("BESER.INP: " + nth("POINT", m, BESERNPTS(s)) + " OF SERIES " +
                   std::to_string(s) + ": SHARE" + list_text(BESERTAB1(m, s)) +
                   " IS OUTSIDE 0 TO 1\n" + f.in().detail());
      BESERTAB3(m, s) += BESERTADD(s);
      BESERTAB2(m, s) = (BESERTAB2(m, s) + offset) * factor;
    }
  }
}

bool particle_mixing_on() {
  if (NTOX <= 0) return false;
  for (i32 k = 1; k <= NTOX; ++k)
    if (PMIXTOX(k) == 1) return true;
  return false;
}

// P groups of Q rows of two values; the second value of each row is scaled by the file's
// integer factor.
void read_partmix() {
  SideFile f("PARTMIX.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.skip(7);
  i32 ngroups = 0, nrows = 0, factor = 0;
  f.read_expecting("GROUPS, ROWS PER GROUP, FACTOR (INTEGERS)", ngroups, nrows, factor);
  f.check_count("GROUPS", ngroups, "NPMXLAYDIM", NPMXLAYDIM);
  f.check_count("ROWS PER GROUP", nrows, "NPMXZONEDIM", NPMXZONEDIM);
  for (i32 p = 1; p <= ngroups; ++p)
    for (i32 q = 1; q <= nrows; ++q) {
      f.read_expecting("ROW " + std::to_string(q) + " OF GROUP " + std::to_string(p) + ": 2 REALS",
                       PMXTABA(q, p), PMXTABB(q, p));
      PMXTABB(q, p) = PMXTABB(q, p) * static_cast<f32>(factor);
    }
}

void read_pmxmap() {
  SideFile f("PMXMAP.INP", SideFile::Need::Required, SideFile::Progress::None);
  f.skip(4);
  f.cell_records(1, "THE ZONE (AN INTEGER)", [](i32 l, ListRead& r) { r >> PMXZONE(l); });
}

}  // namespace

void read_side_larvae() {
  if (ISTRAN(GRP_SFL) <= 0) return;
  SideFile f("SFBSER.INP");
  f.skip(18);
  f.read_expecting("SERIES HEADER: AN INTEGER, 4 REALS, 2 INTEGERS, A REAL", SFBNPTS, CSERPAR90,
                   SFBSERV3, SFTPARF4, SFTPARF8, SFTOPT, SFTFLAG, FQCPAR60);
  f.check_count("SFBNPTS", SFBNPTS, "THE LARVAE TABLES", CSERFIX6.size());
  for (i32 m = 1; m <= SFBNPTS; ++m)
    f.read_expecting(nth("POINT", m, SFBNPTS) + ": 8 REALS", CSERFIX6(m), CSERFIX3(m), CSERFIX8(m),
                     CSERFIX7(m), CSERFIX1(m), CSERFIX2(m), CSERFIX5(m), CSERFIX4(m));
}

void read_side_bank() {
  if (IBANKERO >= 1) {
    read_bemap();
    if (NBANKSER > 0) read_beser();
  }
  if (particle_mixing_on()) {
    read_partmix();
    read_pmxmap();
    // The files are checked, but no step mixes the bed layers: the user must not think they
    // act.
    for (i32 nt = 1; nt <= NTOX; ++nt)
      if (PMIXTOX(nt) == 1)
        log_warning(" WARNING: TOXIC " + std::to_string(nt) +
                        " IS MARKED FOR PARTICLE MIXING: PARTMIX.INP AND PMXMAP.INP ARE READ, "
                        "BUT THE BED LAYERS ARE NOT MIXED",
                    true);
  }
}

}  // namespace kova
