// First due step and first-write flag of every periodic writer: contour and section plots,
// snapshot files, bed profiles, three-dimensional output and the analyses, balances and
// averages that write once per interval. A schedule with count P per reference period
// starts after the first 1/P of a period (switch 1) or inside the last period (switch 2).
#include <algorithm>
#include <limits>
#include <string>

#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

enum class Set { Off, On, Untouched };

// The first step of a per-period schedule with switch s and count p, or nothing for a
// switch that sets none. The count of an active schedule divides the period, so it must be
// at least 1: else the run stops naming the card and the value.
Set schedule(i32 s, i32 p, std::string_view card, const std::string& what, i32& step) {
  if (s == 0) {
    step = 0;
    return Set::Off;
  }
  if (s != 1 && s != 2) return Set::Untouched;
  if (p < 1)
    card_value_stop(card, what + " = " + std::to_string(p) +
                              ": THE OUTPUTS PER REFERENCE PERIOD MUST BE AT LEAST 1 WHEN THE "
                              "OUTPUT IS SWITCHED ON");
  const i32 nsp = NSTEPSPERIOD;
  step = s == 1 ? nsp / p / NDTMULT : NSTEPTOTAL - (nsp - nsp / p) / NDTMULT;
  return Set::On;
}

void set_flag(Set set, i32& flag) {
  if (set == Set::On) flag = 1;
  if (set == Set::Off) flag = 0;
}

std::string indexed(const char* name, int k) {
  return std::string(name) + "(" + std::to_string(k) + ")";
}

}  // namespace

void set_output_schedules() {
  for (int k = 1; k <= 7; ++k)
    set_flag(schedule(IHPLOT(k), NHPLOT(k), "C71", indexed("NHPLOT", k), NHPLOTNEXT(k)),
             IHPLTFIRST(k));
  if (QV_WC_FLAG == 1) schedule(1, QV_WC_NPER, "C71", "QV_WC_NPER", QV_WC_NEXT);
  set_flag(schedule(BEDPLTSW, C71AV3, "C71A", "C71AV3", HDMT2TSTART), BEDPLTFLAG);

  build_snapshot_times();
  if (VELPLTOPT == 1 || VELPLTOPT == 2) VELPLTHFIRST = 1;
  if (VELPLTOPT == 0) VELPLTHFIRST = 0;

  for (int k = 1; k <= 7; ++k) {
    const Set set = schedule(IVPLOTSW(k), NVPLOT(k), "C74", indexed("NVPLOT", k), NVPLOTNEXT(k));
    set_flag(set, IVPLTFIRST(k));
    if (set == Set::On)
      for (i32 j = 1; j <= NSECTSALV; ++j) {
        VPLTTEXT1(j) = VSECTTITLE(j);
        VPLTTEXT2(j) = VSECTTITLE(j);
        VPLTTEXT3(j) = VSECTTITLE(j);
        VPLTTEXT4(j) = VSECTTITLE(j);
      }
  }

  if (C77V3 == 2 && NSECTVELV < 1) {
    HDMTV6 = 0;
    VELPLTVFIRST = 0;
  } else {
    const Set set = schedule(C77V3, C77V2, "C77", "C77V2", HDMTV6);
    set_flag(set, VELPLTVFIRST);
    if (set == Set::On)
      for (i32 j = 1; j <= NSECTVELV; ++j)
        for (auto* t : {&VVPLTTEXT2, &VVPLTTEXT3, &VVPLTTEXT4, &VVPLTTEXT5, &VVPLTTEXT6,
                        &VVPLTTEXT7, &VVPLTTEXT8, &VVPLTTEXT9})
          (*t)(j) = VVPLTTEXT1(j);
  }

  if (O3DSW == 1) schedule(2, OUT3DV3, "C80", "OUT3DV3", HDMTV2);

  for (int k = 1; k <= 7; ++k) {
    if (IRESPLOT(k) > 0) IRESFIRST(k) = 1;
    if (IC74V4(k) > 0) IRESVFIRST(k) = 1;
  }
  if (RVELPLTOPT > 0) RVELPLTHFIRST = 1;
  if (RSURFPLTSW > 0) RSURFPLTFIRST = 1;
  if (C77V4 > 0) RVELPLTVFIRST = 1;
  LSQHARMFIRST = 1;
  BUDGET5FIRST = 1;
  if (HARMSW == 1) {
    HARMFLAG = 0;
    HDMTV4 = static_cast<i32>(
        std::clamp<i64>(static_cast<i64>(NSTEPTOTAL) - static_cast<i64>(HARMV3) * NSTEPSPERIOD,
                        std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
  }
  if (RESIDOPT3 == 1) CALMMTFIRST = 1;
  LINKFIRST = WASP_OPTION > 0 ? 1 : 0;
  if (BALANCESWITCH > 0) {
    BAL5FIRST = 1;
    CBALOD5FIRST = 1;
    CBALEV5FIRST = 1;
  }
}

}  // namespace kova
