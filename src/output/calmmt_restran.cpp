// RESTRAN.OUT: one block per output period end of the mean-mass-transport averaging, for
// every cell of the linkage numbering: static and mean depth [m], volume source [m3/s], layer
// transports per unit width [m2/s], horizontal and vertical mixing, salinity [psu] and the
// salinity-flux term (short path) or the three displacement products (long path).
#include <string>

#include "common/common.hpp"
#include "output/calmmt_parts.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova::mmt {
namespace {

void layers(std::string& text, const FArray<f32, 2>& a, i32 l, i32 k1, i32 k2) {
  Fmt f("(12F12.4)");
  for (i32 k = k1; k <= k2; ++k) f << a(l, k);
  text += f.str();
}

}  // namespace

void write_restran() {
  const bool create = CALMMTFIRST == 1;
  CALMMTFIRST = 0;
  const bool long_path = NAVGINT >= NSTEPSPERIOD;
  std::string text;
  for (i32 ll = 2; ll <= NLINKCELL; ++ll) {
    const i32 l = LIJ(ILLT(ll), JLLT(ll));
    text += (Fmt("(12F12.4)") << HCELLINIT(l) << HLPF(l) << QSUMLPF(l)).str();
    layers(text, QXLPF, l, 1, KC);
    layers(text, QYLPF, l, 1, KC);
    if (long_path) layers(text, UYDISPLPF, l, 1, KC);
    layers(text, VMMT, l, 1, KC);
    layers(text, UMMT, l, 1, KC);
    layers(text, SALLPF, l, 1, KC);
    if (long_path) {
      layers(text, VZDISPLPF, l, 1, KS);
      layers(text, WXDISPLPF, l, 1, KS);
      layers(text, WMMT, l, 1, KS);
    } else {
      layers(text, WMMT, l, 1, KS);
      layers(text, ABDSALLPF, l, 1, KS);
    }
  }
  ByteBuffer b;
  b.raw(text.data(), text.size());
  write_output_file("RESTRAN.OUT", create ? FileMode::Create : FileMode::Append, b);
}

}  // namespace kova::mmt
