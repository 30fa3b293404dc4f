// The main program: start-up in its fixed order, the time loop, the run end.
#include <cstdio>

#include "main/main.hpp"

namespace kova {

int KOVA(int, char**) {
  std::puts(" START-UP IS NOT BUILT YET");
  return 1;
}

}  // namespace kova
