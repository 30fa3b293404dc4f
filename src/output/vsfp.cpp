// VSFP: vertical profiles of salinity, temperature, dye, larvae and every sediment and toxic
// class at chosen cells and steps (cards C88 to C90): VSFP1.OUT at fixed depths below the
// surface [m], interpolated linearly in height between layer centres, and VSFP2.OUT at the
// layer centres with their depth below the surface and height above the bed [m].
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {

void bracketing_layers(f32 s, i32& a, i32& b) {
  if (s >= ZCEN(KC)) {
    a = KC - 1;
  } else if (s <= ZCEN(1)) {
    a = 1;
  } else {
    a = 1;
    while (a < KC - 1 && !(ZCEN(a) < s && s <= ZCEN(a + 1))) ++a;
  }
  b = a + 1;
}

namespace {

struct Work {
  std::vector<bool> written;  // profile i has been written
  std::vector<f32> hab, dbs;  // per layer [m]
  std::vector<f32> row;       // the values of one row
};
state::RunWork<Work> kept{"VSFP"};

void size_work(Work& w) {
  if (w.written.size() != static_cast<std::size_t>(VSFPV3 + 1))
    w.written.assign(static_cast<std::size_t>(std::max(VSFPV3, 0)) + 1, false);
}

// The values of one row at cell L, layer K, in file order: the four scalars, then the sediment
// classes, then the toxic classes.
void layer_values(std::vector<f32>& v, i32 l, i32 k) {
  v.clear();
  v.push_back(SAL(l, k));
  v.push_back(TEM(l, k));
  v.push_back(DYE(l, k));
  v.push_back(SFL(l, k));
  for (i32 c = 1; c <= NSED; ++c) v.push_back(SED(l, k, c));
  for (i32 c = 1; c <= NSND; ++c) v.push_back(SND(l, k, c));
  for (i32 c = 1; c <= NTOX; ++c) v.push_back(TOX(l, k, c));
}

struct Block {
  const char* group;
  std::size_t first, count;  // positions of the block's values in a row
};

std::vector<Block> blocks() {
  const std::size_t sed = static_cast<std::size_t>(NSED + NSND);
  std::vector<Block> b{{"SAL,TEM,DYE,SFL", 0, 4}, {"SED(N=1,NSED),SND(N=1,NSND)", 4, sed}};
  static const char* kTox[4] = {"TOX(N= 1, 6)", "TOX(N= 7,12)", "TOX(N=13,18)", "TOX(N=19,24)"};
  for (i32 g = 0; g < 4; ++g) {
    if (g > 0 && NTOX <= 6 * g) break;
    const i32 n = std::max(0, std::min(NTOX, 6 * g + 6) - 6 * g);
    b.push_back({kTox[g], 4 + sed + 6 * static_cast<std::size_t>(g), static_cast<std::size_t>(n)});
  }
  return b;
}

}  // namespace

bool vsfp_pending() {
  Work& w = *kept;
  size_work(w);
  for (i32 i = 1; i <= VSFPV3; ++i)
    if (!w.written[i] && VSFPCELL(i) >= 1) return true;
  return false;
}

void VSFP() {
  Work& w = *kept;
  size_work(w);
  if (VSFPFIRST != 0) {
    write_output_file("VSFP1.OUT", FileMode::Create, ByteBuffer{});
    remove_if_exists(out_path("VSFP2.OUT"));
    VSFPFIRST = 0;
  }
  const std::vector<Block> blk = blocks();
  std::vector<std::vector<f32>> layers(static_cast<std::size_t>(KC) + 1);
  for (i32 i = 1; i <= VSFPV3; ++i) {
    // Each profile once, at the first step at or past its own: a dynamic step may pass it.
    if (w.written[i] || VSFPCELL(i) < 1 || VSFPCELL(i) > N) continue;
    w.written[i] = true;
    const i32 l = LIJ(VSFPLIST(i), VSFPINT(i));
    const f32 h = HP(l);
    w.hab.assign(static_cast<std::size_t>(KC) + 1, 0.0f);
    w.dbs.assign(static_cast<std::size_t>(KC) + 1, 0.0f);
    for (i32 k = 1; k <= KC; ++k) {
      w.hab[k] = k == 1 ? 0.5f * h * LAYERFRAC(1)
                        : w.hab[k - 1] + 0.5f * h * (LAYERFRAC(k) + LAYERFRAC(k - 1));
      w.dbs[k] = h - w.hab[k];
      layer_values(layers[k], l, k);
    }
    const std::size_t nv = layers[1].size();
    i32 ndep = 1;
    for (i32 m = 1; m <= VSFPOPT2; ++m)
      if (VSFPPAR(m) < h) ndep = m;
    // The rows at the fixed depths; a depth outside the water column gives zeros.
    std::vector<std::vector<f32>> rows(static_cast<std::size_t>(ndep) + 1,
                                       std::vector<f32>(nv, 0.0f));
    for (i32 m = 1; m <= ndep; ++m) {
      const f32 s = (h - VSFPPAR(m)) * HPAUX(l);
      if (s < 0.0f || s > 1.0f) continue;
      if (KC == 1) {
        rows[m] = layers[1];
        continue;
      }
      i32 a, b;
      bracketing_layers(s, a, b);
      const f32 wb = (s - ZCEN(a)) / (ZCEN(b) - ZCEN(a));
      const f32 wa = (ZCEN(b) - s) / (ZCEN(b) - ZCEN(a));
      for (std::size_t q = 0; q < nv; ++q) rows[m][q] = wb * layers[b][q] + wa * layers[a][q];
    }

    const std::string head = (Fmt("('  TIME = ',E12.4,' N = ',I8,'  I,J = ',2I4,'  H = ',E10.2)")
                              << VSFPDEPTH(i) << VSFPCELL(i) << VSFPLIST(i) << VSFPINT(i) << h)
                                 .str();
    std::string one, two;
    for (const Block& b : blk) {
      one += head;
      one += std::string("  DEP BEL SURF     ") + b.group + "\n\n";
      for (i32 m = 1; m <= ndep; ++m) {
        Fmt r("(1X,E8.2,4X,6E11.4)");
        r << VSFPPAR(m);
        for (std::size_t q = 0; q < b.count; ++q) r << rows[m][b.first + q];
        one += r.str();
      }
      one += "\n\n";
      two += head;
      two += std::string("  LAY     DBS     HAB       ") + b.group + "\n\n";
      for (i32 k = KC; k >= 1; --k) {
        Fmt r("(1X,I2,2X,2E8.2,2X,6E11.4)");
        r << k << w.dbs[k] << w.hab[k];
        const std::size_t first = std::min<std::size_t>(b.count, 6);
        for (std::size_t q = 0; q < first; ++q) r << layers[k][b.first + q];
        two += r.str();
        // Longer rows go on under the value columns.
        for (std::size_t q0 = 6; q0 < b.count; q0 += 6) {
          Fmt c("(23X,6E11.4)");
          for (std::size_t q = q0; q < std::min(b.count, q0 + 6); ++q) c << layers[k][b.first + q];
          two += c.str();
        }
      }
      two += "\n\n";
    }
    ByteBuffer b1, b2;
    b1.raw(one.data(), one.size());
    b2.raw(two.data(), two.size());
    write_output_file("VSFP1.OUT", FileMode::Append, b1);
    write_output_file("VSFP2.OUT", FileMode::Append, b2);
  }
}

}  // namespace kova
