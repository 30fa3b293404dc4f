// Pictures of the elevation system at a negative-depth stop: the six-line report block of a
// cell (centre depths at three levels, face depths at two, m) for the console and KOVALOG.OUT,
// and the dump files EQCOEF.OUT (system and new elevation), EQTERM.OUT (face switches,
// conductance factors and depths) and CFLMAX.OUT (largest Courant numbers per cell and layer).
#include <string>

#include "common/common.hpp"
#include "hydro/hydro.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Opens the dump file afresh, so that it holds the dump of this stop alone.
void fresh(TextOut& out, const char* name) {
  const std::string path = out_path(name);
  remove_if_exists(path);
  out.open_or_stop(path, FileMode::Create);
}

// Up to twelve layer values a line; further lines begin with ten blanks. The values are E8.3,
// or E7.2 in the narrow form.
void layer_lines(TextOut& out, const FArray<f32, 2>& a, i32 l, bool first, bool narrow) {
  if (first) {
    Fmt f(narrow ? "(2I5,12E7.2,:/(10X,12E7.2))" : "(2I5,12E8.3,:/(10X,12E8.3))");
    f << IL(l) << JL(l);
    for (i32 k = 1; k <= KC; ++k) f << a(l, k);
    out.write(f);
  } else {
    Fmt f(narrow ? "(10X,12E7.2)" : "(10X,12E8.3)");
    for (i32 k = 1; k <= KC; ++k) f << a(l, k);
    out.write(f);
  }
}

}  // namespace

void negdep_report_block(std::string_view title, i32 l) {
  const i32 i = IL(l), j = JL(l), ln = LJPLUS(l);
  // An empty title gives the five depth lines alone.
  std::string block(title);
  if (!block.empty()) block += '\n';
  block +=
      fmt("('  NEG DEPTH AT I,J =',2I4,'  HP,H1P,H2P =',3(2X,F12.4))", i, j, HP(l), H1P(l), H2P(l));
  block += fmt("('  NEG DEPTH AT I,J =',2I4,'  HUW,H1UW =',2(2X,F12.4))", i, j, HU(l), H1U(l));
  block +=
      fmt("('  NEG DEPTH AT I,J =',2I4,'  HUE,H1UE =',2(2X,F12.4))", i, j, HU(l + 1), H1U(l + 1));
  block += fmt("('  NEG DEPTH AT I,J =',2I4,'  HVS,H1VS =',2(2X,F12.4))", i, j, HV(l), H1V(l));
  block += fmt("('  NEG DEPTH AT I,J =',2I4,'  HVN,H1VN =',2(2X,F12.4))", i, j, HV(ln), H1V(ln));
  console_text(block);
  kovalog().text(block);
}

void write_extmode_dumps(i32 timelevel) { write_extmode_dumps(timelevel, HU, HV, false); }

void write_extmode_dumps(i32 timelevel, const FArray<f32, 1>& hu, const FArray<f32, 1>& hv,
                         bool narrow) {
  {
    TextOut out;
    fresh(out, "EQCOEF.OUT");
    out.write(Fmt("(2I5)") << N << timelevel);
    for (i32 l = 2; l <= LA; ++l)
      out.text(fmt("(2I5,7(1X,F12.4))", IL(l), JL(l), CCS(l), CCW(l), CCC(l), CCE(l), CCN(l),
                   FPTMP(l), P(l) * GRAVINV));
  }
  {
    TextOut out;
    fresh(out, "EQTERM.OUT");
    out.write(Fmt("(2I5)") << N << timelevel);
    for (i32 l = 2; l <= LA; ++l)
      out.text(fmt("(2I5,6(1X,F12.4))", IL(l), JL(l), FACEU(l), FACEV(l), SOLVMASKB(l),
                   SOLVMASKA(l), hu(l), hv(l)));
  }
  {
    TextOut out;
    fresh(out, "CFLMAX.OUT");
    for (i32 l = 2; l <= LA; ++l) {
      layer_lines(out, UVWORK3, l, true, narrow);
      layer_lines(out, UVWORK2, l, false, narrow);
      layer_lines(out, UVWORK1, l, false, narrow);
      layer_lines(out, UVWORK4, l, false, narrow);
    }
  }
}

}  // namespace kova
