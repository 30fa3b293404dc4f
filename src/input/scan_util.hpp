// Helpers shared by the pre-scans of this folder: reads that stop the run with the scan's
// own messages, line skipping, the header read that passes over text lines, and the checks
// that keep a derived dimension inside the 32-bit index range.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.hpp"
#include "input/card.hpp"
#include "input/sidefile.hpp"

namespace kova::scan {

// The two stop messages of one scan: a value that cannot be read, and the end of the file.
struct Messages {
  std::string read;
  std::string end;
};

// The read-error stop: the message, then the reader's line naming the place.
[[noreturn]] void read_stop(const InputFile& f, std::string_view message);
// The end-of-file stop: the message with the file's name, the last line read and what a file
// ending there lacks.
[[noreturn]] void end_stop(const InputFile& f, std::string_view message);

// Ends one read: OK returns, ERROR and END stop with the messages.
void check(InputFile& f, ListRead& r, const Messages& m);

// One free-format read of the given values; stops on an error or the end of the file.
template <class... V>
void read(InputFile& f, const Messages& m, V&... v) {
  ListRead r = f.read();
  (r >> ... >> v);
  check(f, r, m);
}

// The one retried read: the values are read from line after line until a line reads (OK) or
// the file ends (END); a line that does not read is handed to unread(r) first, which may stop
// the run there, and is otherwise passed over; the line that reads is handed to read(r).
template <class Unread, class Read, class... V>
ReadStatus read_until_read(InputFile& f, Unread&& unread, Read&& read, V&... v) {
  for (;;) {
    ListRead r = f.read();
    (r >> ... >> v);
    const ReadStatus s = r.status();
    if (s == ReadStatus::OK) read(r);
    if (s != ReadStatus::ERROR) return s;
    unread(r);
  }
}

// A line handed to no one: for the reads that only pass over what does not read.
inline constexpr auto kPassOver = [](const ListRead&) {};

// A header read that passes over lines that do not read as the header (titles, captions):
// it is tried again on the next line until it reads; the end of the file stops the run.
template <class... V>
void read_retried(InputFile& f, const Messages& m, V&... v) {
  if (read_until_read(f, kPassOver, kPassOver, v...) == ReadStatus::END) end_stop(f, m.end);
}

// A series header of a series file, for the header reads and the option checks below: the lines
// the file's reader passes over at its top whatever they hold, whether lines that hold no data
// (captions, comment lines) are passed over below them too, the text that names the header in
// the messages ("SERIES 2 HEADER") and the name of each of its values ("THE NUMBER OF POINTS, AN
// INTEGER").
struct Header {
  std::int64_t heading = 0;
  bool retried = true;
  std::string record;
  std::vector<std::string> names;
};

// A value of a header that does not read: the scan's read message, the line, and the header, the
// value and what it should be.
[[noreturn]] void header_stop(const InputFile& f, const Messages& m, const Header& h, int taken);
// A header that read holds no values after those the reader takes (a value too many, or one
// written with a decimal comma, would shift the options checked after it): else the run stops
// naming the file, the line, the header and what is left, before an option names a wrong cause.
void header_values_left(const InputFile& f, const Header& h, const ListRead& r);

// A series header read as the reader reads it, past the lines that cannot be one: the file's
// heading lines and, when retried, the lines below them that hold no data (captions, comments).
// A line that holds data and does not read as the header stops the run naming the file, the
// line and the value, where passing over it would read a later line as this header; the end
// of the file stops it with the end message.
template <class... V>
void read_header(InputFile& f, const Messages& m, const Header& h, V&... v) {
  const auto unread = [&](const ListRead& r) {
    if (f.line_number() > h.heading && (!h.retried || holds_data(f.line())))
      header_stop(f, m, h, r.taken());
  };
  const auto read = [&](const ListRead& r) { header_values_left(f, h, r); };
  if (read_until_read(f, unread, read, v...) == ReadStatus::END) end_stop(f, m.end);
}

// One value an option of a header takes, and what it means.
struct Choice {
  i32 value;
  const char* meaning;
};
// Value position (from 1) of header h is an option: any value but those listed stops the run
// naming the file, the line, the header, the option and the values it takes.
void option(const InputFile& f, const Header& h, int position, i32 v,
            std::initializer_list<Choice> takes);

// As read_retried, but the end of the file ends the scan quietly: false there.
template <class... V>
bool read_retried_quiet(InputFile& f, V&... v) {
  return read_until_read(f, kPassOver, kPassOver, v...) == ReadStatus::OK;
}

// n values of type T read as one record (a point of a series); the values are dropped.
template <class T>
void read_values(InputFile& f, const Messages& m, std::int64_t n) {
  ListRead r = f.read();
  T v{};
  for (std::int64_t k = 0; k < n; ++k) r >> v;
  check(f, r, m);
}

// One row of a card of a control file in scan mode (no echo; a bad value stops with "READ
// ERROR FROM FILE <NAME> ON CARD C<id>", the value and the line, the end of the file with
// "UNEXPECTED END OF INPUT FILE: <NAME>" and the card).
template <class... V>
void card_row(Card& c, V&... v) {
  CardRow r = c.row();
  (r >> ... >> v);
  r.check();
}

// Finds the card (id without the C) and reads its one row.
template <class... V>
void card(InputFile& f, std::string_view id, V&... v) {
  Card c(f, id, CardMode::Scan);
  card_row(c, v...);
}

// As card, for a row the scan reads whole: values beyond the row's stop the run as the full
// reader stops them, before a value shifted by them sizes anything.
template <class... V>
void whole_card(InputFile& f, std::string_view id, V&... v) {
  Card c(f, id, CardMode::Scan);
  c.whole_rows();
  card_row(c, v...);
}

// Passes over n lines; the end of the file stops with the end message.
void skip_lines(InputFile& f, std::int64_t n, const Messages& m);
// Passes over n lines; false at the end of the file.
bool skip_lines_quiet(InputFile& f, std::int64_t n);

// "SCANNING INPUT FILE: <NAME>" on the console.
void announce(std::string_view upper_name);

// The file name padded to a fixed width, as the messages print it.
std::string padded(std::string_view name, std::size_t width);

// The most bed layers a cell may hold: each layer sizes some forty per-cell arrays and a
// record in every bed output, and no bed model resolves a finer layering.
inline constexpr i32 kMaxBedLayers = 1000;

// A dimension computed in 64 bits, stored as i32: outside the i32 range the run stops
// naming the dimension, its value and where it comes from.
i32 dimension(std::int64_t value, std::string_view name, std::string_view source);

// MAX(1, v).
inline i32 at_least_1(i32 v) { return v > 1 ? v : 1; }

}  // namespace kova::scan

namespace kova::scan {

// The series messages of the salinity-series family, which do not name the file (the
// "SCANNING INPUT FILE" line before them does).
const Messages& series_messages();

// The header of series ns of a series file: heading lines, retried or not, and the names of its
// values; the layer option of the concentration series, 0 or 1, as every file of that layout
// holds it.
Header series_header(std::int64_t heading, bool retried, i32 ns,
                     std::initializer_list<const char*> names);
Header concentration_header(std::int64_t heading, bool retried, i32 ns);
void layer_option(const InputFile& f, const Header& h, i32 v);

// Walks a concentration-series file of the salinity-series layout (SSER.INP, TSER.INP,
// DSER.INP, SFSER.INP): for each series a header ITYPE, M and four reals (captions passed
// over), then ITYPE 1: a record of KC weights and M points of (time, value), else M points
// of (time, KC values). Raises NCONSERPTS to the longest series.
void scan_concentration_series(std::string_view upper_name, i32 nseries);

}  // namespace kova::scan

namespace kova::scan {

// The daily solar radiation file SUNDAY.INP of the water-quality model raises NATMPTS. Runs
// at most once: from SCANASER when the solar switch is already known, else from VARINIT once
// the water-quality pre-scan has read it.
void scan_sunday();

}  // namespace kova::scan
