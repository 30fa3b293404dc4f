// TECPLOT: one zone of the Tecplot point file tecplot2d.dat (positions, depth-averaged
// velocities [m/s] and, by the running sub-models, water-quality, bed or flow values), the
// sediment balance series massbal.dat, the energy series of the hydrokinetic devices [MW h]
// and, by TECPLOTOPT, the calibration files of a device site. A library routine: nothing in
// the time loops calls it; its files stay open for the run and are flushed at every call.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

enum class Set { Quality, Bed, Flow };

struct Work {
  bool started = false;
  i32 zone = 0;
  f32 last_balance = 0.0f;       // MB5 - (MB1 + MB2) of the previous call [kg]
  f32 last_balance_time = 0.0f;  // its time [s]
  std::vector<i32> devices;      // the device cells in ascending order
  std::unique_ptr<TextOut> plot, balance, power;
  std::vector<std::unique_ptr<TextOut>> diagnostics;
  bool warned = false;  // the run log has been told of missing fixed positions
};
state::RunWork<Work> kept{"TECPLOT"};

Set chosen() {
  if (ISTRAN(8) == 1) return Set::Quality;
  if (SEDZLJON) return Set::Bed;
  return Set::Flow;
}

std::unique_ptr<TextOut> create(const char* name) {
  auto f = std::make_unique<TextOut>();
  f->open_or_stop(out_path(name), FileMode::Create);
  return f;
}

bool water(i32 l) { return l >= 2 && l <= LA; }

// The cell at grid position (I, J); 0 off the grid or without water.
i32 cell_at(i32 i, i32 j) {
  if (i < 1 || i > LIJ.ubound(1) || j < 1 || j > LIJ.ubound(2)) return 0;
  const i32 l = LIJ(i, j);
  return water(l) ? l : 0;
}

f32 east(i32 l, i32 k) { return ROTUE(l) * UVEL(l, k) + ROTVE(l) * VVEL(l, k); }
f32 north(i32 l, i32 k) { return ROTUN(l) * UVEL(l, k) + ROTVN(l) * VVEL(l, k); }

f32 depth_mean(i32 l, f32 (*v)(i32, i32)) {
  f32 s = 0.0f;
  for (i32 k = 1; k <= KC; ++k) s += LAYERFRAC(k) * v(l, k);
  return s;
}

// The water cells of the window I = 3 .. IC - 2, J = 3 .. JC - 2 in window order.
std::vector<i32> window_cells(bool& all_water) {
  std::vector<i32> v;
  all_water = true;
  for (i32 j = 3; j <= JC - 2; ++j)
    for (i32 i = 3; i <= IC - 2; ++i) {
      const i32 l = cell_at(i, j);
      if (l > 0)
        v.push_back(l);
      else
        all_water = false;
    }
  return v;
}

constexpr const char* kDiagnostics[5][3] = {
    {nullptr, nullptr, nullptr},           {"POWERDIF.DAT", "POTENTIAL.DAT", "KINETIC.DAT"},
    {"VELPDF.DAT", "ZPROF.DAT", nullptr},  {"TIDALREF.DAT", nullptr, nullptr},
    {"CALIBRATION.DAT", nullptr, nullptr},
};
constexpr const char* kDiagnosticHeads[5][3] = {
    {nullptr, nullptr, nullptr},
    {"TIME   POWER DIFFERENCES ACROSS DIFFERENT I-CELL COLUMNS",
     "TIME   POTENTIAL DIFFERENCES ACROSS DIFFERENT I-CELL COLUMNS",
     "TIME   KINETIC DIFFERENCES ACROSS DIFFERENT I-CELL COLUMNS"},
    {"TIME AVERAGE VELOCITY ACROSS NARROWS I=60?", "TIME VELOCITIES FOR EACH LAYER FOR PROFILES",
     nullptr},
    {"3 ROWS OF AVERAGE VELOCITY, TOP VELOCITY, AND DEPTH", nullptr, nullptr},
    {"TIME        VEL-FED DEFECT  UPVEL   ATVEL   DNVEL", nullptr, nullptr},
};

void start(Work& w, Set set) {
  for (i32 l = 2; l <= LA; ++l)
    if (VEGCLASS(l) > 90) w.devices.push_back(l);
  if (!w.devices.empty()) {
    w.power = create("powerout.dat");
    Fmt a("('TURBINE',100(I6,6X))");
    Fmt b("(7X,100(3X,I3,3X,I3))");
    for (std::size_t m = 0; m < w.devices.size(); ++m) {
      a << static_cast<i32>(m + 1);
      b << IL(w.devices[m]) << JL(w.devices[m]);
    }
    w.power->write(a);
    w.power->write(b);
  }
  w.plot = create("tecplot2d.dat");
  if (set == Set::Quality) {
    w.plot->write(Fmt("(A36)") << "TITLE = \"KOVA 2D Tecplot Algae Data\"");
    w.plot->write(Fmt("(A77)") << "VARIABLES=\"X\",\"Y\",\"U\",\"V\",\"SPEED\",\"CHG(g)\",\"P4D\","
                                  "\"NHX\",\"NOX\",\"DO(g)\",\"CO2(g)\"");
  } else if (set == Set::Bed) {
    w.plot->line(" TITLE = \"KOVA 2D Tecplot Sediment Data\"");
    w.plot->line(
        " VARIABLES = \"I\",\"J\",\"X\",\"Y\",\"TAU\",\"D50\",\"CBL\",\"SED\",\"U\",\"V\","
        "\"THICK1\",\"SPEED\"");
    w.balance = create("massbal.dat");
    w.balance->line(" TITLE = \"KOVA Mass Balance Data\"");
    w.balance->line(
        " VARIABLES = \"Time\",\"MB1\",\"MB2\",\"MB3\",\"MB4\",\"MB5\",\"ERATE\",\"D50\"");
  } else {
    w.plot->write(Fmt("(A36)") << "TITLE = \"KOVA 2D Tecplot Flow Data\"");
    w.plot->write(
        Fmt("(A77)") << "VARIABLES=\"X\",\"Y\",\"U\",\"V\",\"SPEED\",\"SHEAR\",\"DEPTH\"");
  }
  if (TECPLOTOPT >= 1 && TECPLOTOPT <= 4)
    for (int f = 0; f < 3 && kDiagnostics[TECPLOTOPT][f] != nullptr; ++f) {
      w.diagnostics.push_back(create(kDiagnostics[TECPLOTOPT][f]));
      w.diagnostics.back()->line(kDiagnosticHeads[TECPLOTOPT][f]);
    }
  w.started = true;
}

// The bed record of a window cell and its shares of the balance sums (SEDZLJ set).
struct Balance {
  f32 mb[6] = {0, 0, 0, 0, 0, 0};
};

void bed_points(Work& w, const std::vector<i32>& cells, Balance& b) {
  for (i32 l : cells) {
    f64 thick = 0.0;
    // A layer of no density holds no bed (an empty layer would give 0 / 0).
    for (i32 k = 1; k <= KB; ++k)
      if (ZLJBEDDEN(k, l) > 0.0) thick += ZLJBEDA(k, l) / ZLJBEDDEN(k, l);
    const f64 change = thick - ZLJCELLB(l);
    f64 cbl = 0.0;
    for (i32 s = 1; s <= NSEDDIM; ++s) cbl += ZLJBLFLUX(2, l, s) * ZLJCLSE(l, s);
    cbl *= 10.0 * CELLAREA(l);
    b.mb[1] += static_cast<f32>(cbl);
    f32 sed = 0.0f;
    for (i32 k = 1; k <= KC; ++k) {
      f32 cs = 0.0f;
      for (i32 s = 1; s <= NSEDDIM; ++s) cs += SED(l, k, s);
      cs *= 0.001f;
      b.mb[2] += cs * LAYERFRAC(k) * CELLAREA(l) * HP(l);
      sed += cs * LAYERFRAC(k);
    }
    if (IL(l) == IC - 3) {
      const i32 le = cell_at(IL(l) + 1, JL(l));
      if (le > 0) {
        for (i32 k = 1; k <= KC; ++k) {
          f32 s1 = 0.0f, s2 = 0.0f;
          for (i32 s = 1; s <= NSEDDIM; ++s) {
            s1 += SED(l, k, s);
            s2 += SED(le, k, s);
          }
          b.mb[3] -= static_cast<f32>(0.25 * DT * north(l, k) * DYCELL(l) * LAYERFRAC(k) *
                                      (HP(l) + HP(le)) * (s1 + s2) * 0.001);
        }
        f64 bl = 0.0;
        for (i32 s = 1; s <= NSEDDIM; ++s)
          bl += (ROTUN(l) * ZLJCLSD(l, s) + ROTVN(l) * ZLJCLSC(l, s)) *
                (ZLJBLFLUX(2, l, s) * ZLJCLSE(l, s) + ZLJBLFLUX(2, le, s) * ZLJCLSE(le, s));
        b.mb[4] -= static_cast<f32>(0.05 * DT * DYCELL(l) * bl);
      }
    }
    b.mb[5] -= static_cast<f32>(10.0 * change * CELLAREA(l));
    const f32 ue = depth_mean(l, east), vn = depth_mean(l, north);
    w.plot->write(Fmt("(I4,1X,I4,1X,10(F13.4,1X))")
                  << IL(l) << JL(l) << XCELL(l) << YCELL(l) << static_cast<f32>(ZLJTAU(l))
                  << static_cast<f32>(ZLJCELLA(l)) << static_cast<f32>(cbl)
                  << sed * CELLAREA(l) * HP(l) << ue << vn << static_cast<f32>(change)
                  << std::sqrt(ue * ue + vn * vn));
  }
}

void write_diagnostics(Work& w, f32 time) {
  if (w.diagnostics.empty()) return;
  bool missing = false;  // a fixed position of the files has no water cell
  if (TECPLOTOPT == 4) {
    f32 up = 0.0f, at = 0.0f, dn = 0.0f;
    i32 count = 0;
    for (const i32 l : w.devices) {
      const i32 t = VEGCLASS(l) - 90;
      if (t < 1 || t > MHKCELLA.ubound(1)) continue;
      const i32 n = static_cast<i32>(std::lround(20.0f * MHKTYPEA(t) / DXCELL(l)));
      // Neighbours along the row; one that is no water cell of the row is skipped.
      const auto along = [&](i32 d) {
        const i32 m = l + d;
        return water(m) && JL(m) == JL(l) && IL(m) == IL(l) + d ? m : 0;
      };
      const i32 la = along(1), lu = along(-(n / 4)), ld = along(n);
      if (la == 0 || lu == 0 || ld == 0) {
        missing = true;
        continue;
      }
      f32 sum = 0.0f;
      for (i32 k = 1; k <= KC; ++k) {
        sum += LAYERFRAC(k);
        const f32 zk = (sum - 0.5f * LAYERFRAC(k)) * HP(l) + BELV(l);
        if (MHKCELLA(t, l) <= zk && zk <= MHKCELLB(t, l)) {
          ++count;
          at += UVEL(la, k);
          up += UVEL(lu, k);
          dn += UVEL(ld, k);
        }
      }
    }
    if (count > 0) {
      up /= static_cast<f32>(count);
      at /= static_cast<f32>(count);
      dn /= static_cast<f32>(count);
    }
    const f32 fed = up != 0.0f ? 1.0f - dn / up : 0.0f;
    const f32 defect = up != 0.0f ? 1.0f - at / up : 0.0f;
    w.diagnostics[0]->write(Fmt("(F10.2,1X,5(E11.4,1X))")
                            << time << fed << defect << up << at << dn);
  } else if (TECPLOTOPT == 3) {
    Fmt r1("(84(E10.3,1X))"), r2("(84(E10.3,1X))"), r3("(84(E10.3,1X))");
    for (i32 i = 3; i <= IC - 2; ++i) {
      const i32 l1 = cell_at(i, 20), l2 = cell_at(i + 1, 20);
      if (l1 > 0 && l2 > 0) {
        r1 << 0.5f * (depth_mean(l1, north) + depth_mean(l2, north));
        r2 << 0.5f * (north(l1, KC) + north(l2, KC));
        r3 << 0.5f * (HP(l1) + HP(l2));
      } else {
        missing = true;
        r1 << 0.0f;
        r2 << 0.0f;
        r3 << 0.0f;
      }
    }
    missing = missing || IC - 2 < 3;
    for (Fmt* r : {&r1, &r2, &r3}) {
      if (IC - 2 >= 3)
        w.diagnostics[0]->write(*r);
      else
        w.diagnostics[0]->line("");
    }
  } else if (TECPLOTOPT == 2) {
    f32 sum = 0.0f;
    i32 last = 0;
    for (i32 j = 3; j <= JC - 2; ++j) {
      last = cell_at(60, j);
      if (last == 0) missing = true;
      if (last > 0) {
        const f32 ue = depth_mean(last, east), vn = depth_mean(last, north);
        sum += std::sqrt(ue * ue + vn * vn);
      }
    }
    missing = missing || JC - 2 < 3;
    w.diagnostics[0]->text(
        (ListOut() << time << (JC - 4 > 0 ? sum / static_cast<f32>(JC - 4) : 0.0f)).str());
    Fmt z("(F10.3,10(1X,E10.3))");
    z << time;
    for (i32 k = 1; k <= KC; ++k) z << (last > 0 ? east(last, k) : 0.0f);
    w.diagnostics[1]->write(z);
  } else if (TECPLOTOPT == 1) {
    // Energy fluxes through the west faces of columns 3 + p and 6 + p, p = 1 .. 7, summed over
    // the layers and the rows of the window.
    f32 pe[2][7] = {}, ke[2][7] = {};
    for (int p = 1; p <= 7; ++p)
      for (int side = 0; side < 2; ++side)
        for (i32 j = 3; j <= JC - 2; ++j) {
          const i32 l = cell_at((side == 0 ? 3 : 6) + p, j);
          if (l == 0) {
            missing = true;
            continue;
          }
          for (i32 k = 1; k <= KC; ++k) {
            const f32 mf = 1024.0f * UVEL(l, k) * YLENU(l) * LAYERFRAC(k) * HU(l);
            pe[side][p - 1] +=
                mf * GRAV * ((static_cast<f32>(k) - 0.5f) / static_cast<f32>(KC)) * HU(l);
            ke[side][p - 1] += 0.5f * mf * UVEL(l, k) * UVEL(l, k);
          }
        }
    Fmt d("(F10.3,7(1X,E10.1))"), po("(F10.3,14(1X,E10.0))"), ki("(F10.3,14(1X,E10.1))");
    d << time;
    po << time;
    ki << time;
    for (int p = 0; p < 7; ++p) d << (pe[0][p] + ke[0][p]) - (pe[1][p] + ke[1][p]);
    for (int side = 0; side < 2; ++side)
      for (int p = 0; p < 7; ++p) {
        po << pe[side][p];
        ki << ke[side][p];
      }
    w.diagnostics[0]->write(d);
    w.diagnostics[1]->write(po);
    w.diagnostics[2]->write(ki);
  }
  if (missing && !w.warned) {
    log_warning(std::string(" TECPLOT: THE DIAGNOSTIC FILES OF TECPLOTOPT = ") +
                std::to_string(TECPLOTOPT) +
                " NEED WATER CELLS AT FIXED GRID POSITIONS THAT THIS GRID LACKS; THEIR VALUES "
                "THERE ARE WRITTEN AS 0");
    w.warned = true;
  }
}

}  // namespace

void TECPLOT() {
  Work& w = *kept;
  const Set set = chosen();
  if (!w.started) start(w, set);
  // The model time in days from the start in seconds.
  const f32 time = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
  if (w.power) {
    Fmt r("(E10.3,100(E11.4,1X))");
    r << time;
    for (std::size_t m = 1; m <= w.devices.size(); ++m) {
      const bool kept_energy = static_cast<i64>(m) <= MHKPWRCELL.extent(1);
      r << (kept_energy ? static_cast<f32>(MHKPWRCEL2(m)) : 0.0f)
        << (kept_energy ? static_cast<f32>(MHKPWRCELL(m)) : 0.0f);
    }
    w.power->write(r);
  }
  bool all_water = true;
  const std::vector<i32> cells = window_cells(all_water);
  // A zone announces what it holds: the whole window when it is all water, else one line of
  // records; a window without water has no zone.
  if (!cells.empty()) {
    w.zone += 1;
    if (w.zone > 9999)
      console(
          " Tecplot timestamp is greater than 9999, increase field width or reduce writing "
          "frequency");
    std::string text = "TEXT X=9, Y=84, T=\"&(ZONENAME[0001])\", F=TIMES, CS=FRAME, H=3, ZN=";
    // From zone 10000 on the number takes the columns it needs, in the name and after ZN=.
    std::string nn = (Fmt("(I4.4)") << w.zone).str();
    nn.pop_back();  // the record's line end
    text.replace(30, 4, nn);
    w.plot->line(text + nn);
    const i32 ni = all_water ? IC - 4 : static_cast<i32>(cells.size());
    const i32 nj = all_water ? JC - 4 : 1;
    w.plot->text(
        (ListOut() << "ZONE T=\"" << time << "\" I= " << ni << " J= " << nj << " F=POINT").str());
  }
  if (set == Set::Bed) {
    Balance b;
    bed_points(w, cells, b);
    const f32 now = (static_cast<f32>(N) - 1.0f) * DT + TIMEUNITSEC * STARTTIME;
    const f32 balance = b.mb[5] - (b.mb[1] + b.mb[2]);
    const f32 span = now - w.last_balance_time;
    const f32 erate = span != 0.0f ? (balance - w.last_balance) / span : 0.0f;
    f64 d50 = 0.0;
    for (i32 l = 1; l <= ZLJCELLA.ubound(1); ++l) d50 += ZLJCELLA(l);
    d50 = LA > 1 ? d50 / (LA - 1) : 0.0;
    w.balance->write(Fmt("(8(F13.4,1X))") << time << b.mb[1] << b.mb[2] << b.mb[3] << b.mb[4]
                                          << b.mb[5] << erate << static_cast<f32>(d50));
    w.last_balance_time = now;
    w.last_balance = balance;
  } else {
    for (const i32 l : cells) {
      const f32 ue = depth_mean(l, east), vn = depth_mean(l, north);
      Fmt r("(5(1X,E11.2),7(1X,E11.4))");
      r << XCELL(l) << YCELL(l) << ue << vn << std::sqrt(ue * ue + vn * vn);
      if (set == Set::Flow) {
        r << BEDSTRESS3(l) << HP(l);
      } else {
        for (const i32 n : {3, 10, 14, 15, 19, 22}) {
          f32 s = 0.0f;
          for (i32 k = 1; k <= KC; ++k) s += LAYERFRAC(k) * WQCONC(l, k, n);
          r << s;
        }
      }
      w.plot->write(r);
    }
  }
  write_diagnostics(w, time);
  // The files stay open for the run; what a call wrote is handed to the system at once.
  for (TextOut* f : {w.plot.get(), w.balance.get(), w.power.get()})
    if (f != nullptr) f->flush();
  for (auto& f : w.diagnostics) f->flush();
}

}  // namespace kova
