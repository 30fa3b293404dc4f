// Element types of the model state and of the files it reads and writes.
// The widths are fixed: binary files and restart records depend on them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kova {

using f32 = float;
using f64 = double;
using i32 = std::int32_t;
using i64 = std::int64_t;

// 4-byte logical: true is stored with all bits set, and tested on bit 0,
// so files written by the model carry -1 for true. The test moves bit 0 to the sign and
// compares: a test of the masked bit becomes a conversion to bool that keeps cell loops
// reading the flags from running on several cells at once.
struct b32 {
  i32 bits = 0;
  constexpr b32() = default;
  constexpr b32(bool v) : bits(v ? -1 : 0) {}  // NOLINT: implicit on purpose
  constexpr operator bool() const { return (bits << 31) < 0; }
};
static_assert(sizeof(b32) == 4);

// 1-byte logical, same convention.
struct b8 {
  std::int8_t bits = 0;
  constexpr b8() = default;
  constexpr b8(bool v) : bits(v ? -1 : 0) {}  // NOLINT: implicit on purpose
  constexpr operator bool() const { return (bits << 31) < 0; }
};
static_assert(sizeof(b8) == 1);

// Text of N characters, blank-padded, no terminator (cN of the model state).
template <int N>
struct Text {
  char c[N];
  constexpr Text() { std::fill(c, c + N, ' '); }
  Text(std::string_view s) { assign(s); }  // NOLINT: implicit on purpose
  void assign(std::string_view s) {
    const std::size_t n = std::min<std::size_t>(s.size(), N);
    std::memcpy(c, s.data(), n);
    std::fill(c + n, c + N, ' ');
  }
  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  static constexpr int size() { return N; }
  // All N characters, trailing blanks included.
  std::string_view view() const { return std::string_view(c, N); }
  // Without trailing blanks.
  std::string_view trimmed() const {
    int n = N;
    while (n > 0 && c[n - 1] == ' ') --n;
    return std::string_view(c, n);
  }
  std::string str() const { return std::string(trimmed()); }
  bool operator==(std::string_view s) const { return trimmed() == s; }
};

}  // namespace kova
