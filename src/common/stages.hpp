// The seam between the time loops and the sub-models: the named stages of a step at which
// the two loops and the transport step hand work to the sub-models, the record a sub-model
// fills in, and the walks over the table of records. The table itself is filled by the
// program (src/main), above every folder, so the loops reach every sub-model without
// knowing one; a record's order in the table is its call order at every stage.
#pragma once

#include <cstdint>
#include <span>

#include "common/types.hpp"

namespace kova {

// Which time loop walks a stage.
enum class TimeLoop : i32 { TwoLevel = 2, ThreeLevel = 3 };

// The stages of a run, in the order a step meets them. Where the loops differ the stage says
// so here; a record that acts differently in the two loops tests StepCall::loop.
enum class Stage : i32 {
  LoopEntry,         // loop start-up, first: checks of the input only the loop will read
  StepStart,         // two-level: before the eddy viscosity; three-level: before the passes
  BeforeExplicit,    // after the eddy viscosity, before the explicit momentum terms
                     // (three-level: leapfrog passes only)
  VolumeSources,     // inside the volume-source update, on the jet schedule (step 1 and every
                     // JETB5(1)-th counted update), before the jets' layer flows are booked
  TransportStart,    // transport step: first, once the step length is set
  SedimentStep,      // transport step: after heat exchange and dye decay
  TransportBalance,  // transport step: after the sediment step
  TransportSkipped,  // in place of the transport step of a step that transports nothing
  AfterTransport,    // after the transport step, between the hand-over of the transport
                     // fields and its end (three-level: even leapfrog passes only); the
                     // hand-over is made when a record of this stage is on
  AfterBuoyancy,     // after the buoyancy of the step
  AfterBedStress,    // two-level only: after the bed stress of the step (and of the loop's
                     // start-up), before the turbulence boundary values
  PassEnd,           // after the turbulence closure (three-level: even leapfrog passes only)
  Outputs,           // the plots and files of the step, in their fixed order
  StepEnd,           // last of a step: after the restart write and the time log
  SolverFailed,      // the pressure solver did not converge: last snapshot before the stop
  AfterLoop,         // after the loop and its final restart write
  Count
};

constexpr std::uint32_t stage_bit(Stage s) { return std::uint32_t{1} << static_cast<i32>(s); }
static_assert(static_cast<i32>(Stage::Count) <= 32, "a stage set is 32 bits");

// What a stage's work learns from its caller.
struct StepCall {
  TimeLoop loop = TimeLoop::TwoLevel;
  i32 istl = 0;                   // time levels of the transport step (2 or 3), else 0
  bool written = false;           // Outputs: a time-series or dump record went out this step
  bool sediment_stepped = false;  // transport step: the sediment step ran in this call
};

// A sub-model: its switch, its start-up within the loop's start-up, its work at the stages of
// `stages`, its part of every restart write (after the model state's), its end of run (the
// last call of a run, after the loop's own final files), its per-run reset (called whether
// it is on or not) and its start-up inside the control-file reader (its own input files,
// read once the cells and their geometry are known, before the cell corrections). Every slot
// but the name may be null: no switch is always on, a missing function does nothing.
struct SubModel {
  const char* name = "";
  bool (*on)() = nullptr;
  void (*start_up)(const StepCall&) = nullptr;
  std::uint32_t stages = 0;
  void (*work)(Stage, StepCall&) = nullptr;
  void (*restart)() = nullptr;
  void (*end_of_run)(const StepCall&) = nullptr;
  void (*new_run)() = nullptr;
  void (*read_input)() = nullptr;
};

// The program's table of sub-models (src/main).
std::span<const SubModel> program_sub_models();
// The table the walks use: the program's, or the one a test put in its place.
std::span<const SubModel> sub_models();
// Puts a table in place of the program's; an empty one puts the program's back.
void use_sub_models(std::span<const SubModel> table);

// The walks, each in table order over the records that are on.
void run_stage(Stage s, StepCall& call);
bool stage_wanted(Stage s);  // some record that is on works at s
void start_up_sub_models(const StepCall& call);
void restart_sub_models();
void end_sub_models(const StepCall& call);
void new_run_sub_models();
void read_input_sub_models();

}  // namespace kova
