// The binary writers against golden bytes: item encoding, framed sequential records,
// direct-access records with padding and gap filling, reading records back, the
// append mode, and the stops for records that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/binio.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Every test gets a new directory of its own, so tests that use the same file name, such as
// DUMP.BIN or WQSDTS.BIN, never see each other's data.
class BinIo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kova_binio_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, and dir_ can take the name
    // only after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload does not throw, so a directory that cannot be removed does not fail
    // the test.
    fs::remove_all(dir_, ec);
  }
  std::string file(const char* name) const { return (dir_ / name).string(); }
  // The stream-buffer iterators take every byte as it is, whitespace included. A file that cannot
  // be opened comes back as an empty vector, so callers compare contents or size.
  static Bytes slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Truncation matters where one path is reused for several damaged copies: a shorter copy must
  // not keep the tail of a longer one.
  static void spill(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  fs::path dir_;
};

// The fatal stop writes to the console; death tests match what reaches stderr.
void console_to_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST_F(BinIo, ItemsAreLittleEndianWithTrueAllBitsSetAndTextBlankPadded) {
  ByteBuffer b;
  b.put(i32{0x01020304});
  b.put(i32{-2});
  b.put(b32(true));
  b.put(b32(false));
  b.put(1.0f);
  b.put(-2.5);
  b.text("AB", 4);
  b.text("ABCDEF", 3);
  // 35 bytes in all: four 4-byte items, the float 1.0 (0x3F800000), the double -2.5
  // (0xC004000000000000), then texts of 4 and 3 characters. "AB" is filled with blanks to 4,
  // "ABCDEF" is cut to 3.
  const Bytes golden = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x04, 0xC0, 'A',  'B',  ' ',  ' ',  'A',  'B',  'C'};
  EXPECT_EQ(b.bytes(), golden);

  // The raw stream writes the same bytes with no markers, and its items() chunks
  // a long field without losing or repeating a value.
  const std::string path = file("QV_WC.OUT");
  {
    BinaryOut out;
    ASSERT_TRUE(out.open(path, FileMode::Create));
    out.put(i32{0x01020304});
    out.put(i32{-2});
    out.put(b32(true));
    out.put(b32(false));
    out.put(1.0f);
    out.put(-2.5);
    out.text("AB", 4);
    out.text("ABCDEF", 3);
    out.flush();
  }
  EXPECT_EQ(slurp(path), golden);

  // 160000 bytes with every value different, so a value lost or repeated between chunks shifts all
  // that follow and shows at the first wrong index.
  std::vector<i32> field(40000);
  for (std::size_t k = 0; k < field.size(); ++k) field[k] = static_cast<i32>(k * 7 - 3);
  {
    BinaryOut out;
    // Append must keep the 35 bytes already there. The field therefore starts at offset 35, which
    // is no multiple of 4, and the reader has to cope with unaligned values.
    ASSERT_TRUE(out.open(path, FileMode::Append));
    out.items(field.data(), static_cast<std::int64_t>(field.size()));
  }
  const Bytes all = slurp(path);
  ASSERT_EQ(all.size(), golden.size() + 4 * field.size());
  ByteReader r(all.data() + golden.size(), all.size() - golden.size());
  for (std::size_t k = 0; k < field.size(); ++k) ASSERT_EQ(r.get_i32(), field[k]) << k;
  EXPECT_TRUE(r.ok());
  // Reading exactly to the end leaves ok() true; only this further read, with no bytes left, turns
  // it false.
  r.get_i32();
  EXPECT_FALSE(r.ok());
}

TEST_F(BinIo, SequentialRecordIsFramedByItsByteCount) {
  const std::string path = file("WQWCRST.BIN");
  {
    RecordOut out;
    ASSERT_TRUE(out.open(path, FileMode::Create));
    ByteBuffer b;
    const float v[3] = {1.0f, 2.0f, -0.5f};
    b.items(v, 3);
    out.record(b);
  }
  // Three floats are 12 bytes, so the count 0x0C stands before and after the data and the file is
  // 20 bytes long.
  const Bytes golden = {0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                        0x00, 0x40, 0x00, 0x00, 0x00, 0xBF, 0x0C, 0x00, 0x00, 0x00};
  EXPECT_EQ(slurp(path), golden);
}

TEST_F(BinIo, RecordInReadsBackWhatRecordOutWroteIncludingAppendedRecords) {
  const std::string path = file("DUMP.BIN");
  Bytes big(1000);
  // The bytes wrap modulo 256 and neighbours always differ, so a shifted or dropped byte shows in
  // the comparison.
  for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<unsigned char>(k * 31);
  {
    RecordOut out;
    ASSERT_TRUE(out.open(path, FileMode::Create));
    ByteBuffer b;
    b.put(i32{7});
    b.put(3.25f);
    out.record(b);
    out.record(nullptr, 0);  // an empty record is legal: two counts of 0
  }
  {
    RecordOut out;
    // The first writer left 16 bytes for the 8-byte record and 8 for the empty one, so the
    // appended record has to begin at offset 24.
    ASSERT_TRUE(out.open(path, FileMode::Append));
    out.record(big.data(), big.size());
  }
  RecordIn in;
  ASSERT_TRUE(in.open(path));
  Bytes rec;
  ASSERT_TRUE(in.next(rec));
  ByteReader r(rec);
  EXPECT_EQ(r.get_i32(), 7);
  EXPECT_EQ(r.get_f32(), 3.25f);
  EXPECT_EQ(r.pos(), rec.size());
  ASSERT_TRUE(in.next(rec));
  // An empty record is still a record: next() returns true with no bytes, unlike the end of the
  // file, where it returns false.
  EXPECT_TRUE(rec.empty());
  ASSERT_TRUE(in.next(rec));
  EXPECT_EQ(rec, big);
  EXPECT_FALSE(in.next(rec));
  // next() returns false both at a proper end and on damage; failed() tells the two apart.
  EXPECT_FALSE(in.failed());
}

TEST_F(BinIo, RecordInRejectsATruncatedOrDamagedFile) {
  const std::string path = file("DUMP.BIN");
  {
    RecordOut out;
    ASSERT_TRUE(out.open(path, FileMode::Create));
    ByteBuffer b;
    b.put(i32{1});
    out.record(b);
    // Without the clear, the second record would also carry the i32 of the first and be 20 bytes
    // long instead of 16.
    b.clear();
    for (int k = 0; k < 4; ++k) b.put(static_cast<f32>(k));
    out.record(b);
  }
  const Bytes good = slurp(path);
  ASSERT_EQ(good.size(), 12u + 24u);

  struct Case {
    const char* what;
    std::size_t keep;  // bytes of the good file kept
    int poke;          // byte to damage, or -1
  };
  // The second record has its opening count in bytes 12-15, data in 16-31 and closing count in
  // 32-35. Keeping 25 bytes thus leaves 9 of the 16 data bytes. Damaging byte 13 turns the count
  // 16 into 0x7F10 = 32528, far more than the file holds.
  const Case cases[] = {
      {"cut inside the second count", 14, -1},     {"cut inside the second record's data", 25, -1},
      {"cut inside the closing count", 34, -1},    {"closing count differs", 36, 32},
      {"opening count runs past the end", 36, 13},
  };
  for (const Case& c : cases) {
    Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.poke >= 0) b[static_cast<std::size_t>(c.poke)] = 0x7F;
    spill(path, b);
    RecordIn in;
    ASSERT_TRUE(in.open(path));
    Bytes rec;
    EXPECT_TRUE(in.next(rec)) << c.what;  // the first record is whole
    EXPECT_FALSE(in.next(rec)) << c.what;
    EXPECT_TRUE(in.failed()) << c.what;
    // A failure lasts: a further call must not resume in the middle of the damaged record.
    EXPECT_FALSE(in.next(rec)) << c.what;
  }
}

TEST_F(BinIo, DirectRecordPastTheEndZeroFillsTheGapAndShortRecordsArePadded) {
  const std::string path = file("WQSDTS.BIN");
  DirectFile f;
  ASSERT_TRUE(f.open(path, 8, FileMode::Create));
  ByteBuffer b;
  b.put(i32{0x11223344});
  // Records count from 1, so record 3 of 8 bytes starts at offset 16. Records 1 and 2 become
  // zeros, and the 4 bytes given are padded with zeros to 8.
  f.write(3, b);
  // The file is still open here and slurp() reads it through another stream, so buffered bytes
  // must reach it first.
  f.flush();
  const Bytes golden = {0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0,
                        0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0};
  EXPECT_EQ(slurp(path), golden);
  EXPECT_EQ(f.records(), 3);

  Bytes rec;
  ASSERT_TRUE(f.read(1, rec));
  EXPECT_EQ(rec, Bytes(8, 0));
  ASSERT_TRUE(f.read(3, rec));
  EXPECT_EQ(rec, Bytes(golden.begin() + 16, golden.end()));
  EXPECT_FALSE(f.read(4, rec));
  EXPECT_FALSE(f.read(0, rec));

  // Writing a record in the middle after a read leaves the others as they were.
  b.clear();
  b.put(1.0f);
  b.put(2.0f);
  f.write(2, b);
  f.close();
  const Bytes after = slurp(path);
  ASSERT_EQ(after.size(), 24u);
  EXPECT_EQ(Bytes(after.begin() + 8, after.begin() + 16),
            Bytes({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));
  EXPECT_EQ(Bytes(after.begin() + 16, after.end()), Bytes(golden.begin() + 16, golden.end()));
}

TEST_F(BinIo, DirectAppendKeepsTheRecordsAndReadsTheHeaderBack) {
  const std::string path = file("WQWCAVG.BIN");
  const int recl = 4 * 3;
  {
    DirectFile f;
    ASSERT_TRUE(f.open(path, recl, FileMode::Create));
    ByteBuffer h;
    h.put(i32{1});   // blocks written
    h.put(0.5f);     // start time
    h.put(3600.0f);  // time step
    f.write(1, h);
    ByteBuffer s;
    s.put(9.0f);
    f.write(2, s);
  }
  {
    DirectFile f;
    ASSERT_TRUE(f.open(path, recl, FileMode::Append));
    EXPECT_EQ(f.records(), 2);
    Bytes rec;
    ASSERT_TRUE(f.read(1, rec));
    ByteReader r(rec);
    const i32 blocks = r.get_i32();
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(r.get_f32(), 0.5f);
    EXPECT_EQ(r.get_f32(), 3600.0f);
    ByteBuffer s;
    s.put(10.0f);
    // The next free record is records() + 1, here 3. Rewriting record 1 afterwards must leave the
    // count at 3.
    f.write(f.records() + 1, s);
    ByteBuffer h;
    h.put(blocks + 1);
    h.put(0.5f);
    h.put(3600.0f);
    f.write(1, h);
    EXPECT_EQ(f.records(), 3);
  }
  const Bytes all = slurp(path);
  ASSERT_EQ(all.size(), 3u * recl);
  ByteReader r(all);
  EXPECT_EQ(r.get_i32(), 2);
  // Passes the two remaining header floats; the skip after 9.0 passes the 8 bytes of padding in
  // record 2.
  r.skip(8);
  EXPECT_EQ(r.get_f32(), 9.0f);
  r.skip(8);
  EXPECT_EQ(r.get_f32(), 10.0f);

  // Append on a missing file creates it empty.
  DirectFile g;
  ASSERT_TRUE(g.open(file("NEW.BIN"), recl, FileMode::Append));
  EXPECT_EQ(g.records(), 0);
  EXPECT_TRUE(fs::exists(file("NEW.BIN")));
}

TEST_F(BinIo, OpenFailsWithoutStoppingAndOpenOrStopNamesTheFileAndTheError) {
  // The directory "missing" does not exist, so opening fails in every mode, Append included.
  const std::string path = file("missing/QV_BED.OUT");
  BinaryOut b;
  RecordOut r;
  DirectFile d;
  RecordIn in;
  EXPECT_FALSE(b.open(path, FileMode::Create));
  EXPECT_FALSE(r.open(path, FileMode::Append));
  EXPECT_FALSE(d.open(path, 8, FileMode::Append));
  // A record length of 0 is refused before the file is created, as the exists() check below shows.
  EXPECT_FALSE(d.open(file("ZERO.BIN"), 0, FileMode::Create));
  EXPECT_FALSE(in.open(path));
  EXPECT_FALSE(fs::exists(file("ZERO.BIN")));
  // In this style the child process runs the test again from its start, with a new temporary
  // directory. The patterns therefore match only the end of the path.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        console_to_stderr();
        b.open_or_stop(path, FileMode::Create);
      },
      ::testing::ExitedWithCode(1), "missing/QV_BED.OUT.*No such file or directory");
  EXPECT_EXIT(
      {
        console_to_stderr();
        d.open_or_stop(path, 8, FileMode::Create);
      },
      ::testing::ExitedWithCode(1), "missing/QV_BED.OUT.*No such file or directory");
}

TEST_F(BinIo, RecordsThatCannotBeWrittenStopNamingTheFile) {
  // Exit code 3 in the statements below marks a failed open, so that it cannot pass for the
  // expected stop with code 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string seq = file("HUGE.BIN");
  // The count of 2^31 bytes is refused before any byte is read, so the small buffer
  // is never overrun; a writer without the check would crash instead of exiting 1.
  EXPECT_EXIT(
      {
        console_to_stderr();
        RecordOut out;
        if (!out.open(seq, FileMode::Create)) std::exit(3);
        const unsigned char small[4] = {};
        out.record(small, std::size_t{1} << 31);
      },
      ::testing::ExitedWithCode(1), "HUGE.BIN");
  // Three i32 values make 12 bytes for a record of 8. The write must stop the run rather than cut
  // the data or spill into record 2.
  EXPECT_EXIT(
      {
        console_to_stderr();
        DirectFile f;
        if (!f.open(file("WQSDTS.BIN"), 8, FileMode::Create)) std::exit(3);
        ByteBuffer b;
        for (int k = 0; k < 3; ++k) b.put(i32{k});
        f.write(1, b);
      },
      ::testing::ExitedWithCode(1), "WQSDTS.BIN");
}

}  // namespace
}  // namespace kova
