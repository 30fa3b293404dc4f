// Faults of the model-state array type: a bad index (checked builds) and a size that
// cannot be held.
#include "common/farray.hpp"

#include <string>

namespace kova::detail {

void farray_index_fault(const char* name, int rank, const std::int64_t* idx, const std::int64_t* lb,
                        const std::int64_t* ub) {
  std::string msg = std::string("ARRAY INDEX OUT OF BOUNDS: ") + name + "(";
  for (int d = 0; d < rank; ++d) {
    if (d > 0) msg += ",";
    msg += std::to_string(idx[d]);
  }
  msg += ") BOUNDS (";
  for (int d = 0; d < rank; ++d) {
    if (d > 0) msg += ",";
    msg += std::to_string(lb[d]) + ":" + std::to_string(ub[d]);
  }
  msg += ")\n";
  std::fputs(msg.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

void farray_size_fault(const char* name) {
  fatal_stop(std::string("CANNOT ALLOCATE ARRAY ") + name + ": SIZE TOO LARGE FOR THIS MACHINE");
}

void farray_memory_fault(const char* name, std::int64_t bytes) {
  fatal_stop(std::string("CANNOT ALLOCATE ARRAY ") + name + ": NOT ENOUGH MEMORY FOR " +
             std::to_string(bytes) + " BYTES");
}

}  // namespace kova::detail
