// The Courant check of the explicit transport: a cell whose outflow over the transport step
// passes its water volume gets one line naming the cell, the layer, the step and the number,
// once in the run; the step is the one the transport takes (2 DT on three-level steps); which
// cell is named does not depend on the thread count.
#include <gtest/gtest.h>

#include <string>

#include "main/child_process.hpp"
#include "transport_fixture.hpp"

namespace kova {
namespace {

using testing::count_of;
using testing::make_transport_basin;
using testing::TransportSetup;

void basin(int threads) {
  TransportSetup s;
  s.ni = 6;
  s.nj = 4;
  s.kc = 4;
  s.threads = threads;
  make_transport_basin(s);
  for (i32 l = 1; l <= LC; ++l) H1P(l) = H2P(l) = HP(l);
}

// The console text of one check at step n with the time-level switch istl.
std::string check_at(i32 n, i32 istl) {
  N = n;
  DTSTEP = istl == 3 ? DTTWICE : DT;
  ::testing::internal::CaptureStdout();
  courant_check(istl);
  return ::testing::internal::GetCapturedStdout();
}

// Vertical flow through the top of layer k of cell (i, j) that drains the layer in `steps`
// two-level steps [m/s].
void drain_up(i32 i, i32 j, i32 k, f32 steps) {
  const i32 l = LIJ(i, j);
  QZTRAN(l, k) = HP(l) * LAYERFRAC(k) / (steps * DT);
}

TEST(CourantCheck, NamesACrossingCellOnceAndTheNextOneLater) {
  basin(1);
  drain_up(3, 2, 2, 1.25f);  // Courant number 0.8 on a two-level step
  EXPECT_EQ(check_at(1, 2), "") << "below 1";
  const std::string first = check_at(2, 3);  // 1.6 over 2 DT
  EXPECT_EQ(first,
            "  VERTICAL COURANT NUMBER    1.600 OF THE CONSTITUENT TRANSPORT ABOVE 1 AT I,J,K =    "
            "3    2    2, STEP N =       2\n");
  EXPECT_EQ(check_at(3, 3), "") << "a cell is named once a run";

  // Outflow through the east face of a second cell, bottom layer: horizontal.
  const i32 l = LIJ(5, 3);
  QXTRAN(l + 1, 1) = 3.0f * HP(l) / (DT * CELLAREAINV(l));
  const std::string second = check_at(4, 2);
  EXPECT_EQ(count_of(second, "  HORIZONTAL COURANT NUMBER    3.000"), 1) << second;
  EXPECT_EQ(count_of(second, "I,J,K =    5    3    1, STEP N =       4"), 1) << second;

  // A number that fills its field stays apart from the text before it.
  drain_up(4, 3, 3, 1.0f / 4847.5f);
  const std::string third = check_at(5, 2);
  EXPECT_EQ(count_of(third, "  VERTICAL COURANT NUMBER 4847."), 1) << third;
}

TEST(CourantCheck, TheLargestNewCellIsNamedOnAnyThreadCount) {
  std::string text[2];
  for (int t = 0; t < 2; ++t) {
    basin(t == 0 ? 1 : 4);
    drain_up(2, 2, 1, 0.5f);   // 2
    drain_up(6, 4, 3, 0.2f);   // 5: the largest
    drain_up(4, 3, 2, 0.25f);  // 4
    text[t] = check_at(7, 2);
  }
  EXPECT_EQ(count_of(text[0], "I,J,K =    6    4    3"), 1) << text[0];
  EXPECT_EQ(count_of(text[0], "\n"), 1) << "one line a step";
  EXPECT_EQ(text[0], text[1]);
}

// A dry cell and a cell without water get no number whatever flows out of them; on equal numbers
// the horizontal one of a layer is kept before the vertical one, and a lower layer before an
// upper one.
TEST(CourantCheck, DryAndEmptyCellsGetNoNumberAndTiesKeepTheFirst) {
  basin(1);
  const f32 q = 0.75f * HP(LIJ(2, 2)) * LAYERFRAC(2) / DT;  // vertical Courant number 0.75
  // Horizontal and vertical outflow of layer 2 with equal numbers: the area factor and the
  // layer factor are powers of two, so both products are exact.
  const i32 tie = LIJ(2, 2);
  CELLAREAINV(tie) = 1.0f / 4096.0f;
  ASSERT_EQ(DZINTF(2), 4.0f);
  QXTRAN(tie + 1, 2) = 16384.0f * q;
  QZTRAN(tie, 2) = q;
  // The same vertical outflow from layers 1 and 3.
  const i32 twice = LIJ(4, 2);
  QZTRAN(twice, 1) = QZTRAN(twice, 3) = q;
  const i32 dry = LIJ(3, 3), empty = LIJ(5, 3), below = LIJ(2, 4);
  CELLWET(dry) = false;
  H1P(empty) = 0.0f;
  H1P(below) = -1.0f;
  for (const i32 l : {dry, empty, below}) {
    QXTRAN(l + 1, 1) = 1e6f;
    QZTRAN(l, 2) = 1e6f;
  }
  EXPECT_EQ(check_at(1, 2), "");
  EXPECT_EQ(COURANTLAY(tie), 2);
  EXPECT_FLOAT_EQ(COURANTNUM(tie), 0.75f);
  EXPECT_EQ(COURANTLAY(twice), -1);
  EXPECT_FLOAT_EQ(COURANTNUM(twice), 0.75f);
  for (const i32 l : {dry, empty, below}) {
    EXPECT_EQ(COURANTNUM(l), 0.0f) << l;
    EXPECT_EQ(COURANTLAY(l), 0) << l;
  }
}

}  // namespace
}  // namespace kova
