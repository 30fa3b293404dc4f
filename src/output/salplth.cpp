// SALPLTH: one frame of the instantaneous horizontal contour files of a constituent group:
// per water cell the top- and bottom-layer concentration [units of the group] and, for the
// larvae, sediment and toxic groups, bed and bed-interface values. Called by the time loops
// at the group's plot steps (card C71).
#include <array>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "output/output.hpp"
#include "output/plot_headers.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

constexpr std::array<f32, 2> kTwoLevels{0.0f, 99.0f};
constexpr std::array<f32, 3> kThreeLevels{0.0f, 99.0f, -99.0f};

struct File {
  std::string name;
  const char* title;
  std::string text;
};

// The files of group k in the order they are headed and written.
std::vector<File> files_of(i32 k) {
  switch (k) {
    case 1:
      return {{"SALCONH.OUT", "INSTANTANEOUS HORIZONTAL SALINITY CONTOURS", {}}};
    case 2:
      return {{"TEMCONH.OUT", "INSTANTANEOUS HORIZONTAL TEMPERATURE CONTOURS", {}}};
    case 3:
      return {{"DYECONH.OUT", "INSTANTANEOUS HORIZONTAL DYE CONC CONTOURS", {}}};
    case 4:
      return {{"SFLCONH.OUT", "INSTANTANEOUS HORIZONTAL SFL CONC CONTOURS", {}}};
    case 5:
      return {{"TOXCONH.OUT", "INSTANTANEOUS HORIZ TOXIC CONTAM. CONC CONTOURS", {}},
              {"TXPCONH.OUT", "INSTANTANEOUS HORIZ TOXIC PART FRAC CONTOURS", {}}};
    case 6:
      return {{"SEDCONH.OUT", "INSTANTANEOUS HORIZ COHESIVE SEDIMENT CONC CONTOURS", {}}};
    default: {
      const char* t = "INSTANTANEOUS HORIZ NONCOH SEDIMENT CONC CONTOURS";
      std::vector<File> f{{"SNDCONH.OUT", t, {}}};
      if (NSND >= 2) {
        f.push_back({"SNDCONH01.OUT", t, {}});
        f.push_back({"SNDCONH02.OUT", t, {}});
      }
      if (NSND >= 3) f.push_back({"SNDCONH03.OUT", t, {}});
      return f;
    }
  }
}

// A bed value of the top bed layer of cell L; 0 without a bed (KBT below 1).
template <class F>
f32 bed_top(i32 l, F&& at) {
  return KBT(l) >= 1 ? at(KBT(l)) : 0.0f;
}

}  // namespace

void SALPLTH(i32 k, const FArray<f32, 2>& a) {
  const i32 opt = IHPLOTOPT(k);
  bool create = false;
  if (IHPLTFIRST(k) == 1) {
    create = opt <= 2;
    IHPLTFIRST(k) = 0;
  }
  if (opt > 2) return;
  std::vector<File> files = files_of(k);
  const bool three = k >= 4;
  for (File& f : files) {
    if (create) {
      if (three)
        contour_header(f.text, f.title, kThreeLevels);
      else
        contour_header(f.text, f.title, kTwoLevels);
    }
    plot_time_line(f.text, N, snapshot_time_in_units());
  }
  if (opt >= 0) {
    std::vector<f32> v;
    v.reserve(8);
    const auto line = [&](File& f, i32 l) { contour_cell_line(f.text, opt, l, v); };
    for (i32 l = 2; l <= LA; ++l) {
      v.clear();
      if (k == 5) {
        if (KC > 1) v.push_back(TOX(l, KC, 1));
        v.push_back(TOX(l, 1, 1));
        v.push_back(bed_top(l, [&](i32 kb) { return TOXB(l, kb, 1); }));
        if (KC > 1) {
          v.push_back(TOXB(l, 1, 1));
        } else {
          v.push_back(TOXWFLX(l, 0, 1));
          v.push_back(bed_top(l, [&](i32 kb) { return TOXBFLX(l, kb, 1); }));
        }
        line(files[0], l);
        v.clear();
        if (KC > 1) v.push_back(TOXWFPART(l, KC, 1));
        v.push_back(TOXWFPART(l, 1, 1));
        v.push_back(bed_top(l, [&](i32 kb) { return TOXBFPART(l, kb, 1); }));
        if (KC > 1) v.push_back(TOXBFPART(l, 1, 1));
        line(files[1], l);
        continue;
      }
      if (KC > 1 || k == 4) v.push_back(a(l, KC));
      v.push_back(a(l, 1));
      if (k == 4) v.push_back(SFLAUX(l));
      if (k == 6) {
        v.push_back(bed_top(l, [&](i32 kb) { return BEDLAYTOT(l, kb); }));
        v.push_back(SEDFLUXK(l, 0, 1));
      }
      if (k == 7) v.push_back(bed_top(l, [&](i32 kb) { return SNDBTOT(l, kb); }));
      line(files[0], l);
    }
    // The class files of the non-cohesive group: classes 1 and 2, and the last class.
    for (std::size_t f = 1; k == 7 && f < files.size(); ++f) {
      const i32 c = f <= 2 ? static_cast<i32>(f) : NSND;
      for (i32 l = 2; l <= LA; ++l) {
        v.clear();
        if (KC > 1) v.push_back(SND(l, KC, c));
        v.push_back(SND(l, 1, c));
        v.push_back(bed_top(l, [&](i32 kb) { return SNDB(l, kb, c); }));
        v.push_back(SNDFLUXZ(l, 0, c));
        v.push_back(SNDEQCONC(l, c));  // the net bed-load flux of the class
        v.push_back(SNDOUTA(l, c));
        line(files[f], l);
      }
    }
  }
  for (const File& f : files) {
    ByteBuffer b;
    b.raw(f.text.data(), f.text.size());
    write_output_file(f.name, create ? FileMode::Create : FileMode::Append, b);
  }
}

}  // namespace kova
