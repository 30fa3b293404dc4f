// The model state and its start: the global state (module GLOBAL), the per-thread work
// arrays (module KOVA_OMP), their one-pass allocation and the three zero starts, and the
// registry of every shared array with its shape, start value and allocation rule.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/farray.hpp"
#include "state/var_cards_control.hpp"
#include "state/var_cards_sediment.hpp"
#include "state/var_extsolver.hpp"
#include "state/aliases.hpp"
#include "state/var_global_mod.hpp"
#include "state/var_cards_output.hpp"
#include "state/var_side_forcing.hpp"
#include "state/var_kova_omp.hpp"
#include "state/var_side_fields.hpp"
#include "state/var_side_grid.hpp"
#include "state/var_startup_a.hpp"
#include "state/var_startup_b.hpp"
#include "state/var_forcing_update.hpp"
#include "state/var_loop2t.hpp"
#include "state/var_internal.hpp"
#include "state/var_momentum2t.hpp"
#include "state/var_transport.hpp"
#include "state/var_sediment_step.hpp"
#include "state/var_snapshots.hpp"
#include "state/var_heat.hpp"
#include "state/var_turb.hpp"
#include "state/var_tl3.hpp"
#include "state/var_sand_step.hpp"
#include "state/var_bed_update.hpp"
#include "state/var_wq.hpp"
#include "state/var_waves.hpp"
#include "state/var_wavebl.hpp"
#include "state/var_wqske2.hpp"
#include "state/var_sedzlj.hpp"
#include "state/var_toxics.hpp"
#include "state/var_wqdrv.hpp"
#include "state/var_diagenesis.hpp"
#include "state/var_balances.hpp"
#include "state/var_drifters.hpp"
#include "state/var_analyses.hpp"
#include "state/var_jetplume.hpp"
#include "state/var_wasp.hpp"
#include "state/var_intflow.hpp"
#include "state/var_icm.hpp"
#include "state/var_rca.hpp"
#include "state/run_work.hpp"

namespace kova {

// Creates every array of both modules whose rule is BY_VARALLOC or OPTION, after checking
// that every bound fits a 32-bit index and that the whole state fits in physical memory.
// Writes "ALLOCATING ARRAYS". Every new array is zero (text arrays blank).
void VARALLOC();
// Start values of the real arrays (0, HEATSHADE 1) and the fixed real tables.
void VARZEROREAL();
// Start values of the integer and logical arrays (0, ZLJLAYIDX 3) and fixed integer tables.
void VARZEROINT();
// Start values of the multi-class bed-model and device arrays and of their six scalars.
void VARZEROKEB();
// Returns the whole model to its start, as when the program begins: every scalar and fixed
// table at its declared value, every registry array released, the work the routines keep
// between calls reset (arrays released, first-call flags down, files closed), the run logs
// closed. Each test starts from here; the program needs it only to run again in one process.
void new_run();

namespace state {

enum class Family { kREAL, kINT, kKEB, kVARINIT, kOWNER };
enum class Alloc {
  kVarAlloc,
  kOption,
  kVarInit,
  kMain,
  kInput,
  kMomentum,
  kSediment,
  kToxics,
  kKinetics
};

// How an array is created: by whom, and for OPTION arrays the test of the full size.
struct Rule {
  Alloc by;
  bool (*full)();
};

// One array of the registry, its storage reached through the virtual operations.
class ArrayInfo {
 public:
  ArrayInfo(const char* name, const char* type, const char* meaning, int rank, int elem_bytes,
            Family family, Rule rule, bool per_thread)
      : name(name),
        type(type),
        meaning(meaning),
        rank(rank),
        elem_bytes(elem_bytes),
        family(family),
        rule(rule),
        per_thread(per_thread) {}
  virtual ~ArrayInfo() = default;

  const char* name;
  const char* type;     // element type as written in the registry (f32, i32, Text<20> ...)
  const char* meaning;  // one line, with units
  int rank;
  int elem_bytes;
  Family family;
  Rule rule;
  bool per_thread;  // module KOVA_OMP: last index is the thread slab

  // The dimensions the registry gives from the dimension scalars now (entries beyond rank
  // unused), and those the array is created with: upper bound 1 for an OPTION array whose
  // condition fails, lower bounds kept (1:1, or 0:1 for a dimension from 0).
  virtual std::array<Dim, 7> dims() const = 0;
  std::array<Dim, 7> create_dims() const;
  // Bytes of its elements when created now (cell-array padding not counted); saturates at i64 max.
  std::int64_t create_bytes() const;

  virtual bool allocated() const = 0;
  virtual void allocate() = 0;  // with create_dims()
  virtual void release() = 0;   // gives the memory back (benchmarks and tests only)
  virtual std::int64_t size() const = 0;
  virtual std::int64_t lbound(int d) const = 0;  // d from 1
  virtual std::int64_t ubound(int d) const = 0;
  // Gives a newly created array its start value. Arrays are zero (text blank) from their
  // creation, so only a start value other than zero is stored, in every element, by the
  // threads that later work on the memory (first touch by cell blocks or thread slabs).
  virtual void set_start() = 0;
  // Elements that differ from the start value (a check for tests).
  virtual std::int64_t count_not_at_start() const = 0;
};

// Every array of the registry, in registry order.
const std::vector<ArrayInfo*>& registry();
// The array of that name, or null.
ArrayInfo* find_array(std::string_view name);
// Creates the arrays of one allocation rule that do not exist yet (BY_VARINIT: the class
// index lists).
void create_by_rule(Alloc by);
// Bytes of all arrays that VARALLOC creates with the dimensions of this moment.
std::int64_t varalloc_bytes();
// Physical memory of the machine [bytes].
std::int64_t physical_memory_bytes();
// Memory the machine can give without swapping: the kernel's available estimate, at most the
// physical memory [bytes].
std::int64_t available_memory_bytes();

}  // namespace state
}  // namespace kova
