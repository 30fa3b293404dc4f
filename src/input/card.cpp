// Card protocol of the control files: seek, read, echo, and the stops of a bad card.
#include "input/card.hpp"

#include <atomic>

#include "common/run.hpp"

namespace kova {
namespace {

std::atomic<CardObserver> g_observer{nullptr};

void tell(const InputFile& in, std::string_view id, int values) {
  if (CardObserver o = g_observer.load()) o(in.name(), id, values);
}

}  // namespace

CardObserver observe_cards(CardObserver observer) { return g_observer.exchange(observer); }

Card::Card(InputFile& in, std::string_view id, CardMode mode) : in_(&in), id_(id), mode_(mode) {
  SEEK(in, "C" + id_);
  if (mode_ == CardMode::Input) tell(in, id_, -1);
}

CardRow Card::row() { return CardRow(*this); }

std::string Card::ncard() const {
  std::string s = id_;
  if (s.size() < 3) s.resize(3, ' ');
  return s;
}

void Card::stop(std::string_view what) const {
  fatal_stop(std::string(what) + "\n ON CARD C" + id_ + " OF " + in_->name(),
             mode_ == CardMode::Input);
}

void Card::check_count(std::string_view what, std::int64_t n, std::int64_t extent) const {
  if (n <= extent) return;
  stop(std::string(what) + " = " + std::to_string(n) + " EXCEEDS THE ALLOCATED EXTENT " +
       std::to_string(extent));
}

void Card::check_series_number(std::int64_t row, std::string_view what, std::int64_t ns,
                               std::int64_t count, std::string_view source) const {
  if (count < 0) count = 0;
  if (ns >= 0 && ns <= count) return;
  stop("ROW " + std::to_string(row) + ": THE " + std::string(what) + " SERIES " +
       std::to_string(ns) + " IS NOT 0 (NONE) OR ONE OF THE " + std::to_string(count) +
       " SERIES OF " + std::string(source));
}

std::string Card::text_line() {
  std::string s;
  if (!in_->next_line(s)) end_stop();
  if (mode_ == CardMode::Input) tell(*in_, id_, 1);
  return s;
}

void Card::end_stop() const {
  fatal_stop("UNEXPECTED END OF INPUT FILE: " + in_->name() + "\n ON CARD C" + id_,
             mode_ == CardMode::Input);
}

CardRow::CardRow(Card& card)
    : card_(&card), read_(card.file()), start_line_(card.file().line_number()) {}

CardRow& CardRow::skip_int() {
  scratch_i_.push_back(0);
  return bind(scratch_i_.back(), 'I');
}

CardRow& CardRow::skip_real() {
  scratch_r_.push_back(0.0f);
  return bind(scratch_r_.back(), 'R');
}

ReadStatus CardRow::status() {
  if (!status_known_) {
    status_ = read_.status();
    status_known_ = true;
  }
  return status_;
}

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

void CardRow::check() {
  const ReadStatus st = status();
  if (st == ReadStatus::OK) {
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
    fatal_stop("READ ERROR FROM FILE " + name + " ON CARD C" + card_->id() + ": " + why + "\n" +
                   in.detail(),
               card_->mode() == CardMode::Input);
  }
  card_->end_stop();
}

}  // namespace kova
