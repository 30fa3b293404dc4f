// SUBCHAN: the subgrid-channel links of one pass of the two-time-level external mode. From the
// previous water levels it decides which links conduct, forms their conductance (m3/s per
// m2/s2) and implicit friction factor, and adds their implicit terms to the diagonal of the
// elevation system, their coupling to CCCHAN and their explicit share of the previous link flow
// (m3/s) to the right-hand side FP. A positive link flow runs from the host into the channel cell.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {

void SUBCHAN(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda,
             FArray<i32, 1>& ichanwet, const f32& theta, const f32& thetax, const f32& dtstep,
             i32& nconduct) {
  nconduct = 0;
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const i32 m = CHANLCHAN2(i);
    const i32 type = CHANTYPE(i);
    if (type != 1 && type != 2) {
      CHANCOND(i) = 0.0f;
      CHANFRIC(i) = 0.0f;
      const f32 c = GRAV * theta * theta * CHANFRIC(i) * CHANCOND(i);
      PSURFBC(m) = PSURFBC(m) + c;
      CCCHAN(i) = c;
      continue;
    }
    const i32 n = type == 1 ? CHANLCHAN(i) : CHANLHOST(i);
    const f32 qp = type == 1 ? qchanoldb(i) : qchanolda(i);
    const f32 host = type == 1 ? DYCELL(n) : DXCELL(n);   // host size along the link
    const f32 width = type == 1 ? DXCELL(n) : DYCELL(n);  // face width of the link
    const f32 length = 0.5f * host + CHANWIDTH(i);

    const f32 em = H1P(m) + BELV(m), en = H1P(n) + BELV(n);
    const bool from_host = en > em && H1P(n) > HDRYMIN;
    const bool from_channel = em > en && H1P(m) > HDRYMIN;
    bool conducts = from_host || from_channel;
    if (HP(m) <= 0.0f || HP(n) <= 0.0f) conducts = false;
    ichanwet(i) = conducts ? 1 : 0;
    if (conducts) {
      ++nconduct;
      f32 hbar = (0.5f * host * H1P(n) + CHANWIDTH(i) * H1P(m)) / length;
      if (type == 2 && from_channel) hbar = std::min(hbar, H1P(m));
      if (hbar <= 0.0f) {
        CHANCOND(i) = 0.0f;
        CHANFRIC(i) = 0.0f;
      } else {
        CHANFRIC(i) = 1.0f / (1.0f + CHANREAL2(i) * dtstep * std::fabs(qp) / (hbar * hbar * width));
        CHANCOND(i) = dtstep * hbar * width / length;
      }
    } else {
      CHANCOND(i) = 0.0f;
      CHANFRIC(i) = 0.0f;
    }
    const f32 c = GRAV * theta * theta * CHANFRIC(i) * CHANCOND(i);
    PSURFBC(m) = PSURFBC(m) + c;
    CCCHAN(i) = c;
    PSURFBC(n) = PSURFBC(n) + c;
    // A link that does not conduct moves no water in the depth update, so it adds nothing to
    // the volume balance either.
    if (!conducts) continue;
    const f32 f = GRAV * (theta * CHANFRIC(i) + thetax) * qp -
                  GRAV * theta * thetax * CHANFRIC(i) * CHANCOND(i) * (P1(m) - P1(n));
    FP(m) = FP(m) + f;
    FP(n) = FP(n) - f;
  }
}

}  // namespace kova
