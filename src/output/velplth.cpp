// VELPLTH: the horizontal flow of every water cell at a snapshot time. The text options average
// the face values to the cell centre, scale them to cm/s, cm2/s2 and kg/s and rotate them to
// east and north (velocities, bottom stress, bed load, wave roughness and shear velocities);
// the binary option writes the raw layer face velocities [m/s] to QV_VEL.OUT. Called by the
// time loops at the snapshot times, at the run end and before a solver stop.
#include <array>
#include <string>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

enum FileId { kVel, kCoc, kTau, kSbl, kZbr, kCcu, kWcu, kFiles };

struct Run {
  bool made = false;                     // this run has created its files
  std::array<std::string, kFiles> text;  // one snapshot of each text file
  ByteBuffer binary;                     // one snapshot of the binary file
};
state::RunWork<Run> kept{"VELPLTH"};

struct TextFile {
  const char* name;
  const char* title;
  i32 columns;  // second count of header line 2
};

constexpr std::array<TextFile, kFiles> kText = {{
    {"VELVECH.OUT", "INSTANTANEOUS HORIZ VELOCITY CM/S ", 2},
    {"VELVECH.COC", "INSTANTANEOUS HORIZ VELOCITY CM/S ", 2},
    {"TAUVECH.OUT", "INSTANTANEOUS BOTTOM STRESS CM2/S2", 1},
    {"SBLVECH.OUT", "BEDLOAD TRANSPORT KG/S", 2},
    {"ZBREFFH.OUT", "EFFECTIVE BOTTOM ROUGHNESS CM", 1},
    {"CCUSTRH.OUT", "CURRENT SHEAR VELOCITY CM/S", 1},
    {"WCUSTRH.OUT", "WAVE-CURRENT SHEAR VELOCITY CM/S", 1},
}};

bool present(int f) {
  if (f == kSbl) return ISTRAN(GRP_SND) > 0;
  if (f == kZbr || f == kCcu || f == kWcu) return ISWAVE > 0;
  return true;
}

// East and north components of a grid vector (x along I, y along J).
struct Vec {
  f32 x = 0.0f, y = 0.0f;
};

Vec rotate(i32 l, Vec g) {
  return {ROTUE(l) * g.x + ROTVE(l) * g.y, ROTUN(l) * g.x + ROTVN(l) * g.y};
}

// Centre value of a face quantity: (c S) (far weight far value + near weight near value), the
// far face along I being L + 1 with the east weight, along J LJPLUS(L) with the north weight.
template <class FX, class FY>
Vec centre(i32 l, f32 c, FX face_x, FY face_y) {
  const f32 cs = c * CELLFLAGB(l);
  const i32 ln = LJPLUS(l);
  return {cs * (BCWGTE(l) * face_x(l + 1) + BCWGTW(l) * face_x(l)),
          cs * (BCWGTN(l) * face_y(ln) + BCWGTS(l) * face_y(l))};
}

// Bed-load flux of class k through the west (x) or south (y) face; a second class that does
// not exist gives 0.
f32 bed_load(const FArray<f32, 2>& a, i32 l, i32 k) { return k <= NSND || k == 1 ? a(l, k) : 0.0f; }

void write_text() {
  std::array<std::string, kFiles>& text = kept->text;
  const bool create = VELPLTHFIRST == 1 || !kept->made;
  for (int f = 0; f < kFiles; ++f) {
    text[f].clear();
    if (!present(f) || !create) continue;
    text[f] += (Fmt("(A80)") << Text<80>(kText[f].title)).str();
    text[f] += (Fmt("(2I10)") << LA - 1 << kText[f].columns).str();
    if (kText[f].columns == 2)
      text[f] += (Fmt("(12F12.4)") << 0.0f << 99.0f).str();
    else
      text[f] += (Fmt("(12F12.4)") << 0.0f).str();
  }
  if (create) VELPLTHFIRST = 0;

  const std::string time_line = (Fmt("(I10,E12.4)") << N << snapshot_time_in_units()).str();
  for (int f = 0; f < kFiles; ++f)
    if (present(f)) text[f] += time_line;

  if (VELPLTV4 == 0 || VELPLTV4 == 1) {
    const bool ij = VELPLTV4 == 1;
    const char* values = "(8F14.6)";
    const char* indexed = "(2I5,1X,8F14.6)";
    const f32 shear = 100.0f / QQCONST13;
    const bool wave_lines = ISWAVE == 2 || ISWAVE == 4;
    for (i32 l = 2; l <= LA; ++l) {
      const Vec s = centre(
          l, 50.0f, [](i32 m) { return UVEL(m, KC); }, [](i32 m) { return VVEL(m, KC); });
      const Vec bt = centre(
          l, 50.0f, [](i32 m) { return UVEL(m, 1); }, [](i32 m) { return VVEL(m, 1); });
      const f32 cs = 50.0f * CELLFLAGB(l);
      const i32 ln = LJPLUS(l);
      const Vec a = {
          cs * (BCWGTE(l) * UEXT(l + 1) * VFLOWHD(l + 1) + BCWGTW(l) * UEXT(l) * VFLOWHD(l)),
          cs * (BCWGTN(l) * VEXT(ln) * UFLOWHD(ln) + BCWGTS(l) * VEXT(l) * UFLOWHD(l))};
      const Vec tau = centre(
          l, 5000.0f, [](i32 m) { return HDMTACC3(m); }, [](i32 m) { return HDMTACC1(m); });
      const Vec es = rotate(l, s), eb = rotate(l, bt), ea = rotate(l, a), et = rotate(l, tau);

      if (KC == 1) {
        text[kVel] += (Fmt(indexed) << IL(l) << JL(l) << eb.x << eb.y).str();
        text[kCoc] += (Fmt(indexed) << IL(l) << JL(l) << s.x << s.y << tau.x << tau.y).str();
      } else {
        Fmt vel(ij ? indexed : values), coc(ij ? indexed : values);
        if (ij) {
          vel << IL(l) << JL(l);
          coc << IL(l) << JL(l);
        }
        vel << es.x << es.y << eb.x << eb.y << ea.x << ea.y;
        coc << s.x << s.y << bt.x << bt.y << a.x << a.y << tau.x << tau.y;
        text[kVel] += vel.str();
        text[kCoc] += coc.str();
      }

      Fmt taul(ij ? indexed : values);
      if (ij) taul << IL(l) << JL(l);
      taul << et.x << et.y << BEDSTRESS3(l) * 10000.0f << BEDSTRESS2(l) * 10000.0f
           << BEDSTRESS1(l) * 10000.0f;
      text[kTau] += taul.str();

      if (present(kSbl)) {
        Fmt sbl(ij ? indexed : values);
        if (ij) sbl << IL(l) << JL(l);
        for (i32 k = 1; k <= 2; ++k) {
          const Vec q = centre(
              l, 0.0005f, [k](i32 m) { return bed_load(QSBDLDX, m, k); },
              [k](i32 m) { return bed_load(QSBDLDY, m, k); });
          const Vec eq = rotate(l, q);
          sbl << eq.x << eq.y;
        }
        text[kSbl] += sbl.str();
      }

      if (present(kZbr) && wave_lines) {
        const f32 v[3] = {WVCELLA(l) * 100.0f, TURBQ(l, 0) * shear, WAVEHGT(l) * shear};
        for (int w = 0; w < 3; ++w) {
          Fmt line(ij ? indexed : values);
          if (ij) line << IL(l) << JL(l) << XCELL(l) << YCELL(l);
          line << v[w];
          text[kZbr + w] += line.str();
        }
      }
    }
  }

  for (int f = 0; f < kFiles; ++f) {
    if (!present(f)) continue;
    ByteBuffer b;
    b.raw(text[f].data(), text[f].size());
    write_output_file(kText[f].name, create ? FileMode::Create : FileMode::Append, b);
  }
  kept->made = true;
}

void write_binary() {
  ByteBuffer& b = kept->binary;
  b.clear();
  const bool create = VELPLTHFIRST == 1 || !kept->made;
  if (create) {
    b.put(i32{103});
    b.put(IC);
    b.put(JC);
    b.put(KC);
    b.put(LA - 1);
    // The face weights of every cell index, the dummy cells included.
    b.items(BCWGTE.data(), BCWGTE.size());
    b.items(BCWGTW.data(), BCWGTW.size());
    b.items(BCWGTS.data(), BCWGTS.size());
    b.items(BCWGTN.data(), BCWGTN.size());
    VELPLTHFIRST = 0;
  }
  set_snapshot_step();
  b.put(N);
  b.put(snapshot_day(false));
  b.put(DTSTEP);
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      b.put(UVEL(l, k));
      b.put(VVEL(l, k));
      b.put(WVEL(l, k));
    }
  write_output_file("QV_VEL.OUT", create ? FileMode::Create : FileMode::Append, b);
  kept->made = true;
}

}  // namespace

void VELPLTH() {
  if (VELPLTV4 <= 2) write_text();
  if (VELPLTV4 == 3) write_binary();
}

}  // namespace kova
