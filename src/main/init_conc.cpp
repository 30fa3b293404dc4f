// Starting concentrations of the transported groups (salinity [psu], temperature [deg C],
// dye, larvae, toxics, cohesive and non-cohesive sediment [g/m3]) from their initial-condition
// fields, by transport switch, group option and restart, and the memory of every
// concentration open-boundary cell: the concentration last seen leaving it and the step of
// that outflow. Runs once in start-up, after the restart reader and before the sediment bed.
#include "main/main.hpp"
#include "state/open_sides.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A field of one constituent: the current and previous level and its initial-condition
// field, with the class index of the three-index tables (1 for the two-index ones).
struct Field {
  f32& at(i32 l, i32 k) const { return f3 ? (*f3)(l, k, c) : (*f2)(l, k); }
  f32& prev(i32 l, i32 k) const { return p3 ? (*p3)(l, k, c) : (*p2)(l, k); }
  f32 init(i32 l, i32 k) const { return i3 ? (*i3)(l, k, c) : (*i2)(l, k); }
  FArray<f32, 2>* f2 = nullptr;
  FArray<f32, 2>* p2 = nullptr;
  FArray<f32, 2>* i2 = nullptr;
  FArray<f32, 3>* f3 = nullptr;
  FArray<f32, 3>* p3 = nullptr;
  FArray<f32, 3>* i3 = nullptr;
  i32 c = 1;
};

Field field2(FArray<f32, 2>& f, FArray<f32, 2>& p, FArray<f32, 2>& i) {
  Field x;
  x.f2 = &f;
  x.p2 = &p;
  x.i2 = &i;
  return x;
}

Field field3(FArray<f32, 3>& f, FArray<f32, 3>& p, FArray<f32, 3>& i, i32 c) {
  Field x;
  x.f3 = &f;
  x.p3 = &p;
  x.i3 = &i;
  x.c = c;
  return x;
}

// Both levels of the water column from the initial-condition field.
void copy_initial(const Field& f) {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      const f32 v = f.init(l, k);
      f.at(l, k) = v;
      f.prev(l, k) = v;
    }
}

// Boundary priming of constituent slot s: the memory takes the initial-field value, the
// step counter is cleared, and a cell without a series takes the layer blend of its bottom
// and surface constants in both levels.
void prime_boundary(i32 s, const Field& f) {
  for (const ConcSide& side : conc_sides())
    for (i32 k = 1; k <= KC; ++k)
      for (i32 m = 1; m <= side.count; ++m) {
        const i32 l = side.cell(m);
        side.out_step(m, k, s) = 0;
        side.last_out(m, k, s) = f.init(l, k);
        if (side.series(m, s) != 0) continue;
        const f32 v =
            TRNKBUF(k, 1) * side.constant(m, 1, s) + TRNKBUF(k, 2) * side.constant(m, 2, s);
        f.at(l, k) = v;
        f.prev(l, k) = v;
      }
}

// Constant memory of slot s: the value w at every boundary cell and layer, steps cleared.
void constant_memory(i32 s, f32 w) {
  for (const ConcSide& side : conc_sides())
    for (i32 k = 1; k <= KC; ++k)
      for (i32 m = 1; m <= side.count; ++m) {
        side.last_out(m, k, s) = w;
        side.out_step(m, k, s) = 0;
      }
}

// A group is free when nothing of it comes from a restart file: a cold start, or a
// restart (positive switch) whose file does not hold the group.
bool group_free(int g) { return RESTARTINMODE == 0 || (RESTARTINMODE > 0 && RSTOVERRIDE(g) == 0); }

// The settling values of the cohesive step follow the first cohesive class.
void cohesive_layer_values() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      SEDLKB(l, k) = 0.001f;
      SEDLKA(l, k) = 0.001f * SED(l, k, 1);
    }
}

void toxics() {
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const i32 opt = TOXC43V1(nt);
    if (opt == 1 || opt == 3) {
      const Field f = field3(TOX, TOX1, TOXINIT, nt);
      copy_initial(f);
      prime_boundary(4 + nt, f);
    }
  }
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const i32 opt = TOXC43V1(nt);
    if (opt == 0 || opt == 2) constant_memory(4 + nt, TOXPAR3(nt));
  }
  if (KB < 1 || LA < 2) return;
  for (i32 nt = 1; nt <= NTOX; ++nt) {
    const i32 opt = TOXC43V1(nt);
    if (opt != 2 && opt != 3) continue;
    for (i32 k = 1; k <= KB; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        TOXB(l, k, nt) = TOXBINIT(l, k, nt);
        TOXB1(l, k, nt) = TOXBINIT(l, k, nt);
      }
  }
}

// The three passes of one sediment kind: water column from its file with boundary
// priming, constant boundary memory, bed from its file. first_slot is the boundary slot of
// class 1, constant_at the position of class 1 in the table of constant values.
void sediment(i32 nclass, FArray<f32, 3>& f, FArray<f32, 3>& f1, FArray<f32, 3>& init,
              FArray<f32, 3>& bed, FArray<f32, 3>& bed1, FArray<f32, 3>& bedinit, i32 first_slot,
              i32 constant_at, bool cohesive) {
  if (BEDICOPT == 1 || BEDICOPT == 3) {
    for (i32 n = 1; n <= nclass; ++n) {
      const Field x = field3(f, f1, init, n);
      copy_initial(x);
      prime_boundary(first_slot + n - 1, x);
    }
    if (cohesive) cohesive_layer_values();  // also without cohesive classes
  }
  if ((BEDICOPT == 0 || BEDICOPT == 2) && nclass >= 1)
    for (i32 n = 1; n <= nclass; ++n)
      constant_memory(first_slot + n - 1, SEDCLASPB(constant_at + n - 1));
  if ((BEDICOPT == 2 || BEDICOPT == 3) && nclass >= 1)
    for (i32 n = 1; n <= nclass; ++n)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = 2; l <= LA; ++l) {
          bed(l, k, n) = bedinit(l, k, n);
          bed1(l, k, n) = bedinit(l, k, n);
        }
}

}  // namespace

void INIT_CONCENTRATIONS() {
  // Cohesive layer values on a restart.
  if (RESTARTINMODE > 0 && KC >= 1 && LA >= 2) cohesive_layer_values();

  // Salinity: option 1 or more initialises a free group, 2 or more a restarted one.
  if (ISTRAN(GRP_SAL) > 0 && IGRPOPT(GRP_SAL) >= (group_free(1) ? 1 : 2)) {
    const Field f = field2(SAL, SAL1, SALINIT);
    copy_initial(f);
    prime_boundary(1, f);
  }

  // Temperature: a free group always, a restarted one with option 10 or more. The option
  // then loses its re-initialisation mark, so that the heat exchange sees 1 to 4.
  const i32 temopt = IGRPOPT(GRP_TEM);
  if (ISTRAN(GRP_TEM) > 0 && (group_free(2) || temopt >= 10)) {
    const Field f = field2(TEM, TEM1, INITFIELDLK);
    copy_initial(f);
    prime_boundary(2, f);
  }
  if (RESTARTINMODE == 0 && ISTRAN(GRP_TEM) > 0 && temopt == 0)
    constant_memory(2, REFTEM);
  else if (temopt > 9)
    IGRPOPT(GRP_TEM) = temopt - 10;

  // Dye, as salinity.
  if (ISTRAN(GRP_DYE) > 0 && IGRPOPT(GRP_DYE) >= (group_free(3) ? 1 : 2)) {
    const Field f = field2(DYE, DYE1, INITLK);
    copy_initial(f);
    prime_boundary(3, f);
  }
  if (((RESTARTINMODE == 0 && ISTRAN(GRP_DYE) > 0) ||
       (RESTARTINMODE > 0 && RSTOVERRIDE(GRP_DYE) == 0)) &&
      IGRPOPT(GRP_DYE) == 0)
    constant_memory(3, 0.0f);

  // Shellfish larvae of a cold start from SFL.INP, which the reader takes with any option
  // above 0; option 11 starts them as a copy of the salinity instead (INIT_LARVAE_AND_DYE).
  if (RESTARTINMODE == 0 && ISTRAN(GRP_SFL) > 0 && IGRPOPT(GRP_SFL) >= 1 &&
      IGRPOPT(GRP_SFL) <= 10) {
    const Field f = field2(SFL, SFL1, SFLINIT);
    copy_initial(f);
    prime_boundary(4, f);
  }

  // Toxics and sediment only when free and switched on with exactly 1.
  if (group_free(5) && ISTRAN(GRP_TOX) == 1) toxics();
  if (group_free(6) && ISTRAN(GRP_SED) == 1)
    sediment(NSED, SED, SED1, SEDINIT, SEDB, SEDB1, SEDBINIT, 4 + NTOX + 1, 1, true);
  if (group_free(7) && ISTRAN(GRP_SND) == 1)
    sediment(NSND, SND, SND1, SNDINIT, SNDB, SNDB1, SNDBINIT, 4 + NTOX + NSED + 1, NSED + 1, false);
}

}  // namespace kova
