// The card reference doc/cards.md against the reader: the control file of the all-cards project
// (every card, every conditional card sought) and of every example is read with an observer on
// the card protocol; every card the reader seeks must have its section in the page, in the
// order the reader seeks them, the page must list no card the reader does not know, and every
// row read must hold as many values as the page gives the card.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/card.hpp"
#include "input/cards_fixture.hpp"
#include "input/input.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

const fs::path kSource(KOVA_SOURCE_DIR);

// What the observer saw in one project: the cards sought in order, and the rows read.
struct Seen {
  std::vector<std::string> sought;
  std::vector<std::pair<std::string, int>> rows;
};

// The observer writes here while one project is read; a test-local target, set and cleared
// around each read.
Seen* g_seen = nullptr;

void observe(std::string_view file, std::string_view id, int values) {
  std::string name(fs::path(std::string(file)).filename().string());
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (g_seen == nullptr || name != "KOVA.INP") return;
  if (values < 0)
    g_seen->sought.emplace_back(id);
  else
    g_seen->rows.emplace_back(std::string(id), values);
}

// One card's section of the page: its values per row, as alternatives of sums of whole
// numbers and class counts ("5 or 7", "4 + NTOX").
struct Section {
  std::string id;
  std::vector<std::vector<std::string>> counts;  // alternatives, each a list of terms
};

std::vector<std::vector<std::string>> parse_counts(const std::string& text) {
  std::vector<std::vector<std::string>> alts;
  std::string rest = text;
  for (;;) {
    const std::size_t o = rest.find(" or ");
    const std::string alt = rest.substr(0, o);
    std::vector<std::string> terms;
    std::stringstream s(alt);
    std::string term;
    while (std::getline(s, term, '+')) {
      std::string t;
      for (char c : term)
        if (c != ' ' && c != '`') t += c;
      terms.push_back(t);
    }
    alts.push_back(terms);
    if (o == std::string::npos) break;
    rest = rest.substr(o + 4);
  }
  return alts;
}

// The sections of the page in order. A section begins at a heading "### C<id>"; its count is
// the line "Values per row: ..." when it has one, else the number of rows of its value table
// (table rows that begin with a value number).
std::vector<Section> read_page(const std::string& text) {
  std::vector<Section> page;
  std::stringstream in(text);
  std::string line;
  const std::regex heading(R"(^### C([0-9]+[A-Z]?)\b.*)");
  const std::regex value_row(R"(^\| *[0-9]+ *\|.*)");
  const std::string count_line = "Values per row: ";
  int numbered = 0;
  bool stated = false;
  const auto close = [&] {
    if (!page.empty() && !stated) page.back().counts = {{std::to_string(numbered)}};
  };
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, heading)) {
      close();
      page.push_back({m[1].str(), {}});
      numbered = 0;
      stated = false;
    } else if (!page.empty() && line.rfind(count_line, 0) == 0) {
      std::string c = line.substr(count_line.size());
      if (!c.empty() && c.back() == '.') c.pop_back();
      page.back().counts = parse_counts(c);
      stated = true;
    } else if (!page.empty() && std::regex_match(line, value_row)) {
      ++numbered;
    } else if (line.rfind("## ", 0) == 0) {
      close();  // a part of the page past the cards
      stated = true;
    }
  }
  close();
  return page;
}

int evaluate(const std::vector<std::string>& terms) {
  const std::map<std::string, int> counts = {{"NTOX", NTOX}, {"NSED", NSED}, {"NSND", NSND}};
  int n = 0;
  for (const std::string& t : terms) {
    if (const auto it = counts.find(t); it != counts.end())
      n += it->second;
    else
      n += std::stoi(t);
  }
  return n;
}

class CardPage : public testing::ProjectFolder {
 protected:
  // Reads the control file of the project in folder from with the observer on. The project's
  // files are copied in, with the control files a linkage example keeps in its #output and the
  // CE-QUAL-ICM control file, which its README has the user copy there.
  Seen read_project(const fs::path& from) {
    for (const auto& e : fs::directory_iterator(from)) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && name.rfind("golden", 0) != 0 && name.rfind("part_", 0) != 0)
        fs::copy_file(e.path(), name, fs::copy_options::overwrite_existing);
    }
    if (fs::is_directory(from / "#output"))
      for (const auto& e : fs::directory_iterator(from / "#output"))
        fs::copy_file(e.path(), fs::path("#output") / e.path().filename(),
                      fs::copy_options::overwrite_existing);
    if (fs::exists(from / "kova.icm")) fs::copy_file(from / "kova.icm", "#output/kova.icm");
    new_run();
    for (state::ArrayInfo* a : state::registry())
      if (a->allocated()) a->release();
    kova_out().create();
    kovalog().create();
    Seen seen;
    g_seen = &seen;
    const CardObserver before = observe_cards(observe);
    ::testing::internal::CaptureStdout();
    Text<80> title;
    VARINIT();
    INPUT(title);
    ::testing::internal::GetCapturedStdout();
    observe_cards(before);
    g_seen = nullptr;
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    fs::create_directory("#output");
    return seen;
  }
};

TEST_F(CardPage, ListsEveryCardTheReaderSeeksWithItsValueCount) {
  const std::vector<Section> page = read_page(testing::slurp((kSource / "doc/cards.md").string()));
  ASSERT_FALSE(page.empty()) << "doc/cards.md has no card section";
  std::map<std::string, std::size_t> where;
  for (std::size_t k = 0; k < page.size(); ++k) {
    EXPECT_FALSE(where.count(page[k].id)) << "C" << page[k].id << " twice in the page";
    where[page[k].id] = k;
  }

  std::vector<fs::path> projects = {kSource / "tests/fixtures/input/all_cards"};
  for (const auto& e : fs::directory_iterator(kSource / "examples"))
    if (fs::exists(e.path() / "KOVA.INP")) projects.push_back(e.path());

  std::set<std::string> known;
  for (const fs::path& p : projects) {
    SCOPED_TRACE(p.filename().string());
    const Seen seen = read_project(p);
    ASSERT_FALSE(seen.sought.empty());
    // In the page's order.
    std::size_t last = 0;
    for (const std::string& id : seen.sought) {
      known.insert(id);
      const auto it = where.find(id);
      if (it == where.end()) {
        ADD_FAILURE() << "the reader seeks C" << id << ", which the page does not list";
        continue;
      }
      EXPECT_GE(it->second, last) << "C" << id << " stands before C" << page[last].id
                                  << " in the page, after it in the file";
      last = std::max(last, it->second);
    }
    // Every row with a value count the page gives the card.
    std::set<std::string> told;
    for (const auto& [id, values] : seen.rows) {
      const auto it = where.find(id);
      if (it == where.end()) continue;
      std::vector<int> allowed;
      for (const auto& alt : page[it->second].counts) allowed.push_back(evaluate(alt));
      const bool fits = std::find(allowed.begin(), allowed.end(), values) != allowed.end();
      if (!fits && told.insert(id).second)
        ADD_FAILURE() << "a row of C" << id << " holds " << values << " values; the page gives "
                      << ::testing::PrintToString(allowed) << " (NTOX " << NTOX << ", NSED " << NSED
                      << ", NSND " << NSND << ")";
    }
  }
  for (const Section& s : page)
    EXPECT_TRUE(known.count(s.id))
        << "the page lists C" << s.id << ", which the reader never seeks";
}

}  // namespace
}  // namespace kova
