// MHKPWRDIS: drag and power of the hydrokinetic devices (current turbines and their supports)
// from the velocities of the previous step. Per device cell and layer it finds the part of rotor
// and support in the layer, the driving speed, the rotor power (W, with cut-in and held speed)
// and the drag coefficients of the four faces (m/s); it leaves their depth totals (times KC) for
// the depth-integrated equations and adds per-layer corrections to MOMFX, MOMFY. The energy of
// the run (MWh) is kept per device cell. Runs on one thread.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct Work {
  bool ready = false;
  FArray<i32, 1> DEVCELL{"DEVCELL"};  // device cells in increasing cell index
  i32 ndev = 0;
  FArray<i32, 1> UFACE{"UFACE"};  // distinct U faces of the device cells, increasing
  FArray<i32, 1> VFACE{"VFACE"};  // distinct V faces of the device cells, increasing
  i32 nu = 0, nv = 0;
  TextOut powerbug;
};

state::RunWork<Work> kept{"MHKPWRDIS"};

Work& work() {
  Work& w = *kept;
  return w;
}

i32 sorted_unique(FArray<i32, 1>& a, i32 n) {
  i32* p = a.data();
  std::sort(p, p + n);
  return static_cast<i32>(std::unique(p, p + n) - p);
}

void first_call(Work& w) {
  w.ndev = 0;
  for (i32 l = 2; l <= LA; ++l)
    if (VEGCLASS(l) >= 91) ++w.ndev;
  w.DEVCELL.allocate(std::max(w.ndev, 1));
  w.UFACE.allocate(std::max(2 * w.ndev, 1));
  w.VFACE.allocate(std::max(2 * w.ndev, 1));
  w.ndev = 0;
  for (i32 l = 2; l <= LA; ++l)
    if (VEGCLASS(l) >= 91) w.DEVCELL(++w.ndev) = l;
  w.nu = w.nv = 0;
  for (i32 n = 1; n <= w.ndev; ++n) {
    const i32 l = w.DEVCELL(n);
    w.UFACE(++w.nu) = l;
    w.UFACE(++w.nu) = l + 1;
    w.VFACE(++w.nv) = l;
    w.VFACE(++w.nv) = LJPLUS(l);
  }
  w.nu = sorted_unique(w.UFACE, w.nu);
  w.nv = sorted_unique(w.VFACE, w.nv);

  const i32 nacc = std::max({MHKCELLCNT, w.ndev, 1});
  MHKPWRCELL.allocate(nacc);
  MHKPWRCEL2.allocate(nacc);
  MHKDRAGU1.fill(0.0f);
  MHKDRAGU2.fill(0.0f);
  MHKDRAGV1.fill(0.0f);
  MHKDRAGV2.fill(0.0f);
  MHKFXA.fill(0.0f);
  MHKFXB.fill(0.0f);
  MHKFXC.fill(0.0f);
  MHKFXD.fill(0.0f);
  MHKLAYER.fill(0.0f);
  MHKSUPLAYER.fill(0.0f);
  w.powerbug.close();
  if (IDEBUG) w.powerbug.open_or_stop(out_path("POWERBUG.DAT"), FileMode::Create);
  w.ready = true;
}

// Only the entries of the device cells and their faces were written by the last call.
void clear_last(const Work& w) {
  for (i32 i = 1; i <= w.nu; ++i) {
    const i32 f = w.UFACE(i);
    MHKDRAGU1(f) = MHKDRAGU2(f) = 0.0f;
    for (i32 k = 1; k <= KC; ++k) MHKFXC(f, k) = MHKFXD(f, k) = 0.0f;
  }
  for (i32 i = 1; i <= w.nv; ++i) {
    const i32 f = w.VFACE(i);
    MHKDRAGV1(f) = MHKDRAGV2(f) = 0.0f;
    for (i32 k = 1; k <= KC; ++k) MHKFXA(f, k) = MHKFXB(f, k) = 0.0f;
  }
  for (i32 n = 1; n <= w.ndev; ++n) {
    const i32 l = w.DEVCELL(n);
    for (i32 k = 1; k <= KC; ++k) MHKLAYER(l, k) = MHKSUPLAYER(l, k) = 0.0f;
  }
}

std::string without_newline(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string listed_value(f32 v) { return without_newline((ListOut() << v).str()).substr(1); }

// Where the device and the water column of its cell come from, for the stops below.
std::string device_place(i32 m, i32 l) {
  return "\n THE DEVICE OF TYPE " + std::to_string(m) +
         " OF MHK.INP STANDS IN CELL L = " + std::to_string(l) +
         " (I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) + ", VEGETATION CLASS " +
         std::to_string(VEGCLASS(l)) +
         " OF DXDY.INP), WHOSE RECORD IN "
         "DXDY.INP GIVES THE BED ELEVATION " +
         listed_value(BELVINIT(l)) + " M AND THE INITIAL DEPTH " + listed_value(HCELLINIT(l)) +
         " M (AFTER THE SCALES, " + "OFFSETS AND LEAST DEPTH OF CARD C11)";
}

// A device must stand in the water column: top below the surface, rotor bottom above the bed.
void check_device(i32 m, i32 l) {
  const f32 surface = BELV(l) + HP(l);
  if (MHKCELLB(m, l) > surface || MHKCELLD(m, l) > surface) {
    const f32 top = std::max(MHKCELLB(m, l), MHKCELLD(m, l));
    fatal_stop(without_newline((ListOut() << "MHK DEVICE PROTRUDING FROM WATER" << HP(l)
                                          << MHKCELLB(m, l) << l << IL(l) << JL(l))
                                   .str()) +
               "\n AT STEP " + std::to_string(N) + " THE DEVICE REACHES UP TO " +
               listed_value(top) + " M (ROTOR AND SUPPORT TOPS OF MHK.INP ABOVE THE BED), ABOVE " +
               "THE WATER SURFACE AT " + listed_value(surface) + " M (THE CELL'S DEPTH IS " +
               listed_value(HP(l)) + " M): THE WATER OF THE CELL IS TOO SHALLOW FOR THE DEVICE" +
               device_place(m, l));
  }
  if (BELV(l) > MHKCELLA(m, l))
    fatal_stop(without_newline((ListOut() << "MKH DEVICE IN SEDIMENT" << BELV(l) << MHKCELLA(m, l)
                                          << l << IL(l) << JL(l))
                                   .str()) +
               "\n AT STEP " + std::to_string(N) + " THE BED AT " + listed_value(BELV(l)) +
               " M LIES ABOVE THE ROTOR BOTTOM AT " + listed_value(MHKCELLA(m, l)) +
               " M: THE BED ROSE INTO THE DEVICE" + device_place(m, l));
}

// Speeds of the flow entering the cell through each face (0 for a face the flow leaves by).
struct Inflow {
  f32 west, east, south, north;
};

Inflow face_inflow(i32 l, i32 k) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l);
  const i32 ne = LIPLUSJPLUS(l), nw = LIMINUSJPLUS(l), se = LIPLUSJMINUS(l);
  Inflow s{};
  f32 v = (VVEL(l, k) + VVEL(l - 1, k) + VVEL(ln, k) + VVEL(nw, k)) / 4.0f;
  s.west = UVEL(l, k) < 0.0f ? 0.0f : std::sqrt(UVEL(l, k) * UVEL(l, k) + v * v);
  v = (VVEL(l, k) + VVEL(l + 1, k) + VVEL(ln, k) + VVEL(ne, k)) / 4.0f;
  s.east = UVEL(l + 1, k) > 0.0f ? 0.0f : std::sqrt(UVEL(l + 1, k) * UVEL(l + 1, k) + v * v);
  f32 u = (UVEL(l, k) + UVEL(l + 1, k) + UVEL(ls, k) + UVEL(se, k)) / 4.0f;
  s.south = VVEL(l, k) < 0.0f ? 0.0f : std::sqrt(u * u + VVEL(l, k) * VVEL(l, k));
  u = (UVEL(l, k) + UVEL(l + 1, k) + UVEL(ln, k) + UVEL(ne, k)) / 4.0f;
  s.north = VVEL(ln, k) > 0.0f ? 0.0f : std::sqrt(u * u + VVEL(ln, k) * VVEL(ln, k));
  return s;
}

// The speed one cell upstream, on the side of the largest inflow (ties: north, south, east,
// west in that order).
f32 upstream_speed(i32 l, i32 k, const Inflow& s) {
  const i32 ln = LJPLUS(l), ls = LJMINUS(l);
  if (s.north >= s.south && s.north >= s.east && s.north >= s.west) {
    const i32 lnn = LJPLUS(ln);
    const f32 u = (UVEL(ln, k) + UVEL(ln + 1, k) + UVEL(lnn, k) + UVEL(lnn + 1, k)) / 4.0f;
    return std::sqrt(u * u + VVEL(ln, k) * VVEL(ln, k));
  }
  if (s.south >= s.east && s.south >= s.west) {
    const i32 lss = LJMINUS(ls);
    const f32 u = (UVEL(ls, k) + UVEL(ls + 1, k) + UVEL(lss, k) + UVEL(lss + 1, k)) / 4.0f;
    return std::sqrt(u * u + VVEL(ls, k) * VVEL(ls, k));
  }
  if (s.east >= s.west) {
    const f32 v =
        (VVEL(l + 1, k) + VVEL(l + 2, k) + VVEL(ln + 1, k) + VVEL(std::min(ln + 2, LC), k)) / 4.0f;
    return std::sqrt(UVEL(l + 2, k) * UVEL(l + 2, k) + v * v);
  }
  // The twin of the east rule's cap keeps the far west indices in range.
  const f32 v = (VVEL(l - 1, k) + VVEL(std::max(l - 2, 1), k) + VVEL(ln - 1, k) +
                 VVEL(std::max(ln - 2, 1), k)) /
                4.0f;
  return std::sqrt(UVEL(l - 1, k) * UVEL(l - 1, k) + v * v);
}

inline f32 power_in_watts(f32 p, i32 l, i32 k) {
  return BUOYSCALE > 0.0f ? p * 1000.0f * (1.0f + BUOY(l, k)) : p * 1024.0f;
}

// Rotor and support of device type m in the layers of cell l: drag coefficients added to the
// four faces of the cell, powers per layer.
void device_cell(Work& w, i32 l, i32 m) {
  const i32 ln = LJPLUS(l);
  f32 a = MHKCELLA(m, l), c = MHKCELLC(m, l);
  const f32 rtop = MHKCELLB(m, l), rbot = MHKCELLA(m, l);
  const f32 stop = MHKCELLD(m, l), sbot = MHKCELLC(m, l);
  for (i32 k = 1; k <= KC; ++k) {
    const f32 zt = BELV(l) + HP(l) * ZINTF(k);
    const f32 zb = BELV(l) + HP(l) * ZINTF(k - 1);
    const f32 h = HP(l) * LAYERFRAC(k);
    if (!((zb <= rtop || zb <= stop) && (rbot <= zt || sbot <= zt))) continue;
    if (UVEL(l, k) == 0.0f && VVEL(l, k) == 0.0f) continue;
    const f32 uc = std::fabs(0.5f * (UVEL(l, k) + UVEL(l + 1, k)));
    const f32 vc = std::fabs(0.5f * (VVEL(l, k) + VVEL(ln, k)));
    const f32 speed = std::sqrt(uc * uc + vc * vc);
    if (speed < 1e-6f) continue;
    Inflow in{};
    f32 s = speed;
    if (MHKOPT == 1) {
      in = face_inflow(l, k);
      s = upstream_speed(l, k, in);
    }
    const f32 area = speed * speed * CELLAREA(l);
    if (zb <= a && a < zt) {
      f32 ct = 0.0f;
      if (!(MHKTYPEC(m) > s)) {
        ct = MHKTYPEF(m);
        if (s >= MHKTYPED(m)) s = MHKTYPED(m);
      }
      f32 f = (std::min(zt, rtop) - a) / h;
      if (h > rtop - rbot) f = (rtop - rbot) / h;
      const f32 p = f * 0.5f * ct * (s * s * s) * HP(l) * LAYERFRAC(k) * MHKTYPEA(m);
      const f32 drag = p / area;
      MHKFXD(l, k) += 0.5f * FACEU(l) * drag * uc / speed;
      MHKFXD(l + 1, k) += 0.5f * FACEU(l + 1) * drag * uc / speed;
      MHKFXB(l, k) += 0.5f * FACEV(l) * drag * vc / speed;
      MHKFXB(ln, k) += 0.5f * FACEV(ln) * drag * vc / speed;
      MHKLAYER(l, k) = power_in_watts(p, l, k);
      if (IDEBUG && w.powerbug.is_open()) {
        const bool odd = MHKOPT % 2 != 0;
        const f32 x = odd ? std::max(in.west, in.east) : uc;
        const f32 y = odd ? std::max(in.north, in.south) : vc;
        w.powerbug.text(
            fmt("(3(I2,1X),5(F12.5,1X))", IL(l), JL(l), k, MHKLAYER(l, k), s, x, y, HP(l)));
      }
      a = std::min(zt, rtop);
    }
    if (zb <= c && c < zt) {
      f32 fs = (std::min(zt, stop) - c) / h;
      if (h > stop - sbot) fs = (stop - sbot) / h;
      const f32 ps =
          fs * 0.5f * MHKTYPEE(m) * (speed * speed * speed) * HP(l) * LAYERFRAC(k) * MHKTYPEB(m);
      const f32 drag = ps / area;
      MHKFXC(l, k) += 0.5f * FACEU(l) * drag * uc / speed;
      MHKFXC(l + 1, k) += 0.5f * FACEU(l + 1) * drag * uc / speed;
      MHKFXA(l, k) += 0.5f * FACEV(l) * drag * vc / speed;
      MHKFXA(ln, k) += 0.5f * FACEV(ln) * drag * vc / speed;
      MHKSUPLAYER(l, k) = power_in_watts(ps, l, k);
      c = std::min(zt, stop);
    }
  }
}

// Depth totals of every device face, formed once per face from the summed coefficients of all
// devices on it, and the per-layer deviations from them added to the layer terms.
void face_totals(const Work& w) {
  for (i32 i = 1; i <= w.nu; ++i) {
    const i32 f = w.UFACE(i);
    f32 rotor = 0.0f, support = 0.0f;
    for (i32 k = 1; k <= KC; ++k) {
      rotor += MHKFXD(f, k) * LAYERFRAC(k);
      support += MHKFXC(f, k) * LAYERFRAC(k);
    }
    MHKDRAGU1(f) = rotor;
    MHKDRAGU2(f) = support;
    for (i32 k = 1; k <= KC; ++k)
      MOMFX(f, k) += (MHKFXD(f, k) - rotor + MHKFXC(f, k) - support) * UVEL(f, k) * AREAU(f);
  }
  for (i32 i = 1; i <= w.nv; ++i) {
    const i32 f = w.VFACE(i);
    f32 rotor = 0.0f, support = 0.0f;
    for (i32 k = 1; k <= KC; ++k) {
      rotor += MHKFXB(f, k) * LAYERFRAC(k);
      support += MHKFXA(f, k) * LAYERFRAC(k);
    }
    MHKDRAGV1(f) = rotor;
    MHKDRAGV2(f) = support;
    for (i32 k = 1; k <= KC; ++k)
      MOMFY(f, k) += (MHKFXB(f, k) - rotor + MHKFXA(f, k) - support) * VVEL(f, k) * AREAV(f);
  }
  const f32 rkc = static_cast<f32>(KC);
  for (i32 i = 1; i <= w.nu; ++i) {
    const i32 f = w.UFACE(i);
    MHKDRAGU1(f) = MHKDRAGU1(f) * rkc;
    MHKDRAGU2(f) = MHKDRAGU2(f) * rkc;
  }
  for (i32 i = 1; i <= w.nv; ++i) {
    const i32 f = w.VFACE(i);
    MHKDRAGV1(f) = MHKDRAGV1(f) * rkc;
    MHKDRAGV2(f) = MHKDRAGV2(f) * rkc;
  }
}

}  // namespace

void MHKPWRDIS() {
  Work& w = work();
  if (!w.ready) first_call(w);
  clear_last(w);
  // The energy of the step is the power times the model time the step advances.
  const f64 dt = static_cast<f64>(DYNSTEP_FLAG != 0 ? DTDYN : DT);
  for (i32 n = 1; n <= w.ndev; ++n) {
    const i32 l = w.DEVCELL(n);
    if (!CELLWET(l)) continue;
    const i32 m = VEGCLASS(l) - 90;
    check_device(m, l);
    device_cell(w, l, m);
  }
  face_totals(w);
  for (i32 n = 1; n <= w.ndev; ++n) {
    const i32 l = w.DEVCELL(n);
    if (!CELLWET(l)) continue;
    f64 rotor = 0.0, support = 0.0;
    for (i32 k = 1; k <= KC; ++k) {
      rotor += static_cast<f64>(MHKLAYER(l, k));
      support += static_cast<f64>(MHKSUPLAYER(l, k));
    }
    MHKPWRCELL(n) += rotor * dt * 2.7778e-10;
    MHKPWRCEL2(n) += support * dt * 2.7778e-10;
  }
  if (w.powerbug.is_open()) w.powerbug.flush();
}

f64 mhk_rotor_energy() {
  f64 sum = 0.0;
  if (MHKPWRCELL.allocated())
    for (i64 n = 1; n <= MHKPWRCELL.extent(1); ++n) sum += MHKPWRCELL(n);
  return sum;
}

f64 mhk_support_energy() {
  f64 sum = 0.0;
  if (MHKPWRCEL2.allocated())
    for (i64 n = 1; n <= MHKPWRCEL2.extent(1); ++n) sum += MHKPWRCEL2(n);
  return sum;
}

}  // namespace kova
