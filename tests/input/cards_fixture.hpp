// Test frame of the control-file reader: a fresh project folder with #output and open
// run logs, control-file text built card by card, the echo and log read back, and the
// model state sized for the cards under test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "common/common.hpp"

namespace kova::testing {

namespace fs = std::filesystem;

// The lines of one card as a user's file has them: the description line, a comment
// line and the heading line, each beginning with the label, then the value rows.
inline std::string card_text(const std::string& id, const std::string& rows) {
  return "C" + id + " DESCRIPTION OF THE CARD\n*  A COMMENT LINE\nC" + id + " HEADING\n" + rows +
         (rows.empty() || rows.back() == '\n' ? "" : "\n");
}

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Occurrences of text in s.
inline int count_in(const std::string& s, const std::string& text) {
  int n = 0;
  for (std::size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
  return n;
}

// A regular expression matching the text literally (for the death tests).
inline std::string literally(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) r += '\\';
    r += c;
  }
  return r;
}

class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "kova-input-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    fs::create_directory("#output");
    kova_out().create();
    kovalog().create();
  }
  void TearDown() override {
    kova_out().release();
    kovalog().release();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // Writes KOVA.INP and opens it for the card readers.
  void open_control(InputFile& in, const std::string& text) {
    write("KOVA.INP", text);
    ASSERT_TRUE(in.open("KOVA.INP"));
  }
  static std::string echo_text() {
    kova_out().flush();
    return slurp("#output/KOVA.OUT");
  }
  static std::string log_text() {
    kovalog().flush();
    return slurp("#output/KOVALOG.OUT");
  }
  // The entries of the project folder, for "no file was created".
  static std::string folder_listing() {
    std::string s;
    for (const auto& e : fs::directory_iterator(".")) s += e.path().filename().string() + "\n";
    return s;
  }
  // Runs a stopping call in a death-test child with the console on stderr, where the
  // death test sees it.
  static void dying(const std::function<void()>& f) {
    std::fflush(stdout);
    kova_out().flush();
    kovalog().flush();
    ::dup2(2, 1);
    f();
  }
  fs::path home_, dir_;
};

}  // namespace kova::testing
