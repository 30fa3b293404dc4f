// Fixture projects for the dimensioning tests: one base KOVA.INP with every card the
// pre-scan seeks (each with its description and heading line), changed card by card, plus
// side files; and a run of VARINIT in a child copy of this test binary, whose report lines
// give the dimension scalars, the shapes and the start-value check of every array.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "main/child_process.hpp"

namespace kova::testing {

// The data rows of each card of the base project, in file order.
inline std::vector<std::pair<std::string, std::string>> base_cards() {
  return {
      {"C1", "'FIXTURE PROJECT OF THE DIMENSIONING TESTS'"},
      {"C4", "0 0 0 0 0.0 0.0 0 0"},
      {"C5", "0 0 0 0 0 0 0 0 0 0 0 0"},
      {"C6",
       "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0"},
      {"C7", "2 720 0 1 0 0 0 0 1 1 0"},
      {"C9", "5 5 10 8 0 1 0 0 0 0 0 0.0 0.0"},
      {"C9A", "3 0 0 0.0 0.0 0"},
      {"C14", "0 0 0 0 0 0 0 0 0 0"},
      {"C16", "0 0 0 0 0 0 0 1.0"},
      {"C22", "0 0 0 0 0 0 0 0 0 0 0"},
      {"C23", "0 0 0 0 0 0 0 0"},
      {"C36", "0 0 0 0 0 0 0 2 0"},
      {"C36A", "0 0 0 0.0 0.0 0"},
      {"C40", "1 0 0.0 0.0 0.0 0.0 0.0 0.0"},
      {"C44", "1 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0"},
      {"C45A", "0 0 0 0 0.0 0.0 0.0 0.0"},
      {"C46", "0.0 0.0 0.0 0 0 0.0 0 0 0 0"},
      {"C46A", "0 0 0 0 0 0 0 0 0 0 0.0"},
      {"C66A", "0 0.5 0 0 0 0 0 0 0"},
      {"C67", "0 0 0 0 0 0 0 0 0 0 0"},
      {"C80", "0 0 0 0 0 0 0 0 0 0 0.0 0.0"},
      {"C82", "0 0 0 0 0"},
      {"C84", "0 0 0 0 0 0 1.0"},
      {"C85", "1 1"},
      {"C88", "0 0 0 0.0 0.0"},
  };
}

// A card value changed: card id -> its new rows; the rows "" drop the card.
using CardChanges = std::map<std::string, std::string>;

inline std::string kova_inp(const CardChanges& changes) {
  std::ostringstream s;
  s << "KOVA.INP OF A TEST PROJECT\n";
  for (const auto& [id, rows] : base_cards()) {
    auto it = changes.find(id);
    const std::string& data = it == changes.end() ? rows : it->second;
    if (data.empty()) continue;
    s << "-------------------------------------------------------------\n";
    s << id << " DESCRIPTION OF CARD " << id << "\n";
    s << "-------------------------------------------------------------\n";
    s << id << "  VALUE1  VALUE2  VALUE3 ...\n";
    s << data << "\n";
  }
  return s.str();
}

// Lines of text, as many as a side file's skipped header needs.
inline std::string header_lines(int n, const std::string& what = "HEADER LINE") {
  std::string s;
  for (int k = 1; k <= n; ++k) s += what + " " + std::to_string(k) + " OF THE FILE\n";
  return s;
}

// What the child run of VARINIT reports.
struct VarinitRun {
  RunResult run;
  std::map<std::string, long long> dims;
  std::map<std::string, std::string> shapes;  // "lb:ub,lb:ub", "NOT CREATED"
  std::vector<std::string> not_at_start;      // "NAME count"
  std::string log;                            // KOVALOG.OUT
  std::string echo;                           // KOVA.OUT
  long long dim(const std::string& name) const {
    auto it = dims.find(name);
    return it == dims.end() ? -999999 : it->second;
  }
  std::string shape(const std::string& name) const {
    auto it = shapes.find(name);
    return it == shapes.end() ? "?" : it->second;
  }
};

inline std::string self_exe_path() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// A project folder with KOVA.INP (the base with changes) and further files.
class Project {
 public:
  explicit Project(const CardChanges& changes = {}) : dir_(std::make_unique<TempDir>()) {
    file("KOVA.INP", kova_inp(changes));
  }
  Project& file(const std::string& name, const std::string& text) {
    write_file(*dir_ / name, text);
    return *this;
  }
  const TempDir& dir() const { return *dir_; }

  // Runs VARINIT in a child with the given thread count; mode "walk" adds the shapes and
  // the start-value check of every array of the registry.
  VarinitRun varinit(int threads = 1, const std::string& mode = "dims") const {
    RunOptions o;
    o.exe = self_exe_path();
    o.args = {"--gtest_filter=VarinitChild.*"};
    o.cwd = dir_->path();
    o.env = {{"KOVA_VARINIT_CHILD", mode}, {"KOVA_VARINIT_THREADS", std::to_string(threads)}};
    o.timeout = 120.0;
    VarinitRun v;
    v.run = run_program(o);
    for (const std::string& line : split_lines(v.run.out)) {
      std::istringstream ls(line);
      std::string tag, name, rest;
      ls >> tag >> name;
      std::getline(ls, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (tag == "DIM") v.dims[name] = std::stoll(rest);
      if (tag == "SHAPE") v.shapes[name] = rest;
      if (tag == "NOTSTART") v.not_at_start.push_back(name + " " + rest);
    }
    v.log = read_file(*dir_ / "#output/KOVALOG.OUT");
    v.echo = read_file(*dir_ / "#output/KOVA.OUT");
    return v;
  }

 private:
  std::unique_ptr<TempDir> dir_;
};

}  // namespace kova::testing
