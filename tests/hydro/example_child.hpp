// Test frame of the layered example projects: a copy of the example in a fresh folder, the main
// program run in a death-test child on a given thread count, the final state written to
// state.bin in the folder and the faults a check finds in that state on stderr (exit status 0
// when there are none). The folder reaches the child (which re-runs the test in a fresh process)
// through the environment.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "main/main.hpp"
#include "state/state.hpp"

namespace kova::testing {

class ExampleRun : public ::testing::Test {
 protected:
  static constexpr const char* kDirVar = "KOVA_EXAMPLE_TEST_DIR";
  using Check = std::string (*)();

  explicit ExampleRun(const char* example) : example_(example) {}
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* given = std::getenv(kDirVar)) {
      dir_ = given;
      return;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "kova-example-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    owner_ = true;
    ::setenv(kDirVar, dir_.c_str(), 1);
    std::filesystem::copy(std::filesystem::path(KOVA_SOURCE_DIR) / "examples" / example_, dir_);
  }
  void TearDown() override {
    if (!owner_) return;
    ::unsetenv(kDirVar);
    std::filesystem::remove_all(dir_);
  }

  // Runs the example on threads ("-NT1", "-NT4") and returns the final state (empty when the
  // child did not get that far); the child's faults fail the test.
  std::string run(const char* threads, Check check) {
    // Threads that wait at the many barriers of a small grid sleep rather than spin, so that a
    // loaded machine runs the child at a usable speed; the results do not depend on it.
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    std::filesystem::remove(dir_ / "state.bin");
    EXPECT_EXIT(child(dir_.string(), threads, check), ::testing::ExitedWithCode(0), "");
    std::ifstream in(dir_ / "state.bin", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Replaces the first occurrence of from in the copy's KOVA.INP. A child, which re-runs the
  // test up to its own run, finds the change made already.
  void change_control(const std::string& from, const std::string& to) {
    std::ifstream in(dir_ / "KOVA.INP", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (!owner_ && text.find(to) != std::string::npos) return;
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(dir_ / "KOVA.INP", std::ios::binary) << text;
  }

  std::filesystem::path dir_;

 private:
  template <class T, int R>
  static void put(std::ofstream& out, const FArray<T, R>& a) {
    out.write(reinterpret_cast<const char*>(a.begin()),
              static_cast<std::streamsize>(a.size() * sizeof(T)));
  }
  [[noreturn]] static void child(const std::string& dir, const char* threads, Check check) {
    if (::chdir(dir.c_str()) != 0) std::_Exit(3);
    std::fflush(stdout);
    if (::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(4);
    char name[] = "kova";
    char nop[] = "-NOP";
    std::string nt = threads;
    char* argv[] = {name, nop, nt.data(), nullptr};
    const int status = KOVA(3, argv);
    {
      std::ofstream bin("state.bin", std::ios::binary);
      put(bin, UVEL), put(bin, VVEL), put(bin, AV), put(bin, AB), put(bin, QXLAY);
      put(bin, TURBQ2), put(bin, QQLOWER), put(bin, SAL), put(bin, P);
    }
    const std::string faults = check();
    std::fputs(faults.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(status != 0 ? 5 : (faults.empty() ? 0 : 6));
  }
  const char* example_;
  bool owner_ = false;
};

// The layer flows of every U face add up to its depth-integrated flow, to round-off; the text
// names the faces where they do not.
inline std::string layer_flow_faults() {
  std::string out;
  for (i32 l = 2; l <= LA; ++l) {
    f32 sum = 0.0f;
    for (i32 k = 1; k <= KC; ++k) sum += LAYERFRAC(k) * QXLAY(l, k);
    if (std::fabs(sum - QXEXT(l)) > 1e-5f * (std::fabs(QXEXT(l)) + 1e-3f))
      out += "FACE " + std::to_string(l) + ": LAYER FLOWS " + std::to_string(sum) + " AGAINST " +
             std::to_string(QXEXT(l)) + "\n";
  }
  return out;
}

}  // namespace kova::testing
