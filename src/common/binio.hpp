// Binary output: raw little-endian streams, sequential records framed by their byte
// count, and direct-access files of fixed-length records. Items are i32, f32, f64,
// b32 (true with all bits set) and blank-padded text, all little-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.hpp"

namespace kova {

// Bytes of items in file order; shared by the three writers.
class ByteBuffer {
 public:
  void clear() { b_.clear(); }
  void put(i32 v);
  void put(f32 v);
  void put(f64 v);
  void put(b32 v);
  // The text cut or blank-padded to n characters.
  void text(std::string_view s, int n);
  template <class T>
  void items(const T* p, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) put(p[k]);
  }
  const std::vector<unsigned char>& bytes() const { return b_; }
  std::size_t size() const { return b_.size(); }

 private:
  std::vector<unsigned char> b_;  // capacity is kept between records
};

enum class FileMode { Create, Append };

// A raw stream of items with no record markers.
class BinaryOut {
 public:
  BinaryOut() = default;
  BinaryOut(const BinaryOut&) = delete;
  BinaryOut& operator=(const BinaryOut&) = delete;
  ~BinaryOut() { close(); }
  bool open(const std::string& path, FileMode mode);
  void open_or_stop(const std::string& path, FileMode mode);
  bool is_open() const { return f_ != nullptr; }
  void put(i32 v);
  void put(f32 v);
  void put(f64 v);
  void put(b32 v);
  void text(std::string_view s, int n);
  template <class T>
  void items(const T* p, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) put(p[k]);
  }
  void write(const ByteBuffer& b);
  void flush();  // to the operating system and on to disk
  void close();

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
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
  void flush();
  void close();

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
};

// Reads records written by RecordOut back (restart and snapshot tests, readers of
// the model's own binary files). A count that does not match, or a short file, is
// reported as false.
class RecordIn {
 public:
  ~RecordIn() { close(); }
  bool open(const std::string& path);
  bool next(std::vector<unsigned char>& data);
  void close();

 private:
  std::FILE* f_ = nullptr;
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
  // when missing).
  bool open(const std::string& path, int recl_bytes, FileMode mode);
  void open_or_stop(const std::string& path, int recl_bytes, FileMode mode);
  bool is_open() const { return f_ != nullptr; }
  // Writes record n (from 1). A buffer longer than recl stops the run naming the file.
  void write(std::int64_t n, const ByteBuffer& b);
  // Reads record n into data (recl bytes); false when the record does not exist.
  bool read(std::int64_t n, std::vector<unsigned char>& data);
  std::int64_t records();  // number of whole records in the file
  int recl() const { return recl_; }
  void flush();
  void close();

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
  int recl_ = 0;
};

}  // namespace kova
