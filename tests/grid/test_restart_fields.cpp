// Restart files of named fields: every value reads back bit for bit (extremes of both real
// kinds, subnormals, integers), a missing file reads as none and creates nothing, and a
// file of another set-up or a damaged one stops the run naming the file, the field and why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "grid/restart_fields.hpp"
#include "input/cards_fixture.hpp"

namespace kova {
namespace {

using testing::literally;

class RestartFields : public testing::ProjectFolder {
 protected:
  // Reads a finished file back from #output/, the folder the writers' files land in. The readers
  // open files in the project folder itself, so each round trip copies the text across with
  // write() first.
  static std::string out(const char* name) {
    return testing::slurp(std::string("#output/") + name);
  }
};

// The seven entries are part of the expected messages below ("D R8 7", "THE 7 VALUES OF D"), so
// adding or removing one means changing those too. 1.0 / 3.0 also gives the file its first
// "E-001", which the damaged-value case looks for.
const std::vector<f64> kDoubles = {0.0,
                                   1.0 / 3.0,
                                   -2.0 / 7.0 * 1e-300,
                                   std::numeric_limits<f64>::max(),
                                   std::numeric_limits<f64>::min(),
                                   std::numeric_limits<f64>::denorm_min(),
                                   123456789.123456789};
// 7.0e-40f lies below the smallest normal f32 (about 1.18e-38), so it is the subnormal of this
// list. The count of seven is again repeated in an expected message.
const std::vector<f32> kFloats = {1.0f / 3.0f,
                                  -std::numeric_limits<f32>::max(),
                                  std::numeric_limits<f32>::min(),
                                  7.0e-40f,
                                  0.0f,
                                  0.1f,
                                  2.5e10f};
const std::vector<i32> kInts = {
    0,  -1, std::numeric_limits<i32>::max(), std::numeric_limits<i32>::min(), 12, 13, 14, 15, 16,
    17, 18};

// Sets the order, names and counts that readers must ask for: D, F, I, EMPTY. A reader that
// departs from them is stopped as reading another set-up.
void write_all(const char* name) {
  restart::FieldsOut f(name, "TEST FIELDS");
  f.field("D", kDoubles.data(), static_cast<i64>(kDoubles.size()));
  f.field("F", kFloats.data(), static_cast<i64>(kFloats.size()));
  f.field("I", kInts.data(), static_cast<i64>(kInts.size()));
  // A field of no values still takes its place in the sequence, so the reader has to ask for it as
  // well.
  f.field("EMPTY", kInts.data(), 0);
  f.commit();
}

TEST_F(RestartFields, EveryValueReadsBackBitForBit) {
  write_all("X.OUT");
  write("x.inp", out("X.OUT"));
  restart::FieldsIn in;
  ASSERT_TRUE(in.open("X.INP"));  // found without regard to letter case
  EXPECT_EQ(in.title(), "TEST FIELDS");
  // 9 occurs in none of the three lists, so an element the reader skipped fails the comparison,
  // even where 0 is expected.
  std::vector<f64> d(kDoubles.size(), 9.0);
  std::vector<f32> f(kFloats.size(), 9.0f);
  std::vector<i32> n(kInts.size(), 9);
  in.field("D", d.data(), static_cast<i64>(d.size()));
  in.field("F", f.data(), static_cast<i64>(f.size()));
  in.field("I", n.data(), static_cast<i64>(n.size()));
  in.field("EMPTY", n.data(), 0);
  in.expect_end();
  // Bytes are compared because == would let -0.0 pass for 0.0.
  for (std::size_t i = 0; i < d.size(); ++i)
    EXPECT_EQ(std::memcmp(&d[i], &kDoubles[i], sizeof(f64)), 0) << d[i] << " for " << kDoubles[i];
  for (std::size_t i = 0; i < f.size(); ++i)
    EXPECT_EQ(std::memcmp(&f[i], &kFloats[i], sizeof(f32)), 0) << f[i] << " for " << kFloats[i];
  EXPECT_EQ(n, kInts);
}

// A cell array's columns lie farther apart than they are long: a whole array is written as
// its indexed values in index order (the same text as those values from a plain buffer), its
// padding left out, and reads back into its indices.
TEST_F(RestartFields, AWholeCellArrayIsItsIndexedValuesInIndexOrder) {
  FArray<f32, 3> a("A");
  a.allocate(Dim(0, 70), Dim(0, 3), Dim(1, 2));
  FArray<i32, 2> b("B");
  b.allocate(Dim(1, 100), Dim(1, 3));
  // With dense columns the test would prove nothing, and data()[71] below would be the real cell
  // a(0, 1, 1) instead of padding.
  ASSERT_FALSE(a.dense());
  ASSERT_FALSE(b.dense());
  std::vector<f32> va;
  std::vector<i32> vb;
  // The first index runs fastest, which is the order the file must have. The assignment yields the
  // stored f32, so va holds exactly what the array holds.
  for (int m = 1; m <= 2; ++m)
    for (int k = 0; k <= 3; ++k)
      for (int l = 0; l <= 70; ++l) va.push_back(a(l, k, m) = 0.1f * l + 7.3f * k - m / 3.0f);
  // Each cell gets its own number, so swapped indices show: b(2, 3) is 2003 and b(3, 2) is 3002.
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 100; ++l) vb.push_back(b(l, k) = 1000 * l + k);
  // Column 0 to 70 fills offsets 0 to 70, so 71 is the first one past it. The indexed values stay
  // below 29, so a 99 in the file could come only from padding.
  a.data()[71] = 99.0f;  // the padding after the first column
  restart::FieldsOut whole("WHOLE.OUT", "T");
  whole.array("A", a);
  whole.array("B", b);
  whole.commit();
  restart::FieldsOut plain("PLAIN.OUT", "T");
  plain.field("A", va.data(), static_cast<i64>(va.size()));
  plain.field("B", vb.data(), static_cast<i64>(vb.size()));
  plain.commit();
  EXPECT_EQ(out("WHOLE.OUT"), out("PLAIN.OUT"));

  write("whole.inp", out("WHOLE.OUT"));
  FArray<f32, 3> a2("A");
  a2.allocate(Dim(0, 70), Dim(0, 3), Dim(1, 2));
  FArray<i32, 2> b2("B");
  b2.allocate(Dim(1, 100), Dim(1, 3));
  restart::FieldsIn in;
  ASSERT_TRUE(in.open("WHOLE.INP"));
  in.array("A", a2);
  in.array("B", b2);
  in.expect_end();
  for (int m = 1; m <= 2; ++m)
    for (int k = 0; k <= 3; ++k)
      for (int l = 0; l <= 70; ++l)
        ASSERT_EQ(std::memcmp(&a(l, k, m), &a2(l, k, m), sizeof(f32)), 0) << l << " " << k;
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 100; ++l) ASSERT_EQ(b2(l, k), b(l, k)) << l << " " << k;
  EXPECT_EQ(a2.data()[71], 0.0f);  // nothing read into the padding
}

TEST_F(RestartFields, AMissingFileIsNoneAndNothingIsCreated) {
  // Taken before open(), so that any file it left behind would change the listing.
  const std::string before = folder_listing();
  restart::FieldsIn in;
  EXPECT_FALSE(in.open("absent.inp"));
  EXPECT_EQ(folder_listing(), before);
}

TEST_F(RestartFields, AFileOfAnotherSetUpOrADamagedOneStops) {
  write_all("X.OUT");
  const std::string good = out("X.OUT");
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::size_t f_at = good.find("F R4");
  // Keeps everything through the head line of F, so F is announced but none of its 7 values
  // follow.
  const std::string cut = good.substr(0, good.find('\n', f_at) + 1);
  std::string bad_value = good;
  // Turns the exponent letter of 1.0 / 3.0 in D into a Q, leaving the length and the head line as
  // they were.
  bad_value.replace(bad_value.find("E-001"), 1, "Q");
  // The cases stop at different calls: the empty file in open(), the changed head lines and the
  // bad value at D, the cut file at F, and the added text only in expect_end().
  const Case cases[] = {
      {"empty file", "", "X.INP: THE FILE IS EMPTY: IT HAS NO TITLE LINE"},
      {"another size", std::string(good).replace(good.find("D R8 7"), 6, "D R8 8"),
       "X.INP: EXPECTED THE FIELD \"D R8 7\": THE FILE WAS WRITTEN BY A RUN OF ANOTHER SET-UP"},
      {"another field", std::string(good).replace(good.find("D R8"), 1, "Z"),
       "X.INP: EXPECTED THE FIELD \"D R8 7\""},
      {"values cut off", cut, "X.INP: THE FILE ENDS WITHIN THE 7 VALUES OF F"},
      {"a value that does not read", bad_value, "X.INP: READ ERROR IN THE 7 VALUES OF D"},
      {"text after the last field", good + "MORE R8 1\n",
       "X.INP: TEXT AFTER THE LAST FIELD: THE FILE WAS WRITTEN BY A RUN OF ANOTHER SET-UP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("x.inp", c.text);
    // The stop ends a child process, so the loop goes on to the next case. The messages say X.INP
    // although the file is opened as x.inp.
    EXPECT_EXIT(dying([] {
                  restart::FieldsIn in;
                  in.open("x.inp");
                  std::vector<f64> d(kDoubles.size());
                  std::vector<f32> f(kFloats.size());
                  std::vector<i32> n(kInts.size());
                  in.field("D", d.data(), static_cast<i64>(d.size()));
                  in.field("F", f.data(), static_cast<i64>(f.size()));
                  in.field("I", n.data(), static_cast<i64>(n.size()));
                  in.field("EMPTY", n.data(), 0);
                  in.expect_end();
                }),
                ::testing::ExitedWithCode(1), literally(c.message));
  }
}

}  // namespace
}  // namespace kova
