// QVXPOUT: the binary snapshot files of the pre- and post-processing program, raw
// little-endian streams of i32 and f32 items: the water column QV_WC.OUT, the bed layers
// QV_BED.OUT, the multi-class bed model QV_SEDZLJ.OUT, water quality QV_WQ.OUT, diagenesis
// QV_SD.OUT, RPEM QV_RPEM.OUT and the momentum and turbulence arrays QV_ARRAYS.OUT. Called at
// start-up (mode 1), at the snapshot times and at the run end (0) and before a solver stop (-1).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// What the writer knows of this run's files: the headers are written once a run, on its first
// call whatever the mode, so no file of the run lacks its header or holds an earlier run.
struct Run {
  bool created = false;  // the files of the creation step exist in this run
  bool arrays = false;   // QV_ARRAYS.OUT exists in this run
  ByteBuffer buffer;     // one snapshot of one file, built here and written at once
};
state::RunWork<Run> kept{"QVXPOUT"};

// One snapshot of one file is built here and written at once; the capacity is kept.
ByteBuffer& buffer() {
  ByteBuffer& b = kept->buffer;
  b.clear();
  return b;
}

// A value of a bed layer of the top layer KBT(L): without a bed (KBT(L) = 0, the bed not set
// up) there is no top layer, and its values are 0.
template <class A>
f32 top_layer(const A& a, i32 l, i32 kt) {
  return kt >= 1 ? a(l, kt) : 0.0f;
}
template <class A>
f32 top_layer(const A& a, i32 l, i32 kt, i32 n) {
  return kt >= 1 ? a(l, kt, n) : 0.0f;
}

// Switches, counts and class diameters: the QV_WC.OUT header after its format number.
void put_switches_and_counts(ByteBuffer& b) {
  for (int k = 1; k <= 7; ++k) b.put(ISTRAN(k));
  b.put(NSED);
  b.put(NSND);
  b.put(KB);
  b.put(KC);
  b.put(NTOX);
  for (i32 m = 1; m <= NSED + NSND; ++m) b.put(SEDCLASPC(m));
}

bool bed_file_on() {
  return QV_BED_FLAG >= 1 && KB >= 2 && (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1);
}

// RPEM cells of a snapshot: those with RPEMCELL set, or every cell without an RPEM
// initial-condition file.
bool rpem_cell(i32 l) { return RPEMPAR4 == 0 || RPEMCELL(l); }

// Creation of the files whose conditions hold, each with its header records; the counters
// start so that the bed, diagenesis and RPEM files are due at this call.
void create_files() {
  ByteBuffer& b = buffer();
  b.put(i32{108});
  put_switches_and_counts(b);
  write_output_file("QV_WC.OUT", FileMode::Create, b);

  if (SEDZLJON) {
    ByteBuffer& z = buffer();
    z.put(i32{100});
    z.put(ZLJDIMA);
    z.put(ZLJDIMB);
    write_output_file("QV_SEDZLJ.OUT", FileMode::Create, z);
  }

  if (bed_file_on()) {
    ByteBuffer& d = buffer();
    d.put(i32{107});
    put_switches_and_counts(d);
    write_output_file("QV_BED.OUT", FileMode::Create, d);
    BEDSNAPCNT = QV_BED_FLAG - 1;
  }

  if (ISTRAN(GRP_WQ) >= 1) {
    NWQOUT = std::min(NWQCONST + (MACALGIDX >= 1 ? 1 : 0), IWQOUT.ubound());
    IWQOUT.fill(0);
    for (i32 j = 1; j <= NWQOUT; ++j) IWQOUT(j) = j <= IWQACT.ubound() ? IWQACT(j) : 0;
    if (MACALGIDX >= 1 && NWQOUT >= 1) IWQOUT(NWQOUT) = 1;
    ByteBuffer& q = buffer();
    q.put(i32{101});
    q.put(NWQOUT);
    for (i32 j = 1; j <= NWQOUT; ++j) q.put(IWQOUT(j));
    write_output_file("QV_WQ.OUT", FileMode::Create, q);

    if (ISSDBIN < 0) {
      ByteBuffer& s = buffer();
      s.put(i32{100});
      s.put(LA - 1);
      write_output_file("QV_SD.OUT", FileMode::Create, s);
      SDSNAPCNT = -1;
    }

    if (IRPEM >= 1) {
      // The count is that of the cells every snapshot writes, so the file can be read; a
      // cell listed twice in the RPEM input is still one cell.
      i32 cells = 0;
      for (i32 l = 2; l <= LA; ++l) cells += rpem_cell(l) ? 1 : 0;
      ByteBuffer& r = buffer();
      r.put(i32{100});
      r.put(cells);
      write_output_file("QV_RPEM.OUT", FileMode::Create, r);
    }
  }
  kept->created = true;
}

// Bed shear of the cell: the turbulence intensity at the bed without sediment, else the bed
// model's or the sediment step's bed stress.
void put_bed_shear(ByteBuffer& b, i32 l) {
  if (ISTRAN(GRP_SED) < 1 && ISTRAN(GRP_SND) < 1) {
    b.put(std::max(TURBQ2(l, 0), QQMIN) / QQCONST23);
  } else if (SEDZLJON) {
    // Bed-model stress in dyne/cm2 to the post-processor's units.
    b.put(static_cast<f32>(ZLJTAU(l) * static_cast<f64>(0.1f) / ZLJPAR168 / 1000.0));
  } else if (SEDROUGHOPT < 1) {
    b.put(BEDSTRESS3(l));
  } else {
    b.put(BEDSTRESS2(l));
    if (SEDROUGHOPT == 1) b.put(BEDSTRESS1(l));
  }
}

void put_profile(ByteBuffer& b, const FArray<f32, 2>& a, i32 l) {
  for (i32 k = 1; k <= KC; ++k) b.put(a(l, k));
}

void put_wc_cell(ByteBuffer& b, i32 l) {
  const i32 kt = KBT(l);
  put_bed_shear(b, l);
  if (ISWAVE >= 1) {
    b.put(WAVEPER(l));
    // Magnitude of the cell-centre bottom-stress vector from the weighted face values.
    const f32 x = BCWGTE(l) * HDMTACC3(l + 1) + BCWGTW(l) * HDMTACC3(l);
    const f32 y = BCWGTN(l) * HDMTACC1(LJPLUS(l)) + BCWGTS(l) * HDMTACC1(l);
    b.put(0.5f * std::sqrt(x * x + y * y));
  }
  if (ISWAVE >= 3) {
    b.put(WVCELLC(l));
    b.put(WVCELLB(l));
    b.put(WAVEQTY1(l));
  }
  if (ISWAVE == 4) {
    b.put(WVLAYER(l, KC));
    b.put(WVSXY(l, KC));
    b.put(WVSXX(l, KC));
    b.put(WVSYY(l, KC));
  }
  if (ISTRAN(GRP_SAL) == 1) put_profile(b, SAL, l);
  if (ISTRAN(GRP_TEM) == 1) {
    put_profile(b, TEM, l);
    if (HEATPAR80 > 0.0f) b.put(BEDTEMP(l));
  }
  if (ISTRAN(GRP_DYE) == 1) put_profile(b, DYE, l);
  if (ISTRAN(GRP_SFL) == 1) put_profile(b, SFL, l);
  if (ISTRAN(GRP_TOX) == 1) {
    for (i32 nt = 1; nt <= NTOX; ++nt) b.put(top_layer(TOXB, l, kt, nt));
    for (i32 nt = 1; nt <= NTOX; ++nt)
      for (i32 k = 1; k <= KC; ++k) b.put(TOX(l, k, nt));
  }
  if (ISTRAN(GRP_SED) == 1 || ISTRAN(GRP_SND) >= 1) {
    b.put(BELV(l));
    b.put(top_layer(HBED, l, kt));
    b.put(top_layer(BDENBED, l, kt));
    b.put(top_layer(PORBED, l, kt));
  }
  if (ISTRAN(GRP_SED) == 1) {
    for (i32 ns = 1; ns <= NSED; ++ns) {
      b.put(top_layer(SEDB, l, kt, ns));
      b.put(top_layer(BEDVOLFRAC, l, kt, ns));
    }
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KC; ++k) b.put(SED(l, k, ns));
  }
  if (ISTRAN(GRP_SND) == 1) {
    for (i32 nx = 1; nx <= NSND; ++nx) {
      b.put(top_layer(SNDB, l, kt, nx));
      b.put(top_layer(BEDVOLFRAC, l, kt, NSED + nx));
    }
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KC; ++k) b.put(SND(l, k, nx));
    if (IBEDLOAD >= 1)
      for (i32 nx = 1; nx <= NSND; ++nx) {
        b.put(SNDOUTA(l, nx));
        b.put(SNDOUTB(l, nx));
      }
  }
}

void write_wc(f32 t) {
  ByteBuffer& b = buffer();
  b.put(t);
  b.put(LA - 1);
  if (ISTRAN(GRP_SED) == 1 || ISTRAN(GRP_SND) >= 1)
    for (i32 l = 2; l <= LA; ++l) b.put(KBT(l));
  for (i32 l = 2; l <= LA; ++l) put_wc_cell(b, l);
  // The dye profiles keep the message of their own write check.
  const bool dye = ISTRAN(GRP_DYE) == 1 && LA >= 2 && KC >= 1;
  write_output_file("QV_WC.OUT", FileMode::Append, b, dye ? " Error writing SNAPSHOT file" : "");
}

void write_sedzlj(f32 t) {
  ByteBuffer& b = buffer();
  b.put(t);
  b.put(LA - 1);
  for (i32 l = 2; l <= LA; ++l) {
    b.put(static_cast<f32>(ZLJTAU(l)));
    b.put(static_cast<f32>(ZLJCELLA(l)));
    b.put(static_cast<f32>(ZLJCELLC(l)));
    for (i32 ns = 1; ns <= NSEDDIM; ++ns) {
      b.put(static_cast<f32>(ZLJBLFLUX(1, l, ns)));
      b.put(static_cast<f32>(ZLJCLSB(l, ns)));
      b.put(static_cast<f32>(ZLJCLSA(l, ns)));
      for (i32 k = 1; k <= KB; ++k) b.put(static_cast<f32>(ZLJFRAC(ns, k, l)));
    }
    for (i32 k = 1; k <= KB; ++k) {
      b.put(ZLJBEDB(k, l));
      b.put(static_cast<f32>(ZLJBEDA(k, l)));
      b.put(static_cast<f32>(ZLJBEDDEN(k, l)));
    }
  }
  write_output_file("QV_SEDZLJ.OUT", FileMode::Append, b);
}

void write_bed(f32 t) {
  ByteBuffer& b = buffer();
  b.put(t);
  b.put(LA - 1);
  for (i32 l = 2; l <= LA; ++l) b.put(KBT(l));
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KB; ++k) {
      b.put(HBED(l, k));
      b.put(BDENBED(l, k));
      b.put(PORBED(l, k));
      if (ISTRAN(GRP_SED) >= 1)
        for (i32 ns = 1; ns <= NSED; ++ns) b.put(SEDB(l, k, ns));
      if (ISTRAN(GRP_SND) >= 1)
        for (i32 nx = 1; nx <= NSND; ++nx) b.put(SNDB(l, k, nx));
      if (ISTRAN(GRP_TOX) >= 1)
        for (i32 nt = 1; nt <= NTOX; ++nt) b.put(TOXB(l, k, nt));
    }
  write_output_file("QV_BED.OUT", FileMode::Append, b);
}

// One array of QV_ARRAYS.OUT: descriptor [kind, code], 8-character label, values. Kind 1 runs
// the layers 1..KC, kind 2 the interfaces 0..KC, cells innermost; kind 0 one value a cell.
template <class F>
void put_array(ByteBuffer& b, i32 kind, i32 code, const char* label, F value) {
  b.put(kind);
  b.put(code);
  b.text(label, 8);
  if (kind == 0) {
    for (i32 l = 2; l <= LA; ++l) b.put(value(l, 0));
    return;
  }
  for (i32 k = kind == 2 ? 0 : 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) b.put(value(l, k));
}

void write_arrays() {
  // A run's first write creates the file, so an earlier run's file is never appended to.
  const i32 nper = std::max(1, QV_WC_NPER);
  const bool create = !kept->arrays || (2 * NSTEPSPERIOD) / nper >= N;
  ByteBuffer& b = buffer();
  if (create) {
    b.put(i32{100});
    b.put(i32{8});
    put_array(b, 1, 0, "FXWAVE", [](i32 l, i32 k) { return WAVERADB(l, k); });
    put_array(b, 1, 0, "FYWAVE", [](i32 l, i32 k) { return WAVERADA(l, k); });
  }
  put_array(b, 1, 1, "AH", [](i32 l, i32 k) { return AHCELL(l, k); });
  put_array(b, 1, 1, "AV", [](i32 l, i32 k) { return AV(l, k) * HP(l); });
  put_array(b, 2, 1, "QQ", [](i32 l, i32 k) { return TURBQ2(l, k); });
  put_array(b, 1, 1, "FMDUX", [](i32 l, i32 k) { return HDMFLKD(l, k); });
  put_array(b, 1, 1, "FMDUY", [](i32 l, i32 k) { return HDMFLKC(l, k); });
  put_array(b, 1, 1, "FMDVY", [](i32 l, i32 k) { return HDMFLKA(l, k); });
  put_array(b, 1, 1, "FMDVX", [](i32 l, i32 k) { return HDMFLKB(l, k); });
  put_array(b, 0, 1, "QQWV2", [](i32 l, i32) { return WAVEHGT(l); });
  write_output_file("QV_ARRAYS.OUT", create ? FileMode::Create : FileMode::Append, b);
  kept->arrays = true;
}

void write_wq(f32 t) {
  ByteBuffer& b = buffer();
  b.put(t);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 j = 1; j <= NWQOUT; ++j)
        if (IWQOUT(j) >= 1) b.put(WQCONC(l, k, j));
  write_output_file("QV_WQ.OUT", FileMode::Append, b);
}

// A reactivity class of the diagenesis arrays; the diagenesis model has three.
f32 g_class(const FArray<f32, 2>& a, i32 l, i32 g) { return g <= a.ubound(2) ? a(l, g) : 0.0f; }

void put_three(ByteBuffer& b, const FArray<f32, 2>& a, i32 l) {
  for (i32 g = 1; g <= 3; ++g) b.put(g_class(a, l, g));
}

void write_sd(f32 t) {
  ByteBuffer& b = buffer();
  b.put(t);
  for (i32 l = 2; l <= LA; ++l) {
    put_three(b, GPON, l);
    put_three(b, GPOP, l);
    put_three(b, GPOC, l);
    put_three(b, SMGFLUX2, l);
    put_three(b, SMGFLUX1, l);
    put_three(b, SMGFLUX3, l);
    for (f32 v :
         {G1NH4(l),   G2NH4(l),    SMDIAG5(l),  G2NO3(l),    SMDIAG4(l),  G2PO4(l),    SMDIAG6(l),
          G2H2S(l),   SMDIAG3(l),  G2SI(l),     GPSI(l),     GBST(l),     GT(l),       SMDIAG2(l),
          SMDIAG1(l), BENFLUX2(l), BENFLUX3(l), BENFLUX4(l), BENFLUX1(l), BENFLUX5(l), BENFLUX6(l)})
      b.put(v);
  }
  write_output_file("QV_SD.OUT", FileMode::Append, b);
}

void write_rpem(f32 t) {
  ByteBuffer& b = buffer();
  b.put(t);
  for (i32 l = 2; l <= LA; ++l)
    if (rpem_cell(l)) {
      b.put(RPEMSV1(l));
      b.put(RPEMSV2(l));
      b.put(RPEMSV3(l));
      b.put(RPEMSV4(l));
    }
  write_output_file("QV_RPEM.OUT", FileMode::Append, b);
}

}  // namespace

void QVXPOUT(i32 mode) {
  set_snapshot_step();
  if (mode == 1 || !kept->created) create_files();
  if (mode == -1) {
    BEDSNAPCNT = 32000;
    SDSNAPCNT = 32000;
  }
  const f32 t = snapshot_day(mode == 1);

  if (QV_WC_FLAG >= 1) write_wc(t);
  if (SEDZLJON) write_sedzlj(t);
  if (QV_BED_FLAG >= 1) {
    BEDSNAPCNT += 1;
    if ((ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1) && KB >= 2 && BEDSNAPCNT >= QV_BED_FLAG) {
      write_bed(t);
      BEDSNAPCNT = 0;
    }
  }
  if (QVARRAYOPT == 2 && mode <= 0) write_arrays();
  if (ISTRAN(GRP_WQ) < 1) return;
  write_wq(t);
  if (IWQBEN >= 1 && ISSDBIN < 0) {
    SDSNAPCNT += 1;
    if (SDSNAPCNT >= std::abs(ISSDBIN) || mode == 1) {
      write_sd(t);
      SDSNAPCNT = 0;
    }
  }
  if (IRPEM >= 1) {
    RPEMSNAPCNT += 1;
    if (RPEMSNAPCNT >= RPEMPARF0 || mode == 1) {
      write_rpem(t);
      RPEMSNAPCNT = 0;
    }
  }
}

}  // namespace kova
