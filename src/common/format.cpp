// Fixed-width text output by edit descriptors: the format parser, the cache of parsed
// formats shared by all threads, the record builder (repeat counts, groups, reversion,
// positioning) and the numeric field editors, which round the exact binary value.
// Also the free-format (list-directed) line writer.
#include "common/format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "common/fatal.hpp"

namespace kova {

namespace {

// Limits that keep every field inside the editors' stack buffers; a format beyond them
// is a programming error and stops at parse time.
constexpr int kMaxWidth = 500;
constexpr int kMaxExpDigits = 9;
constexpr int kMaxScale = 99;
constexpr int kMaxCount = 1000000;
constexpr int kMaxPosition = 100000;
constexpr int kMaxDepth = 32;
// Enough for the fixed-point digits of any double in a field of kMaxWidth, and for the
// exact 767-digit decimal expansion of a double.
constexpr int kNumBuf = 1280;

enum class Op : std::uint8_t {
  I,      // Iw, Iw.m
  F,      // Fw.d
  E,      // Ew.d, Ew.dEe
  ES,     // ESw.d, ESw.dEe
  G,      // Gw.d, Gw.dEe
  L,      // Lw
  A,      // Aw, A (w = 0)
  Right,  // nX, TRn
  Tab,    // Tn
  Left,   // TLn
  Scale,  // kP
  Lit,    // quoted text
  Slash,  // r/
  Colon,  // :
  Open,   // r(
  Close,  // )
};

bool is_data(Op op) { return op <= Op::A; }

struct Item {
  Op op = Op::Colon;
  std::int32_t count = 1;  // repeat count: data fields, "/", groups
  std::int32_t w = 0;      // width; n of X/T/TL/TR; k of kP
  std::int32_t d = 0;
  std::int32_t e = 0;     // exponent digits (0: the default form)
  std::int32_t m = 1;     // least digits of Iw.m
  std::int32_t link = 0;  // Open: index of its Close; Close: index of its Open
  std::uint32_t src = 0;  // where the item stands in the format text (for messages);
  std::uint32_t src_len = 0;
  std::uint32_t lit = 0;  // Lit: offset and length in FormatSpec::lits
  std::uint32_t lit_len = 0;
};

}  // namespace

class FormatSpec {
 public:
  std::string text;
  std::vector<Item> items;
  std::string lits;        // literal texts with their doubled quotes undone
  std::size_t revert = 0;  // reversion restarts here: the last outer group, else 0
  bool revert_has_data = false;
  std::size_t slots = 0;  // value slots in one pass through the format (a reserve hint)
  std::size_t width = 0;  // characters of one pass, about (a reserve hint)

  std::string_view source(const Item& x) const { return {text.data() + x.src, x.src_len}; }
};

namespace {

// ---------------------------------------------------------------------------------------
// Parser. Blanks outside literals are ignored and letters may be in either case, as in
// Fortran; commas between fields may be left out where the fields stay unambiguous.

class Parser {
 public:
  Parser(std::string_view text, FormatSpec& spec) : t_(text), s_(spec) {}

  void run() {
    if (peek() != '(') fail("IT MUST BEGIN WITH (");
    ++p_;
    list(0);
    if (peek() != 0) fail("TEXT AFTER THE CLOSING )");
    for (std::size_t k = s_.revert; k < s_.items.size(); ++k)
      if (is_data(s_.items[k].op)) s_.revert_has_data = true;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    fatal_stop("FORMAT ERROR: " + std::string(what) + " AT CHARACTER " +
               std::to_string(std::min(p_, t_.size()) + 1) + " OF " + std::string(t_));
  }

  // The next significant character in upper case, 0 at the end; p_ is left on it.
  char peek() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
    if (p_ >= t_.size()) return 0;
    const char c = t_[p_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  bool digit_next() {
    const char c = peek();
    return c >= '0' && c <= '9';
  }
  int number(int lo, int hi, const char* what) {
    if (!digit_next()) fail(what);
    long v = 0;
    while (digit_next()) {
      v = v * 10 + (t_[p_++] - '0');
      if (v > hi) fail("NUMBER TOO LARGE");
    }
    if (v < lo) fail(what);
    return static_cast<int>(v);
  }

  void list(int depth) {
    bool first = true, comma = false;
    for (;;) {
      const char c = peek();
      if (c == 0) fail("MISSING )");
      if (c == ')') {
        if (comma) fail("EMPTY FIELD");
        if (first && depth > 0) fail("EMPTY GROUP");
        ++p_;
        return;
      }
      if (c == ',') {
        if (first || comma) fail("EMPTY FIELD");
        comma = true;
        ++p_;
        continue;
      }
      item(depth);
      first = comma = false;
    }
  }

  void add(Item x, std::size_t start) {
    x.src = static_cast<std::uint32_t>(start);
    x.src_len = static_cast<std::uint32_t>(p_ - start);
    s_.items.push_back(x);
  }

  void item(int depth) {
    char c = peek();
    const std::size_t start = p_;
    if (c == '\'' || c == '"') return literal(start);
    if (c == '/') {
      ++p_;
      return add({.op = Op::Slash}, start);
    }
    if (c == ':') {
      ++p_;
      return add({.op = Op::Colon}, start);
    }
    if (c == '+' || c == '-') {
      ++p_;
      const int k = number(0, kMaxScale, "A SCALE FACTOR NEEDS ITS DIGITS");
      if (peek() != 'P') fail("A SIGNED NUMBER MUST BE A SCALE FACTOR (kP)");
      ++p_;
      return add({.op = Op::Scale, .w = c == '-' ? -k : k}, start);
    }
    int count = 1;
    bool counted = false;
    if (digit_next()) {
      count = number(0, kMaxCount, "");
      counted = true;
      c = peek();
      if (c == 'P') {
        if (count > kMaxScale) fail("SCALE FACTOR TOO LARGE");
        ++p_;
        return add({.op = Op::Scale, .w = count}, start);
      }
      if (count == 0) fail("A COUNT MUST BE AT LEAST 1");
    }
    if (c == 'X') {
      ++p_;
      if (count > kMaxPosition) fail("POSITION TOO LARGE");
      s_.width += count;
      return add({.op = Op::Right, .w = count}, start);
    }
    if (c == '/') {
      ++p_;
      s_.width += count;
      return add({.op = Op::Slash, .count = count}, start);
    }
    if (c == '(') {
      ++p_;
      if (depth + 1 >= kMaxDepth) fail("GROUPS NESTED TOO DEEPLY");
      const std::size_t open = s_.items.size();
      if (depth == 0) s_.revert = open;
      add({.op = Op::Open, .count = count}, start);
      const std::size_t slots0 = s_.slots, width0 = s_.width;
      list(depth + 1);
      const std::size_t close = s_.items.size();
      add({.op = Op::Close, .link = static_cast<std::int32_t>(open)}, p_ - 1);
      s_.items[open].link = static_cast<std::int32_t>(close);
      s_.slots = slots0 + (s_.slots - slots0) * static_cast<std::size_t>(count);
      s_.width = width0 + (s_.width - width0) * static_cast<std::size_t>(count);
      return;
    }
    if (c == 'T' && !counted) {
      ++p_;
      Op op = Op::Tab;
      if (peek() == 'L')
        op = Op::Left, ++p_;
      else if (peek() == 'R')
        op = Op::Right, ++p_;
      const int n = number(1, kMaxPosition, "T, TL AND TR NEED A POSITION OF AT LEAST 1");
      return add({.op = op, .w = n}, start);
    }
    data(count, start);
  }

  void literal(std::size_t start) {
    const char q = t_[p_++];
    Item x{.op = Op::Lit};
    x.lit = static_cast<std::uint32_t>(s_.lits.size());
    for (;;) {
      if (p_ >= t_.size()) fail("UNCLOSED QUOTE");
      const char c = t_[p_++];
      if (c == q) {
        if (p_ < t_.size() && t_[p_] == q) {
          s_.lits.push_back(q);
          ++p_;
          continue;
        }
        break;
      }
      s_.lits.push_back(c);
    }
    x.lit_len = static_cast<std::uint32_t>(s_.lits.size() - x.lit);
    s_.width += x.lit_len;
    add(x, start);
  }

  // w.d, then the exponent digits when the field takes them.
  void width_decimals(Item& x, int dmin, bool exp) {
    x.w = number(1, kMaxWidth, "FIELD WIDTH MISSING");
    if (peek() != '.') fail("FIELD NEEDS .d");
    ++p_;
    x.d =
        number(dmin, kMaxWidth, dmin > 0 ? "FIELD NEEDS AT LEAST ONE DECIMAL" : "DECIMALS MISSING");
    if (exp && peek() == 'E') {
      ++p_;
      x.e = number(1, kMaxExpDigits, "EXPONENT DIGITS MISSING");
    }
  }

  void data(int count, std::size_t start) {
    Item x;
    x.count = count;
    switch (peek()) {
      case 'I':
        ++p_;
        x.op = Op::I;
        x.w = number(0, kMaxWidth, "FIELD WIDTH MISSING");
        if (peek() == '.') {
          ++p_;
          x.m = number(0, kMaxWidth, "DIGITS MISSING AFTER .");
          if (x.w > 0 && x.m > x.w) fail("Iw.m NEEDS m NOT ABOVE w");
        }
        break;
      case 'F':
        ++p_;
        x.op = Op::F;
        width_decimals(x, 0, false);
        break;
      case 'E':
        ++p_;
        x.op = Op::E;
        if (peek() == 'S') {
          ++p_;
          x.op = Op::ES;
          width_decimals(x, 0, true);
        } else {
          // Ew.0 is allowed: see edit_e.
          width_decimals(x, 0, true);
        }
        break;
      case 'G':
        ++p_;
        x.op = Op::G;
        width_decimals(x, 1, true);
        break;
      case 'L':
        ++p_;
        x.op = Op::L;
        x.w = number(1, kMaxWidth, "FIELD WIDTH MISSING");
        break;
      case 'A':
        ++p_;
        x.op = Op::A;
        if (digit_next()) x.w = number(1, kMaxWidth, "FIELD WIDTH MISSING");
        break;
      default:
        fail("UNKNOWN FIELD");
    }
    s_.slots += static_cast<std::size_t>(count);
    s_.width += static_cast<std::size_t>(count) * (x.w > 0 ? x.w : 16);
    add(x, start);
  }

  std::string_view t_;
  FormatSpec& s_;
  std::size_t p_ = 0;
};

// ---------------------------------------------------------------------------------------
// The cache of parsed formats. Entries live to the end of the process and are never
// moved, so a pointer to one stays valid without a lock.

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TextEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
using SpecMap = std::unordered_map<std::string, std::unique_ptr<FormatSpec>, TextHash, TextEq>;

const FormatSpec* find_spec(std::string_view text) {
  // Each thread keeps the few formats it used last: a writer in a loop then finds its
  // format without touching the shared lock.
  constexpr int kRecent = 4;
  thread_local const FormatSpec* recent[kRecent] = {};
  thread_local int next = 0;
  for (const FormatSpec* s : recent)
    if (s != nullptr && s->text == text) return s;

  // Made on first use and never destroyed, so writes from static destructors still work.
  static std::shared_mutex& mutex = *new std::shared_mutex;
  static SpecMap& specs = *new SpecMap;
  const FormatSpec* found = nullptr;
  {
    std::shared_lock lock(mutex);
    auto it = specs.find(text);
    if (it != specs.end()) found = it->second.get();
  }
  if (found == nullptr) {
    // Parsed without the lock: a bad format stops the run, and the stop may itself write.
    auto spec = std::make_unique<FormatSpec>();
    spec->text = std::string(text);
    Parser(spec->text, *spec).run();
    std::unique_lock lock(mutex);
    auto [it, added] = specs.try_emplace(spec->text, std::move(spec));
    found = it->second.get();
  }
  recent[next] = found;
  next = (next + 1) % kRecent;
  return found;
}

// ---------------------------------------------------------------------------------------
// Field editors. Each writes its field into b and returns its length, or -1 when the
// value does not fit (or is not finite): the record builder then writes it in the wide form.

// Iw.m (w = 0: as narrow as the value allows).
int edit_int(char* b, std::int64_t v, int m) {
  const std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char dig[24];
  int nd = 0;
  // Iw.0 writes no digits for zero.
  if (u != 0 || m > 0) nd = static_cast<int>(std::to_chars(dig, dig + sizeof dig, u).ptr - dig);
  int len = 0;
  if (v < 0) b[len++] = '-';
  for (int k = nd; k < m; ++k) b[len++] = '0';
  std::memcpy(b + len, dig, nd);
  return len + nd;
}

// The exponent after the 'e' at p of a to_chars result ending at end.
int exponent_of(const char* p, const char* end) {
  int x = 0;
  for (const char* q = p + 2; q < end; ++q) x = x * 10 + (*q - '0');
  return p[1] == '-' ? -x : x;
}

// The decimal digits of ax (finite, >= 0) rounded to the nearest multiple of 10^-n
// (ties to even), as an integer D with no leading zeros (zero gives no digits), so that
// the rounded value is D * 10^-n. n may be negative. Returns the number of digits.
int fixed_digits(double ax, int n, char* dst) {
  char buf[kNumBuf];
  int nd = 0;
  if (n >= 0) {
    const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, n);
    if (r.ec != std::errc()) return -1;
    for (const char* q = buf; q < r.ptr; ++q)
      if (*q != '.' && (nd > 0 || *q != '0')) dst[nd++] = *q;
    return nd;
  }
  // Rounding left of the point (a negative scale factor): round the exact expansion
  // here, since rounding an already rounded string could round twice.
  const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 767);
  if (r.ec != std::errc()) return -1;
  const char* epos = static_cast<const char*>(std::memchr(buf, 'e', r.ptr - buf));
  const int x = exponent_of(epos, r.ptr);
  char s[800];
  int ns = 0;
  for (const char* q = buf; q < epos; ++q)
    if (*q != '.') s[ns++] = *q;
  const int keep = x + 1 + n;  // digits with place value of at least 10^-n
  if (keep < 0 || keep >= ns) return keep < 0 ? 0 : -1;
  bool rest = false;
  for (int k = keep + 1; k < ns; ++k) rest = rest || s[k] != '0';
  const bool odd = keep > 0 && ((s[keep - 1] - '0') & 1);
  const bool up = s[keep] > '5' || (s[keep] == '5' && (rest || odd));
  std::memcpy(dst + 1, s, keep);
  dst[0] = '0';
  if (up) {
    int k = keep;
    while (dst[k] == '9') dst[k--] = '0';
    ++dst[k];
  }
  int lead = 0;
  while (lead <= keep && dst[lead] == '0') ++lead;
  nd = keep + 1 - lead;
  std::memmove(dst, dst + lead, nd);
  return nd;
}

// 10^n for 0 <= n <= 308, to within a few units in the last place (used with a margin).
double pow10(int n) {
  static const auto table = [] {
    std::array<double, 309> t{};
    double p = 1.0;
    for (double& x : t) x = p, p *= 10.0;
    return t;
  }();
  return table[n];
}

// Fw.d with scale factor k (the value is written times 10^k). A value that rounds to
// zero is written without a minus sign.
int edit_f(char* b, double x, int w, int d, int k) {
  if (!std::isfinite(x) || w <= 0) return -1;
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  // Written value of at least 10^(w+1): too wide whatever the rounding; skip the digits.
  if (w - k + 1 >= 0 && w - k + 1 <= 308 && ax >= pow10(w - k + 1)) return -1;
  char dg[kNumBuf];
  const int nd = fixed_digits(ax, d + k, dg);
  if (nd < 0) return -1;
  const int intd = nd > d ? nd - d : 0;
  const bool sign = neg && nd > 0;
  int len = sign + intd + 1 + d;
  bool zero = false;  // the 0 before the point: needed for F.0, else only when it fits
  if (intd == 0 && (d == 0 || len + 1 <= w)) zero = true, ++len;
  if (len > w) return -1;
  char* q = b;
  if (sign) *q++ = '-';
  if (zero) *q++ = '0';
  std::memcpy(q, dg, intd);
  q += intd;
  *q++ = '.';
  if (nd >= d) {
    std::memcpy(q, dg + intd, d);
  } else {
    std::memset(q, '0', d - nd);
    std::memcpy(q + d - nd, dg, nd);
  }
  return len;
}

// The first n significant digits of ax (> 0, finite), rounded; returns the decimal
// exponent X of the first digit (ax ~ 0.d1d2... * 10^(X+1)).
int sig_digits(double ax, int n, char* dst) {
  char buf[kMaxWidth + 64];
  const auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, n - 1);
  const char* epos = static_cast<const char*>(std::memchr(buf, 'e', r.ptr - buf));
  int nd = 0;
  for (const char* q = buf; q < epos; ++q)
    if (*q != '.') dst[nd++] = *q;
  return exponent_of(epos, r.ptr);
}

constexpr int kBadScale = -2;

// Ew.d / Ew.dEe with scale factor k, or ESw.d / ESw.dEe (es). The E form writes
// 0.d1...dd (k = 0), with |k| zeros after the point (k < 0), or k digits before the
// point (k > 0); the 0 before the point only when it fits. Ew.0 writes d1.Enn. An exponent above 99
// without Ee takes the place of the letter: 0.1235+100.
int edit_e(char* b, double x, int w, int d, int e, int k, bool es) {
  if (!std::isfinite(x)) return -1;
  int nsig, before;
  // Ew.0 without a scale factor would keep no significant digit: it writes the one digit
  // before the point, as 1PEw.0 does (21600 gives 2.E+04).
  if (!es && d == 0 && k == 0) k = 1;
  if (es) {
    nsig = d + 1, before = 1, k = 1;
  } else if (k <= 0) {
    if (k <= -d) return kBadScale;
    nsig = d + k, before = 0;
  } else {
    if (k >= d + 2) return kBadScale;
    nsig = d + 1, before = k;
  }
  bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  char dg[kMaxWidth + 8];
  int pe = 0;
  if (ax == 0) {
    std::memset(dg, '0', nsig);
    neg = false;
  } else {
    pe = sig_digits(ax, nsig, dg) + 1 - k;
  }
  char ex[kMaxExpDigits + 3];
  int el = 0;
  const int ape = pe < 0 ? -pe : pe;
  const int ed = e > 0 ? e : (ape <= 99 ? 2 : 3);
  if (e > 0 || ape <= 99) ex[el++] = 'E';
  ex[el++] = pe < 0 ? '-' : '+';
  int lim = 1;
  for (int j = 0; j < ed; ++j) lim *= 10;
  if (ape >= lim) return -1;
  for (int j = ed - 1, v = ape; j >= 0; --j, v /= 10) ex[el + j] = static_cast<char>('0' + v % 10);
  el += ed;

  const int zeros = k < 0 ? -k : 0;
  int len = neg + before + 1 + zeros + (nsig - before) + el;
  const bool zero = before == 0 && len + 1 <= w;
  len += zero;
  if (len > w) return -1;
  char* q = b;
  if (neg) *q++ = '-';
  if (zero) *q++ = '0';
  std::memcpy(q, dg, before);
  q += before;
  *q++ = '.';
  std::memset(q, '0', zeros);
  q += zeros;
  std::memcpy(q, dg + before, nsig - before);
  q += nsig - before;
  std::memcpy(q, ex, el);
  return len;
}

// Gw.d / Gw.dEe for a real: F editing when the value rounded to d significant digits
// lies in [0.1, 10^d) (or is zero), followed by the blanks the exponent would take;
// else E editing with the scale factor.
int edit_g(char* b, double x, int w, int d, int e, int k) {
  if (!std::isfinite(x)) return -1;
  const int n = e > 0 ? e + 2 : 4;
  int fd;
  if (x == 0) {
    fd = d - 1;
  } else {
    char dg[kMaxWidth + 8];
    const int ee = sig_digits(std::fabs(x), d, dg) + 1;
    if (ee < 0 || ee > d) return edit_e(b, x, w, d, e, k, false);
    fd = d - ee;
  }
  char f[kMaxWidth + 8];
  const int len = edit_f(f, x, w - n, fd, 0);
  if (len < 0) return -1;
  std::memset(b, ' ', w);
  std::memcpy(b + (w - n - len), f, len);
  return w;
}

// A real that does not fit its field, in exponent form in room characters: the sign, one digit,
// the point, as many further digits as fit (at most 16, past which a double holds no more) and
// E with the signed exponent of two or more digits, as 1PEw.d writes it. Where that form keeps
// no digit after the point, the short form without plus sign or leading exponent zeros, which
// readers take as well, keeps more ("-1.2E1", "1E5"). Returns the length, or -1 when no form
// fits; room 0 asks for the shortest form at its length.
int edit_wide(char* b, double x, int room) {
  const bool neg = std::signbit(x) && x != 0;
  const double ax = std::fabs(x);
  const auto exp_text = [](int pe, bool full, char* q) {
    int n = 0;
    q[n++] = 'E';
    if (pe < 0 || full) q[n++] = pe < 0 ? '-' : '+';
    char t[8];
    const auto r = std::to_chars(t, t + sizeof t, pe < 0 ? -pe : pe);
    const int nd = static_cast<int>(r.ptr - t);
    for (int j = nd; full && j < 2; ++j) q[n++] = '0';
    std::memcpy(q + n, t, nd);
    return n + nd;
  };
  // The form with n digits after the first (no point when n is 0 in the short form).
  const auto form = [&](int n, bool full, char* q) {
    char dg[24];
    int pe = 0;
    if (ax == 0)
      std::memset(dg, '0', n + 1);
    else
      pe = sig_digits(ax, n + 1, dg);
    char ex[8];
    const int el = exp_text(pe, full, ex);
    int len = 0;
    if (neg) q[len++] = '-';
    q[len++] = dg[0];
    if (full || n > 0) q[len++] = '.';
    std::memcpy(q + len, dg + 1, n);
    len += n;
    std::memcpy(q + len, ex, el);
    return len + el;
  };
  char t[40];
  if (room <= 0) return form(0, false, b);
  int len = 0;
  for (int n = std::min(16, room); n >= 1; --n)
    if ((len = form(n, true, t)) <= room) {
      std::memcpy(b, t, len);
      return len;
    }
  for (int n = std::min(16, room); n >= 0; --n)
    if ((len = form(n, false, t)) <= room) {
      // The full form with no digit after the point is as good where it fits.
      char f[40];
      const int lf = form(0, true, f);
      if (n == 0 && lf <= room) {
        std::memcpy(b, f, lf);
        return lf;
      }
      std::memcpy(b, t, len);
      return len;
    }
  return -1;
}

// The current record: the text from start to the end of out, and the column pos where
// the next field goes. T and TL may move pos back over written text, which a later field
// then overwrites; a gap left by X or T is blank once something is written beyond it.
struct Record {
  std::string& out;
  std::size_t start = 0;
  std::size_t pos = 0;

  char* place(std::size_t n) {
    if (start + pos + n > out.size()) out.resize(start + pos + n, ' ');
    char* p = out.data() + start + pos;
    pos += n;
    return p;
  }
  void put(const char* p, std::size_t n) {
    if (n > 0) std::memcpy(place(n), p, n);
  }
  void fill(char c, std::size_t n) {
    if (n > 0) std::memset(place(n), c, n);
  }
  void end_line() {
    out.push_back('\n');
    start = out.size();
    pos = 0;
  }
};

const char* kind_name(int kind) {
  static const char* const names[] = {"AN INTEGER", "A REAL", "A LOGICAL", "A TEXT"};
  return names[kind];
}

}  // namespace

// ---------------------------------------------------------------------------------------

Fmt::Fmt(std::string_view spec, TextAlign align) : spec_(find_spec(spec)), align_(align) {
  values_.reserve(std::min<std::size_t>(spec_->slots, 64));
}

void Fmt::push_int(std::int64_t v) {
  values_.push_back({Value::Kind::Int, v, 0.0, 0});
  done_ = false;
}

void Fmt::push_real(double v, bool /*single: f32 values arrive widened exactly*/) {
  values_.push_back({Value::Kind::Real, 0, v, 0});
  done_ = false;
}

void Fmt::push_logical(bool v) {
  values_.push_back({Value::Kind::Logical, v ? 1 : 0, 0.0, 0});
  done_ = false;
}

void Fmt::push_text(std::string_view v) {
  values_.push_back({Value::Kind::Text, static_cast<std::int64_t>(texts_.size()), 0.0, v.size()});
  texts_.append(v);
  done_ = false;
}

const std::string& Fmt::str(Columns rule) const {
  if (!done_ || rule_ != rule) {
    render(rule);
    done_ = true;
    rule_ = rule;
  }
  return out_;
}

void Fmt::render(Columns rule) const {
  const FormatSpec& spec = *spec_;
  const std::vector<Item>& items = spec.items;
  const std::size_t nv = values_.size();
  out_.clear();
  const std::size_t passes = 1 + nv / std::max<std::size_t>(spec.slots, 1);
  out_.reserve(std::min<std::size_t>((spec.width + 1) * passes, std::size_t{1} << 20));
  Record rec{out_};
  std::size_t vi = 0;
  int scale = 0;
  struct Level {
    std::size_t open;
    std::int32_t left;
  };
  Level stack[kMaxDepth];
  int depth = 0;
  char b[kMaxWidth + 16];

  auto stop = [&](const Item& x, const char* what) {
    fatal_stop("FORMAT " + spec.text + ": VALUE " + std::to_string(vi + 1) + " IS " +
               kind_name(static_cast<int>(values_[vi].kind)) + ", " + what + " " +
               std::string(spec.source(x)));
  };
  auto real_of = [](const Value& v) {
    return v.kind == Value::Kind::Int ? static_cast<double>(v.i) : v.r;
  };
  auto text_of = [&](const Value& v) {
    return std::string_view(texts_).substr(static_cast<std::size_t>(v.i), v.len);
  };
  auto put_text = [&](std::string_view s, int w) {
    if (w == 0) return rec.put(s.data(), s.size());
    const std::size_t n = std::min<std::size_t>(s.size(), w);
    if (align_ == TextAlign::Right) rec.fill(' ', w - n);
    rec.put(s.data(), n);
    if (align_ == TextAlign::Left) rec.fill(' ', w - n);
  };

  // A finite number never turns into asterisks, and by the Apart rule never runs into the
  // number before it. There a field that follows the last character of a number keeps its
  // first column blank; a value that fills its F field there loses decimals, and a value that
  // does not fit the room left goes to exponent form in that room with as many digits as fit
  // (an F field's value taken with its scale factor); where no form fits (an integer too wide
  // for its I field, a real in a field of two or three columns) the value is written whole and
  // the record grows by what it needs. Values that fit print as the format gives them, and so
  // do the codes of I fields of one or two columns, which maps of cell codes put side by side
  // on purpose. The Exact rule treats every field as if it followed a blank.
  // An integer too wide for its I field right after a word of the text (a report's "TIME STEP"
  // before a step count of six digits in I5) keeps a blank before it in the same way; one that
  // fits prints as the format gives it, as a file name's digits after its stem do.
  const bool apart = rule == Columns::Apart;
  std::size_t num_end = 0;   // where the last number written ends in out_, 0 for none yet
  std::size_t word_end = 0;  // where the last text written ends in out_ if on a letter, else 0
  auto place_number = [&](const Item& x, const Value& v, int len, int w, const char* field) {
    if (v.kind == Value::Kind::Logical) {
      rec.put(field, len);
      return;
    }
    const std::size_t at = rec.start + rec.pos;
    // I fields of one or two columns are code maps (cell types, masks), read by column.
    const bool map_code = x.op == Op::I && x.w <= 2;
    const bool after_number =
        (apart && num_end != 0 && at == num_end && out_[num_end - 1] != ' ') ||
        (apart && x.op == Op::I && !map_code && word_end != 0 && at == word_end && len > w);
    const bool first_blank = len >= 0 && (len < w || field[0] == ' ');
    const bool fits = len >= 0 && len <= w && (first_blank || !after_number || map_code);
    if (fits) {
      rec.fill(' ', w - len);
      rec.put(field, len);
    } else if (x.op != Op::I && !std::isfinite(real_of(v))) {
      // After a number the asterisks keep the field's first column blank, the record growing
      // by one column only for a field of one.
      const int stars = after_number ? std::max(w - 1, 1) : w;
      if (after_number) rec.fill(' ', 1);
      rec.fill('*', stars);
    } else {
      const int room = w - (after_number ? 1 : 0);
      const double r = real_of(v);
      char e[kNumBuf];
      int n = -1;
      switch (x.op) {
        case Op::I:
          n = edit_int(e, v.i, x.m);
          break;
        case Op::F:
          // In the room left the field's own form, which may drop its leading 0; a full field
          // after a number gives up decimals, keeping a fixed-point figure.
          n = edit_f(e, r, room, x.d, scale);
          for (int dd = x.d - 1; n < 0 && len >= 0 && dd >= 0; --dd)
            n = edit_f(e, r, room, dd, scale);
          break;
        case Op::G:
          n = room > 0 ? edit_g(e, r, room, x.d, x.e, scale) : -1;
          break;
        default:
          n = room > 0 ? edit_e(e, r, room, x.d, x.e, scale, x.op == Op::ES) : -1;
          break;
      }
      if (x.op != Op::I && n < 0) {
        double y = r;
        if (x.op == Op::F && scale > 0) y *= pow10(std::min(scale, 308));
        if (x.op == Op::F && scale < 0) y /= pow10(std::min(-scale, 308));
        n = edit_wide(e, y, room);
        if (n < 0) n = edit_wide(e, y, 0);
      }
      if (n <= room) {
        rec.fill(' ', w - n);
      } else if (after_number) {
        rec.fill(' ', 1);
      }
      rec.put(e, n);
    }
    num_end = rec.start + rec.pos;
  };

  std::size_t pc = 0;
  for (;;) {
    if (pc == items.size()) {
      if (vi == nv) break;
      // Values remain: a new record from the last outer group, or from the start.
      if (!spec.revert_has_data)
        fatal_stop("FORMAT " + spec.text + ": NO FIELD TO WRITE VALUE " + std::to_string(vi + 1));
      rec.end_line();
      pc = spec.revert;
      continue;
    }
    const Item& x = items[pc];
    switch (x.op) {
      case Op::Open:
        stack[depth++] = {pc, x.count};
        break;
      case Op::Close:
        if (--stack[depth - 1].left > 0) {
          pc = stack[depth - 1].open;
        } else {
          --depth;
        }
        break;
      case Op::Slash:
        for (int r = 0; r < x.count; ++r) rec.end_line();
        break;
      case Op::Colon:
        if (vi == nv) goto done;
        break;
      case Op::Lit:
        rec.put(spec.lits.data() + x.lit, x.lit_len);
        word_end =
            x.lit_len > 0 &&
                    std::isalpha(static_cast<unsigned char>(spec.lits[x.lit + x.lit_len - 1])) != 0
                ? rec.start + rec.pos
                : 0;
        break;
      case Op::Right:
        rec.pos += x.w;
        break;
      case Op::Left:
        rec.pos -= std::min<std::size_t>(rec.pos, x.w);
        break;
      case Op::Tab:
        rec.pos = x.w - 1;
        break;
      case Op::Scale:
        scale = x.w;
        break;
      default:
        for (int r = 0; r < x.count; ++r, ++vi) {
          if (vi == nv) goto done;
          const Value& v = values_[vi];
          int len = -1;
          int w = x.w;
          switch (x.op) {
            case Op::I:
              if (v.kind != Value::Kind::Int) stop(x, "GIVEN TO");
              len = edit_int(b, v.i, x.m);
              if (w == 0) w = len;
              break;
            case Op::F:
            case Op::E:
            case Op::ES:
              if (v.kind != Value::Kind::Int && v.kind != Value::Kind::Real) stop(x, "GIVEN TO");
              if (x.op == Op::F)
                len = edit_f(b, real_of(v), w, x.d, scale);
              else
                len = edit_e(b, real_of(v), w, x.d, x.e, scale, x.op == Op::ES);
              break;
            case Op::G:
              if (v.kind == Value::Kind::Logical) {
                std::memset(b, ' ', w - 1);
                b[w - 1] = v.i ? 'T' : 'F';
                len = w;
              } else if (v.kind == Value::Kind::Text) {
                put_text(text_of(v), w);
                continue;
              } else {
                len = edit_g(b, real_of(v), w, x.d, x.e, scale);
              }
              break;
            case Op::L:
              if (v.kind != Value::Kind::Logical) stop(x, "GIVEN TO");
              std::memset(b, ' ', w - 1);
              b[w - 1] = v.i ? 'T' : 'F';
              len = w;
              break;
            default:  // A
              if (v.kind != Value::Kind::Text) stop(x, "GIVEN TO");
              put_text(text_of(v), w);
              continue;
          }
          if (len == kBadScale)
            fatal_stop("FORMAT " + spec.text + ": SCALE FACTOR " + std::to_string(scale) +
                       "P DOES NOT SUIT " + std::string(spec.source(x)));
          place_number(x, v, len, w, b);
        }
        break;
    }
    ++pc;
  }
done:
  rec.end_line();
}

// ---------------------------------------------------------------------------------------
// Free-format output.

namespace {

// The shortest text that reads back to the same value, always with a point or an
// exponent so that it reads back as a real.
template <class T>
void append_real(std::string& s, T v) {
  if (std::isnan(v)) {
    s += "NaN";
    return;
  }
  if (std::isinf(v)) {
    s += v < 0 ? "-Infinity" : "Infinity";
    return;
  }
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  bool real = false;
  for (char* q = buf; q < end; ++q) {
    if (*q == 'e') *q = 'E';
    if (*q == 'E' || *q == '.') real = true;
  }
  s.append(buf, end);
  if (!real) s += ".0";
}

}  // namespace

void ListOut::add_int(std::int64_t v) {
  char buf[24];
  line_ += ' ';
  line_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void ListOut::add_logical(bool v) { line_ += v ? " T" : " F"; }

ListOut& ListOut::operator<<(f32 v) {
  line_ += ' ';
  append_real(line_, v);
  return *this;
}

ListOut& ListOut::operator<<(f64 v) {
  line_ += ' ';
  append_real(line_, v);
  return *this;
}

ListOut& ListOut::operator<<(std::string_view v) {
  line_ += ' ';
  line_ += v;
  return *this;
}

}  // namespace kova
