// CALPUV2C: one step of the two-time-level external mode. From the old surface potential P
// (GRAV x elevation, m2/s2), the old face flows (m3/s) and the explicit momentum terms it builds
// the implicit five-point system of the new potential, solves it, forms the new face flows and
// cell depths (m), repeats with the closed faces while wetting and drying changes something,
// and completes the step: drying loss, face depths, wet flags and the groundwater store.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "hydro/dry_cell_outflow.hpp"
#include "hydro/hydro.hpp"
#include "hydro/one_layer.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Passes of the iterative face test (WETDRY = 99) after which a step keeps what it has: faces
// that keep switching would otherwise never let the step end.
constexpr int kMaxFaceTestPasses = 100;

// Work arrays kept from one call to the next; made and zeroed on the first call of a run.
struct Work {
  bool ready = false;
  FArray<i32, 1> ICHANWET{"ICHANWET"};      // 1 where a link conducts in this pass
  FArray<i32, 1> IFORCEDRY{"IFORCEDRY"};    // 1 for a cell emptied by the drying-loss rule
  FArray<f32, 1> QCHANOLDB{"QCHANOLDB"};    // CHANFLOWB at the start of the step [m3/s]
  FArray<f32, 1> QCHANOLDA{"QCHANOLDA"};    // CHANFLOWA at the start of the step [m3/s]
  FArray<f32, 1> QSUMLIM{"QSUMLIM"};        // cell source after the withdrawal limit [m3/s]
  FArray<f32, 1> FACEUSTART{"FACEUSTART"};  // FACEU when the step began
  FArray<f32, 1> FACEVSTART{"FACEVSTART"};  // FACEV when the step began
  FArray<f32, 1> CCMINBLK{"CCMINBLK"};      // smallest unscaled diagonal of each block
  FArray<i32, 1> CCMINCELL{"CCMINCELL"};    // the cell that holds it
  FArray<f32, 1> DRYCHGBLK{"DRYCHGBLK"};    // 1.0 where the face test changed something
  FArray<i32, 1> DRYBEFORE{"DRYBEFORE"};    // CELLDRYI before a pass of the face test
};

state::RunWork<Work> kept{"CALPUV2C"};

Work& work() {
  Work& w = *kept;
  return w;
}

void first_call(Work& w) {
  const i32 nch = std::max(NCHANDIM, 0);
  const i32 lcd = std::max(LCDIM, 0);
  const i32 nd = std::max(NDOMAIN, 0);
  w.ICHANWET.allocate(nch);
  w.IFORCEDRY.allocate(lcd);
  w.QCHANOLDB.allocate(nch);
  w.QCHANOLDA.allocate(nch);
  w.QSUMLIM.allocate(lcd);
  w.FACEUSTART.allocate(lcd);
  w.FACEVSTART.allocate(lcd);
  w.CCMINBLK.allocate(nd);
  w.CCMINCELL.allocate(nd);
  w.DRYCHGBLK.allocate(nd);
  w.DRYBEFORE.allocate(lcd);
  CELLDRYI.fill(0);
  PSURFBC.fill(1.0f);
  // Settings the step divides by: a bad value must stop the run, not spread infinities.
  if (GWEXCHOPT > 0 && !(PUVPAR6 > 0.0f))
    fatal_stop(
        "GWATER.INP VALUE 2: THE STORAGE FRACTION PUVPAR6 = " + std::to_string(PUVPAR6) +
        " MUST BE ABOVE 0 WITH GROUNDWATER EXCHANGE GWEXCHOPT = " + std::to_string(GWEXCHOPT));
  w.ready = true;
}

// Face switches and weights of the iterative face test are written by a cell for its own faces
// and for the east and north faces it shares with neighbours, possibly in another block: every
// access there is atomic (relaxed; a plain move on common hardware).
inline f32 face_load(f32& x) { return std::atomic_ref<f32>(x).load(std::memory_order_relaxed); }
inline void face_store(f32& x, f32 v) {
  std::atomic_ref<f32>(x).store(v, std::memory_order_relaxed);
}

// Saturation vapour pressure at temperature t [degrees C], in the unit of the vapour pressure of
// the atmospheric forcing [hPa].
inline f32 saturation_vapour(f32 t) {
  return std::pow(10.0f, (0.7859f + 0.03477f * t) / (1.0f + 0.00412f * t));
}

// Evaporation rate from the wind and the surface water temperature [m/s].
inline f32 wind_evaporation(i32 l) {
  const f32 es = saturation_vapour(TEM(l, KC));
  return WINDSHELT(l) * 0.0007464f * WINDSPD(l) * (es - WINDDIR(l)) / RAINCELL(l);
}

// Everything of the step that does not depend on the new potential: resets, baroclinic face
// forces, explicit face flows with their friction factors, face reopening, source limits, the
// copy into the old level and the old-level right-hand side.
void explicit_face_terms(const f32& half) {
  Work& w = work();
  const bool baroclinic = BUOYSCALE > 1e-6f;
  const bool implicit = TIMELOOPOPT == 2;
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    const i32 l0 = b.first, l1 = b.last;
    for (i32 l = l0; l <= l1; ++l) {
      OBCELEVA(l) = 1.0f;
      OBCELEVB(l) = 1.0f;
      CELLDRYI(l) = 0;
      w.IFORCEDRY(l) = 0;
      w.FACEUSTART(l) = FACEU(l);
      w.FACEVSTART(l) = FACEV(l);
    }
    if (baroclinic && !implicit) {
      // The column buoyancy adds g x B to the gravity of the surface slope. Taken with the old
      // slope alone, that share is an explicit gravity term which grows every short wave whose
      // gravity Courant number is near 1 or above, so it goes with the surface gradient into the
      // conductance of the face (both halves), and the baroclinic force keeps the bed-slope and
      // internal-gradient shares: (B2 + B2w) dH = (B2 + B2w) d(eta) - (B2 + B2w) dBELV.
      const f32 gb = GBUOY / GRAV;
      for (i32 l = l0; l <= l1; ++l) {
        BUOYFACU(l) = 1.0f + gb * 0.5f * (BUOYINT2(l) + BUOYINT2(l - 1));
        BAROCXEXT(l) = -WETDRYB(l) * HU(l) * GBUOY *
                       (2.0f * HU(l) * (BUOYINT1(l) - BUOYINT1(l - 1)) +
                        (BUOYAVG(l) + BUOYAVG(l - 1) - BUOYINT2(l) - BUOYINT2(l - 1)) *
                            (BELV(l) - BELV(l - 1)));
      }
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ls = LJMINUS(l);
        BUOYFACV(l) = 1.0f + gb * 0.5f * (BUOYINT2(l) + BUOYINT2(ls));
        BAROCYEXT(l) =
            -WETDRYA(l) * HV(l) * GBUOY *
            (2.0f * HV(l) * (BUOYINT1(l) - BUOYINT1(ls)) +
             (BUOYAVG(l) + BUOYAVG(ls) - BUOYINT2(l) - BUOYINT2(ls)) * (BELV(l) - BELV(ls)));
      }
    } else if (baroclinic) {
      // The semi-implicit momentum step forms its own baroclinic forces layer by layer.
      for (i32 l = l0; l <= l1; ++l) {
        BAROCXEXT(l) = -WETDRYB(l) * HU(l) * GBUOY *
                       ((BUOYINT2(l) + BUOYINT2(l - 1)) * (HP(l) - HP(l - 1)) +
                        2.0f * HU(l) * (BUOYINT1(l) - BUOYINT1(l - 1)) +
                        (BUOYAVG(l) + BUOYAVG(l - 1)) * (BELV(l) - BELV(l - 1)));
      }
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ls = LJMINUS(l);
        BAROCYEXT(l) = -WETDRYA(l) * HV(l) * GBUOY *
                       ((BUOYINT2(l) + BUOYINT2(ls)) * (HP(l) - HP(ls)) +
                        2.0f * HV(l) * (BUOYINT1(l) - BUOYINT1(ls)) +
                        (BUOYAVG(l) + BUOYAVG(ls)) * (BELV(l) - BELV(ls)));
      }
    }
    // Old flow, the old half of the surface gradient, stresses, Coriolis-curvature, baroclinic
    // force and the ramped explicit momentum sum; the ramp scales only the last. The
    // semi-implicit momentum step has put all of these into its depth-integrated predictor
    // (m3/s) already, which then is the explicit flow itself.
    if (implicit) {
      for (i32 l = l0; l <= l1; ++l) QXEXPL(l) = FACEU(l) * EXPTERMD(l);
      for (i32 l = l0; l <= l1; ++l) QYEXPL(l) = FACEV(l) * EXPTERMC(l);
    } else {
      for (i32 l = l0; l <= l1; ++l) {
        QXEXPL(l) = QXEXT(l) -
                    half * FACEU(l) * SOLVMASKB(l) * HU(l) * BUOYFACU(l) * (P(l) - P(l - 1)) +
                    FACEU(l) * DTSTEP * XLENVINV(l) *
                        ((WINDSTRY(l) - PUVPAR5 * HDMTACC3(l)) * AREAU(l) + EXPTERMF(l) +
                         BAROCXEXT(l) - RAMPFAC * EXPTERMD(l));
      }
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ls = LJMINUS(l);
        QYEXPL(l) = QYEXT(l) -
                    half * FACEV(l) * SOLVMASKA(l) * HV(l) * BUOYFACV(l) * (P(l) - P(ls)) +
                    FACEV(l) * DTSTEP * YLENVINV(l) *
                        ((WINDSTRX(l) - PUVPAR5 * HDMTACC1(l)) * AREAV(l) - EXPTERME(l) +
                         BAROCYEXT(l) - RAMPFAC * EXPTERMC(l));
      }
    }
    if (BSTRESSOPT >= 1) {
      // The near-bed ratio (bottom-layer over depth-mean velocity) is kept non-negative: a
      // negative ratio would let the factor exceed 1 or divide by zero.
      for (i32 l = l0; l <= l1; ++l) {
        f32 ru = 1.0f;
        if (UEXT(l) != 0.0f) ru = std::max(UVEL(l, 1) * HU(l) / UEXT(l), 0.0f);
        OBCELEVB(l) = 1.0f / (ru * PUVPAR4 * DTSTEP * VFLOWHD(l) * BOTROUGHY(l) *
                                  std::sqrt(EXTCOEFB(l) * EXTCOEFB(l) + UVEL(l, 1) * UVEL(l, 1)) +
                              1.0f + DTSTEP * EXPTERMB(l));
        f32 rv = 1.0f;
        if (VEXT(l) != 0.0f) rv = std::max(VVEL(l, 1) * HV(l) / VEXT(l), 0.0f);
        OBCELEVA(l) = 1.0f / (rv * PUVPAR4 * DTSTEP * UFLOWHD(l) * BOTROUGHX(l) *
                                  std::sqrt(EXTCOEFA(l) * EXTCOEFA(l) + VVEL(l, 1) * VVEL(l, 1)) +
                              1.0f + DTSTEP * EXPTERMA(l));
        QXEXPL(l) = QXEXPL(l) * OBCELEVB(l);
        QYEXPL(l) = QYEXPL(l) * OBCELEVA(l);
      }
    } else if (VEGOPTION >= 1) {
      for (i32 l = l0; l <= l1; ++l) {
        OBCELEVB(l) = 1.0f / (1.0f + DTSTEP * EXPTERMB(l));
        OBCELEVA(l) = 1.0f / (1.0f + DTSTEP * EXPTERMA(l));
        QXEXPL(l) = QXEXPL(l) * OBCELEVB(l);
        QYEXPL(l) = QYEXPL(l) * OBCELEVA(l);
      }
    }
    for (i32 l = l0; l <= l1; ++l) {
      FACEU(l) = FACESW2(l);
      FACEV(l) = FACESW3(l);
      WETDRYB(l) = SOLVCOEFB(l);
      WETDRYA(l) = SOLVCOEFA(l);
    }
    // Withdrawal limit: a cell's own sinks take at most the water above the dry depth within
    // one step; the part cut is given back to the layers by their thickness.
    if (GWEXCHOPT >= 0) {
      for (i32 l = l0; l <= l1; ++l) {
        const f32 q = QSUMCELL(l);
        const f32 d = H1P(l);
        const f32 a = CELLAREA(l);
        f32 limit;
        if (GWEXCHOPT == 0) {
          if (q > 0.0f)
            limit = q;
          else if (d > HDRYMIN)
            limit = std::max(q, -(d - HDRYMIN) * a * DTSTEPINV);
          else
            limit = 0.0f;
        } else {
          SOLVAUXA(l) = 0.0f;
          if (d <= HDRYMIN) {
            SEEPCLASS(l) = 0.0f;
            DIVEXCELL(l) = 0.0f;
            limit = std::max(q, 0.0f);
          } else {
            SEEPCLASS(l) = 0.0f;
            DIVEXCELL(l) = 0.0f;
            if (PUVPAR1 < 0.0f) EVAPCELL(l) = wind_evaporation(l);
            DIVEXCELL(l) = EVAPCELL(l) * a;
            const f32 dz = BELV(l) - PSURFAUX(l);
            if (dz > 0.0f)
              SEEPCLASS(l) = a * std::min((d - HDRYMIN) * DTSTEPINV - EVAPCELL(l),
                                          std::min(PUVPAR3, PUVPAR6 * dz * DTSTEPINV));
            if (q >= 0.0f)
              limit = q;
            else
              limit = std::max(
                  q,
                  -std::max((d - HDRYMIN) * a * DTSTEPINV - (SEEPCLASS(l) + DIVEXCELL(l)), 0.0f));
          }
        }
        w.QSUMLIM(l) = limit;
        for (i32 k = 1; k <= KC; ++k) QSUMLK(l, k) = QSUMLK(l, k) - LAYERFRAC(k) * (q - limit);
        QSUMCELL(l) = limit;
      }
    }
    for (i32 l = l0; l <= l1; ++l) {
      QXEXT1(l) = QXEXT(l);
      QYEXT1(l) = QYEXT(l);
      P1(l) = P(l);
      H1U(l) = HU(l);
      H1V(l) = HV(l);
      H1UAUX(l) = VFLOWHD(l);
      H1VAUX(l) = UFLOWHD(l);
      H1P(l) = HP(l);
      H2P(l) = HP(l);
      H1PREM(l) = H2PREM(l) = HPREM(l);
    }
    if (GWEXCHOPT > 0) {
      for (i32 l = l0; l <= l1; ++l) {
        PSURFAUX3(l) = PSURFAUX2(l);
        PSURFAUX2(l) = PSURFAUX(l);
      }
    }
    for (i32 l = l0; l <= l1; ++l) {
      const i32 ln = LJPLUS(l);
      FPOLD(l) = DTSTEPINV * CELLAREA(l) * P(l) -
                 (1.0f - EXTWEIGHT) * GRAV * (QXEXT(l + 1) - QXEXT(l) + QYEXT(ln) - QYEXT(l));
    }
  });
}

// Right-hand side and neighbour coefficients of every water cell from the face switches of
// this pass. Each face coefficient is formed once from the face's own quantities, so the
// system is symmetric to the bit.
void assemble(const f32& half) {
  const f32 c = -(EXTWEIGHT * half * GRAV);
  const bool ground = GWEXCHOPT >= 1;
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ln = LJPLUS(l);
      FP(l) = FPOLD(l) - EXTWEIGHT * GRAV *
                             (FACEU(l + 1) * QXEXPL(l + 1) - FACEU(l) * QXEXPL(l) +
                              FACEV(ln) * QYEXPL(ln) - FACEV(l) * QYEXPL(l) - 2.0f * QSUMCELL(l));
    }
    if (ground) {
      for (i32 l = b.first; l <= b.last; ++l)
        FP(l) = FP(l) - GRAV * CELLSWITCH(l) * (SEEPCLASS(l) + DIVEXCELL(l));
    }
    for (i32 l = b.first; l <= b.last; ++l)
      OBCPSUM2(l) = c * FACEV(l) * SOLVMASKA(l) * OBCELEVA(l) * HV(l) * BUOYFACV(l);
    for (i32 l = b.first; l <= b.last; ++l) {
      OBCPSUM4(l) =
          c * FACEU(l + 1) * SOLVMASKB(l + 1) * OBCELEVB(l + 1) * HU(l + 1) * BUOYFACU(l + 1);
      OBCPSUM1(l) = c * FACEU(l) * SOLVMASKB(l) * OBCELEVB(l) * HU(l) * BUOYFACU(l);
    }
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ln = LJPLUS(l);
      OBCPSUM3(l) = c * FACEV(ln) * SOLVMASKA(ln) * OBCELEVA(ln) * HV(ln) * BUOYFACV(ln);
    }
  });
}

void diagonal() {
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l)
      if (CELLSWITCH(l) > 0.0f)
        PSURFBC(l) =
            DTSTEPINV * CELLAREA(l) - OBCPSUM2(l) - OBCPSUM1(l) - OBCPSUM4(l) - OBCPSUM3(l);
  });
}

// Smallest diagonal per block (all cells, whatever their weight) with its cell, and the copy of
// the right-hand side for the solver. A NaN diagonal counts as the smallest, so it is caught.
void block_minima() {
  Work& w = work();
  for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
    w.CCMINBLK(nd) = 1.0e18f;
    w.CCMINCELL(nd) = 0;
  }
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    f32 m = w.CCMINBLK(b.nd);
    i32 at = w.CCMINCELL(b.nd);
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!(PSURFBC(l) >= m)) {
        m = PSURFBC(l);
        at = l;
      }
      FPTMP(l) = FP(l);
    }
    w.CCMINBLK(b.nd) = m;
    w.CCMINCELL(b.nd) = at;
  });
}

// Scale factor of the solver system: the reciprocal of the smallest diagonal (SOLVERTYPE 9), 1
// otherwise. A diagonal that is zero, negative or not finite cannot be scaled or
// preconditioned: the run stops naming its cell.
f32 scale_factor() {
  Work& w = work();
  f32 c = 1.0e18f;
  i32 at = 0;
  for (i32 nd = 1; nd <= NDOMAIN; ++nd) {
    if (!(w.CCMINBLK(nd) >= c)) {
      c = w.CCMINBLK(nd);
      at = w.CCMINCELL(nd);
    }
  }
  if (!(c > 0.0f) || !std::isfinite(c)) elevation_diagonal_stop("CALPUV2C", at, c);
  return SOLVERTYPE == 9 ? 1.0f / c : 1.0f;
}

// The solver system: the unscaled system times s, with CGWORK = 1 / CCC. With s = 1 (every
// SOLVERTYPE but 9) it is the unscaled system of this pass itself.
void solver_system(const f32& s) {
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      CCS(l) = s * OBCPSUM2(l);
      CCW(l) = s * OBCPSUM1(l);
      CCE(l) = s * OBCPSUM4(l);
      CCN(l) = s * OBCPSUM3(l);
      CCC(l) = s * PSURFBC(l);
      FPTMP(l) = s * FPTMP(l);
      CGWORK(l) = 1.0f / CCC(l);
    }
  });
}

// New face flows from the solved potential.
void new_face_flows(const f32& half) {
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      QXEXT(l) = FACEU(l) * (QXEXPL(l) - half * SOLVMASKB(l) * OBCELEVB(l) * HU(l) * BUOYFACU(l) *
                                             (P(l) - P(l - 1)));
      UEXT(l) = QXEXT(l) * FACEFACU(l);
    }
    for (i32 l = b.first; l <= b.last; ++l) {
      const i32 ls = LJMINUS(l);
      QYEXT(l) = FACEV(l) * (QYEXPL(l) - half * SOLVMASKA(l) * OBCELEVA(l) * HV(l) * BUOYFACV(l) *
                                             (P(l) - P(ls)));
      VEXT(l) = QYEXT(l) * FACEFACV(l);
    }
  });
}

// Partner cell of link i (type 1 or 2), 0 for any other type.
i32 link_partner(i32 i) {
  if (CHANTYPE(i) == 1) return CHANLCHAN(i);
  if (CHANTYPE(i) == 2) return CHANLHOST(i);
  return 0;
}

void new_link_flows(f32 theta, f32 theta1) {
  Work& w = work();
  for (i32 i = 1; i <= NCHANCON; ++i) {
    const f32 fr = CHANFRIC(i), co = CHANCOND(i);
    const i32 c = CHANLCHAN2(i);
    if (w.ICHANWET(i) < 1) {
      CHANFLOWA(i) = 0.0f;
      CHANPARA(i) = 0.0f;
      CHANFLOWB(i) = 0.0f;
      CHANPARB(i) = 0.0f;
    } else if (CHANTYPE(i) == 1) {
      const i32 p = CHANLCHAN(i);
      CHANFLOWB(i) = fr * w.QCHANOLDB(i) - theta * fr * co * (P(c) - P(p)) -
                     theta1 * fr * co * (P1(c) - P1(p));
      CHANPARB(i) = w.QCHANOLDB(i);
      CHANFLOWA(i) = 0.0f;
      CHANPARA(i) = w.QCHANOLDA(i);
    } else if (CHANTYPE(i) == 2) {
      const i32 p = CHANLHOST(i);
      CHANFLOWA(i) = fr * w.QCHANOLDA(i) - theta * fr * co * (P(c) - P(p)) -
                     theta1 * fr * co * (P1(c) - P1(p));
      CHANPARA(i) = w.QCHANOLDA(i);
      CHANFLOWB(i) = 0.0f;
      CHANPARB(i) = w.QCHANOLDB(i);
    }
  }
}

// New depths by continuity: the old depth plus the step times the source less the old and new
// net outflow, weighted as the surface gradient weights the two levels, over the cell area. With
// one layer this is the run's depth, set with its remainder from the flows the transport carries
// (hydro/one_layer.hpp); with more the internal step sets the depth from the layer flows and this
// one serves the surface and the wetting and drying alone.
void new_depths(const f32& half) {
  const bool ground = GWEXCHOPT > 0;
  const bool off_centred = EXTWEIGHT != 0.5f;
  if (KC == 1) {
    const f64 dt = DTSTEP;
    blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      for (i32 l = b.first; l <= b.last; ++l) {
        const i32 ln = LJPLUS(l);
        auto q = two_level_transport_flow;
        one_layer_depth(l, H1P(l), H1PREM(l), dt, q(QXEXT(l), QXEXT1(l)),
                        q(QXEXT(l + 1), QXEXT1(l + 1)), q(QYEXT(l), QYEXT1(l)),
                        q(QYEXT(ln), QYEXT1(ln)), one_layer_sources(l));
      }
    });
    return;
  }
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) HPREM(l) = 0.0;
    for (i32 l = b.first; l <= b.last && off_centred; ++l) {
      const i32 ln = LJPLUS(l);
      HP(l) =
          H1P(l) + DTSTEP * CELLAREAINV(l) *
                       (QSUMCELL(l) - EXTWEIGHT * (QXEXT(l + 1) - QXEXT(l) + QYEXT(ln) - QYEXT(l)) -
                        (1.0f - EXTWEIGHT) * (QXEXT1(l + 1) - QXEXT1(l) + QYEXT1(ln) - QYEXT1(l)));
    }
    for (i32 l = b.first; l <= b.last && !off_centred; ++l) {
      const i32 ln = LJPLUS(l);
      HP(l) =
          H1P(l) + half * CELLAREAINV(l) *
                       (2.0f * QSUMCELL(l) - (QXEXT(l + 1) + QXEXT1(l + 1) - QXEXT(l) - QXEXT1(l) +
                                              QYEXT(ln) + QYEXT1(ln) - QYEXT(l) - QYEXT1(l)));
    }
    if (ground) {
      for (i32 l = b.first; l <= b.last; ++l)
        HP(l) = HP(l) - DTSTEP * CELLAREAINV(l) * (SEEPCLASS(l) + DIVEXCELL(l));
    }
  });
}

void link_exchange(f32 theta, f32 theta1) {
  Work& w = work();
  for (i32 i = 1; i <= NCHANCON; ++i) {
    if (w.ICHANWET(i) < 1) continue;
    const i32 p = link_partner(i);
    if (p == 0) continue;
    const i32 c = CHANLCHAN2(i);
    const f32 now = CHANTYPE(i) == 1 ? CHANFLOWB(i) : CHANFLOWA(i);
    const f32 start = CHANTYPE(i) == 1 ? w.QCHANOLDB(i) : w.QCHANOLDA(i);
    const f32 v = (theta * now + theta1 * start) * DTSTEP;
    store_add_signed(HP(c), HPREM(c), static_cast<f64>(v) / static_cast<f64>(CELLAREA(c)));
    store_add_signed(HP(p), HPREM(p), -static_cast<f64>(v) / static_cast<f64>(CELLAREA(p)));
  }
}

void potential_from_depth() {
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) P(l) = surface_potential(l);
  });
}

// A cell closed dry gives through its faces at most the water it holds
// (hydro/dry_cell_outflow.hpp). The old level's flows and their layer flows (QXLAY until the
// internal step moves them on) act over old_share of the step. True when a flow was changed.
bool limit_closed_cell(i32 l, const f32& old_share) {
  const ReferenceFlows old{QXEXT1, QYEXT1, QXLAY, QYLAY, old_share, (1.0f - EXTWEIGHT) * GRAV};
  f32 sources = DTSTEP * QSUMCELL(l);
  if (GWEXCHOPT > 0) sources = sources - DTSTEP * (SEEPCLASS(l) + DIVEXCELL(l));
  return limit_closed_cell_outflows(l, H1P(l), sources, old);
}

// One-way dry-cell test: a cell at or below the dry depth gets its four faces closed, and a
// newly closed cell has its old outflows limited. True when a cell was newly flagged dry.
bool dry_cell_test(const f32& old_share) {
  bool changed = false;
  for (i32 l = 2; l <= LA; ++l) {
    if (!(HP(l) <= HDRYMIN)) continue;
    const i32 ln = LJPLUS(l);
    if (CELLDRYI(l) == 0) {
      CELLDRYI(l) = 1;
      changed = true;
      limit_closed_cell(l, old_share);
    }
    FACEV(l) = 0.0f;
    FACEV(ln) = 0.0f;
    FACEU(l) = 0.0f;
    FACEU(l + 1) = 0.0f;
    WETDRYA(l) = 0.0f;
    WETDRYA(ln) = 0.0f;
    WETDRYB(l) = 0.0f;
    WETDRYB(l + 1) = 0.0f;
  }
  return changed;
}

// Iterative face test: a drying cell closes its faces; a cell filling fast enough opens the
// faces through which water flows in from a neighbour deeper than the re-wetting depth.
void face_test() {
  Work& w = work();
  const f32 hw = 2.0f * HDRYMIN;
  blocks_parallel_light(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      if (!(HP(l) <= HDRYMIN)) continue;
      const i32 ln = LJPLUS(l), ls = LJMINUS(l);
      const f32 was[4] = {face_load(FACEU(l)), face_load(FACEU(l + 1)), face_load(FACEV(l)),
                          face_load(FACEV(ln))};
      const f32 r = (HP(l) - H1P(l)) * DTSTEPINV;
      if (r <= 0.0f) {
        face_store(FACEV(l), 0.0f);
        face_store(FACEV(ln), 0.0f);
        face_store(FACEU(l), 0.0f);
        face_store(FACEU(l + 1), 0.0f);
        face_store(WETDRYA(l), 0.0f);
        face_store(WETDRYA(ln), 0.0f);
        face_store(WETDRYB(l), 0.0f);
        face_store(WETDRYB(l + 1), 0.0f);
        if (CELLDRYI(l) == 0) {
          CELLDRYI(l) = 1;
          w.DRYCHGBLK(b.nd) = 1.0f;
        }
        continue;
      }
      const f32 t = 0.25f * (HDRYMIN - H1P(l)) * DTSTEPINV;
      if (r <= t) continue;
      face_store(FACEV(l), 0.0f);
      face_store(FACEV(ln), 0.0f);
      face_store(WETDRYA(l), 0.0f);
      face_store(WETDRYA(ln), 0.0f);
      // A reopened face gets back its own weight, half its width, as at the start of the step.
      const bool west = FACESW2(l) > 0.5f && QXEXT(l) > 0.0f && HP(l - 1) > hw;
      face_store(FACEU(l), west ? 1.0f : 0.0f);
      face_store(WETDRYB(l), west ? SOLVCOEFB(l) : 0.0f);
      const bool east = FACESW2(l + 1) > 0.5f && QXEXT(l + 1) < 0.0f && HP(l + 1) > hw;
      face_store(FACEU(l + 1), east ? 1.0f : 0.0f);
      face_store(WETDRYB(l + 1), east ? SOLVCOEFB(l + 1) : 0.0f);
      if (FACESW3(l) > 0.5f && QYEXT(l) > 0.0f && HP(ls) > hw) {
        face_store(FACEV(l), 1.0f);
        face_store(WETDRYA(l), SOLVCOEFA(l));
      }
      if (FACESW3(ln) > 0.5f && QYEXT(ln) < 0.0f && HP(ln) > hw) {
        face_store(FACEV(ln), 1.0f);
        face_store(WETDRYA(ln), SOLVCOEFA(ln));
      }
      const f32 now[4] = {face_load(FACEU(l)), face_load(FACEU(l + 1)), face_load(FACEV(l)),
                          face_load(FACEV(ln))};
      CELLDRYI(l) = (now[0] + now[1] + now[2] + now[3] < 0.5f) ? 1 : 0;
      for (int k = 0; k < 4; ++k)
        if (std::fabs(now[k] - was[k]) > 0.5f) w.DRYCHGBLK(b.nd) = 1.0f;
    }
  });
}

// The drying-loss record; written whole to the log and then to the console, so records of
// different threads never interleave.
void qdwaste_record(i32 l, f32 faces, f32 d0) {
  const std::string rec = fmt("(' QDWASTE ',2I6,6F14.6)", IL(l), JL(l), TIMEDAY, faces, d0, HP(l),
                              DRYLOSS(l), DRYLOSS(l) / CELLAREA(l));
  kovalog().text(rec);
  console_text(rec);
}

// Drying loss: a cell cut off for more than n steps while at least the dry depth deep is
// emptied to 0.9 x HDRYMIN, unless it lies no higher than any open neighbour and is still at
// least twice the dry depth deep.
void drying_loss(const CellBlock& b) {
  Work& w = work();
  const i32 n = -DRYLOSSOPT;
  for (i32 l = b.first; l <= b.last; ++l) {
    const i32 ln = LJPLUS(l), ls = LJMINUS(l);
    const f32 faces = FACEU(l) + FACEU(l + 1) + FACEV(l) + FACEV(ln);
    if (HP(l) < HDRYMIN) {
      w.IFORCEDRY(l) = 0;
      DRYLOSS(l) = 0.0f;
    } else {
      i32 c;
      if (faces > 0.5f) {
        c = 0;
        DRYFLAG2(l) = 0;
      } else {
        c = DRYFLAG2(l);
      }
      if (faces < 0.5f) {
        c = c + 1;
        DRYFLAG2(l) = c;
      }
      bool empty = false;
      if (c > n) {
        int lower = 0;
        if (FACESW2(l + 1) > 0.5f && BELV(l + 1) < BELV(l)) ++lower;
        if (FACESW2(l) > 0.5f && BELV(l - 1) < BELV(l)) ++lower;
        if (FACESW3(ln) > 0.5f && BELV(ln) < BELV(l)) ++lower;
        if (FACESW3(l) > 0.5f && BELV(ls) < BELV(l)) ++lower;
        empty = !(lower == 0 && HP(l) >= 2.0f * HDRYMIN);
      }
      if (empty) {
        const f32 d0 = HP(l);
        const f32 hd = 0.9f * HDRYMIN;
        w.IFORCEDRY(l) = 1;
        HP(l) = hd;
        HPREM(l) = 0.0;
        // The loss leaves the level the step starts from, which the depth of many layers is
        // formed from: the step then ends at hd there too, and the booked volume is the one the
        // cell loses.
        store_add_signed(H2P(l), H2PREM(l), -(static_cast<f64>(d0) - static_cast<f64>(hd)));
        DRYFLAG2(l) = 0;
        DRYLOSS(l) = DTSTEPINV * CELLAREA(l) * (d0 - hd);
        DRYLOSSVOL(l) = DRYLOSSVOL(l) + (d0 - hd) * CELLAREA(l);
        if (DRYLOSS(l) > 0.0f && IDEBUG) qdwaste_record(l, faces, d0);
      } else {
        w.IFORCEDRY(l) = 0;
        DRYLOSS(l) = 0.0f;
      }
    }
  }
}

// Groundwater store: the seepage raises the table (never above the bed), the evaporation
// demand the water surface does not meet is drawn from the store (never below HPINIT).
void groundwater_store(const CellBlock& b, f32 rfrac) {
  const i32 l0 = b.first, l1 = b.last;
  for (i32 l = l0; l <= l1; ++l) {
    QSUMLK(l, KC) = QSUMLK(l, KC) - DIVEXCELL(l);
    QSUMLK(l, 1) = QSUMLK(l, 1) - SEEPCLASS(l);
  }
  for (i32 l = l0; l <= l1; ++l)
    PSURFAUX(l) = PSURFAUX2(l) + rfrac * DTSTEP * CELLAREAINV(l) * SEEPCLASS(l);
  for (i32 l = l0; l <= l1; ++l) PSURFAUX(l) = std::min(PSURFAUX(l), BELV(l));
  for (i32 l = l0; l <= l1; ++l) {
    if (PUVPAR1 < 0.0f) EVAPCELL(l) = wind_evaporation(l);
    const f32 e = std::max(0.0f, EVAPCELL(l) - DIVEXCELL(l) * CELLAREAINV(l));
    const f32 a = std::max(0.0f, PUVPAR6 * DTSTEPINV * (PSURFAUX(l) - HPINIT(l)));
    SOLVAUXA(l) = std::min(e, a) * CELLAREA(l);
  }
  for (i32 l = l0; l <= l1; ++l)
    PSURFAUX(l) = PSURFAUX(l) - rfrac * DTSTEP * CELLAREAINV(l) * SOLVAUXA(l);
  for (i32 l = l0; l <= l1; ++l) PSURFAUX(l) = std::max(PSURFAUX(l), HPINIT(l));
}

// Completion of the step, once after the last pass. The drying loss runs in every block before
// the face depths of any block are formed, since those read the depths of neighbours.
void completion() {
  Work& w = work();
  const bool loss = WETDRY >= 1 && DRYLOSSOPT < 0;
  const bool wet = WETDRY > 0;
  const bool cutoff = wet && WETDRYNEG == 1;
  const bool ground = GWEXCHOPT > 0;
  const f32 rfrac = ground ? 1.0f / PUVPAR6 : 0.0f;
  parallel_region([&] {
    if (loss) blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) { drying_loss(b); });
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      const i32 l0 = b.first, l1 = b.last;
      for (i32 l = l0; l <= l1; ++l) P(l) = surface_potential(l);
      for (i32 l = l0; l <= l1; ++l) {
        H1P(l) = H2P(l);
        H1PREM(l) = H2PREM(l);
      }
      for (i32 l = l0; l <= l1; ++l) {
        const i32 ls = LJMINUS(l);
        HU(l) = face_depth(CELLAREA(l), HP(l), CELLAREA(l - 1), HP(l - 1), AREAUINV(l));
        HV(l) = face_depth(CELLAREA(l), HP(l), CELLAREA(ls), HP(ls), AREAVINV(l));
      }
      // A zero or negative depth gets the reciprocal of 1 micrometre, not a division by zero.
      for (i32 l = l0; l <= l1; ++l) {
        UFLOWHD(l) = 1.0f / std::max(HV(l), 1.0e-6f);
        HPAUX(l) = 1.0f / std::max(HP(l), 1.0e-6f);
        VFLOWHD(l) = 1.0f / std::max(HU(l), 1.0e-6f);
      }
      if (wet) {
        for (i32 l = l0; l <= l1; ++l) {
          CELLISTATE(l) = 0;
          CELLWET(l) = true;
        }
      }
      if (cutoff) {
        for (i32 l = l0; l <= l1; ++l) {
          const i32 ln = LJPLUS(l);
          const bool shut = w.FACEUSTART(l) < 0.5f && FACEU(l) < 0.5f &&
                            w.FACEUSTART(l + 1) < 0.5f && FACEU(l + 1) < 0.5f &&
                            w.FACEVSTART(l) < 0.5f && FACEV(l) < 0.5f && w.FACEVSTART(ln) < 0.5f &&
                            FACEV(ln) < 0.5f;
          if (shut) {
            CELLWET(l) = false;
            CELLISTATE(l) = H1P(l) == HP(l) ? 2 : 1;
          }
          if (w.IFORCEDRY(l) == 1) {
            CELLISTATE(l) = 0;
            CELLWET(l) = true;
          }
        }
      }
      if (ground) groundwater_store(b, rfrac);
    });
  });
}

}  // namespace

// Largest and smallest volume residual of the step against the old depth h0 and flows qx0,
// qy0, to the console. A side with no cell that beats the start value names the cell I = J = 0.
void write_continuity_extremes(const FArray<f32, 1>& h0, const FArray<f32, 1>& qx0,
                               const FArray<f32, 1>& qy0) {
  f64 big = 0.0, small = 1000000.0;
  i32 lbig = 0, lsmall = 0;
  for (i32 l = 2; l <= LA; ++l) {
    if (CELLSWITCH(l) == 0.0f) continue;
    const i32 ln = LJPLUS(l);
    const f32 r = CELLSWITCH(l) * ((HP(l) - h0(l)) * CELLAREA(l) * DTSTEPINV +
                                   0.5f * (QXEXT(l + 1) + qx0(l + 1) - QXEXT(l) - qx0(l) +
                                           QYEXT(ln) + qy0(ln) - QYEXT(l) - qy0(l)) -
                                   QSUMCELL(l) + SEEPCLASS(l) + DIVEXCELL(l));
    const f64 rd = r;
    if (rd > big) {
      big = rd;
      lbig = l;
    }
    if (rd < small) {
      small = rd;
      lsmall = l;
    }
  }
  const i32 ib = lbig > 0 ? IL(lbig) : 0, jb = lbig > 0 ? JL(lbig) : 0;
  const i32 is = lsmall > 0 ? IL(lsmall) : 0, js = lsmall > 0 ? JL(lsmall) : 0;
  console_text(fmt("('  DIVEXMX=',F13.5,5X,2I10)", static_cast<f32>(big), ib, jb));
  console_text(fmt("('  DIVEXMN=',F13.5,5X,2I10)", static_cast<f32>(small), is, js));
}

void CALPUV2C() {
  Work& w = work();
  if (!w.ready) first_call(w);
  // The per-block minima follow the block layout should it change between calls.
  if (w.CCMINBLK.extent(1) != std::max(NDOMAIN, 0)) {
    w.CCMINBLK.allocate(std::max(NDOMAIN, 0));
    w.CCMINCELL.allocate(std::max(NDOMAIN, 0));
    w.DRYCHGBLK.allocate(std::max(NDOMAIN, 0));
  }

  DTSTEP = DYNSTEP_FLAG != 0 ? DTDYN : DT;
  const f32 half = 0.5f * DTSTEP;
  DTSTEPINV = 1.0f / DTSTEP;
  NTIMELEVEL = 2;
  const f32 theta = PUVPAR2, theta1 = 1.0f - PUVPAR2;

  for (i32 i = 1; i <= NCHANCON; ++i) {
    w.QCHANOLDA(i) = CHANFLOWA(i);
    w.QCHANOLDB(i) = CHANFLOWB(i);
  }
  OBCELEVB(1) = 0.0f;
  OBCELEVB(LC) = 0.0f;
  OBCELEVA(1) = 0.0f;
  OBCELEVA(LC) = 0.0f;

  if (BUOYSCALE > 1e-6f) CALEBI();
  // The old level's share of the surface gradient and of the continuity, and the new level's:
  // half and half in the trapezoidal step.
  const f32 old_share = (1.0f - EXTWEIGHT) * DTSTEP, new_share = EXTWEIGHT * DTSTEP;
  explicit_face_terms(old_share);

  for (int pass = 1;; ++pass) {
    assemble(new_share);
    if (NOPENBC > 0) SETOPENBC(DTSTEP, half, DTSTEPINV, HU, HV);
    diagonal();
    if (NCHANCON > 0) {
      i32 nconduct = 0;
      SUBCHAN(w.QCHANOLDB, w.QCHANOLDA, w.ICHANWET, theta, theta1, DTSTEP, nconduct);
    }
    block_minima();
    const f32 s = scale_factor();
    if (NOPENBC > 0) SETOPENBC2();
    solver_system(s);
    if (SOLVERTYPE == 9)
      for (i32 i = 1; i <= NCHANCON; ++i) CCCHAN(i) = s * CCCHAN(i);
    if (NCHANCON > 0)
      CONGRADC();
    else
      CONGRAD();

    new_face_flows(new_share);
    new_link_flows(theta, theta1);
    new_depths(half);
    for (i32 i = 1; i <= NOPENBC; ++i) {
      const i32 l = LTRANMASK(i);
      HP(l) = GRAVINV * P(l) - BELV(l);
      HPREM(l) = 0.0;
    }
    link_exchange(theta, theta1);

    if (WETDRY < 1) break;
    potential_from_depth();
    // 1 to 98 the one-way dry-cell test, as on the three-level loop; 99 the iterative test.
    if (WETDRY >= 1 && WETDRY <= 98) {
      if (!dry_cell_test(old_share)) break;
    } else if (WETDRY == 99) {
      for (i32 nd = 1; nd <= NDOMAIN; ++nd) w.DRYCHGBLK(nd) = 0.0f;
      for (i32 l = 2; l <= LA; ++l) w.DRYBEFORE(l) = CELLDRYI(l);
      face_test();
      f32 sum = 0.0f;
      for (i32 nd = 1; nd <= NDOMAIN; ++nd) sum += w.DRYCHGBLK(nd);
      // A cell the test has just closed on all four faces has its old outflows limited, on one
      // thread in increasing L; a limit changes the system, which is then solved again.
      bool limited = false;
      for (i32 l = 2; l <= LA; ++l)
        if (CELLDRYI(l) == 1 && w.DRYBEFORE(l) == 0)
          limited = limit_closed_cell(l, old_share) || limited;
      if (static_cast<i32>(sum) <= 0 && !limited) break;
      if (pass >= kMaxFaceTestPasses) {
        log_warning("  CALPUV2C: WETTING AND DRYING (WETDRY = 99) STILL CHANGES FACES AFTER " +
                    std::to_string(kMaxFaceTestPasses) +
                    " PASSES AT STEP N = " + std::to_string(N) + "; THE LAST PASS IS KEPT");
        break;
      }
    } else {
      break;
    }
  }

  completion();
  if (NEGDEPOPT > 0) NEGDEP(w.QCHANOLDB, w.QCHANOLDA, 2);
  if (PUVOPT == 1) write_continuity_extremes(H1P, QXEXT1, QYEXT1);
  if (IDEBUG && WETDRY > 0) {
    f32 sum = 0.0f;
    for (i32 l = 2; l <= LA; ++l)
      if (CELLSWITCH(l) != 0.0f) sum += QSUMCELL(l) - SEEPCLASS(l) - DIVEXCELL(l);
    PUVFACA4 = PUVFACA4 + sum * DT;
    PUVFAC44 = PUVFAC44 + sum * DT;
  }
}

}  // namespace kova
