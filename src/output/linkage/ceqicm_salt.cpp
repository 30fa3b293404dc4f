// The period-mean salinity [psu] and temperature [degC] of every CE-QUAL-ICM cell, layers
// from the surface down, one record per period in salicm.inp and temicm.inp, with the text
// twins SALICM.ASC and TEMICM.ASC.
#include "common/common.hpp"
#include "output/linkage/ceqicm.hpp"
#include "output/linkage/intflow.hpp"
#include "state/state.hpp"

namespace kova::icm {
namespace {

state::RunWork<ByteBuffer> record_buf{"CEQICM salinity"};

// The temperature twin keeps the salinity wording of its header, as CE-QUAL-ICM's readers
// know it.
void write_field(const FArray<f32, 2>& a, const char* file, const char* twin_file,
                 const char* header) {
  ByteBuffer& b = *record_buf;
  b.clear();
  for (i32 k = KC; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l) b.put(a(l, k));
  RecordOut bin;
  bin.open_or_stop(out_path(file), FileMode::Append);
  bin.record(b);
  bin.close();
  if (ISASCICM != 1) return;
  TextOut twin;
  twin.open_or_stop(out_path(twin_file), FileMode::Append, Columns::Exact);
  twin.write(Fmt("(/,' TIME IN DAYS AT END OF AVERAGING PERIOD = ',F12.6,/)") << TIMEICM);
  twin.write(Fmt(header));
  for (i32 k = KC; k >= 1; --k)
    for (i32 l = 2; l <= LA; ++l)
      twin.write(Fmt("(I8,E13.5,3I8)") << (KC - k) * (LA - 1) + (l - 1) << a(l, k) << l << k);
  twin.close();
}

}  // namespace

void write_salinity_temperature() {
  write_field(SALLPF, "salicm.inp", "SALICM.ASC",
              "(/,' HYDRO SALINITY: NICM, SAL, LKOVA, KKOVA',/)");
  write_field(TEMLPF, "temicm.inp", "TEMICM.ASC",
              "(/,' HYDRO SALINITY: NICM, TEM, LKOVA, KKOVA',/)");
}

void reset_salinity_temperature() {
  linkage::reset_file("salicm.inp");
  linkage::reset_file("temicm.inp");
  if (ISASCICM != 1) return;
  linkage::reset_file("SALICM.ASC");
  linkage::reset_file("TEMICM.ASC");
}

}  // namespace kova::icm
