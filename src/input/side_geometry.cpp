// Side files that refine the grid and add exchanges, each behind its switch: cell-size
// multipliers (MODDXDY.INP), subgrid-channel links (MODCHAN.INP), groundwater exchange
// (GWATER.INP, GWSEEP.INP, GWMAP.INP), body forces per cell and layer (FBODY.INP),
// bed-load boundary cells (SEDBLBC.INP) and sediment roughness (SEDROUGH.INP). Every grid
// position they name must be a water cell. Read after the grid files.
#include <string>
#include <vector>

#include "input/card.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

std::string without_newline(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string record_of(i32 n, i32 m, std::string_view what) {
  return "RECORD " + std::to_string(n) + " OF " + std::to_string(m) + ": " + std::string(what);
}

void read_cell_size_factors() {
  SideFile f("MODDXDY.INP");
  f.skip(4);
  i32 nrec = 0;
  f.read_expecting("THE NUMBER OF RECORDS (1 INTEGER)", nrec);
  for (i32 n = 1; n <= nrec; ++n) {
    i32 i = 0, j = 0;
    f32 fx = 0, fy = 0;
    f.read_expecting(record_of(n, nrec, "I, J, FACTOR OF DX, FACTOR OF DY"), i, j, fx, fy);
    const i32 l = f.water_cell(n, i, j);
    DXCELL(l) = fx * DXCELL(l);
    DYCELL(l) = fy * DYCELL(l);
  }
  f.refuse_more(counted_records(nrec, "ITS RECORD COUNT"));
  f.close();
}

// A link that couples two cells (type 1 or 2) must name its host, differ from it and be longer
// than half the host cell, since the link depth weights the channel cell with the part of the
// length beyond that half and the conductance divides by the length; the weight of the new
// level of the link flow lies in 0..1.
void check_channel_links(const SideFile& f, bool lengths) {
  auto stop = [&f](i32 n, const std::string& what) {
    fatal_stop(f.name() + ": RECORD " + std::to_string(n) + " OF " + std::to_string(NCHANCON) +
               ": " + what);
  };
  if (NCHANCON > 0 && !(PUVPAR2 >= 0.0f && PUVPAR2 <= 1.0f))
    fatal_stop(f.name() + ": HEADER RECORD 2: THE WEIGHT OF THE NEW LEVEL PUVPAR2 =" +
               list_text(PUVPAR2) + " LIES OUTSIDE 0..1");
  for (i32 n = 1; n <= NCHANCON; ++n) {
    const i32 type = CHANTYPE(n);
    if (type != 1 && type != 2) continue;
    const i32 host = type == 1 ? CHANLCHAN(n) : CHANLHOST(n);
    const i32 hi = type == 1 ? CHAN_V2(n) : CHAN_V1(n), hj = type == 1 ? CHANJ2(n) : CHANJ3(n);
    const std::string pos = "I,J = " + std::to_string(hi) + " " + std::to_string(hj);
    if (host == 1)
      stop(n, "THE HOST OF A TYPE " + std::to_string(type) + " LINK IS GIVEN AS " + pos +
                  ", WHICH STANDS FOR NO CELL");
    if (host == CHANLCHAN2(n)) stop(n, "THE HOST CELL " + pos + " IS THE CHANNEL CELL ITSELF");
    if (!lengths) stop(n, "THE LINK HAS NO LENGTH: THIS LAYOUT GIVES NONE (CHANOPTION = 1)");
    const f32 half = 0.5f * (type == 1 ? DYCELL(host) : DXCELL(host));
    const f32 length = CHANWIDTH(n);
    if (length >= 0.0f && length <= half)
      stop(n, "THE LINK LENGTH" + list_text(length) + " IS NOT LONGER THAN HALF THE HOST CELL (" +
                  list_text(half).substr(1) + ")");
  }
}

// Links of layout 1 hold seven integers, those of layout 2 (channel options 2 and 3) also the
// length and start value. A partner given as (1, 1) stands for none: the dummy cell 1.
void read_channel_links() {
  NCHANCON = 0;
  if (CHANOPTION <= 0) return;
  SideFile f("MODCHAN.INP");
  f.skip(8);
  if (CHANOPTION >= 1 && CHANOPTION <= 3) {
    f.read_expecting("THE LINK COUNT AND TWO INTEGERS", NCHANCON, MODCHANV2, MODCHANV3);
    f.read_expecting("TWO INTEGERS AND A REAL", MODCHANV4, MODCHANV5, PUVPAR2);
    f.check_count("NCHANCON", NCHANCON, "NCHANDIM", CHANTYPE.size());
    const bool wide = CHANOPTION >= 2;
    for (i32 n = 1; n <= NCHANCON; ++n) {
      ListRead r = f.in().read();
      r >> CHANTYPE(n) >> CHAN_V3(n) >> CHANJ1(n) >> CHAN_V2(n) >> CHANJ2(n) >> CHAN_V1(n) >>
          CHANJ3(n);
      if (wide) r >> CHANWIDTH(n) >> CHANINIT(n);
      f.check(r, record_of(n, NCHANCON,
                           wide ? "7 INTEGERS, WIDTH, START VALUE" : "7 INTEGERS (TYPE, 3 I,J)"));
      CHANFLOWA(n) = CHANFLOWB(n) = CHANPARA(n) = CHANPARB(n) = 0;
    }
    f.refuse_more(counted_records(NCHANCON, "ITS LINK COUNT"));
  }
  f.close();
  for (i32 n = 1; n <= NCHANCON; ++n) {
    CHANLCHAN2(n) = f.water_cell(n, CHAN_V3(n), CHANJ1(n));
    CHANLCHAN(n) = (CHAN_V2(n) == 1 && CHANJ2(n) == 1) ? 1 : f.water_cell(n, CHAN_V2(n), CHANJ2(n));
    CHANLHOST(n) = (CHAN_V1(n) == 1 && CHANJ3(n) == 1) ? 1 : f.water_cell(n, CHAN_V1(n), CHANJ3(n));
  }
  check_channel_links(f, CHANOPTION >= 2);
}

void read_groundwater_exchange() {
  GWEXCHOPT = 0;
  if (GWOPTION != 1) return;
  SideFile f("GWATER.INP");
  f.skip(6);
  f.read_expecting("THE EXCHANGE SWITCH (1 INTEGER)", GWEXCHOPT);
  if (GWEXCHOPT >= 1) {
    f.read_expecting("LEVEL OFFSET, LIMIT FACTOR, RATE BOUND (3 REALS)", AINITPAR, PUVPAR6,
                     PUVPAR3);
  } else {
    AINITPAR = 0;
    PUVPAR6 = 1.0e-12f;
    PUVPAR3 = 0;
  }
  f.close();
}

// Body forces of the explicit momentum terms: in every layer (option 1) or in the surface
// layer only (option 2); larger options read the file and keep nothing.
void read_body_forces() {
  if (MOMOPT8 < 1) {
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 1; l <= LC; ++l) EXPINPB(l, k) = EXPINPA(l, k) = 0;
    return;
  }
  SideFile f("FBODY.INP");
  f.skip(7);
  f32 scale1 = 0, scale2 = 0;
  f.read_expecting("TWO SCALE FACTORS (2 REALS)", scale1, scale2);
  for (i32 n = 1; n <= LA - 1; ++n) {
    i32 i = 0, j = 0;
    f32 b1 = 0, b2 = 0;
    f.read_expecting(record_of(n, LA - 1, "I, J, 2 REALS"), i, j, b1, b2);
    const i32 l = f.water_cell(n, i, j);
    if (MOMOPT8 == 1) {
      for (i32 k = 1; k <= KC; ++k) {
        EXPINPB(l, k) = scale1 * b1;
        EXPINPA(l, k) = scale2 * b2;
      }
    } else if (MOMOPT8 == 2) {
      for (i32 k = 1; k <= KC - 1; ++k) EXPINPB(l, k) = EXPINPA(l, k) = 0;
      EXPINPB(l, KC) = scale1 * b1;
      EXPINPA(l, KC) = scale2 * b2;
    }
  }
  for (i32 k = 1; k <= KC; ++k) EXPINPB(1, k) = EXPINPA(1, k) = EXPINPB(LC, k) = EXPINPA(LC, k) = 0;
  f.refuse_more(counted_records(LA - 1, "THE WATER CELLS, ONE EACH (LA - 1)"));
  f.close();
}

// Seepage rates by class, at most 1000 classes.
std::vector<f32> read_seepage_classes() {
  SideFile f("gwseep.inp", SideFile::Need::Required, SideFile::Progress::None);
  for (int k = 0; k < 4; ++k) f.line80();
  i32 nclass = 0;
  f.read_expecting("THE NUMBER OF SEEPAGE CLASSES (1 INTEGER)", nclass);
  f.check_count("NSEEPCLASS", nclass, "ITS TABLE", 1000);
  std::vector<f32> rate(static_cast<std::size_t>(std::max(nclass, 0)) + 1, 0.0f);
  for (i32 n = 1; n <= nclass; ++n) {
    i32 number = 0;
    f.read_expecting(record_of(n, nclass, "CLASS NUMBER, SEEPAGE RATE"), number,
                     rate[static_cast<std::size_t>(n)]);
  }
  f.refuse_more(counted_records(nclass, "ITS CLASS COUNT"));
  f.close();
  return rate;
}

// The groundwater map: with seepage classes (option 3) a class and factor per cell, else
// the groundwater series of the cell and its factor.
void read_groundwater_map(const std::vector<f32>& seeprate) {
  SideFile f("GWMAP.INP");
  f.skip(10);
  const i32 nclass = static_cast<i32>(seeprate.size()) - 1;
  for (i32 n = 1; n <= LA - 1; ++n) {
    i32 i = 0, j = 0, m = 0;
    f32 factor = 0;
    f.read_expecting(record_of(n, LA - 1, "I, J, CLASS OR SERIES, FACTOR"), i, j, m, factor);
    const i32 l = f.water_cell(n, i, j);
    if (GWOPTION == 3) {
      if (m < 1 || m > nclass)
        fatal_stop(without_newline((ListOut() << "BAD SEEPAGE CLASS AT I,J=" << i << j).str()) +
                   "\n GWMAP.INP: RECORD " + std::to_string(n) + ": SEEPAGE CLASS " +
                   std::to_string(m) + " IS OUTSIDE 1 TO NSEEPCLASS = " + std::to_string(nclass));
      SEEPCLASS(l) = seeprate[static_cast<std::size_t>(m)] * factor;
    } else {
      // With groundwater series (option 2) the cell's series must be one the tables hold
      // (0: none); their count is known from the pre-scan of GWSER.INP.
      if (GWOPTION == 2 && (m < 0 || m > NGWATSER))
        fatal_stop("GWMAP.INP: RECORD " + std::to_string(n) + ": GROUNDWATER SERIES " +
                   std::to_string(m) + " IS NOT ONE OF THE NGWATSER = " + std::to_string(NGWATSER) +
                   " SERIES OF GWSER.INP\n" + f.in().detail());
      CELLINTQ(l) = m;
      GWCELL(l) = factor;
    }
  }
  f.refuse_more(counted_records(LA - 1, "THE WATER CELLS, ONE EACH (LA - 1)"));
  f.close();
}

void read_sediment_roughness() {
  SideFile f("SEDROUGH.INP");
  f.skip(2);
  // Three leading integers in every record, whatever else the file says.
  f.cell_records(1, "THE ROUGHNESS HEIGHT (1 REAL)", [&](i32 l, ListRead& r) {
    r >> SEDONE(l);
    if (r.ok() && SEDONE(l) <= 0)
      fatal_stop(" BAD SEDIMENT ROUGHNESS IN SEDROUGH.INP\n" + f.in().detail());
  });
  f.close();
}

}  // namespace

void read_bedload_boundaries() {
  SideFile f("SEDBLBC.INP");
  f.skip(12);
  f.read_expecting("THE NUMBER OF BED-LOAD BOUNDARY RECORDS (1 INTEGER)", BEDLDFLAG);
  f.check_count("BEDLDFLAG", BEDLDFLAG, "LCDIM", BEDLOADSW1.size());
  for (i32 n = 1; n <= BEDLDFLAG; ++n) {
    i32 i1 = 0, j1 = 0, i2 = 0, j2 = 0, code = 0;
    f.read_expecting(record_of(n, BEDLDFLAG, "I1, J1, I2, J2, DIRECTION CODE (5 INTEGERS)"), i1, j1,
                     i2, j2, code);
    BEDLOADSW1(n) = f.water_cell(n, i1, j1);
    BEDLOADFAC(n) = static_cast<f32>(code);
    BEDLOADSW2(n) = (i2 >= 1 && j2 >= 1) ? f.water_cell(n, i2, j2) : 0;
  }
  f.refuse_more(counted_records(BEDLDFLAG, "ITS RECORD COUNT"));
  f.close();
}

void read_cell_corrections() {
  if (MODDXDYSW > 0) read_cell_size_factors();
  read_channel_links();
  read_groundwater_exchange();
  read_body_forces();
  BEDLDFLAG = 0;
  if (IBEDLOAD > 0) read_bedload_boundaries();
  if (GWOPTION > 1) GWEXCHOPT = GWOPTION == 2 ? 2 : 0;
  std::vector<f32> seeprate(1, 0.0f);
  if (GWOPTION == 3) seeprate = read_seepage_classes();
  if (GWOPTION >= 2) read_groundwater_map(seeprate);
  if ((ISTRAN(GRP_SED) > 0 || ISTRAN(GRP_SND) > 0) && SEDROUGHOPT == 3) read_sediment_roughness();
}

}  // namespace kova
