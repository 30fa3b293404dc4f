// The fixed-width writer: field editing and rounding, records, reversion, values that
// run out, programming errors that stop the run, concurrent use of the format cache, and
// the free-format line writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <thread>
#include <variant>
#include <vector>

#include "common/format.hpp"

namespace kova {
namespace {

using V = std::variant<std::int64_t, double, float, bool, const char*>;

struct Case {
  const char* format;
  std::vector<V> values;
  const char* want;
  TextAlign align = TextAlign::Right;
};

std::string run(const Case& c, Columns rule = Columns::Apart) {
  Fmt f(c.format, c.align);
  for (const V& v : c.values) std::visit([&](auto x) { f << x; }, v);
  return f.str(rule);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Case kFields[] = {
    // Exponent form: 0.d...d mantissa, the 0 only when it fits.
    {"(E12.4)", {12.345}, "  0.1235E+02\n"},
    {"(E10.4)", {-12.345}, "-.1235E+02\n"},
    {"(E10.4)", {9.99996}, "0.1000E+02\n"},
    {"(E10.4)", {0.0}, "0.0000E+00\n"},
    {"(E11.4)", {-0.0}, " 0.0000E+00\n"},
    {"(E10.4)", {1.5e-100}, "0.1500E-99\n"},
    {"(E12.4)", {1.2346e100}, "  0.1235+101\n"},
    {"(E11.4)", {-1.5e-101}, "-0.1500-100\n"},
    {"(E12.4E3)", {12.345}, " 0.1235E+002\n"},
    {"(E10.3)", {std::int64_t{5}}, " 0.500E+01\n"},
    {"(E10.3)", {-kInf}, "**********\n"},
    // Scale factor: digits before the point in E fields; F fields are written times 10^k,
    // rounded from the exact value (1.2345 is stored just below it).
    {"(1P,E10.3)", {12.34}, " 1.234E+01\n"},
    {"(1PE10.3)", {0.0}, " 0.000E+00\n"},
    {"(2P,E12.4)", {12.345}, "  12.345E+00\n"},
    {"(-1P,E12.4)", {12.345}, "  0.0123E+03\n"},
    {"(1P,F8.2)", {1.2345}, "   12.34\n"},
    {"(-2P,F8.1)", {1234.0}, "    12.3\n"},
    {"(-2P,F8.1)", {1245.0}, "    12.4\n"},
    {"(ES11.3)", {12.345}, "  1.235E+01\n"},
    // Fixed point: rounding of the exact binary value, carries, the optional 0.
    {"(F6.4)", {0.5}, "0.5000\n"},
    {"(F5.4)", {0.5}, ".5000\n"},
    {"(F6.3)", {9.9996}, "10.000\n"},
    {"(F6.3)", {9.9995}, " 9.999\n"},   // the double lies below 9.9995
    {"(F6.3)", {9.9995f}, "10.000\n"},  // the float lies above it
    {"(F8.2)", {-0.001}, "    0.00\n"},
    {"(F5.0)", {3.7}, "   4.\n"},
    {"(F3.0)", {0.3}, " 0.\n"},
    {"(E10.0)", {21600.0}, "    2.E+04\n"},
    {"(E10.0)", {-0.004}, "   -4.E-03\n"},
    {"(F7.1)", {std::int64_t{12}}, "   12.0\n"},
    {"(F10.2)", {kNaN}, "**********\n"},
    // General: F form while the rounded value lies in [0.1, 10^d), blanks for the exponent.
    {"(G10.3)", {12.345}, "  12.3    \n"},
    {"(G10.3)", {999.6}, " 0.100E+04\n"},
    {"(G10.3)", {0.0}, "  0.00    \n"},
    {"(G10.3)", {0.01}, " 0.100E-01\n"},
    // Integers.
    {"(I4.4)", {std::int64_t{12}}, "0012\n"},
    {"(I5)", {std::int64_t{-42}}, "  -42\n"},
    {"(I5.3)", {std::int64_t{-7}}, " -007\n"},
    {"(I0)", {std::int64_t{-15}}, "-15\n"},
    {"(I4.0)", {std::int64_t{0}}, "    \n"},
    // Logicals and texts.
    {"(L3,L1)", {true, false}, "  TF\n"},
    {"(A5)", {"ab"}, "   ab\n"},
    {"(A5)", {"ab"}, "ab   \n", TextAlign::Left},
    {"(A2,A)", {"abcd", "abcd"}, "ababcd\n"},
    {"('It''s',1X,\"say \"\"hi\"\"\")", {}, "It's say \"hi\"\n"},
    // Positioning: T and TL overwrite, X and TR leave gaps, nothing trails.
    {"(I3,T2,I1)", {std::int64_t{123}, std::int64_t{9}}, "193\n"},
    {"(A,TL2,A)", {"abc", "X"}, "aXc\n"},
    {"(I1,TR3,I1)", {std::int64_t{1}, std::int64_t{2}}, "1   2\n"},
    {"(T5,I1)", {std::int64_t{7}}, "    7\n"},
    {"(I2,5X)", {std::int64_t{1}}, " 1\n"},
    // Values running out: literals before the next data field are still written, ":" and
    // the final parenthesis end the record.
    {"(I2,' AND ',I2)", {std::int64_t{1}}, " 1 AND \n"},
    {"(I2,:,' AND ',I2)", {std::int64_t{1}}, " 1\n"},
    {"(I5)", {}, "\n"},
    {"(/,'INPUT ECHO NCARD = ',A,/)", {"5"}, "\nINPUT ECHO NCARD = 5\n\n"},
    {"(/,/)", {}, "\n\n\n"},
    {"(/)", {}, "\n\n"},
    {"(3/)", {}, "\n\n\n\n"},
    {"('NRCAL3D = ',I5/)", {std::int64_t{7}}, "NRCAL3D =     7\n\n"},
    // Reversion: from the start without groups, else from the last outer group with its
    // count; the scale factor stays in force.
    {"(I2,I3)", {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}, " 1  2\n 3\n"},
    {"(2I5,'X')", {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}, "    1    2X\n    3\n"},
    {"(1P,2E10.3)", {12.34, 0.5, -2.0}, " 1.234E+01 5.000E-01\n-2.000E+00\n"},
};

TEST(Fmt, FieldsRecordsAndReversionFollowTheEditDescriptors) {
  for (const Case& c : kFields) EXPECT_EQ(run(c), c.want) << "format " << c.format;
}

// A finite number that does not fit its field keeps as many digits as the field holds, in
// exponent form; one that fills its field right after a number gives up its first column, so
// that numbers never run together; only what is not finite prints as asterisks.
const Case kOverflow[] = {
    // Too wide for F: exponent form in the field, as many digits as fit.
    {"(F17.9)", {1234567890.5}, "1.23456789050E+09\n"},
    {"(F17.9)", {-1234567890.5}, "-1.2345678905E+09\n"},
    {"(F15.7)", {2.5e9f}, "2.500000000E+09\n"},
    {"(F12.4)", {12345678.9}, "1.234568E+07\n"},
    {"(F12.2)", {1e300}, "1.00000E+300\n"},
    {"(F12.4)", {-1e-300}, "      0.0000\n"},  // rounds to zero: fits as before
    {"(1P,F8.2)", {1e6}, "1.00E+07\n"},        // the scaled value
    // Where "d.dE+xx" does not fit, the short exponent form keeps more digits; where even that
    // does not fit, the shortest form takes the columns it needs.
    {"(F6.1)", {std::int64_t{1234567}}, "1.23E6\n"},
    {"(F5.3)", {9.9996}, "1.0E1\n"},
    {"(F4.1)", {-12345.0}, "-1E4\n"},
    {"(F6.1)", {1.5e-20}, "   0.0\n"},
    {"(F2.0)", {123.0}, "1E2\n"},
    // E, ES and G fields.
    {"(E10.5)", {-12.3456}, "-1.235E+01\n"},
    {"(E9.4E1)", {12.345e10}, "1.234E+11\n"},
    {"(E7.2)", {-0.25}, "-2.5E-1\n"},
    {"(ES8.3)", {-12.5}, "-1.2E+01\n"},
    {"(G8.3)", {-1.25e30}, "-1.2E+30\n"},
    // Integers keep every digit.
    {"(I3)", {std::int64_t{-123}}, "-123\n"},
    {"(I5,F6.1)", {std::int64_t{123456}, 1.5}, "123456   1.5\n"},
    // Not finite: asterisks.
    {"(F10.2)", {kNaN}, "**********\n"},
    {"(E10.3)", {-kInf}, "**********\n"},
    // A field right after a number keeps its first column blank: F first gives up its leading
    // 0 or decimals, E its leading 0, then exponent form; I takes a column more. After a
    // text, a literal or a blank nothing changes.
    {"(2I5)", {std::int64_t{12345}, std::int64_t{12345}}, "12345 12345\n"},
    {"(I5,F17.9)", {std::int64_t{12345}, -123456.123456789}, "12345 -123456.12345679\n"},
    {"(I2,F6.4)", {std::int64_t{10}, 0.5}, "10 .5000\n"},
    {"(2F6.2)", {999.99, -99.99}, "999.99 -100.\n"},
    {"(2F5.0)", {1.0, -1234.0}, "   1. -1E3\n"},
    {"(I4,E7.1)", {std::int64_t{1000}, 3.0}, "1000 .3E+01\n"},
    {"(I4,E7.1)", {std::int64_t{1}, -12.0}, "   1 -1.2E1\n"},
    {"(I2,G8.3)", {std::int64_t{10}, -1.25e30}, "10 -1.2E30\n"},
    {"(72E7.1)", {-1.0, -2.0, 3.0}, "-.1E+01 -2.0E0 .3E+01\n"},
    {"(I5,3F17.9)",
     {std::int64_t{1}, 1e10, -2e10, 12345678.0f},
     "    1 1.0000000000E+10 -2.000000000E+10 1.2345678000E+07\n"},
    // An integer too wide for its I field right after a word keeps a blank before it too (a
    // report's step count); one that fits, and after other text, nothing changes.
    {"(' ENDING AT TIME STEP',I5)", {std::int64_t{123456}}, " ENDING AT TIME STEP 123456\n"},
    {"(' ENDING AT TIME STEP',I5)", {std::int64_t{12345}}, " ENDING AT TIME STEP12345\n"},
    {"('wv',I3.3,'.inp')", {std::int64_t{7}}, "wv007.inp\n"},
    {"(' ENDING AT TIME STEP',I5)", {std::int64_t{480}}, " ENDING AT TIME STEP  480\n"},
    {"('OVER',I5,' STEPS')", {std::int64_t{123456}}, "OVER 123456 STEPS\n"},
    {"('N=',I5)", {std::int64_t{12345}}, "N=12345\n"},
    {"('MAP',2I1)", {std::int64_t{5}, std::int64_t{9}}, "MAP59\n"},
    {"(A2,F5.1)", {"ab", -12.5}, "ab-12.5\n"},
    {"('X=',F5.1)", {-12.5}, "X=-12.5\n"},
    {"(I2,1X,F5.1)", {std::int64_t{10}, -12.5}, "10 -12.5\n"},
    {"(I2,T2,I2)", {std::int64_t{12}, std::int64_t{34}}, "134\n"},  // T: not after the number
    {"(I2,5I1)",
     {std::int64_t{6}, std::int64_t{9}, std::int64_t{5}, std::int64_t{5}, std::int64_t{5},
      std::int64_t{9}},
     " 695559\n"},  // a map row of cell codes
    {"(3I2)", {std::int64_t{10}, std::int64_t{11}, std::int64_t{-1}}, "1011-1\n"},
    // Asterisks after a number keep the blank too.
    {"(F9.4,F13.4)", {-421.165, kNaN}, "-421.1650 ************\n"},
    {"(I5,E10.3)", {std::int64_t{12345}, kInf}, "12345 *********\n"},
    {"(F8.5,F1.0)", {-3.857, -kInf}, "-3.85700 *\n"},        // a field of one grows
    {"(G10.3,F6.1)", {12.345, kNaN}, "  12.3    ******\n"},  // after a blank: the whole field
};

TEST(Fmt, FiniteNumbersNeverTurnIntoAsterisksNorRunTogether) {
  for (const Case& c : kOverflow) EXPECT_EQ(run(c), c.want) << "format " << c.format;
}

// The files read by column: every value that fits its field is written exactly as the format
// gives it, wherever it stands, so that the columns of a record never move; only a value too
// wide for its field changes (exponent form in the field's width, or an integer written whole).
const Case kExact[] = {
    {"(2I5)", {std::int64_t{12345}, std::int64_t{10000}}, "1234510000\n"},
    {"(I5,2X,E12.4,10I5)",
     {std::int64_t{10000}, -1.5, std::int64_t{10001}, std::int64_t{99999}, std::int64_t{7}},
     "10000   -0.1500E+011000199999    7\n"},
    {"(2F6.2)", {999.99, -99.99}, "999.99-99.99\n"},
    {"(I4,E7.1)", {std::int64_t{1000}, 3.0}, "10000.3E+01\n"},
    {"(3I2)", {std::int64_t{10}, std::int64_t{11}, std::int64_t{-1}}, "1011-1\n"},
    {"(F6.2,F6.2)", {1.0, 12345.678}, "  1.001.23E4\n"},  // too wide: exponent in 6
    {"(F6.2,F6.2)", {12345.678, 1.0}, "1.23E4  1.00\n"},
    {"(2(E10.3,F10.5))", {0.0, 1234.5678, -0.5, 1.0}, " 0.000E+001234.56780-0.500E+00   1.00000\n"},
    {"(I3,I3)", {std::int64_t{1}, std::int64_t{12345}}, "  112345\n"},  // an integer whole
    {"(F6.2,F6.2)", {999.99, kNaN}, "999.99******\n"},
    {"(I5,E10.3)", {std::int64_t{12345}, -kInf}, "12345**********\n"},
    {"('STEP',I5)", {std::int64_t{12345}}, "STEP12345\n"},
};

TEST(Fmt, TheExactRuleKeepsTheColumnsOfEveryValueThatFits) {
  for (const Case& c : kExact) EXPECT_EQ(run(c, Columns::Exact), c.want) << "format " << c.format;
  // One write gives each rule on request, whichever came first.
  Fmt f("(2I5)");
  f << 12345 << 10000;
  EXPECT_EQ(f.str(Columns::Exact), "1234510000\n");
  EXPECT_EQ(f.str(), "12345 10000\n");
  EXPECT_EQ(f.str(Columns::Exact), "1234510000\n");
}

// Half a unit of the last digit a word holds: 0.005 for "-12.35", 5000 for "1.2E+05" or
// "1.2+5", 0.5 for "-1E0".
double half_unit(const std::string& w) {
  std::size_t e = w.find_first_of("Ee");
  if (e == std::string::npos) e = w.find_first_of("+-", 1);
  const std::string mant = w.substr(0, e);
  const int x =
      e == std::string::npos ? 0 : std::atoi(w.c_str() + e + (w[e] == 'E' || w[e] == 'e'));
  const std::size_t point = mant.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mant.size() - point - 1);
  return 0.5 * std::pow(10.0, x - decimals);
}

// Values of every magnitude and sign in tight records: a reader that splits the line on
// blanks gets every value back, rounded to the digits it was printed with.
TEST(Fmt, EveryNumberOfATightRecordReadsBackBetweenBlanks) {
  const char* const formats[] = {"(6F8.3)", "(6E9.2)", "(6G10.3)", "(1P,6E8.1)", "(6F5.1)"};
  std::uint64_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;  // [0, 1)
  };
  for (const char* form : formats) {
    for (int rec = 0; rec < 400; ++rec) {
      std::vector<double> v(6);
      Fmt f(form);
      for (double& x : v) {
        x = (next() < 0.5 ? -1.0 : 1.0) * std::pow(10.0, 60.0 * next() - 30.0);
        f << x;
      }
      std::istringstream in(f.str());
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      ASSERT_EQ(words.size(), v.size()) << form << ": " << f.str();
      for (std::size_t k = 0; k < v.size(); ++k) {
        char* end = nullptr;
        const double r = std::strtod(words[k].c_str(), &end);
        ASSERT_EQ(*end, '\0') << form << ": " << f.str();
        // The exact binary value is rounded: within half a unit, the unit's own rounding aside.
        EXPECT_LE(std::fabs(r - v[k]), half_unit(words[k]) * (1.0 + 1e-9))
            << form << ": " << words[k] << " for " << v[k];
      }
    }
  }
}

TEST(Fmt, ReversionRepeatsTheLastOuterGroupWithItsCount) {
  Case c{"(I3,2(1X,I2,2(I3)))", {}, ""};
  for (std::int64_t k = 1; k <= 15; ++k) c.values.push_back(k);
  EXPECT_EQ(run(c), "  1  2  3  4  5  6  7\n  8  9 10 11 12 13\n 14 15\n");
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Fmt, FourteenValuesInTwelvePerLineGiveTwelveThenTwo) {
  std::vector<float> v(14);
  for (int k = 0; k < 14; ++k) v[k] = 0.25f * static_cast<float>(k);
  const std::string s = Fmt("(12F12.4)").items(v.data(), 14).str();
  const auto l = lines(s);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].size(), 144u);
  EXPECT_EQ(l[1], "      3.0000      3.2500");
  EXPECT_EQ(s.back(), '\n');
}

TEST(Fmt, GroupReversionContinuesAfterSeventyFiveValues) {
  Fmt f("(3I5,12F7.3,5(15X,12F7.3))");
  f << 1 << 2 << 3;
  for (int k = 1; k <= 100; ++k) f << 0.5 * k;
  const auto l = lines(f.str());
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].size(), 15u + 72u * 7u + 5u * 15u);  // 3 integers and 72 reals
  EXPECT_EQ(l[0].substr(0, 22), "    1    2    3  0.500");
  EXPECT_EQ(l[0].substr(l[0].size() - 7), " 36.000");
  EXPECT_EQ(l[1].size(), 3u * 15u + 28u * 7u);  // the other 28 reals, each 12 after 15X
  EXPECT_EQ(l[1].substr(0, 22), std::string(15, ' ') + " 36.500");
  EXPECT_EQ(l[1].substr(l[1].size() - 7), " 50.000");
}

TEST(Fmt, TextValuesOutliveTheGrowthOfTheTextStore) {
  Fmt f("(20(A,1X))");
  std::string want;
  for (int k = 0; k < 20; ++k) {
    const std::string t(k + 1, static_cast<char>('a' + k));
    f << t;
    want += t + " ";
  }
  want.pop_back();
  EXPECT_EQ(f.str(), want + "\n");
  EXPECT_EQ(fmt("(A8,I3)", Text<8>("ab"), 5), "ab        5\n");
}

// A wrong value or a bad format is a programming error: the run stops naming the format.
TEST(FmtDeathTest, MismatchedValuesAndBadFormatsStopNamingTheFormat) {
  struct Stop {
    void (*write)();
    const char* message;
  };
  const Stop stops[] = {
      {[] { fmt("(2I5)", 1, 2.5); }, "FORMAT \\(2I5\\): VALUE 2 IS A REAL, GIVEN TO 2I5"},
      {[] { fmt("(F10.2)", "abc"); }, "FORMAT \\(F10.2\\): VALUE 1 IS A TEXT"},
      {[] { fmt("(A5)", 3); }, "VALUE 1 IS AN INTEGER, GIVEN TO A5"},
      {[] { fmt("('X')", 1); }, "FORMAT \\('X'\\): NO FIELD TO WRITE VALUE 1"},
      {[] { fmt("(5P,E10.3)", 1.0); }, "SCALE FACTOR 5P DOES NOT SUIT E10.3"},
      {[] { fmt("(I5,,F10.2)", 1); },
       "FORMAT ERROR: EMPTY FIELD AT CHARACTER 5 OF \\(I5,,F10.2\\)"},
      {[] { fmt("(F10)", 1.0); }, "FORMAT ERROR: FIELD NEEDS .d"},
      {[] { fmt("(2(I5)", 1); }, "FORMAT ERROR: MISSING \\)"},
      {[] { fmt("(Q5)", 1); }, "FORMAT ERROR: UNKNOWN FIELD"},
      {[] { fmt("I5", 1); }, "FORMAT ERROR: IT MUST BEGIN WITH \\("},
      {[] { fmt("(I5)X", 1); }, "FORMAT ERROR: TEXT AFTER THE CLOSING \\)"},
      {[] { fmt("('abc)"); }, "FORMAT ERROR: UNCLOSED QUOTE"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Stop& s : stops) {
    // The stop writes to the console: send it where the death test looks.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          s.write();
        },
        testing::ExitedWithCode(1), s.message);
  }
}

TEST(Fmt, ThreadsShareTheCacheWhileAddingFormats) {
  constexpr int kThreads = 8;
  std::vector<std::thread> team;
  std::vector<int> bad(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    team.emplace_back([t, &bad] {
      for (int k = 0; k < 2000; ++k) {
        const int w = 6 + (k * 7 + t) % 40;
        const std::string spec = "(I" + std::to_string(w) + ",1X,F" + std::to_string(w) + ".2)";
        const std::string got = fmt(spec, k, 0.25 * k);
        std::string want = std::to_string(k);
        want = std::string(w - want.size(), ' ') + want;
        char r[64];
        std::snprintf(r, sizeof r, "%*.2f", w, 0.25 * k);
        if (got != want + " " + r + "\n") ++bad[t];
      }
    });
  }
  for (auto& th : team) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

TEST(ListOut, OneLineOfBlankSeparatedValuesThatReadBackAsWritten) {
  EXPECT_EQ((ListOut() << 1 << 2.5 << 0.1f << 3.0 << true << "abc" << -0.0).str(),
            " 1 2.5 0.1 3.0 T abc -0.0\n");
  const double reals[] = {1.0 / 3.0, 1e-300, 6.02214076e23, 1e20, -123456789.0, 0.1 + 0.2};
  ListOut out;
  out.items(reals, 6);
  std::istringstream in(out.str());
  for (double r : reals) {
    std::string tok;
    in >> tok;
    EXPECT_EQ(std::strtod(tok.c_str(), nullptr), r) << tok;
    EXPECT_NE(tok.find_first_of(".E"), std::string::npos) << tok;
  }
  const float f = 16777216.0f;
  EXPECT_EQ((ListOut() << f << 1e-8f).str(), " 16777216.0 1E-08\n");
}

}  // namespace
}  // namespace kova
