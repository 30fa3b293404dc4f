// State that the source, sediment and toxic cards read from earlier cards, set as those
// cards would leave it: class positions (C22), layer fractions (C10), the bed layers (C36).
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "input/cards_fixture.hpp"
#include "state/state.hpp"

namespace kova::testing {

// Sizes the state for the counts and sets the class positions of card C22.
inline void size_with_classes(const Dims& d) {
  size_state(d);
  for (i32 n = 1; n <= NTOX; ++n) TOXCONIDX(n) = 4 + n;
  for (i32 n = 1; n <= NSED; ++n) SEDCONIDX(n) = 4 + NTOX + n;
  for (i32 n = 1; n <= NSND; ++n) SNDCONIDX(n) = 4 + NTOX + NSED + n;
  SEDZLJON = false;
}

inline void set_layer_fractions(std::initializer_list<f32> f) {
  i32 k = 1;
  for (f32 v : f) LAYERFRAC(k++) = v;
}

// KB bed layers and the per-bed-layer table the class cards fill.
inline void size_bed(i32 kb) {
  KB = kb;
  KBDIM = kb + 1;
  TAUCRITCOH.allocate(Dim(LCDIM), Dim(KBDIM));
}

// The values of the n-th echo record (from 1) of a card in the echo text: the line after
// the header block "INPUT ECHO NCARD = <id>" and its empty line.
inline std::vector<std::string> echo_values(const std::string& echo, const std::string& ncard,
                                            int n = 1) {
  const std::string head = "INPUT ECHO NCARD = " + ncard + "\n\n";
  std::size_t p = 0;
  for (int k = 0; k < n; ++k) {
    p = echo.find(head, p);
    if (p == std::string::npos) return {};
    p += head.size();
  }
  std::istringstream line(echo.substr(p, echo.find('\n', p) - p));
  std::vector<std::string> v;
  for (std::string t; line >> t;) v.push_back(t);
  return v;
}

}  // namespace kova::testing
