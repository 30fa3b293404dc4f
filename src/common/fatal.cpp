// The fatal stop.
#include "common/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace kova {

void fatal_stop(std::string_view message, bool) {
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace kova
