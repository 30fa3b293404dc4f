// How the threads of the team wait, at the block helpers' barrier inside a region and for the
// next region of the run's held team between them: by default they spin while the run's
// threads have their cores to themselves and sleep soon while they share them (the runs of a
// calibration batch on one machine). The user's OMP_WAIT_POLICY or GOMP_SPINCOUNT fixes the
// spin instead, as it fixes the OpenMP runtime's; only a thread that the team does not use,
// or that has waited a tenth of a second for the next region, sleeps whatever the setting.
// Set once at the program start.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/blocks.hpp"
#include "main/main.hpp"

namespace kova {

double pause_ns() {
  constexpr int kRounds = 8, kPauses = 1024;
  double least = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    const std::int64_t t0 = steady_ns();
    for (int i = 0; i < kPauses; ++i) spin_pause();
    least = std::min(least, static_cast<double>(steady_ns() - t0) / kPauses);
  }
  return std::max(1.0, least);
}

std::int64_t spin_of_count(std::int64_t count, double pause) {
  const double forever = static_cast<double>(kSpinForever);
  return static_cast<std::int64_t>(
      count < 0 ? forever : std::min(forever, static_cast<double>(count) * pause));
}

std::optional<std::int64_t> spin_count(const char* text) {
  if (text == nullptr) return std::nullopt;
  if (strcasecmp(text, "infinite") == 0 || strcasecmp(text, "infinity") == 0)
    return std::int64_t{-1};
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (end == text || n < 0) return std::nullopt;
  std::int64_t scale = 1;
  switch (*end) {
    case 'k':
    case 'K':
      scale = 1'000;
      ++end;
      break;
    case 'M':
      scale = 1'000'000;
      ++end;
      break;
    case 'G':
      scale = 1'000'000'000;
      ++end;
      break;
    case 'T':
      scale = 1'000'000'000'000;
      ++end;
      break;
    default:
      break;
  }
  while (*end == ' ') ++end;
  if (*end != '\0') return std::nullopt;
  return n > kSpinForever / scale ? std::int64_t{-1} : n * scale;
}

void set_wait_policy() {
  // The user's own choice stands: a passive policy sleeps at once, an active one spins until the
  // work is there, and a spin count spins that many pauses (the OpenMP runtime's meaning of it),
  // whatever the policy.
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  if (policy != nullptr && strcasecmp(policy, "PASSIVE") == 0) g_team_barrier.set_spin(0, 0);
  if (policy != nullptr && strcasecmp(policy, "ACTIVE") == 0)
    g_team_barrier.set_spin(kSpinForever, kSpinForever);
  if (const std::optional<std::int64_t> count = spin_count(std::getenv("GOMP_SPINCOUNT"))) {
    const std::int64_t spin = spin_of_count(*count, *count < 0 ? 1.0 : pause_ns());
    g_team_barrier.set_spin(spin, spin);
  }
}

}  // namespace kova
