// One step of the two-layer sediment diagenesis model under every water-quality cell, over
// the kinetic step DTWQACT [day]: sediment temperature, deposition into the three reactivity
// classes, their decay and burial, benthic stress and its hysteresis, mixing velocities, the
// oxygen demand with the ammonium, nitrate and sulfide or methane balances, phosphate and
// silica, and the fluxes back to the water [g/m2/day]; a dry cell's bed exchanges no dissolved
// matter with the water and keeps it. Runs serially after the kinetics.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"

namespace kova {

namespace {

f32 days_now() {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / 86400.0);
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
}

// Temperature-table entry of the sediment temperature, clamped to the table; a temperature off
// the table is reported and the run goes on.
i32 table_entry(i32 l) {
  const f32 x = (GT(l) - SMTMIN) / SMTDEL;
  i32 it = static_cast<i32>(x >= 0.0f ? x + 0.5f : x - 0.5f) + 1;
  if (it < 1 || it > NWQTEMP) {
    TextOut o;
    o.open_or_stop(out_path("ERROR.LOG"), FileMode::Append);
    o.line("");
    o.write(Fmt("(A,F10.5,3I4,2F10.4)") << "ERROR: TIME, L, I, J, TEM(L,1), SMT(L) = " << days_now()
                                        << l << IL(l) << JL(l) << TEM(l, 1) << GT(l));
    console_text((ListOut() << "L, TEM(L,1), SMT(L) = " << l << TEM(l, 1) << GT(l)).str());
    it = it < 1 ? 1 : NWQTEMP;
  }
  return it;
}

void zbrent_log(i32 l, f32 sod, i32 ierr) {
  TextOut o;
  o.open_or_stop(out_path("ZBRENT.LOG"), FileMode::Append);
  o.write(Fmt("(I8,3I5,E12.3,A36)") << ITNWQ << l << IL(l) << JL(l) << sod
                                    << (ierr == 1 ? " ROOT MUST BE BRACKETED FOR ZBRENT  "
                                                  : " ZBRENT EXCEEDING MAXIMUM ITERATIONS"));
}

// What classes 1 and 2 of a particulate pool give layer 2 by their decay, as the classes hold
// them with their remainders [g/m2/day]; class 3 decays into none.
f64 class_decay(const FArray<f32, 2>& rate, const FArray<f32, 2>& g, const FArray<f64, 2>& rem,
                i32 l, i32 z, i32 it) {
  return (f64(rate(it, 1)) * store_total(g(l, 1), rem(l, 1)) +
          f64(rate(it, 2)) * store_total(g(l, 2), rem(l, 2))) *
         f64(SMHSD(z));
}

// The burial factor 1 + (dt/H) x burial velocity of zone z over the kinetic step dt [-], in
// double precision: a step buries some 3e-6 of a 10 cm layer in an hour, and a
// single-precision factor near 1 (SMBURF, spacing 1.2e-7) would bury up to 2 % too much or too
// little, more at shorter steps.
f64 burial_factor(i32 z, f32 dt) { return 1.0 + f64(dt) / f64(SMHSD(z)) * f64(SMWBUR(z)); }

// Layer 2 of the bed holds a dissolved pool (with its remainder) and takes over the step the
// net flux into it, change [g/m2/day]; burial carries it out of the layer at its end value, as
// the layer's balance in the solve buries it. Layer 1 holds nothing: what it takes from layer 2
// it gives to the water or passes on within the step. A pool may be negative, as the solve may
// leave it from a negative concentration of the water.
void layer2_takes(f32& pool, f64& rem, i32 z, f32 dt, f64 change) {
  const f64 total = store_total(pool, rem) + change * (f64(dt) / f64(SMHSD(z)));
  store_set_signed(pool, rem, total / burial_factor(z, dt));
}

// Stage 10 for one cell: the coefficient set, the root and the stored results.
void oxygen_demand(i32 l, f32 dt, i32& fails) {
  const i32 z = ISMZMAP(l), it = ITSED(l);
  SedCell c;
  c.closed = !CELLWET(l);
  c.o2 = DOSED(l);
  c.knit = SMVNIT(z) * TTHNH4(it) * c.o2 / ((KMNH4O2 + c.o2 + 1.0e-12f) * (KMNH4 + G1NH4(l)));
  c.a12nh4 = KL12(l) * FD2NH4 + W12(l) * FP2NH4;
  c.a21nh4 = KL12(l) * FD1NH4 + W12(l) * FP1NH4 + SMWBUR(z);
  c.a22nh4 = c.a12nh4 + SMBURV(z);
  c.nh40 = WQCONC(l, 1, 14);
  c.b2nh4 = SMHODT(z) * G2NH4(l) + DGFN(l);
  c.a21no3 = KL12(l) + SMWBUR(z);
  c.a12no3 = KL12(l);
  c.kdn1 = SMVDN1(z) * TTHNO3(it);
  c.kdn2 = SMVDN2(z) * TTHNO3(it);
  c.a22no3 = KL12(l) + SMBURV(z) + c.kdn2;
  c.no30 = WQCONC(l, 1, 15);
  c.b2no3 = SMHODT(z) * G2NO3(l);
  c.jc = STCH2S * DGFC(l);
  c.sal = SAL(l, 1);
  c.sulfide = c.sal > SMSALCR;
  if (c.sulfide) {
    c.kh2s = TKH2S(it) * c.o2;
    c.a12h2s = KL12(l) * FD2H2S + W12(l) * FP2H2S;
    c.a22h2s = c.a12h2s + SMBURV(z);
    c.a21h2s = KL12(l) * FD1H2S + W12(l) * FP1H2S + SMWBUR(z);
    c.b2h2s = SMHODT(z) * G2H2S(l);
    c.h2s0 = 0.0f;
  } else {
    c.ch4m = (HP(l) + 10.0f + SMHSD(z)) * TCH4SAT(it) * KL12(l);
    c.kch4 = TKCH4(it);
  }
  i32 ierr = 0;
  const f32 sod = ZBRENT(c, ierr);
  if (ierr != 0) {
    ++fails;
    if (IDEBUG) zbrent_log(l, sod, ierr);
  }
  const f32 s = c.s;
  SS(l) = s;
  G1NH4(l) = c.nh41;
  SMDIAG5(l) = c.no31;
  if (c.sulfide) {
    SMDIAG6(l) = c.h2s1;
    G2H2S(l) = c.h2s2;
  } else {
    // No sulfide forms in fresh water: the layer-1 sulfide is nil and the cell keeps its own
    // layer-2 store for a later rise of the salinity.
    SMDIAG6(l) = 0.0f;
  }
  // A dry cell's bed takes its oxygen from the air and gives the water nothing.
  BENFLUX4(l) = c.closed ? 0.0f : -sod * SMSODF(z);
  SMDIAG2(l) = -c.csod;
  SMDIAG1(l) = -c.nsod;
  JNIT(l) = c.jnit;
  JDEN(l) = c.jden;
  JAQH2S(l) = c.jaqh2s + c.jch4aq;
  JGCH4(l) = c.jch4g;
  if (c.closed) {
    BENFLUX1(l) = BENFLUX2(l) = BENFLUX3(l) = 0.0f;
  } else {
    BENFLUX2(l) = s * (FD1NH4 * c.nh41 - c.nh40);
    BENFLUX3(l) = s * (c.no31 - c.no30);
    BENFLUX1(l) = c.jaqh2s + c.jch4aq - s * WQCONC(l, 1, 18);
  }
  // Layer 2 keeps the balance of the fluxes the solve gave: the classes' decay into ammonium,
  // nitrification from ammonium into nitrate, denitrification out of nitrate, and what layer 1
  // gave the water (nothing where the cell is dry, whose bed goes on decaying and nitrifying).
  // Its solved values alone would keep the last places of neither.
  layer2_takes(G2NH4(l), G2NH4REM(l), z, dt, f64(DGFN(l)) - f64(BENFLUX2(l)) - f64(c.jnit));
  layer2_takes(G2NO3(l), G2NO3REM(l), z, dt, f64(c.jnit) - f64(BENFLUX3(l)) - f64(c.jden));
}

// The oxygen of the bottom water as it is, negative round-off counted as none [g O2/m3]. The
// floor of DOSED (3.0) belongs to the benthic stress and the mixing it drives; the hysteresis
// and the anoxic partitions of phosphate and silica must see oxygen below their thresholds.
f32 bottom_oxygen(i32 l) { return std::max(WQCONC(l, 1, 19), 0.0f); }

// Layer-1 partition factor: the full increment at or above the critical oxygen, a power law
// of the oxygen below it.
f32 layer1_dissolved(f32 p2, f32 dp1, f32 o2, f32 o2crit) {
  const f32 pi1 = o2 < o2crit ? p2 * std::pow(dp1, o2 / (o2crit + 1.0e-18f)) : p2 * dp1;
  return 1.0f / (pi1 * RM1 + 1.0f);
}

// The transfer of dissolved matter between layer 1 and the water: SS, none where the cell is
// dry.
f32 water_transfer(i32 l) { return CELLWET(l) ? SS(l) : 0.0f; }

void phosphate(i32 l, f32 dt) {
  const i32 z = ISMZMAP(l);
  const f32 s = water_transfer(l);
  const f32 fd1 = layer1_dissolved(P2PO4, DP1PO4(z), bottom_oxygen(l), SMO2PO4);
  const f32 a21 = KL12(l) * fd1 + (1.0f - fd1) * W12(l) + SMWBUR(z);
  const f32 a12 = KL12(l) * FD2PO4 + W12(l) * FP2PO4;
  const f32 a22 = a12 + SMBURV(z);
  const f32 a11 = s * fd1 + a21;
  const f32 b1 = s * WQCELLK2(l, 1);
  const f32 b2 = SMHODT(z) * G2PO4(l) + DGFP(l);
  f32 p1 = 0, p2 = 0;
  SOLVSMBE(p1, p2, a11, a22, a21, a12, b1, b2);
  D1PO4(l) = fd1 * p1;
  BENFLUX5(l) = (fd1 * p1 - WQCELLK2(l, 1)) * s;
  SMDIAG4(l) = p1;
  // Layer 2 keeps the balance of the classes' decay and what layer 1 gave the water.
  layer2_takes(G2PO4(l), G2PO4REM(l), z, dt, f64(DGFP(l)) - f64(BENFLUX5(l)));
}

void silica(i32 l, f32 dt) {
  const i32 z = ISMZMAP(l), it = ITSED(l);
  const f32 s = water_transfer(l);
  const f64 h = SMHSD(z), tkpsi = TKPSI(it), kmpsi = KMPSI;
  const f64 settled =
      (f64(SICRATIO) * f64(WQDEPFLX9(l)) + f64(WQDEPFLX1(l)) + f64(JSIDET)) * (f64(dt) / h);
  DFSIDT(l) = f32(settled);
  // The particulate silica the step leaves sets the dissolution velocity. Where KMPSI is large
  // a step dissolves some 1e-8 of it, below the spacing of its single-precision value: held
  // with its remainder, it loses what layer 2 gains.
  const f64 p = store_total(GPSI(l), GPSIREM(l));
  const f64 burf = burial_factor(z, dt);
  const f64 left = (p + settled) / (f64(dt) * tkpsi * (f64(SISAT) - f64(FD2SI) * f64(G2SI(l))) /
                                        (p + kmpsi + 1.0e-18) +
                                    burf + 1.0e-18);
  const f32 fd1 = layer1_dissolved(P2SI, DP1SI, bottom_oxygen(l), SMO2SI);
  const f32 kd = f32(tkpsi * left * h / (left + kmpsi + 1.0e-18));
  const f32 a21 = KL12(l) * fd1 + (1.0f - fd1) * W12(l) + SMWBUR(z);
  const f32 a12 = KL12(l) * FD2SI + W12(l) * FP2SI;
  const f32 a22 = a12 + SMBURV(z) + kd * FD2SI;
  const f32 a11 = s * fd1 + a21;
  const f32 b1 = s * WQCELLK1(l, 1);
  const f32 b2 = SMHODT(z) * G2SI(l) + SISAT * kd;
  f32 s1 = 0, s2 = 0;
  SOLVSMBE(s1, s2, a11, a22, a21, a12, b1, b2);
  D1SI(l) = fd1 * s1;
  BENFLUX6(l) = (fd1 * s1 - WQCELLK1(l, 1)) * s;
  SMDIAG3(l) = s1;
  // The dissolution layer 2 takes in its balance, which the particulate silica gives.
  const f64 dissolved = f64(kd) * (f64(SISAT) - f64(FD2SI) * f64(s2));
  store_set(GPSI(l), GPSIREM(l), (p + settled - dissolved * (f64(dt) / h)) / burf);
  layer2_takes(G2SI(l), G2SIREM(l), z, dt, dissolved - f64(BENFLUX6(l)));
}

}  // namespace

void sm_drop_remainders(i32 l) {
  for (i32 m = 1; m <= WQC2V8; ++m) GPONREM(l, m) = GPOPREM(l, m) = 0.0;
  GPSIREM(l) = G2NH4REM(l) = G2NO3REM(l) = G2PO4REM(l) = G2SIREM(l) = 0.0;
}

f32 sm_time(f32 unit) {
  if (DYNSTEP_FLAG != 0) return static_cast<f32>(TIME_SECONDS / static_cast<f64>(unit));
  return (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / unit;
}

void SMMBE() {
  const f32 dt = DTWQACT;
  // The zone coefficients follow the kinetic step: the first step of the driver, a dynamic
  // time step or a kinetic step that is no multiple of DT changes its length.
  if (DYNSTEP_FLAG != 0 || dt != SMDTWQ) sm_step_coefficients(dt);

  for (i32 l = 2; l <= LA; ++l) {
    const i32 z = ISMZMAP(l);
    GT(l) = (SMTDIFN(z) * TEM(l, 1) + GT(l)) * SMTDIFI(z);
    ITSED(l) = table_entry(l);
  }

  for (i32 m = 1; m <= WQC2V8; ++m)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 z = ISMZMAP(l);
      SMGFLUX2(l, m) = SMFNBC(m) * ANCC * WQDEPFLX10(l) + SMFNBD(m) * ANCD * WQDEPFLX9(l) +
                       SMFNBG(m) * ANCG * WQDEPFLX8(l) + SMFNR(z, m) * WQDEPFLX3(l);
      SMGFLUX1(l, m) =
          (SMFPBC(m) * WQDEPFLX10(l) + SMFPBD(m) * WQDEPFLX9(l) + SMFPBG(m) * WQDEPFLX8(l)) *
              WQCELL5(l) +
          SMFPR(z, m) * WQDEPFLX2(l);
      SMGFLUX3(l, m) = SMFCBC(m) * WQDEPFLX10(l) + SMFCBD(m) * WQDEPFLX9(l) +
                       SMFCBG(m) * WQDEPFLX8(l) + SMFCR(z, m) * WQDEPFLX4(l);
    }
  for (i32 l = 2; l <= LA; ++l) {
    SMGFLUX1(l, 1) += WQDEPFLX5(l);
    SMGFLUX2(l, 1) += WQDEPFLX6(l);
    SMGFLUX3(l, 1) += WQDEPFLX7(l);
  }
  for (i32 i = 1; i <= NOPENBC; ++i) {
    const i32 l = LTRANMASK(i);
    SMGFLUX1(l, 1) = SMGFLUX2(l, 1) = SMGFLUX3(l, 1) = 0.0f;
  }

  // The nitrogen and phosphorus classes keep their remainders: a class of slow decay loses
  // less in a step than the spacing of its single-precision value.
  for (i32 m = 1; m <= WQC2V8; ++m)
    for (i32 l = 2; l <= LA; ++l) {
      const i32 z = ISMZMAP(l), it = ITSED(l);
      const f64 toh = f64(dt) / f64(SMHSD(z));
      const f64 burf = burial_factor(z, dt);
      store_set(GPON(l, m), GPONREM(l, m),
                (store_total(GPON(l, m), GPONREM(l, m)) + f64(SMGFLUX2(l, m)) * toh) /
                    (f64(TKPON(it, m)) * f64(dt) + burf + 1.0e-18));
      store_set(GPOP(l, m), GPOPREM(l, m),
                (store_total(GPOP(l, m), GPOPREM(l, m)) + f64(SMGFLUX1(l, m)) * toh) /
                    (f64(TKPOP(it, m)) * f64(dt) + burf + 1.0e-18));
      GPOC(l, m) = f32((f64(GPOC(l, m)) + f64(SMGFLUX3(l, m)) * toh) /
                       (f64(TKPOC(it, m)) * f64(dt) + burf + 1.0e-18));
    }

  const f32 bdecay = 1.0f / (KBST * dt + 1.0f);
  for (i32 l = 2; l <= LA; ++l) {
    GBSTPRV(l) = GBST(l);
    const f32 o = WQCONC(l, 1, 19);
    DOSED(l) = o > 3.0f ? o : 3.0f;
    if (DOSED(l) < KMO2DP)
      GBST(l) = (GBSTPRV(l) + dt * (1.0f - DOSED(l) * RKMO2DP)) * bdecay;
    else
      GBST(l) = GBST(l) * bdecay;
  }

  for (i32 l = 2; l <= LA; ++l) {
    const i32 z = ISMZMAP(l), it = ITSED(l);
    DGFN(l) = f32(class_decay(TKPON, GPON, GPONREM, l, z, it));
    DGFP(l) = f32(class_decay(TKPOP, GPOP, GPOPREM, l, z, it));
    DGFC(l) = (TKPOC(it, 1) * GPOC(l, 1) + TKPOC(it, 2) * GPOC(l, 2)) * SMHSD(z);
  }
  for (i32 i = 1; i <= NOPENBC; ++i) {
    const i32 l = LTRANMASK(i);
    DGFN(l) = DGFP(l) = DGFC(l) = GBSTPRV(l) = GBST(l) = 0.0f;
  }

  // Hysteresis of the benthic stress, in every cell whatever the block layout.
  if (ISMHYS == 1) {
    for (i32 l = 2; l <= LA; ++l) {
      if (!(WQBCMASK(l) > 0.5f)) continue;
      if (!SMHYSTF(l)) {
        if (bottom_oxygen(l) < SMO2BST) HYSTDAYS(l) += dt;
        if (HYSTDAYS(l) >= SMBSTDUR) {
          HYSTDAYS(l) = SMBSTLAG;
          SMHYSTF(l) = b32(true);
        }
      } else {
        if (bottom_oxygen(l) >= SMO2BST) HYSTDAYS(l) -= dt;
        if (HYSTDAYS(l) <= 0.0f) {
          HYSTDAYS(l) = 0.0f;
          SMHYSTF(l) = b32(false);
        }
        GBST(l) = GBSTPRV(l);
      }
    }
  }

  for (i32 l = 2; l <= LA; ++l) {
    const i32 z = ISMZMAP(l), it = ITSED(l);
    W12(l) = SMDPMX(z) * TTHDP(it) * GPOC(l, 1) * DOSED(l) * (1.0f - KBST * GBST(l)) /
                 (DOSED(l) + KMO2DP + 1.0e-18f) +
             SMKLMIN(z);
    KL12(l) = SMDDIS(z) * TTHDD(it) + W12(l) * RBIOIRR;
  }
  for (i32 i = 1; i <= NOPENBC; ++i) KL12(LTRANMASK(i)) = 0.0f;

  i32 fails = 0;
  for (i32 l = 2; l <= LA; ++l)
    if (WQBCMASK(l) > 0.5f) oxygen_demand(l, dt, fails);
  ZBRENTFAILS = fails;
  if (fails > 0)
    log_warning("DIAGENESIS AT ITNWQ = " + std::to_string(ITNWQ) +
                ": THE OXYGEN-DEMAND ROOT "
                "SEARCH FAILED IN " +
                std::to_string(fails) + " CELL(S)");
  for (i32 l = 2; l <= LA; ++l)
    if (WQBCMASK(l) > 0.5f) phosphate(l, dt);
  if (IWQSIL == 1)
    for (i32 l = 2; l <= LA; ++l)
      if (WQBCMASK(l) > 0.5f) silica(l, dt);
  SMFLUXDT = dt;

  // Interval sums of the binary series, on the steps inside the output window.
  if (sm_in_window()) {
    if (ISSDBIN > 0)
      for (i32 l = 2; l <= LA; ++l) {
        SMSUMT(l) += GT(l);
        SMSUMSAD(l) += BENFLUX6(l);
        SMSUMPO4(l) += BENFLUX5(l);
        SMSUMSOD(l) += BENFLUX4(l);
        SMSUMNO3(l) += BENFLUX3(l);
        SMSUMNH4(l) += BENFLUX2(l);
        SMSUMCOD(l) += BENFLUX1(l);
        SMSUMBST(l) += GBST(l);
      }
    SMSUMN += 1;
    SMSUMTIME += sm_time(TSERTIMEUNIT);
  }
}

}  // namespace kova
