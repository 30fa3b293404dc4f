// Hydrokinetic devices: rotor and support fractions of the layers, cut-in and held speed, the
// power and its energy over the run, the upstream speed, two devices sharing a face, the drag
// reaching the external mode, the debug records, and the stops for a device out of the water.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "hydro_test.hpp"
#include "momentum_fixture.hpp"

namespace kova {
namespace {

using testing::BasinSetup;
using testing::HydroTest;

class MhkpwrdisTest : public HydroTest {};

// A channel 5 x 3 cells of 100 m, 9 m deep over a bed at -9, flowing east at speed u; a device of
// type 1 in cell (3, 2): rotor 4 m wide with thrust and power coefficient 0.8, cut-in 0.5 m/s,
// held above 3 m/s; support 1 m wide with drag coefficient 1.
i32 device_channel(int kc, f32 u, f32 rotor_bottom, f32 rotor_top) {
  BasinSetup s;
  s.ni = 5;
  s.nj = 3;
  s.kc = kc;
  s.eta = 0.0f;
  s.bed = [](int, int) { return -9.0f; };
  testing::momentum_basin(s);
  MHKSWITCH = true;
  MHKCELLCNT = 1;
  const i32 l = LIJ(3, 2);
  VEGCLASS(l) = 91;
  MHKTYPEA(1) = 4.0f;
  MHKTYPEF(1) = 0.8f;
  MHKTYPEC(1) = 0.5f;
  MHKTYPED(1) = 3.0f;
  MHKTYPEB(1) = 1.0f;
  MHKTYPEE(1) = 1.0f;
  MHKCELLA(1, l) = rotor_bottom;
  MHKCELLB(1, l) = rotor_top;
  MHKCELLC(1, l) = -9.0f;  // support from the bed up to the rotor
  MHKCELLD(1, l) = rotor_bottom;
  for (i32 k = 1; k <= KC; ++k)
    for (i32 c = 2; c <= LA; ++c) UVEL(c, k) = u * FACEU(c);
  return l;
}

// Rotor power of a layer per unit density: fraction x 0.5 Ct S^3 x layer thickness x width.
f32 rotor_power(f32 f, f32 s, f32 h) { return f * 0.5f * 0.8f * (s * s * s) * h * 4.0f; }

TEST_F(MhkpwrdisTest, RotorFractionsSpeedsAndPowerByLayer) {
  struct Case {
    const char* name;
    int kc;
    f32 u, bottom, top;
    f32 s;          // driving speed after the held-speed rule
    f32 frac[3];    // rotor fraction of each layer
    bool support1;  // support drags in layer 1
  };
  const Case cases[] = {
      {"rotor over three layers",
       3,
       1.5f,
       -8.0f,
       -1.0f,
       1.5f,
       {2.0f / 3.0f, 1.0f, 2.0f / 3.0f},
       true},
      {"held speed", 3, 4.0f, -8.0f, -1.0f, 3.0f, {2.0f / 3.0f, 1.0f, 2.0f / 3.0f}, true},
      {"below cut-in", 3, 0.4f, -8.0f, -1.0f, 0.4f, {0.0f, 0.0f, 0.0f}, true},
      {"short rotor in one layer", 3, 1.5f, -5.0f, -4.0f, 1.5f, {0.0f, 1.0f / 3.0f, 0.0f}, true},
      {"one layer, full depth", 1, 1.5f, -9.0f, 0.0f, 1.5f, {1.0f, 0.0f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    const i32 l = device_channel(c.kc, c.u, c.bottom, c.top);
    const f32 h = 9.0f / static_cast<f32>(c.kc);
    CALEXP2T();  // no vegetation: the device routine is not run
    EXPECT_EQ(MHKLAYER(l, 1), 0.0f);
    MHKPWRDIS();
    for (i32 k = 1; k <= KC; ++k) {
      EXPECT_NEAR(MHKLAYER(l, k), 1024.0f * rotor_power(c.frac[k - 1], c.s, h),
                  1e-5f * MHKLAYER(l, k) + 1e-3f)
          << c.name << " layer " << k;
    }
    if (c.support1) {
      EXPECT_GT(MHKSUPLAYER(l, 1), 0.0f) << c.name;
    }
    // Drag coefficients of the two U faces: half the drag of the layer each.
    const f32 p = rotor_power(c.frac[0], c.s, h);
    const f32 drag = p / (c.u * c.u * CELLAREA(l));
    EXPECT_NEAR(MHKFXD(l, 1), 0.5f * drag, 1e-6f * drag + 1e-12f) << c.name;
    EXPECT_NEAR(MHKFXD(l + 1, 1), 0.5f * drag, 1e-6f * drag + 1e-12f) << c.name;
    EXPECT_EQ(MHKFXB(l, 1), 0.0f) << c.name;  // no V velocity
  }
}

TEST_F(MhkpwrdisTest, OneLayerDeviceMakesNoLayerCorrectionAndReachesTheExternalMode) {
  const i32 l = device_channel(1, 1.5f, -9.0f, 0.0f);
  VEGOPTION = 1;
  CALEXP2T();
  const f32 fx = MOMFX(l, 1);
  EXPECT_EQ(fx, 0.0f);  // uniform flow: no advection, and no correction with one layer
  const f32 drag = MHKDRAGU1(l) + MHKDRAGU2(l);
  EXPECT_GT(drag, 0.0f);
  EXPECT_FLOAT_EQ(MHKDRAGU1(l), MHKFXD(l, 1));
  EXPECT_FLOAT_EQ(EXPTERMB(l), drag * VFLOWHD(l));
  // Power of the whole rotor: 1024 x 1/2 Ct S^3 x depth x width x fraction 1.
  EXPECT_NEAR(MHKLAYER(l, 1), 1024.0f * 0.5f * 0.8f * 3.375f * 9.0f * 4.0f, 0.1f);
}

TEST_F(MhkpwrdisTest, UpstreamSpeedComesFromTheInflowSide) {
  struct Case {
    const char* name;
    f32 uw, ue, vs, vn;  // velocities of the four faces of the device cell
    f32 expect;          // driving speed
  };
  // Neighbours: U = 2 everywhere except the faces of the cell; V = 0 except its faces.
  const Case cases[] = {
      {"from the west", 1.5f, 1.5f, -0.1f, 0.1f, 2.0f},
      {"all faces outflow: north", -1.0f, 2.0f, -0.1f, 0.1f, 0.0f},
  };
  for (const Case& c : cases) {
    const i32 l = device_channel(1, 2.0f, -9.0f, 0.0f);
    MHKOPT = 1;
    MHKTYPED(1) = 10.0f;
    UVEL(l, 1) = c.uw;
    UVEL(l + 1, 1) = c.ue;
    VVEL(l, 1) = c.vs;
    VVEL(LJPLUS(l), 1) = c.vn;
    MHKPWRDIS();
    const f32 s = std::cbrt(MHKLAYER(l, 1) / 1024.0f / (0.5f * 0.8f * 9.0f * 4.0f));
    // North rule: the mean U of the four faces around the cell north, and V of its south face.
    f32 expect = c.expect;
    if (std::string(c.name).find("north") != std::string::npos) {
      const i32 ln = LJPLUS(l), lnn = LJPLUS(ln);
      const f32 u = (UVEL(ln, 1) + UVEL(ln + 1, 1) + UVEL(lnn, 1) + UVEL(lnn + 1, 1)) / 4.0f;
      expect = std::sqrt(u * u + VVEL(ln, 1) * VVEL(ln, 1));
    }
    EXPECT_NEAR(s, expect, 1e-4f) << c.name;
  }
}

// Two devices side by side share the face between them: its coefficient is the sum of both, its
// depth total is formed once from that sum, and each device alone gives what one device gives.
TEST_F(MhkpwrdisTest, AdjacentDevicesSumOnTheirSharedFace) {
  const i32 l = device_channel(3, 1.5f, -8.0f, -1.0f);
  MHKPWRDIS();
  const f32 single = MHKFXD(l, 2);
  const f32 single_total = MHKDRAGU1(l);
  const i32 w = l - 1;  // a second device in the cell west of the first
  VEGCLASS(w) = 91;
  MHKCELLCNT = 2;
  for (auto* a : {&MHKCELLA, &MHKCELLB, &MHKCELLC, &MHKCELLD}) (*a)(1, w) = (*a)(1, l);
  ASSERT_EQ(state::reset_run_work("MHKPWRDIS"), 1);  // the device list is made anew
  MHKPWRDIS();
  EXPECT_FLOAT_EQ(MHKFXD(l, 2), 2.0f * single);  // the shared face
  EXPECT_FLOAT_EQ(MHKFXD(w, 2), single);
  EXPECT_FLOAT_EQ(MHKFXD(l + 1, 2), single);
  EXPECT_FLOAT_EQ(MHKDRAGU1(l), 2.0f * single_total);
  f32 sum = 0.0f;
  for (i32 k = 1; k <= KC; ++k) sum += MHKFXD(l, k) * LAYERFRAC(k);
  EXPECT_FLOAT_EQ(MHKDRAGU1(l), sum * 3.0f);
}

TEST_F(MhkpwrdisTest, EnergyOfTheRunAndTheDebugRecords) {
  const i32 l = device_channel(3, 1.5f, -8.0f, -1.0f);
  IDEBUG = true;
  DT = 30.0f;
  const int calls = 4;
  f64 power = 0.0;
  for (int n = 0; n < calls; ++n) {
    MHKPWRDIS();
    for (i32 k = 1; k <= KC; ++k) power += MHKLAYER(l, k);
  }
  EXPECT_NEAR(mhk_rotor_energy(), power * 30.0 * 2.7778e-10, 1e-9 * mhk_rotor_energy());
  EXPECT_GT(mhk_support_energy(), 0.0);
  state::reset_run_work("MHKPWRDIS");  // closes the debug file
  std::istringstream in(read("#output/POWERBUG.DAT"));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    EXPECT_EQ(line.size(), 3u * 3u + 5u * 13u - 1u) << line;  // no trailing blank
  }
  EXPECT_EQ(n, calls * 3);  // one record per rotor layer and call
  EXPECT_EQ(fmt("(3(I2,1X),5(F12.5,1X))", 3, 2, 1, MHKLAYER(l, 1), 1.5f, 1.5f, 0.0f, 9.0f),
            read("#output/POWERBUG.DAT").substr(0, 74));
}

TEST_F(MhkpwrdisTest, DeviceOutOfTheWaterStopsTheRun) {
  struct Case {
    f32 bottom, top;
    const char* text;
  };
  for (const Case c : {Case{-8.0f, 0.5f, "MHK DEVICE PROTRUDING FROM WATER"},
                       Case{-9.5f, -1.0f, "MKH DEVICE IN SEDIMENT"}}) {
    device_channel(1, 1.5f, c.bottom, c.top);
    MHKCELLC(1, LIJ(3, 2)) = c.bottom;
    EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(MHKPWRDIS()), ::testing::ExitedWithCode(1), c.text);
    EXPECT_NE(log_text().find(c.text), std::string::npos);
  }
  // A rotor top at the surface and a rotor bottom on the bed are allowed.
  device_channel(1, 1.5f, -9.0f, 0.0f);
  MHKPWRDIS();
  EXPECT_GT(MHKLAYER(LIJ(3, 2), 1), 0.0f);
}

}  // namespace
}  // namespace kova
