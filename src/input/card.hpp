// The card protocol of the control files: a card is found by its id (SEEK), each of
// its rows is one free-format read, every row is echoed to KOVA.OUT with the card id,
// and a value that does not read stops the run with the card's message. The pre-scan
// reads the same cards in scan mode: no echo, its own messages.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/common.hpp"

namespace kova {

enum class CardMode { Input, Scan };

// What the reader takes from a control file, told as it goes: a card sought (values -1) and
// each row read (values: how many values it read from the file; values the echo adds that are
// derived, not read, do not count). Only cards read in input mode are told. None is set in a
// run; the test of the card page sets one to compare the page with the reader.
using CardObserver = void (*)(std::string_view file, std::string_view id, int values);
// Sets the observer (nullptr for none); returns the one set before.
CardObserver observe_cards(CardObserver observer);

class CardRow;

// How the values of one row of a card may stand on the lines of the file.
enum class RowLines {
  // As many lines as the values need: a card of one record.
  Free,
  // One line: the rows of a table of a fixed layout. A row short of values would take the
  // rest from the next row's line and shift every row after it.
  One,
  // As many lines as the values need, ending at the end of a line: rows whose value count grows
  // with the class counts (card C22), which a long row may wrap. A row that goes on to another
  // line and leaves values there took the first values of the next row.
  Whole,
};

class Card {
 public:
  // Finds card "C" + id in the file from its present position on.
  Card(InputFile& in, std::string_view id, CardMode mode = CardMode::Input);
  // One row of the card: one free-format read.
  CardRow row();
  // The id as written after the C ("9A").
  const std::string& id() const { return id_; }
  // The id padded to three characters, as the echo and the messages show it ("9A ").
  std::string ncard() const;
  InputFile& file() { return *in_; }
  CardMode mode() const { return mode_; }
  // How each row of the card stands on the lines (Free until set).
  Card& rows_on(RowLines lines) {
    lines_ = lines;
    return *this;
  }
  RowLines row_lines() const { return lines_; }
  // The rows begun so far (the one being read included).
  int rows_begun() const { return rows_; }

  // Stops the run naming the card: for values that read but cannot be used
  // (a count beyond its table, a divisor of zero ...).
  [[noreturn]] void stop(std::string_view what) const;
  // As stop, with the lines quoted (each "\n LINE <n> OF <NAME>: <text>") after the card.
  [[noreturn]] void stop(std::string_view what, std::string_view lines) const;
  // As stop, quoting the line that holds value k (counted from 1 in the row's order) of the
  // row read last.
  [[noreturn]] void stop_at(int k, std::string_view what) const;
  // "\n LINE <n> OF <NAME>: <text>" of the line that holds value k of the row read last (the
  // row's last line when it did not give that value; empty before any row).
  std::string line_of(int k) const;
  // Rows of this card hold no more values than they take (a note may follow them): always so
  // in input mode; the pre-scan asks for it on the cards whose rows it reads whole.
  Card& whole_rows() {
    whole_rows_ = true;
    return *this;
  }
  // Stops naming the card when a count or index n lies beyond the extent its table was
  // allocated with: "<what> = <n> EXCEEDS THE ALLOCATED EXTENT <extent>".
  void check_count(std::string_view what, std::int64_t n, std::int64_t extent) const;
  // Stops naming the card and the row when a series number is neither 0 (none) nor one of
  // the count series of its kind (a negative count is none): "ROW <row>: THE <what> SERIES <ns> IS
  // NOT 0 (NONE) OR ONE OF THE <count> SERIES OF <source>", and the line of the row read last
  // (a row of one line).
  void check_series_number(std::int64_t row, std::string_view what, std::int64_t ns,
                           std::int64_t count, std::string_view source) const;
  // The next line of the card as text (a title read as (A80) is the first 80 columns);
  // the end of the file stops with the card's unexpected-end message.
  std::string text_line();
  [[noreturn]] void end_stop() const;

 private:
  friend class CardRow;
  // Tells the file, after a row that read, whether the rows so far are those of a table, so
  // that the card finder refuses a row after them that the count leaves out.
  void rows_read();
  InputFile* in_;
  std::string id_;
  CardMode mode_;
  RowLines lines_ = RowLines::Free;
  int rows_ = 0;
  bool whole_rows_;
  // The row read last: the line of each of its values (0: not given) and the text of its lines.
  std::vector<int> value_line_;
  std::vector<std::pair<int, std::string>> row_text_;
};

// Values are read with >> into their variables, in the card's order; status() ends
// the read. echo() writes "INPUT ECHO NCARD = " and the values as they stand (values a
// read did not reach keep what they held); check() stops on a bad value or on text
// that ends inside the row. done() is echo() then check(), the usual order; cards
// that set something between the two call them apart.
class CardRow {
 public:
  explicit CardRow(Card& card);
  CardRow(const CardRow&) = delete;
  CardRow& operator=(const CardRow&) = delete;
  CardRow(CardRow&&) = default;
  ~CardRow() = default;

  CardRow& operator>>(i32& v) { return bind(v, 'I'); }
  CardRow& operator>>(f32& v) { return bind(v, 'R'); }
  CardRow& operator>>(f64& v) { return bind(v, 'D'); }
  CardRow& operator>>(b32& v) { return bind(v, 'L'); }
  CardRow& operator>>(std::string& v) { return bind(v, 'S'); }
  template <int N>
  CardRow& operator>>(Text<N>& v) {
    read_.operator>>(v);
    took();
    bound_.push_back({'T', &v, N});
    return *this;
  }
  // A value of the card's layout that is read and echoed but kept nowhere.
  CardRow& skip_int();
  CardRow& skip_real();
  // A value the echo lists after the values read (one the card derives from them); it
  // is not read.
  CardRow& echo_also(f32& v) {
    bound_.push_back({'R', &v, 0});
    return *this;
  }

  ReadStatus status();
  // The header and the values in reading order.
  void echo();
  // The values without the header (table cards that echo one header per card).
  void echo_values_only();
  void check();
  void done() {
    echo();
    check();
  }
  // Free-format record of the values as they stand now.
  std::string values_text() const;

  // Cards whose echo is not the list of values read: a value read into v that the echo
  // leaves out, and an integer the echo lists without reading it.
  CardRow& unechoed(i32& v) {
    read_ >> v;
    took();
    return *this;
  }
  CardRow& unechoed(f32& v) {
    read_ >> v;
    took();
    return *this;
  }
  CardRow& echo_also(i32& v) {
    bound_.push_back({'I', &v, 0});
    return *this;
  }

 private:
  template <class T>
  CardRow& bind(T& v, char kind) {
    read_ >> v;
    took();
    bound_.push_back({kind, &v, 0});
    return *this;
  }
  // Counts a value asked of the read, and where it stood: the line of the row's first value
  // and how many values that line gave.
  void took();
  // The stops of a row that reads but does not stand on its lines as the card's rows must.
  void check_lines();
  // The stop of a row whose last line holds values beyond those it takes.
  void check_values_left();
  // What a comma written inside a number of the row made of it, or nothing.
  std::string decimal_comma_note() const;
  struct Bound {
    char kind;
    void* p;
    int n;
  };
  Card* card_;
  ListRead read_;
  std::vector<Bound> bound_;
  std::deque<i32> scratch_i_;  // deque: addresses stay valid as it grows
  std::deque<f32> scratch_r_;
  bool status_known_ = false;
  ReadStatus status_ = ReadStatus::OK;
  int values_read_ = 0;     // values taken from the file, for the observer
  int start_line_ = 0;      // the line before the row's first line
  int row_ = 0;             // the row's place in its card, from 1
  int given_ = 0;           // values the read has given so far (empty values and a slash give none)
  int first_line_ = 0;      // the line of the row's first value (0 before any)
  int on_first_ = 0;        // the values that line gave
  std::string first_text_;  // its text, for the messages
  // Per value asked, in order: its line (0: not given) and where it stands on it.
  std::vector<int> value_line_;
  std::vector<std::size_t> value_col_;
  std::vector<std::pair<int, std::string>> lines_;  // the lines the row's values stand on
};

// The cells the rows of a cell card give by grid position, for the stop of a cell given on two
// rows (an open-boundary cell of a side given twice takes its condition twice).
class CellRows {
 public:
  // what names the cells in the stop ("WEST ELEVATION OPEN-BOUNDARY CELLS").
  CellRows(const Card& card, std::string_view what) : card_(&card), what_(what) {}
  // The row read last, row, gave the cell (i, j) in its values vi and vi + 1.
  void add(int row, i32 i, i32 j, int vi);

 private:
  const Card* card_;
  std::string what_;
  std::unordered_map<std::int64_t, std::pair<int, std::string>> seen_;  // row and line of a cell
};

// The cards of KOVA.INP by group, in reading order; INPUT calls them one after the other
// on the open control file. Each group lives in its own file (cards_c01_c08.cpp ...).
void read_cards_c01_c08(InputFile& in, Text<80>& title);  // run control, restart, solver, time
void read_cards_c09_c13(InputFile& in);                   // grid, layers, cell geometry, mixing
void read_cards_c14_c16(InputFile& in);   // forcing counts, waves, tidal constituents
void read_cards_c17_c21(InputFile& in);   // open-boundary forcing
void read_cards_c22_c23(InputFile& in);   // class, series and source counts
void read_cards_c24_c26(InputFile& in);   // volume sources
void read_cards_c27_c29(InputFile& in);   // jet/plume sources
void read_cards_c30_c35(InputFile& in);   // jet concentrations, structures, withdrawal/return
void read_cards_c36_c38(InputFile& in);   // sediment, bed and consolidation options
void read_cards_c39_c42a(InputFile& in);  // sediment classes
void read_cards_c43_c45d(InputFile& in);  // toxic contaminants
void read_cards_c46_c66(InputFile& in);   // buoyancy, ice, concentration open boundaries
void read_cards_c66a_c70(InputFile& in);  // relaxation, drifters, grid origin, dumps
void read_cards_c71_c81(InputFile& in);   // plots, vertical sections, 3-D output
void read_cards_c82_c90(InputFile& in);   // harmonic analysis, time series, profiles, closing

// The constituent group (GRP_SAL .. GRP_SND) of constituent position nc, 1 to 4 + NTOX +
// NSED + NSND, by the class positions of card C22.
i32 constituent_group(i32 nc);
// The file that holds the concentration series of group g ("SSER.INP" ... "SNSER.INP").
const char* concentration_series_file(i32 group);

// A value as the free-format writer writes it, with its leading blank and no line end:
// for the values quoted in messages.
template <class T>
std::string list_text(const T& v) {
  std::string s = (ListOut() << v).str();
  s.pop_back();
  return s;
}

// The header of a card echo: an empty line, "INPUT ECHO NCARD = " with the id,
// an empty line.
void echo_card_header(const Card& card);

}  // namespace kova
