// The linkage files of the WASP writers in the output folder: created afresh at the first call
// of the run, appended later, every open, write and close checked, and one run-log warning for
// a file that gets a field of asterisks (a value that is not finite).
#include <set>
#include <string>

#include "common/common.hpp"
#include "output/linkage/wasp.hpp"

namespace kova {
namespace {

// Files that have had their asterisk warning in this run.
std::set<std::string>& warned() {
  static std::set<std::string> names;
  return names;
}

// A file left by an earlier run is removed rather than truncated, so that a link in its place
// is never written through.
std::string open_path(std::string_view name, bool fresh) {
  const std::string path = out_path(name);
  if (fresh) remove_if_exists(path);
  return path;
}

}  // namespace

WaspText::WaspText(std::string_view name, bool fresh) : name_(name) {
  out_.open_or_stop(open_path(name, fresh), fresh ? FileMode::Create : FileMode::Append,
                    Columns::Exact);
}

void WaspText::write(const Fmt& f) {
  out_.write(f);
  if (f.str(Columns::Exact).find('*') != std::string::npos && warned().insert(name_).second)
    log_warning(name_ + ": A VALUE THAT IS NOT FINITE IS WRITTEN AS ASTERISKS");
}

void WaspText::close() { out_.close(); }

WaspRecords::WaspRecords(std::string_view name, bool fresh) : name_(name) {
  out_.open_or_stop(open_path(name, fresh), fresh ? FileMode::Create : FileMode::Append);
}

void WaspRecords::close() { out_.close(); }

void wasp_files_reset() { warned().clear(); }

}  // namespace kova
