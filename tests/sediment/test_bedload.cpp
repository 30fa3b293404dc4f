// Bed load of a sand class: the coefficient formulas, the rate on a uniform flow, the channel
// with an outflow connection, the critical value of each formula, closed faces and open-boundary
// cells, the limit to the sand of the top layer, and the same faces whatever the blocks and
// threads.
#include <gtest/gtest.h>

#include <cmath>

#include "sand_fixture.hpp"

namespace kova::testing {
namespace {

class BedLoad : public SandTest {};

// Bed load of class 1 with the settling velocity the sand step gives it.
void run_bedload() {
  class_constants(1);
  for (i32 l = 2; l <= LA; ++l) SEDKCLS(l, 0, 1) = SEDCLSP4(1);
  BEDLOAD(1, 1);
}

TEST_F(BedLoad, CoefficientFormulas) {
  EXPECT_EQ(FSBDLD(1e-3f, 1e-2f, 1e-3f, 2.0f, 0.5f, 0.5f, 0.05f, 7.5f, 0), 7.5f);
  EXPECT_EQ(FSBDLD(1e-3f, 1e-2f, 1e-3f, 2.0f, 0.5f, 0.5f, 0.05f, 7.5f, 5), 0.0f);
  // Formula 3 forms its own critical value: 0.0053 / 0.03^2.2 with equal hiding and exposure.
  const f32 f3 = FSBDLD(1e-3f, 1e-2f, 1e-3f, 2.0f, 0.5f, 0.5f, 0.05f, 7.5f, 3);
  EXPECT_EQ(f3, FSBDLD(1e-3f, 1e-2f, 1e-3f, 2.0f, 0.5f, 0.5f, 9.0f, 7.5f, 3));
  EXPECT_NEAR(f3, 0.0053 / std::pow(0.03, 2.2), 1e-4 * f3);
  // Formula 2: 2.0367 (h / d)^0.33333 at equal hiding and exposure.
  EXPECT_NEAR(FSBDLD(1e-3f, 1e-2f, 1e-3f, 1.0f, 0.5f, 0.5f, 0.05f, 7.5f, 2),
              2.0367 * std::pow(1000.0, 0.33333), 1e-3);
}

// d 0.5 mm, theta 0.1236 against 0.047: 8 (theta - theta_c)^1.5 rho_s sqrt(g' d) d.
TEST_F(BedLoad, UniformFlowAndOutflowConnection) {
  SandSetup s;
  s.ni = 10, s.nj = 1, s.dx = s.dy = 10.0f, s.tau = 1e-3f, s.u = 1.0f;
  make_sand(s);
  IBEDLOAD = 1;
  BEDLDFLAG = 1;
  BEDLOADSW1(1) = LIJ(10, 1);
  BEDLOADSW2(1) = 0;
  BEDLOADFAC(1) = 1.0f;
  run_bedload();
  for (i32 l = 2; l <= LA; ++l) EXPECT_NEAR(SNDBLRATE(l), 20.20, 0.001 * 20.20);
  EXPECT_NEAR(SNDEQCONC(2, 1), 2.020, 0.001 * 2.020);
  double total = 0.0;
  for (i32 l = 2; l <= LA; ++l) {
    if (l > 2) {
      EXPECT_NEAR(SNDEQCONC(l, 1), 0.0, 1e-5) << l;
    }
    total += double(SNDEQCONC(l, 1)) * CELLAREA(l);
  }
  EXPECT_NEAR(SNDBLFLUX(LIJ(10, 1), 1), 202.0, 0.2);
  EXPECT_NEAR(total, SNDBLFLUX(LIJ(10, 1), 1), 1e-4 * total);
}

// The smallest stress whose Shields number is the critical value itself.
f32 stress_at(f32 theta) {
  f32 t = theta * CLASSGPD;
  while (t / CLASSGPD < theta) t = std::nextafter(t, 1.0f);
  while (t / CLASSGPD > theta) t = std::nextafter(t, 0.0f);
  return t;
}

TEST_F(BedLoad, NothingMovesAtTheCriticalValueButFormulaTwo) {
  struct Case {
    int formula;
    bool moves;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.formula);
    SandSetup s;
    s.u = 1.0f;
    make_sand(s);
    SNDC42V2(1) = c.formula;
    SNDC42V6(1) = 1;
    for (i32 l = 2; l <= LA; ++l) SNDEXPOSURE(l, 1) = SNDHIDING(l, 1) = 0.5f;
    class_constants(1);
    const f32 theta = c.formula == 3 ? 0.03f : SNDCLASSP1(1);
    for (i32 l = 2; l <= LA; ++l) BEDSTRESS1(l) = stress_at(theta);
    ASSERT_EQ(BEDSTRESS1(2) / CLASSGPD, theta);
    run_bedload();
    EXPECT_EQ(SNDBLRATE(2) > 0.0f, c.moves);
    // Just above it every formula moves sand.
    for (i32 l = 2; l <= LA; ++l) BEDSTRESS1(l) = 1.001f * stress_at(theta);
    run_bedload();
    EXPECT_GT(SNDBLRATE(2), 0.0f);
  }
}

TEST_F(BedLoad, FacesToClosedOrDryCellsCarryNothing) {
  struct Case {
    const char* what;
    int option;
    f32 u, v;
    bool dry_north;
    f32 east, north;             // expected face rates in units of |Q| x width
    bool boundary_east = false;  // the east cell an open-boundary cell, its bed stressed too
  };
  const Case cases[] = {
      {"upwind, both faces", 0, 0.6f, 0.8f, false, 0.6f, 0.8f},
      {"redirection at a closed east face", 1, 1.0f, 0.0f, false, 0.0f, 1.0f},
      {"redirection with the north cell dry", 1, 0.0f, 1.0f, true, 1.0f, 0.0f},
      {"upwind with the north cell dry", 0, 0.6f, 0.8f, true, 0.6f, 0.0f},
      {"at rest with redirection", 1, 0.0f, 0.0f, false, 0.0f, 0.0f},
      // The boundary's bed is outside the domain's books: no sand enters or leaves it.
      {"upwind toward an open-boundary cell", 0, 0.6f, 0.8f, false, 0.0f, 0.8f, true},
      {"redirection at an open-boundary cell", 1, 1.0f, 0.0f, false, 0.0f, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandSetup s;
    s.ni = 2, s.nj = 2, s.tau = 1e-3f, s.u = c.u, s.v = c.v;
    make_sand(s);
    BEDLOADOPT = c.option;
    const i32 l = LIJ(1, 1), east = LIJ(2, 1);
    for (i32 m = 2; m <= LA; ++m)
      if (m != l && !(c.boundary_east && m == east)) BEDSTRESS1(m) = 0.0f;
    if (c.option == 1 && c.u > 0.0f && !c.boundary_east) FACEU(east) = 0.0f;
    if (c.dry_north) CELLWET(LIJ(1, 2)) = false;
    if (c.boundary_east) CELLSWITCH(east) = 0.0f;
    run_bedload();
    if (c.boundary_east) {
      EXPECT_EQ(SNDBLRATE(east), 0.0f);
    }
    const f32 q = SNDBLRATE(l) * s.dx;
    EXPECT_NEAR(SNDBLFLUXY(l + 1, 1), c.east * q, 1e-4 * q);
    EXPECT_NEAR(SNDBLFLUXX(LJPLUS(l), 1), c.north * q, 1e-4 * q);
    // What leaves the cell is what the other cells receive.
    double net = 0.0;
    for (i32 m = 2; m <= LA; ++m) net += double(SNDEQCONC(m, 1)) * CELLAREA(m);
    EXPECT_NEAR(net, 0.0, 1e-4 * q);
  }
}

TEST_F(BedLoad, OutflowBeyondTheTopLayerCarriesOffHalfOfIt) {
  SandSetup s;
  s.ni = 3, s.nj = 1, s.dx = s.dy = 10.0f, s.tau = 1e-3f, s.u = 1.0f, s.bed_mass = 10.0f;
  make_sand(s);
  BEDLDFLAG = 1;
  BEDLOADSW1(1) = LIJ(3, 1);
  BEDLOADSW2(1) = LIJ(1, 1);
  BEDLOADFAC(1) = 1.0f;
  run_bedload();
  // Each cell's outflow removes 0.5 x 10 g/m2 over the step, the receiving cell of the
  // connection gets the scaled rate.
  const f32 half = 0.5f * 10.0f / DTSTEP * 100.0f;
  EXPECT_NEAR(SNDBLFLUXY(3, 1), half, 1e-4 * half);
  EXPECT_NEAR(SNDBLFLUX(4, 1), half, 1e-4 * half);
  EXPECT_EQ(SNDBLFLUXIN(2, 1), SNDBLFLUX(4, 1));
}

// Flow that converges on the faces between blocks in x and y: the faces are those of the
// cells taken one by one in ascending order, whatever the blocks and the threads.
void converging_flow() {
  for (i32 l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    UDIRBED(l) = (i % 3 == 1) ? -0.8f : 0.6f;
    VDIRBED(l) = (j % 2 == 1) ? 0.6f : -0.8f;
    if ((i + j) % 4 == 0) UDIRBED(l) = -UDIRBED(l);
    BEDSTRESS1(l) = 1e-3f * (1.0f + 0.1f * static_cast<f32>((3 * i + 5 * j) % 7));
    SNDB(l, 1, 1) = 5.0f + 20.0f * static_cast<f32>((i * j) % 3);
  }
}

TEST_F(BedLoad, BlockEdgesFollowAscendingCellOrder) {
  struct Run {
    int threads, ndomain;
  };
  std::vector<float> first_y, first_x, first_q;
  for (const Run r : {Run{1, 1}, Run{1, 4}, Run{4, 4}, Run{3, 7}}) {
    SCOPED_TRACE(r.ndomain);
    SandSetup s;
    s.ni = 6, s.nj = 5, s.dx = s.dy = 10.0f, s.threads = r.threads, s.ndomain = r.ndomain;
    make_sand(s);
    converging_flow();
    run_bedload();
    std::vector<float> y, x, q;
    for (i32 l = 2; l <= LC; ++l) {
      y.push_back(SNDBLFLUXY(l, 1));
      x.push_back(SNDBLFLUXX(l, 1));
      q.push_back(SNDEQCONC(l, 1));
    }
    if (first_y.empty()) {
      first_y = y, first_x = x, first_q = q;
      continue;
    }
    for (size_t n = 0; n < y.size(); ++n) {
      EXPECT_EQ(y[n], first_y[n]) << n;
      EXPECT_EQ(x[n], first_x[n]) << n;
      EXPECT_EQ(q[n], first_q[n]) << n;
    }
  }
}

// A negative excess to a fractional power has no value: such a cell moves nothing, while an
// integer power is taken as it comes.
TEST_F(BedLoad, NegativeExcessToAFractionalPowerMovesNothing) {
  SandSetup s;
  s.tau = 1e-3f, s.u = 1.0f;
  make_sand(s);
  class_constants(1);
  BLCARD5(1) = 4.0f;  // 4 x 0.047 exceeds the Shields number 0.124
  run_bedload();
  EXPECT_EQ(SNDBLRATE(2), 0.0f);
  BLCARD2(1) = 1.0f;
  run_bedload();
  EXPECT_LT(SNDBLRATE(2), 0.0f);
}

}  // namespace
}  // namespace kova::testing
