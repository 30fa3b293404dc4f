// Creation of the model state: the registry of every shared array (built from the same
// registry lines as the declarations), the size and memory checks made before anything is
// created, and the one pass that creates every array with its dimensions of this moment.
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

#include "common/common.hpp"
#include "state/state.hpp"

namespace kova::state {

namespace {

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();

template <class T>
struct is_text : std::false_type {};
template <int N>
struct is_text<Text<N>> : std::true_type {};

// The start value of a registry line in the element type: text starts blank.
template <class T, class V>
T start_value(V v) {
  if constexpr (is_text<T>::value) {
    return T{};
  } else if constexpr (std::is_same_v<T, b32> || std::is_same_v<T, b8>) {
    return T(static_cast<bool>(v));
  } else {
    return static_cast<T>(v);
  }
}

template <class T>
bool all_zero_bits(const T& v) {
  const T zero = [] {
    T z;
    std::memset(static_cast<void*>(&z), 0, sizeof(T));
    return z;
  }();
  return std::memcmp(&v, &zero, sizeof(T)) == 0;
}

template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T, int R>
class Entry final : public ArrayInfo {
 public:
  using DimsFn = std::array<Dim, R> (*)();
  Entry(FArray<T, R>& a, const char* name, const char* type, const char* meaning, Family family,
        Rule rule, T start, DimsFn dims, bool per_thread)
      : ArrayInfo(name, type, meaning, R, static_cast<int>(sizeof(T)), family, rule, per_thread),
        a_(a),
        start_(start),
        dims_(dims) {}

  std::array<Dim, 7> dims() const override {
    const std::array<Dim, R> d = dims_();
    std::array<Dim, 7> out{};
    for (int i = 0; i < R; ++i) out[i] = d[i];
    return out;
  }
  bool allocated() const override { return a_.allocated(); }
  void allocate() override {
    const std::array<Dim, 7> d7 = create_dims();
    std::array<Dim, R> d{};
    for (int i = 0; i < R; ++i) d[i] = d7[i];
    a_.allocate(d);
    if constexpr (is_text<T>::value) a_.fill(T{});
  }
  void release() override { a_.release(); }
  std::int64_t size() const override { return a_.size(); }
  std::int64_t lbound(int d) const override { return a_.lbound(d); }
  std::int64_t ubound(int d) const override { return a_.ubound(d); }

  void set_start() override {
    if (!a_.allocated() || a_.size() == 0) return;
    // New arrays are zero from their creation: only a start value other than zero is stored.
    if (all_zero_bits(start_)) return;
    T* p = a_.data();
    const T v = start_;
    const std::int64_t n = a_.size();
    if (n < (std::int64_t{1} << 15)) {
      std::fill(p, p + n, v);
      return;
    }
    // Filled by the threads that will work on the memory (first touch): per-thread arrays
    // slab by slab, cell arrays by blocks of the first (cell) index, others in equal pieces.
    const std::int64_t first = R > 1 ? a_.stride(2) : a_.extent(1);  // a column's storage
    const std::int64_t slabs = per_thread ? a_.extent(R) : 0;
    parallel_region([&] {
      const std::int64_t nt = team_size();
      const std::int64_t t = team_thread();
      if (slabs >= nt && slabs > 0) {
        const std::int64_t slab = n / slabs;
        for (std::int64_t s = t; s < slabs; s += nt) std::fill(p + s * slab, p + (s + 1) * slab, v);
      } else if (first >= 1024 * nt) {
        const std::int64_t cols = n / first;
        const std::int64_t lo = first * t / nt, hi = first * (t + 1) / nt;
        for (std::int64_t c = 0; c < cols; ++c)
          std::fill(p + c * first + lo, p + c * first + hi, v);
      } else {
        const std::int64_t lo = n * t / nt, hi = n * (t + 1) / nt;
        std::fill(p + lo, p + hi, v);
      }
    });
  }

  // Over the indexed elements only, column by column: the padding of a cell array is no
  // element, and whatever a flat operation left there is not counted.
  std::int64_t count_not_at_start() const override {
    std::int64_t bad = 0;
    a_.each_column([&](const T* p, std::int64_t n) {
      for (std::int64_t i = 0; i < n; ++i)
        if (!same_bits(p[i], start_)) ++bad;
    });
    return bad;
  }

 private:
  FArray<T, R>& a_;
  T start_;
  DimsFn dims_;
};

#define KOVA_EXPAND(...) __VA_ARGS__
#define BY_VARALLOC (Rule{Alloc::kVarAlloc, nullptr})
#define BY_VARINIT (Rule{Alloc::kVarInit, nullptr})
#define BY_MAIN (Rule{Alloc::kMain, nullptr})
#define BY_INPUT (Rule{Alloc::kInput, nullptr})
#define BY_MOMENTUM (Rule{Alloc::kMomentum, nullptr})
#define BY_SEDIMENT (Rule{Alloc::kSediment, nullptr})
#define BY_TOXICS (Rule{Alloc::kToxics, nullptr})
#define BY_KINETICS (Rule{Alloc::kKinetics, nullptr})
#define OPTION(cond) (Rule{Alloc::kOption, [] { return static_cast<bool>(cond); }})

// The dimension lambdas read the dimension scalars when called, never before VARALLOC.
#define KOVA_ENTRY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING, SLAB)            \
  Entry<T, R> e_##NAME{NAME,                                                      \
                       #NAME,                                                     \
                       #T,                                                        \
                       MEANING,                                                   \
                       Family::k##FAM,                                            \
                       ALLOC,                                                     \
                       start_value<T>(START),                                     \
                       []() -> std::array<Dim, R> { return {KOVA_EXPAND DIMS}; }, \
                       SLAB};

#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) \
  KOVA_ENTRY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING, false)
#include "state/arrays.def"
#undef KOVA_ARRAY
#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) \
  KOVA_ENTRY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING, true)
#include "state/arrays_thread.def"
#undef KOVA_ARRAY

std::vector<ArrayInfo*> build_registry() {
  std::vector<ArrayInfo*> r;
#define KOVA_ARRAY(T, NAME, R, DIMS, START, FAM, ALLOC, MEANING) r.push_back(&e_##NAME);
#include "state/arrays.def"
#include "state/arrays_thread.def"
#undef KOVA_ARRAY
  return r;
}

bool created_by_varalloc(const ArrayInfo& a) {
  return a.rule.by == Alloc::kVarAlloc || a.rule.by == Alloc::kOption;
}

std::string dims_text(const ArrayInfo& a, const std::array<Dim, 7>& d) {
  std::string s = "(";
  for (int i = 0; i < a.rank; ++i) {
    if (i > 0) s += ",";
    if (d[i].lb != 1) s += std::to_string(d[i].lb) + ":";
    s += std::to_string(d[i].ub);
  }
  return s + ")";
}

}  // namespace

std::array<Dim, 7> ArrayInfo::create_dims() const {
  std::array<Dim, 7> d = dims();
  if (rule.by == Alloc::kOption && !rule.full())
    for (int i = 0; i < rank; ++i) d[i] = Dim(d[i].lb, 1);
  return d;
}

std::int64_t ArrayInfo::create_bytes() const {
  const std::array<Dim, 7> d = create_dims();
  std::int64_t n = elem_bytes;
  for (int i = 0; i < rank; ++i) {
    const std::int64_t e = d[i].extent();
    if (e != 0 && n > kI64Max / e) return kI64Max;
    n *= e;
  }
  return n;
}

const std::vector<ArrayInfo*>& registry() {
  static const std::vector<ArrayInfo*> r = build_registry();
  return r;
}

ArrayInfo* find_array(std::string_view name) {
  for (ArrayInfo* a : registry())
    if (name == a->name) return a;
  return nullptr;
}

void create_by_rule(Alloc by) {
  for (ArrayInfo* a : registry())
    if (a->rule.by == by && !a->allocated()) a->allocate();
}

std::int64_t varalloc_bytes() {
  std::int64_t sum = 0;
  for (const ArrayInfo* a : registry()) {
    if (!created_by_varalloc(*a)) continue;
    const std::int64_t b = a->create_bytes();
    sum = (b > kI64Max - sum) ? kI64Max : sum + b;
  }
  return sum;
}

std::int64_t physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return kI64Max;
  return static_cast<std::int64_t>(pages) * page;
}

std::int64_t available_memory_bytes() {
  // The kernel's estimate of what can be taken without swapping; a state larger than that
  // would push the machine into swap long before the run ends.
  std::int64_t avail = -1;
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      long long kb = 0;
      if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
        avail = static_cast<std::int64_t>(kb) * 1024;
        break;
      }
    }
    std::fclose(f);
  }
  const std::int64_t phys = physical_memory_bytes();
  return avail > 0 ? std::min(avail, phys) : phys;
}

}  // namespace kova::state

namespace kova {

void VARALLOC() {
  using namespace state;
  console("ALLOCATING ARRAYS");
  // Every bound must be a 32-bit index: the loops of the model index with i32.
  for (const ArrayInfo* a : registry()) {
    if (!created_by_varalloc(*a)) continue;
    const std::array<Dim, 7> d = a->create_dims();
    for (int i = 0; i < a->rank; ++i) {
      if (d[i].lb < kI32Min || d[i].ub > kI32Max || d[i].ub < kI32Min)
        fatal_stop("MODEL STATE TOO LARGE: DIMENSION " + std::to_string(i + 1) + " OF ARRAY " +
                   a->name + dims_text(*a, d) +
                   " EXCEEDS THE 32-BIT INDEX RANGE; REDUCE THE COUNTS OF KOVA.INP (CARD C9 IC, "
                   "JC, LC; CARD C9A KC)");
    }
  }
  // Sum the whole state before creating any of it: over-commit would let a too large state
  // be created and then end the process without a word while it is filled.
  const std::int64_t need = varalloc_bytes();
  const std::int64_t have = available_memory_bytes();
  if (need > have) {
    const ArrayInfo* big = nullptr;
    for (const ArrayInfo* a : registry())
      if (created_by_varalloc(*a) && (!big || a->create_bytes() > big->create_bytes())) big = a;
    fatal_stop("MODEL STATE TOO LARGE FOR THIS MACHINE: IT NEEDS " + std::to_string(need) +
               " BYTES, THE MACHINE HAS " + std::to_string(have) +
               " BYTES OF MEMORY AVAILABLE (THE LARGEST ARRAY IS " + big->name +
               dims_text(*big, big->create_dims()) +
               "); REDUCE THE GRID (CARD C9 LC), THE LAYERS (CARD C9A KC), THE "
               "CLASSES (CARD C22), THE BED LAYERS (CARD C36 KB) OR THE THREADS (-NT)");
  }
  for (ArrayInfo* a : registry())
    if (created_by_varalloc(*a) && !a->allocated()) a->allocate();
}

}  // namespace kova
