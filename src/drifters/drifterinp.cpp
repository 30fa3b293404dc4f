// Reads drifter.inp once at start-up: the tracking options (block 1), the drifter window and
// output interval (2), the counts (3), the settling velocity of each group [m/s] (4) and the
// start of every drifter (5), each block after its comment lines. Creates the drifter arrays
// and the work of the drifter step, so that no step allocates.
#include <algorithm>
#include <string>

#include "drifters/drifters.hpp"
#include "input/input.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

std::string n_of(i32 n, i32 count) { return std::to_string(n) + " OF " + std::to_string(count); }

void allocate_drifter_arrays(i32 n) {
  for (FArray<f64, 1>* a :
       {&DRX, &DRY, &DRZ, &DRDEP, &DRHP, &DRBELV, &DRT1, &DRT2, &DRX0, &DRY0, &DRZ0})
    a->allocate(n);
  for (FArray<i32, 1>* a : {&DRL, &DRK, &DRGRP, &DRNEW, &DRLWALK, &DRKWALK, &DRDRAWS, &DRNOTE})
    a->allocate(n);
  DRWSET.allocate(NDRGRP);
  DRMAPFLAG.allocate(LCDIM);
  DRZC.allocate(Dim(0, KC + 1));
}

// The two cells of every mapped connection: 1 for the second, then 2 for the first.
void mark_mapped_cells() {
  DRMAPFLAG.fill(0);
  for (i32 n = 1; n <= GRIDFLAG; ++n) {
    const i32 l2 = LIJ(MAPPG_I2(n), MAPJ2(n));
    if (l2 >= 1) DRMAPFLAG(l2) = 1;
    const i32 l1 = LIJ(MAPPG_I1(n), MAPJ1(n));
    if (l1 >= 1) DRMAPFLAG(l1) = 2;
  }
}

}  // namespace

void DRIFTERINP() {
  SideFile f("drifter.inp");
  f.set_error_text("DRIFTER.INP READING ERROR!");
  InputFile& in = f.in();

  READSTR(in);
  f.read_expecting("BLOCK 1: IDRVERT, IDRRAND, IDRCONSTK, DRHDIFF, DRVDIFF, DRDEPOPT", IDRVERT,
                   IDRRAND, IDRCONSTK, DRHDIFF, DRVDIFF, DRDEPOPT);
  // The random walk takes the square root of the diffusivity: a negative one would leave
  // every drifter where it is, in silence.
  const struct {
    f64 v;
    const char* name;
  } diffusivities[] = {{DRHDIFF, "HORIZONTAL DIFFUSIVITY DRHDIFF"},
                       {DRVDIFF, "VERTICAL DIFFUSIVITY DRVDIFF"}};
  for (const auto& d : diffusivities)
    if (!(d.v >= 0.0)) {
      std::string value = (ListOut() << d.v).str();
      value.pop_back();
      fatal_stop("DRIFTER.INP READING ERROR!\n" + in.detail() + "\n BLOCK 1: THE " + d.name + " =" +
                 value + " M2/S IS NEGATIVE");
    }
  READSTR(in);
  f.read_expecting("BLOCK 2: WINDOW START (DAYS), WINDOW END (DAYS), OUTPUT INTERVAL (MINUTES)",
                   DRIFTT1, DRIFTT2, DRDTOUT);
  DRDTOUT /= 1440.0;
  READSTR(in);
  i32 count = 0;
  f.read_expecting("BLOCK 3: NUMBER OF DRIFTERS, NUMBER OF GROUPS", count, NDRGRP);
  if (count < 0)
    fatal_stop("DRIFTER.INP READING ERROR!\n" + in.detail() +
               "\n BLOCK 3: NUMBER OF DRIFTERS = " + std::to_string(count) + " IS NEGATIVE");
  // Every drifter belongs to a group, so drifters need at least one.
  if (count > 0 && NDRGRP < 1)
    fatal_stop("DRIFTER.INP READING ERROR!\n" + in.detail() +
               "\n BLOCK 3: NUMBER OF GROUPS = " + std::to_string(NDRGRP) + " WITH " +
               std::to_string(count) + " DRIFTERS: AT LEAST 1 IS NEEDED");
  NDRGRP = std::max(NDRGRP, 0);
  // The two counts size the drifter tables, which are filled at once: a count beyond the
  // memory would push the machine into swap before the first drifter line is read.
  const i64 need =
      i64{count} * (11 * i64{sizeof(f64)} + 8 * i64{sizeof(i32)}) + i64{NDRGRP} * i64{sizeof(f64)};
  const i64 have = state::available_memory_bytes();
  if (need > have / 2)
    fatal_stop("DRIFTER.INP READING ERROR!\n" + in.detail() +
               "\n BLOCK 3: " + std::to_string(count) + " DRIFTERS IN " + std::to_string(NDRGRP) +
               " GROUPS NEED " + std::to_string(need) + " BYTES, MORE THAN HALF OF THE " +
               std::to_string(have) + " BYTES OF MEMORY AVAILABLE");
  DRIFTERV2 = count;
  allocate_drifter_arrays(count);

  READSTR(in);
  for (i32 n = 1; n <= NDRGRP; ++n) {
    i32 group = 0;
    f32 wset = 0;
    f.read_expecting("BLOCK 4, GROUP LINE " + n_of(n, NDRGRP) + ": GROUP, SETTLING VELOCITY", group,
                     wset);
    if (group < 1 || group > NDRGRP)
      fatal_stop("DRIFTER.INP READING ERROR!\n" + in.detail() + "\n BLOCK 4, GROUP LINE " +
                 n_of(n, NDRGRP) + ": GROUP " + std::to_string(group) + " IS NOT IN 1.." +
                 std::to_string(NDRGRP));
    DRWSET(group) = wset;
  }

  DRL.fill(0);
  DRK.fill(0);
  DRHP.fill(0.0);
  DRZ.fill(0.0);
  DRNEW.fill(1);
  DRFIRST = 1;
  mark_mapped_cells();

  READSTR(in);
  const bool depths = DRDEPOPT == 1.0;
  for (i32 ni = 1; ni <= DRIFTERV2; ++ni) {
    f64 x = 0, y = 0, z = 0, t1 = 0, t2 = 0;
    i32 group = 0;
    f.read_expecting("BLOCK 5, DRIFTER " + n_of(ni, DRIFTERV2) +
                         ": X, Y, ELEVATION OR DEPTH, RELEASE DAY, END DAY, GROUP",
                     x, y, z, t1, t2, group);
    // A group of 0 or less is the first group; one above the last names nothing.
    if (group > NDRGRP)
      fatal_stop("DRIFTER.INP READING ERROR!\n" + in.detail() + "\n BLOCK 5, DRIFTER " +
                 n_of(ni, DRIFTERV2) + ": GROUP " + std::to_string(group) + " IS ABOVE " +
                 std::to_string(NDRGRP) + " GROUPS");
    DRX(ni) = x;
    DRY(ni) = y;
    (depths ? DRDEP(ni) : DRZ(ni)) = z;
    DRT1(ni) = t1;
    DRT2(ni) = t2;
    DRGRP(ni) = std::max(group, 1);
  }
  f.close();
  if (IDRRAND > 0) DRSEED = 1;
}

}  // namespace kova
