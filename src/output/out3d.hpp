// The one writer of the three-dimensional files, driven by a description: the instantaneous
// fields (OUT3D) and the period means (ROUT3D) are sampled by the same code at the fixed
// elevations PROFZ [m], coded to integers from 1 to 255 or written as reals, one record per
// water cell or, with card C80 value 10 = 1, as level rasters over the window of card C80.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/types.hpp"

namespace kova {

// One variable group of card C81.
struct Out3dGroup {
  const char* label;           // "SAL": the file stem and the label of the diagnostic lines
  i32* sw;                     // written when above 0 [switch]
  i32* option;                 // 0 codes over 0..255, 1 over the field's range, 2 over the card's
                               // bounds, 3 real values times the high bound, 4 or more no records
  f32* hi;                     // high bound (third value of the C81 line) [varies]
  f32* lo;                     // low bound (fourth value) [varies]
  f32 (*value)(i32 l, i32 k);  // the field at the centre of layer K of cell L [varies]
};

// One family of three-dimensional files.
struct Out3dSet {
  const char* prefix;                // before every file stem and diagnostic label: "" or "R"
  const char* diagnostic;            // the diagnostic file of the output folder
  const char* counter_label;         // the text before the call number in the diagnostic file
  i32* counter;                      // calls so far [count]
  std::array<Out3dGroup, 9> groups;  // in the order of the files, records and lines
  // Height of elevation z above the bed of cell L as a fraction of the depth that the bed
  // test uses (the current depth, or the period-mean depth of the residual files) [-].
  f32 (*bed_fraction)(i32 l, f32 z);
};

// The instantaneous and the residual description.
const Out3dSet& out3d_instant();
const Out3dSet& out3d_residual();

// One call: the diagnostic lines, the level-mask file and the file of every switched-on
// group, named with the call number (two digits, more from call 100 on).
void write_out3d(const Out3dSet& set);

// The code of a sampled value v between the low bound (1) and the high bound (255); values
// above the high bound give 255, values below the low bound are not limited. Equal bounds
// give 1.
i32 out3d_code(f32 v, f32 hi, f32 lo);

// The file name of a stem for a call: "SAL3D07.ASC".
std::string out3d_name(std::string_view stem, i32 call);

}  // namespace kova
