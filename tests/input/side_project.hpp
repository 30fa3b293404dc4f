// A shipped example copied into a fresh folder, its side files edited as a user edits them, and
// run with the program: the broken-input cases (a stop with its message, a non-zero exit,
// nothing written outside #output/) and the valid variants (the same output files as the
// unchanged project).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "main/child_process.hpp"

namespace kova::testing {

// One change of a project file: the text from (which must stand there exactly once) becomes to.
struct Edit {
  std::string file, from, to;
};

// A file written into the project, whole.
struct Extra {
  std::string file, text;
};

class SideProject {
 public:
  explicit SideProject(const std::string& example) { copy_example(dir_, example); }

  void edit(const Edit& e) { replace_once(dir_ / e.file, e.from, e.to); }
  void file(const Extra& x) { write_file(dir_ / x.file, x.text); }
  std::string text(const std::string& name) const { return read_file(dir_ / name); }

  RunResult run() const { return run_kova(dir_, 300.0); }
  // The files of the project folder outside #output, each with its size.
  std::map<std::string, std::uintmax_t> project_files() const {
    return testing::project_files(dir_.path());
  }
  // Every file of #output with its text; the figures of the timing lines of KOVALOG.OUT and
  // the clock of TIME.LOG taken out, as they change from run to run.
  std::map<std::string, std::string> outputs() const {
    std::map<std::string, std::string> files;
    const std::filesystem::path out = std::filesystem::path(dir_.path()) / "#output";
    const std::regex timing("^(T |WQ |CPU |ELAPSED).*$|DATE = .*$");
    for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
      if (!e.is_regular_file()) continue;
      const std::string name = std::filesystem::relative(e.path(), out).string();
      std::string text = read_file(e.path().string());
      if (name == "KOVALOG.OUT" || name == "TIME.LOG") {
        std::string kept;
        for (const std::string& line : split_lines(text))
          kept += std::regex_replace(line, timing, "") + "\n";
        text = kept;
      }
      files[name] = text;
    }
    return files;
  }
  std::string path() const { return dir_.path(); }
  std::string log() const { return read_file(dir_ / "#output/KOVALOG.OUT"); }

 private:
  TempDir dir_;
};

// The run stopped through the fatal stop with the message on the console and in the log.
inline void expect_stopped(const SideProject& p, const RunResult& r, const std::string& message) {
  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.out << r.err;
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out << r.err;
  EXPECT_NE(p.log().find(message), std::string::npos) << p.log();
}

struct RefusedCase {
  const char* what;
  const char* example;
  std::vector<Edit> edits;
  std::vector<Extra> extras;
  std::string message;
  std::string absent = {};  // a cause the message must not name
};

// Each case stops with its message, and the project folder outside #output is left as it was.
inline void run_refused(const std::vector<RefusedCase>& cases) {
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    SideProject p(c.example);
    for (const Edit& e : c.edits) p.edit(e);
    for (const Extra& x : c.extras) p.file(x);
    if (::testing::Test::HasFatalFailure()) return;
    const std::map<std::string, std::uintmax_t> before = p.project_files();
    const RunResult r = p.run();
    expect_stopped(p, r, c.message);
    if (!c.absent.empty()) {
      EXPECT_EQ(r.out.find(c.absent), std::string::npos) << r.out;
    }
    EXPECT_EQ(p.project_files(), before);
  }
}

// n comment lines, as side files open with.
inline std::string comment_lines(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += "C HEADER LINE " + std::to_string(k) + "\n";
  return s;
}

}  // namespace kova::testing
