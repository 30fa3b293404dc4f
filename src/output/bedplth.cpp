// BEDPLTH: the layered bed of every water cell, one time block per call appended to the bed
// profile files: the top layer (BEDSUM.OUT), class masses [g/m2] or volume fractions per
// layer, void ratio, porosity, bulk density [kg/m3], layer geometry [m] and the running sums
// of the bed fluxes [g/m2]. Called by the two-time-level loop C71AV3 times per period.
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

struct BedFile {
  const char* name;
  const char* header;
};

constexpr BedFile kFiles[8] = {
    {"BEDSUM.OUT", "   IL   JL    KBT  HTOP   VOIDR  SED/SND VOL FRACS "},
    {"BEDSED.OUT", "   IL   JL    SEDBT(K=1,KB)"},
    {"BEDSND.OUT", "   IL   JL    SNDBT(K=1,KB)"},
    {"BEDVDR.OUT", "   IL   JL    VRDBED(K=1,KB)"},
    {"BEDPOR.OUT", "   IL   JL    PORBED(K=1,KB)"},
    {"BEDLAY.OUT", "   IL   JL    ZBEDB        HBEDT        HBED(K=1,KB)"},
    {"BEDBDN.OUT", "   IL   JL    BDENBED(K=1,KB)"},
    {"BEDARD.OUT", "   IL   JL    (SEDFDTAP SEDFDTAN)(1,NSED)   (SNDFDTAP SNDFDTAN)(1,NSND)"},
};
enum { kSum, kSed, kSnd, kVdr, kPor, kLay, kBdn, kArd };

struct Work {
  std::vector<f32> v;
  std::string text;
};
state::RunWork<Work> kept{"BEDPLTH"};

// Values from position from on, eighteen a line under the blanks of the layout.
void continue_record(std::string& out, const std::vector<f32>& v, std::size_t from,
                     const char* layout) {
  for (std::size_t q0 = from; q0 < v.size(); q0 += 18) {
    Fmt more(layout);
    for (std::size_t q = q0; q < std::min(v.size(), q0 + 18); ++q) more << v[q];
    out += more.str();
  }
}

// A record of eighteen values a line: the first line after the integers, further lines under
// as many blanks as the integers take.
void record(std::string& out, std::initializer_list<i32> ints, const std::vector<f32>& v) {
  const bool three = ints.size() == 3;
  Fmt first(three ? "(3I5,18F13.5)" : "(2I5,18F13.5)");
  for (const i32 i : ints) first << i;
  const std::size_t n1 = std::min<std::size_t>(v.size(), 18);
  for (std::size_t q = 0; q < n1; ++q) first << v[q];
  out += first.str();
  continue_record(out, v, 18, three ? "(15X,18F13.5)" : "(10X,18F13.5)");
}

// Per-layer values of a bed field at cell L, layers 1..KB.
template <class F>
void layers(std::vector<f32>& v, F&& at) {
  v.clear();
  for (i32 k = 1; k <= KB; ++k) v.push_back(at(k));
}

f32 volume_fraction(i32 l, i32 k, i32 ns) {
  return ns >= 1 && ns <= BEDVOLFRAC.ubound(3) ? BEDVOLFRAC(l, k, ns) : 0.0f;
}

// One class file: the first class on the line of the cell, every further class on a line of
// its own under the integers.
template <class F>
void class_lines(std::string& out, i32 l, i32 classes, F&& at) {
  std::vector<f32>& v = kept->v;
  layers(v, [&](i32 k) { return at(k, 1); });
  record(out, {IL(l), JL(l)}, v);
  for (i32 c = 2; c <= classes; ++c) {
    layers(v, [&](i32 k) { return at(k, c); });
    continue_record(out, v, 0, "(10X,18F13.5)");
  }
}

}  // namespace

void BEDPLTH() {
  Work& w = *kept;
  if (BEDPLTFLAG == 1) {
    for (const BedFile& f : kFiles) {
      const std::string line = std::string(f.header) + "\n";
      ByteBuffer b;
      b.raw(line.data(), line.size());
      write_output_file(f.name, FileMode::Create, b);
    }
    BEDPLTFLAG = 0;
  }
  const std::string time = (Fmt("(E12.5,'  TIME OF OUTPUT')") << snapshot_time_in_units()).str();
  std::vector<f32>& v = w.v;
  const auto write = [&](int f, auto&& cell) {
    std::string& out = w.text;
    out = time;
    for (i32 l = 2; l <= LA; ++l) cell(out, l);
    ByteBuffer b;
    b.raw(out.data(), out.size());
    write_output_file(kFiles[f].name, FileMode::Append, b);
  };
  write(kSum, [&](std::string& out, i32 l) {
    // Without a bed set up (KBT below 1) the top-layer values are 0.
    const i32 kbt = KBT(l);
    v.clear();
    v.push_back(BELV(l));
    v.push_back(kbt >= 1 ? HBED(l, kbt) : 0.0f);
    v.push_back(kbt >= 1 ? VRDBED(l, kbt) : 0.0f);
    for (i32 ns = 1; ns <= NSED + NSND; ++ns)
      v.push_back(kbt >= 1 ? volume_fraction(l, kbt, ns) : 0.0f);
    record(out, {IL(l), JL(l), kbt}, v);
  });
  if (BEDPLTOPT8 >= 1)
    write(kSed, [&](std::string& out, i32 l) {
      if (BEDPLTOPT8 == 1)
        class_lines(out, l, NSED, [&](i32 k, i32 c) { return SEDB(l, k, c); });
      else
        class_lines(out, l, NSED, [&](i32 k, i32 c) { return volume_fraction(l, k, c); });
    });
  if (BEDPLTOPT9 >= 1) {
    write(kSnd, [&](std::string& out, i32 l) {
      if (BEDPLTOPT9 == 1)
        class_lines(out, l, NSND, [&](i32 k, i32 c) { return SNDB(l, k, c); });
      else
        class_lines(out, l, NSND, [&](i32 k, i32 c) { return volume_fraction(l, k, NSED + c); });
    });
    if (BEDPLTOPT10 >= 1)
      write(kVdr, [&](std::string& out, i32 l) {
        layers(v, [&](i32 k) { return VRDBED(l, k); });
        record(out, {IL(l), JL(l)}, v);
      });
    if (BEDPLTOPT7 >= 1)
      write(kPor, [&](std::string& out, i32 l) {
        layers(v, [&](i32 k) { return PORBED(l, k); });
        record(out, {IL(l), JL(l)}, v);
      });
    write(kLay, [&](std::string& out, i32 l) {
      layers(v, [&](i32 k) { return HBED(l, k); });
      v.insert(v.begin(), {ZBEDB(l), HBEDT(l)});
      record(out, {IL(l), JL(l)}, v);
    });
  }
  if (BEDPLTOPT5 >= 1)
    write(kBdn, [&](std::string& out, i32 l) {
      layers(v, [&](i32 k) { return BDENBED(l, k); });
      record(out, {IL(l), JL(l)}, v);
    });
  if (SEDDIAGOPT >= 1)
    write(kArd, [&](std::string& out, i32 l) {
      v.clear();
      for (i32 c = 1; c <= NSED; ++c) {
        v.push_back(SEDFDTAP(l, c));
        v.push_back(SEDFDTAN(l, c));
      }
      for (i32 c = 1; c <= NSND; ++c) {
        v.push_back(SNDFDTAP(l, c));
        v.push_back(SNDFDTAN(l, c));
      }
      record(out, {IL(l), JL(l)}, v);
    });
}

}  // namespace kova
