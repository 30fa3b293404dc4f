// DUMP: the selected fields of card C70 at every water cell (surface elevation [m], cell-centre
// velocities [m/s], constituents and bed totals in their own units), one file per field and
// toxic class, as scaled integers (modes 1, 2) or reals (3, 4), text or framed binary
// records. Called by the time loops every C70V3 base steps inside the dump window.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

enum class Kind { Surface, Layer };

// One block of a dump: a field, or a toxic field of one class.
struct Block {
  std::string code;  // "SEL", or "TWP03" for a toxic class
  bool toxic;
  Kind kind;
  bool fraction;  // TWP and TBP: fixed extremes 1 and 0 in the integer modes
  // Value of cell L (and layer K) [units of the field].
  std::function<f32(i32 l, i32 k)> value;
};

struct Work {
  std::vector<f32> surface;  // LA values
  std::vector<f32> layer;    // LA x (KC + 1) values, the cell fastest
  std::vector<i32> codes;    // the encoded block
  ByteBuffer bytes;
  std::string text;
};
state::RunWork<Work> kept{"DUMP"};

constexpr const char* kFields[12] = {"SEL", "UUU", "VVV", "WWW", "SAL", "TEM",
                                     "DYE", "SDW", "SDB", "SNW", "SNB", "BDH"};
constexpr const char* kToxic[8] = {"TWT", "TWF", "TWC", "TWP", "TBT", "TBF", "TBC", "TBP"};

std::string class_code(const char* code, i32 nt) {
  char nn[16];
  std::snprintf(nn, sizeof nn, "%02d", nt);
  return std::string(code) + nn;
}

// The file of a block in the mode of the run: modes 1 to 3 in the project folder, mode 4 in
// the output folder.
std::string file_of(const std::string& code, bool toxic) {
  static const char* kEnd[5][2] = {{"", ""},
                                   {"DMPI.ASC", "DPI.ASC"},
                                   {"DMPI.BIN", "DPI.BIN"},
                                   {"DMPF.ASC", "DPF.ASC"},
                                   {"DMPF.BIN", "DPF.BIN"}};
  const std::string name = code + kEnd[DUMPSW][toxic ? 1 : 0];
  return DUMPSW == 4 ? out_path(name) : name;
}

// A bed value of the cell's top layer; 0 without a bed (KBT below 1).
f32 top_layer(i32 l, const FArray<f32, 2>& a) { return KBT(l) >= 1 ? a(l, KBT(l)) : 0.0f; }
f32 top_layer(i32 l, const FArray<f32, 3>& a, i32 c) {
  return KBT(l) >= 1 ? a(l, KBT(l), c) : 0.0f;
}

// The blocks of one call in file order.
std::vector<Block> blocks() {
  std::vector<Block> b;
  const bool integers = DUMPSW <= 2;
  const auto add = [&](std::string code, Kind kind, auto&& f, bool toxic = false,
                       bool fraction = false) {
    b.push_back({std::move(code), toxic, kind, fraction, f});
  };
  if (DUMPOPT6 > 0) add("SEL", Kind::Surface, [](i32 l, i32) { return GRAVINV * P(l); });
  if (DUMPOPT7 > 0) {
    add("UUU", Kind::Layer, [](i32 l, i32 k) { return 0.5f * (UVEL(l, k) + UVEL(l + 1, k)); });
    add("VVV", Kind::Layer, [](i32 l, i32 k) { return 0.5f * (VVEL(l, k) + VVEL(LJPLUS(l), k)); });
  }
  if (DUMPOPT8 > 0)
    add("WWW", Kind::Layer, [](i32 l, i32 k) { return 0.5f * (WVEL(l, k) + WVEL(l, k - 1)); });
  if (DUMPOPT9 <= 0) return b;
  const bool sed = ISTRAN(6) > 0, snd = ISTRAN(7) > 0, tox = ISTRAN(5) > 0 && NTOX > 0;
  if (ISTRAN(1) > 0) add("SAL", Kind::Layer, [](i32 l, i32 k) { return SAL(l, k); });
  if (ISTRAN(2) > 0) add("TEM", Kind::Layer, [](i32 l, i32 k) { return TEM(l, k); });
  if (ISTRAN(3) > 0) add("DYE", Kind::Layer, [](i32 l, i32 k) { return DYE(l, k); });
  if (sed) add("SDW", Kind::Layer, [](i32 l, i32 k) { return WQLIGHT(l, k); });
  if (snd) add("SNW", Kind::Layer, [](i32 l, i32 k) { return SNDCONC0(l, k); });
  if (tox) {
    for (int c = 0; c < 3; ++c)
      for (i32 nt = 1; nt <= NTOX; ++nt)
        add(
            class_code(kToxic[c], nt), Kind::Layer, [nt](i32 l, i32 k) { return TOX(l, k, nt); },
            true);
    for (i32 nt = 1; nt <= NTOX; ++nt)
      add(
          class_code("TWP", nt), Kind::Layer, [nt](i32 l, i32 k) { return TOXWFPART(l, k, nt); },
          true, true);
  }
  if (sed) add("SDB", Kind::Surface, [](i32 l, i32) { return top_layer(l, BEDLAYTOT); });
  if (snd) add("SNB", Kind::Surface, [](i32 l, i32) { return top_layer(l, SNDBTOT); });
  // No part of the model keeps a bed-thickness history: its dumps hold zeros.
  if (sed || snd) add("BDH", Kind::Surface, [](i32, i32) { return 0.0f; });
  if (tox) {
    // The integer modes take the bed toxics at the cell's top layer, the real modes at KB.
    for (int c = 4; c < 7; ++c)
      for (i32 nt = 1; nt <= NTOX; ++nt)
        add(
            class_code(kToxic[c], nt), Kind::Surface,
            [nt, integers](i32 l, i32) {
              return integers ? top_layer(l, TOXB, nt) : TOXB(l, KB, nt);
            },
            true);
    for (i32 nt = 1; nt <= NTOX; ++nt)
      add(
          class_code("TBP", nt), Kind::Surface, [nt](i32 l, i32) { return TOXBFPART(l, KB, nt); },
          true, true);
  }
  return b;
}

i64 nearest(f32 x) {
  if (std::isnan(x)) return 0;
  if (x >= 2.0e9f) return 2000000000;
  if (x <= -2.0e9f) return -2000000000;
  return std::lround(x);
}

// Fills the work array of the block: the surface array (entry L - 1 for cell L, one padding
// zero) or the layer array (entry (L - 1, K), the cell fastest, the padding zero).
const std::vector<f32>& fill(Work& w, const Block& b) {
  const std::size_t la = static_cast<std::size_t>(LA);
  if (b.kind == Kind::Surface) {
    w.surface.assign(la, 0.0f);
    for (i32 l = 2; l <= LA; ++l) w.surface[l - 2] = b.value(l, 1);
    return w.surface;
  }
  w.layer.assign(la * static_cast<std::size_t>(KC + 1), 0.0f);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) w.layer[(k - 1) * la + (l - 2)] = b.value(l, k);
  return w.layer;
}

f32 dump_day() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / 86400.0);
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
}

void append_text(const std::string& path, const std::string& text) {
  TextOut out;
  out.open_or_stop(path, FileMode::Append);
  out.text(text);
  out.close();
}

// Modes 1 and 2: the field's extremes, the block of codes 0 .. 65535 between them.
void integer_block(Work& w, const Block& b, f32 t) {
  const std::vector<f32>& v = fill(w, b);
  const std::size_t la = static_cast<std::size_t>(LA);
  const i32 layers = b.kind == Kind::Surface ? 1 : KC;
  f32 vmax = -1.0e12f, vmin = 1.0e12f;
  if (b.fraction) {
    vmax = 1.0f;
    vmin = 0.0f;
  } else {
    for (i32 k = 1; k <= layers; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 x = v[(k - 1) * la + (l - 2)];
        if (x > vmax) vmax = x;
        if (x < vmin) vmin = x;
      }
  }
  w.codes.assign(v.size(), 0);
  // A field of one value has no span: its block holds zeros.
  if (b.fraction || vmax != vmin) {
    const f32 scale = b.fraction ? 65535.0f : 65535.0f / (vmax - vmin);
    for (i32 k = 1; k <= layers; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const std::size_t e = (k - 1) * la + (l - 2);
        const f32 s = b.fraction ? 65535.0f * v[e] : (v[e] - vmin) * scale;
        w.codes[e] = static_cast<i32>(nearest(s));
      }
  }
  const std::string path = file_of(b.code, b.toxic);
  if (DUMPSW == 1) {
    w.text = (ListOut() << t << vmax << vmin).str();
    Fmt f("(8I6)");
    for (const i32 c : w.codes) f << c;
    w.text += f.str();
    append_text(path, w.text);
    return;
  }
  RecordOut out;
  out.open_or_stop(path, FileMode::Append);
  w.bytes.clear();
  w.bytes.put(t);
  w.bytes.put(vmax);
  w.bytes.put(vmin);
  out.record(w.bytes);
  w.bytes.clear();
  for (i32 k = 1; k <= (b.kind == Kind::Surface ? 1 : KC + 1); ++k)
    for (std::size_t i = 1; i <= la; ++i) {
      const std::size_t e = (k - 1) * la + (i - 1);
      const bool cell = k <= layers && i < la;
      w.bytes.put(cell ? w.codes[e] + DUMPOPT10 : i32{0});
    }
  out.record(w.bytes);
  out.close();
}

// Modes 3 and 4: the values as reals.
void real_block(Work& w, const Block& b, f32 t) {
  const std::string path = file_of(b.code, b.toxic);
  if (DUMPSW == 4) {
    const std::vector<f32>& v = fill(w, b);
    RecordOut out;
    out.open_or_stop(path, FileMode::Append);
    w.bytes.clear();
    w.bytes.put(t);
    out.record(w.bytes);
    w.bytes.clear();
    w.bytes.items(v.data(), static_cast<std::int64_t>(v.size()));
    out.record(w.bytes);
    out.close();
    return;
  }
  w.text = (ListOut() << t).str();
  if (b.kind == Kind::Surface) {
    Fmt f("(10F12.4)");
    for (i32 l = 2; l <= LA; ++l) f << b.value(l, 1);
    if (LA >= 2) w.text += f.str();
  } else {
    // Options other than 1 write the face and interface velocities themselves.
    const bool faces = (b.code == "UUU" || b.code == "VVV") && DUMPOPT7 != 1;
    const bool interfaces = b.code == "WWW" && DUMPOPT8 != 1;
    for (i32 l = 2; l <= LA; ++l) {
      Fmt f("(10F12.4)");
      if (faces) {
        for (i32 k = 1; k <= KC; ++k) f << (b.code == "UUU" ? UVEL(l, k) : VVEL(l, k));
      } else if (interfaces) {
        for (i32 k = 1; k <= KS; ++k) f << WVEL(l, k);
      } else {
        for (i32 k = 1; k <= KC; ++k) f << b.value(l, k);
      }
      w.text += f.str();
    }
  }
  append_text(path, w.text);
}

}  // namespace

void DUMP() {
  const bool mode = DUMPSW >= 1 && DUMPSW <= 4;
  if (DUMPOPT == 1) {
    if (mode && DUMPOPT2 == 0) {
      for (const char* f : kFields) remove_if_exists(file_of(f, false));
      for (i32 nt = 1; nt <= NTOX; ++nt)
        for (const char* c : kToxic) remove_if_exists(file_of(class_code(c, nt), true));
    }
    DUMPOPT = 0;
  }
  if (!mode) return;
  Work& w = *kept;
  const f32 t = dump_day();
  for (const Block& b : blocks()) {
    if (DUMPSW <= 2)
      integer_block(w, b, t);
    else
      real_block(w, b, t);
  }
}

}  // namespace kova
