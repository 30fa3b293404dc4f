// Work that a routine keeps from one call to the next within a run: arrays sized on the first
// call, first-call flags, counters, files held open. Each piece is one RunWork object at file
// scope, listed by name where new_run() finds it, so that one reset returns every piece to its
// start (arrays released, flags down, files closed) and no routine keeps a static of its own.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace kova::state {

// One piece of kept work as new_run() sees it.
class RunWorkEntry {
 public:
  RunWorkEntry(const RunWorkEntry&) = delete;
  RunWorkEntry& operator=(const RunWorkEntry&) = delete;
  const char* name() const { return name_; }
  // Back to the state the piece has when the program starts.
  virtual void reset() = 0;

 protected:
  explicit RunWorkEntry(const char* name);
  virtual ~RunWorkEntry();

 private:
  const char* name_;
};

// Every piece of kept work that exists now, in the order the pieces were made.
const std::vector<RunWorkEntry*>& run_work_list();
// Returns every piece to its start.
void reset_run_work();
// Returns the pieces of one routine to their start, so that its next call is a first call
// again while the rest of the state stays (tests that change what a routine sized on its first
// call); the count of pieces reset.
int reset_run_work(std::string_view name);

// The work W of one routine (name as the routine is called), made as W{} and made so again by
// new_run(). Read it as *w or w->member; the reset destroys and remakes W in its place, so a
// reference taken from it stays good across a reset.
template <class W>
class RunWork final : public RunWorkEntry {
 public:
  explicit RunWork(const char* name) : RunWorkEntry(name) {}
  W& operator*() { return w_; }
  const W& operator*() const { return w_; }
  W* operator->() { return &w_; }
  const W* operator->() const { return &w_; }
  void reset() override {
    std::destroy_at(&w_);
    std::construct_at(&w_);
  }

 private:
  W w_{};
};

}  // namespace kova::state
