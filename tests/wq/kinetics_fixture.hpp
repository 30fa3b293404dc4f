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
  HEATSHADE.fill(1.0f);  // the model's start value: no shade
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
// Options 2 to 4 get the driver's copy exactly: the active constituents and the macroalgae.
inline void kinetic_step(i32 option) {
  for (i32 n = 1; n <= NWQCONSTDIM; ++n) {
    if (option >= 2 && n <= NWQCONST && IWQACT(n) == 0) continue;
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONCOLD(l, k, n) = WQCONC(l, k, n);
  }
  switch (option) {
    case 0:
      WQSKE0();
      break;
    case 1:
      WQSKE1();
      break;
    case 2:
      WQSKE2();
      break;
    case 3:
      WQSKE3();
      break;
    default:
      WQSKE4();
      break;
  }
}

// The column of two layers: the upper zone (1) settles, the bottom zone (2) has no velocity.
inline void closed_column(bool lit) {
  KinBox b;
  b.kc = 2;
  make_kinetics_box(b);
  for (i32 l = 2; l <= LA; ++l) {
    WQZONEMAP(l, 1) = 2;
    WQZONEMAP(l, 2) = 1;
    for (i32 k = 1; k <= KC; ++k) WQLIGHTB(l, k) = 0.6f;
  }
  for (FArray<f32, 1>* w : {&WSC, &WSD, &WSG, &WSRP, &WSLP}) (*w)(1) = 0.4f;
  for (i32 z = 1; z <= 2; ++z) {
    PMC(z) = 1.8f, PMD(z) = 2.0f, PMG(z) = 2.2f;
    BMRC(z) = 0.05f, BMRD(z) = 0.06f, BMRG(z) = 0.07f;
    PRRC(z) = 0.03f, PRRD(z) = 0.04f, PRRG(z) = 0.02f;
  }
  IWQACT(22) = 0;  // no carbon dioxide limitation
  RADCURR = lit ? 300.0f : 0.0f;
  FD = 1.0f;  // options 2 to 4 scale the light factors by the day fraction
  SOLARCELL.fill(lit ? 150.0f : 0.0f);  // options 2 to 4 light a cell by its solar radiation
  RADWT0 = 1.0f;
  RADOPTMIN = 40.0f;
  DOPTC = DOPTD = DOPTG = 1.0f;
  KHNC = 0.02f, KHND = 0.03f, KHNG = 0.025f;
  KHPC = 0.002f, KHPD = 0.003f, KHPG = 0.0025f;
  KHS = 0.05f;
  // Carbon: predation to the pools, metabolism to DOC, labile hydrolysis; no oxidation.
  FCRP = 0.35f, FCLP = 0.55f, FCDP = 0.1f;
  FCDC = FCDD = FCDG = 1.0f;
  WQRC1PAR1 = WQRC1PAR2 = WQRC1PAR3 = 0.0f;
  KHRC = KHRD = KHRG = 0.5f;
  KLC = 0.08f;
  KHORDO = 0.5f;
  // Phosphorus at a constant P:C ratio.
  CPPRM1 = 40.0f, CPPRM2 = 10.0f, CPPRM3 = 0.0f;
  FPRC = FPRD = FPRG = 0.1f, FPLC = FPLD = FPLG = 0.2f, FPDC = FPDD = FPDG = 0.3f;
  FPIC = FPID = FPIG = 0.4f;
  FPRP = 0.25f, FPLP = 0.25f, FPDP = 0.2f, FPIP = 0.3f;
  KRP = 0.02f, KLP = 0.05f, KDP = 0.1f;
  // Nitrogen with nitrification.
  ANCC = 0.167f, ANCD = 0.15f, ANCG = 0.16f;
  FNRC = FNRD = FNRG = 0.1f, FNLC = FNLD = FNLG = 0.2f, FNDC = FNDD = FNDG = 0.3f;
  FNIC = FNID = FNIG = 0.4f;
  FNRP = 0.25f, FNLP = 0.25f, FNDP = 0.2f, FNIP = 0.3f;
  KRN = 0.02f, KLN = 0.05f, KDN = 0.1f;
  WQTTAB06.fill(0.07f);
  KHNITDO = 1.0f, KHNITN = 1.0f;
  // Silica.
  FSPD = 0.6f, FSID = 0.4f, FSPP = 0.7f, FSIP = 0.3f;
  SICRATIO = 0.5f;
  WQTTAB16.fill(0.05f);
  const f32 start[23] = {0,    1.0f, 1.2f, 0.8f, 0.5f, 0.4f, 2.0f, 0.05f, 0.04f, 0.03f, 0.06f, 0.1f,
                         0.1f, 0.2f, 0.1f, 0.3f, 0.5f, 0.8f, 0.2f, 8.0f,  0.0f,  0.0f,  0.5f};
  for (i32 n = 1; n <= 22; ++n)
    for (i32 k = 1; k <= KC; ++k) WQCONC(2, k, n) = start[n] * (k == 1 ? 0.7f : 1.3f);
  for (i32 k = 1; k <= KC; ++k) WQCELLK2(2, k) = WQCONC(2, k, 10);
  for (i32 k = 1; k <= KC; ++k) WQCELLK1(2, k) = WQCONC(2, k, 17);
}

struct Totals {
  double n = 0, p = 0, si = 0, c = 0;
};

inline Totals totals() {
  Totals t;
  for (i32 k = 1; k <= KC; ++k) {
    const double h = static_cast<double>(LAYERFRAC(k)) * HP(2);
    const auto q = [&](i32 n) { return static_cast<double>(WQCONC(2, k, n)); };
    const double alg_n = ANCC * q(1) + ANCD * q(2) + ANCG * q(3);
    const double alg = q(1) + q(2) + q(3);
    t.n += h * (alg_n + q(11) + q(12) + q(13) + q(14) + q(15));
    t.p += h * (static_cast<double>(WQCELL5(2)) * alg + q(7) + q(8) + q(9) + q(10));
    t.si += h * (q(16) + q(17) + SICRATIO * q(2));
    t.c += h * (alg + q(4) + q(5) + q(6));
  }
  return t;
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
