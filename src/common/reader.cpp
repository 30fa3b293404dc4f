// Input files read line by line, and the free-format (list-directed) reads of the
// control and side files: value scanning with separators, empty values, repeat counts,
// quoted text and slash, and the conversion of each value to its variable's type.
#include "common/reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/fatal.hpp"
#include "common/files.hpp"
#include "common/run.hpp"

namespace kova {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// A character that ends an unquoted value.
bool ends_value(char ch) { return is_blank(ch) || ch == ',' || ch == '/'; }

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

bool parse_int(std::string_view t, i32& out) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return false;
  i32 v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}

// A real in the forms Fortran list input accepts: [sign] digits [. [digits]] or
// [sign] . digits, then optionally an exponent E, D (either case) or a bare sign,
// followed by [sign] digits ("1.5E3", "1.5D-3", "1.5+3"). The value is converted
// straight to T, so an f32 is rounded once from the decimal text.
template <class T>
bool parse_real(std::string_view t, T& out) {
  std::size_t k = 0;
  const std::size_t n = t.size();
  bool neg = false;
  if (k < n && (t[k] == '+' || t[k] == '-')) neg = t[k++] == '-';
  const std::size_t int0 = k;
  while (k < n && is_digit(t[k])) ++k;
  const std::string_view ints = t.substr(int0, k - int0);
  std::string_view frac;
  if (k < n && t[k] == '.') {
    const std::size_t f0 = ++k;
    while (k < n && is_digit(t[k])) ++k;
    frac = t.substr(f0, k - f0);
  }
  if (ints.empty() && frac.empty()) return false;
  bool exp_neg = false;
  std::string_view exps;
  if (k < n) {
    if (t[k] == 'E' || t[k] == 'e' || t[k] == 'D' || t[k] == 'd')
      ++k;
    else if (t[k] != '+' && t[k] != '-')
      return false;
    if (k < n && (t[k] == '+' || t[k] == '-')) exp_neg = t[k++] == '-';
    const std::size_t e0 = k;
    while (k < n && is_digit(t[k])) ++k;
    exps = t.substr(e0, k - e0);
    if (exps.empty() || k != n) return false;
  }

  std::string s;
  s.reserve(t.size() + 4);
  if (neg) s += '-';
  if (ints.empty()) s += '0';
  s += ints;
  if (!frac.empty()) {
    s += '.';
    s += frac;
  }
  if (!exps.empty()) {
    s += exp_neg ? "e-" : "e";
    s += exps;
  }
  T v{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
    out = v;
    return true;
  }
  if (r.ec != std::errc::result_out_of_range) return false;
  // Out of range: too large is an error; too small rounds to zero. The decimal
  // position of the first significant digit tells which.
  long long e = 0;
  for (char ch : exps) e = std::min(e * 10 + (ch - '0'), 1000000000LL);
  if (exp_neg) e = -e;
  std::size_t lead = 0;
  while (lead < ints.size() && ints[lead] == '0') ++lead;
  long long mag;
  if (lead < ints.size()) {
    mag = static_cast<long long>(ints.size() - lead) + e;
  } else {
    std::size_t z = 0;
    while (z < frac.size() && frac[z] == '0') ++z;
    mag = e - static_cast<long long>(z);
  }
  if (mag > 0) return false;
  out = neg ? -T(0) : T(0);
  return true;
}

// Logical text: an optional point, then T or F in either case; the rest is ignored.
bool parse_logical(std::string_view t, bool& out) {
  if (!t.empty() && t.front() == '.') t.remove_prefix(1);
  if (t.empty()) return false;
  if (t.front() == 'T' || t.front() == 't') {
    out = true;
    return true;
  }
  if (t.front() == 'F' || t.front() == 'f') {
    out = false;
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// InputFile

bool InputFile::open(const std::string& path, std::string_view display_name) {
  close();
  std::FILE* f = open_for_reading(path);
  if (f == nullptr) return false;
  // A folder opens on this platform but cannot be read as lines.
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    std::fclose(f);
    errno = err;
    return false;
  }
  f_ = f;
  if (display_name.empty()) {
    const std::size_t slash = path.find_last_of('/');
    name_ = upper(slash == std::string::npos ? path : path.substr(slash + 1));
  } else {
    name_ = std::string(display_name);
  }
  buf_.resize(kBufferSize);
  return true;
}

void InputFile::open_input(std::string_view name) {
  const std::string path = require_input(name);
  if (!open(path, upper(name)))
    fatal_stop("CANNOT OPEN INPUT FILE: " + upper(name) + " (" + std::strerror(errno) + ")");
}

void InputFile::close() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
  line_.clear();
  rows_end_.clear();
  line_no_ = 0;
  have_line_ = false;
  stepped_back_ = false;
  bpos_ = blen_ = 0;
}

bool InputFile::fill() {
  if (f_ == nullptr) return false;
  bpos_ = 0;
  blen_ = std::fread(buf_.data(), 1, buf_.size(), f_);
  if (blen_ == 0 && std::ferror(f_)) {
    // A failing disk must not pass for the end of the file.
    fatal_stop("CANNOT READ INPUT FILE: " + name_ + " AFTER LINE " + std::to_string(line_no_) +
               " (" + std::strerror(errno) + ")");
  }
  return blen_ > 0;
}

bool InputFile::fetch() {
  if (stepped_back_) {
    stepped_back_ = false;
    return true;
  }
  scratch_.clear();
  bool any = false;
  for (;;) {
    if (bpos_ == blen_ && !fill()) break;
    const char* b = buf_.data() + bpos_;
    const std::size_t avail = blen_ - bpos_;
    const void* nl = std::memchr(b, '\n', avail);
    any = true;
    if (nl != nullptr) {
      const std::size_t len = static_cast<const char*>(nl) - b;
      scratch_.append(b, len);
      bpos_ += len + 1;
      break;
    }
    scratch_.append(b, avail);
    bpos_ = blen_;
  }
  if (!any) {
    have_line_ = false;  // line_ keeps the last line for messages
    return false;
  }
  if (!scratch_.empty() && scratch_.back() == '\r') scratch_.pop_back();
  // A first line that holds a carriage return inside it comes from a file whose lines end in a
  // carriage return alone: read as one line, every card and record in it would be missed.
  if (line_no_ == 0 && scratch_.find('\r') != std::string::npos)
    fatal_stop("INPUT FILE " + name_ +
               ": ITS LINES END IN A CARRIAGE RETURN ALONE (CR, THE LINE END OF OLD MAC "
               "SYSTEMS), SO THE WHOLE FILE READS AS ONE LINE: SAVE IT WITH LF OR CRLF LINE "
               "ENDS (CR FOUND IN LINE 1 AFTER COLUMN " +
               std::to_string(scratch_.find('\r')) + ")");
  line_.swap(scratch_);
  ++line_no_;
  have_line_ = true;
  return true;
}

bool InputFile::next_line(std::string& line) {
  if (!fetch()) return false;
  line = line_;
  return true;
}

void InputFile::step_back() {
  if (have_line_) stepped_back_ = true;
}

void InputFile::rewind() {
  if (f_ != nullptr) {
    std::fseek(f_, 0, SEEK_SET);
    std::clearerr(f_);
  }
  line_.clear();
  line_no_ = 0;
  have_line_ = false;
  stepped_back_ = false;
  bpos_ = blen_ = 0;
}

bool InputFile::at_end() {
  if (stepped_back_) return false;
  if (bpos_ < blen_) return false;
  return !fill();
}

std::string InputFile::detail() const {
  return " LINE " + std::to_string(line_no_) + " OF " + name_ + ": " + line_;
}

ListRead InputFile::read() { return ListRead(*this); }

// ---------------------------------------------------------------------------------------
// ListRead

ListRead::ListRead(ListRead&& o) noexcept
    : f_(o.f_),
      status_(o.status_),
      started_(o.started_),
      ended_(o.ended_),
      finished_(o.finished_),
      need_sep_(o.need_sep_),
      taken_(o.taken_),
      asked_(o.asked_),
      pos_(o.pos_),
      repeat_left_(o.repeat_left_),
      repeat_null_(o.repeat_null_),
      repeat_quoted_(o.repeat_quoted_),
      repeat_tok_(std::move(o.repeat_tok_)),
      text_(std::move(o.text_)),
      last_col_(o.last_col_),
      repeat_col_(o.repeat_col_) {
  o.finished_ = true;
}

std::string ListRead::left_over() const {
  std::string s;
  if (repeat_left_ > 0 && !repeat_null_) s = std::to_string(repeat_left_) + "*" + repeat_tok_;
  if (status_ != ReadStatus::OK || pos_ > f_->line_.size()) return s;
  std::string_view rest = std::string_view(f_->line_).substr(pos_);
  while (!rest.empty() && (is_blank(rest.front()) || rest.front() == ',')) rest.remove_prefix(1);
  while (!rest.empty() && (is_blank(rest.back()) || rest.back() == ',')) rest.remove_suffix(1);
  if (!rest.empty()) {
    if (!s.empty()) s += ' ';
    s += rest;
  }
  return s;
}

void ListRead::fail() {
  status_ = ReadStatus::ERROR;
  ended_ = true;
  repeat_left_ = 0;
}

void ListRead::finish() {
  if (finished_) return;
  finished_ = true;
  // A read that took no line (no values asked for) passes over one line.
  if (!started_ && !ended_ && !f_->fetch()) status_ = ReadStatus::END;
}

bool ListRead::scan_quoted(std::string& out) {
  const std::string* s = &f_->line_;
  const char q = (*s)[pos_++];
  out.clear();
  for (;;) {
    if (pos_ >= s->size()) {
      // Quoted text goes on at the start of the next line (the line end adds nothing).
      if (!f_->fetch()) {
        status_ = ReadStatus::END;
        ended_ = true;
        return false;
      }
      s = &f_->line_;
      pos_ = 0;
      continue;
    }
    const char ch = (*s)[pos_++];
    if (ch != q) {
      out += ch;
      continue;
    }
    if (pos_ < s->size() && (*s)[pos_] == q) {  // a doubled quote stands for one
      out += q;
      ++pos_;
      continue;
    }
    // The closing quote must be followed by a separator or the line end.
    if (pos_ < s->size() && !ends_value((*s)[pos_])) {
      fail();
      return false;
    }
    return true;
  }
}

ListRead::Item ListRead::next_item(std::string_view& tok, bool& quoted) {
  ++asked_;
  if (ended_ || finished_) return Item::Done;
  if (repeat_left_ > 0) {
    --repeat_left_;
    if (repeat_null_) return Item::Null;
    tok = repeat_tok_;
    quoted = repeat_quoted_;
    last_col_ = repeat_col_;
    return Item::Value;
  }
  // Find the start of the next value, taking further lines as needed.
  for (;;) {
    if (!started_ || pos_ >= f_->line_.size()) {
      if (!f_->fetch()) {
        status_ = ReadStatus::END;
        ended_ = true;
        return Item::Done;
      }
      started_ = true;
      pos_ = 0;
      continue;
    }
    const char ch = f_->line_[pos_];
    if (is_blank(ch)) {
      ++pos_;
      continue;
    }
    if (ch == ',') {
      ++pos_;
      if (need_sep_) {  // the comma that ends the previous value
        need_sep_ = false;
        continue;
      }
      return Item::Null;
    }
    break;
  }
  need_sep_ = true;
  const std::string& s = f_->line_;
  last_col_ = repeat_col_ = pos_;
  if (s[pos_] == '/') {
    ended_ = true;
    return Item::Done;
  }

  // A repeat count: digits directly followed by '*'.
  int repeat = 0;
  {
    std::size_t k = pos_;
    while (k < s.size() && is_digit(s[k])) ++k;
    if (k > pos_ && k < s.size() && s[k] == '*') {
      i32 r = 0;
      if (!parse_int(std::string_view(s).substr(pos_, k - pos_), r) || r < 1) {
        fail();
        return Item::Done;
      }
      repeat = r;
      pos_ = k + 1;
    }
  }

  bool null = false;
  quoted = false;
  if (repeat > 0 && (pos_ >= s.size() || ends_value(s[pos_]))) {
    null = true;  // r* stands for r empty values
  } else if (s[pos_] == '\'' || s[pos_] == '"') {
    if (!scan_quoted(text_)) return Item::Done;
    tok = text_;
    quoted = true;
  } else {
    const std::size_t b = pos_;
    while (pos_ < s.size() && !ends_value(s[pos_])) ++pos_;
    tok = std::string_view(s).substr(b, pos_ - b);
  }
  if (repeat > 1) {
    repeat_left_ = repeat - 1;
    repeat_null_ = null;
    repeat_quoted_ = quoted;
    if (!null) {
      repeat_tok_.assign(tok);
      tok = repeat_tok_;
    }
  }
  return null ? Item::Null : Item::Value;
}

int ListRead::values_left() const {
  int n = repeat_left_ > 0 && !repeat_null_ ? repeat_left_ : 0;
  if (status_ != ReadStatus::OK || !started_ || ended_ || pos_ > f_->line_.size()) return n;
  const std::string_view s(f_->line_);
  std::size_t k = pos_;
  for (;;) {
    while (k < s.size() && (is_blank(s[k]) || s[k] == ',')) ++k;
    if (k >= s.size() || s[k] == '/') return n;
    const std::size_t b = k;
    while (k < s.size() && !ends_value(s[k])) ++k;
    std::string_view tok = s.substr(b, k - b);
    // r*v stands for r values, r* for r empty ones.
    int r = 1;
    const std::size_t star = tok.find('*');
    if (star != std::string_view::npos) {
      i32 count = 0;
      if (!parse_int(tok.substr(0, star), count) || count < 1) return n;
      tok.remove_prefix(star + 1);
      if (tok.empty()) continue;
      r = count;
    }
    double v = 0.0;
    if (!parse_real(tok, v)) return n;
    n = static_cast<int>(std::min<long long>(static_cast<long long>(n) + r, 1 << 30));
  }
}

std::string ListRead::values_left_note(std::size_t taken) const {
  const int left = values_left();
  if (left == 0) return {};
  const std::string comma =
      decimal_comma(f_->line_) != std::string_view::npos
          ? " (A COMMA BETWEEN DIGITS SPLITS ONE NUMBER IN TWO: A DECIMAL IS WRITTEN WITH A POINT)"
          : "";
  return "THE RECORD HOLDS " + std::to_string(taken + static_cast<std::size_t>(left)) +
         " VALUES, " + std::to_string(left) + " MORE THAN THE " + std::to_string(taken) +
         " IT TAKES: '" + left_over() +
         "' LEFT OVER (A NOTE AFTER THE VALUES STANDS AFTER A SLASH OR BEGINS WITH A LETTER)" +
         comma;
}

std::string ListRead::taken_comma_note() const {
  if (status_ != ReadStatus::OK || !started_ || pos_ > f_->line_.size()) return {};
  const std::string& s = f_->line_;
  const std::size_t right = decimal_comma(s);
  if (right == std::string::npos || right > pos_ + 1) return {};
  // A comma is a separator too: "3,2" or "2,2,50.0" are values in a line written with commas.
  // Only in a line whose values stand apart by blanks, and whose every comma stands between
  // digits, is such a comma taken for a decimal one.
  std::size_t commas = 0, between_digits = 0;
  for (char ch : s) commas += ch == ',' ? 1 : 0;
  for (std::size_t at = decimal_comma(s); at != std::string::npos; at = decimal_comma(s, at))
    ++between_digits;
  const std::size_t first = s.find_first_not_of(" \t");
  const std::size_t last = s.find_last_not_of(" \t");
  const bool blanks_between =
      first != std::string::npos &&
      s.substr(first, last - first + 1).find_first_of(" \t") != std::string::npos;
  if (commas != between_digits || !blanks_between) return {};
  std::size_t left = right - 1;
  while (left > 0 && is_digit(s[left - 1])) --left;
  if (left > 0 && (s[left - 1] == '+' || s[left - 1] == '-')) --left;
  std::size_t end = right;
  while (end < s.size() && !ends_value(s[end])) ++end;
  const std::string written = s.substr(left, end - left);
  std::string point = written;
  point[right - 1 - left] = '.';
  return "'" + written + "' READS AS TWO VALUES, " + s.substr(left, right - 1 - left) + " AND " +
         s.substr(right, end - right) +
         ": A COMMA SEPARATES VALUES, AND A DECIMAL FRACTION IS WRITTEN WITH A POINT (" + point +
         ")";
}

bool holds_data(std::string_view line) {
  const std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  const auto digit = [&](std::size_t k) { return k < line.size() && is_digit(line[k]); };
  std::size_t k = a;
  if (line[k] == '+' || line[k] == '-') ++k;
  if (k < line.size() && line[k] == '.') return digit(k + 1);
  return digit(k);
}

std::size_t decimal_comma(std::string_view line, std::size_t from) {
  for (std::size_t c = line.find(',', from); c != std::string_view::npos;
       c = line.find(',', c + 1)) {
    if (c == 0 || c + 1 >= line.size() || !is_digit(line[c - 1]) || !is_digit(line[c + 1]))
      continue;
    // The text before the comma back to its separator: whole digits with an optional sign.
    std::size_t b = c;
    while (b > 0 && is_digit(line[b - 1])) --b;
    if (b > 0 && (line[b - 1] == '+' || line[b - 1] == '-')) --b;
    if (b > 0 && !ends_value(line[b - 1])) continue;
    return c + 1;
  }
  return std::string_view::npos;
}

ListRead& ListRead::operator>>(i32& v) {
  std::string_view t;
  bool q = false;
  if (next_item(t, q) == Item::Value) {
    last_ = t;
    if (q || !parse_int(t, v))
      fail();
    else
      ++taken_;
  }
  return *this;
}

ListRead& ListRead::operator>>(f32& v) {
  std::string_view t;
  bool q = false;
  if (next_item(t, q) == Item::Value) {
    last_ = t;
    if (q || !parse_real(t, v))
      fail();
    else
      ++taken_;
  }
  return *this;
}

ListRead& ListRead::operator>>(f64& v) {
  std::string_view t;
  bool q = false;
  if (next_item(t, q) == Item::Value) {
    last_ = t;
    if (q || !parse_real(t, v))
      fail();
    else
      ++taken_;
  }
  return *this;
}

ListRead& ListRead::operator>>(b32& v) {
  std::string_view t;
  bool q = false;
  bool b = false;
  if (next_item(t, q) == Item::Value) {
    if (q || !parse_logical(t, b)) {
      fail();
    } else {
      v = b32(b);
      ++taken_;
    }
  }
  return *this;
}

ListRead& ListRead::operator>>(b8& v) {
  std::string_view t;
  bool q = false;
  bool b = false;
  if (next_item(t, q) == Item::Value) {
    if (q || !parse_logical(t, b)) {
      fail();
    } else {
      v = b8(b);
      ++taken_;
    }
  }
  return *this;
}

bool ListRead::take_text(std::string& s) {
  std::string_view t;
  bool q = false;
  if (next_item(t, q) != Item::Value) return false;
  s.assign(t);
  ++taken_;
  return true;
}

ListRead& ListRead::operator>>(std::string& v) {
  take_text(v);
  return *this;
}

ListRead& ListRead::skip(int n) {
  std::string_view t;
  bool q = false;
  for (int k = 0; k < n; ++k)
    if (next_item(t, q) == Item::Done) break;
  return *this;
}

}  // namespace kova
