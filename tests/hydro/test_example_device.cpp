// The device example: one cell of hydrokinetic turbines in a uniform channel. The rotor power
// follows 1024 x 1/2 x Ct x S^3 x h x width x f of the current the step starts from, the drag
// drops the surface across the cell, the energy printed at the end is the sum of power x step,
// the debug switch writes the power records, one and four threads agree, and a device out of
// the water or in the bed stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::DeviceStep;
using testing::ExampleProject;
using testing::ExampleRun;
using testing::expect_ran;
using testing::expect_same_fields;

// The device of examples/device/MHK.INP: rotor 10 m wide from the bed to 9 m above it, thrust
// and power coefficient 0.8, cut-in 0.5 m/s, held above 3 m/s; support 1 m wide to 9 m, drag 0.5.
constexpr double kRotorWidth = 10.0, kRotorHeight = 9.0, kCt = 0.8, kCutIn = 0.5, kHeld = 3.0;
constexpr double kSupportWidth = 1.0, kSupportHeight = 9.0, kCd = 0.5;
constexpr double kToMWh = 2.7778e-10;

const char* const kDeviceLine =
    "  10.0  0.0  1.0  0.0  0.0  9.0  9.0  0.8  0.5  0.5  3.0  1.0  0.0";

// The cell-centre speed of a device cell from the face velocities of its record [m/s].
double centre_speed(const DeviceStep& d) {
  return std::hypot(0.5 * (d.uw + d.ue), 0.5 * (d.vs + d.vn));
}

// The device routine treats the layer: a velocity on the west or south face and a centre
// speed of 1e-6 m/s or more at the start of the step.
bool treated(const DeviceStep& before) {
  return (before.uw != 0.0 || before.vs != 0.0) && centre_speed(before) >= 1e-6;
}

testing::RunResult run_kova(const ExampleProject& p, const std::string& threads) {
  testing::RunOptions o;
  o.exe = KOVA_EXE;
  o.args = {"-NOP", threads};
  o.cwd = p.dir().path();
  o.env = {{"OMP_WAIT_POLICY", "PASSIVE"}};
  o.timeout = 600.0;
  return testing::run_program(o);
}

// The figure of a console line "<label>  <value> MW-HR".
double energy_line(const std::string& out, const std::string& label) {
  const std::size_t p = out.find(label);
  if (p == std::string::npos) return std::nan("");
  return std::strtod(out.c_str() + p + label.size(), nullptr);
}

std::string text_of(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The rotor and support energy of the run [MWh].
struct Energy {
  double rotor = 0.0, support = 0.0;
};

// Checks the powers of every step against the current the step starts from and sums them.
Energy check_powers(const ExampleRun& r) {
  Energy e;
  long below = 0, above = 0;
  EXPECT_EQ(r.devices.size(), r.steps.size()) << "one device record per step";
  for (std::size_t n = 1; n < r.devices.size() && n < r.steps.size(); ++n) {
    // The powers of a step come from the depth, current and buoyancy the step starts from.
    const DeviceStep& before = r.devices[n - 1];
    const DeviceStep& d = r.devices[n];
    EXPECT_EQ(d.l, before.l);
    const double uc = centre_speed(before), h = before.hp;
    const double f = kRotorHeight / h, fs = kSupportHeight / h;
    const double rho = before.buoyscale > 0.0 ? 1000.0 * (1.0 + before.buoy) : 1024.0;
    if (!treated(before)) {
      EXPECT_EQ(d.rotor, 0.0) << "no current, step " << d.n;
      EXPECT_EQ(d.support, 0.0) << "no current, step " << d.n;
    } else {
      if (uc < kCutIn) {
        EXPECT_EQ(d.rotor, 0.0) << "below the cut-in speed, step " << d.n;
        ++below;
      } else {
        const double s = std::min(uc, kHeld);
        const double want = rho * 0.5 * kCt * s * s * s * h * kRotorWidth * f;
        EXPECT_NEAR(d.rotor, want, 1e-5 * want) << "step " << d.n << ", speed " << s;
        ++above;
      }
      const double want = rho * 0.5 * kCd * uc * uc * uc * h * kSupportWidth * fs;
      EXPECT_NEAR(d.support, want, 1e-5 * want) << "support, step " << d.n;
    }
    const double dt = r.steps[n].t - r.steps[n - 1].t;
    e.rotor += d.rotor * dt * kToMWh;
    e.support += d.support * dt * kToMWh;
    EXPECT_NEAR(d.energy, e.rotor, 1e-9 * e.rotor + 1e-15) << "step " << d.n;
    EXPECT_NEAR(d.loss, e.support, 1e-9 * e.support + 1e-15) << "step " << d.n;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(below, 0) << "the current starts below the cut-in speed";
  EXPECT_GT(above, static_cast<long>(r.steps.size()) / 2) << "and then passes it";
  return e;
}

TEST(DeviceExample, RotorPowerFollowsTheCubeOfTheCurrentAndSumsToTheEnergyOfTheRun) {
  ExampleProject p("device");
  const ExampleRun r = p.run(1, {{10, 2}, {22, 2}});
  ASSERT_NO_FATAL_FAILURE(expect_ran(r));
  ASSERT_EQ(r.devices.back().buoyscale, 0.0) << "the example runs without buoyancy";
  const Energy e = check_powers(r);
  const double s = centre_speed(r.devices.back()), h = r.devices.back().hp;
  EXPECT_GT(s, 1.0) << "the channel current of 1500 m3/s";
  EXPECT_GT(e.rotor, 0.2);

  // The drag of rotor and support is the thrust 1/2 (Ct A_rotor + Cd A_support) S^2, which
  // the smooth channel balances by a drop of the surface across the device cell.
  const double t_end = r.steps.back().t;
  double drop = 0.0;
  int count = 0;
  for (const auto& st : r.steps)
    if (st.t > t_end - 3600.0) {
      drop += st.eta[0] - st.eta[1];
      ++count;
    }
  ASSERT_GT(count, 0);
  drop /= count;
  const double thrust =
      0.5 * s * s * (kCt * kRotorHeight * kRotorWidth + kCd * kSupportHeight * kSupportWidth);
  const double want = thrust / (9.81 * 100.0 * h);
  EXPECT_NEAR(drop, want, 0.05 * want)
      << "drop " << drop * 1000.0 << " mm, thrust over weight " << want * 1000.0 << " mm";

  // The program prints the same totals at the end of its run, on one thread and on four.
  for (const char* threads : {"-NT1", "-NT4"}) {
    SCOPED_TRACE(threads);
    ExampleProject q("device");
    const testing::RunResult k = run_kova(q, threads);
    ASSERT_FALSE(k.timed_out);
    ASSERT_EQ(k.code, 0) << k.out << k.err;
    EXPECT_NEAR(energy_line(k.out, "MHK ENERGY OUTPUT"), e.rotor, 0.6e-4) << k.out;
    EXPECT_NEAR(energy_line(k.out, "SUPPORT ENERGY LOSS"), e.support, 0.6e-4) << k.out;
    // The run log keeps the same lines as the console.
    const std::string log =
        text_of(std::filesystem::path(q.dir().path()) / "#output" / "KOVALOG.OUT");
    EXPECT_NEAR(energy_line(log, "MHK ENERGY OUTPUT"), e.rotor, 0.6e-4) << log;
    EXPECT_NEAR(energy_line(log, "SUPPORT ENERGY LOSS"), e.support, 0.6e-4) << log;
  }
}

// With buoyancy on, the powers take the density 1000 x (1 + BUOY) of the device layer.
TEST(DeviceExample, WithBuoyancyThePowersUseTheLayerDensity) {
  ExampleProject p("device");
  ASSERT_TRUE(p.change("      1   4320      0", "      1   900      0"));
  ASSERT_TRUE(p.change("   1.   0.  21600.", "   1.   0.  4500."));
  ASSERT_TRUE(p.change("        0.0      20.0    0.0", "        1.0      20.0    0.0"));
  const ExampleRun r = p.run(1);
  ASSERT_NO_FATAL_FAILURE(expect_ran(r));
  ASSERT_GT(r.devices.back().buoyscale, 0.0);
  check_powers(r);
}

TEST(DeviceExample, OneAndFourThreadsGiveTheSameRun) {
  ExampleProject p("device");
  ASSERT_TRUE(p.change("      1   4320      0", "      1   900      0"));
  ASSERT_TRUE(p.change("   1.   0.  21600.", "   1.   0.  4500."));
  const ExampleRun a = p.run(1), b = p.run(4);
  ASSERT_NO_FATAL_FAILURE(expect_ran(a));
  ASSERT_NO_FATAL_FAILURE(expect_ran(b));
  expect_same_fields(a, b);
  ASSERT_EQ(a.devices.size(), b.devices.size());
  for (std::size_t n = 0; n < a.devices.size(); ++n) {
    ASSERT_EQ(a.devices[n].rotor, b.devices[n].rotor) << "step " << n;
    ASSERT_EQ(a.devices[n].support, b.devices[n].support) << "step " << n;
    ASSERT_EQ(a.devices[n].energy, b.devices[n].energy) << "step " << n;
  }
}

TEST(DeviceExample, DebugSwitchWritesOnePowerRecordPerStep) {
  ExampleProject p("device");
  ASSERT_TRUE(p.change("      1   4320      0", "      1   800      0"));
  ASSERT_TRUE(p.change("   1.   0.  21600.", "   1.   0.  4000."));
  const ExampleRun plain = p.run(1);
  ASSERT_NO_FATAL_FAILURE(expect_ran(plain));
  const std::filesystem::path bug =
      std::filesystem::path(p.dir().path()) / "#output" / "POWERBUG.DAT";
  EXPECT_FALSE(std::filesystem::exists(bug)) << "no power records without the debug switch";

  // Card C2 value 8 negative turns the debug switch on.
  ASSERT_TRUE(p.change("       0      0     0 0   0   0      0    0   0 0    0",
                       "       0      0     0 0   0   0      0   -1   0 0    0"));
  const ExampleRun r = p.run(1);
  ASSERT_NO_FATAL_FAILURE(expect_ran(r));
  ASSERT_TRUE(std::filesystem::exists(bug));
  std::istringstream in(text_of(bug));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // Every step that treats the device layer writes one record.
  std::vector<std::size_t> written;
  for (std::size_t n = 1; n < r.devices.size(); ++n)
    if (treated(r.devices[n - 1])) written.push_back(n);
  ASSERT_EQ(lines.size(), written.size());
  for (std::size_t m = 0; m < lines.size(); ++m) {
    // (3(I2,1X),5(F12.5,1X)): I, J, K, power, speed, the two speed components, depth.
    const std::string& l = lines[m];
    ASSERT_GE(l.size(), 9u + 4u * 13u + 12u) << l;
    EXPECT_EQ(l.substr(0, 9), "16  2  1 ") << l;
    const DeviceStep& d = r.devices[written[m]];
    const DeviceStep& before = r.devices[written[m] - 1];
    const double power = std::strtod(l.substr(9, 12).c_str(), nullptr);
    const double speed = std::strtod(l.substr(22, 12).c_str(), nullptr);
    const double depth = std::strtod(l.substr(9 + 4 * 13, 12).c_str(), nullptr);
    EXPECT_NEAR(power, d.rotor, 1e-5 + 1e-6 * d.rotor) << l;
    EXPECT_NEAR(speed, std::min(centre_speed(before), kHeld), 2e-5) << l;
    EXPECT_NEAR(depth, before.hp, 2e-5) << l;
  }
}

// With the semi-implicit momentum step the devices take no power: the run says so on the
// console and in the log instead of reporting an energy of 0 without a word.
TEST(DeviceExample, SemiImplicitStepWarnsThatDevicesTakeNoPower) {
  ExampleProject p("device");
  ASSERT_TRUE(p.change("      1   4320      0", "      1   60      0"));
  ASSERT_TRUE(p.change("   1.   0.  21600.", "   1.   0.  300."));
  ASSERT_TRUE(p.change("        0     0     0           1          0",
                       "        0     0     0           2          0"));
  const testing::RunResult r = run_kova(p, "-NT1");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const std::string warning = "SEMI-IMPLICIT MOMENTUM STEP HAS NO VEGETATION OR DEVICE DRAG";
  EXPECT_NE(r.out.find(warning), std::string::npos) << r.out;
  EXPECT_NE(
      text_of(std::filesystem::path(p.dir().path()) / "#output" / "KOVALOG.OUT").find(warning),
      std::string::npos);
  EXPECT_EQ(energy_line(r.out, "MHK ENERGY OUTPUT"), 0.0);
}

// A device must stand in the water column: the run stops on the console and in the log.
TEST(DeviceExample, DeviceOutOfTheWaterOrInTheBedStopsTheRun) {
  struct Case {
    const char* what;
    const char* device;
    const char* message;
  };
  const Case cases[] = {
      {"rotor top above the surface",
       "  10.0  0.0  1.0  0.0  0.0  10.5  9.0  0.8  0.5  0.5  3.0  1.0  0.0",
       "MHK DEVICE PROTRUDING FROM WATER"},
      {"support top above the surface",
       "  10.0  0.0  1.0  0.0  0.0  9.0  10.5  0.8  0.5  0.5  3.0  1.0  0.0",
       "MHK DEVICE PROTRUDING FROM WATER"},
      {"rotor bottom below the bed",
       "  10.0  0.0  1.0  -0.5  0.0  9.0  9.0  0.8  0.5  0.5  3.0  1.0  0.0",
       "MKH DEVICE IN SEDIMENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleProject p("device");
    std::string mhk = text_of(std::filesystem::path(p.dir().path()) / "MHK.INP");
    const std::size_t at = mhk.find(kDeviceLine);
    ASSERT_NE(at, std::string::npos);
    mhk.replace(at, std::string(kDeviceLine).size(), c.device);
    p.file("MHK.INP", mhk);
    const testing::RunResult k = run_kova(p, "-NT1");
    ASSERT_FALSE(k.timed_out);
    ASSERT_TRUE(k.exited);
    EXPECT_NE(k.code, 0);
    EXPECT_NE((k.out + k.err).find(c.message), std::string::npos) << k.out << k.err;
    EXPECT_NE(
        text_of(std::filesystem::path(p.dir().path()) / "#output" / "KOVALOG.OUT").find(c.message),
        std::string::npos);
  }
}

}  // namespace
}  // namespace kova
