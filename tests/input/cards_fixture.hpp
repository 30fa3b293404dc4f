// Test frame of the control-file reader: a fresh project folder with #output and open
// run logs, control-file text built card by card, the echo and log read back, and the
// model state sized for the cards under test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/common.hpp"
#include "state/state.hpp"

namespace kova::testing {

namespace fs = std::filesystem;

// The lines of one card as a user's file has them: the description line, a comment
// line and the heading line, each beginning with the label, then the value rows.
inline std::string card_text(const std::string& id, const std::string& rows) {
  return "C" + id + " DESCRIPTION OF THE CARD\n*  A COMMENT LINE\nC" + id + " HEADING\n" + rows +
         (rows.empty() || rows.back() == '\n' ? "" : "\n");
}

// A control file of cards in order: each entry is a card id and its rows.
struct CardList {
  std::vector<std::pair<std::string, std::string>> cards;
  // Replaces the rows of a card (or adds the card at the end).
  CardList& set(const std::string& id, const std::string& rows) {
    for (auto& c : cards)
      if (c.first == id) {
        c.second = rows;
        return *this;
      }
    cards.emplace_back(id, rows);
    return *this;
  }
  // Drops a card with its label lines.
  CardList& drop(const std::string& id) {
    std::erase_if(cards, [&](const auto& c) { return c.first == id; });
    return *this;
  }
  std::string text() const {
    std::string s;
    for (const auto& c : cards) s += card_text(c.first, c.second);
    return s;
  }
};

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

// The counts the pre-scan would have found, and the dimensions it derives from them.
struct Dims {
  i32 ic = 6, jc = 6, lc = 18, kc = 3;
  i32 ntidecon = 2, nobcs = 2, nobcw = 2, nobce = 2, nobcn = 2, nobchser = 1, nelevser = 1;
  i32 ntox = 2, nsed = 2, nsnd = 2, nconser = 1;
  i32 nqsij = 2, nqjpij = 2, nflowser = 1, nstruct = 1, nctltab = 1, nwrcell = 1, nwrser = 1;
};

// Sets the counts and dimensions as the pre-scan leaves them and creates (again) every
// array that start-up creates, all zero.
inline void size_state(const Dims& d) {
  const auto at_least_1 = [](i32 n) { return std::max<i32>(1, n); };
  IC = d.ic;
  JC = d.jc;
  LC = d.lc;
  KC = d.kc;
  NTIDECON = d.ntidecon;
  NOBCS = d.nobcs;
  NOBCW = d.nobcw;
  NOBCE = d.nobce;
  NOBCN = d.nobcn;
  NOBCHSER = d.nobchser;
  NELEVSER = d.nelevser;
  NTOX = d.ntox;
  NSED = d.nsed;
  NSND = d.nsnd;
  ICDIM = d.ic + 1;
  JCDIM = d.jc + 1;
  LCDIM = d.lc + 1;
  KCDIM = KCDIM2 = d.kc + 1;
  KBDIM = 1;
  NTIDECONDIM = at_least_1(d.ntidecon) + 1;
  NOBC1DIM = at_least_1(d.nobcs);
  NOBC2DIM = at_least_1(d.nobcw);
  NOBC3DIM = at_least_1(d.nobce);
  NOBC4DIM = at_least_1(d.nobcn);
  NELEVSERDIM = at_least_1(d.nelevser);
  NOBCFORCDIM = std::max({1, d.nelevser, d.nobchser});
  NTOXDIM = at_least_1(d.ntox);
  NSEDDIM = at_least_1(d.nsed);
  NSNDDIM = at_least_1(d.nsnd);
  NSTDIM = std::max(3, NTOXDIM + NSEDDIM + NSNDDIM);
  NCONDIM = std::max(7, 4 + NTOXDIM + NSEDDIM + NSNDDIM);
  NCONSERDIM = at_least_1(d.nconser);
  NQSIJDIM = at_least_1(d.nqsij);
  NJETDIM = at_least_1(d.nqjpij);
  NFLOWSERDIM = at_least_1(d.nflowser);
  NSTRUCTDIM = at_least_1(d.nstruct);
  NCTLTABDIM = at_least_1(d.nctltab);
  NWRCELLDIM = at_least_1(d.nwrcell);
  NWRSERDIM = at_least_1(d.nwrser);
  for (i32* n : {&NELEVPTS, &NFLOWPTS, &NWRPTS, &NCONSERPTS}) *n = 1;
  using state::Alloc;
  for (state::ArrayInfo* a : state::registry())
    if (a->rule.by == Alloc::kVarAlloc || a->rule.by == Alloc::kOption ||
        a->rule.by == Alloc::kVarInit)
      a->allocate();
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
