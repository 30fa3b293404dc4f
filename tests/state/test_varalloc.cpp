/*
 * Runs the model's variable setup on small generated projects and checks the state it leaves.
 * rich_project writes the input cards and files, varinit runs them, and the result carries the
 * exit code, the output, the log and the dimensions and array shapes that the tests read. One test
 * checks start values at two thread counts, one compares array bounds with the options on and off,
 * and one feeds sizes that must end in a message and a nonzero exit code. The expected bounds are
 * worked out from the card values, so a change to a card in rich_project also changes the tables
 * below.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/project_fixture.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using testing::CardChanges;
using testing::header_lines;
using testing::Project;
using testing::VarinitRun;

// A project with sediment, toxics, water quality, series and drifters switched on, so that
// most dimensions differ from 1 and from each other.
Project rich_project(bool options_on) {
  const std::string c6 =
      "0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
      "0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0\n"
      "1 0 0 0 0 0 0 0 0 0";
  // The options reach the project through three cards: C5 takes this switch, while C36A and C45A
  // take counts of their own, 3 and 4, or 0 when off.
  const std::string opt = options_on ? "1" : "0";
  Project p(CardChanges{
      {"C5", "0 0 0 " + opt + " 0 0 0 0 0 0 0 0"},
      {"C6", c6},
      {"C9A", "4 0 0 0.0 0.0 0"},
      {"C14", "2 0 0 0 0 0 0 0 0 0"},
      {"C22", "2 1 2 0 0 0 0 0 0 0 0"},
      {"C23", "0 0 1 0 0 0 0 0"},
      {"C36", "0 0 0 0 0 0 0 3 0"},
      {"C36A", (options_on ? "3" : "0") + std::string(" 0 0 0.0 0.0 0")},
      {"C44", "1 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n2 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0"},
      {"C45A", "0 0 0 " + std::string(options_on ? "4" : "0") + " 0.0 0.0 0.0 0.0"},
      {"C67", "1 0 0 0 0 0 0 0 0 0 0"}});
  // A card is two text lines followed by its data. C29 below is put together by hand because nine
  // more header lines stand before its data.
  auto card = [](const std::string& id, const std::string& data) {
    return id + " DESCRIPTION\n" + id + " HEADING\n" + data + "\n";
  };
  p.file("WQ3DWC.INP",
         card("C02", "0 21 2 1 1 1 1 3 1 1 1 3600.0 0") + card("C03", "1 0.0 0 0 0 0 0 0 0") +
             card("C04", "1 0 0 0 0 0 0 0") + card("C05", "0 0 0 0 1 0 0 0.0 0") +
             card("C06", "0 0.0 0.0 1.0 0 0 0 0") + "C29 DESCRIPTION\nC29 HEADING\n" +
             header_lines(9) + "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + card("C48", "0 0"));
  // One flow series: the 3 in its first line must match the three rows that follow, and each row
  // gives a time and four values, as many as the 4 layers on card C9A.
  p.file("QSER.INP", "0 3 86400.0 0.0 1.0 0.0 0\n0.0 1 1 1 1\n1.0 1 1 1 1\n2.0 1 1 1 1\n");
  return p;
}

TEST(Varalloc, EveryArrayHoldsItsStartValueForOneAndFourThreads) {
  const Project p = rich_project(true);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    const VarinitRun r = p.varinit(threads, "walk");
    ASSERT_EQ(r.run.code, 0) << r.run.out << r.run.err;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(r.not_at_start.empty()) << r.not_at_start.front();
    EXPECT_EQ(r.dim("THREADCOUNT"), threads);
    // LC 10 and KC 4 give upper bounds of 11 and 5, one more than each; the last extent follows
    // the thread count, so it is 1:4 on the second pass.
    EXPECT_EQ(r.shape("TRNTHRA"), "1:11,1:5,1:" + std::to_string(threads));
    EXPECT_EQ(r.shape("FZTRAN"), "1:11,0:5,1:" + std::to_string(threads));
    EXPECT_EQ(r.dim("ZLJSTART"), 0);
    EXPECT_EQ(r.dim("RHOWATER"), 1000);
    // Guards the check on start values: a run that listed no arrays would also report none away
    // from its start.
    EXPECT_GT(r.shapes.size(), 1100u);
  }
}

TEST(Varalloc, ShapesFollowTheRegistry) {
  const VarinitRun on = rich_project(true).varinit(1, "walk");
  ASSERT_EQ(on.run.code, 0) << on.run.out;
  // LC 10, KC 4, KB 3; classes 2 toxic, 1 cohesive, 2 non-cohesive; 21 water-quality
  // variables; flow series 1 of 3 points.
  EXPECT_EQ(on.dim("NSTDIM"), 5);
  EXPECT_EQ(on.dim("NCONDIM"), 30);
  // Each dimension reads lower:upper. A bound of 1:0 is an array that was created with no
  // elements, which differs from NOT CREATED. The 55 of the segment arrays equals 11 x 5, the
  // product of the two grid extents.
  const std::pair<const char*, const char*> shapes[] = {
      {"FACEU", "0:11"},
      {"WVEL", "1:11,0:5"},
      {"AV", "1:11,1:5"},
      {"QSERLK", "1:5,0:1"},
      {"CSERNOW", "1:5,0:1,1:30"},
      {"CSERTAB", "1:1,1:5,1:1,1:30"},
      {"QCTLTAB", "1:1,1:1,1:5,1:1"},
      {"TOXFPW", "1:11,1:5,1:7,1:2"},
      {"SEDKCLS", "1:11,0:5,1:5"},
      {"BEDQWAT", "1:11,1:5"},
      {"WQCONC", "1:11,1:5,0:21"},
      {"ZLJFRAC", "1:1,1:3,1:10"},
      {"SNAPSHOT_TIMES", "1:5000"},
      {"FETCHMSKA", "0:11"},
      {"MAPPG_I1", "1:6"},
      {"VEGSERB", "0:100"},
      {"MHKCELLS", "1:0,1:3"},
      {"CHANTYPE", "1:0"},
      {"OBCSAVE", "NOT CREATED"},
      {"ICESERT", "NOT CREATED"},
      {"MHKPWRCELL", "NOT CREATED"},
      {"FPOCTAB", "1:11,1:4"},
      {"FOODTAB", "1:11,1:4"},
      {"SEDROUGHZ0", "1:11"},
      {"IFPSEG", "1:55,1:10"},
      {"NFPSEG", "0:55"},
      {"ICMCMAPA", "1:55"},
      {"SEDCONIDX", "1:1"},
      {"TOXCONIDX", "1:2"},
  };
  for (const auto& [name, shape] : shapes) EXPECT_EQ(on.shape(name), shape) << name;

  // With the options off the six option-sized arrays have extent 1; the one with lower
  // bound 0 runs from 0 to 1.
  const VarinitRun off = rich_project(false).varinit(1, "walk");
  ASSERT_EQ(off.run.code, 0) << off.run.out;
  const std::pair<const char*, const char*> small[] = {
      {"FPOCTAB", "1:1,1:1"}, {"FOODTAB", "1:1,1:1"}, {"SEDROUGHZ0", "1:1"},
      {"IFPSEG", "1:1,1:1"},  {"NFPSEG", "0:1"},      {"ICMCMAPA", "1:1"},
  };
  for (const auto& [name, shape] : small) EXPECT_EQ(off.shape(name), shape) << name;
}

// Each case passes the limit before it and fails at a different one. LC 2147483647 still fits a
// 32-bit integer, but LCDIM is one more. 40000001 x 51 = 2040000051 stays below 2147483647, so
// there the memory is what runs out. 100000001 x 31 = 3100000031 is beyond that range, and the
// fourth value of C5 switches on the option that needs the product.
TEST(Varalloc, TooLargeProjectsStopBeforeAnyArrayIsCreated) {
  struct Case {
    const char* what;
    const char* c9;
    const char* c9a;
    const char* c5;
    std::vector<std::string> messages;
  } cases[] = {
      {"LC at the top of the integer range",
       "5 5 2147483647 8 0 1 0 0 0 0 0 0.0 0.0",
       "3 0 0 0.0 0.0 0",
       "0 0 0 0 0 0 0 0 0 0 0 0",
       {"DIMENSION LCDIM = 2147483648", "CARD C9"}},
      {"a grid larger than the memory",
       "5 5 40000000 8 0 1 0 0 0 0 0 0.0 0.0",
       "50 0 0 0.0 0.0 0",
       "0 0 0 0 0 0 0 0 0 0 0 0",
       {"MODEL STATE TOO LARGE FOR THIS MACHINE", "BYTES", "CARD C9 LC", "CARD C9A KC"}},
      {"a product dimension beyond 32 bits",
       "5 5 100000000 8 0 1 0 0 0 0 0 0.0 0.0",
       "30 0 0 0.0 0.0 0",
       "0 0 0 1 0 0 0 0 0 0 0 0",
       {"EXCEEDS THE 32-BIT INDEX RANGE", "CARD C9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VarinitRun r = Project(CardChanges{{"C9", c.c9}, {"C9A", c.c9a}, {"C5", c.c5}}).varinit();
    EXPECT_TRUE(r.run.exited) << "no crash or kill";
    EXPECT_NE(r.run.code, 0);
    for (const std::string& m : c.messages) {
      EXPECT_NE(r.run.out.find(m), std::string::npos) << m << "\n" << r.run.out;
      EXPECT_NE(r.log.find(m), std::string::npos) << m;
    }
    EXPECT_EQ(r.run.out.find("ZEROING REAL ARRAYS"), std::string::npos);
  }
}

}  // namespace
}  // namespace kova
