// The sums of the water-quality binary outputs across a restart: the average, minimum and
// maximum gathered since the last family snapshot, the diurnal oxygen terms since the last
// diurnal snapshot and the oxygen-component accumulators, with their call counts and time
// sums. Written to #output/WQBINRST.OUT at every water-column restart write and read back
// from wqbinrst.inp, so the first binary snapshot after a restart averages every call of its
// interval, those before the restart included.
#include <initializer_list>
#include <string>
#include <utility>

#include "common/common.hpp"
#include "grid/restart_fields.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

constexpr const char* kTitle = "WATER-QUALITY BINARY OUTPUT SUMS RESTART";

// Every field in file order; the writer and the reader walk the same list. The call counts go
// on from the file, so the reader holds them to a count a run cannot carry past the 32-bit range.
template <class Fields>
void walk(Fields& f) {
  f.array("WQVSUM", WQVSUM);
  f.array("WQVMIN", WQVMIN);
  f.array("WQVMAX", WQVMAX);
  f.field("NWQAVG", &NWQAVG, 1, restart::kCount);
  f.field("TWQAVG", &TWQAVG, 1);
  using Named = std::pair<const char*, FArray<f32, 2>*>;
  for (const Named& a : std::initializer_list<Named>{
           {"SALSUM", &SALSUM}, {"SALMIN", &SALMIN}, {"SALMAX", &SALMAX}, {"TEMSUM", &TEMSUM},
           {"TEMMIN", &TEMMIN}, {"TEMMAX", &TEMMAX}, {"TSSSUM", &TSSSUM}, {"TSSMIN", &TSSMIN},
           {"TSSMAX", &TSSMAX}, {"KETSUM", &KETSUM}, {"KETMIN", &KETMIN}, {"KETMAX", &KETMAX},
           {"TOCSUM", &TOCSUM}, {"TOCMIN", &TOCMIN}, {"TOCMAX", &TOCMAX}, {"POCSUM", &POCSUM},
           {"POCMIN", &POCMIN}, {"POCMAX", &POCMAX}, {"TNNSUM", &TNNSUM}, {"TNNMIN", &TNNMIN},
           {"TNNMAX", &TNNMAX}, {"PONSUM", &PONSUM}, {"PONMIN", &PONMIN}, {"PONMAX", &PONMAX},
           {"TPPSUM", &TPPSUM}, {"TPPMIN", &TPPMIN}, {"TPPMAX", &TPPMAX}, {"POPSUM", &POPSUM},
           {"POPMIN", &POPMIN}, {"POPMAX", &POPMAX}, {"SADSUM", &SADSUM}, {"SADMIN", &SADMIN},
           {"SADMAX", &SADMAX}, {"MACSUM", &MACSUM}, {"MACMIN", &MACMIN}, {"MACMAX", &MACMAX},
           {"P4DSUM", &P4DSUM}, {"SITSUM", &SITSUM}, {"BODSUM", &BODSUM}, {"SALDIU", &SALDIU},
           {"TEMDIU", &TEMDIU}, {"DOSDIU", &DOSDIU}, {"DOODIU", &DOODIU}, {"SODDIU", &SODDIU},
           {"RKADIU", &RKADIU}, {"DEPDIU", &DEPDIU}, {"CYADIU", &CYADIU}, {"DIADIU", &DIADIU},
           {"GRNDIU", &GRNDIU}, {"MACDIU", &MACDIU}})
    f.array(a.first, *a.second);
  f.array("PRODIU", PRODIU);
  f.array("RESDIU", RESDIU);
  for (const Named& a : std::initializer_list<Named>{
           {"WQCMPACC01", &WQCMPACC01}, {"WQCMPACC02", &WQCMPACC02}, {"WQCMPACC03", &WQCMPACC03},
           {"WQCMPACC04", &WQCMPACC04}, {"WQCMPACC05", &WQCMPACC05}, {"WQCMPACC06", &WQCMPACC06},
           {"WQCMPACC07", &WQCMPACC07}, {"WQCMPACC08", &WQCMPACC08}, {"WQCMPACC09", &WQCMPACC09},
           {"WQCMPACC10", &WQCMPACC10}, {"WQCMPACC11", &WQCMPACC11}, {"WQCMPACC12", &WQCMPACC12},
           {"WQCMPACC13", &WQCMPACC13}, {"WQCMPACC14", &WQCMPACC14}, {"WQCMPACC15", &WQCMPACC15},
           {"WQCMPACC16", &WQCMPACC16}, {"WQCMPACC17", &WQCMPACC17}, {"WQCMPACC18", &WQCMPACC18},
           {"WQCMPACC19", &WQCMPACC19}, {"WQCMPACC20", &WQCMPACC20}, {"WQCMPACC21", &WQCMPACC21},
           {"WQCMPACC22", &WQCMPACC22}, {"WQCMPACC23", &WQCMPACC23}, {"WQCMPACC24", &WQCMPACC24},
           {"WQCMPACC25", &WQCMPACC25}, {"WQCMPACC26", &WQCMPACC26}, {"WQCMPACC27", &WQCMPACC27},
           {"WQCMPACC28", &WQCMPACC28}, {"WQCMPACC29", &WQCMPACC29}, {"WQCMPACC30", &WQCMPACC30},
           {"WQCMPACC31", &WQCMPACC31}, {"DOTRANSACC", &DOTRANSACC}, {"DOTRANSACC2", &DOTRANSACC2}})
    f.array(a.first, *a.second);
  f.field("NWQDIU", &NWQDIU, 1, restart::kCount);
  f.field("TWQDIU", &TWQDIU, 1);
  f.field("NWQCOUNT", &NWQCOUNT, 1, restart::kCount);
  f.field("WQSCALCC", &WQSCALCC, 1);
}

}  // namespace

void WWQBINRST() {
  restart::FieldsOut f("WQBINRST.OUT", kTitle);
  walk(f);
  f.commit();
}

void wq_restart_binary_sums() {
  restart::FieldsIn f;
  if (!f.open("wqbinrst.inp")) {
    log_warning(" WQ: NO WQBINRST.INP: THE SUMS OF THE BINARY OUTPUTS START AT THIS STEP", true);
    return;
  }
  console(" WQ: RESTART: WQBINRST.INP, THE SUMS OF THE BINARY OUTPUTS");
  f.expect_title(kTitle);
  walk(f);
  f.expect_end();
}

}  // namespace kova
