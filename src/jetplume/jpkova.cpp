// The jet/plume model: for every source in turn the discharge of one port, the ambient column
// of its host cell and the buoyant jet followed as a chain of Lagrangian elements, each
// gaining ambient water by shear and forced entrainment, until it reaches the surface, the
// bottom or its neutral level. The result per source is the flow one port entrains from each
// layer [m3/s], its total and the layer where the plume releases it with the discharge.
// Called by the volume-source update at step 1 and every JETB5(1)-th update; serial.
#include <algorithm>
#include <cmath>

#include "common/common.hpp"
#include "jetplume/jet_work.hpp"
#include "jetplume/jetplume.hpp"
#include "state/run_work.hpp"
#include "state/state.hpp"

namespace kova {
namespace jet {

namespace {
state::RunWork<Work> kept{"JPKOVA"};

f64 rad(f64 deg) { return kToRadians * deg; }

void size_element(Element& el) {
  const std::size_t nst = static_cast<std::size_t>(NSED + NSND);
  el.TOXJ.assign(static_cast<std::size_t>(NTOX), 0.0);
  el.SEDJ.assign(static_cast<std::size_t>(NSED), 0.0);
  el.SNDJ.assign(static_cast<std::size_t>(NSND), 0.0);
  el.TOXPFJ.assign(nst * static_cast<std::size_t>(NTOX), 0.0);
  el.TOXPFTJ.assign(static_cast<std::size_t>(NTOX), 0.0);
}

// The first call: the message, the element slots and the output switch.
void start(Work& w) {
  Fmt line("('JET/PLUME COMPUTATIONS STARTED.  NQJPIJ=',I8)");
  line << NQJPIJ;
  console(line);
  for (Element& el : w.e) size_element(el);
  w.nrf.clear();
  NJPCALL = 0;
  JPOUTON = false;
  for (i32 nj = 1; nj <= NQJPIJ; ++nj)
    if (JPPARI6(nj) >= 1) JPOUTON = true;
  w.started = true;
}

// Particulate fractions of every toxic on the sediment classes of the element. The factor of
// a class starts at 1; a class with the power form and some sediment raises its
// concentration to the class's exponent.
void partition(Element& el) {
  const i32 nst = NSED + NSND;
  for (i32 t = 1; t <= NTOX; ++t) {
    f64 total = 0.0;
    auto one = [&](i32 cls, f64 c) {
      f64 f = 1.0;
      if (TOXSEDOPT(cls, t) == 1 && c > 0.0) f = std::pow(c, static_cast<f64>(TOXPARTCOEF(cls, t)));
      const f64 pf = f * c * static_cast<f64>(TOXKPWC(cls, t));
      el.TOXPFJ[static_cast<std::size_t>(cls - 1 + nst * (t - 1))] = pf;
      total += pf;
    };
    if (ISTRAN(GRP_SED) > 0)
      for (i32 s = 1; s <= NSED; ++s) one(s, el.SEDJ[static_cast<std::size_t>(s - 1)]);
    if (ISTRAN(GRP_SND) > 0)
      for (i32 n = 1; n <= NSND; ++n) one(NSED + n, el.SNDJ[static_cast<std::size_t>(n - 1)]);
    for (i32 cls = 1; cls <= nst; ++cls)
      el.TOXPFJ[static_cast<std::size_t>(cls - 1 + nst * (t - 1))] /= 1.0 + total;
    el.TOXPFTJ[static_cast<std::size_t>(t - 1)] = total / (1.0 + total);
  }
}

f64 suspended(const Element& el) {
  f64 c = 0.0;
  for (f64 v : el.SEDJ) c += v;
  for (f64 v : el.SNDJ) c += v;
  return c;
}

// The ambient state at the element centre, with the horizontal speed.
f64 ambient_at(f64 z, f64& uamag) {
  ZAMB = static_cast<f32>(z);
  i32 column = 1;
  ACON(column);
  uamag = std::sqrt(static_cast<f64>(UAMB) * UAMB + static_cast<f64>(VAMB) * VAMB);
  return kToDegrees * std::atan2(static_cast<f64>(VAMB), static_cast<f64>(UAMB));
}

// Shear entrainment coefficient of the element: the jet value 0.057, raised by buoyancy
// across the axis and lowered by a co-flowing current.
f64 alpha(const Element& el, f64 uapar_prev, f64 rhoa, f64 froude, f64 du) {
  if (!(du > 0.0)) return 0.0;
  const f64 buoy = std::fabs((rhoa - el.RHOJ) / rhoa);
  return 1.414 *
         (0.057 +
          0.554 * std::sin(rad(el.PHJ)) * buoy * kGravity * el.RAD / (froude * froude * du * du)) /
         (1.0 + 5.0 * uapar_prev / du);
}

// Mixing of a value with the ambient one: the mass-weighted mean, written so that equal
// values stay exactly equal.
f64 mix(f64 c, f64 ca, f64 dm, f64 r) { return c + dm * (ca - c) * r; }

enum class End { None, Surface, Bottom, BoundarySurface, BoundaryBottom, Neutral };

End termination(i32 nj, const Element& e1, const Element& e2, f64 rhoa, f64 zs, f64 zb) {
  const f64 drho = (rhoa - e2.RHOJ) / rhoa;
  if (JPPARI4(nj) == 1) {
    if (e2.ZJ > zs) return End::Surface;
    if (e2.ZJ < zb) return End::Bottom;
  }
  if (JPPARI4(nj) == 2) {
    const f64 half = e2.RAD * std::cos(rad(e2.PHJ));
    if (e2.ZJ + half > zs) return End::BoundarySurface;
    if (e2.ZJ - half < zb) return End::BoundaryBottom;
  }
  if ((e2.RHOJ >= e1.RHOJ && drho < 0.0) || (e2.RHOJ < e1.RHOJ && drho > 0.0)) return End::Neutral;
  return End::None;
}

void report_end(End end, i32 nj, const Work& w, const Element& e2, f64 zs, f64 zb, f64 time) {
  const f64 half = e2.RAD * std::cos(rad(e2.PHJ));
  const char* shortf = nullptr;
  const char* longf = nullptr;
  f64 z = e2.ZJ, ref = zs;
  bool two = true;
  switch (end) {
    case End::Surface:
      shortf = "(' JP CTLN PEN SURF NJ,NE,NI,Z,ZS= ',3I5,2F8.2)";
      longf = "(' JET/PLUME CTRLN PEN SURF NJ,NE,NI,Z,ZS = ',3I6,2F10.2)";
      break;
    case End::Bottom:
      shortf = "(' JP CTLN PEN BOTT NJ,NE,NI,Z,ZS= ',3I5,2F8.2)";
      longf = "(' JET/PLUME CTRLN PEN BOTT NJ,NE,NI,Z,ZB = ',3I6,2F10.2)";
      ref = zb;
      break;
    case End::BoundarySurface:
      shortf = "(' JP BDRY PEN SURF NJ,NE,NI,Z,ZS= ',3I5,2F8.2)";
      longf = "(' JET/PLUME BNDRY PEN SURF NJ,NE,NI,Z,ZS = ',3I6,2F10.2)";
      z = e2.ZJ + half;
      break;
    case End::BoundaryBottom:
      shortf = "(' JP BDRY PEN BOTT NJ,NE,NI,Z,ZB= ',3I5,2F8.2)";
      longf = "(' JET/PLUME BNDRY PEN BOTT NJ,NE,NI,Z,ZB = ',3I6,2F10.2)";
      z = e2.ZJ - half;
      ref = zb;
      break;
    case End::Neutral:
      shortf = "(' JP @ NEUTRAL LEVEL NJ,NE,NI,Z = ',3I5,F10.2)";
      longf = "(' JET/PLUME AT NEUTRAL LEVEL NJ,NE,NI,Z  = ',3I6,F10.2)";
      two = false;
      break;
    case End::None:
      return;
  }
  Fmt s(shortf), l(longf);
  s << nj << w.ne << w.ni << z;
  l << nj << w.ne << w.ni << z;
  if (two) {
    s << ref;
    l << ref;
  }
  console(s);
  kovalog().write(l);
  if (IDEBUG) {
    TextOut f;
    f.open_or_stop(out_path("JPLOG" + two_digits(nj) + ".OUT"), FileMode::Append);
    f.write(l);
    f.close();
    jpent_line(" JPENT ", nj, time, false, true);
  }
}

// The layer accounting of an element that ends in layer k: the water it took on the way.
void book(i32 nj, i32 l, const Element& e1, const Element& e2, Work& w) {
  const f64 grow = e2.RMA / e1.RMA;
  const i32 k = jet_layer_of(l, e2.ZJ);
  if (k >= 1 && k <= KC) {
    JP_LAYER_FLOW(k, nj) += static_cast<f32>(w.qvj * grow - w.qvj);
    JPMOMU(k, nj) = static_cast<f32>(e2.UJ * e2.RMA);
    JPMOMV(k, nj) = static_cast<f32>(e2.VJ * e2.RMA);
    JPMOMW(k, nj) = static_cast<f32>(e2.WJ * e2.RMA);
  }
  w.qvj *= grow;
  f32 sum = 0.0f;
  for (i32 kk = 1; kk <= KC; ++kk) sum += JP_LAYER_FLOW(kk, nj);
  JETAUX(nj) = sum;
}

// The port element and the chain of elements of source nj in cell l.
void integrate(i32 nj, i32 l, f64 time) {
  Work& w = *kept;
  Element& e1 = w.e[0];
  Element& e2 = w.e[1];
  const f64 zs = static_cast<f64>(BELV(l)) + HP(l), zb = BELV(l);

  // ---- The port element.
  const f64 b0 = 0.5 * JETA11(nj);
  e1.XJ = e1.YJ = 0.0;
  e1.ZJ = JETPAR(nj);
  e1.SIG = 0.0;
  e1.RAD = b0;
  e1.LEN = 0.1 * b0;
  e1.VJMAG = QVJET / (kPi * b0 * b0);
  e1.PHJ = JETCARDC(nj);
  e1.THJ = JETPAR10(nj);
  e1.UJ = e1.VJMAG * std::cos(rad(e1.PHJ)) * std::cos(rad(e1.THJ));
  e1.VJ = e1.VJMAG * std::cos(rad(e1.PHJ)) * std::sin(rad(e1.THJ));
  e1.WJ = e1.VJMAG * std::sin(rad(e1.PHJ));
  e1.VJHOR = e1.VJMAG * std::cos(rad(e1.PHJ));
  e1.SALJ = SALJ0;
  e1.TEMJ = TEMJ0;
  e1.DYEJ = DYEJ0;
  e1.SFLJ = SFLJ0;
  for (i32 t = 1; t <= NTOX; ++t) e1.TOXJ[static_cast<std::size_t>(t - 1)] = TOXJ0(t);
  for (i32 s = 1; s <= NSED; ++s) e1.SEDJ[static_cast<std::size_t>(s - 1)] = SEDJ0(s);
  for (i32 n = 1; n <= NSND; ++n) e1.SNDJ[static_cast<std::size_t>(n - 1)] = SNDJ0(n);
  e1.RHOJ = funden64(e1.SALJ, suspended(e1), e1.TEMJ);
  e1.RMA = e1.RHOJ * kPi * b0 * b0 * e1.LEN;
  if (NTOX > 0) partition(e1);
  w.u0 = e1.UJ, w.v0 = e1.VJ, w.w0 = e1.WJ;

  f64 uamag = 0.0;
  f64 current = ambient_at(e1.ZJ, uamag);
  f64 amb_sed = 0.0;
  for (i32 s = 1; s <= NSED; ++s) amb_sed += SEDAMB(s);
  for (i32 n = 1; n <= NSND; ++n) amb_sed += SNDAMB(n);
  f64 rhoa = funden64(SALAMB, amb_sed, TEMAMB);
  e1.THRJ = e1.THJ - current;
  e1.UAPAR = std::cos(rad(e1.PHJ)) * std::cos(rad(e1.THRJ)) * uamag;
  f64 dtj = e1.LEN / e1.VJMAG;
  const f64 froude = JETA12(nj);
  {
    const f64 du = std::fabs(e1.VJMAG - e1.UAPAR);
    const f64 a = alpha(e1, e1.UAPAR, rhoa, froude, du);
    e1.DMS = 2.0 * dtj * kPi * rhoa * a * du * b0 * e1.LEN;
    e1.DMF = 0.0;
  }
  w.qvj = QVJET;
  w.dm = 0.0;
  const f64 dzout = static_cast<f64>(HP(l)) / static_cast<f64>(JETB7(nj) - 2);
  f64 zout = JETPAR(nj) + dzout;
  e2 = e1;
  w.ne = 1;
  w.ni = 0;
  element_record(nj, 1, time, e1, QVJET, 0.0, rhoa);
  if (JPPARI6(nj) >= 2) store_point(nj, time, e1, 0.0, rhoa);

  // ---- The chain.
  w.final_slot = 0;
  w.ne = 2;
  End end = End::None;
  bool cut = false;  // the chain ended inside an element
  while (w.ne <= JETB1(nj)) {
    w.final_slot = 1;
    const f64 c1 = std::cos(rad(e1.PHJ)) * std::cos(rad(e1.THRJ));
    dtj = e1.LEN / e1.VJMAG;
    w.ni = 1;
    for (;;) {
      w.so = 0.5 * (e2.DMS + e1.DMS);
      w.fo = 0.5 * (e2.DMF + e1.DMF);
      const f64 du = std::fabs(e2.VJMAG - e2.UAPAR);
      const f64 a = alpha(e2, e1.UAPAR, rhoa, froude, du);
      e2.DMS = 2.0 * dtj * kPi * rhoa * a * du * e2.RAD * e2.LEN;
      w.sn = 0.5 * (e2.DMS + e1.DMS);

      const f64 ds = e2.SIG - e1.SIG;
      const f64 c2 = std::cos(rad(e2.PHJ)) * std::cos(rad(e2.THRJ));
      f64 fa = 0.0, fb = 0.0;
      if (ds > 0.0) {
        fa = kPi * c2 * (e2.RAD - e1.RAD) / ds;
        fb = 1.5707964 * e2.RAD * (c2 - c1) / ds;
      }
      const f64 f = 2.0 * std::sqrt(std::max(0.0, 1.0 - c2 * c2)) + fa + fb;
      e2.DMF =
          (w.ne == 2 && w.ni == 1) ? 0.0 : dtj * rhoa * e2.RAD * e2.LEN * uamag * std::max(f, 0.0);
      w.fn = 0.5 * (e2.DMF + e1.DMF);
      const f64 dm = JPPARI3(nj) != 0 ? w.sn + w.fn : std::max(w.sn, w.fn);

      // Mixing of the entrained water into the element.
      const f64 r = 1.0 / (e1.RMA + dm);
      e2.SALJ = mix(e1.SALJ, SALAMB, dm, r);
      e2.TEMJ = mix(e1.TEMJ, TEMAMB, dm, r);
      e2.DYEJ = mix(e1.DYEJ, DYEAMB, dm, r);
      e2.SFLJ = mix(e1.SFLJ, SFLAMB, dm, r);
      if (ISTRAN(GRP_TOX) > 0)
        for (i32 t = 1; t <= NTOX; ++t) {
          const std::size_t i = static_cast<std::size_t>(t - 1);
          e2.TOXJ[i] = mix(e1.TOXJ[i], TOXAMB(t), dm, r);
        }
      if (ISTRAN(GRP_SED) > 0)
        for (i32 s = 1; s <= NSED; ++s) {
          const std::size_t i = static_cast<std::size_t>(s - 1);
          e2.SEDJ[i] = mix(e1.SEDJ[i], SEDAMB(s), dm, r);
        }
      if (ISTRAN(GRP_SND) > 0)
        for (i32 n = 1; n <= NSND; ++n) {
          const std::size_t i = static_cast<std::size_t>(n - 1);
          e2.SNDJ[i] = mix(e1.SNDJ[i], SNDAMB(n), dm, r);
        }
      e2.RMA = e1.RMA + dm;
      if (ISTRAN(GRP_TOX) > 0) partition(e2);
      e2.RHOJ = funden64(e2.SALJ, suspended(e2), e2.TEMJ);

      // Momentum of the mixture, with the buoyancy of the element over its travel time.
      e2.UJ = mix(e1.UJ, UAMB, dm, r);
      e2.VJ = mix(e1.VJ, VAMB, dm, r);
      e2.WJ = mix(e1.WJ, WAMB, dm, r) + kGravity * ((rhoa - e2.RHOJ) / rhoa) * dtj;
      const f64 dx = e2.UJ * dtj, dy = e2.VJ * dtj, dz = e2.WJ * dtj;
      e2.XJ = e1.XJ + dx;
      e2.YJ = e1.YJ + dy;
      e2.ZJ = e1.ZJ + dz;
      e2.SIG = e1.SIG + std::sqrt(dx * dx + dy * dy + dz * dz);

      // Along the trajectory the ambient density carries no sediment.
      current = ambient_at(e2.ZJ, uamag);
      rhoa = funden64(SALAMB, 0.0, TEMAMB);

      e2.VJHOR = std::sqrt(e2.UJ * e2.UJ + e2.VJ * e2.VJ);
      e2.VJMAG = std::sqrt(e2.UJ * e2.UJ + e2.VJ * e2.VJ + e2.WJ * e2.WJ);
      e2.PHJ = kToDegrees * std::atan2(e2.WJ, e2.VJHOR);
      e2.THJ = kToDegrees * std::atan2(e2.VJ, e2.UJ);
      e2.THRJ = e2.THJ - current;
      e2.UAPAR = std::cos(rad(e2.PHJ)) * std::cos(rad(e2.THRJ)) * uamag;
      e2.LEN = e2.VJMAG * e1.LEN / e1.VJMAG;
      e2.RAD = std::sqrt(e2.RMA / (e2.RHOJ * kPi * e2.LEN));
      w.dm = dm;

      f64 rs = std::fabs(w.sn - w.so), rf = std::fabs(w.fn - w.fo);
      if (w.so > 0.0) rs /= w.so;
      if (w.fo > 0.0) rf /= w.fo;
      w.it = (rs > JETA13(nj) || rf > JETA13(nj)) ? 1 : 0;

      if (IDEBUG && (w.ne == 2 || (JPPARI8(nj) == 1 && w.ne % 100 == 0))) iteration_line(nj);
      if (w.ni > JETB2(nj)) {
        KFLAG = 1;
        if (IDEBUG && !(w.ne == 2 || (JPPARI8(nj) == 1 && w.ne % 100 == 0))) iteration_line(nj);
        Fmt m("(' MAXIMUM ITERATIONS EXCEEDED NE,NI = ',2I6,' !!')");
        m << w.ne << w.ni;
        console(m);
        kovalog().write(m);
        cut = true;
        break;
      }
      end = termination(nj, e1, e2, rhoa, zs, zb);
      if (end != End::None) {
        KFLAG = 0;
        report_end(end, nj, w, e2, zs, zb, time);
        cut = true;
        break;
      }
      if (w.it == 0 && w.ni != 1) break;
      ++w.ni;
    }
    if (cut) break;

    const bool level = zout <= e2.ZJ;
    if (level) zout += dzout;
    book(nj, l, e1, e2, w);
    if (level) {
      element_record(nj, w.ne, time, e2, w.qvj, w.dm, rhoa);
      if (JPPARI6(nj) >= 2) store_point(nj, time, e2, w.dm, rhoa);
    }
    e1 = e2;
    ++w.ne;
  }
  if (!cut) KFLAG = 0;

  // ---- The end of the chain.
  const Element& s = w.e[w.final_slot];
  QVJTOT = static_cast<f32>(w.final_slot == 1 ? w.qvj * e2.RMA / e1.RMA : w.qvj);
  const i32 k = jet_layer_of(l, s.ZJ);
  if (k >= 1 && k <= KC) JP_LAYER_FLOW(k, nj) += static_cast<f32>(QVJTOT - w.qvj);
  f32 sum = 0.0f;
  for (i32 kk = 1; kk <= KC; ++kk) sum += JP_LAYER_FLOW(kk, nj);
  JETAUX(nj) = sum;
  // The plume releases its water in the layer that holds its end: the bottom layer below
  // the bed, the top layer above the surface.
  if (KFLAG == 0) JETL(nj) = std::clamp(k, 1, KC);

  const f64 dm_end = w.final_slot == 1 ? e2.RMA - e1.RMA : 0.0;
  element_record(nj, w.ne, time, s, QVJTOT, dm_end, rhoa);
  if (JPPARI6(nj) == 2 || JPPARI6(nj) == 4) store_point(nj, time, s, dm_end, rhoa);
  if (IDEBUG) jpent_line(" FINAL JPENT ", nj, time, true, true);
}

}  // namespace

Work& work() { return *kept; }

}  // namespace jet

i32 jet_layer_of(i32 l, f64 z) {
  const f64 bed = BELV(l), hp = HP(l);
  if (z < bed) return 0;
  for (i32 k = 1; k <= KC; ++k) {
    const f64 base = bed + hp * static_cast<f64>(ZINTF(k - 1));
    if (base <= z && z < base + hp * static_cast<f64>(LAYERFRAC(k))) return k;
  }
  return KC + 1;
}

JetElementView jet_last_element() {
  const jet::Work& w = jet::work();
  const jet::Element& el = w.e[w.final_slot];
  return {el.XJ, el.YJ,   el.ZJ,  el.SIG,  el.RAD,  el.LEN,  el.UJ, el.VJ,
          el.WJ, el.RHOJ, el.RMA, el.SALJ, el.TEMJ, el.DYEJ, w.qvj, w.ne};
}

void JPKOVA() {
  using namespace jet;
  Work& w = work();
  if (!w.started) start(w);
  const f64 time = DYNSTEP_FLAG != 0
                       ? TIME_SECONDS / static_cast<f64>(TIMEUNITSEC)
                       : (static_cast<f64>(N) * DT + static_cast<f64>(TIMEUNITSEC) * STARTTIME) /
                             static_cast<f64>(TIMEUNITSEC);
  NJPCALL += 1;
  if (JPOUTON) remove_if_exists(out_path("JPBUG.DIA"));
  if (N == 1) delete_files_at_step_one();
  w.moment_open = false;

  for (i32 nj = 1; nj <= NQJPIJ; ++nj) {
    for (i32 k = 1; k <= KC; ++k) {
      JP_LAYER_FLOW(k, nj) = 0.0f;
      JPMOMU(k, nj) = JPMOMV(k, nj) = JPMOMW(k, nj) = 0.0f;
    }
    w.nrf_count = 0;
    w.final_slot = 0;
    w.ne = 0;
    KFLAG = 0;
    QVJTOT = 0.0f;
    if (IDEBUG) begin_source_log(nj, time);
    if (N == 1) JETL(nj) = JETA4(nj);
    const i32 l = LIJ(JP_J(nj), JETA3(nj));
    bool computed = false;
    if (JP_I(nj) >= 1) {
      if (discharge(nj)) {
        computed = true;
        ambient_profile(l);
        element_headers(nj);
        integrate(nj, l, time);
        near_field_files(nj, time);
      } else {
        JETL(nj) = JETA4(nj);
      }
    }
    // A source that is not integrated entrains nothing: its total goes with its layer flows,
    // so the volume-source update draws and returns the same water.
    if (!computed) JETAUX(nj) = 0.0f;
    if (IDEBUG) end_lines(nj, time);
    if (IDEBUG) moment_block(nj, computed);
  }
}

bool jetplume_on() { return NQJPIJ >= 1; }

void jetplume_work(Stage, StepCall&) { JPKOVA(); }

}  // namespace kova
