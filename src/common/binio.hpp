// Binary output: raw little-endian streams, sequential records framed by their byte
// count, and direct-access files of fixed-length records. Items are i32, f32, f64,
// b32 (true with all bits set) and blank-padded text, all little-endian whatever the
// host. A file that cannot be written (disk full, I/O error) stops the run naming it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.hpp"
#include "common/types.hpp"

namespace kova {

// Bytes of items in file order; shared by the three writers.
class ByteBuffer {
 public:
  void clear() { b_.clear(); }
  void reserve(std::size_t n) { b_.reserve(n); }
  void put(i32 v);
  void put(f32 v);
  void put(f64 v);
  void put(b32 v);
  // A bool would quietly promote to an i32 of 1; a logical item must be a b32.
  void put(bool) = delete;
  // The text cut or blank-padded to n characters.
  void text(std::string_view s, int n);
  // Bytes already in file order.
  void raw(const void* p, std::size_t n);
  template <class T>
  void items(const T* p, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) put(p[k]);
  }
  const std::vector<unsigned char>& bytes() const { return b_; }
  const unsigned char* data() const { return b_.data(); }
  std::size_t size() const { return b_.size(); }

 private:
  std::vector<unsigned char> b_;  // capacity is kept between records
};

// Takes items back out of bytes in file order (records read back, headers of files
// reopened for appending). Reading past the end gives 0 or blanks and clears ok().
class ByteReader {
 public:
  ByteReader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
  explicit ByteReader(const std::vector<unsigned char>& b) : p_(b.data()), n_(b.size()) {}
  i32 get_i32();
  f32 get_f32();
  f64 get_f64();
  b32 get_b32();
  // n characters, trailing blanks included.
  std::string text(int n);
  void skip(std::size_t n);
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }

 private:
  bool take(void* dst, std::size_t n);
  const unsigned char* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// A raw stream of items with no record markers.
class BinaryOut {
 public:
  BinaryOut() = default;
  BinaryOut(const BinaryOut&) = delete;
  BinaryOut& operator=(const BinaryOut&) = delete;
  ~BinaryOut() { close(); }
  // Create starts an empty file, Append writes on at the end (created when missing).
  // False (errno set) when the file cannot be opened.
  bool open(const std::string& path, FileMode mode);
  // As open, but a failure stops the run naming the file and the system error.
  void open_or_stop(const std::string& path, FileMode mode);
  bool is_open() const { return f_ != nullptr; }
  void put(i32 v);
  void put(f32 v);
  void put(f64 v);
  void put(b32 v);
  void put(bool) = delete;
  void text(std::string_view s, int n);
  template <class T>
  void items(const T* p, std::int64_t n) {
    // Encoded in chunks so a whole field costs few writes and little memory.
    constexpr std::int64_t chunk = 16384;
    for (std::int64_t k0 = 0; k0 < n; k0 += chunk) {
      scratch_.clear();
      const std::int64_t k1 = k0 + chunk < n ? k0 + chunk : n;
      for (std::int64_t k = k0; k < k1; ++k) scratch_.put(p[k]);
      write(scratch_);
    }
  }
  void write(const ByteBuffer& b);
  // Writes the bytes and hands them to the system (no sync to disk); false (errno set) on a
  // failure, for the caller's own message.
  bool try_write(const ByteBuffer& b);
  void flush();  // to the operating system and on to disk
  void close();
  const std::string& path() const { return path_; }

 private:
  void bytes(const void* p, std::size_t n);
  std::FILE* f_ = nullptr;
  std::string path_;
  ByteBuffer scratch_;
};

// Sequential unformatted records: each record is its byte count as a 4-byte
// little-endian integer, the data, and the count again. A record of 2^31 bytes or
// more cannot be framed and stops the run naming the file.
class RecordOut {
 public:
  RecordOut() = default;
  RecordOut(const RecordOut&) = delete;
  RecordOut& operator=(const RecordOut&) = delete;
  ~RecordOut() { close(); }
  bool open(const std::string& path, FileMode mode);
  void open_or_stop(const std::string& path, FileMode mode);
  bool is_open() const { return f_ != nullptr; }
  // Writes one record holding the buffer's bytes.
  void record(const ByteBuffer& b);
  // Writes one record of n bytes already in file order.
  void record(const void* p, std::size_t n);
  void flush();  // to the operating system and on to disk
  void close();
  const std::string& path() const { return path_; }

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
};

// Reads records written by RecordOut back (restart and snapshot tests, readers of
// the model's own binary files). next() is false at the end of the file; a count
// that does not match or runs past the end of the file (a truncated file) is false
// as well, with failed() set.
class RecordIn {
 public:
  RecordIn() = default;
  RecordIn(const RecordIn&) = delete;
  RecordIn& operator=(const RecordIn&) = delete;
  ~RecordIn() { close(); }
  bool open(const std::string& path);
  bool next(std::vector<unsigned char>& data);
  bool failed() const { return failed_; }
  void close();

 private:
  std::FILE* f_ = nullptr;
  std::int64_t size_ = 0;  // bytes in the file
  std::int64_t pos_ = 0;   // bytes consumed
  bool failed_ = false;
};

// A direct-access file of fixed-length records of recl bytes, numbered from 1.
// A short record is padded with zero bytes; writing past the end fills the gap with
// zero records. Records can be read back.
class DirectFile {
 public:
  DirectFile() = default;
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;
  ~DirectFile() { close(); }
  // Create starts an empty file; Append opens an existing one for update (created
  // when missing), keeping its records. False (errno set) when the file cannot be
  // opened or recl_bytes is below 1.
  bool open(const std::string& path, int recl_bytes, FileMode mode);
  void open_or_stop(const std::string& path, int recl_bytes, FileMode mode);
  bool is_open() const { return f_ != nullptr; }
  // Writes record n (from 1). A buffer longer than recl, or n below 1, stops the run
  // naming the file.
  void write(std::int64_t n, const ByteBuffer& b);
  // Reads record n into data (recl bytes); false when the record does not exist.
  bool read(std::int64_t n, std::vector<unsigned char>& data);
  std::int64_t records() const;  // number of whole records in the file
  int recl() const { return recl_; }
  void flush();  // to the operating system and on to disk
  void close();
  const std::string& path() const { return path_; }

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
  int recl_ = 0;
  std::int64_t size_ = 0;  // bytes in the file
  std::vector<unsigned char> zeros_;
};

}  // namespace kova
