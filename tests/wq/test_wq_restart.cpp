// The water-column restart: written and read back to the precision of its text in any record
// order, the binary file preferred when present, macroalgae kept in the bottom layer only, and
// the stops of records that do not fit the grid.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::expect_wq_stop;
using testing::read_file;
using testing::split_lines;
using testing::WqDriver;
using testing::write_file;

i32 count() { return MACALGIDX > 0 ? NWQCONST + 1 : NWQCONST; }

f32 value(i32 l, i32 k, i32 n) { return 0.01f * static_cast<f32>(n) + 1.37f * l + 0.113f * k; }

void fill() {
  for (i32 n = 1; n <= count(); ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, n) = value(l, k, n);
}
void clear() {
  for (i32 n = 1; n <= count(); ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, n) = -1.0f;
}

// The restart file with its records shuffled, as a user's copy wqwcrst.inp.
std::string shuffled(const std::string& text) {
  std::vector<std::string> lines = split_lines(text);
  std::mt19937 g(7);
  std::shuffle(lines.begin() + 2, lines.end(), g);
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(WqRestart, ShuffledTextRestartRestoresEveryCellToItsPrecision) {
  WqDriver d(DriverSetup{});
  ASSERT_EQ(MACALGIDX, 22);
  fill();
  N = 96;
  WWQRST();
  const std::string text = read_file("#output/WQWCRST.OUT");
  const std::vector<std::string> lines = split_lines(text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 + (LA - 1) * KC));
  EXPECT_EQ(lines[0], "CC  WQ RESTART FILE TIME STEP, TIME =         96     1.00000");
  EXPECT_EQ(lines[1].substr(lines[1].size() - 15), "FCB        MALG");
  EXPECT_EQ(lines[2].size(), 10u + 12u * 22u);  // 21 constituents and macroalgae
  EXPECT_FALSE(std::filesystem::exists("#output/WQWCRST.OUT.tmp"));
  write_file("wqwcrst.inp", shuffled(text));
  clear();
  RWQRST();
  for (i32 n = 1; n <= count(); ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 want = n == MACALGIDX && k > 1 ? 0.0f : value(l, k, n);
        EXPECT_NEAR(WQCONC(l, k, n), want, 5e-4f * std::max(1.0f, want))
            << l << " " << k << " " << n;
      }
}

// A binary restart with the cells in reverse order, values 100 l + k.
void write_binary(int skip_last = 0, i32 bad_l = 0) {
  RecordOut o;
  o.open_or_stop("wqwcrst.bin", FileMode::Create);
  ByteBuffer b;
  b.put(i32{5});
  b.put(0.5f);
  o.record(b);
  int groups = 0;
  for (i32 l = LA; l >= 2; --l)
    for (i32 k = 1; k <= KC; ++k) {
      if (++groups > (LA - 1) * KC - skip_last) return;
      b.clear();
      b.put(bad_l != 0 && groups == 3 ? bad_l : l);
      b.put(k);
      o.record(b);
      for (i32 n = 1; n <= count(); ++n) {
        b.clear();
        b.put(100.0f * l + k);
        o.record(b);
      }
    }
}

TEST(WqRestart, BinaryRestartWinsOverTheTextOne) {
  WqDriver d(DriverSetup{});
  fill();
  WWQRST();
  write_file("wqwcrst.inp", read_file("#output/WQWCRST.OUT"));
  write_binary();
  clear();
  RWQRST();
  EXPECT_EQ(WQCONC(3, 2, 6), 302.0f);
  EXPECT_EQ(WQCONC(LA, 1, MACALGIDX), 100.0f * LA + 1);
  EXPECT_EQ(WQCONC(LA, 2, MACALGIDX), 0.0f);
}

TEST(WqRestart, RecordsThatDoNotFitTheGridStop) {
  WqDriver d(DriverSetup{});
  fill();
  WWQRST();
  const std::string text = read_file("#output/WQWCRST.OUT");
  const std::vector<std::string> lines = split_lines(text);
  const auto file = [&](const std::vector<std::string>& l) {
    std::string s;
    for (const std::string& x : l) s += x + "\n";
    return s;
  };
  struct Bad {
    const char* what;
    std::string text;
    const char* message;
  };
  std::vector<std::string> twice = lines, off = lines, short_file = lines, layer = lines;
  twice[3] = twice[2];
  off[4].replace(0, 5, "   99");
  layer[4].replace(5, 5, "    7");
  short_file.pop_back();
  const std::vector<Bad> cases = {
      {"twice", file(twice), "CELL L = 2, LAYER K = 1 IS GIVEN TWICE"},
      {"cell off", file(off), "CELL L = 99 IS NOT A WATER CELL (2 TO 13)"},
      {"layer off", file(layer), "LAYER K = 7 IS NOT A LAYER (1 TO 2)"},
      {"missing", file(short_file), "UNEXPECTED END OF FILE: RECORD 24 OF 24"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("wqwcrst.inp", c.text);
    expect_wq_stop([] { RWQRST(); }, c.message);
  }
  std::filesystem::remove("wqwcrst.inp");
  expect_wq_stop([] { RWQRST(); }, "INPUT FILE NOT FOUND: WQWCRST.INP");
  write_binary(1);
  expect_wq_stop([] { RWQRST(); }, "UNEXPECTED END OF FILE AT RECORD");
  write_binary(0, 1);
  expect_wq_stop([] { RWQRST(); }, "CELL L = 1 IS NOT A WATER CELL");
  std::string bin = read_file("wqwcrst.bin");
  write_binary();
  bin = read_file("wqwcrst.bin");
  bin[bin.size() - 1] = 9;  // the closing length marker of the last record
  write_file("wqwcrst.bin", bin);
  expect_wq_stop([] { RWQRST(); }, "BAD RECORD LENGTH MARKER AT RECORD");
}

}  // namespace
}  // namespace kova
