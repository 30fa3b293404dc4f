// The sums of the water-quality binary outputs across a restart: the average, minimum and
// maximum gathered since the last family snapshot, the diurnal oxygen terms since the last
// diurnal snapshot and the oxygen-component accumulators, with their call counts and time
// sums. Written to #output/WQBINRST.OUT at every water-column restart write and read back
// from wqbinrst.inp, so the first binary snapshot after a restart averages every call of its
// interval, those before the restart included.
#include <string>

#include "common/common.hpp"
#include "grid/restart_fields.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

constexpr const char* kTitle = "WATER-QUALITY BINARY OUTPUT SUMS RESTART";

// Every field in file order; the writer and the reader walk the same list.
template <class Fields>
void walk(Fields& f) {
  f.array("WQVSUM", WQVSUM);
  f.array("WQVMIN", WQVMIN);
  f.array("WQVMAX", WQVMAX);
  f.field("NWQAVG", &NWQAVG, 1);
  f.field("TWQAVG", &TWQAVG, 1);
#define KOVA_WQBIN_SUMS(X)                                                                        \
  X(SALSUM)                                                                                       \
  X(SALMIN)                                                                                       \
  X(SALMAX) X(TEMSUM) X(TEMMIN) X(TEMMAX) X(TSSSUM) X(TSSMIN) X(TSSMAX) X(KETSUM) X(KETMIN)       \
      X(KETMAX) X(TOCSUM) X(TOCMIN) X(TOCMAX) X(POCSUM) X(POCMIN) X(POCMAX) X(TNNSUM) X(TNNMIN)   \
          X(TNNMAX) X(PONSUM) X(PONMIN) X(PONMAX) X(TPPSUM) X(TPPMIN) X(TPPMAX) X(POPSUM)         \
              X(POPMIN) X(POPMAX) X(SADSUM) X(SADMIN) X(SADMAX) X(MACSUM) X(MACMIN) X(MACMAX)     \
                  X(P4DSUM) X(SITSUM) X(BODSUM) X(SALDIU) X(TEMDIU) X(DOSDIU) X(DOODIU) X(SODDIU) \
                      X(RKADIU) X(DEPDIU) X(CYADIU) X(DIADIU) X(GRNDIU) X(MACDIU) X(PRODIU)       \
                          X(RESDIU) X(WQCMPACC01) X(WQCMPACC02) X(WQCMPACC03) X(WQCMPACC04)       \
                              X(WQCMPACC05) X(WQCMPACC06) X(WQCMPACC07) X(WQCMPACC08)             \
                                  X(WQCMPACC09) X(WQCMPACC10) X(WQCMPACC11) X(WQCMPACC12)         \
                                      X(WQCMPACC13) X(WQCMPACC14) X(WQCMPACC15) X(WQCMPACC16)     \
                                          X(WQCMPACC17) X(WQCMPACC18) X(WQCMPACC19) X(WQCMPACC20) \
                                              X(WQCMPACC21) X(WQCMPACC22) X(WQCMPACC23)           \
                                                  X(WQCMPACC24) X(WQCMPACC25) X(WQCMPACC26)       \
                                                      X(WQCMPACC27) X(WQCMPACC28) X(WQCMPACC29)   \
                                                          X(WQCMPACC30) X(WQCMPACC31)             \
                                                              X(DOTRANSACC) X(DOTRANSACC2)
#define KOVA_WQBIN_FIELD(A) f.array(#A, A);
  KOVA_WQBIN_SUMS(KOVA_WQBIN_FIELD)
#undef KOVA_WQBIN_FIELD
#undef KOVA_WQBIN_SUMS
  f.field("NWQDIU", &NWQDIU, 1);
  f.field("TWQDIU", &TWQDIU, 1);
  f.field("NWQCOUNT", &NWQCOUNT, 1);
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
    console(" WQ: NO WQBINRST.INP: THE SUMS OF THE BINARY OUTPUTS START AT THIS STEP");
    return;
  }
  console(" WQ: RESTART: WQBINRST.INP, THE SUMS OF THE BINARY OUTPUTS");
  if (f.title() != kTitle) f.stop("THE FIRST LINE IS NOT \"" + std::string(kTitle) + "\"");
  walk(f);
  f.expect_end();
}

}  // namespace kova
