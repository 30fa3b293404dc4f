// Benchmark: cell-steps per second of the sediment diagenesis step (SMMBE, serial) and of the
// RPEM plant step (CAL_RPEM) on a basin of 100 x 100 cells under a constant bottom water, on 1
// and N threads; also checks that both thread counts give the same state.
// Usage: bench_diagenesis [threads [ni nj steps]]
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/cards_fixture.hpp"
#include "wq/diagenesis.hpp"

namespace {

using namespace kova;

// Replaces the first `from` in the file by `to`.
void replace_in(const std::string& path, const std::string& from, const std::string& to) {
  // The whole file is read into memory before the same path is reopened, because opening the
  // output stream truncates it. Without a match the text is written back unchanged and nothing is
  // reported, so a caller's pattern must agree with the file down to its spaces.
  std::stringstream b;
  b << std::ifstream(path, std::ios::binary).rdbuf();
  std::string t = b.str();
  const std::size_t p = t.find(from);
  if (p != std::string::npos) t.replace(p, from.size(), to);
  std::ofstream(path, std::ios::binary) << t;
}

// Both rates are in cell-steps per second.
struct Rates {
  double sm, rpem;
};

// Works on global state and on files in the current directory, so the caller must already stand in
// a scratch folder. new_run comes first because main calls this twice in one process.
Rates run(int ni, int nj, int threads, int steps, std::vector<f32>& out) {
  new_run();
  omp_set_num_threads(threads);
  kova::testing::Dims d;
  d.ic = ni + 2;
  d.jc = nj + 2;
  // Water cells are numbered from 2 to LA, hence two more than the cell count: 100 x 100 cells
  // give 10002, and LA becomes 10001.
  d.lc = ni * nj + 2;
  d.kc = 2;
  LCDIMWQ = d.lc + 1;
  NWQTEMP = NWQTEMPDIM = 60;
  WQC2V8 = WQC2V8DIM = 3;
  NWQBEN = NWQBENDIM = 1;
  WQC2V10 = WQC2V10DIM = 0;
  WQC2V11DIM = 1;
  NWQTS = 1;
  NWQCONST = NWQCONSTDIM = 23;
  kova::testing::size_state(d);
  LA = LC - 1;
  // Incremented before use, so the first cell gets index 2 and the last ni * nj + 1.
  i32 l = 1;
  for (i32 j = 2; j <= nj + 1; ++j)
    for (i32 i = 2; i <= ni + 1; ++i) {
      IJCT(i, j) = 5;
      LIJ(i, j) = ++l;
      IL(l) = i;
      JL(l) = j;
    }
  DT = 360.0f;
  DTDAYS = DT / 86400.0f;
  DTWQACT = 0.1f;
  TIMEUNITSEC = TSERTIMEUNIT = 86400.0f;
  TEMTBLMIN = -10.0f;
  TEMTBLSTEP = 1.0f;
  // Rounds up, so that a partly filled last block of 100 cells still counts: 10000 cells give
  // 10099 / 100 = 100 blocks, 10001 would give 101.
  NDOMAIN = (LA - 1 + 99) / 100;
  DOMAINSIZE = 100;
  NSTEPSPERIOD = 1 << 30;
  IWQBEN = 1;
  LAYERFRAC(1) = LAYERFRAC(2) = 0.5f;
  RADWT0 = 1.0f;
  RADCURR = 300.0f;
  ANCC = ANCD = ANCG = 0.167f;
  const std::filesystem::path ex = std::filesystem::path(KOVA_SOURCE_DIR) / "examples/wq-basin";
  // The second run finds the copy the first one edited; overwriting it gives both runs the same
  // starting text for the edits below.
  std::filesystem::copy_file(ex / "wq3dsd.inp", "wq3dsd.inp",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(ex / "wqrpem.inp", "wqrpem.inp",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_directories("#output");
  replace_in("wq3dsd.inp", "  1  0.0  10.0  1.0  1", "  0  0.0  10.0  1.0  0");
  replace_in("wq3dsd.inp", "       2       2\n", "");
  SMINIT();
  SMRIN1();
  INIT_RPEMVARS();
  RPEMINP();
  for (i32 m = 2; m <= LA; ++m) {
    // A pattern repeating every 17 cells, from 0 to 16/17, makes the cells differ without random
    // numbers, so each run gets the same input. Cell 2 has x = 0.118 and a temperature of 15.59.
    const f32 x = static_cast<f32>(m % 17) / 17.0f;
    WQBCMASK(m) = 1.0f;
    CELLWET(m) = b32(true);
    TEM(m, 1) = 15.0f + 5.0f * x;
    WQCELL7(m) = TEM(m, 1);
    SAL(m, 1) = m % 3 == 0 ? 0.5f : 30.0f;
    HP(m) = HWQSTEP(m) = 5.0f;
    WQCONC(m, 1, 14) = 0.1f;
    WQCONC(m, 1, 15) = 0.2f;
    WQCONC(m, 1, 19) = 4.0f + 4.0f * x;
    WQCELLK1(m, 1) = 1.0f;
    WQCELLK2(m, 1) = 0.01f;
    WQCELL5(m) = 0.01f;
    WQDEPFLX7(m) = 0.3f * (1.0f + x);
    WQDEPFLX4(m) = 0.2f;
    WQDEPFLX9(m) = 0.1f;
    WQLIGHTB(m, 1) = WQLIGHTB(m, 2) = 0.5f;
  }
  auto t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) SMMBE();
  const double t_sm = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // RPEM is timed after all the diagenesis steps, so it starts from the state they leave.
  t0 = std::chrono::steady_clock::now();
  for (int n = 0; n < steps; ++n) CAL_RPEM();
  const double t_rp = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.clear();
  // Six values per cell, cell by cell, always in the same order, so that main can compare two runs
  // element by element.
  for (i32 m = 2; m <= LA; ++m)
    for (FArray<f32, 1>* a : {&BENFLUX4, &G2NH4, &G2PO4, &RPEMSV1, &RPEMSV2, &RPEMSV3})
      out.push_back((*a)(m));
  const double cs = static_cast<double>(LA - 1) * steps;
  return {cs / t_sm, cs / t_rp};
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : std::min(4, omp_get_max_threads());
  // The grid size is taken only when both ni and nj are given; a lone ni is ignored.
  const int ni = argc > 3 ? std::atoi(argv[2]) : 100;
  const int nj = argc > 3 ? std::atoi(argv[3]) : 100;
  const int steps = argc > 4 ? std::atoi(argv[4]) : 20;
  const std::filesystem::path home = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
  // mkdtemp writes the folder's final name into the string itself, which the calls below then use.
  if (::mkdtemp(tmpl.data()) == nullptr) return 2;
  std::filesystem::current_path(tmpl);
  std::filesystem::create_directories("#output");
  kova_out().create();
  kovalog().create();
  std::vector<f32> f1, fn;
  const Rates r1 = run(ni, nj, 1, steps, f1);
  const Rates rn = run(ni, nj, threads, steps, fn);
  kova_out().release();
  kovalog().release();
  // Leaves the scratch folder before deleting it.
  std::filesystem::current_path(home);
  std::filesystem::remove_all(tmpl);
  std::printf("sediment diagenesis and RPEM, %d x %d cells, %d kinetic steps\n", ni, nj, steps);
  std::printf("  diagenesis (serial)  1 thread : %12.0f cell-steps per second\n", r1.sm);
  std::printf("  RPEM                 1 thread : %12.0f cell-steps per second\n", r1.rpem);
  std::printf("  RPEM                 %d threads: %12.0f cell-steps per second (speed-up %.2f)\n",
              threads, rn.rpem, rn.rpem / r1.rpem);
  std::printf("  state of 1 and %d threads %s\n", threads, f1 == fn ? "bit-identical" : "DIFFER");
  // A difference gives a failing exit status; a NaN in the state also counts as one, since it
  // never equals itself.
  return f1 == fn ? 0 : 1;
}
