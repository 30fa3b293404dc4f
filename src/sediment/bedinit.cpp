// Bed initialisation: gives every bed layer of every cell its thickness, void ratio,
// porosity, bulk density [kg/m3], class masses [g/m2], fractions and erosion properties
// once at start-up, from the card masses or bed class files, the layer files of a
// consolidating bed, or the restart or multi-class bed; then the column totals, the bed
// toxics, the start-up adjustments, the solids density and the closing copies.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "input/card.hpp"
#include "sediment/bed_thickness.hpp"
#include "sediment/bedinit_steps.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

bool cohesive_on() { return ISTRAN(GRP_SED) > 0; }
bool sand_on() { return ISTRAN(GRP_SND) > 0; }

// KBT: the highest layer of positive thickness, 1 when there is none.
void top_layers() {
  for (i32 l = 2; l <= LA; ++l) KBT(l) = 1;
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l)
      if (HBED(l, k) > 0.0f) KBT(l) = k;
}

// Bulk density from the class masses over the thickness, 0 for an empty layer.
f32 bulk_density(f32 por, f32 mass, f32 h) {
  return h > 0.0f ? 1000.0f * por + 0.001f * mass / h : 0.0f;
}

// The three layer files of a consolidating bed, as the reader left them: options that leave the bed
// empty or its porosity unread, and per cell and layer a thickness, void ratio, porosity or dry
// solids mass that no bed has. Names the file, the cell record and the layer.
void check_bed_layer_files() {
  auto option_stop = [](const char* file, i32 option, const char* what) {
    fatal_stop(std::string(file) + ": OPTION = " + std::to_string(option) + " " + what);
  };
  if (BEDFILEOPT3 < 1 || BEDFILEOPT3 > 3)
    option_stop("BEDLAY.INP", BEDFILEOPT3,
                "IS NONE OF 1 (MM), 2 (CM) AND 3 (M): THE BED WOULD HAVE NO THICKNESS");
  if (BEDFILEOPT1 <= 0)
    option_stop("BEDBDN.INP", BEDFILEOPT1, "READS NO BULK DENSITIES: IT MUST BE POSITIVE");
  if (BEDFILEOPT2 < 1 || BEDFILEOPT2 > 3)
    option_stop("BEDDDN.INP", BEDFILEOPT2,
                "IS NONE OF 1 (DRY DENSITY), 2 (POROSITY) AND 3 (VOID RATIO): THE POROSITY "
                "WOULD COME FROM UNREAD VALUES");
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k) {
      auto stop = [&](const char* file, const std::string& what) {
        fatal_stop(std::string(file) + ": RECORD " + std::to_string(l - 1) +
                   " (CELL I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) +
                   "), LAYER " + std::to_string(k) + ": " + what);
      };
      const f32 h = BEDINITA(l, k);
      if (h < 0.0f) stop("BEDLAY.INP", "THICKNESS =" + list_text(h) + " IS NEGATIVE");
      const f32 bulk = (BEDFILEOPT1 == 2 ? 1000.0f : 1.0f) * BEDINITC(l, k);
      const f32 b = BEDINITB(l, k);
      f32 por = 0.0f;
      if (BEDFILEOPT2 == 1) {
        por = 0.001f * (bulk - 1000.0f * b);
      } else if (BEDFILEOPT2 == 2) {
        por = b;
      } else {
        if (b < 0.0f) stop("BEDDDN.INP", "VOID RATIO =" + list_text(b) + " IS NEGATIVE");
        por = b / (1.0f + b);
      }
      if (!(por >= 0.0f && por < 1.0f))
        stop("BEDDDN.INP", "POROSITY =" + list_text(por) + " MUST LIE IN 0 <= N < 1");
      if ((bulk - 1000.0f * por) * h < 0.0f)
        stop("BEDBDN.INP", "BULK DENSITY =" + list_text(bulk) + " KG/M3 AT POROSITY" +
                               list_text(por) + " GIVES A NEGATIVE DRY SOLIDS MASS");
    }
}

// A bed-load connection whose source cell is an open-boundary cell can carry nothing: the
// cell neither settles sand nor moves bed load. The user learns it at start-up, one line per
// connection.
void warn_immobile_connections() {
  if (!sand_on()) return;
  for (i32 n = 1; n <= BEDLDFLAG; ++n) {
    const i32 l = BEDLOADSW1(n);
    if (l < 2 || l > LA || CELLSWITCH(l) != 0.0f) continue;
    log_warning(" WARNING: SEDBLBC.INP: BED-LOAD CONNECTION " + std::to_string(n) +
                    " AT CELL I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) +
                    " IS AN OPEN-BOUNDARY CELL, WHERE NO BED LOAD MOVES: IT CARRIES NO LOAD",
                true);
  }
}

}  // namespace

void BEDINIT() {
  BedInitWork w(LCDIM);
  if (NSED > 0 && ICOHERO(1) >= 99 && !SEDZLJON) read_site_tables(w);

  const bool restart_bed =
      (RESTARTINMODE != 0 && (RSTOVERRIDE(GRP_SED) != 0 || RSTOVERRIDE(GRP_SND) != 0)) || SEDZLJON;
  if (restart_bed) {
    bed_from_restart(w);
  } else {
    if (IBEDCONSOL == 0 || BEDICOPT <= 1) {
      bed_from_masses();
      erosion_properties(w, SiteEcho::Five);
      class_fractions();
    } else if (IBEDCONSOL > 0) {
      bed_from_layer_files();
      erosion_properties(w, SiteEcho::Seven);
      class_fractions();
    } else {
      // No layers are built from input here; the top layer still has to be a layer (the
      // zero start would index layer 0 in every step that follows).
      top_layers();
    }
    column_totals();
    bed_toxics();
    startup_adjustments(w);
  }
  solids_density();
  if (IDEBUG && !SEDZLJON) bed_diagnostics();
  bed_closing_step();
  warn_immobile_connections();
}

// Layers from the class masses (the card masses or SEDB.INP / SNDB.INP), or from given
// thicknesses and class fractions, all at the constant porosity C37PAR5.
void bed_from_masses() {
  const f32 e0 = C37PAR5 / (1.0f - C37PAR5);
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      PORBED1(l, k) = PORBED(l, k) = C37PAR5;
      HBED(l, k) = HBED1(l, k) = 0.0f;
      VRDBED1(l, k) = VRDBED(l, k) = e0;
    }
  for (i32 l = 2; l <= LA; ++l) KBT(l) = 1;

  if (BEDICOPT <= 1 || BEDINITOPT2 == 0) {
    // HBED gathers the solids thickness, then becomes the layer thickness.
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) BEDLAYTOT(l, k) = SNDBTOT(l, k) = 0.0f;
    if (cohesive_on())
      for (i32 ns = 1; ns <= NSED; ++ns)
        for (i32 k = 1; k <= KB; ++k)
          for (i32 l = 2; l <= LA; ++l) {
            HBED(l, k) += solids_volume_per_mass(ns) * SEDB(l, k, ns);
            BEDLAYTOT(l, k) += SEDB(l, k, ns);
          }
    if (sand_on())
      for (i32 nx = 1; nx <= NSND; ++nx)
        for (i32 k = 1; k <= KB; ++k)
          for (i32 l = 2; l <= LA; ++l) {
            HBED(l, k) += solids_volume_per_mass(NSED + nx) * SNDB(l, k, nx);
            SNDBTOT(l, k) += SNDB(l, k, nx);
          }
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) HBED(l, k) = (1.0f + VRDBED(l, k)) * HBED(l, k);
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l)
        if (HBED(l, k) > 0.0f) KBT(l) = k;
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        BDENBED(l, k) = bulk_density(PORBED(l, k), BEDLAYTOT(l, k) + SNDBTOT(l, k), HBED(l, k));
        HBED1(l, k) = HBED(l, k);
        BDENBED1(l, k) = BDENBED(l, k);
      }
    // The armour start-up frees the top slot, which the start-up adjustments refill with
    // an active layer; the freed layer's masses stay and are rescaled there.
    if (BEDICOPT <= 1 && ISNDAL == 2 && IALSTUP > 0 && KB > 1)
      for (i32 l = 2; l <= LA; ++l) {
        KBT(l) = std::max(KBT(l) - 1, 1);
        HBED(l, KBT(l) + 1) = 0.0f;
        HBED1(l, KBT(l) + 1) = 0.0f;
      }
    return;
  }
  if (BEDINITOPT2 != 1) return;

  // Thicknesses from BEDINITA; the class values are fractions of the layer's solids.
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) HBED(l, k) = HBED1(l, k) = BEDINITA(l, k);
  top_layers();
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) BDENBED(l, k) = 0.0f;
  if (cohesive_on())
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l) BDENBED(l, k) += 1000.0f * SEDCLASSP1(ns) * SEDB(l, k, ns);
  if (sand_on())
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l)
          BDENBED(l, k) += 1000.0f * SEDCLASSP1(NSED + nx) * SNDB(l, k, nx);
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      BDENBED(l, k) = 1000.0f * PORBED(l, k) + (1.0f - PORBED(l, k)) * BDENBED(l, k);
      BDENBED1(l, k) = BDENBED(l, k);
      // The dry mass of all classes [g/m2]; the class totals are formed again later.
      BEDLAYTOT(l, k) = 1000.0f * HBED(l, k) * (BDENBED(l, k) - 1000.0f * PORBED(l, k));
    }
  if (cohesive_on())
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          SEDB(l, k, ns) = SEDB(l, k, ns) * BEDLAYTOT(l, k);
          SEDB1(l, k, ns) = SEDB(l, k, ns);
        }
  if (sand_on())
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          SNDB(l, k, nx) = SNDB(l, k, nx) * BEDLAYTOT(l, k);
          SNDB1(l, k, nx) = SNDB(l, k, nx);
        }
}

// Layers of a consolidating bed from BEDLAY.INP (thickness), BEDBDN.INP (bulk density) and
// BEDDDN.INP (dry density, porosity or void ratio); classes given as fractions of the
// layer's dry solids become masses [g/m2].
void bed_from_layer_files() {
  check_bed_layer_files();
  if (BEDFILEOPT3 > 0) {
    const f32 f = BEDFILEOPT3 == 1   ? 0.001f
                  : BEDFILEOPT3 == 2 ? 0.01f
                  : BEDFILEOPT3 == 3 ? 1.0f
                                     : 0.0f;
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) BEDINITA(l, k) = f * BEDINITA(l, k);
  }
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) HBED(l, k) = HBED1(l, k) = BEDINITA(l, k);
  top_layers();

  if (BEDFILEOPT1 > 0) {
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        if (BEDFILEOPT1 == 2) BEDINITC(l, k) = 1000.0f * BEDINITC(l, k);  // g/cm3 to kg/m3
        BDENBED(l, k) = BDENBED1(l, k) = BEDINITC(l, k);
      }
  }
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      f32& b = BEDINITB(l, k);
      if (BEDFILEOPT2 <= 1) {
        if (BEDFILEOPT2 == 1) b = 1000.0f * b;  // dry density g/cm3 to kg/m3
        PORBED(l, k) = 0.001f * (BEDINITC(l, k) - b);
        VRDBED(l, k) = PORBED(l, k) / (1.0f - PORBED(l, k));
      } else if (BEDFILEOPT2 == 2) {
        PORBED(l, k) = b;
        VRDBED(l, k) = b / (1.0f - b);
      } else if (BEDFILEOPT2 == 3) {
        VRDBED(l, k) = b;
        PORBED(l, k) = b / (1.0f + b);
      }
      PORBED1(l, k) = PORBED(l, k);
      VRDBED1(l, k) = VRDBED(l, k);
    }
  // BEDINITB: the dry solids mass of each layer [kg/m2].
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l)
      BEDINITB(l, k) = (BDENBED(l, k) - 1000.0f * PORBED(l, k)) * HBED(l, k);
  if (cohesive_on())
    for (i32 ns = 1; ns <= NSED; ++ns) {
      if (SEDBEDI(ns) != 1) continue;
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l)
          SEDB(l, k, ns) = SEDB1(l, k, ns) = 1000.0f * SEDBINIT(l, k, ns) * BEDINITB(l, k);
    }
  if (sand_on())
    for (i32 nx = 1; nx <= NSND; ++nx) {
      if (SNDBEDI(nx) != 1) continue;
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l)
          SNDB(l, k, nx) = SNDB1(l, k, nx) = 1000.0f * SNDBINIT(l, k, nx) * BEDINITB(l, k);
    }
}

// The bed as the restart reader or the multi-class start-up left it: thicknesses, void
// ratios and masses stay; every derived field is formed from them. The previous level
// keeps the restart's values, its porosity and bulk density derived from them.
void bed_from_restart(BedInitWork& w) {
  if (!SEDZLJON) {
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        PORBED(l, k) = VRDBED(l, k) / (1.0f + VRDBED(l, k));
        PORBED1(l, k) = VRDBED1(l, k) / (1.0f + VRDBED1(l, k));
      }
    std::vector<f32> mass1(static_cast<size_t>(LCDIM + 1) * (KB + 1), 0.0f);
    auto m1 = [&](i32 l, i32 k) -> f32& { return mass1[static_cast<size_t>(k) * (LCDIM + 1) + l]; };
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) BEDLAYTOT(l, k) = SNDBTOT(l, k) = 0.0f;
    if (cohesive_on())
      for (i32 ns = 1; ns <= NSED; ++ns)
        for (i32 k = 1; k <= KB; ++k)
          for (i32 l = 2; l <= LA; ++l) {
            BEDLAYTOT(l, k) += SEDB(l, k, ns);
            m1(l, k) += SEDB1(l, k, ns);
          }
    // The previous level sums its cohesive classes first too, so both levels add alike.
    std::vector<f32> sand1(mass1.size(), 0.0f);
    auto s1 = [&](i32 l, i32 k) -> f32& { return sand1[static_cast<size_t>(k) * (LCDIM + 1) + l]; };
    if (sand_on())
      for (i32 nx = 1; nx <= NSND; ++nx)
        for (i32 k = 1; k <= KB; ++k)
          for (i32 l = 2; l <= LA; ++l) {
            SNDBTOT(l, k) += SNDB(l, k, nx);
            s1(l, k) += SNDB1(l, k, nx);
          }
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        BDENBED(l, k) = bulk_density(PORBED(l, k), BEDLAYTOT(l, k) + SNDBTOT(l, k), HBED(l, k));
        BDENBED1(l, k) = bulk_density(PORBED1(l, k), m1(l, k) + s1(l, k), HBED1(l, k));
      }
    if (RESTARTINMODE != 0) bulk_density_from_restart();
  }
  top_layers();
  if (cohesive_on() && !SEDZLJON) erosion_properties(w, SiteEcho::Five);
  class_fractions();
  column_totals();
}

// Cohesive erosion properties of every layer from the class-1 parameters: constant,
// from the bed-property functions, or from the site tables; mass erosion by its option.
void erosion_properties(BedInitWork& w, SiteEcho echo) {
  if (!cohesive_on()) return;
  const i32 ico = ICOHERO(1);
  const i32 mopt = SEDCLASSOPT(1);
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      if (ico == 0) {
        ERATESURF(l, k) = SEDCLSINI(1);
        TAUCRSURF(l, k) = SEDCLASSP3(1);
      }
      if (mopt == 0) {
        ERATEMASS(l, k) = 0.0f;
        TAUCRMASS(l, k) = 1.0e6f;
      }
    }
  if (ico >= 1 && ico <= 98)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 bd = BDENBED(l, k), e = VRDBED(l, k);
        TAUCRSURF(l, k) = CSEDTAUS(bd, SEDCLASSP3(1), SEDCLASSP6(1), e, e, ico, l);
        ERATESURF(l, k) = CSEDRESS(bd, SEDCLSINI(1), SEDCLASSP6(1), e, e, ico);
      }
  if (ico >= 99 && BEDINITOPT == 0) apply_site_map(w, echo);
  if (mopt >= 1)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 bd = BDENBED(l, k), e = VRDBED(l, k);
        TAUCRMASS(l, k) = CSEDTAUB(bd, SEDCLASSP3(1), SEDCLASSP6(1), e, e, mopt);
        ERATEMASS(l, k) = CSEDRESB(bd, SEDCLSINI(1), SEDCLASSP6(1), e, e, mopt);
      }
}

// Class volume fractions of the current and the previous-level masses and the solids
// thicknesses BEDINITA, BEDINITB [m] they are taken against. The multi-class bed's
// start-up leaves other values in BEDINITA and BEDINITB, so the class volumes are formed
// from the masses on every path.
void class_fractions() {
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) BEDINITA(l, k) = BEDINITB(l, k) = 0.0f;
  auto volumes = [](i32 c, auto mass, auto mass1) {
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        BEDVOLFRAC(l, k, c) = solids_volume_per_mass(c) * mass(l, k);
        BEDMASSFRAC(l, k, c) = solids_volume_per_mass(c) * mass1(l, k);
      }
  };
  if (cohesive_on())
    for (i32 ns = 1; ns <= NSED; ++ns)
      volumes(
          ns, [ns](i32 l, i32 k) { return SEDB(l, k, ns); },
          [ns](i32 l, i32 k) { return SEDB1(l, k, ns); });
  if (sand_on())
    for (i32 nx = 1; nx <= NSND; ++nx)
      volumes(
          NSED + nx, [nx](i32 l, i32 k) { return SNDB(l, k, nx); },
          [nx](i32 l, i32 k) { return SNDB1(l, k, nx); });
  const i32 c_first = cohesive_on() ? 1 : NSED + 1;
  const i32 c_last = sand_on() ? NSED + NSND : NSED;
  for (i32 c = c_first; c <= c_last; ++c)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        BEDINITA(l, k) += BEDVOLFRAC(l, k, c);
        BEDINITB(l, k) += BEDMASSFRAC(l, k, c);
      }
  for (i32 c = c_first; c <= c_last; ++c)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        if (BEDINITA(l, k) > 0.0f) {
          BEDVOLFRAC(l, k, c) = BEDVOLFRAC(l, k, c) / BEDINITA(l, k);
        } else {
          BEDVOLFRAC(l, k, c) = 0.0f;
          BEDINITA(l, k) = 0.0f;
        }
        if (BEDINITB(l, k) > 0.0f) {
          BEDMASSFRAC(l, k, c) = BEDMASSFRAC(l, k, c) / BEDINITB(l, k);
        } else {
          BEDMASSFRAC(l, k, c) = 0.0f;
          BEDINITB(l, k) = 0.0f;
        }
      }
}

// Bed thickness up to the top layer, bed base elevation and the class totals [g/m2].
void column_totals() {
  for (i32 l = 2; l <= LA; ++l) {
    HBEDT(l) = 0.0f;
    for (i32 k = 1; k <= KBT(l); ++k) HBEDT(l) += HBED(l, k);
    ZBEDB(l) = BELV(l) - HBEDT(l);
  }
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) BEDLAYTOT(l, k) = SNDBTOT(l, k) = 0.0f;
  if (cohesive_on())
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l) BEDLAYTOT(l, k) += SEDB(l, k, ns);
  if (sand_on())
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l) SNDBTOT(l, k) += SNDB(l, k, nx);
}

// Density of the solids [kg/m3]; layers above the top take the top layer's value.
void solids_density() {
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 kk = k <= KBT(l) ? k : KBT(l);
      BEDLAYC(l, k) = (BDENBED(l, kk) - 1000.0f * PORBED(l, kk)) / (1.0f - PORBED(l, kk));
    }
}

// Reference void ratios of the relaxation option and the initial copies of the layers
// that consolidation resets the bed-load boundary cells to.
void bed_closing_step() {
  for (i32 k = 1; k <= KB; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      BEDCONSAUX(l, k) = k <= KBT(l) ? VRDBED(l, k) : VRDBED(l, KBT(l));
      HBEDINIT(l, k) = HBED(l, k);
      PORBEDINIT(l, k) = PORBED(l, k);
      VRDBEDINIT(l, k) = VRDBED(l, k);
      BDENBEDINIT(l, k) = BDENBED(l, k);
    }
}

}  // namespace kova
