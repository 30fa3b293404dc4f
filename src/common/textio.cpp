// Console lines, text files, files replaced whole in one step, and the two run logs.
#include "common/textio.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/fatal.hpp"
#include "common/files.hpp"
#include "common/format.hpp"
#include "common/run.hpp"

namespace kova {

namespace {

// Length of the well-formed UTF-8 character of two to four bytes at the start of t that is
// no C1 control; 0 when there is none.
std::size_t utf8_length(std::string_view t) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong form
    if (c == 0xED) hi = 0x9F;  // no surrogate
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (t.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(k) < 0x80 || b(k) > 0xBF) return 0;
  if (c == 0xC2 && b(1) <= 0x9F) return 0;  // U+0080 .. U+009F
  return n;
}

}  // namespace

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') {
      out += static_cast<char>(c);
      ++k;
      continue;
    }
    if (const std::size_t n = c >= 0x80 ? utf8_length(text.substr(k)) : 0; n > 0) {
      out.append(text.substr(k, n));
      k += n;
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
    ++k;
  }
  return out;
}

void console(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void console_text(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void console(const Fmt& f) { console_text(f.str()); }

bool TextOut::open(const std::string& path, FileMode mode, Columns rule) {
  close();
  f_ = std::fopen(path.c_str(), mode == FileMode::Create ? "wb" : "ab");
  path_ = path;
  rule_ = rule;
  return f_ != nullptr;
}

void TextOut::open_or_stop(const std::string& path, FileMode mode, Columns rule) {
  if (!open(path, mode, rule))
    fatal_stop("CANNOT OPEN OUTPUT FILE: " + path + " (" + std::strerror(errno) + ")");
}

// Every write, flush and close is checked here, once for all text output: a full disk or a
// lost device stops the run naming the file instead of leaving a short file behind.
void TextOut::fail() {
  const std::string why = errno != 0 ? std::strerror(errno) : "WRITE ERROR";
  std::FILE* f = f_;
  f_ = nullptr;
  if (f != nullptr) std::fclose(f);
  fatal_stop("CANNOT WRITE OUTPUT FILE: " + path_ + " (" + why + ")");
}

void TextOut::line(std::string_view s) {
  if (f_ == nullptr) return;
  text(s);
  errno = 0;
  if (std::fputc('\n', f_) == EOF) fail();
}

void TextOut::text(std::string_view s) {
  if (f_ == nullptr || s.empty()) return;
  errno = 0;
  if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) fail();
}

void TextOut::write(const Fmt& f) { text(f.str(rule_)); }

void TextOut::flush() {
  if (f_ == nullptr) return;
  errno = 0;
  if (std::fflush(f_) != 0) fail();
}

void TextOut::close() {
  if (f_ == nullptr) return;
  std::FILE* f = f_;
  f_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) {
    const std::string why = errno != 0 ? std::strerror(errno) : "WRITE ERROR";
    fatal_stop("CANNOT WRITE OUTPUT FILE: " + path_ + " (" + why + ")");
  }
}

void ReplaceFile::open(const std::string& path) {
  abandon();
  path_ = path;
  tmp_ = path + ".tmp";
  // From before the temporary is made until it is renamed or removed, a signal does not end
  // the run at once: no half-written temporary stays.
  file_replacement_begins();
  held_ = true;
  f_ = std::fopen(tmp_.c_str(), "wb");
  if (f_ == nullptr) fail("CANNOT CREATE", errno);
  // Large blocks: a snapshot is many short records.
  std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
  stop_for_a_test(path);
}

void ReplaceFile::text(std::string_view s) {
  if (f_ == nullptr || s.empty()) return;
  if (std::fwrite(s.data(), 1, s.size(), f_) != s.size()) fail("CANNOT WRITE", errno);
}

void ReplaceFile::line(std::string_view s) {
  text(s);
  if (f_ != nullptr && std::fputc('\n', f_) == EOF) fail("CANNOT WRITE", errno);
}

void ReplaceFile::write(const Fmt& f) { text(f.str()); }

void ReplaceFile::commit() {
  if (f_ == nullptr) return;
  if (std::fflush(f_) != 0) fail("CANNOT WRITE", errno);
  if (::fsync(::fileno(f_)) != 0) fail("CANNOT WRITE TO THE DISK", errno);
  std::FILE* f = f_;
  f_ = nullptr;
  if (std::fclose(f) != 0) fail("CANNOT CLOSE", errno);
  if (std::rename(tmp_.c_str(), path_.c_str()) != 0) fail("CANNOT PUT IN PLACE", errno);
  // The new name itself is on the disk only once the folder is.
  const std::size_t slash = path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  tmp_.clear();
  release();
}

void ReplaceFile::abandon() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
  if (!tmp_.empty()) std::remove(tmp_.c_str());
  tmp_.clear();
  release();
}

void ReplaceFile::release() {
  if (!held_) return;
  held_ = false;
  file_replacement_ends();
}

void ReplaceFile::fail(const char* what, int err) {
  const std::string why = err != 0 ? std::strerror(err) : "WRITE ERROR";
  // The stop ends the run: a signal meanwhile waits for its message.
  held_ = false;
  abandon();
  fatal_stop(std::string(what) + " OUTPUT FILE: " + path_ + " (" + why +
             "); ANY EARLIER FILE OF THAT NAME IS KEPT");
}

void RunLog::create() {
  const std::string path = out_path(name_);
  std::string why;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (held_ != nullptr) std::fclose(held_);
    held_ = std::fopen(path.c_str(), "wb");
    created_ = held_ != nullptr;
    if (!created_) why = std::strerror(errno);
  }
  if (!why.empty()) fatal_stop("CANNOT CREATE THE RUN LOG: " + path + " (" + why + ")");
}

void RunLog::release() {
  std::lock_guard<std::mutex> lock(mu_);
  if (held_ != nullptr) std::fclose(held_);
  held_ = nullptr;
}

void RunLog::reset() {
  std::lock_guard<std::mutex> lock(mu_);
  if (held_ != nullptr) std::fclose(held_);
  held_ = nullptr;
  created_ = false;
}

void RunLog::emit(std::string_view s) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!created_) return;  // before the output folder exists nothing can be logged
  if (held_ != nullptr) {
    std::fwrite(s.data(), 1, s.size(), held_);
    return;
  }
  const std::string path = out_path(name_);
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return;
  std::fwrite(s.data(), 1, s.size(), f);
  std::fclose(f);
}

void RunLog::line(std::string_view s) {
  std::string t(s);
  t += '\n';
  emit(t);
}

void RunLog::text(std::string_view s) { emit(s); }

void RunLog::write(const Fmt& f) { emit(f.str()); }

void RunLog::flush() {
  std::lock_guard<std::mutex> lock(mu_);
  if (held_ != nullptr) std::fflush(held_);
}

RunLog& kova_out() {
  static RunLog log("KOVA.OUT");
  return log;
}

RunLog& kovalog() {
  static RunLog log("KOVALOG.OUT");
  return log;
}

}  // namespace kova
