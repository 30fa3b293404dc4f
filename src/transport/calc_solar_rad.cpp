// CALC_SOLAR_RAD: the solar short wave at the site [W/m2] from the sun's altitude at the model
// time (latitude HEATPAR4, longitude HEATPAR5 [deg], the day and hour of TIMEDAY), reduced by
// the cloud cover; the heat step uses its net value for every cell when COMPUTESOLRAD is set.
#include <cmath>

#include "state/state.hpp"
#include "transport/transport.hpp"

namespace kova {

void CALC_SOLAR_RAD(const f32& c, f32& sro, f32& sron) {
  if (HEATPARCC <= 0.0f) HEATPARCC = 10.0f;
  // Day of the year from 1 and hour of the day, with a leap day every fourth year.
  const i32 y = static_cast<i32>(TIMEDAY / 365.0);
  const i32 jd =
      static_cast<i32>(TIMEDAY - 365.0 * y) + static_cast<i32>(0.25f * static_cast<f32>(y));
  const f32 hr = static_cast<f32>((TIMEDAY - static_cast<f64>(static_cast<i64>(TIMEDAY))) * 24.0);
  const f32 sm = static_cast<f32>(static_cast<i32>(HEATPAR5 / 15.0f) * 15);  // standard meridian
  const f32 twopi = PI + PI;
  const f32 g = twopi * static_cast<f32>(jd - 1) / 365.0f;  // day angle [rad]
  // Equation of time [h], hour angle [rad], declination [rad].
  const f32 eqt = 0.17f * std::sin(4.0f * PI * static_cast<f32>(jd - 80) / 373.0f) -
                  0.129f * std::sin(twopi * static_cast<f32>(jd - 8) / 355.0f);
  const f32 ha = (hr - (HEATPAR5 - sm) * 0.066667f + eqt - 12.0f) * 0.2618f;
  const f32 d = 0.006918f - 0.399912f * std::cos(g) + 0.070257f * std::sin(g) -
                0.006758f * std::cos(2.0f * g) + 0.000907f * std::sin(2.0f * g) -
                0.002697f * std::cos(3.0f * g) + 0.00148f * std::sin(3.0f * g);
  const f32 f = HEATPAR4 * 0.017453f;
  const f32 a =
      std::asin(std::sin(f) * std::sin(d) + std::cos(f) * std::cos(d) * std::cos(ha)) * 57.2958f;
  if (a > 0.0f) {
    sro = (1.0f - 0.0065f * std::pow(10.0f * c, 2.0f)) *
          (2.044f * a + 0.1296f * std::pow(a, 2.0f) - 0.001941f * std::pow(a, 3.0f) +
           7.591e-6f * std::pow(a, 4.0f)) *
          24.0f * 0.1314f;
    sron = sro * (1.0f - 0.06f);
  } else {
    sro = 0.0f;
    sron = 0.0f;
  }
}

}  // namespace kova
