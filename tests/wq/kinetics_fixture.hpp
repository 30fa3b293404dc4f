// Box fixtures of the water-column kinetics: a row of water cells (one by default) with kc
// layers and no transport, every kinetic constant zero, temperature tables of 0.1 degC steps
// with every factor 1, one kinetic step of 0.1 day. A test sets the constants it needs and
// steps the kinetics as the driver would: WQCONC copied to WQCONCOLD, then the option.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "input/cards_fixture.hpp"
#include "state/state.hpp"
#include "wq/kinetics.hpp"

namespace kova::testing {

struct KinBox {
  i32 kc = 1;
  i32 cells = 1;
  bool macroalgae = false;
  f32 depth = 2.0f;  // [m]
  f32 temp = 20.0f;  // [degC]
};

inline void make_kinetics_box(const KinBox& s) {
  new_run();
  Dims d;
  d.ic = s.cells + 2;
  d.jc = 3;
  d.lc = s.cells + 2;
  d.kc = s.kc;
  d.nqsij = 1;
  size_state(d);
  LCDIMWQ = LCDIM;
  NWQCONST = 22;
  MACALGIDX = s.macroalgae ? 23 : 0;
  NWQCONSTDIM = s.macroalgae ? 23 : 22;
  NWQZ = 2;
  NWQZDIM = 2;
  NWQTEMP = 600;
  NWQTEMPDIM = 600;
  TEMTBLMIN = -10.0f;
  TEMTBLSTEP = 60.0f / static_cast<f32>(NWQTEMP);
  for (state::ArrayInfo* a : state::registry())
    if (a->rule.by == state::Alloc::kVarAlloc || a->rule.by == state::Alloc::kOption ||
        a->rule.by == state::Alloc::kVarInit)
      a->allocate();
  ICECELL.allocate(Dim(LCDIM));
  LA = LC - 1;
  for (i32 l = 2; l <= LA; ++l) {
    IL(l) = l;
    JL(l) = 2;
    LJPLUS(l) = LC;
    HP(l) = s.depth;
    CELLAREA(l) = 1.0e4f;
    CELLWET(l) = true;
  }
  for (i32 l = 0; l <= LCDIM; ++l) WQBCMASK(l) = 1.0f;
  for (i32 k = 1; k <= KC; ++k) LAYERFRAC(k) = 1.0f / static_cast<f32>(KC);
  for (i32 k = 1; k <= KC; ++k) WQLAYPAR(k) = static_cast<f32>(KC - k) / static_cast<f32>(KC);
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      TEM(l, k) = s.temp;
      WQZONEMAP(l, k) = 1;
    }
  for (FArray<f32, 1>* t :
       {&WQTTAB02, &WQTTAB03, &WQTTAB04, &WQTTAB05, &WQTTAB07, &WQTTAB08, &WQTTAB09, &WQTTAB10,
        &WQTTAB11, &WQTTAB12, &WQTTAB13, &WQTTAB14, &WQTTAB15})
    t->fill(1.0f);
  WQTTABZ1.fill(1.0f);
  IWQACT.fill(0);
  for (i32 n = 1; n <= 22; ++n) IWQACT(n) = 1;
  IWQSIL = 1;
  IWQFCBSW = 1;
  IWQKINOPT = 1;
  WQCARDV7 = 1.065f;
  CPPRM1 = 40.0f;  // a P:C ratio of 1/40
  WQKAOPT.fill(1.0f);
  DT = 86.4f;
  N = 100;
  TSERTIMEUNIT = 86400.0f;
  TIMEUNITSEC = 86400.0f;
  DTWQACT = 0.1f;
  DTWQHALF = 0.05f;
  NWQZ = 2;
}

// One kinetic step as the driver makes it: the start values copied, then the option.
inline void kinetic_step(i32 option) {
  for (i32 n = 1; n <= NWQCONSTDIM; ++n)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONCOLD(l, k, n) = WQCONC(l, k, n);
  if (option == 0)
    WQSKE0();
  else
    WQSKE1();
}

// A project folder made current for the life of the object, with #output.
class KinFolder {
 public:
  KinFolder() {
    home_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "kova-kin-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("#output");
  }
  ~KinFolder() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path home_, dir_;
};

}  // namespace kova::testing
