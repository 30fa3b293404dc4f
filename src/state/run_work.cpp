// The list of kept work that new_run() resets.
#include "state/run_work.hpp"

#include <algorithm>

namespace kova::state {
namespace {

// Made on first use and never destroyed, so that pieces made or destroyed during the
// program's start and end find it in place.
std::vector<RunWorkEntry*>& list() {
  static std::vector<RunWorkEntry*>& l = *new std::vector<RunWorkEntry*>;
  return l;
}

}  // namespace

RunWorkEntry::RunWorkEntry(const char* name) : name_(name) { list().push_back(this); }

RunWorkEntry::~RunWorkEntry() {
  std::vector<RunWorkEntry*>& l = list();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

const std::vector<RunWorkEntry*>& run_work_list() { return list(); }

void reset_run_work() {
  for (RunWorkEntry* w : list()) w->reset();
}

int reset_run_work(std::string_view name) {
  int n = 0;
  for (RunWorkEntry* w : list())
    if (name == w->name()) {
      w->reset();
      ++n;
    }
  return n;
}

}  // namespace kova::state
