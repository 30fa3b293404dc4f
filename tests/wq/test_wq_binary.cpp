// The binary outputs of the water-quality driver: the header bytes and record numbers, the
// snapshot cadence by model time, appends and their corrupt files, the diurnal records without
// macroalgae, the component scaling, and what the step-mean values do not depend on.
#include <cstring>
#include <string>
#include <vector>

#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::expect_wq_stop;
using testing::read_file;
using testing::WqDriver;
using testing::WqEdit;
using testing::write_file;

const char* const kC04 = "  2  1  1  1  1  0  0  5";
const char* const kC05 = "  0  0  0  0  0  0  0  1.0  1";
const char* const kC06 = "  2  0.0  1.0  0.0417  0  0  0  0";

// The binary switches of card C06 (AVG, MIN, MAX, COMP) over a window to day 200.
WqEdit c06(const char* interval, const char* switches) {
  return {"wq3dwc.inp", kC06, std::string("  2  0.0  200.0  ") + interval + "  " + switches};
}

std::vector<unsigned char> record(const std::string& file, int recl, std::int64_t n) {
  DirectFile d;
  EXPECT_TRUE(d.open("#output/" + file, recl, FileMode::Append));
  std::vector<unsigned char> r;
  EXPECT_TRUE(d.read(n, r)) << file << " record " << n;
  return r;
}
i32 int_at(const std::vector<unsigned char>& r, int item) {
  i32 v;
  std::memcpy(&v, r.data() + 4 * item, 4);
  return v;
}
f32 real_at(const std::vector<unsigned char>& r, int item) {
  f32 v;
  std::memcpy(&v, r.data() + 4 * item, 4);
  return v;
}
std::int64_t records(const std::string& file, int recl) {
  return static_cast<std::int64_t>(std::filesystem::file_size("#output/" + file)) / recl;
}

TEST(WqBinary, HeaderBytesAndRecordNumbersOfTwoSnapshots) {
  DriverSetup s;
  s.wq.edits = {c06("0.041667", "1  0  0  0"),
                {"wq3dwc.inp", "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
                 "  1  21  2  2  60  2  21  0  1  0  0  900.0  0"}};
  WqDriver d(s);
  ASSERT_EQ(MACALGIDX, 22);  // 24 variables, 96-byte records
  d.call();
  EXPECT_EQ(LRECAVG, 96);
  // Header: 3 x 24 + 4 x 12 + 1 = 121 records.
  EXPECT_EQ(records("WQWCAVG.BIN", 96), 121);
  EXPECT_EQ(IRECAVG, 122);
  const auto r1 = record("WQWCAVG.BIN", 96, 1);
  EXPECT_EQ(int_at(r1, 0), 0);
  EXPECT_EQ(real_at(r1, 3), DT);
  EXPECT_EQ(int_at(r1, 4), 0);
  EXPECT_EQ(int_at(r1, 5), 24);
  EXPECT_EQ(int_at(r1, 6), 12);
  EXPECT_EQ(int_at(r1, 7), 2);
  const auto name1 = record("WQWCAVG.BIN", 96, 2);
  EXPECT_EQ(std::string(name1.begin(), name1.begin() + 20), "SALINITY            ");
  EXPECT_EQ(name1[20], 0);  // filler
  const auto unit24 = record("WQWCAVG.BIN", 96, 49);
  EXPECT_EQ(std::string(unit24.begin(), unit24.begin() + 10), "UG/L      ");
  const auto code1 = record("WQWCAVG.BIN", 96, 50);
  EXPECT_EQ(std::string(code1.begin(), code1.begin() + 3), "SAL");
  EXPECT_EQ(int_at(record("WQWCAVG.BIN", 96, 74), 0), IL(2));
  EXPECT_EQ(int_at(record("WQWCAVG.BIN", 96, 86), 0), JL(2));
  EXPECT_EQ(real_at(record("WQWCAVG.BIN", 96, 98), 0), 100.0f * IL(2) + 0.5f);
  EXPECT_EQ(real_at(record("WQWCAVG.BIN", 96, 110), 0), 100.0f * JL(2) + 0.25f);
  for (int c = 2; c <= 9; ++c) d.call();
  // One snapshot an hour of model time (calls 5 and 9), each of 12 x 2 + 1 records.
  EXPECT_EQ(NRECAVG, 2);
  EXPECT_EQ(records("WQWCAVG.BIN", 96), 121 + 2 * 25);
  EXPECT_EQ(IRECAVG, 172);
  const auto r = record("WQWCAVG.BIN", 96, 1);
  EXPECT_EQ(int_at(r, 0), 2);
  // The first snapshot averages every call since the window opened: calls 1 to 5.
  EXPECT_FLOAT_EQ(real_at(record("WQWCAVG.BIN", 96, 122), 0), 3.0f * DT / 86400.0f);
  // The append of another run computes the next free record from the file.
  NRECAVG = IRECAVG = 0;
  ISWQAVG = 2;
  ::testing::internal::CaptureStdout();
  INITBIN();
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                "OLD FILE WQWCAVG.BIN FOUND...OPENING FOR APPEND"),
            std::string::npos);
  EXPECT_EQ(NRECAVG, 2);
  EXPECT_EQ(IRECAVG, 172);
  ISWQAVG = 1;
  ::testing::internal::CaptureStdout();
  INITBIN();
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("OLD FILE WQWCAVG.BIN DELETED..."),
            std::string::npos);
  EXPECT_EQ(records("WQWCAVG.BIN", 96), 121);
}

TEST(WqBinary, ALateStartWritesOneSnapshotPerIntervalNotPerCall) {
  DriverSetup s;
  s.start_day = 100.0f;
  s.periods = 1;
  s.wq.edits = {c06("0.0416667", "1  1  1  0"),
                {"wq3dwc.inp", "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
                 "  1  21  2  2  60  2  21  0  1  0  0  900.0  0"}};
  WqDriver d(s);
  for (int c = 1; c <= 12; ++c) d.call();
  EXPECT_EQ(d.kinetic_steps, 12);
  EXPECT_EQ(NRECAVG, 2);  // calls 5 and 9: each hour since the writer's first call
  EXPECT_EQ(NRECMIN, 2);
  EXPECT_EQ(NRECMAX, 2);
  EXPECT_EQ(NWQAVG, 3);
}

TEST(WqBinary, StepMeansDoNotDependOnSeriesCellsOrActiveSwitches) {
  DriverSetup s;
  s.wq.edits = {c06("1.0", "0  0  0  0")};
  WqDriver d(s);
  const i32 l = LIJ(2, 2);
  const auto run = [&](bool series_first) {
    WQZERO();
    for (i32 n = 1; n <= NWQCONST + 1; ++n)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 m = 2; m <= LA; ++m) {
          WQCONCSTART(m, k, n) = 2.0f + n;
          WQCONC(m, k, n) = 4.0f + n;
          WQCONCOLD(m, k, n) = 1.0f;  // what the kinetics left there
        }
    LWQTS(1) = LWQTS(2) = l;  // two locations in one cell
    if (series_first) WWQTS();
    WWQTSBIN();
    std::vector<f32> v;
    for (i32 n = 1; n <= NWQCONST; ++n) v.push_back(WQVSUM(l, 1, n));
    v.push_back(TOCSUM(l, 1));
    v.push_back(TNNSUM(l, 2));
    return v;
  };
  ASSERT_EQ(IWQACT(2), 0);
  const std::vector<f32> a = run(true), b = run(false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[0], 4.0f);  // active: (3 + 5) / 2
  EXPECT_EQ(a[1], 5.0f);  // inactive: (4 + 6) / 2, not the stale copy
  const std::vector<std::string> lines = testing::split_lines(read_file("#output/WQWCTS.OUT"));
  ASSERT_EQ(lines.size(), 1u + 4u);
  EXPECT_EQ(lines[1].substr(0, 15), lines[3].substr(0, 15));
  EXPECT_EQ(lines[1].substr(26), lines[3].substr(26));  // the second location averages alike
}

TEST(WqBinary, DiurnalRecordsWithoutMacroalgaeAndComponentScaling) {
  DriverSetup s;
  s.wq.edits = {c06("0.0104167", "0  0  0  1"),
                {"wq3dwc.inp", kC04, "  2  1  1  1  1  0  0  0"},
                {"wq3dwc.inp", kC05, "  0  0  0  0  0  0  1  0.25  1"},
                {"wq3dwc.inp", "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
                 "  1  21  2  2  60  2  21  0  1  0  0  900.0  0"}};
  WqDriver d(s);
  ASSERT_EQ(MACALGIDX, 0);
  ASSERT_EQ(NDIURDO, 1);
  d.call();  // the writer's first call: headers only
  EXPECT_EQ(LRECDIU, 80);
  EXPECT_EQ(LRECAVG, 92);  // 23 variables without macroalgae
  EXPECT_EQ(LRECCOMP, 132);
  const i32 l = LIJ(3, 3);
  WQZERO3();
  for (i32 m = 2; m <= LA; ++m)
    for (i32 k = 1; k <= KC; ++k) {
      WQCMPACC28(m, k) = m == l ? 4.0f : 0.0f;  // 2 m thick over two steps: F = 0.5
      WQCMPACC20(m, k) = 20.0f;
      WQCMPACC30(m, k) = 8.0f;
      DOTRANSACC2(m, k) = -4.0f;
      WQCMPACC23(m, k) = 2.0f;
      DOTRANSACC(m, k) = 2.0f;
    }
  NWQCOUNT = 2;
  WQSCALCC = 2.0f;
  // The writer alone at the next step: the kinetics would add their own step to the sums.
  d.next_step();
  WWQTSBIN();
  ASSERT_EQ(NRECCOMP, 1);
  ASSERT_GE(NRECDIU, 1);
  // The component record of (3,3), layer 1: S 10, D 4, A -2 after the scaling, so R = 3.
  const std::int64_t head_c = 3 * 33 + 4 * 12 + 1;
  const std::int64_t at = head_c + 2 + (l - 2) * KC;
  const auto c = record("WQDOCOMP.BIN", 132, at);
  EXPECT_FLOAT_EQ(real_at(c, 18), 10.0f);
  EXPECT_FLOAT_EQ(real_at(c, 19), 3.0f);                   // row 20: 2 x F x R = 2 x 0.5 x 3
  EXPECT_FLOAT_EQ(real_at(c, 29), 4.0f);                   // row 30: D
  EXPECT_FLOAT_EQ(real_at(c, 30), 3.0f);                   // row 31
  EXPECT_FLOAT_EQ(real_at(c, 31), -2.0f);                  // row 32: A
  EXPECT_FLOAT_EQ(real_at(c, 32), 6.0f);                   // row 33: |A| R
  const auto zero = record("WQDOCOMP.BIN", 132, at - KC);  // no thickness: zeros, no division
  for (int v = 18; v < 33; ++v) EXPECT_EQ(real_at(zero, v), 0.0f) << v;
  // Diurnal records: 19 values and 4 filler bytes of zero.
  const std::int64_t head_b = 3 * 20 + 4 * 12 + 1;
  const auto r = record("WQDIURDO.BIN", 80, head_b + 2);
  EXPECT_EQ(r.size(), 80u);
  EXPECT_FLOAT_EQ(real_at(r, 1), 20.0f);  // temperature
  EXPECT_EQ(int_at(r, 19), 0);
}

TEST(WqBinary, AppendsToFilesOfAnotherLayoutStopAndWriteNothing) {
  DriverSetup s;
  s.wq.edits = {c06("1.0", "2  0  0  0")};
  WqDriver d(s);
  d.call();
  ASSERT_EQ(ISWQAVG, 1);  // no file: switch 2 created one
  const std::string good = read_file("#output/WQWCAVG.BIN");
  ISWQAVG = 2;
  struct Bad {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string nvar = good, count = good;
  nvar[20] = 23;  // NVAR of record 1
  count[0] = 5;   // NREC 5 but no snapshot follows
  const std::vector<Bad> cases = {
      {"variables", nvar, "THE FILE HOLDS NVAR, NCELL, KC = 23, 12, 2; THIS RUN WRITES 24, 12, 2"},
      {"short", count, "FEWER THAN THE 246 ITS HEADER AND 5 SNAPSHOTS NEED: NOTHING IS APPENDED"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("#output/WQWCAVG.BIN", c.bytes);
    expect_wq_stop([] { INITBIN(); }, c.message);
    EXPECT_EQ(read_file("#output/WQWCAVG.BIN"), c.bytes);
  }
}

TEST(WqBinary, AnAppendedDiurnalFileKeepsItsIntervalWhichMustBeAStep) {
  DriverSetup s;
  s.wq.edits = {c06("1.0", "0  0  0  0"), {"wq3dwc.inp", kC05, "  0  0  0  0  0  0  1  1.0  1"}};
  WqDriver d(s);
  ASSERT_EQ(NDIURDO, 4);
  d.call();
  std::string file = read_file("#output/WQDIURDO.BIN");
  ASSERT_EQ(int_at(std::vector<unsigned char>(file.begin(), file.begin() + 32), 4), 4);
  file[16] = static_cast<char>(250);  // AUX of record 1
  write_file("#output/WQDIURDO.BIN", file);
  DOCOMPSW = 2;
  INITBIN2();
  EXPECT_EQ(NDIURDO, 250);
  file[16] = 0;
  write_file("#output/WQDIURDO.BIN", file);
  expect_wq_stop([] { INITBIN2(); }, "THE DIURNAL INTERVAL AUX = 0 STEPS, BELOW 1");
}

}  // namespace
}  // namespace kova
