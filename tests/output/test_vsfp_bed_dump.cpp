// Vertical profiles (a profile linear in height returned at every listed depth for 1, 2 and 5
// layers, rows outside the column, each profile once at the first step at or past its own),
// the bed profile files (switches, header-only files, cells without a bed, long rows) and the
// dumps (real and scaled-integer modes, names, framed records, extremes, one-valued fields).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "snapshot_fixture.hpp"

namespace kova::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string s; std::getline(f, s);) v.push_back(s);
  return v;
}

std::string whole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The records of a framed binary file, decoded from the layout: a 4-byte little-endian count,
// the data, the count again.
std::vector<std::string> records_of(const std::string& path) {
  const std::string b = whole(path);
  std::vector<std::string> r;
  std::size_t p = 0;
  const auto count = [&](std::size_t at) {
    std::uint32_t n = 0;
    for (int k = 3; k >= 0; --k) n = n << 8 | static_cast<unsigned char>(b[at + k]);
    return n;
  };
  while (p + 4 <= b.size()) {
    const std::uint32_t n = count(p);
    EXPECT_LE(p + 8 + n, b.size());
    if (p + 8 + n > b.size()) break;
    EXPECT_EQ(count(p + 4 + n), n);
    r.push_back(b.substr(p + 4, n));
    p += 8 + n;
  }
  EXPECT_EQ(p, b.size());
  return r;
}

template <class T>
T item(const std::string& rec, std::size_t i) {
  T v;
  std::memcpy(&v, rec.data() + 4 * i, 4);
  return v;
}

// ---- Vertical profiles

class ProfileTest : public SnapshotTest {
 protected:
  void setup(int kc, int ntox) {
    VSFPDIM = 4;
    VSFPPTDIM = 2;
    make({.kc = kc, .ntox = ntox});
    for (i32 k = 1; k <= KC; ++k) {
      LAYERFRAC(k) = 1.0f / static_cast<f32>(KC);
      ZCEN(k) = (static_cast<f32>(k) - 0.5f) / static_cast<f32>(KC);
    }
    HP(3) = 10.0f;
    HPAUX(3) = 0.1f;
    VSFPOPT = 1;
    VSFPOPT2 = 4;
    VSFPPAR(1) = 0.0f;
    VSFPPAR(2) = 2.5f;
    VSFPPAR(3) = 9.9f;
    VSFPPAR(4) = 12.0f;  // below the bed: not a row
    VSFPV3 = 1;
    VSFPDEPTH(1) = 0.5f;
    VSFPCELL(1) = 3;
    VSFPLIST(1) = 2;
    VSFPINT(1) = 1;
    VSFPFIRST = 1;
    // Salinity 30 - 2 z at z m below the surface: linear in height.
    for (i32 k = 1; k <= KC; ++k) SAL(3, k) = 30.0f - 2.0f * (10.0f - 10.0f * ZCEN(k));
  }
};

TEST_F(ProfileTest, ProfileLinearInHeightReturnsAtEveryListedDepth) {
  for (int kc : {2, 5}) {
    SCOPED_TRACE(kc);
    setup(kc, 0);
    N = 3;
    VSFP();
    const std::vector<std::string> v = lines_of("#output/VSFP1.OUT");
    ASSERT_GE(v.size(), 7u);
    EXPECT_EQ(v[0], "  TIME =   0.5000E+00 N =        3  I,J =    2   1  H =   0.10E+02");
    EXPECT_EQ(v[1], "  DEP BEL SURF     SAL,TEM,DYE,SFL");
    EXPECT_EQ(v[2], "");
    const f32 depth[3] = {0.0f, 2.5f, 9.9f};
    for (int m = 0; m < 3; ++m) {
      const f32 sal = std::stof(v[3 + m].substr(13, 11));
      EXPECT_NEAR(sal, 30.0f - 2.0f * depth[m], 1e-5f * 30.0f) << v[3 + m];
    }
    EXPECT_EQ(v[6], "");
    EXPECT_EQ(v[7], "");
    // The layer file lists the layers from the top down.
    const std::vector<std::string> w = lines_of("#output/VSFP2.OUT");
    EXPECT_EQ(w[1], "  LAY     DBS     HAB       SAL,TEM,DYE,SFL");
    EXPECT_EQ(w[3].substr(0, 3), " " + std::string(kc < 10 ? " " : "") + std::to_string(kc));
  }
}

TEST_F(ProfileTest, OneLayerWritesItsValueAndRowsOutsideTheColumnAreZero) {
  setup(1, 0);
  SAL(3, 1) = 12.0f;
  VSFPPAR(2) = -1.0f;  // above the surface: outside the column
  N = 3;
  VSFP();
  const std::vector<std::string> v = lines_of("#output/VSFP1.OUT");
  EXPECT_EQ(v[3].substr(13, 11), " 0.1200E+02");
  EXPECT_EQ(v[4].substr(13, 11), " 0.0000E+00");
}

TEST_F(ProfileTest, EachProfileOnceAtTheFirstStepAtOrPastItsOwnAndToxicBlocks) {
  setup(2, 7);
  N = 2;
  VSFP();
  EXPECT_TRUE(vsfp_pending());
  EXPECT_EQ(whole("#output/VSFP1.OUT"), "");
  N = 5;  // a dynamic step passed step 3
  VSFP();
  EXPECT_FALSE(vsfp_pending());
  const std::string once = whole("#output/VSFP1.OUT");
  N = 6;
  VSFP();
  EXPECT_EQ(whole("#output/VSFP1.OUT"), once);
  // Four blocks: scalars, sediments, toxics 1-6 and toxic 7.
  std::size_t blocks = 0;
  for (const std::string& s : lines_of("#output/VSFP1.OUT")) blocks += s.rfind("  TIME", 0) == 0;
  EXPECT_EQ(blocks, 4u);
  // A step below 1 is never written.
  VSFPCELL(1) = 0;
  state::reset_run_work("VSFP");
  EXPECT_FALSE(vsfp_pending());
}

// ---- Bed profile files

class BedTest : public SnapshotTest {
 protected:
  void setup() {
    make({.kb = 2, .nsed = 1, .nsnd = 1});
    BEDPLTFLAG = 1;
    BEDPLTOPT5 = BEDPLTOPT7 = BEDPLTOPT8 = BEDPLTOPT9 = BEDPLTOPT10 = 1;
    SEDDIAGOPT = 1;
  }
};

TEST_F(BedTest, SwitchedOffFilesKeepTheirHeaderAlone) {
  setup();
  BEDPLTOPT9 = 0;
  SEDDIAGOPT = 0;
  BEDPLTH();
  for (const char* f : {"BEDSND.OUT", "BEDVDR.OUT", "BEDPOR.OUT", "BEDLAY.OUT", "BEDARD.OUT"})
    EXPECT_EQ(lines_of(std::string("#output/") + f).size(), 1u) << f;
  EXPECT_EQ(lines_of("#output/BEDSUM.OUT")[0],
            "   IL   JL    KBT  HTOP   VOIDR  SED/SND VOL FRACS ");
  EXPECT_EQ(lines_of("#output/BEDSED.OUT").size(), 1u + 1 + 3);
  EXPECT_EQ(lines_of("#output/BEDBDN.OUT").size(), 1u + 1 + 3);
}

TEST_F(BedTest, CellWithoutABedWritesZeroTopValuesAndLongRowsGoOn) {
  setup();
  KBT(2) = 0;
  HBED.fill(3.0f);
  BEDPLTH();
  const std::vector<std::string> s = lines_of("#output/BEDSUM.OUT");
  EXPECT_EQ(s[1], " 0.00000E+00  TIME OF OUTPUT");
  // I, J, KBT, BELV, then the top thickness and void ratio of no layer, and the fractions.
  EXPECT_EQ(s[2].substr(15 + 13, 26), "      0.00000      0.00000");
  // Twenty bed layers: the per-layer rows go on under ten blanks.
  make({.kb = 20, .nsed = 1});
  BEDPLTFLAG = 1;
  BEDPLTOPT5 = 1;
  BEDPLTOPT8 = BEDPLTOPT9 = SEDDIAGOPT = 0;
  BEDPLTH();
  const std::vector<std::string> b = lines_of("#output/BEDBDN.OUT");
  ASSERT_EQ(b.size(), 1u + 1 + 2 * 3);
  EXPECT_EQ(b[2].size(), 10u + 18 * 13);
  EXPECT_EQ(b[3].size(), 10u + 2 * 13);
  EXPECT_EQ(b[3].substr(0, 10), std::string(10, ' '));
}

TEST_F(BedTest, ClassFilesOfAGroupWithoutClassesStillCarryClassOne) {
  make({.kb = 2});  // no sediment classes
  BEDPLTFLAG = 1;
  BEDPLTOPT8 = 1;
  BEDPLTOPT9 = 2;
  BEDPLTOPT5 = BEDPLTOPT7 = BEDPLTOPT10 = SEDDIAGOPT = 0;
  SEDB.fill(4.0f);
  BEDVOLFRAC.fill(0.25f);
  BEDPLTH();
  const std::vector<std::string> sed = lines_of("#output/BEDSED.OUT");
  ASSERT_EQ(sed.size(), 1u + 1 + 3);
  EXPECT_EQ(sed[2], "    1    1      4.00000      4.00000");
  EXPECT_EQ(lines_of("#output/BEDSND.OUT")[2], "    1    1      0.25000      0.25000");
  // The summary holds the three integers and three reals only.
  EXPECT_EQ(lines_of("#output/BEDSUM.OUT")[2].size(), 15u + 3 * 13);
}

// ---- Dumps

class DumpTest : public SnapshotTest {
 protected:
  void setup(int mode, int ni, int kc, int ntox = 0) {
    make({.ni = ni, .nj = 1, .kc = kc, .ntox = ntox});
    DUMPSW = mode;
    DUMPOPT = 1;
    DUMPOPT2 = 0;
    DUMPOPT6 = 1;
    DUMPOPT7 = DUMPOPT8 = 0;
    DUMPOPT9 = 1;
    DUMPOPT10 = 0;
    ISTRAN.fill(0);
    ISTRAN(1) = 1;
  }
};

TEST_F(DumpTest, RealTextDumpsTenValuesALine) {
  setup(3, 25, 12);
  DUMP();
  const std::vector<std::string> sel = lines_of("SELDMPF.ASC");
  ASSERT_EQ(sel.size(), 1u + 3);
  EXPECT_EQ(sel[3].size(), 5u * 12);
  const std::vector<std::string> sal = lines_of("SALDMPF.ASC");
  ASSERT_EQ(sal.size(), 1u + 25 * 2);  // twelve layers: ten and two values per cell
  EXPECT_EQ(sal[2].size(), 2u * 12);
}

TEST_F(DumpTest, RealBinaryRecordsHoldTheWorkArraysWithTheirPadding) {
  setup(4, 25, 2, 3);
  ISTRAN(5) = 1;
  DUMP();
  const std::vector<std::string> r = records_of("#output/SELDMPF.BIN");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size(), 4u);
  ASSERT_EQ(r[1].size(), 4u * 26);
  EXPECT_EQ(item<f32>(r[1], 25), 0.0f);
  EXPECT_EQ(item<f32>(r[1], 0), GRAVINV * P(2));
  EXPECT_EQ(records_of("#output/SALDMPF.BIN")[1].size(), 4u * 26 * 3);
  for (const char* c : {"TWT", "TWF", "TWC", "TWP", "TBT", "TBF", "TBC", "TBP"})
    for (int nt = 1; nt <= 3; ++nt) {
      const std::string name = std::string("#output/") + c + "0" + std::to_string(nt) + "DPF.BIN";
      EXPECT_TRUE(fs::exists(name)) << name;
    }
}

TEST_F(DumpTest, ScaledIntegersSpanTheExtremesAndOneValuedFieldsGiveZeros) {
  setup(1, 9, 3);  // LA = 10
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) SAL(l, k) = static_cast<f32>(l * 10 + k);
  for (i32 l = 1; l <= LC; ++l) P(l) = 9.81f;  // one surface level
  DUMP();
  const std::vector<std::string> sal = lines_of("SALDMPI.ASC");
  ASSERT_EQ(sal.size(), 1u + 5);  // 40 integers, eight a line
  EXPECT_EQ(sal[1].substr(0, 6), "     0");
  // The largest value, cell 10 layer 3, is entry 9 of layer 3: the 29th integer.
  EXPECT_EQ(sal[4].substr(4 * 6, 6), " 65535");
  const std::vector<std::string> sel = lines_of("SELDMPI.ASC");
  ASSERT_EQ(sel.size(), 1u + 2);
  EXPECT_EQ(sel[1], "     0     0     0     0     0     0     0     0");
  // Mode 2 with an offset: the extremes as -32768 and 32767, padding without the offset.
  setup(2, 9, 3);
  DUMPOPT10 = -32768;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) SAL(l, k) = static_cast<f32>(l * 10 + k);
  DUMP();
  const std::vector<std::string> r = records_of("SALDMPI.BIN");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size(), 12u);
  EXPECT_EQ(item<f32>(r[0], 1), 103.0f);
  EXPECT_EQ(item<f32>(r[0], 2), 21.0f);
  ASSERT_EQ(r[1].size(), 4u * 40);
  EXPECT_EQ(item<i32>(r[1], 0), -32768);
  EXPECT_EQ(item<i32>(r[1], 28), 32767);
  EXPECT_EQ(item<i32>(r[1], 9), 0);  // entry LA of layer 1
  EXPECT_EQ(records_of("SELDMPI.BIN")[1].size(), 4u * 10);
}

TEST_F(DumpTest, FirstCallDeletesTheFilesOfTheModeUnlessAskedToKeepThem) {
  setup(3, 3, 1);
  std::ofstream("TEMDMPF.ASC") << "old\n";
  DUMP();
  EXPECT_FALSE(fs::exists("TEMDMPF.ASC"));
  setup(3, 3, 1);
  DUMPOPT2 = 1;
  DUMP();
  EXPECT_EQ(lines_of("SALDMPF.ASC").size(), 2u * (1 + 3));
}

TEST(DumpSchedule, EveryFifthBaseStepAndTheOvershootCarriedOver) {
  i32 counter = 1;
  std::vector<int> due;
  for (int n = 1; n <= 20; ++n)
    if (interval_due(counter, 5, 1)) due.push_back(n);
  EXPECT_EQ(due, (std::vector<int>{5, 10, 15, 20}));
  // Steps of three base steps: the dumps keep their spacing of five base steps on average.
  counter = 1;
  due.clear();
  for (int n = 3; n <= 30; n += 3)
    if (interval_due(counter, 5, 3)) due.push_back(n);
  EXPECT_EQ(due, (std::vector<int>{9, 12, 18, 24, 27}));
}

}  // namespace
}  // namespace kova::testing
