// Headers, time lines and cell lines shared by the section and contour plot files.
#include "output/plot_headers.hpp"

#include "common/common.hpp"
#include "state/state.hpp"

namespace kova {

void section_header(std::string& out, std::string_view title, const Text<20>& name, i32 cells) {
  // The title is held in 80 characters, so A40 cuts it to 40 and pads a shorter one on the
  // right.
  out += (Fmt("(A40,2X,A20)") << Text<80>(title) << name).str();
  out += (Fmt("(2I10)") << cells << KC).str();
  Fmt z("(12F12.4)");
  for (i32 k = 1; k <= KC; ++k) z << ZCEN(k);
  out += z.str();
}

void plot_time_line(std::string& out, i32 n, f32 time) {
  out += (Fmt("(I10,E12.4)") << n << time).str();
}

void section_cell_line(std::string& out, i32 l, f32 surface, f32 bottom) {
  out +=
      (Fmt("(2I5,1X,6F14.6)") << IL(l) << JL(l) << XCELL(l) << YCELL(l) << surface << bottom).str();
}

void layer_block(std::string& out, std::span<const f32> values) {
  if (values.empty()) return;
  Fmt f("(12F12.4)");
  for (const f32 v : values) f << v;
  out += f.str();
}

void contour_header(std::string& out, std::string_view title, std::span<const f32> levels) {
  out += (Fmt("(A80)") << Text<80>(title)).str();
  out += (Fmt("(2I10)") << LA - 1 << static_cast<i32>(levels.size())).str();
  Fmt f("(12F12.4)");
  for (const f32 v : levels) f << v;
  out += f.str();
}

void contour_cell_line(std::string& out, i32 option, i32 l, std::span<const f32> values) {
  if (option == 0) {
    Fmt f("(1X,8F14.6)");
    for (const f32 v : values) f << v;
    out += f.str();
  } else if (option == 1 || option == 2) {
    Fmt f("(2I5,1X,8F14.6)");
    f << IL(l) << JL(l);
    if (option == 2) f << XCELL(l) << YCELL(l);
    for (const f32 v : values) f << v;
    out += f.str();
  }
}

}  // namespace kova
