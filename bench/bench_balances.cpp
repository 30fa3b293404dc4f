// Benchmark: cell-steps per second of the two-time-level step (HDMT2T) on the depth-averaged
// synthetic basin with the balance off and on (an interval of 50 steps, so that the reports
// are part of the timing), on 1 and N threads; the balance must not change the state.
// Usage: bench_balances [threads [ni nj steps]]
#include "loop_bench.hpp"

namespace {

void balance_off() { kova::BALANCESWITCH = 0; }

void balance_on() {
  kova::BALANCESWITCH = 1;
  kova::NAVGINT = 50;
  kova::BAL5COUNT = 1;
  kova::BAL5FIRST = 1;
}

}  // namespace

int main(int argc, char** argv) {
  const kova::bench::TimeLoop off{"two-time-level step, balance off", balance_off,
                                  kova::hdmt2t_startup, kova::hdmt2t_step};
  const kova::bench::TimeLoop on{"two-time-level step, balance on", balance_on,
                                 kova::hdmt2t_startup, kova::hdmt2t_step};
  const int a = kova::bench::run_benchmark(argc, argv, off);
  const int b = kova::bench::run_benchmark(argc, argv, on);
  return a != 0 ? a : b;
}
