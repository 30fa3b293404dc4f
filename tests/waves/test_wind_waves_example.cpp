// The wind-wave example: a closed channel of 20 cells of 100 m with a wind toward the east,
// three layers and radiation stresses. The fetch file and the cell-centre file exactly, the
// TAUW.OUT blocks, the waves growing down the channel, and 1 and 4 threads bit for bit.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/common.hpp"
#include "hydro/example_run.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::ExampleRun;

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// FETCH.OUT as the channel gives it: cell i (1 to 20 from the west) at I = i + 1. The rays
// across the channel leave it 50 m from the centre, the ones along it one step past the end.
std::string expected_fetch() {
  std::string out;
  for (int i = 1; i <= 20; ++i) {
    const double west = 100.0 * i - 25.0, east = 2075.0 - 100.0 * i;
    double f[16];
    for (int k = 1; k <= 16; ++k) {
      // Ray angle anticlockwise from east: sector 5 heads west, 13 east, 1 south, 9 north.
      const double a = (270.0 - 22.5 * (k - 1)) * static_cast<double>(3.1415927f) / 180.0;
      const double ca = std::cos(a), sa = std::sin(a);
      double d = 0.0;
      for (;;) {
        d += 25.0;
        const double x = 100.0 * (i - 1) + 50.0 + d * ca, y = 50.0 + d * sa;
        if (!(x >= -1e-8 && x <= 2000.0 + 1e-8 && y >= -1e-8 && y <= 100.0 + 1e-8)) break;
      }
      f[k - 1] = d;
    }
    EXPECT_EQ(f[4], west);
    EXPECT_EQ(f[12], east);
    // Each formatted write is a record with its line end.
    out += fmt("(2I6)", i + 1, 2);
    out.pop_back();
    for (double v : f) {
      out += fmt("(F15.4)", v);
      out.pop_back();
    }
    out += "\n";
  }
  return out;
}

TEST(WindWavesExample, FetchWavesAndThreads) {
  ExampleProject one("wind-waves"), four("wind-waves");
  const ExampleRun a = one.run(1), b = four.run(4);
  testing::expect_ran(a);
  testing::expect_ran(b);
  // The child's console goes to its stderr.
  EXPECT_NE(a.run.err.find("COMPUTING FETCH\n"), std::string::npos);
  const std::filesystem::path da = std::filesystem::path(one.dir().path()) / "#output";
  const std::filesystem::path db = std::filesystem::path(four.dir().path()) / "#output";

  const std::string fetch = read_bytes(da / "FETCH.OUT");
  EXPECT_EQ(fetch, expected_fetch());
  std::string lij;
  for (int l = 2; l <= 21; ++l) lij += fmt("(3I10,2F15.5)", l, l, 2, 50.0 + 100.0 * (l - 2), 50.0);
  EXPECT_EQ(read_bytes(da / "LIJXY.OUT"), lij);

  // One block of 20 (LA - 1) bytes for each of the four snapshot times of the hour.
  const std::string tauw = read_bytes(da / "TAUW.OUT");
  ASSERT_EQ(tauw.size(), 4u * 400u);
  // The last block: the heights grow down the wind, from the west end to the east end.
  const std::size_t last = tauw.size() - 400;
  f32 h_first = 0, h_last = 0;
  std::memcpy(&h_first, tauw.data() + last, 4);
  std::memcpy(&h_last, tauw.data() + last + 19 * 20, 4);
  EXPECT_GT(h_first, 0.0f);
  EXPECT_GT(h_last, h_first);

  expect_same_fields(a, b);
  EXPECT_EQ(read_bytes(db / "FETCH.OUT"), fetch);
  EXPECT_EQ(read_bytes(db / "TAUW.OUT"), tauw);
}

}  // namespace
}  // namespace kova
