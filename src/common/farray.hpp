// Arrays of the model state: one contiguous block, first index fastest, each
// dimension with its own lower bound, indexed exactly as the model equations are.
// With KOVA_BOUNDS_CHECK every index is checked and a bad one aborts naming the
// array and the index; without it indexing is a plain inline address computation.
//
// Cell arrays (a first dimension of at least kPadMinExtent elements that holds index 2, the
// first water cell) are laid out for the cell blocks: element 2 of the first column starts a
// kPadBytes boundary, and the columns of a multi-dimensional one lie a multiple of
// kPadElements elements apart (64 bytes for 4-byte elements), the first dimension padded at
// its end, so element 2 of every column starts a cache line. With cell blocks whose
// sizes are multiples of kPadElements, the share of a thread in every layer then starts on a
// cache line of its own, and no two threads write into one line. The padding is never
// indexed; data() .. end() is the storage, padding included, and stride(d) the distance
// between successive indices of dimension d.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/fatal.hpp"

namespace kova {

// One dimension as written in the declarations: LB:UB, or UB alone for 1:UB.
struct Dim {
  std::int64_t lb = 1;
  std::int64_t ub = 0;
  constexpr Dim() = default;
  constexpr Dim(std::int64_t upper) : lb(1), ub(upper) {}  // NOLINT: UB alone means 1:UB
  constexpr Dim(std::int64_t lower, std::int64_t upper) : lb(lower), ub(upper) {}
  // An extent is UB - LB + 1 but never below 0.
  constexpr std::int64_t extent() const { return ub >= lb ? ub - lb + 1 : 0; }
};

namespace detail {
[[noreturn]] void farray_index_fault(const char* name, int rank, const std::int64_t* idx,
                                     const std::int64_t* lb, const std::int64_t* ub);
[[noreturn]] void farray_size_fault(const char* name);
[[noreturn]] void farray_memory_fault(const char* name, std::int64_t bytes);
}  // namespace detail

// Elements a column of a cell array is padded to a multiple of [count]; the first water cell
// of a column lies on a boundary of kPadBytes.
constexpr std::int64_t kPadElements = 16;
constexpr std::int64_t kPadBytes = 128;
// Smallest first extent that is taken for a cell index and laid out so [count].
constexpr std::int64_t kPadMinExtent = 64;

template <class T, int R>
class FArray {
  static_assert(R >= 1 && R <= 7, "rank 1 to 7");
  static_assert(std::is_trivially_copyable_v<T>, "plain element types only");

 public:
  FArray() = default;
  explicit FArray(const char* name) : name_(name) {}
  FArray(const FArray&) = delete;
  FArray& operator=(const FArray&) = delete;
  FArray(FArray&& o) noexcept { swap(o); }
  FArray& operator=(FArray&& o) noexcept {
    swap(o);
    return *this;
  }
  ~FArray() { release(); }

  // Creates the array with the given dimensions, every element zero (byte-wise), padding
  // included. A size in bytes that overflows stops the run naming the array.
  void allocate(std::array<Dim, R> dims) {
    release();
    const bool cells =
        dims[0].extent() >= kPadMinExtent && dims[0].lb <= 2 && dims[0].lb + dims[0].extent() > 2;
    // Elements before the first so that element 2 starts a boundary.
    const std::int64_t front =
        cells ? (kPadElements - (2 - dims[0].lb) % kPadElements) % kPadElements : 0;
    std::int64_t n = 1;
    std::int64_t stride = 1;
    off_ = 0;
    for (int d = 0; d < R; ++d) {
      lb_[d] = dims[d].lb;
      ub_[d] = dims[d].lb + dims[d].extent() - 1;
      stride_[d] = stride;
      off_ -= lb_[d] * stride;
      std::int64_t e = dims[d].extent();
      if (d == 0 && cells && R > 1) e = (e + kPadElements - 1) / kPadElements * kPadElements;
      if (e != 0 && n > std::numeric_limits<std::int64_t>::max() / e)
        detail::farray_size_fault(name_);
      n *= e;
      stride = n;
    }
    // The block holds the elements before the first too, and up to two boundaries' worth more:
    // the rounding of its size and the search for the boundary.
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() - 2 * kPadBytes;
    if (n > most / static_cast<std::int64_t>(sizeof(T)) - front) detail::farray_size_fault(name_);
    size_ = n;
    if (n > 0) {
      const std::int64_t bytes =
          ((front + n) * static_cast<std::int64_t>(sizeof(T)) + kPadBytes - 1) / kPadBytes *
          kPadBytes;
      // calloc, not an aligned allocation and a clear: a large block then stays unmapped until
      // the threads that work on it first touch it.
      void* p = std::calloc(static_cast<std::size_t>(bytes + kPadBytes), 1);
      if (p == nullptr)
        detail::farray_memory_fault(name_, n * static_cast<std::int64_t>(sizeof(T)));
      block_ = p;
      const auto at = reinterpret_cast<std::uintptr_t>(p);
      const std::uintptr_t aligned = (at + kPadBytes - 1) / kPadBytes * kPadBytes;
      data_ = reinterpret_cast<T*>(aligned) + front;
    }
    allocated_ = true;
  }
  template <class... D>
  void allocate(D... dims) {
    static_assert(sizeof...(D) == R, "one dimension per index");
    allocate(std::array<Dim, R>{Dim(dims)...});
  }

  void release() {
    std::free(block_);
    block_ = nullptr;
    data_ = nullptr;
    size_ = 0;
    allocated_ = false;
  }

  bool allocated() const { return allocated_; }
  std::int64_t size() const { return size_; }
  std::int64_t bytes() const { return size_ * static_cast<std::int64_t>(sizeof(T)); }
  std::int64_t lbound(int d) const { return lb_[d - 1]; }  // d counts from 1
  std::int64_t ubound(int d) const { return ub_[d - 1]; }
  std::int64_t extent(int d) const { return ub_[d - 1] - lb_[d - 1] + 1; }
  std::int64_t stride(int d) const { return stride_[d - 1]; }  // elements between indices of d
  // Elements indexed: the product of the extents (size() counts the padding too).
  std::int64_t count() const {
    std::int64_t c = 1;
    for (int d = 0; d < R; ++d) c *= ub_[d] - lb_[d] + 1;
    return allocated_ ? c : 0;
  }
  // Whether the indexed elements fill the storage without gaps: data() .. end() then holds
  // them in index order and nothing else.
  bool dense() const { return count() == size_; }
  // The columns of the first index: cols columns of rows contiguous elements, the first at
  // data() and each step elements after the one before. They hold every indexed element and
  // none of the padding; only the first dimension is padded, so the columns lie stride(2)
  // apart whatever the rank.
  struct Columns {
    std::int64_t rows = 0, cols = 0, step = 0;
  };
  Columns columns() const {
    const std::int64_t n = count();
    if (n == 0) return {};
    const std::int64_t rows = ub_[0] - lb_[0] + 1;
    std::int64_t step = rows;
    if constexpr (R > 1) step = stride_[1];
    return {rows, n / rows, step};
  }
  // Calls f(p, n) for every column, in index order: p its first element, n its length.
  template <class F>
  void each_column(F&& f) const {
    const Columns c = columns();
    for (std::int64_t j = 0; j < c.cols; ++j) f(static_cast<const T*>(data_) + j * c.step, c.rows);
  }
  template <class F>
  void each_column(F&& f) {
    const Columns c = columns();
    for (std::int64_t j = 0; j < c.cols; ++j) f(data_ + j * c.step, c.rows);
  }
  const char* name() const { return name_; }
  void set_name(const char* n) { name_ = n; }

  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void fill(const T& v) {
    for (std::int64_t i = 0; i < size_; ++i) data_[i] = v;
  }

  template <class... I>
  T& operator()(I... i) {
    return data_[index(static_cast<std::int64_t>(i)...)];
  }
  template <class... I>
  const T& operator()(I... i) const {
    return data_[index(static_cast<std::int64_t>(i)...)];
  }
  // Address of an element, for routines that walk a column of contiguous memory.
  template <class... I>
  T* ptr(I... i) {
    return data_ + index(static_cast<std::int64_t>(i)...);
  }

  // Offset of an element from the start of the block (0 at the lower bounds).
  template <class... I>
  std::int64_t index(I... i) const {
    static_assert(sizeof...(I) == R, "one index per dimension");
    const std::int64_t idx[R] = {i...};
#ifdef KOVA_BOUNDS_CHECK
    for (int d = 0; d < R; ++d)
      if (idx[d] < lb_[d] || idx[d] > ub_[d])
        detail::farray_index_fault(name_, R, idx, lb_.data(), ub_.data());
#endif
    // The slow indices and the offset are summed first and the first index added
    // last: in a cell loop the sum does not change with L, so the compiler hoists it
    // and an element costs one add, as with a hand-offset pointer.
    std::int64_t k = off_;
    for (int d = R - 1; d >= 1; --d) k += idx[d] * stride_[d];
    return k + idx[0];
  }

 private:
  void swap(FArray& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(block_, o.block_);
    std::swap(off_, o.off_);
    std::swap(size_, o.size_);
    std::swap(lb_, o.lb_);
    std::swap(ub_, o.ub_);
    std::swap(stride_, o.stride_);
    std::swap(name_, o.name_);
    std::swap(allocated_, o.allocated_);
  }

  T* data_ = nullptr;      // first element
  void* block_ = nullptr;  // the allocated block, which holds the boundary data_ lies after
  std::int64_t off_ = 0;
  std::int64_t size_ = 0;
  std::array<std::int64_t, R> lb_{};
  std::array<std::int64_t, R> ub_{};
  std::array<std::int64_t, R> stride_{};
  const char* name_ = "?";
  bool allocated_ = false;
};

}  // namespace kova
