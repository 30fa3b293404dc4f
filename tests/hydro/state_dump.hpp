// The whole model state as the registry holds it, written to a file by a run and read back by
// a test: every array of arrays.def and arrays_thread.def with its name, element kind and the
// bytes of its indexed elements in index order (no padding), so that two runs can be compared
// array by array and an entry's cell found from its position.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "state/state.hpp"

namespace kova::testing {

// Element kinds of the dump: reals are compared by value, everything else by its bytes.
enum class DumpKind : std::int32_t { kF32 = 1, kF64 = 2, kBytes = 3 };

struct DumpedArray {
  DumpKind kind = DumpKind::kBytes;
  std::int32_t elem = 0;           // bytes per element
  std::int64_t lb1 = 0, ub1 = -1;  // bounds of the first dimension
  std::string bytes;               // empty when the array does not exist
  std::int64_t count() const {
    return elem > 0 ? static_cast<std::int64_t>(bytes.size()) / elem : 0;
  }
  template <class T>
  T at(std::int64_t i) const {
    T v;
    std::memcpy(&v, bytes.data() + i * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
    return v;
  }
};

using StateDump = std::map<std::string, DumpedArray>;

namespace dump_detail {

template <class T, int R>
void put(std::ofstream& out, const char* name, const FArray<T, R>& a) {
  const std::int32_t len = static_cast<std::int32_t>(std::strlen(name));
  DumpKind kind = DumpKind::kBytes;
  if constexpr (std::is_same_v<T, f32>) kind = DumpKind::kF32;
  if constexpr (std::is_same_v<T, f64>) kind = DumpKind::kF64;
  const std::int32_t elem = static_cast<std::int32_t>(sizeof(T));
  const std::int64_t bytes = a.count() * static_cast<std::int64_t>(sizeof(T));
  const std::int64_t lb1 = a.allocated() ? a.lbound(1) : 0;
  const std::int64_t ub1 = a.allocated() ? a.ubound(1) : -1;
  out.write(reinterpret_cast<const char*>(&len), sizeof len);
  out.write(name, len);
  out.write(reinterpret_cast<const char*>(&kind), sizeof kind);
  out.write(reinterpret_cast<const char*>(&elem), sizeof elem);
  out.write(reinterpret_cast<const char*>(&bytes), sizeof bytes);
  out.write(reinterpret_cast<const char*>(&lb1), sizeof lb1);
  out.write(reinterpret_cast<const char*>(&ub1), sizeof ub1);
  a.each_column([&](const T* p, std::int64_t n) {
    out.write(reinterpret_cast<const char*>(p), n * static_cast<std::int64_t>(sizeof(T)));
  });
}

// Copies the elements of a dump, in index order, into an array that holds as many.
template <class T, int R>
void take(FArray<T, R>& a, const std::string& bytes) {
  if (!a.allocated() || static_cast<std::size_t>(a.count()) * sizeof(T) != bytes.size()) return;
  const char* from = bytes.data();
  a.each_column([&](T* p, std::int64_t n) {
    std::memcpy(static_cast<void*>(p), from, static_cast<std::size_t>(n) * sizeof(T));
    from += n * static_cast<std::int64_t>(sizeof(T));
  });
}

}  // namespace dump_detail

// Writes every registry array to path, after the water-cell count LA as "#LA".
inline void write_state_dump(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  FArray<i32, 1> la("#LA");
  la.allocate({Dim(1)});
  la(1) = LA;
  dump_detail::put(out, "#LA", la);
#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) dump_detail::put(out, #NAME, NAME);
#include "state/arrays.def"
#include "state/arrays_thread.def"
#undef KOVA_ARRAY
}

// Copies the named arrays of a dump into the running model (a diagnosis aid: which fields a
// run must start from to follow another).
inline void load_from_dump(const StateDump& d, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    const auto it = d.find(n);
    if (it == d.end()) continue;
#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) \
  if (n == #NAME) dump_detail::take(NAME, it->second.bytes);
#include "state/arrays.def"
#include "state/arrays_thread.def"
#undef KOVA_ARRAY
  }
}

// Reads a dump written by write_state_dump; empty when the file is missing or cut short.
inline StateDump read_state_dump(const std::string& path) {
  StateDump d;
  std::ifstream in(path, std::ios::binary);
  while (in) {
    std::int32_t len = 0;
    if (!in.read(reinterpret_cast<char*>(&len), sizeof len)) break;
    std::string name(static_cast<std::size_t>(len), '\0');
    DumpedArray a;
    std::int64_t bytes = 0;
    in.read(name.data(), len);
    in.read(reinterpret_cast<char*>(&a.kind), sizeof a.kind);
    in.read(reinterpret_cast<char*>(&a.elem), sizeof a.elem);
    in.read(reinterpret_cast<char*>(&bytes), sizeof bytes);
    in.read(reinterpret_cast<char*>(&a.lb1), sizeof a.lb1);
    in.read(reinterpret_cast<char*>(&a.ub1), sizeof a.ub1);
    a.bytes.resize(static_cast<std::size_t>(bytes));
    if (bytes > 0) in.read(a.bytes.data(), bytes);
    if (!in) return {};
    d[name] = std::move(a);
  }
  return d;
}

}  // namespace kova::testing
