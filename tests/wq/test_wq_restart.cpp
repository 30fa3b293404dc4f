// The water-column restart: written and read back to the precision of its text in any record
// order, the binary file preferred when present, macroalgae kept in the bottom layer only, the
// fields derived from the concentrations formed anew, the stops of records that do not fit the
// grid; the driver's clock carried across a restart in both loops, and its bad files.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "input/cards_fixture.hpp"
#include "wq/wq_driver_fixture.hpp"

namespace kova {
namespace {

using testing::DriverSetup;
using testing::expect_wq_stop;
using testing::read_file;
using testing::split_lines;
using testing::WqDriver;
using testing::WqEdit;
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

// The file in the layout of earlier writers: five digits, "(2I5,1P,nE12.4)".
std::string five_digit_file() {
  std::string s = "CC  WQ RESTART FILE TIME STEP, TIME =         96     1.00000\nC   L    K\n";
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      Fmt f("(2I5,1P," + std::to_string(count()) + "E12.4)");
      f << l << k;
      for (i32 n = 1; n <= count(); ++n) f << value(l, k, n);
      s += f.str();
    }
  return s;
}

// The file carries every bit of the concentrations, in any order of its records; the files of
// earlier writers, five digits a value, are read to their digits; a number of neither form, or of
// the other form than the file's first, was cut short or edited.
TEST(WqRestart, ShuffledTextRestartRestoresEveryCellBitForBit) {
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
  EXPECT_EQ(lines[2].size(), 10u + 16u * 22u);  // 21 constituents and macroalgae
  EXPECT_EQ(lines[2].substr(0, 26), "    2    1  2.86299992E+00");
  EXPECT_FALSE(std::filesystem::exists("#output/WQWCRST.OUT.tmp"));
  // Reads the file back into cleared fields: every value to the share `digits` of itself
  // (0: bit for bit); the macroalgae of the upper layers stay 0.
  const auto reads_back = [](const std::string& file, f32 digits) {
    write_file("wqwcrst.inp", shuffled(file));
    clear();
    RWQRST();
    for (i32 n = 1; n <= count(); ++n)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          const f32 want = n == MACALGIDX && k > 1 ? 0.0f : value(l, k, n);
          if (digits == 0.0f)
            EXPECT_EQ(WQCONC(l, k, n), want) << l << " " << k << " " << n;
          else
            EXPECT_NEAR(WQCONC(l, k, n), want, digits * want) << l << " " << k << " " << n;
        }
  };
  reads_back(text, 0.0f);
  reads_back(five_digit_file(), 5e-5f);

  // The second value of the nine-digit file cut to five digits, and that of the five-digit file
  // cut by one: each held to the form of the file's first number.
  std::string cut = text;
  const std::size_t at = cut.find("2.87299991E+00");
  ASSERT_NE(at, std::string::npos);
  cut.replace(at, 14, "    2.8730E+00");
  write_file("wqwcrst.inp", cut);
  expect_wq_stop([] { RWQRST(); },
                 "THE NUMBER \"2.8730E+00\" IS NOT OF THE FORM E16.8 THE WRITER GIVES IT (8 "
                 "DECIMALS AND AN EXPONENT)");
  std::string old = five_digit_file();
  const std::size_t at5 = old.find("2.8730E+00");
  ASSERT_NE(at5, std::string::npos);
  old.replace(at5, 10, " 2.873E+00");
  write_file("wqwcrst.inp", old);
  expect_wq_stop([] { RWQRST(); }, "THE NUMBER \"2.873E+00\" IS NOT OF THE FORM E12.4");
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

TEST(WqRestart, DerivedFieldsFollowTheRestoredConcentrations) {
  WqDriver d(DriverSetup{});
  fill();
  WWQRST();
  write_file("wqwcrst.inp", read_file("#output/WQWCRST.OUT"));
  clear();
  // What the constant initial values of the control file gave before the read.
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) WQCELLK2(l, k) = WQCELLK1(l, k) = LIGHTEXT(l, k) = 0.04f;
  for (const i32 srp : {0, 1}) {
    SCOPED_TRACE(srp);
    IWQSRP = srp;
    KPO4P = KSAP = 0.5f;
    RWQRST();
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 c1 = WQCONC(l, k, 1), c2 = WQCONC(l, k, 2), c3 = WQCONC(l, k, 3);
        EXPECT_EQ(LIGHTEXT(l, k), c1 * CCHLC + c2 * CCHLD + c3 * CCHLG);
        // Without sorption the dissolved phosphate and silica are the totals; with it, the
        // particulate metal binds a share of them.
        const f32 p = srp == 0 ? 0.0f : WQCELLK3(l, k);
        if (srp == 1) {
          EXPECT_GT(p, 0.0f);
          EXPECT_LE(p, WQCONC(l, k, 20));
        }
        EXPECT_FLOAT_EQ(WQCELLK2(l, k), WQCONC(l, k, 10) / (KPO4P * p + 1.0f));
        EXPECT_FLOAT_EQ(WQCELLK1(l, k), WQCONC(l, k, 17) / (KSAP * p + 1.0f));
      }
  }
}

const char* const kC05 = "  0  0  0  0  0  0  0  1.0  1";
const char* const kC05Restart = "  2  0  0  0  0  0  0  1.0  1";

// One driver call at the loop's next step; true when it ran the kinetics.
// The sums of the binary outputs go through WQBINRST.OUT bit for bit; without wqbinrst.inp
// they keep the fresh start of a new run and the console says so.
TEST(WqRestart, BinaryOutputSumsCarryAcrossARestart) {
  WqDriver d(DriverSetup{});
  for (i32 nw = 1; nw <= NWQCONST; ++nw)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        WQVSUM(l, k, nw) = 1.0f / 3.0f * static_cast<f32>(l + 10 * k + 100 * nw);
        WQVMIN(l, k, nw) = 1.0f / 7.0f * static_cast<f32>(l);
      }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      TOCSUM(l, k) = 2.0f / 3.0f * static_cast<f32>(l * k);
      PRODIU(l, k, 4) = 1.0f / 9.0f * static_cast<f32>(l);
      DOTRANSACC2(l, k) = -1.0f / 11.0f * static_cast<f32>(k);
    }
  NWQAVG = 17;
  TWQAVG = 1.0f / 3.0f;
  NWQCOUNT = 5;
  WQSCALCC = 2.0f / 3.0f;
  const std::vector<f32> sums(WQVSUM.begin(), WQVSUM.end()), toc(TOCSUM.begin(), TOCSUM.end()),
      pro(PRODIU.begin(), PRODIU.end()), acc(DOTRANSACC2.begin(), DOTRANSACC2.end());
  WWQBINRST();
  write_file("wqbinrst.inp", read_file("#output/WQBINRST.OUT"));
  WQZERO();
  WQZERO2();
  WQZERO3();
  wq_restart_binary_sums();
  EXPECT_EQ(std::vector<f32>(WQVSUM.begin(), WQVSUM.end()), sums);
  EXPECT_EQ(std::vector<f32>(TOCSUM.begin(), TOCSUM.end()), toc);
  EXPECT_EQ(std::vector<f32>(PRODIU.begin(), PRODIU.end()), pro);
  EXPECT_EQ(std::vector<f32>(DOTRANSACC2.begin(), DOTRANSACC2.end()), acc);
  EXPECT_EQ(NWQAVG, 17);
  EXPECT_EQ(TWQAVG, 1.0f / 3.0f);
  EXPECT_EQ(NWQCOUNT, 5);
  EXPECT_EQ(WQSCALCC, 2.0f / 3.0f);

  std::filesystem::remove("wqbinrst.inp");
  WQZERO();
  ::testing::internal::CaptureStdout();
  wq_restart_binary_sums();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("NO WQBINRST.INP"), std::string::npos) << out;
  EXPECT_EQ(NWQAVG, 0);
  EXPECT_EQ(WQVSUM(2, 1, 1), 0.0f);
}

bool driver_call(WqDriver& d) {
  d.next_step();
  const i32 istl = NTIMELEVEL, is2tl = TWOLEVEL_ARG;
  WQ3D(istl, is2tl);
  return WQTIMEACC == 0.0f;
}

// A run of 16 driver calls against one restarted after 6, between two kinetic steps (every
// fourth step): with the clock file the restarted driver runs its kinetics at the same calls
// and gathers the same time bit for bit; a restart file of an older run, without it, starts
// the clock anew (its first call a kinetic step) and says so once.
TEST(WqRestart, ClockCarriesTheKineticScheduleAcrossARestart) {
  constexpr int kBefore = 6, kAfter = 10;
  for (const bool three : {false, true}) {
    SCOPED_TRACE(three ? "three-level loop" : "two-level loop");
    std::vector<bool> kinetic;
    std::vector<f32> gathered;
    std::string column, clock;
    f32 restart_day = 0.0f;
    i32 calls = 0;
    {
      DriverSetup s;
      s.three_level = three;
      WqDriver d(s);
      for (int c = 1; c <= kBefore + kAfter; ++c) {
        const bool k = driver_call(d);
        if (c == kBefore) {
          ASSERT_FALSE(k);
          WWQRST();
          WWQCLKRST();
          column = read_file("#output/WQWCRST.OUT");
          clock = read_file("#output/WQWCCLKRST.OUT");
          restart_day = static_cast<f32>(d.elapsed());
        }
        if (c > kBefore) {
          kinetic.push_back(k);
          gathered.push_back(WQTIMEACC);
        }
      }
      calls = ITNWQ;
    }
    ASSERT_NE(std::count(kinetic.begin(), kinetic.end(), true), 0);
    for (const bool with_clock : {true, false}) {
      SCOPED_TRACE(with_clock ? "with the clock" : "without the clock");
      DriverSetup s;
      s.three_level = three;
      s.start_day = restart_day;
      s.wq.edits = {WqEdit{"wq3dwc.inp", kC05, kC05Restart}};
      s.wq.files = {{"wqwcrst.inp", column}};
      if (with_clock) s.wq.files.push_back({"wqwcclkrst.inp", clock});
      WqDriver d(s);
      ::testing::internal::CaptureStdout();
      std::vector<bool> k;
      std::vector<f32> g;
      for (int c = 1; c <= kAfter; ++c) {
        k.push_back(driver_call(d));
        g.push_back(WQTIMEACC);
      }
      const std::string out = ::testing::internal::GetCapturedStdout();
      const std::string line = "WQ: NO WQWCCLKRST.INP: THE KINETIC CLOCK STARTS AT THIS STEP";
      if (with_clock) {
        EXPECT_EQ(k, kinetic);
        EXPECT_EQ(g, gathered);
        EXPECT_EQ(ITNWQ, calls);
        EXPECT_EQ(out.find(line), std::string::npos) << out;
      } else {
        EXPECT_TRUE(k[0]);
        EXPECT_EQ(ITNWQ, kAfter);
        EXPECT_EQ(testing::count_in(out, line), 1) << out;
      }
    }
  }
}

TEST(WqRestart, ClockFilesThatDoNotHoldTheClockStop) {
  std::string clock;
  {
    WqDriver d(DriverSetup{});
    WWQCLKRST();
    clock = read_file("#output/WQWCCLKRST.OUT");
  }
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = clock;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  const auto cut = [&](int lines) {
    const std::vector<std::string> l = split_lines(clock);
    std::string t;
    for (std::size_t i = 0; i + static_cast<std::size_t>(lines) < l.size(); ++i) t += l[i] + "\n";
    return t;
  };
  struct Bad {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::vector<Bad> cases = {
      {"unknown name", replaced("WQTSACC", "WQTSACX"), "\"WQTSACX\" IS NOT A CLOCK VALUE"},
      {"twice", replaced("WQTSACC", "WQTIMEACC"),
       "\"WQTIMEACC\" IS NOT A CLOCK VALUE, OR IS GIVEN TWICE"},
      {"bad value", replaced("ITNWQ  ", "ITNWQ x"), "READ ERROR IN THE VALUE OF ITNWQ"},
      {"short", cut(2), "UNEXPECTED END OF FILE: 2 CLOCK VALUES ARE MISSING"},
      // The heading line's step and time are held to what a writer gives.
      {"a model time of NaN on the heading line",
       "CC  WQ CLOCK RESTART FILE TIME STEP, TIME =         0          NaN" +
           clock.substr(clock.find('\n')),
       "WQWCCLKRST.INP: THE MODEL TIME OF THE HEADING LINE = NaN: ALLOWED IS ANY FINITE NUMBER"},
      {"a negative step on the heading line",
       "CC  WQ CLOCK RESTART FILE TIME STEP, TIME =        -5      0.00000" +
           clock.substr(clock.find('\n')),
       "WQWCCLKRST.INP: THE STEP OF THE HEADING LINE = -5: ALLOWED IS FROM 0 TO"},
      {"a heading line without its time",
       "CC  WQ CLOCK RESTART FILE TIME STEP, TIME =         0" + clock.substr(clock.find('\n')),
       "WQWCCLKRST.INP: LINE 1: THE MODEL TIME AFTER THE STEP IS NOT A NUMBER"},
  };
  std::string column;
  {
    WqDriver d(DriverSetup{});
    fill();
    WWQRST();
    column = read_file("#output/WQWCRST.OUT");
  }
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    DriverSetup s;
    // The column written stocks every algal group: all three on.
    s.wq.edits = {
        WqEdit{"wq3dwc.inp", kC05, kC05Restart},
        WqEdit{"wq3dwc.inp", "  1  0  0  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0",
               "  1  1  1  0  0  1  0  0  0  0  0  0  0  1  0  0  0  0  1  0  0"}};
    s.wq.files = {{"wqwcrst.inp", column}};
    WqDriver d(s);
    write_file("wqwcclkrst.inp", c.text);
    expect_wq_stop([&] { driver_call(d); }, c.message);
  }
}

// A restart of the water column whose sediment starts from the sets of wqsdici.inp: the first
// set applies at start-up, though the restored clock counts on from the run that wrote the
// restart, and the first call goes on from it.
TEST(WqRestart, FirstDiagenesisInitialSetAppliesUnderARestoredClock) {
  std::string column, clock;
  {
    WqDriver d(DriverSetup{});
    for (int c = 1; c <= 6; ++c) driver_call(d);
    WWQRST();
    WWQCLKRST();
    column = read_file("#output/WQWCRST.OUT");
    clock = read_file("#output/WQWCCLKRST.OUT");
  }
  DriverSetup s;
  s.start_day = 6.0f * 900.0f / 86400.0f;
  s.wq.edits = {WqEdit{"wq3dwc.inp", kC05, kC05Restart},
                WqEdit{"wq3dwc.inp", "  1  21  2  2  60  2  21  0  1  0  0  3600.0  0",
                       "  1  21  2  2  60  2  21  3  1  0  1  3600.0  0"},
                WqEdit{"wq3dwc.inp", "  4  0  2  0  0  0  0  1  0", "  4  0  1  0  0  0  0  1  0"},
                WqEdit{"wq3dwc.inp", " BENTHIC FLUXES                             wqbenflx.inp",
                       " BENTHIC FLUXES                             NONE"},
                WqEdit{"wq3dsd.inp", "  1  0  1  1  0", "  1  1  1  1  0"}};
  // The basin's 12 cells, I = 2..5 and J = 2..4, row by row: L = 2 + (I - 2) + 4 (J - 2).
  std::string set = "T1\nT2\nT3\nSKIPPED\nHEADER OF THE SET\n";
  for (i32 j = 2; j <= 4; ++j)
    for (i32 i = 2; i <= 5; ++i) {
      set += std::to_string(i) + " " + std::to_string(j);
      for (int v = 0; v < 18; ++v) set += " " + std::to_string(100 + i + 10 * j);
      set += "\n";
    }
  s.wq.files = {{"wqwcrst.inp", column}, {"wqsdici.inp", set + "      0 END\n"}};
  WqDriver d(s);
  EXPECT_EQ(ISMICOPT, 0);  // the set with the end marker was read
  for (i32 l = 2; l <= LA; ++l) EXPECT_EQ(GPON(l, 1), static_cast<f32>(100 + IL(l) + 10 * JL(l)));
  write_file("wqwcclkrst.inp", clock);
  driver_call(d);
  EXPECT_EQ(ITNWQ, 7);
}

}  // namespace
}  // namespace kova
