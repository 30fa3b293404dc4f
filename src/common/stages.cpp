// The walks over the table of sub-models: each calls, in table order, the slot of every
// record whose switch is on. The switches are asked at every walk, as a run may turn a
// part on or off between steps.
#include "common/stages.hpp"

namespace kova {
namespace {

std::span<const SubModel> g_table;  // a test's table; empty: the program's

bool is_on(const SubModel& m) { return m.on == nullptr || m.on(); }

}  // namespace

std::span<const SubModel> sub_models() { return g_table.empty() ? program_sub_models() : g_table; }

void use_sub_models(std::span<const SubModel> table) { g_table = table; }

void run_stage(Stage s, StepCall& call) {
  const std::uint32_t bit = stage_bit(s);
  for (const SubModel& m : sub_models())
    if ((m.stages & bit) != 0 && m.work != nullptr && is_on(m)) m.work(s, call);
}

bool stage_wanted(Stage s) {
  const std::uint32_t bit = stage_bit(s);
  for (const SubModel& m : sub_models())
    if ((m.stages & bit) != 0 && is_on(m)) return true;
  return false;
}

void start_up_sub_models(const StepCall& call) {
  for (const SubModel& m : sub_models())
    if (m.start_up != nullptr && is_on(m)) m.start_up(call);
}

void restart_sub_models() {
  for (const SubModel& m : sub_models())
    if (m.restart != nullptr && is_on(m)) m.restart();
}

void end_sub_models(const StepCall& call) {
  for (const SubModel& m : sub_models())
    if (m.end_of_run != nullptr && is_on(m)) m.end_of_run(call);
}

void new_run_sub_models() {
  for (const SubModel& m : sub_models())
    if (m.new_run != nullptr) m.new_run();
}

void read_input_sub_models() {
  for (const SubModel& m : sub_models())
    if (m.read_input != nullptr && is_on(m)) m.read_input();
}

}  // namespace kova
