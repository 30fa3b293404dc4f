// Binary output: item encoding in little-endian byte order, raw streams, framed
// sequential records and fixed-length direct-access records. Every write is checked;
// a file that cannot be written stops the run naming it and the system error.
#include "common/binio.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/fatal.hpp"
#include "common/run.hpp"

namespace kova {

static_assert(sizeof(off_t) == 8, "direct-access files need 64-bit file offsets");
// The encoders below take an f32 or i32 as exactly 4 bytes and an f64 as exactly 8, so a platform
// with other sizes is refused at compile time.
static_assert(sizeof(f32) == 4 && sizeof(f64) == 8 && sizeof(i32) == 4);

namespace {

// Bytes are composed by shifts, so the file order is little-endian on any host.
void store_le32(unsigned char* d, std::uint32_t v) {
  // The narrowing cast keeps the low 8 bits, so 0x01020304 is stored as 04 03 02 01.
  d[0] = static_cast<unsigned char>(v);
  d[1] = static_cast<unsigned char>(v >> 8);
  d[2] = static_cast<unsigned char>(v >> 16);
  d[3] = static_cast<unsigned char>(v >> 24);
}

void store_le64(unsigned char* d, std::uint64_t v) {
  for (int k = 0; k < 8; ++k) d[k] = static_cast<unsigned char>(v >> (8 * k));
}

std::uint32_t load_le32(const unsigned char* s) {
  // Each byte is widened before its shift; otherwise s[3] << 24 would be done in signed int and a
  // byte of 0x80 or more would reach the sign bit.
  return static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
         static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
}

std::uint64_t load_le64(const unsigned char* s) {
  std::uint64_t v = 0;
  // Starts at the last byte, the most significant one, so that each pass moves what is gathered up
  // by 8 bits and s[0] ends lowest.
  for (int k = 7; k >= 0; --k) v = v << 8 | s[k];
  return v;
}

// Reads errno as it stands, so a fault has to be raised straight after the call that failed,
// before another call can change it.
std::string system_error() { return std::strerror(errno); }

[[noreturn]] void open_fault(const std::string& path) {
  fatal_stop("CANNOT OPEN OUTPUT FILE: " + path + " (" + system_error() + ")");
}

[[noreturn]] void write_fault(const std::string& path) {
  fatal_stop("CANNOT WRITE OUTPUT FILE: " + path + " (" + system_error() + ")");
}

void write_or_stop(std::FILE* f, const void* p, std::size_t n, const std::string& path) {
  // Empty buffers and zero-length padding end here, so p may be null when n is 0.
  if (n == 0) return;
  // The bytes may only reach the stdio buffer here, so a full disk can show up as late as a seek,
  // a flush or the close, which are checked for that reason.
  if (std::fwrite(p, 1, n, f) != n) write_fault(path);
}

void seek_or_stop(std::FILE* f, std::int64_t pos, const std::string& path) {
  // Seeking first writes out pending buffered output, so a failure here can be that of an earlier
  // write.
  if (fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0) write_fault(path);
}

void flush_to_disk(std::FILE* f, const std::string& path) {
  if (f == nullptr) return;
  // The stdio buffer must go to the system first, since fsync only covers what the system already
  // holds.
  if (std::fflush(f) != 0) write_fault(path);
  // A file system that cannot sync (a pipe, some network mounts) has still taken the data.
  if (fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) write_fault(path);
}

// Closing flushes what stdio still holds; a failure there means lost data.
void close_or_stop(std::FILE*& f, const std::string& path) {
  if (f == nullptr) return;
  std::FILE* g = f;
  // The stream is gone after fclose even when that fails, so the caller's pointer is cleared first
  // and a later close, such as the destructor's, finds nothing to do.
  f = nullptr;
  if (std::fclose(g) != 0) write_fault(path);
}

std::int64_t file_size(std::FILE* f) {
  // Leaves the position at the end of the file; a caller that reads from the start must seek back.
  // A stream that cannot seek, such as a pipe, gives -1.
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  return static_cast<std::int64_t>(ftello(f));
}

}  // namespace

// ---- ByteBuffer ----

void ByteBuffer::put(i32 v) {
  unsigned char d[4];
  store_le32(d, static_cast<std::uint32_t>(v));
  b_.insert(b_.end(), d, d + 4);
}

void ByteBuffer::put(f32 v) {
  unsigned char d[4];
  // The bit pattern is copied, not the value converted: 1.0 is 0x3F800000 and goes out as 00 00 80
  // 3F.
  store_le32(d, std::bit_cast<std::uint32_t>(v));
  b_.insert(b_.end(), d, d + 4);
}

void ByteBuffer::put(f64 v) {
  unsigned char d[8];
  store_le64(d, std::bit_cast<std::uint64_t>(v));
  b_.insert(b_.end(), d, d + 8);
}

void ByteBuffer::put(b32 v) { put(v.bits); }

void ByteBuffer::text(std::string_view s, int n) {
  // A negative width would become a huge size_t in the cast below.
  if (n <= 0) return;
  const std::size_t w = static_cast<std::size_t>(n);
  // With n = 5, "ABC" gives k = 3 and two blanks, while "ABCDEFG" gives k = 5 and no padding.
  const std::size_t k = std::min(s.size(), w);
  b_.insert(b_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k));
  b_.insert(b_.end(), w - k, static_cast<unsigned char>(' '));
}

void ByteBuffer::raw(const void* p, std::size_t n) {
  const auto* c = static_cast<const unsigned char*>(p);
  b_.insert(b_.end(), c, c + n);
}

// ---- ByteReader ----

bool ByteReader::take(void* dst, std::size_t n) {
  // pos_ never exceeds n_, so the subtraction cannot wrap, whereas pos_ + n could. With 10 bytes
  // and pos_ = 8, a request for 4 fails as 4 > 2; pos_ stays at 8 and every later take fails too,
  // even one that would fit.
  if (!ok_ || n > n_ - pos_) {
    ok_ = false;
    // The destination is zeroed so that the getters can decode it without testing the result.
    std::memset(dst, 0, n);
    return false;
  }
  std::memcpy(dst, p_ + pos_, n);
  pos_ += n;
  return true;
}

i32 ByteReader::get_i32() {
  unsigned char d[4];
  take(d, 4);
  return static_cast<i32>(load_le32(d));
}

f32 ByteReader::get_f32() {
  unsigned char d[4];
  take(d, 4);
  return std::bit_cast<f32>(load_le32(d));
}

f64 ByteReader::get_f64() {
  unsigned char d[8];
  take(d, 8);
  return std::bit_cast<f64>(load_le64(d));
}

b32 ByteReader::get_b32() {
  b32 v;
  v.bits = get_i32();
  return v;
}

std::string ByteReader::text(int n) {
  if (n <= 0) return std::string();
  std::string s(static_cast<std::size_t>(n), ' ');
  // A failed take leaves zero bytes in s, which are turned back into blanks.
  if (!take(s.data(), s.size())) s.assign(s.size(), ' ');
  return s;
}

void ByteReader::skip(std::size_t n) {
  if (!ok_ || n > n_ - pos_) {
    ok_ = false;
    return;
  }
  pos_ += n;
}

// ---- BinaryOut ----

bool BinaryOut::open(const std::string& path, FileMode mode) {
  // Closing comes before path_ changes, so that a failure to flush the previous file names that
  // file.
  close();
  path_ = path;
  f_ = std::fopen(path.c_str(), mode == FileMode::Create ? "wb" : "ab");
  return f_ != nullptr;
}

void BinaryOut::open_or_stop(const std::string& path, FileMode mode) {
  if (!open(path, mode)) open_fault(path);
}

void BinaryOut::bytes(const void* p, std::size_t n) {
  // Without an open file the bytes are dropped silently; put, text, items and write all pass
  // through here.
  if (f_ != nullptr) write_or_stop(f_, p, n, path_);
}

void BinaryOut::put(i32 v) {
  unsigned char d[4];
  store_le32(d, static_cast<std::uint32_t>(v));
  bytes(d, 4);
}

void BinaryOut::put(f32 v) {
  unsigned char d[4];
  store_le32(d, std::bit_cast<std::uint32_t>(v));
  bytes(d, 4);
}

void BinaryOut::put(f64 v) {
  unsigned char d[8];
  store_le64(d, std::bit_cast<std::uint64_t>(v));
  bytes(d, 8);
}

void BinaryOut::put(b32 v) { put(v.bits); }

void BinaryOut::text(std::string_view s, int n) {
  scratch_.clear();
  scratch_.text(s, n);
  write(scratch_);
}

void BinaryOut::write(const ByteBuffer& b) { bytes(b.data(), b.size()); }

bool BinaryOut::try_write(const ByteBuffer& b) {
  if (f_ == nullptr) return false;
  if (b.size() > 0 && std::fwrite(b.data(), 1, b.size(), f_) != b.size()) return false;
  // The flush brings a full disk to light now, while the caller can still react, rather than at
  // the close.
  return std::fflush(f_) == 0;
}

void BinaryOut::flush() { flush_to_disk(f_, path_); }

void BinaryOut::close() { close_or_stop(f_, path_); }

// ---- RecordOut ----

bool RecordOut::open(const std::string& path, FileMode mode) {
  close();
  path_ = path;
  f_ = std::fopen(path.c_str(), mode == FileMode::Create ? "wb" : "ab");
  return f_ != nullptr;
}

void RecordOut::open_or_stop(const std::string& path, FileMode mode) {
  if (!open(path, mode)) open_fault(path);
}

void RecordOut::record(const ByteBuffer& b) { record(b.data(), b.size()); }

void RecordOut::record(const void* p, std::size_t n) {
  if (f_ == nullptr) return;
  // The frame is a signed 4-byte count: 2^31 bytes or more cannot be told.
  if (n > static_cast<std::size_t>(std::numeric_limits<i32>::max()))
    fatal_stop("RECORD TOO LONG FOR A SEQUENTIAL BINARY FILE: " + path_ + " (" + std::to_string(n) +
               " BYTES, AT MOST 2147483647)");
  // The same four bytes go before and after the data, so a 5-byte record takes 13 bytes and
  // RecordIn can compare both counts.
  unsigned char count[4];
  store_le32(count, static_cast<std::uint32_t>(n));
  write_or_stop(f_, count, 4, path_);
  write_or_stop(f_, p, n, path_);
  write_or_stop(f_, count, 4, path_);
}

void RecordOut::flush() { flush_to_disk(f_, path_); }

void RecordOut::close() { close_or_stop(f_, path_); }

// ---- RecordIn ----

bool RecordIn::open(const std::string& path) {
  close();
  failed_ = false;
  pos_ = 0;
  f_ = open_for_reading(path);
  if (f_ == nullptr) return false;
  // The size is taken once here, and next() measures against it; an input that cannot seek is
  // refused.
  size_ = file_size(f_);
  if (size_ < 0 || fseeko(f_, 0, SEEK_SET) != 0) {
    close();
    return false;
  }
  return true;
}

bool RecordIn::next(std::vector<unsigned char>& data) {
  data.clear();
  if (f_ == nullptr || failed_) return false;
  if (pos_ == size_) return false;  // clean end of file
  unsigned char count[4];
  // The count is checked against what the file still holds before any memory is
  // taken, so a damaged count cannot ask for gigabytes.
  if (size_ - pos_ < 8 || std::fread(count, 1, 4, f_) != 4) {
    failed_ = true;
    return false;
  }
  const std::uint32_t n = load_le32(count);
  if (n > static_cast<std::uint32_t>(std::numeric_limits<i32>::max()) ||
      static_cast<std::int64_t>(n) > size_ - pos_ - 8) {
    // Both counts must fit as well: with 20 bytes left, n may be at most 12. The failure is final
    // until the file is opened again.
    failed_ = true;
    return false;
  }
  data.resize(n);
  unsigned char tail[4];
  if ((n > 0 && std::fread(data.data(), 1, n, f_) != n) || std::fread(tail, 1, 4, f_) != 4 ||
      load_le32(tail) != n) {
    failed_ = true;
    data.clear();
    return false;
  }
  // Advances only after the whole record has checked out, keeping pos_ at a record boundary.
  pos_ += 8 + static_cast<std::int64_t>(n);
  return true;
}

void RecordIn::close() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
}

// ---- DirectFile ----

bool DirectFile::open(const std::string& path, int recl_bytes, FileMode mode) {
  close();
  path_ = path;
  recl_ = recl_bytes;
  size_ = 0;
  if (recl_bytes < 1) {
    // No system call has failed at this point, so errno is set by hand for the message of
    // open_or_stop.
    errno = EINVAL;
    return false;
  }
  if (mode == FileMode::Append) {
    // Mode "ab" would force every write to the end of the file, and existing records could not be
    // rewritten in place.
    f_ = std::fopen(path.c_str(), "r+b");
    // Only a missing file may go on to "w+b" below, which empties what it opens; after another
    // error that could destroy existing records.
    if (f_ == nullptr && errno != ENOENT) return false;
  }
  if (f_ == nullptr) f_ = std::fopen(path.c_str(), "w+b");
  if (f_ == nullptr) return false;
  size_ = file_size(f_);
  if (size_ < 0) {
    // fclose may change errno, and the caller needs the reason the size could not be found.
    const int e = errno;
    std::fclose(f_);
    f_ = nullptr;
    errno = e;
    return false;
  }
  // One record of zeros serves both the gap filling and the padding in write().
  zeros_.assign(static_cast<std::size_t>(recl_), 0);
  return true;
}

void DirectFile::open_or_stop(const std::string& path, int recl_bytes, FileMode mode) {
  if (!open(path, recl_bytes, mode)) open_fault(path);
}

// An incomplete record at the end is not counted: 250 bytes with a length of 100 are 2 records.
std::int64_t DirectFile::records() const { return recl_ > 0 ? size_ / recl_ : 0; }

void DirectFile::write(std::int64_t n, const ByteBuffer& b) {
  if (f_ == nullptr) return;
  if (n < 1)
    fatal_stop("BAD RECORD NUMBER " + std::to_string(n) + " FOR DIRECT-ACCESS FILE: " + path_);
  if (b.size() > static_cast<std::size_t>(recl_))
    fatal_stop("RECORD OF " + std::to_string(b.size()) + " BYTES LONGER THAN THE RECORD LENGTH " +
               std::to_string(recl_) + " OF DIRECT-ACCESS FILE: " + path_);
  const std::int64_t recl = recl_;
  const std::int64_t start = (n - 1) * recl;
  // Records between the end of the file and this one are written as zeros rather than
  // left as a hole, so the file reads the same on every file system.
  if (start > size_) {
    seek_or_stop(f_, size_, path_);
    // With 250 bytes in the file and a length of 100, record 5 starts at 400, so the gap of 150 is
    // filled by writes of 100 and 50, and the position is then at the record's start.
    std::int64_t gap = start - size_;
    while (gap > 0) {
      const std::int64_t k = std::min(gap, recl);
      write_or_stop(f_, zeros_.data(), static_cast<std::size_t>(k), path_);
      gap -= k;
    }
  } else {
    seek_or_stop(f_, start, path_);
  }
  write_or_stop(f_, b.data(), b.size(), path_);
  write_or_stop(f_, zeros_.data(), static_cast<std::size_t>(recl) - b.size(), path_);
  // Rewriting an earlier record must not shrink the size, hence the maximum.
  size_ = std::max(size_, start + recl);
}

bool DirectFile::read(std::int64_t n, std::vector<unsigned char>& data) {
  data.clear();
  if (f_ == nullptr || n < 1 || n > records()) return false;
  // A read after a write needs a positioning call in between; the seek is that call.
  if (fseeko(f_, static_cast<off_t>((n - 1) * recl_), SEEK_SET) != 0) return false;
  data.resize(static_cast<std::size_t>(recl_));
  if (std::fread(data.data(), 1, data.size(), f_) != data.size()) {
    data.clear();
    return false;
  }
  return true;
}

void DirectFile::flush() { flush_to_disk(f_, path_); }

void DirectFile::close() { close_or_stop(f_, path_); }

}  // namespace kova
