// The steps of bed initialisation and the work arrays that live for its one call. Private
// to src/sediment: the steps are public here only so that the tests can run them alone.
#pragma once

#include <vector>

#include "common/types.hpp"

namespace kova {

// Work arrays of one BEDINIT call: the split fractions of the armour start-up, the cell map
// of the site properties and the site tables (filled only when the site file is read).
struct BedInitWork {
  explicit BedInitWork(i32 ncell)
      : split1(ncell + 1, 0.0f),
        split2(ncell + 1, 0.0f),
        lssite(ncell + 1, 0),
        sscellfac(ncell + 1, 0.0f) {}
  std::vector<f32> split1, split2;  // armour start-up: share of the new top layer, the rest [-]
  std::vector<i32> lssite;          // site of each cell [index]
  std::vector<f32> sscellfac;       // erosion-rate factor of each cell [-]

  bool sites_read = false;
  i32 nssite = 0;             // sites [count]
  i32 nsspts = 0;             // table rows per site, one per bed layer or one for all [count]
  f32 sserscl = 0.0f;         // scale of every erosion rate of the file [-]
  std::vector<f32> sstaud;    // critical stress for deposition of each site [m2/s2]
  std::vector<f32> sserate;   // surface erosion rate, scaled [g/m2/s]
  std::vector<f32> sstaucr;   // critical stress for surface erosion [m2/s2]
  std::vector<f32> sstauref;  // reference stress of the excess-stress ratio [m2/s2]
  std::vector<f32> ssexp;     // exponent of the excess-stress ratio [-]
  std::vector<f32> ssaux;     // fifth table of a site, read and not used
  // Element (row r, site s) of a site table, both from 1.
  f32 site(const std::vector<f32>& t, i32 r, i32 s) const {
    return t[static_cast<size_t>(s - 1) * nsspts + (r - 1)];
  }
};

// Which echo line the site map writes: five values, or seven on the consolidating-bed path.
enum class SiteEcho { Five, Seven };

void read_site_tables(BedInitWork& w);                   // sscohsedprop.inp
void apply_site_map(BedInitWork& w, SiteEcho echo);      // sscohsedpmap.inp, SSCOHSEDPMAP.OUT
void bed_from_masses();                                  // layers from masses or thicknesses
void bed_from_layer_files();                             // layers of the consolidating bed
void bed_from_restart(BedInitWork& w);                   // restart or multi-class bed
void bulk_density_from_restart();                         // BDENBED from bedrst.bdn
void erosion_properties(BedInitWork& w, SiteEcho echo);  // cohesive erosion of every layer
void class_fractions();                                  // BEDVOLFRAC, BEDMASSFRAC, solids
void column_totals();                                    // HBEDT, ZBEDB, class totals
void bed_toxics();                                       // initial bed toxics, TOXBED.DIA
void startup_adjustments(BedInitWork& w);                // fraction void ratios, armour, law 99
void solids_density();                                   // BEDLAYC
void bed_diagnostics();                                  // the BEDINIT.* files
void bed_closing_step();                                 // reference void ratios, copies

}  // namespace kova
