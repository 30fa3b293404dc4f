// SUBCHAN: the subgrid-channel links of one pass of the two-time-level external mode: which links
// conduct from the previous levels, their conductance and friction, and their terms in the
// elevation system (diagonal, coupling CCCHAN, right-hand side FP). A positive link flow runs
// from the host into the channel cell. The link geometry, friction, conductance and system terms
// are shared with the three-time-level step, which has its own conduction and depth rules.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {

ChanLink chan_link(i32 i, const FArray<f32, 1>& qoldb, const FArray<f32, 1>& qolda) {
  ChanLink k;
  k.m = CHANLCHAN2(i);
  k.type = CHANTYPE(i);
  if (k.type != 1 && k.type != 2) return k;
  k.n = k.type == 1 ? CHANLCHAN(i) : CHANLHOST(i);
  k.qold = k.type == 1 ? qoldb(i) : qolda(i);
  k.along = k.type == 1 ? DYCELL(k.n) : DXCELL(k.n);
  k.width = k.type == 1 ? DXCELL(k.n) : DYCELL(k.n);
  k.length = 0.5f * k.along + CHANWIDTH(i);
  return k;
}

f32 chan_link_depth(i32 i, const ChanLink& k, f32 hhost, f32 hchannel) {
  return (0.5f * k.along * hhost + CHANWIDTH(i) * hchannel) / k.length;
}

f32 chan_friction(i32 i, const ChanLink& k, f32 dtstep, f32 depth) {
  return 1.0f / (1.0f + CHANREAL2(i) * dtstep * std::fabs(k.qold) / (depth * depth * k.width));
}

f32 chan_conductance(const ChanLink& k, f32 dtstep, f32 depth) {
  return dtstep * depth * k.width / k.length;
}

void chan_add_coupling(i32 i, const ChanLink& k, f32 c) {
  PSURFBC(k.m) = PSURFBC(k.m) + c;
  CCCHAN(i) = c;
  if (k.n > 0) PSURFBC(k.n) = PSURFBC(k.n) + c;
}

void chan_add_rhs(const ChanLink& k, f32 f) {
  FP(k.m) = FP(k.m) + f;
  FP(k.n) = FP(k.n) - f;
}

void SUBCHAN(const FArray<f32, 1>& qchanoldb, const FArray<f32, 1>& qchanolda,
             FArray<i32, 1>& ichanwet, const f32& theta, const f32& thetax, const f32& dtstep,
             i32& nconduct) {
  nconduct = 0;
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const ChanLink k = chan_link(i, qchanoldb, qchanolda);
    const i32 m = k.m, n = k.n;
    if (n == 0) {
      CHANCOND(i) = 0.0f;
      CHANFRIC(i) = 0.0f;
      chan_add_coupling(i, k, GRAV * theta * theta * CHANFRIC(i) * CHANCOND(i));
      continue;
    }
    const f32 em = H1P(m) + BELV(m), en = H1P(n) + BELV(n);
    const bool from_host = en > em && H1P(n) > HDRYMIN;
    const bool from_channel = em > en && H1P(m) > HDRYMIN;
    bool conducts = from_host || from_channel;
    if (HP(m) <= 0.0f || HP(n) <= 0.0f) conducts = false;
    ichanwet(i) = conducts ? 1 : 0;
    if (conducts) {
      ++nconduct;
      f32 hbar = chan_link_depth(i, k, H1P(n), H1P(m));
      if (k.type == 2 && from_channel) hbar = std::min(hbar, H1P(m));
      if (hbar <= 0.0f) {
        CHANCOND(i) = 0.0f;
        CHANFRIC(i) = 0.0f;
      } else {
        CHANFRIC(i) = chan_friction(i, k, dtstep, hbar);
        CHANCOND(i) = chan_conductance(k, dtstep, hbar);
      }
    } else {
      CHANCOND(i) = 0.0f;
      CHANFRIC(i) = 0.0f;
    }
    chan_add_coupling(i, k, GRAV * theta * theta * CHANFRIC(i) * CHANCOND(i));
    // A link that does not conduct moves no water in the depth update, so it adds nothing to
    // the volume balance either.
    if (!conducts) continue;
    chan_add_rhs(k, GRAV * (theta * CHANFRIC(i) + thetax) * k.qold -
                        GRAV * theta * thetax * CHANFRIC(i) * CHANCOND(i) * (P1(m) - P1(n)));
  }
}

}  // namespace kova
