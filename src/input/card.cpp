// Card protocol of the control files: seek, read, echo, and the stops of a bad card.
#include "input/card.hpp"

#include <algorithm>
#include <atomic>

#include "common/run.hpp"

namespace kova {
namespace {

// Null means that nobody is listening. The pointer is atomic because observe_cards can swap it
// while a card is being read.
std::atomic<CardObserver> g_observer{nullptr};

// The pointer is loaded once, so the one tested is the one called even if it is swapped in
// between. The count passed on is -1 when a card has been found, 1 for a text line and the number
// of values for a row that passed its checks.
void tell(const InputFile& in, std::string_view id, int values) {
  if (CardObserver o = g_observer.load()) o(in.name(), id, values);
}

}  // namespace

// Hands back the previous observer, so a caller can put it back afterwards.
CardObserver observe_cards(CardObserver observer) { return g_observer.exchange(observer); }

// Construction already moves the file to the card's label, so a Card must be built before its rows
// are read, and cards are sought in the order in which they are built.
Card::Card(InputFile& in, std::string_view id, CardMode mode)
    : in_(&in), id_(id), mode_(mode), whole_rows_(mode == CardMode::Input) {
  SEEK(in, "C" + id_);
  if (mode_ == CardMode::Input) tell(in, id_, -1);
}

void Card::rows_read() {
  // Only the reader in input mode reads every row of a table; the pre-scan may stop short.
  if (mode_ != CardMode::Input) return;
  // A single row of free layout is no table. It passes an empty text, which replaces whatever an
  // earlier card left there.
  const bool table = lines_ != RowLines::Free || rows_ > 1;
  in_->set_rows_end(table ? "THE " + std::to_string(rows_) + (rows_ == 1 ? " ROW" : " ROWS") +
                                " OF CARD C" + id_
                          : std::string());
}

// The count goes up before the row is built, because CardRow copies it as its own number: the
// first row is row 1.
CardRow Card::row() {
  ++rows_;
  return CardRow(*this);
}

// Pads the id with blanks to three characters for the echo, so "5" becomes "5" and two blanks; a
// longer id stays whole.
std::string Card::ncard() const {
  std::string s = id_;
  if (s.size() < 3) s.resize(3, ' ');
  return s;
}

void Card::stop(std::string_view what) const { stop(what, {}); }

// The extra lines are joined directly to the file name, so they must begin with their own line
// break, as the text from line_of does.
void Card::stop(std::string_view what, std::string_view lines) const {
  fatal_stop(std::string(what) + "\n ON CARD C" + id_ + " OF " + in_->name() + std::string(lines),
             mode_ == CardMode::Input);
}

void Card::stop_at(int k, std::string_view what) const { stop(what, line_of(k)); }

std::string Card::line_of(int k) const {
  if (row_text_.empty()) return {};
  int line = k >= 1 && k <= static_cast<int>(value_line_.size()) ? value_line_[k - 1] : 0;
  if (line == 0) line = row_text_.back().first;
  for (const auto& [n, text] : row_text_)
    if (n == line) return "\n LINE " + std::to_string(n) + " OF " + in_->name() + ": " + text;
  return {};
}

// Only the upper end is tested: zero and negative counts pass.
void Card::check_count(std::string_view what, std::int64_t n, std::int64_t extent) const {
  if (n <= extent) return;
  stop(std::string(what) + " = " + std::to_string(n) + " EXCEEDS THE ALLOCATED EXTENT " +
       std::to_string(extent));
}

void Card::check_series_number(std::int64_t row, std::string_view what, std::int64_t ns,
                               std::int64_t count, std::string_view source) const {
  // A negative count is taken as no series, which leaves 0 as the only number accepted.
  if (count < 0) count = 0;
  if (ns >= 0 && ns <= count) return;
  stop("ROW " + std::to_string(row) + ": THE " + std::string(what) + " SERIES " +
           std::to_string(ns) + " IS NOT 0 (NONE) OR ONE OF THE " + std::to_string(count) +
           " SERIES OF " + std::string(source),
       line_of(0));
}

// Takes a whole line as it stands, past the list reading of CardRow, so neither the row count nor
// the lines kept for line_of change.
std::string Card::text_line() {
  std::string s;
  if (!in_->next_line(s)) end_stop();
  in_->set_rows_end({});
  if (mode_ == CardMode::Input) tell(*in_, id_, 1);
  return s;
}

void Card::end_stop() const {
  fatal_stop("UNEXPECTED END OF INPUT FILE: " + in_->name() + "\n ON CARD C" + id_,
             mode_ == CardMode::Input);
}

// The line number is noted before anything is read. A row that starts on the next line therefore
// starts at start_line_ + 1, which check uses to tell a bad value from a short row.
CardRow::CardRow(Card& card)
    : card_(&card),
      read_(card.file()),
      start_line_(card.file().line_number()),
      row_(card.rows_begun()) {}

void CardRow::took() {
  ++values_read_;
  // The count of values taken has not grown, so this value brought nothing from the file. Zeros
  // are stored to keep both lists in step with the value numbers.
  if (read_.taken() == given_) {
    value_line_.push_back(0);
    value_col_.push_back(0);
    return;
  }
  given_ = read_.taken();
  const InputFile& in = card_->file();
  if (first_line_ == 0) {
    first_line_ = in.line_number();
    first_text_ = in.line();
  }
  if (in.line_number() == first_line_) ++on_first_;
  value_line_.push_back(in.line_number());
  value_col_.push_back(read_.last_column());
  // Each line is kept once, in reading order, so the last entry is the line on which the row
  // ended.
  if (lines_.empty() || lines_.back().first != in.line_number())
    lines_.emplace_back(in.line_number(), in.line());
}

// The value is read into scratch storage and bound like the others, so it still counts as a value
// of the row. The binding is a pointer, so the scratch element must stay in place until the row is
// echoed.
CardRow& CardRow::skip_int() {
  scratch_i_.push_back(0);
  return bind(scratch_i_.back(), 'I');
}

CardRow& CardRow::skip_real() {
  scratch_r_.push_back(0.0f);
  return bind(scratch_r_.back(), 'R');
}

// The reader is asked once and the answer kept, so echo and check can both call this in either
// order.
ReadStatus CardRow::status() {
  if (!status_known_) {
    status_ = read_.status();
    status_known_ = true;
  }
  return status_;
}

// Reads the values back through the bound pointers, so the caller's variables must still exist.
// The kind letter selects the type; kind T is text of a given length, not ended by a null.
std::string CardRow::values_text() const {
  ListOut out;
  for (const Bound& b : bound_) {
    switch (b.kind) {
      case 'I':
        out << *static_cast<i32*>(b.p);
        break;
      case 'R':
        out << *static_cast<f32*>(b.p);
        break;
      case 'D':
        out << *static_cast<f64*>(b.p);
        break;
      case 'L':
        out << *static_cast<b32*>(b.p);
        break;
      case 'S':
        out << *static_cast<std::string*>(b.p);
        break;
      case 'T':
        out << std::string_view(static_cast<const char*>(b.p), static_cast<std::size_t>(b.n));
        break;
    }
  }
  return out.str();
}

void CellRows::add(int row, i32 i, i32 j, int vi) {
  const std::int64_t key = (std::int64_t{i} << 32) ^ static_cast<std::uint32_t>(j);
  // The text is copied now because the next row's check replaces the card's lines. Call this after
  // the check of its own row and before that of the next.
  const std::string line = card_->line_of(vi);
  // A repeated cell leaves the first entry untouched, so the stop can name both rows and show both
  // lines.
  const auto [it, fresh] = seen_.try_emplace(key, row, line);
  if (fresh) return;
  card_->stop("ROWS " + std::to_string(it->second.first) + " AND " + std::to_string(row) +
                  " BOTH GIVE THE CELL I,J = " + std::to_string(i) + " " + std::to_string(j) +
                  ", WHICH CAN BE ONE OF THE " + what_ + " ONLY ONCE",
              it->second.second + line);
}

void echo_card_header(const Card& card) {
  kova_out().write(Fmt("(/,'INPUT ECHO NCARD = ',A,/)") << card.ncard());
}

void CardRow::echo() {
  status();
  if (card_->mode() != CardMode::Input) return;
  echo_card_header(*card_);
  kova_out().text(values_text());
}

void CardRow::echo_values_only() {
  status();
  if (card_->mode() != CardMode::Input) return;
  kova_out().text(values_text());
}

namespace {

// The first word of a line in upper case when it is a card label (C, digits, letters: "C55",
// "C14A"), else nothing.
std::string label_word(std::string_view line) {
  const std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  // When the word runs to the end of the line the search finds nothing and returns the largest
  // index; the minimum turns that into the line length.
  const std::size_t b = std::min(line.find_first_of(" \t", a), line.size());
  std::string w(line.substr(a, b - a));
  for (char& c : w)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::size_t k = 1;
  while (k < w.size() && w[k] >= '0' && w[k] <= '9') ++k;
  // k is still 1 when no digit follows the C, so "COMMENT" is no label. For "C14A" k stops at 3
  // and the loop below accepts the A; "C5-" fails there on the dash.
  if (w.size() < 2 || w[0] != 'C' || k == 1) return {};
  for (; k < w.size(); ++k)
    if (w[k] < 'A' || w[k] > 'Z') return {};
  return w;
}

}  // namespace

void CardRow::check_lines() {
  const InputFile& in = card_->file();
  const std::string row = "ROW " + std::to_string(row_);
  if (values_read_ == 0) {
    // A row of no values (no sediment classes) passes over one line: a line that labels a card
    // means the rows' own lines are missing, and the reader would go on taking that card's
    // lines as rows and miss the card.
    const std::string label = label_word(in.line());
    if (!label.empty())
      card_->stop(row + " HOLDS NO VALUES AND STILL TAKES A LINE OF ITS OWN AFTER THE HEADING " +
                  "(AN EMPTY LINE, ONE PER ROW), BUT LINE " + std::to_string(in.line_number()) +
                  " IS A LINE OF CARD " + label + ": THE LINES OF THE ROWS OF CARD C" +
                  card_->id() + " ARE MISSING\n" + in.detail());
    return;
  }
  // A row on one line needs no further test here, nor does one whose values all took nothing from
  // the file.
  if (card_->row_lines() == RowLines::Free || first_line_ == 0 || in.line_number() == first_line_)
    return;
  const std::string from = " VALUES ON LINE " + std::to_string(first_line_);
  const std::string first =
      "\n LINE " + std::to_string(first_line_) + " OF " + in.name() + ": " + first_text_;
  if (card_->row_lines() == RowLines::One)
    card_->stop(row + " HOLDS " + std::to_string(on_first_) + " OF ITS " +
                std::to_string(values_read_) + from + ", AND EACH ROW OF CARD C" + card_->id() +
                " STANDS ON A LINE OF ITS OWN: THE READ TOOK THE REST FROM LINE " +
                std::to_string(in.line_number()) + first + "\n" + in.detail());
  // A note after the row's values on its last line is no value of the next row.
  const std::string rest = read_.left_over();
  // A row may continue on another line but must use that line up. If rows of 6 values are written
  // with 4 on each line, the first row takes 2 from the second line and leaves 2, which stops the
  // run here.
  if (read_.values_left() > 0)
    card_->stop(row + " HOLDS " + std::to_string(on_first_) + " OF ITS " +
                std::to_string(values_read_) + from + ": THE READ TOOK THE REST FROM LINE " +
                std::to_string(in.line_number()) + " AND LEFT '" + rest +
                "' THERE. A ROW THAT GOES ON TO ANOTHER LINE ENDS AT THE END OF IT: THIS ROW IS "
                "SHORT OF VALUES AND TOOK THE FIRST VALUES OF THE NEXT ROW" +
                first + "\n" + in.detail());
}

std::string CardRow::decimal_comma_note() const {
  for (const auto& [line, text] : lines_) {
    // The index returned is that of the character after the comma. In "1,5 2" it is 2; left goes
    // back to 0 and end forward to 3, which gives "1,5", and the character at 2 - 1 - 0 = 1
    // becomes the point of "1.5".
    const std::size_t right = decimal_comma(text);
    if (right == std::string::npos) continue;
    std::size_t left = right - 1;
    while (left > 0 && text[left - 1] >= '0' && text[left - 1] <= '9') --left;
    // The sign belongs to the number, and the column of a signed value is only matched below if
    // left includes it.
    if (left > 0 && (text[left - 1] == '+' || text[left - 1] == '-')) --left;
    std::size_t end = right;
    while (end < text.size() && std::string_view(" \t,/").find(text[end]) == std::string::npos)
      ++end;
    const std::string written = text.substr(left, end - left);
    std::string point = written;
    point[right - 1 - left] = '.';
    std::string which = "'" + written + "' ON LINE " + std::to_string(line);
    // If a value of this row begins exactly where the number does, the note names it by its place
    // in the row; otherwise it gives only the line.
    for (std::size_t k = 0; k < value_line_.size(); ++k)
      if (value_line_[k] == line && value_col_[k] == left) {
        which = "VALUE " + std::to_string(k + 1) + " IS WRITTEN '" + written + "', WHICH";
        break;
      }
    return "\n " + which + " READS AS TWO VALUES: A COMMA SEPARATES VALUES, AND A DECIMAL " +
           "FRACTION IS WRITTEN WITH A POINT (" + point + ")";
  }
  return {};
}

void CardRow::check_values_left() {
  // Whole rows are demanded in input mode only, unless the flag is changed after construction. A
  // row of no values has nothing to compare with.
  if (!card_->whole_rows_ || values_read_ == 0) return;
  const int left = read_.values_left();
  if (left == 0) return;
  const InputFile& in = card_->file();
  const bool table = card_->row_lines() != RowLines::Free || card_->rows_begun() > 1;
  const std::string n = std::to_string(values_read_);
  // A name written without its quotes ends at its first blank: the rest is left over.
  const bool text_last =
      !bound_.empty() && (bound_.back().kind == 'S' || bound_.back().kind == 'T');
  card_->stop((table ? "ROW " + std::to_string(row_) : std::string("THE CARD")) + " HOLDS " +
              std::to_string(values_read_ + left) + " VALUES, " + std::to_string(left) +
              " MORE THAN THE " + n + (table ? " OF EACH ROW" : "") + " OF CARD C" + card_->id() +
              ": '" + read_.left_over() + "' LEFT OVER ON LINE " +
              std::to_string(in.line_number()) +
              " WOULD BE DROPPED (A NOTE AFTER THE VALUES BEGINS WITH A CHARACTER THAT IS NO "
              "NUMBER" +
              (text_last ? "; A TEXT VALUE THAT HOLDS BLANKS STANDS IN QUOTES, 'A B'" : "") + ")" +
              decimal_comma_note() + "\n" + in.detail());
}

void CardRow::check() {
  const ReadStatus st = status();
  // The lines go to the card before any test, since stop_at, check_series_number and CellRows::add
  // look them up there after the row has been read.
  card_->value_line_ = value_line_;
  card_->row_text_ = lines_;
  // A row that took no value from the file still gets the current line, so that line_of has one to
  // show.
  if (card_->row_text_.empty() && card_->file().line_number() > 0)
    card_->row_text_.emplace_back(card_->file().line_number(), card_->file().line());
  if (st == ReadStatus::OK) {
    // The line layout is tested first, as its message explains a short row better than a count of
    // left-over values. The observer is told last and so hears only of rows that passed.
    check_lines();
    check_values_left();
    card_->rows_read();
    if (card_->mode() == CardMode::Input) tell(card_->file(), card_->id(), values_read_);
    return;
  }
  InputFile& in = card_->file();
  const std::string name = in.name();
  if (st == ReadStatus::ERROR) {
    // The value that did not read, counted from 1 in the row; a read that went on past the
    // row's first line found its row short of values (the next line is a separator, a title
    // or the next card).
    const int at = read_.taken() + 1;
    std::string why = "VALUE " + std::to_string(at) + " DOES NOT READ AS A NUMBER";
    if (in.line_number() > start_line_ + 1)
      why = "THE ROW HOLDS " + std::to_string(read_.taken()) + " OF ITS " +
            std::to_string(values_read_) + " VALUES: THE READ WENT ON TO LINE " +
            std::to_string(in.line_number()) + ", WHICH IS NO NUMBER";
    // The rows of a table are named by their place.
    if (card_->row_lines() != RowLines::Free) why = "ROW " + std::to_string(row_) + ": " + why;
    fatal_stop("READ ERROR FROM FILE " + name + " ON CARD C" + card_->id() + ": " + why + "\n" +
                   in.detail(),
               card_->mode() == CardMode::Input);
  }
  // Whatever is neither OK nor a read error is reported as the end of the file.
  card_->end_stop();
}

}  // namespace kova
