// A small model state for the snapshot writers: a row of ni x nj water cells (3 cells, LA = 4,
// by default) in a fresh project folder with #output, sized for the sediment, toxic, bed,
// water-quality and diagenesis classes asked for, every snapshot switch at rest, and a fill of
// every field the writers read with values that tell cell, layer and class apart.
#pragma once

#include <algorithm>
#include <string>

#include "../hydro/hydro_test.hpp"
#include "output/output.hpp"
#include "snapshot_decoder.hpp"
#include "state/state.hpp"

namespace kova::testing {

// Zero class counts are allowed: make() still sizes the class arrays for one class, so a test can
// leave these at 0 and the fill stays within bounds.
struct SnapSetup {
  int ni = 3, nj = 1;
  int kc = 2;
  int kb = 2;
  int nsed = 0, nsnd = 0, ntox = 0;
  // Sizes the water-quality arrays for the whole basin; when off they keep a cell dimension of 1,
  // and fill() takes that as its sign to leave them alone.
  bool wq = false;
};

// 100 L + K + class / 10: a value that names its cell, layer and class.
inline f32 tag(i32 l, i32 k, i32 c = 0) {
  // Cell 2, layer 1, class 3 gives 201.3. From class 10 on the tenths carry into the layer digit:
  // tag(2, 1, 10) is 202.0, the same as tag(2, 2), so only values of one layer stay distinct
  // there.
  return 100.0f * static_cast<f32>(l) + static_cast<f32>(k) + 0.1f * static_cast<f32>(c);
}

// The state lives in globals, so a derived test calls make() first and then changes what its case
// needs; a switch or field set before make() is overwritten.
class SnapshotTest : public HydroTest {
 protected:
  // Dimensions come ahead of make_basin, and fill() goes last because its loops run over LC, LA,
  // KC and those dimensions.
  void make(const SnapSetup& s) {
    NTOX = s.ntox;
    NSED = s.nsed;
    NSND = s.nsnd;
    // At least one class, because fill() writes class 1 of each kind even when the active count is
    // 0.
    NTOXDIM = std::max(1, s.ntox);
    NSEDDIM = std::max(1, s.nsed);
    NSNDDIM = std::max(1, s.nsnd);
    // Room for the solids and toxic classes together: nsed = 2, nsnd = 0, ntox = 1 gives 2 + 1 + 1
    // = 4.
    NSTDIM = std::max(3, NSEDDIM + NSNDDIM + NTOXDIM);
    KB = s.kb;
    // One bed layer more than KB; fill() gives it values as well.
    KBDIM = s.kb + 1;
    LCDIMWQ = s.wq ? s.ni * s.nj + 3 : 1;
    // The fill uses subscripts 0 to 23, that is 24 values per cell and layer.
    NWQCONSTDIM = 23;
    WQC2V8DIM = 3;
    BasinSetup b;
    b.ni = s.ni;
    b.nj = s.nj;
    b.kc = s.kc;
    b.dt = 60.0f;
    make_basin(b);
    set_switches();
    fill();
  }

  // Kept apart from make() so that a test building its own basin can call it alone, after
  // make_basin.
  static void set_switches() {
    ISTRAN.fill(0);
    QV_WC_FLAG = 1;
    QV_BED_FLAG = 0;
    QV_WC_NPER = 1;
    QVARRAYOPT = 0;
    SEDZLJON = false;
    ZLJDIMA = 7;
    ZLJDIMB = 9;
    ZLJPAR168 = 1000.0;
    ISWAVE = 0;
    SEDROUGHOPT = 0;
    HEATPAR80 = 0.0f;
    IBEDLOAD = 0;
    QQMIN = 1e-8f;
    QQCONST23 = 4.0f;
    QQCONST13 = 2.0f;
    NWQCONST = 0;
    MACALGIDX = 0;
    IWQACT.fill(0);
    IWQBEN = 0;
    ISSDBIN = 0;
    IRPEM = 0;
    RPEMPAR4 = 0;
    RPEMPARF0 = 1;
    BEDSNAPCNT = SDSNAPCNT = RPEMSNAPCNT = 0;
    SURFPLTOPT = 0;
    SURFPLTFIRST = 1;
    VELPLTOPT = 1;
    VELPLTV4 = 0;
    VELPLTHFIRST = 1;
    NSTEPSPERIOD = 1440;
    DYNSTEP_FLAG = 0;
    // The same step as the one make() hands to the basin; change the two together.
    DT = 60.0f;
    DTDYN = 60.0f;
    TIMEUNITSEC = 1.0f;
    STARTTIME = 0.0f;
    N = 0;
    TIME_SECONDS = 0.0;
  }

  // Runs over cells 1 to LC, beyond the water cells 2 to LA, so that a value taken from an edge
  // cell can be recognised too.
  static void fill() {
    for (i32 l = 1; l <= LC; ++l) {
      // Water cells alternate between one and two bed layers (cell 2 has 1, cell 3 has 2); edge
      // cells have none.
      KBT(l) = l <= LA && l >= 2 ? 1 + (l % 2) : 0;
      TURBQ2(l, 0) = 0.04f * static_cast<f32>(l);
      TURBQ(l, 0) = 0.2f * static_cast<f32>(l);
      BEDSTRESS1(l) = tag(l, 1);
      BEDSTRESS2(l) = tag(l, 2);
      BEDSTRESS3(l) = tag(l, 3);
      WAVEPER(l) = tag(l, 4);
      HDMTACC3(l) = 0.001f * static_cast<f32>(l);
      HDMTACC1(l) = 0.002f * static_cast<f32>(l);
      WVCELLC(l) = tag(l, 5);
      WVCELLB(l) = tag(l, 6);
      WAVEQTY1(l) = tag(l, 7);
      WVCELLA(l) = 0.01f * static_cast<f32>(l);
      WAVEHGT(l) = 0.3f * static_cast<f32>(l);
      BEDTEMP(l) = tag(l, 8);
      BELV(l) = -1.0f - 0.1f * static_cast<f32>(l);
      HP(l) = 2.0f + 0.25f * static_cast<f32>(l);
      HBEDT(l) = 0.5f * static_cast<f32>(l);
      XCELL(l) = 1000.0f + static_cast<f32>(l);
      YCELL(l) = 2000.0f + static_cast<f32>(l);
      ZLJTAU(std::min(l, LC)) = 10.0 * l;
      for (i32 k = 1; k <= KC; ++k) {
        // Scalars share a tag and differ in the hundredths: in cell 2, layer 1, SAL is 201.00, TEM
        // 201.01 and TOX of class 1 201.14.
        SAL(l, k) = tag(l, k);
        TEM(l, k) = tag(l, k) + 0.01f;
        DYE(l, k) = tag(l, k) + 0.02f;
        SFL(l, k) = tag(l, k) + 0.03f;
        // For the fields from here to WAVERADB the last argument of tag() numbers a field, not a
        // class.
        WVLAYER(l, k) = tag(l, k, 1);
        WVSXY(l, k) = tag(l, k, 2);
        WVSXX(l, k) = tag(l, k, 3);
        WVSYY(l, k) = tag(l, k, 4);
        UVEL(l, k) = tag(l, k, 1) / 1000.0f;
        VVEL(l, k) = tag(l, k, 2) / 1000.0f;
        WVEL(l, k) = tag(l, k, 3) / 1000.0f;
        AHCELL(l, k) = tag(l, k, 1);
        AV(l, k) = tag(l, k, 2);
        HDMFLKA(l, k) = tag(l, k, 3);
        HDMFLKB(l, k) = tag(l, k, 4);
        HDMFLKC(l, k) = tag(l, k, 5);
        HDMFLKD(l, k) = tag(l, k, 6);
        WAVERADA(l, k) = tag(l, k, 7);
        WAVERADB(l, k) = tag(l, k, 8);
        for (i32 n = 1; n <= NTOXDIM; ++n) TOX(l, k, n) = tag(l, k, n) + 0.04f;
        for (i32 n = 1; n <= NSEDDIM; ++n) SED(l, k, n) = tag(l, k, n) + 0.05f;
        for (i32 n = 1; n <= NSNDDIM; ++n) SND(l, k, n) = tag(l, k, n) + 0.06f;
      }
      // At k = 0 this repeats the value set above, since tag(0, 0) is 0; each higher interface
      // adds its k.
      for (i32 k = 0; k <= KC; ++k) TURBQ2(l, k) = 0.04f * static_cast<f32>(l) + tag(0, k);
      for (i32 k = 1; k <= KBDIM; ++k) {
        // The divisors bring the tags down to small numbers: cell 2, layer 1 gets an HBED of 0.201
        // and a PORBED of 0.0201.
        HBED(l, k) = tag(l, k) / 1000.0f;
        BDENBED(l, k) = tag(l, k) + 2000.0f;
        PORBED(l, k) = tag(l, k) / 10000.0f;
        for (i32 n = 1; n <= NSEDDIM; ++n) SEDB(l, k, n) = tag(l, k, n) + 0.07f;
        for (i32 n = 1; n <= NSNDDIM; ++n) SNDB(l, k, n) = tag(l, k, n) + 0.08f;
        for (i32 n = 1; n <= NTOXDIM; ++n) TOXB(l, k, n) = tag(l, k, n) + 0.09f;
        for (i32 n = 1; n <= NSTDIM; ++n) BEDVOLFRAC(l, k, n) = tag(l, k, n) / 100000.0f;
      }
      for (i32 n = 1; n <= NSNDDIM; ++n) {
        SNDOUTA(l, n) = tag(l, 0, n) + 0.1f;
        SNDOUTB(l, n) = tag(l, 0, n) + 0.2f;
        QSBDLDX(l, n) = tag(l, 0, n);
        QSBDLDY(l, n) = tag(l, 1, n);
      }
    }
    for (i32 m = 1; m <= NSTDIM; ++m) SEDCLASPC(m) = 0.0001f * static_cast<f32>(m);
    for (i32 l = 1; l < LC; ++l) {
      ZLJCELLA(l) = 10.0 * l + 1;
      ZLJCELLC(l) = 10.0 * l + 2;
      for (i32 n = 1; n <= NSEDDIM; ++n) {
        ZLJBLFLUX(1, l, n) = tag(l, 1, n);
        // A negative constant, so that reading this slot in place of the first cannot pass for a
        // tag.
        ZLJBLFLUX(2, l, n) = -1.0;
        ZLJCLSA(l, n) = tag(l, 2, n);
        ZLJCLSB(l, n) = tag(l, 3, n);
        // Subscripts run class, layer, cell here, the reverse of SEDB(l, k, n).
        for (i32 k = 1; k <= KB; ++k) ZLJFRAC(n, k, l) = tag(l, k, n) / 1000.0;
      }
      for (i32 k = 1; k <= KB; ++k) {
        ZLJBEDB(k, l) = k % 2;
        ZLJBEDA(k, l) = tag(l, k, 5);
        ZLJBEDDEN(k, l) = tag(l, k, 6);
      }
    }
    // With a cell dimension of 1 the loops below would run past the end of these arrays.
    if (LCDIMWQ > 1) {
      for (i32 l = 1; l <= LC; ++l) {
        for (i32 k = 1; k <= KC; ++k)
          for (i32 j = 0; j <= NWQCONSTDIM; ++j) WQCONC(l, k, j) = tag(l, k, j);
        for (i32 g = 1; g <= 3; ++g) {
          GPON(l, g) = tag(l, 1, g);
          GPOP(l, g) = tag(l, 2, g);
          GPOC(l, g) = tag(l, 3, g);
          SMGFLUX1(l, g) = tag(l, 4, g);
          SMGFLUX2(l, g) = tag(l, 5, g);
          SMGFLUX3(l, g) = tag(l, 6, g);
        }
        // The position in this list decides the value: the first field gets 200.1 in cell 2, the
        // last 202.5. The loop bound 25 must follow the length of the list.
        FArray<f32, 1>* one[] = {&G1NH4,    &G2NH4,    &G2NO3,    &G2PO4,    &G2H2S,
                                 &G2SI,     &GPSI,     &GBST,     &GT,       &SMDIAG1,
                                 &SMDIAG2,  &SMDIAG3,  &SMDIAG4,  &SMDIAG5,  &SMDIAG6,
                                 &BENFLUX1, &BENFLUX2, &BENFLUX3, &BENFLUX4, &BENFLUX5,
                                 &BENFLUX6, &RPEMSV1,  &RPEMSV2,  &RPEMSV3,  &RPEMSV4};
        for (int a = 0; a < 25; ++a) (*one[a])(l) = tag(l, 0, a + 1);
      }
    }
  }

  // The path is relative, so it is read from the current project folder.
  static Bytes out(const std::string& name) { return file_bytes("#output/" + name); }
};

}  // namespace kova::testing
