// The open-channel example: a straight channel 5 m deep over a rough bed between two fixed
// levels, 20 layers with the turbulence closure. After ten hours the middle reach carries a
// steady boundary-layer flow: a parabolic eddy viscosity with its depth mean near
// kappa u* H / 6, a logarithmic velocity profile near the bed, layer flows that add up to the
// depth-integrated flows, and the same state on one and on four threads.
#include <cmath>
#include <sstream>
#include <string>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

constexpr f32 kKappa = 0.4f;
constexpr f32 kZ0 = 0.002f;  // bed roughness height of DXDY.INP [m]

// Every check of the steady middle reach; the text lists those that fail, one a line.
std::string channel_faults() {
  std::ostringstream out;
  const auto fault = [&](const std::string& what) { out << what << "\n"; };
  const i32 ks = KC - 1;
  for (i32 i = 12; i <= 21; ++i) {
    const i32 l = LIJ(i, 2);
    const f32 h = HP(l);
    const f32 ustar = std::sqrt(TURBQ2(l, 0) / QQCONST23);
    const std::string at = "CELL " + std::to_string(i) + ": ";
    // The eddy viscosity of the interfaces: its largest value in the middle of the column and
    // its depth mean that of the parabola kappa u* z (1 - z/H).
    i32 kmax = 1;
    f32 mean = 0.0f;
    for (i32 k = 1; k <= ks; ++k) {
      if (AV(l, k) > AV(l, kmax)) kmax = k;
      mean += AV(l, k) * h * LAYERFRAC(k);
    }
    const f32 zmax = static_cast<f32>(kmax) / static_cast<f32>(KC);
    if (zmax < 0.3f || zmax > 0.7f)
      fault(at + "VISCOSITY LARGEST AT Z/H = " + std::to_string(zmax));
    const f32 parabola = kKappa * ustar * h / 6.0f;
    if (std::fabs(mean - parabola) > 0.25f * parabola)
      fault(at + "DEPTH MEAN VISCOSITY " + std::to_string(mean) + " AGAINST " +
            std::to_string(parabola));
    // The velocity of the lowest fifth of the depth against the log law.
    for (i32 k = 1; k <= KC / 5; ++k) {
      const f32 z = (static_cast<f32>(k) - 0.5f) * LAYERFRAC(k) * h;
      const f32 u = 0.5f * (UVEL(l, k) + UVEL(l + 1, k));
      const f32 law = ustar / kKappa * std::log(z / kZ0);
      if (std::fabs(u - law) > 0.1f * law)
        fault(at + "LAYER " + std::to_string(k) + " VELOCITY " + std::to_string(u) +
              " AGAINST THE LOG LAW " + std::to_string(law));
    }
  }
  out << testing::layer_flow_faults();
  return out.str();
}

const testing::ExampleCheckName kChannelFaults{"open-channel", channel_faults};
const testing::ExampleCheckName kLayerFlowFaults{"layer flows", testing::layer_flow_faults};

TEST(OpenChannelExample, SteadyBoundaryLayerOnOneAndFourThreads) {
  testing::ExampleProject p("open-channel");
  const testing::ExampleRun steady = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "open-channel"}});
  testing::expect_ran(steady);
  EXPECT_EQ(steady.faults, "");
  // One and four threads over the first hour (still unsteady), compared bit for bit.
  ASSERT_TRUE(p.change("      1   1200      0", "      1    120      0"));
  const testing::ExampleRun one = p.run(1, {}, {{"KOVA_EXAMPLE_CHECK", "layer flows"}});
  const testing::ExampleRun four = p.run(4, {}, {{"KOVA_EXAMPLE_CHECK", "layer flows"}});
  testing::expect_ran(one);
  testing::expect_ran(four);
  EXPECT_EQ(one.faults, "");
  EXPECT_EQ(four.faults, "");
  testing::expect_same_fields(one, four);
}

}  // namespace
}  // namespace kova
