// Benchmark: seconds and bytes of the dimensioning driver VARINIT (pre-scan, allocation and
// the three zero starts) for a project of LC cells and KC layers, on 1 and N threads. Arrays
// are zero from their creation (untouched pages until first use); the few with another start
// value are filled once, by the threads that later work on them (first touch).
// Usage: bench_varinit [LC [KC [threads]]]   (defaults 1000000 20 4)
#include <omp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/common.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace {

// A project without options: the grid and layer cards sized as asked, every other count 0.
void write_project(const std::string& dir, long lc, long kc) {
  const std::pair<const char*, std::string> cards[] = {
      {"C4", "0 0 0 0 0.0 0.0 0 0"},
      {"C5", "0 0 0 0 0 0 0 0 0 0 0 0"},
      {"C6", ""},  // nine rows, written below
      {"C7", "2 720 0 1 0 0 0 0 1 1 0"},
      {"C9", "1000 1000 " + std::to_string(lc) + " 8 0 1 0 0 0 0 0 0.0 0.0"},
      {"C9A", std::to_string(kc) + " 0 0 0.0 0.0 0"},
      {"C14", "0 0 0 0 0 0 0 0 0 0"},
      {"C16", "0 0 0 0 0 0 0 1.0"},
      {"C22", "0 0 0 0 0 0 0 0 0 0 0"},
      {"C23", "0 0 0 0 0 0 0 0"},
      {"C46", "0.0 0.0 0.0 0 0 0.0 0 0 0 0"},
      {"C46A", "0 0 0 0 0 0 0 0 0 0 0.0"},
      {"C66A", "0 0.5 0 0 0 0 0 0 0"},
      {"C67", "0 0 0 0 0 0 0 0 0 0 0"},
      {"C80", "0 0 0 0 0 0 0 0 0 0 0.0 0.0"},
      {"C82", "0 0 0 0 0"},
      {"C84", "0 0 0 0 0 0 1.0"},
      {"C88", "0 0 0 0.0 0.0"},
  };
  std::ofstream f(dir + "/KOVA.INP");
  for (const auto& [id, data] : cards) {
    f << id << " DESCRIPTION\n" << id << " HEADING\n";
    if (std::string(id) == "C6") {
      for (int k = 0; k <= 8; ++k) f << "0 0 0 0 0 0 0 0 0 0\n";
    } else {
      f << data << "\n";
    }
  }
}

// Resident memory of the process (VmRSS of /proc/self/status) in bytes.
long long resident_bytes() {
  std::ifstream f("/proc/self/status");
  std::string key;
  while (f >> key) {
    if (key == "VmRSS:") {
      long long kb = 0;
      f >> kb;
      return kb * 1024;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long lc = argc > 1 ? std::atol(argv[1]) : 1000000;
  const long kc = argc > 2 ? std::atol(argv[2]) : 20;
  const int nmax = argc > 3 ? std::atoi(argv[3]) : 4;
  std::string dir = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  write_project(dir, lc, kc);
  if (::chdir(dir.c_str()) != 0) return 1;
  ::mkdir("#output", 0777);
  kova::kova_out().create();
  kova::kovalog().create();
  std::printf("VARINIT LC=%ld KC=%ld\n", lc, kc);
  for (int threads : {1, nmax}) {
    kova::THREADCOUNT = threads;
    omp_set_num_threads(threads);
    // A state larger than the machine would stop the run in VARALLOC: such a pass is skipped.
    kova::VARDIMS();
    const long long need = kova::state::varalloc_bytes();
    const long long have = kova::state::physical_memory_bytes();
    if (need > have) {
      std::printf("threads %d: skipped, needs %lld bytes, the machine has %lld\n", threads, need,
                  have);
      continue;
    }
    const auto t0 = std::chrono::steady_clock::now();
    kova::VARINIT();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("threads %d: %.3f s, state %lld bytes (%.2f GB), resident %lld bytes\n", threads, s,
                need, need / 1e9, resident_bytes());
    // Give the memory back before the next pass.
    for (kova::state::ArrayInfo* a : kova::state::registry())
      if (a->allocated()) a->release();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
