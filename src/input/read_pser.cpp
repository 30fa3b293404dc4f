// Open-boundary elevation series of PSER.INP: times in each series' own unit, shifted by its
// offset, and one (type 0) or two (type 1) elevations per time, stored as gravity times
// (elevation + adder) x factor [m2/s2], with the series' constants also times gravity.
#include "input/side_fields.hpp"
#include "state/state.hpp"

namespace kova {

void read_pser() {
  if (NELEVSER < 1) return;
  SideFile f("PSER.INP");
  f.skip(10);
  f.check_count("SERIES COUNT", NELEVSER, "NELEVSERDIM", NELEVSERDIM);
  for (i32 ns = 1; ns <= NELEVSER; ++ns) {
    i32 type = 0;
    f32 mult = 0, add = 0;
    f.read_expecting(series_header_text(ns, "2 INTEGERS, 5 REALS"), type, PSERNPTS(ns), PSERPAR(ns),
                     PSERTADD(ns), mult, add, PSERFACB(ns));
    PSERFACB(ns) = GRAV * PSERFACB(ns);
    f32 mult2 = 0, add2 = 0;
    if (type == 1) {
      f.read_expecting("SERIES " + std::to_string(ns) + " SECOND HEADER: 3 REALS", mult2, add2,
                       PSERFACA(ns));
      PSERFACA(ns) = GRAV * PSERFACA(ns);
    } else {
      PSERFACA(ns) = 0;
    }
    // Series of any other type have no points in the file.
    if (type != 0 && type != 1) continue;
    const i32 n = PSERNPTS(ns);
    f.check_count("SERIES " + std::to_string(ns) + " POINT COUNT", n, "NELEVPTS", NELEVPTS);
    for (i32 m = 1; m <= n; ++m) {
      f32 a = 0, b = 0;
      if (type == 0) {
        f.read_expecting(series_point_text(ns, m, n, "2 REALS"), PSERTAB(m, ns), a);
      } else {
        f.read_expecting(series_point_text(ns, m, n, "3 REALS"), PSERTAB(m, ns), a, b);
      }
      PSERTAB(m, ns) += PSERTADD(ns);
      PSERTABB(m, ns) = ((a + add) * GRAV) * mult;
      PSERTABA(m, ns) = type == 1 ? ((b + add2) * GRAV) * mult2 : 0.0f;
    }
  }
  f.note_more(series_end_text(NELEVSER));
  f.close();
}

}  // namespace kova
