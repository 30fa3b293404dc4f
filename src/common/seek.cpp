// The card finder and the comment skipper of the control files. SEEK walks forward to
// the second label line of a card (its description and heading lines both begin with
// the card id), echoing what it passes to KOVA.OUT; SKIPCOMM steps over comment lines
// and leaves the first data line for the caller's next read.
#include <optional>
#include <string>
#include <string_view>

#include "common/common.hpp"

namespace kova {

namespace {

constexpr std::size_t kSeekColumns = 80;
constexpr std::size_t kSkipColumns = 120;

// Where SKIPCOMM copies the lines it reads; set and used only by serial start-up code.
TextOut* skipcomm_copy = nullptr;

char upper_char(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// A card id in its reading order: the number behind the C, then the letters behind it
// ("C9" < "C9A" < "C10"); nothing when the text is no card id.
struct CardOrder {
  long number = -1;
  std::string letters;
  bool operator<(const CardOrder& o) const {
    return number != o.number ? number < o.number : letters < o.letters;
  }
};

std::optional<CardOrder> card_order(std::string_view word) {
  if (word.size() < 2 || word[0] != 'C') return std::nullopt;
  std::size_t k = 1;
  CardOrder o;
  o.number = 0;
  for (; k < word.size() && word[k] >= '0' && word[k] <= '9'; ++k) {
    if (k > 6) return std::nullopt;
    o.number = o.number * 10 + (word[k] - '0');
  }
  if (k == 1) return std::nullopt;
  for (; k < word.size(); ++k) {
    if (word[k] < 'A' || word[k] > 'Z') return std::nullopt;
    o.letters += word[k];
  }
  return o;
}

// The first word of a line in upper case, when it is a card id: the label of a card.
std::string card_label(std::string_view line) {
  const std::size_t a = line.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  std::size_t b = line.find(' ', a);
  if (b == std::string_view::npos) b = line.size();
  std::string word;
  for (std::size_t k = a; k < b; ++k) word += upper_char(line[k]);
  return card_order(word) ? word : std::string();
}

}  // namespace

void SEEK(InputFile& in, std::string_view id_text) {
  const std::string id = upper(id_text);
  const std::size_t len = id.size();
  kova_out().line("SEEKING GROUP: " + id);

  int matches = 0;
  std::string rec;
  std::string last_label;  // of the last card whose label line was passed
  // The counted rows of a table read just before: a line of data between them and the next
  // label is one row more than the count, which no read takes.
  const std::string rows_end = in.rows_end();
  in.set_rows_end({});
  bool after_rows = !rows_end.empty();
  while (in.next_line(rec)) {
    // Lines are taken as 80-column records: cut after column 80, blank beyond the text.
    if (rec.size() > kSeekColumns) rec.resize(kSeekColumns);
    std::string label = card_label(rec);
    if (after_rows && label.empty() && holds_data(rec))
      fatal_stop(in.name() + ": LINE " + std::to_string(in.line_number()) + " HOLDS DATA AFTER " +
                     rows_end +
                     " AND BEFORE THE NEXT CARD'S LABEL: A ROW BEYOND THE CARD'S COUNT, WHICH "
                     "NO READ TAKES (RAISE THE COUNT, OR MAKE THE LINE A COMMENT)\n" +
                     in.detail(),
                 true);
    if (!label.empty()) {
      after_rows = false;
      last_label = std::move(label);
    }
    std::size_t n = rec.find_last_not_of(' ');
    n = (n == std::string::npos) ? 1 : n + 1;
    // The echo of a blank line is one blank.
    kova_out().line(n <= rec.size() ? std::string_view(rec).substr(0, n) : std::string_view(" "));

    // Leading blanks go while more than len characters remain, so an indented label
    // lines up with the id; a line no longer than the id keeps them.
    std::size_t lead = 0;
    while (n > len && lead < rec.size() && rec[lead] == ' ') {
      ++lead;
      --n;
    }
    if (n < len) continue;
    auto col = [&](std::size_t k) { return lead + k < rec.size() ? rec[lead + k] : ' '; };
    bool match = true;
    for (std::size_t k = 0; k < len && match; ++k) match = upper_char(col(k)) == id[k];
    // The id must be followed by a blank: "C4" matches neither "C40" nor "C4A".
    if (match && col(len) == ' ' && ++matches == 2) return;
  }
  // A file that ends in a card standing before the one sought was cut inside it (or after
  // it): that card is where the file stops short. A card that is really missing leaves
  // the walk past the cards that follow it.
  const std::optional<CardOrder> sought = card_order(id);
  const std::optional<CardOrder> last = card_order(last_label);
  if (sought && last && *last < *sought)
    fatal_stop("UNEXPECTED END OF INPUT FILE: " + in.name() + "\n ON CARD " + last_label +
               ": THE FILE ENDS THERE, BEFORE CARD " + id);
  fatal_stop("GROUP: " + id + " NOT FOUND BEFORE END OF FILE");
}

void set_skipcomm_copy(TextOut* out) { skipcomm_copy = out; }

void SKIPCOMM(InputFile& in, char c) {
  std::string rec;
  while (in.next_line(rec)) {
    if (skipcomm_copy != nullptr) {
      // The copy is a blank and the 120-column record, trailing blanks included.
      std::string copy(1, ' ');
      copy.append(rec, 0, kSkipColumns);
      copy.resize(kSkipColumns + 1, ' ');
      skipcomm_copy->line(copy);
    }
    const char first = rec.empty() ? ' ' : rec[0];
    if (first == c || first == 'C' || first == 'c') continue;
    in.step_back();
    return;
  }
}

}  // namespace kova
