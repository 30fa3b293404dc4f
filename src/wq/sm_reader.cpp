// Fixed-width fields of the diagenesis input files: blanks inside a field are ignored and an
// empty field (also one beyond the end of its line) reads as zero; a real written without a
// decimal point takes the field's implied decimals.
#include "wq/sm_reader.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kova {

namespace {

std::string field_text(const std::string& line, int k, int w) {
  std::string s;
  const std::size_t a = static_cast<std::size_t>(k) * static_cast<std::size_t>(w);
  for (std::size_t p = a; p < a + static_cast<std::size_t>(w) && p < line.size(); ++p)
    if (line[p] != ' ') s += line[p];
  return s;
}

}  // namespace

i32 SmFile::int_field(const std::string& line, int k, int w) const {
  const std::string s = field_text(line, k, w);
  if (s.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L)
    stop("FIELD " + std::to_string(k + 1) + " IS NOT AN INTEGER: '" + s + "'");
  return static_cast<i32>(v);
}

f32 SmFile::real_field(const std::string& line, int k, int w, int d) const {
  std::string s = field_text(line, k, w);
  if (s.empty()) return 0.0f;
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'E';
  // The mantissa ends at E or at a sign after its first character.
  std::size_t e = s.find_first_of("Ee");
  if (e == std::string::npos) {
    const std::size_t sg = s.find_first_of("+-", 1);
    if (sg != std::string::npos) {
      s.insert(sg, "E");
      e = sg;
    }
  }
  const std::string mant = s.substr(0, e);
  const bool point = mant.find('.') != std::string::npos;
  std::string text = s;
  if (!point) {
    long ex = 0;
    if (e != std::string::npos) {
      char* end = nullptr;
      ex = std::strtol(s.c_str() + e + 1, &end, 10);
      if (*end != '\0' || e + 1 == s.size())
        stop("FIELD " + std::to_string(k + 1) + " IS NOT A NUMBER: '" + s + "'");
    }
    text = mant + "E" + std::to_string(ex - d);
  }
  errno = 0;
  char* end = nullptr;
  const f32 v = std::strtof(text.c_str(), &end);
  if (*end != '\0' || end == text.c_str() || errno == ERANGE || !std::isfinite(v))
    stop("FIELD " + std::to_string(k + 1) + " IS NOT A NUMBER: '" + s + "'");
  return v;
}

}  // namespace kova
