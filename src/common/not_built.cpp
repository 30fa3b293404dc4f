// The skip line of a routine not built yet: one console line per name and run. The names
// are kept as views of the callers' string literals, so a call allocates nothing.
#include <array>
#include <string>
#include <string_view>

#include "common/run.hpp"

namespace kova {
namespace {

struct Skips {
  std::array<std::string_view, 64> said{};
  std::size_t n = 0;
};
Skips g_skips;

}  // namespace

void not_built(std::string_view name) {
  for (std::size_t i = 0; i < g_skips.n; ++i)
    if (g_skips.said[i] == name) return;
  if (g_skips.n < g_skips.said.size()) g_skips.said[g_skips.n++] = name;
  console(std::string(name) + " IS NOT BUILT YET: SKIPPED");
}

void not_built_reset() { g_skips = Skips{}; }

}  // namespace kova
