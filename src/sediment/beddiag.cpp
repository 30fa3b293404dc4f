// The diagnostic files of the initial bed (#output/BEDINIT.*), one line per cell and bed
// layer values across, written once at start-up in a debug run.
#include <string>
#include <vector>

#include "common/common.hpp"
#include "sediment/bedinit_steps.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

constexpr i32 kPerLine = 18;  // layer values on one line

// A diagnostic file, made anew: one left by an earlier run is removed first.
void open_new(TextOut& out, const char* name) {
  const std::string path = out_path(name);
  remove_if_exists(path);
  out.open_or_stop(path, FileMode::Create);
}

// Values after the cell's IL, JL (first) or after 10 blanks (continuation), 18 to a line;
// more values go on further continuation lines. real: the edit descriptor of a value.
void row(TextOut& out, bool first, i32 l, const std::vector<f32>& v, const char* real) {
  size_t i = 0;
  bool head = first;
  do {
    const size_t n = std::min(v.size() - i, static_cast<size_t>(kPerLine));
    Fmt f(head ? std::string("(2I5,18") + real + ")" : std::string("(10X,18") + real + ")");
    if (head) f << IL(l) << JL(l);
    for (size_t j = 0; j < n; ++j) f << v[i + j];
    // A line of no values still ends.
    out.text(n == 0 && !head ? "          \n" : f.str());
    i += n;
    head = false;
  } while (i < v.size());
}

template <class Get>
std::vector<f32> layers(Get get) {
  std::vector<f32> v;
  for (i32 k = 1; k <= KB; ++k) v.push_back(get(k));
  return v;
}

void layer_file(const char* name, const char* header, auto get) {
  TextOut out;
  open_new(out, name);
  out.line(header);
  for (i32 l = 2; l <= LA; ++l)
    row(out, true, l, layers([&](i32 k) { return get(l, k); }), "F13.5");
  out.close();
}

}  // namespace

void bed_diagnostics() {
  {
    TextOut out;
    open_new(out, "BEDINIT.SED");
    out.line("   IL   JL    SEDBT(K=1,KB)");
    for (i32 l = 2; l <= LA; ++l) {
      row(out, true, l, layers([&](i32 k) { return SEDB(l, k, 1); }), "F13.5");
      for (i32 ns = 2; ns <= NSED; ++ns)
        row(out, false, l, layers([&](i32 k) { return SEDB(l, k, ns); }), "F13.5");
    }
    out.close();
  }
  {
    TextOut out;
    open_new(out, "BEDINIT.SND");
    out.line("   IL   JL    SNDBT(K=1,KB)");
    for (i32 l = 2; l <= LA; ++l) {
      row(out, true, l, layers([&](i32 k) { return SNDB(l, k, 1); }), "F13.5");
      for (i32 nx = 2; nx <= NSND; ++nx)
        row(out, false, l, layers([&](i32 k) { return SNDB(l, k, nx); }), "F13.5");
    }
    out.close();
  }
  layer_file("BEDINIT.VDR", "   IL   JL    VRDBED(K=1,KB)",
             [](i32 l, i32 k) { return VRDBED(l, k); });
  layer_file("BEDINIT.POR", "   IL   JL    PORBED(K=1,KB)",
             [](i32 l, i32 k) { return PORBED(l, k); });
  {
    TextOut out;
    open_new(out, "BEDINIT.ZHB");
    out.line("   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)");
    for (i32 l = 2; l <= LA; ++l) {
      std::vector<f32> v{ZBEDB(l), HBEDT(l)};
      for (i32 k = 1; k <= KB; ++k) v.push_back(HBED(l, k));
      row(out, true, l, v, "F13.5");
    }
    out.close();
  }
  layer_file("BEDINIT.BDN", "   IL   JL    BDENBED(K=1,KB)",
             [](i32 l, i32 k) { return BDENBED(l, k); });
  {
    TextOut out;
    open_new(out, "BEDINIT.ELV");
    out.line("   IL   JL    ZBEDB        HBEDT        BELV        HWCOL        SELV");
    for (i32 l = 2; l <= LA; ++l)
      row(out, true, l, {ZBEDB(l), HBEDT(l), BELV(l), HP(l), BELV(l) + HP(l)}, "F13.5");
    out.close();
  }
  {
    TextOut out;
    open_new(out, "BEDINIT.TOX");
    for (i32 nt = 1; nt <= NTOX; ++nt) {
      out.write(Fmt("(A,I5)") << "   IL   JL    TOXB(K=1,KB,NT)  NT = " << nt);
      for (i32 l = 2; l <= LA; ++l)
        row(out, true, l, layers([&](i32 k) { return TOXB(l, k, nt); }), "F13.5");
    }
    out.close();
  }
  {
    TextOut out;
    open_new(out, "BEDINIT.VRS");
    for (i32 l = 2; l <= LA; ++l) {
      row(out, true, l, layers([&](i32 k) { return VRDBED(l, k); }), "E10.3");
      row(out, false, l, layers([&](i32 k) { return BEDVOIDAUX(l, k); }), "E10.3");
    }
    out.close();
  }
  TextOut coarse, fine;
  open_new(coarse, "BEDINITC.VVF");
  open_new(fine, "BEDINITF.VVF");
  for (i32 l = 2; l <= LA; ++l) {
    const i32 k = KBT(l);
    row(HCELLINIT(l) > 0.05f ? coarse : fine, true, l,
        {BEDVOLFRAC(l, k, 1), PORBED(l, k), VRDBED(l, k), BEDVOIDAUX(l, k)}, "E10.3");
  }
  coarse.close();
  fine.close();
}

}  // namespace kova
