// The snapshot writer QVXPOUT: headers, the records of every snapshot file read back by the
// layout decoder and compared with the state, the cadence of the bed, diagenesis and RPEM
// files, the model-array file's life cycle, the time stamps, and its stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

using QvxpoutTest = SnapshotTest;

// Compares bit patterns, not values, so -0.0 against 0.0 fails and a NaN passes only against the
// same NaN bits. Callers must therefore build the expected values with the writer's own order of
// float operations.
void expect_values(const std::vector<float>& got, const std::vector<float>& want,
                   const char* what) {
  // A fatal assertion in a helper leaves only the helper. The calling test goes on, but the item
  // loop below never indexes past the shorter vector.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
        << what << " item " << i << ": " << got[i] << " against " << want[i];
}

std::vector<float> profile(const FArray<f32, 2>& a, i32 l) {
  std::vector<float> v;
  for (i32 k = 1; k <= KC; ++k) v.push_back(a(l, k));
  return v;
}

// Class outermost, k innermost: with KC = 2 and n = 2 the order of (k, c) is (1,1), (2,1), (1,2),
// (2,2).
std::vector<float> profiles(const FArray<f32, 3>& a, i32 l, i32 n) {
  std::vector<float> v;
  for (i32 c = 1; c <= n; ++c)
    for (i32 k = 1; k <= KC; ++k) v.push_back(a(l, k, c));
  return v;
}

TEST_F(QvxpoutTest, HeaderWithTwoCohesiveAndOneSandClassIs64Bytes) {
  make({.nsed = 2, .nsnd = 1});
  ISTRAN(1) = 1;
  ISTRAN(6) = 1;
  ISTRAN(7) = 1;
  QV_WC_FLAG = 0;  // the header alone: no snapshot is written
  QVXPOUT(1);
  const Bytes b = out("QV_WC.OUT");
  // 52 fixed bytes and a four-byte diameter for each of the 2 + 1 classes: 52 + 12 = 64.
  ASSERT_EQ(b.size(), 64u);
  // The format number 108 is 0x6C, stored as a four-byte integer with its low byte first.
  EXPECT_EQ(b[0], 0x6C);
  EXPECT_EQ(b[1], 0x00);
  EXPECT_EQ(b[2], 0x00);
  EXPECT_EQ(b[3], 0x00);
  const WcFile f = decode_wc(b, {});
  EXPECT_TRUE(f.exact);
  EXPECT_EQ(f.h.format, 108);
  EXPECT_EQ(f.h.istran[6], 1);
  EXPECT_EQ(f.h.nsed, 2);
  EXPECT_EQ(f.h.nsnd, 1);
  EXPECT_EQ(f.h.kb, 2);
  EXPECT_EQ(f.h.kc, 2);
  // The diameters run over the cohesive classes first and then the sand, so the single sand class
  // is number NSED + 1 = 3.
  expect_values(f.h.diameters, {SEDCLASPC(1), SEDCLASPC(2), SEDCLASPC(3)}, "diameters");
  EXPECT_TRUE(f.snaps.empty());
}

struct WcCase {
  const char* name;
  // Element 0 is a placeholder that lets the index equal the ISTRAN number, and trailing elements
  // left out are zero: {0, 0, 1} switches on number 2 alone.
  int istran[8];  // 1..7
  int iswave, sedroughopt;
  bool sedzlj;
  float heatpar80;
  int ibedload;
  int ntox, nsed, nsnd;
};

// Bytes of one cell by the layout's own sum.
long cell_bytes(const WcCase& c) {
  // Any switch value of 1 or more counts here, while the class blocks further down need exactly 1.
  // A cohesive switch of 2 thus changes the shear value but adds no cohesive data.
  const bool sed = c.istran[6] >= 1 || c.istran[7] >= 1;
  long n = 4;
  if (sed && !c.sedzlj && c.sedroughopt == 1) n += 4;
  // The wave options add up: option 4 takes all three blocks, 8 + 12 + 16 = 36 bytes, and option 2
  // writes the same 8 bytes as option 1.
  if (c.iswave >= 1) n += 8;
  if (c.iswave >= 3) n += 12;
  if (c.iswave == 4) n += 16;
  for (int k = 1; k <= 4; ++k)
    if (c.istran[k] == 1) n += 4 * KC;
  if (c.istran[2] == 1 && c.heatpar80 > 0) n += 4;
  if (c.istran[5] == 1) n += 4L * c.ntox * (1 + KC);
  // The two tests differ on purpose of the layout: sand at 2 still brings the four top-layer
  // values, cohesive at 2 does not. The bed list condition in the test below must stay the same as
  // this one.
  if (c.istran[6] == 1 || c.istran[7] >= 1) n += 16;
  if (c.istran[6] == 1) n += 4L * c.nsed * (2 + KC);
  // Per class two bed values and KC water values, then two bed load values if that is on. The case
  // "sand with bed load" with KC = 2 gives 4 shear + 12 toxics + 16 top layer + 32 sand + 16 bed
  // load = 80 bytes.
  if (c.istran[7] == 1) n += 4L * c.nsnd * (2 + KC) + (c.ibedload >= 1 ? 8L * c.nsnd : 0);
  return n;
}

// The file size is checked against cell_bytes before anything is decoded, so a wrong layout shows
// up as a length and not only as shifted values. After that each decoded cell is compared with the
// state arrays, block by block.
TEST_F(QvxpoutTest, WaterColumnCellsMatchTheirLayoutAndTheStateForEachSwitchSet) {
  const WcCase cases[] = {
      {"salinity only", {0, 1}, 0, 0, false, 0, 0, 0, 0, 0},
      {"waves 1", {0, 1}, 1, 0, false, 0, 0, 0, 0, 0},
      {"waves 2", {0, 1}, 2, 0, false, 0, 0, 0, 0, 0},
      {"waves 3", {0, 0, 1}, 3, 0, false, 0, 0, 0, 0, 0},
      {"waves 4", {0, 1, 1, 1, 1}, 4, 0, false, 0, 0, 0, 0, 0},
      {"bed temperature", {0, 0, 1}, 0, 0, false, 5.0f, 0, 0, 0, 0},
      {"bed temperature off", {0, 0, 1}, 0, 0, false, -5.0f, 0, 0, 0, 0},
      {"toxics without classes", {0, 1, 0, 0, 0, 1}, 0, 0, false, 0, 0, 0, 0, 0},
      {"toxics", {0, 0, 0, 0, 0, 1}, 0, 0, false, 0, 0, 2, 0, 0},
      {"cohesive, roughness 0", {0, 1, 0, 0, 0, 0, 1}, 0, 0, false, 0, 0, 0, 2, 0},
      {"cohesive, roughness 1", {0, 0, 0, 0, 0, 0, 1}, 0, 1, false, 0, 0, 0, 1, 0},
      {"cohesive, roughness 2", {0, 0, 0, 0, 0, 0, 1}, 2, 2, false, 0, 0, 0, 1, 0},
      {"cohesive 2: shear only", {0, 1, 0, 0, 0, 0, 2}, 0, 1, false, 0, 0, 0, 1, 0},
      {"sand 2: bed list, no sand", {0, 1, 0, 0, 0, 0, 0, 2}, 0, 0, false, 0, 0, 0, 0, 1},
      {"sand with bed load", {0, 0, 0, 0, 0, 1, 0, 1}, 0, 0, false, 0, 1, 1, 0, 2},
      {"sand without bed load", {0, 0, 0, 0, 0, 0, 1, 1}, 0, 0, false, 0, 0, 0, 1, 2},
      {"SEDZLJ", {0, 1, 0, 0, 0, 0, 1, 0}, 0, 1, true, 0, 0, 0, 2, 0},
  };
  for (const WcCase& c : cases) {
    SCOPED_TRACE(c.name);
    make({.kb = 3, .nsed = c.nsed, .nsnd = c.nsnd, .ntox = c.ntox});
    // All seven switches are assigned in every case, so none is carried over from the case before.
    for (int k = 1; k <= 7; ++k) ISTRAN(k) = c.istran[k];
    ISWAVE = c.iswave;
    SEDROUGHOPT = c.sedroughopt;
    SEDZLJON = c.sedzlj;
    HEATPAR80 = c.heatpar80;
    IBEDLOAD = c.ibedload;
    // The start-up call writes the header and a first snapshot, the second call appends another.
    // The comparison uses the appended one, which also proves that the decoder got past the first.
    QVXPOUT(1);
    N = 360;
    QVXPOUT(0);

    const Bytes b = out("QV_WC.OUT");
    const long header = 52 + 4L * (c.nsed + c.nsnd);
    const bool bed_list = c.istran[6] == 1 || c.istran[7] >= 1;
    // The list of top layer numbers stands once per snapshot, ahead of the cells, at four bytes a
    // cell; it is not part of cell_bytes.
    const long snap = 8 + (bed_list ? 4L * (LA - 1) : 0) + (LA - 1) * cell_bytes(c);
    EXPECT_EQ(static_cast<long>(b.size()), header + 2 * snap);

    // These settings change the length of a cell, so the decoder is given them along with the
    // bytes.
    const WcFile f = decode_wc(b, {c.iswave, c.sedroughopt, c.sedzlj, c.heatpar80 > 0, c.ibedload});
    ASSERT_TRUE(f.exact);
    ASSERT_EQ(f.snaps.size(), 2u);
    const WcSnapshot& s = f.snaps[1];
    EXPECT_EQ(s.cells, LA - 1);
    for (i32 l = 2; l <= LA; ++l) {
      SCOPED_TRACE(l);
      // Cells are numbered from 2 to LA in the state and from 0 in the decoded vector, hence the
      // shift by 2.
      const WcCell& got = s.cell[l - 2];
      const i32 kt = KBT(l);
      if (bed_list) {
        EXPECT_EQ(s.kbt[l - 2], kt);
      }
      // The order of the choices matters: without sediment the value comes from the floored
      // TURBQ2, then SEDZLJ overrides the roughness option, and only then does the option choose.
      // The SEDZLJ value is worked out in double, with the float 0.1 widened, and narrowed once at
      // the end; another order could change the last bits.
      std::vector<float> shear;
      if (c.istran[6] < 1 && c.istran[7] < 1)
        shear = {std::max(TURBQ2(l, 0), QQMIN) / QQCONST23};
      else if (c.sedzlj)
        shear = {static_cast<float>(ZLJTAU(l) * static_cast<double>(0.1f) / ZLJPAR168 / 1000.0)};
      else if (c.sedroughopt < 1)
        shear = {BEDSTRESS3(l)};
      else if (c.sedroughopt == 1)
        shear = {BEDSTRESS2(l), BEDSTRESS1(l)};
      else
        shear = {BEDSTRESS2(l)};
      expect_values(got.shear, shear, "bed shear");
      std::vector<float> wave;
      if (c.iswave >= 1) {
        // One component weighs the values at l and l + 1. The other takes its neighbour through
        // LJPLUS, because that cell has no fixed index distance from l.
        const float x = BCWGTE(l) * HDMTACC3(l + 1) + BCWGTW(l) * HDMTACC3(l);
        const float y = BCWGTN(l) * HDMTACC1(LJPLUS(l)) + BCWGTS(l) * HDMTACC1(l);
        wave = {WAVEPER(l), 0.5f * std::sqrt(x * x + y * y)};
      }
      if (c.iswave >= 3) wave.insert(wave.end(), {WVCELLC(l), WVCELLB(l), WAVEQTY1(l)});
      if (c.iswave == 4)
        wave.insert(wave.end(), {WVLAYER(l, KC), WVSXY(l, KC), WVSXX(l, KC), WVSYY(l, KC)});
      expect_values(got.wave, wave, "waves");
      if (c.istran[1] == 1) expect_values(got.sal, profile(SAL, l), "salinity");
      if (c.istran[2] == 1) {
        expect_values(got.tem, profile(TEM, l), "temperature");
        // The empty vector is an expectation too: with HEATPAR80 at zero or below the field must
        // be absent, not written as zero.
        expect_values(got.bedtemp,
                      c.heatpar80 > 0 ? std::vector<float>{BEDTEMP(l)} : std::vector<float>{},
                      "bed temperature");
      }
      if (c.istran[3] == 1) expect_values(got.dye, profile(DYE, l), "dye");
      if (c.istran[4] == 1) expect_values(got.sfl, profile(SFL, l), "larvae");
      if (c.istran[5] == 1) {
        std::vector<float> toxb;
        // With no top layer, kt = 0, the expected value is zero and TOXB is not read at layer 0.
        for (i32 n = 1; n <= NTOX; ++n) toxb.push_back(kt >= 1 ? TOXB(l, kt, n) : 0.0f);
        expect_values(got.toxb, toxb, "bed toxics");
        expect_values(got.tox, profiles(TOX, l, NTOX), "toxics");
      }
      if (bed_list)
        expect_values(got.bed, {BELV(l), HBED(l, kt), BDENBED(l, kt), PORBED(l, kt)}, "top layer");
      if (c.istran[6] == 1) {
        std::vector<float> pairs;
        // The two bed values are interleaved class by class: SEDB and fraction of class 1, then
        // SEDB and fraction of class 2. The water values follow only after all the pairs.
        for (i32 n = 1; n <= NSED; ++n)
          pairs.insert(pairs.end(), {SEDB(l, kt, n), BEDVOLFRAC(l, kt, n)});
        expect_values(got.sedpairs, pairs, "cohesive bed");
        expect_values(got.sed, profiles(SED, l, NSED), "cohesive");
      }
      if (c.istran[7] == 1) {
        std::vector<float> pairs, load;
        for (i32 n = 1; n <= NSND; ++n) {
          // Both sediment groups share BEDVOLFRAC, cohesive classes first. With NSED = 1 the two
          // sand classes lie at 2 and 3.
          pairs.insert(pairs.end(), {SNDB(l, kt, n), BEDVOLFRAC(l, kt, NSED + n)});
          load.insert(load.end(), {SNDOUTA(l, n), SNDOUTB(l, n)});
        }
        expect_values(got.sndpairs, pairs, "sand bed");
        expect_values(got.snd, profiles(SND, l, NSND), "sand");
        expect_values(got.bedload, c.ibedload >= 1 ? load : std::vector<float>{}, "bed load");
      }
    }
  }
}

TEST_F(QvxpoutTest, WithoutABedTheTopLayerValuesAreZero) {
  // Toxics without sediment: no bed was set up, so there is no top layer to read.
  make({.ntox = 1});
  ISTRAN(5) = 1;
  for (i32 l = 1; l <= LC; ++l) KBT(l) = 0;
  QVXPOUT(1);
  const WcFile f = decode_wc(out("QV_WC.OUT"), {});
  ASSERT_TRUE(f.exact);
  ASSERT_EQ(f.snaps.size(), 1u);
  for (const WcCell& c : f.snaps[0].cell) expect_values(c.toxb, {0.0f}, "bed toxics");
}

TEST_F(QvxpoutTest, BedSnapshotsAtStartUpThenEveryThirdCallAndOnTheFatalCall) {
  make({.kb = 3, .nsed = 1, .nsnd = 1, .ntox = 1});
  ISTRAN(5) = ISTRAN(6) = ISTRAN(7) = 1;
  QV_WC_FLAG = 0;
  QV_BED_FLAG = 3;
  QVXPOUT(1);
  // Reading the file back after every call also requires that the writer leaves complete snapshots
  // on disk between calls.
  std::vector<int> written_after;  // snapshots in the file after each call
  for (int call = 1; call <= 10; ++call) {
    N = call;
    QVXPOUT(0);
    written_after.push_back(static_cast<int>(decode_bed(out("QV_BED.OUT")).snaps.size()));
  }
  // The start-up call counts as the first of three: calls 2, 5 and 8 complete a group of three and
  // add a snapshot.
  EXPECT_EQ(written_after, (std::vector<int>{1, 1, 2, 2, 2, 3, 3, 3, 4, 4}));
  N = 11;
  QVXPOUT(-1);
  const BedFile f = decode_bed(out("QV_BED.OUT"));
  ASSERT_TRUE(f.exact);
  ASSERT_EQ(f.snaps.size(), 5u);
  EXPECT_EQ(f.h.format, 107);
  // Each layer holds three properties in 12 bytes and one value each for the cohesive, sand and
  // toxic class, 24 bytes in all. The header adds two diameters to its 52 bytes.
  const long per_snapshot = 8 + 4 * (LA - 1) + (LA - 1) * KB * (12 + 4 + 4 + 4);
  EXPECT_EQ(static_cast<long>(out("QV_BED.OUT").size()), 52 + 8 + 5 * per_snapshot);
  const BedSnapshot& s = f.snaps.back();
  for (i32 l = 2; l <= LA; ++l) {
    EXPECT_EQ(s.kbt[l - 2], KBT(l));
    // All KB layers are stored, also those above the cell's top layer, which keeps the cell size
    // fixed. Layers run innermost: with KB = 3, cell 3 and layer 2 lie at 1 * 3 + 1 = 4.
    for (i32 k = 1; k <= KB; ++k)
      expect_values(
          s.layer[(l - 2) * KB + (k - 1)],
          {HBED(l, k), BDENBED(l, k), PORBED(l, k), SEDB(l, k, 1), SNDB(l, k, 1), TOXB(l, k, 1)},
          "bed layer");
  }
  // The water-column file keeps its header alone.
  EXPECT_EQ(out("QV_WC.OUT").size(), 60u);
}

TEST_F(QvxpoutTest, OneBedLayerOrNoSedimentWritesNoBedFile) {
  make({.kb = 1, .nsed = 1});
  ISTRAN(6) = 1;
  // A cadence of one makes every call due, so the missing file is owed to the single layer and not
  // to the count.
  QV_BED_FLAG = 1;
  QVXPOUT(1);
  QVXPOUT(0);
  EXPECT_FALSE(fs::exists("#output/QV_BED.OUT"));
  EXPECT_EQ(BEDSNAPCNT, 2);  // the calls are still counted
}

TEST_F(QvxpoutTest, SedzljCellIs72BytesWithOneClassAndThreeBedLayers) {
  make({.kb = 3, .nsed = 1});
  ISTRAN(6) = 1;
  SEDZLJON = true;
  QVXPOUT(1);
  QVXPOUT(0);
  const Bytes b = out("QV_SEDZLJ.OUT");
  // The header is three integers. A cell has 3 single values, 6 for its class (three plus a
  // fraction per layer) and 3 values for each of 3 layers: 3 + 6 + 9 = 18 items, or 72 bytes.
  EXPECT_EQ(b.size(), 12u + 2 * (8 + 72 * (LA - 1)));
  const ZljFile f = decode_sedzlj(b, 1, 3);
  ASSERT_TRUE(f.exact);
  EXPECT_EQ(f.format, 100);
  EXPECT_EQ(f.dima, 7);
  EXPECT_EQ(f.dimb, 9);
  ASSERT_EQ(f.snaps.size(), 2u);
  for (i32 l = 2; l <= LA; ++l) {
    const ZljCell& c = f.snaps[1][l - 2];
    EXPECT_EQ(c.tau, static_cast<float>(ZLJTAU(l)));
    EXPECT_EQ(c.a, static_cast<float>(ZLJCELLA(l)));
    EXPECT_EQ(c.c, static_cast<float>(ZLJCELLC(l)));
    // The index order differs between these arrays: ZLJFRAC takes class, layer, cell, while
    // ZLJCLSA and ZLJCLSB take cell, class. Swapped indices would still compile.
    std::vector<float> cls = {static_cast<float>(ZLJBLFLUX(1, l, 1)),
                              static_cast<float>(ZLJCLSB(l, 1)), static_cast<float>(ZLJCLSA(l, 1))};
    for (i32 k = 1; k <= 3; ++k) cls.push_back(static_cast<float>(ZLJFRAC(1, k, l)));
    expect_values(c.cls[0], cls, "class");
    for (i32 k = 1; k <= 3; ++k) {
      EXPECT_EQ(c.layer_flag[k - 1], ZLJBEDB(k, l));
      EXPECT_EQ(c.layer_mass[k - 1], static_cast<float>(ZLJBEDA(k, l)));
      EXPECT_EQ(c.layer_density[k - 1], static_cast<float>(ZLJBEDDEN(k, l)));
    }
  }
}

TEST_F(QvxpoutTest, WaterQualityWritesTheSwitchedSlotsInSlotOrder) {
  make({.wq = true});
  ISTRAN(8) = 1;
  NWQCONST = 21;
  // The slot named here lies one past NWQCONST and is expected in the file without an IWQACT entry
  // set by this test. The header therefore has 22 flags after the format and the count, 24
  // integers in all.
  MACALGIDX = 22;
  IWQACT(1) = 1;
  IWQACT(5) = 1;
  QVXPOUT(1);
  QVXPOUT(0);
  const Bytes b = out("QV_WQ.OUT");
  const std::vector<int> h = wq_header(b);
  ASSERT_EQ(h.size(), 24u);
  EXPECT_EQ(h[0], 101);
  EXPECT_EQ(h[1], 22);
  for (int j = 1; j <= 22; ++j) EXPECT_EQ(h[1 + j], j == 1 || j == 5 || j == 22 ? 1 : 0) << j;
  const TimedFile f = decode_timed(b, h, 3L * KC * (LA - 1));
  ASSERT_TRUE(f.exact);
  ASSERT_EQ(f.v.size(), 2u);
  std::vector<float> want;
  // Cells are outermost and slots innermost, so each k of a cell carries its three values side by
  // side.
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 j : {1, 5, 22}) want.push_back(WQCONC(l, k, j));
  expect_values(f.v[1], want, "slots");
}

// Six arrays of three values and 21 single ones make the 39 values per cell that the test passes
// to the decoder. The order is that of the file and does not follow the numbers in the names.
std::vector<float> sd_cell(i32 l) {
  std::vector<float> v;
  for (const FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC, &SMGFLUX2, &SMGFLUX1, &SMGFLUX3})
    for (i32 g = 1; g <= 3; ++g) v.push_back((*a)(l, g));
  for (float x :
       {G1NH4(l),   G2NH4(l),    SMDIAG5(l),  G2NO3(l),    SMDIAG4(l),  G2PO4(l),    SMDIAG6(l),
        G2H2S(l),   SMDIAG3(l),  G2SI(l),     GPSI(l),     GBST(l),     GT(l),       SMDIAG2(l),
        SMDIAG1(l), BENFLUX2(l), BENFLUX3(l), BENFLUX4(l), BENFLUX1(l), BENFLUX5(l), BENFLUX6(l)})
    v.push_back(x);
  return v;
}

TEST_F(QvxpoutTest, DiagenesisSnapshotsAtStartUpThenEverySecondCall) {
  for (int iwqben : {1, 0}) {
    SCOPED_TRACE(iwqben);
    make({.wq = true});
    ISTRAN(8) = 1;
    QV_WC_FLAG = 0;
    // The size of this negative value is the period. Unlike the bed cadence, the start-up call is
    // not counted: the next snapshots fall on calls 2 and 4, where the bed rule with a period of
    // two would give 1, 3 and 5.
    ISSDBIN = -2;
    IWQBEN = iwqben;
    QVXPOUT(1);
    for (int call = 1; call <= 5; ++call) QVXPOUT(0);
    const Bytes b = out("QV_SD.OUT");
    // The two zeros only give the length of the header; the integers actually read come back in
    // f.header and are checked below.
    const TimedFile f = decode_timed(b, {0, 0}, 39L * (LA - 1));
    ASSERT_TRUE(f.exact);
    EXPECT_EQ(f.header, (std::vector<int>{100, LA - 1}));
    // Start-up, then calls 2 and 4; without the benthic model the header alone.
    ASSERT_EQ(f.v.size(), iwqben == 1 ? 3u : 0u);
    if (iwqben == 1) {
      std::vector<float> want;
      for (i32 l = 2; l <= LA; ++l) {
        const std::vector<float> c = sd_cell(l);
        want.insert(want.end(), c.begin(), c.end());
      }
      expect_values(f.v[2], want, "diagenesis");
    }
  }
}

TEST_F(QvxpoutTest, RpemCountsTheCellsEverySnapshotWrites) {
  struct Case {
    int par4;
    std::vector<i32> cells;
    std::size_t written;
  };
  // RPEMPAR4 = 0 writes every cell from 2 to LA, three here; the other values write only the cells
  // flagged in RPEMCELL. The count in the header follows the cells written, not the grid.
  for (const Case& c : {Case{0, {}, 3}, Case{1, {3}, 1}, Case{2, {2, 4}, 2}}) {
    SCOPED_TRACE(c.par4);
    make({.wq = true});
    ISTRAN(8) = 1;
    QV_WC_FLAG = 0;
    IRPEM = 1;
    RPEMPAR4 = c.par4;
    RPEMPARF0 = 3;
    for (i32 l : c.cells) RPEMCELL(l) = true;
    QVXPOUT(1);
    for (int call = 1; call <= 7; ++call) QVXPOUT(0);
    QVXPOUT(-1);  // leaves the RPEM cadence alone
    const TimedFile f = decode_timed(out("QV_RPEM.OUT"), {0, 0}, 4L * static_cast<long>(c.written));
    ASSERT_TRUE(f.exact);
    EXPECT_EQ(f.header, (std::vector<int>{100, static_cast<int>(c.written)}));
    ASSERT_EQ(f.v.size(), 3u);  // start-up, calls 3 and 6
    std::vector<float> want;
    for (i32 l = 2; l <= LA; ++l)
      if (c.par4 == 0 || RPEMCELL(l))
        want.insert(want.end(), {RPEMSV1(l), RPEMSV2(l), RPEMSV3(l), RPEMSV4(l)});
    expect_values(f.v[2], want, "RPEM");
  }
}

TEST_F(QvxpoutTest, ModelArraysAreCreatedByTheRunsFirstWriteThenAppended) {
  make({});
  QVARRAYOPT = 2;
  QV_WC_NPER = 4;  // created afresh while N <= 2 NSTEPSPERIOD / 4 = 720
  {
    std::ofstream stale("#output/QV_ARRAYS.OUT", std::ios::binary);
    stale << "an earlier run's file";
  }
  N = 0;
  QVXPOUT(1);  // no array record at start-up
  // 21 is the length of the stale text, so the start-up call has left the old file untouched.
  EXPECT_EQ(file_bytes("#output/QV_ARRAYS.OUT").size(), 21u);
  N = 1000;  // beyond 720: the Part would append to the stale file
  QVXPOUT(0);
  N = 1360;
  QVXPOUT(0);
  const Bytes b = out("QV_ARRAYS.OUT");
  const ArraysFile f = decode_arrays(b, LA - 1, KC);
  ASSERT_TRUE(f.exact);
  // Each record has 16 bytes ahead of its values. Kind 1 holds k = 1..KC, kind 2 also k = 0, and
  // kind 0 one value per cell. With 3 cells and KC = 2 that is 40, 52 and 28 bytes.
  const long kind1 = 16 + 4L * KC * (LA - 1), kind2 = 16 + 4L * (KC + 1) * (LA - 1),
             kind0 = 16 + 4L * (LA - 1);
  const long snapshot = 6 * kind1 + kind2 + kind0;
  // FXWAVE and FYWAVE stand once behind the 8-byte file header, then come eight records per
  // snapshot: 8 + 2 * 40 + 2 * 320 = 728 bytes.
  EXPECT_EQ(static_cast<long>(b.size()), 8 + 2 * kind1 + 2 * snapshot);
  const char* labels[] = {"FXWAVE  ", "FYWAVE  ", "AH      ", "AV      ", "QQ      ", "FMDUX   ",
                          "FMDUY   ", "FMDVY   ", "FMDVX   ", "QQWV2   ", "AH      ", "AV      ",
                          "QQ      ", "FMDUX   ", "FMDUY   ", "FMDVY   ", "FMDVX   ", "QQWV2   "};
  ASSERT_EQ(f.items.size(), 18u);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(f.items[i].label, labels[i]) << i;
  EXPECT_TRUE(f.items[0].after_header);
  // Items 0 and 1 are the wave records and 2 to 9 the first snapshot. Item 10 opens the second,
  // which is appended without a new header.
  EXPECT_FALSE(f.items[10].after_header);
  EXPECT_EQ(f.items[0].code, 0);
  EXPECT_EQ(f.items[4].kind, 2);
  EXPECT_EQ(f.items[9].kind, 0);
  // Layer by layer, cells innermost; AV times the depth.
  std::vector<float> av, qq, fx;
  // Here k is outermost, the reverse of the water-column file, so the loops cannot be shared with
  // profile().
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      av.push_back(AV(l, k) * HP(l));
      fx.push_back(WAVERADB(l, k));
    }
  for (i32 k = 0; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) qq.push_back(TURBQ2(l, k));
  expect_values(f.items[0].v, fx, "FXWAVE");
  expect_values(f.items[11].v, av, "AV");
  expect_values(f.items[12].v, qq, "QQ");

  // Early snapshots of a new run recreate it at each call.
  state::reset_run_work("QVXPOUT");
  N = 100;
  QVXPOUT(0);
  N = 200;
  QVXPOUT(0);
  // Steps 100 and 200 both lie below 720, so the second call replaces the file of the first and
  // one snapshot remains: 8 + 80 + 320 = 408 bytes.
  EXPECT_EQ(static_cast<long>(out("QV_ARRAYS.OUT").size()), 8 + 2 * kind1 + snapshot);
}

TEST_F(QvxpoutTest, TimeStampsAreSinglePrecisionDaysOfTheStepOrTheModelClock) {
  make({});
  ISTRAN(1) = 1;
  STARTTIME = 3.5f;
  TIMEUNITSEC = 86400.0f;
  DT = 7.3f;
  N = 12345;
  // This clock reads 392523.457 s, whereas 12345 steps of 7.3 s from the start give 392518.5 s.
  // The five seconds between them show which clock a stamp was taken from.
  TIME_SECONDS = 302400.0 + 90123.456789;
  DYNSTEP_FLAG = 1;
  QVXPOUT(1);  // mode 1: the start time whatever the flag
  QVXPOUT(0);
  DYNSTEP_FLAG = 0;
  QVXPOUT(0);
  const WcFile f = decode_wc(out("QV_WC.OUT"), {});
  ASSERT_EQ(f.snaps.size(), 3u);
  const float start = 86400.0f * 3.5f / 86400.0f;
  // The clock is narrowed to float before the division. At this size floats are 1/32 s apart, so
  // 392523.456789 becomes 392523.46875; dividing in double first could give other bits.
  const float dyn = static_cast<float>(TIME_SECONDS) / 86400.0f;
  const float fixed = (static_cast<float>(12345) * 7.3f + 86400.0f * 3.5f) / 86400.0f;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f.snaps[0].t), std::bit_cast<std::uint32_t>(start));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f.snaps[1].t), std::bit_cast<std::uint32_t>(dyn));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f.snaps[2].t), std::bit_cast<std::uint32_t>(fixed));
}

TEST_F(QvxpoutTest, AFirstCallAfterTheStartUpCreatesTheFilesWithTheirHeaders) {
  make({.kb = 2, .nsed = 1});
  ISTRAN(1) = ISTRAN(6) = 1;
  QV_BED_FLAG = 5;
  {
    std::ofstream stale("#output/QV_WC.OUT", std::ios::binary);
    stale << "stale";
  }
  DTDYN = 12.0f;
  DYNSTEP_FLAG = 1;
  QVXPOUT(-1);  // the solver's call in a run without the start-up one
  EXPECT_EQ(DTSTEP, 12.0f);
  const WcFile f = decode_wc(out("QV_WC.OUT"), {});
  ASSERT_TRUE(f.exact);
  EXPECT_EQ(f.h.format, 108);
  EXPECT_EQ(f.snaps.size(), 1u);
  // A single call is short of the cadence of five, yet the new bed file already holds a snapshot.
  EXPECT_EQ(decode_bed(out("QV_BED.OUT")).snaps.size(), 1u);
}

TEST_F(QvxpoutTest, ADirectoryInPlaceOfTheFileStopsNamingIt) {
  make({});
  ISTRAN(1) = 1;
  fs::create_directory("#output/QV_WC.OUT");
  GTEST_FLAG_SET(death_test_style, "fast");
  // The death test matches its pattern against stderr only, so the child first points its stdout
  // there to have the message seen.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        QVXPOUT(1);
      },
      ::testing::ExitedWithCode(1), "#output/QV_WC.OUT.*Is a directory");
}

TEST_F(QvxpoutTest, AFullDiskStopsTheRunAndTheDyeRecordKeepsItsMessage) {
  make({});
  ISTRAN(1) = 1;
  // This call must succeed on a real file, so that the failure below comes from a later snapshot
  // and not from the creation of the file.
  QVXPOUT(1);
  fs::remove("#output/QV_WC.OUT");
  // On Linux /dev/full can be opened like a file but fails each write with "No space left on
  // device", which reaches the write error path without filling a disk.
  fs::create_symlink("/dev/full", "#output/QV_WC.OUT");
  // The children go on from this state (fork, no re-run of the test).
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        QVXPOUT(0);
      },
      ::testing::ExitedWithCode(1), "CANNOT WRITE OUTPUT FILE: #output/QV_WC.OUT.*No space");
  // Each death test exits in its own child, so the parent's state is as it was before the first.
  // With dye on, the same failure must print its own line ahead of the general message.
  ISTRAN(3) = 1;
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        QVXPOUT(0);
      },
      ::testing::ExitedWithCode(1), " Error writing SNAPSHOT file\n.*#output/QV_WC.OUT.*No space");
}

}  // namespace
}  // namespace kova::testing
