// Test frame of the external-mode tests: a fresh project folder with #output and the run log,
// the death-test style that re-runs the test in a fresh process, and the log read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/common.hpp"
#include "hydro_fixture.hpp"

namespace kova::testing {

// The project folder is made by the test and handed to the death-test children (which re-run
// the test in a fresh process) through the environment, so that a child writes its files where
// the test reads them.
class HydroTest : public ::testing::Test {
 protected:
  static constexpr const char* kDirVar = "KOVA_HYDRO_TEST_DIR";
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    home_ = std::filesystem::current_path();
    if (const char* given = std::getenv(kDirVar)) {
      dir_ = given;
    } else {
      std::string tmpl = (std::filesystem::temp_directory_path() / "kova-hydro-XXXXXX").string();
      ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
      dir_ = tmpl;
      owner_ = true;
      ::setenv(kDirVar, dir_.c_str(), 1);
    }
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("#output");
    kovalog().create();
    kovalog().release();
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    if (owner_) {
      ::unsetenv(kDirVar);
      std::filesystem::remove_all(dir_);
    }
  }
  static std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::string log_text() { return read("#output/KOVALOG.OUT"); }

  std::filesystem::path home_, dir_;
  bool owner_ = false;
};

// Occurrences of text in s.
inline int occurrences(const std::string& s, const std::string& text) {
  int n = 0;
  for (std::size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
  return n;
}

// Runs the statement with the console sent to stderr, where the death-test matcher reads it.
#define KOVA_CONSOLE_TO_STDERR(statement) \
  do {                                    \
    ::dup2(2, 1);                         \
    statement;                            \
  } while (0)

}  // namespace kova::testing
