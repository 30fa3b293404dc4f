// Restart snapshot of the running model: cell by cell the depths [m], flows [m3/s], layer
// velocities [m/s], turbulence, the constituent groups that card C6 column 10 switches on and
// the sediment bed, then the memory of the concentration open boundaries, the volume sources,
// the subgrid-channel flows and the groundwater terms; "RESTART.OUT" at the restart interval
// and at the end of a run, "CRASHST.OUT" before a fatal stop. The same call then writes the
// side files of the wave field, salinity, temperature, wet/dry state, relaxation sums and
// sediment bed. Every file is replaced whole, so a crash or a full disk never costs the last
// good snapshot.
#include <algorithm>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/grid.hpp"
#include "grid/restart_io.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using restart::Values;
using restart::write_boundary_memory;
using restart::write_flow_records;
using restart::write_layers;
using restart::write_reals;

// A class record of the layers 1 to KC (water) or 1 to KB (bed) of cell l and class n.
void write_class(ReplaceFile& f, const FArray<f32, 3>& a, i32 l, i32 n, i32 top,
                 std::vector<f32>& buf) {
  buf.clear();
  for (i32 k = 1; k <= top; ++k) buf.push_back(a(l, k, n));
  write_reals(f, buf.data(), top);
}

void write_bed_layers(ReplaceFile& f, const FArray<f32, 2>& a, i32 l, std::vector<f32>& buf) {
  buf.clear();
  for (i32 k = 1; k <= restart::bed_layers(); ++k) buf.push_back(a(l, k));
  write_reals(f, buf.data(), restart::bed_layers());
}

// The four records of each class of a sediment or toxic group: bed and water values of the
// current level, then of the previous level.
void write_classes(ReplaceFile& f, i32 l, i32 count, const FArray<f32, 3>& bed,
                   const FArray<f32, 3>& water, const FArray<f32, 3>& bed1,
                   const FArray<f32, 3>& water1, std::vector<f32>& buf) {
  for (i32 n = 1; n <= count; ++n) {
    write_class(f, bed, l, n, restart::bed_layers(), buf);
    write_class(f, water, l, n, KC, buf);
    write_class(f, bed1, l, n, restart::bed_layers(), buf);
    write_class(f, water1, l, n, KC, buf);
  }
}

void write_cell_block(ReplaceFile& f, i32 l, const Values& v, std::vector<f32>& buf) {
  write_flow_records(f, l, v, buf);
  buf.clear();
  if (IGRPRSTOUT(GRP_SAL) == 1) {
    write_layers(f, SAL, l, buf, &v);
    write_layers(f, SAL1, l, buf, &v);
  }
  if (IGRPRSTOUT(GRP_TEM) == 1) {
    write_layers(f, TEM, l, buf);
    write_layers(f, TEM1, l, buf);
  }
  if (IGRPRSTOUT(GRP_DYE) == 1) {
    write_layers(f, DYE, l, buf);
    write_layers(f, DYE1, l, buf);
  }
  if (IGRPRSTOUT(GRP_SFL) == 1) {
    buf.push_back(SFLAUX(l));
    write_layers(f, SFL, l, buf);
    buf.push_back(SFLAUX(l));
    write_layers(f, SFL1, l, buf);
  }
  if (IGRPRSTOUT(GRP_TOX) == 1) write_classes(f, l, NTOX, TOXB, TOX, TOXB1, TOX1, buf);
  if (IGRPRSTOUT(GRP_SED) == 1) write_classes(f, l, NSED, SEDB, SED, SEDB1, SED1, buf);
  if (IGRPRSTOUT(GRP_SND) == 1) write_classes(f, l, NSND, SNDB, SND, SNDB1, SND1, buf);
  if (IGRPRSTOUT(GRP_SED) == 1 || IGRPRSTOUT(GRP_SND) == 1)
    for (const FArray<f32, 2>* a : {&HBED, &HBED1, &VRDBED, &VRDBED1})
      write_bed_layers(f, *a, l, buf);
}

void write_snapshot(const std::string& path, const Values& v) {
  std::vector<f32> buf;
  std::vector<i32> ibuf;
  buf.reserve(std::max(KC, restart::bed_layers()) + 2);
  ibuf.reserve(KC + 1);
  ReplaceFile f(path);
  restart::write_header(f);
  for (i32 l = 2; l <= LA; ++l) write_cell_block(f, l, v, buf);

  for (i32 g = 1; g <= 4; ++g)
    if (IGRPRSTOUT(g) == 1) write_boundary_memory(f, g, buf, ibuf);
  if (IGRPRSTOUT(GRP_TOX) == 1)
    for (i32 nt = 1; nt <= NTOX; ++nt) write_boundary_memory(f, TOXCONIDX(nt), buf, ibuf);
  if (IGRPRSTOUT(GRP_SED) == 1)
    for (i32 ns = 1; ns <= NSED; ++ns) write_boundary_memory(f, SEDCONIDX(ns), buf, ibuf);
  if (IGRPRSTOUT(GRP_SND) == 1)
    for (i32 nx = 1; nx <= NSND; ++nx) write_boundary_memory(f, SNDCONIDX(nx), buf, ibuf);

  for (i32 l = 2; l <= LA; ++l) {
    buf.clear();
    buf.push_back(QSUMCELL(l));
    for (i32 k = 1; k <= KC; ++k) buf.push_back(QSUMLK(l, k));
    write_reals(f, buf.data(), KC + 1);
  }
  for (i32 n = 1; n <= NCHANCON; ++n) {
    Fmt r("(6I5,2X,E17.8,2X,E17.8)");
    r << CHAN_V3(n) << CHANJ1(n) << CHAN_V2(n) << CHANJ2(n) << CHAN_V1(n) << CHANJ3(n)
      << CHANFLOWB(n) << CHANFLOWA(n);
    f.write(r);
  }
  if (GWEXCHOPT > 0)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 g[2] = {PSURFAUX(l), PSURFAUX2(l)};
      write_reals(f, g, 2);
    }
  f.commit();
}

// ---- Side files.

// "(3I5,12F7.3,5(15X,12F7.3))": L, I, J and up to 72 values on the first line.
void write_layer_table(const char* name, const FArray<f32, 2>& a, const FArray<f32, 1>* last,
                       const Values& v, bool salinity) {
  ReplaceFile f(out_path(name));
  for (i32 l = 2; l <= LA; ++l) {
    Fmt r("(3I5,12F7.3,5(15X,12F7.3))");
    r << l << IL(l) << JL(l);
    for (i32 k = 1; k <= KC; ++k) r << (salinity ? v.salinity(a, l, k) : a(l, k));
    if (last != nullptr) r << (*last)(l);
    f.write(r);
  }
  f.commit();
}

void write_wave_field(const Values& v) {
  ReplaceFile f(out_path("WVQWCP.OUT"));
  for (i32 l = 2; l <= LA; ++l) {
    Fmt r("(2I5,2X,6E13.4)");
    r << IL(l) << JL(l) << WAVEPER(l) << WAVEHGT(l) << WAVEVARA(l) << WAVEVARC(l) << WAVEVARB(l)
      << v.turbulence(TURBQ2, QQMIN, l, 0);
    f.write(r);
  }
  f.commit();
}

void write_wet_dry() {
  ReplaceFile f(out_path("RSTWD.OUT"));
  for (i32 l = 2; l <= LA; ++l) {
    Fmt r("(6I10,4F7.3)");
    r << l << IL(l) << JL(l) << CELLDRYI(l) << DRYFLAG2(l) << CELLISTATE(l) << FACEU(l) << FACEV(l)
      << FACESW2(l) << FACESW3(l);
    f.write(r);
  }
  f.commit();
}

void write_relaxation_sums() {
  ReplaceFile f(out_path("DATAASM.OUT"));
  for (i32 k = 1; k <= CONCOPT66A; ++k)
    for (i32 j = 1; j <= NPERIODS; ++j) {
      Fmt r("(2I6,3E14.5)");
      r << k << j << CONSERTC(j, k) << CONSERTA(j, k) << CONSERTB(j, k);
      f.write(r);
    }
  f.commit();
}

// A cell line of the bed files: I, J and up to 18 values, further values on lines of 18
// after 10 blanks.
constexpr const char* kBedLine = "(2I5,18E13.5,:,/,(10X,18E13.5))";
constexpr const char* kBedMore = "(10X,18E13.5)";

// One bed file of a class table: the header, then per cell the first class after I and J and
// one line for each further class. top is KB (bed layers) or KC (water layers).
void write_class_file(const char* name, const char* header, const FArray<f32, 3>& a, i32 count,
                      i32 top) {
  ReplaceFile f(out_path(name));
  f.line(header);
  for (i32 l = 2; l <= LA; ++l) {
    Fmt r(kBedLine);
    r << IL(l) << JL(l);
    for (i32 k = 1; k <= top; ++k) r << a(l, k, 1);
    f.write(r);
    for (i32 n = 2; n <= count; ++n) {
      Fmt c(kBedMore);
      for (i32 k = 1; k <= top; ++k) c << a(l, k, n);
      f.write(c);
    }
  }
  f.commit();
}

void write_bed_layer_file(const char* name, const char* header, const FArray<f32, 2>& a) {
  ReplaceFile f(out_path(name));
  f.line(header);
  for (i32 l = 2; l <= LA; ++l) {
    Fmt r(kBedLine);
    r << IL(l) << JL(l);
    for (i32 k = 1; k <= restart::bed_layers(); ++k) r << a(l, k);
    f.write(r);
  }
  f.commit();
}

void write_bed_files(const Values& v) {
  write_class_file("BEDRST.SED", "   IL   JL    SEDBT(K=1,KB)", SEDB, NSED, restart::bed_layers());
  write_class_file("BEDRST.SND", "   IL   JL    SNDBT(K=1,KB)", SNDB, NSND, restart::bed_layers());
  write_bed_layer_file("BEDRST.VDR", "   IL   JL    VRDBED(K=1,KB)", VRDBED);
  write_bed_layer_file("BEDRST.POR", "   IL   JL    PORBED(K=1,KB)", PORBED);
  {
    ReplaceFile f(out_path("BEDRST.ZHB"));
    f.line("   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)");
    for (i32 l = 2; l <= LA; ++l) {
      Fmt r(kBedLine);
      r << IL(l) << JL(l) << ZBEDB(l) << HBEDT(l);
      for (i32 k = 1; k <= restart::bed_layers(); ++k) r << HBED(l, k);
      f.write(r);
    }
    f.commit();
  }
  write_bed_layer_file("BEDRST.BDN", "   IL   JL    BDENBED(K=1,KB)", BDENBED);
  {
    ReplaceFile f(out_path("BEDRST.ELV"));
    f.line("   IL   JL    ZBEDB        HBEDT        BELV        HWCOL        SELV");
    f32 zsum = 0.0f, tsum = 0.0f, bsum = 0.0f, hsum = 0.0f, count = 0.0f;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 h = v.depth(HP, l);
      Fmt r(kBedLine);
      r << IL(l) << JL(l) << ZBEDB(l) << HBEDT(l) << BELV(l) << h << h + BELV(l);
      f.write(r);
      zsum += ZBEDB(l);
      tsum += HBEDT(l);
      bsum += BELV(l);
      hsum += h;
      count += 1.0f;
    }
    // Means over the water cells; a grid without water cells has none to give.
    if (count > 0.0f) {
      Fmt r(kBedLine);
      r << 0 << 0 << zsum / count << tsum / count << bsum / count << hsum / count;
      f.write(r);
    }
    f.commit();
  }
  write_class_file("WATRST.SED", "   IL   JL    SEDT(K=1,KC)", SED, NSED, KC);
  write_class_file("WATRST.SND", "   IL   JL    SNDT(K=1,KC)", SND, NSND, KC);
  {
    ReplaceFile f(out_path("BEDRST.BDL"));
    f.line("   IL   JL    QSBDLDX      QSBDLDY");
    for (i32 l = 2; l <= LA; ++l) {
      Fmt r(kBedLine);
      r << IL(l) << JL(l) << SNDBLFLUXY(l, 1) << SNDBLFLUXX(l, 1);
      f.write(r);
      for (i32 nx = 2; nx <= NSND; ++nx) {
        Fmt c(kBedMore);
        c << SNDBLFLUXY(l, nx) << SNDBLFLUXX(l, nx);
        f.write(c);
      }
    }
    f.commit();
  }
  {
    ReplaceFile f(out_path("BEDRST.TOX"));
    for (i32 nt = 1; nt <= NTOX; ++nt) {
      f.write(Fmt("('   IL   JL    TOXB(K=1,KB,NT)  NT = ',I5)") << nt);
      for (i32 l = 2; l <= LA; ++l) {
        Fmt r(kBedLine);
        r << IL(l) << JL(l);
        for (i32 k = 1; k <= restart::bed_layers(); ++k) r << TOXB(l, k, nt);
        f.write(r);
      }
    }
    f.commit();
  }
}

void write_side_files(const Values& v) {
  if (ISWAVE > 0) write_wave_field(v);
  if (IGRPRSTOUT(GRP_SAL) > 0 && ISTRAN(GRP_SAL) > 0)
    write_layer_table("SALT.RST", SAL, nullptr, v, true);
  if (IGRPRSTOUT(GRP_TEM) > 0 && ISTRAN(GRP_TEM) > 0)
    write_layer_table("TEMP.RST", TEM, &BEDTEMP, v, false);
  if (WETDRY == 99) write_wet_dry();
  if (CONCOPT66A > 0) write_relaxation_sums();
  if (ISTRAN(GRP_SED) > 0 || (ISTRAN(GRP_SND) > 0 && SEDTOXDIAG == 1 && N == NSTEPTOTAL))
    write_bed_files(v);
}

}  // namespace

void RESTOUT(const i32& kind) {
  const bool crash = kind == 1;
  if (!crash)
    console_text((ListOut() << "Restart Snapshot @ Timeday: " << static_cast<f32>(TIMEDAY)).str());
  // The still end-of-run state belongs to the regular snapshot only: a crash snapshot keeps
  // the state the run stopped in.
  const Values v{RESTARTOUTMODE == -11 && !crash};
  write_snapshot(out_path(crash ? "CRASHST.OUT" : "RESTART.OUT"), v);
  write_side_files(v);
}

}  // namespace kova
