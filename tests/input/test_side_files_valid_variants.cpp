// Side files written the other ways a user writes them run as the shipped ones do: comment and
// blank lines after the last record (as the headings hold them), tabs between the values, line
// ends of Windows (CRLF), a note after the values of each record, and the records of the files
// that name their cells in another order.
// Each variant of an example writes every output file as the unchanged example does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "input/side_project.hpp"

namespace kova {
namespace {

using testing::RunResult;
using testing::SideProject;

// A line of data: past its blanks it begins a number.
bool data_line(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return false;
  const char c = s[a];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

std::string each_line(const std::string& text,
                      const std::function<std::string(const std::string&)>& f) {
  std::string out;
  for (const std::string& line : testing::split_lines(text)) out += f(line) + "\n";
  return out;
}

std::string with_trailing_comments(const std::string& text) {
  return text + "\nC A NOTE AFTER THE LAST RECORD\n* ANOTHER, AFTER A BLANK LINE\n\n   \n";
}

// Every run of blanks of a data line (and its indent) as one tab.
std::string with_tabs(const std::string& text) {
  return each_line(text, [](const std::string& line) {
    if (!data_line(line)) return line;
    std::string t;
    for (char c : line) {
      if (c != ' ') {
        t += c;
      } else if (t.empty() || t.back() != '\t') {
        t += '\t';
      }
    }
    return t;
  });
}

std::string with_crlf(const std::string& text) {
  return each_line(text, [](const std::string& line) { return line + "\r"; });
}

// A note after the values of every data line, one that begins with a character that is no number.
std::string with_notes(const std::string& text) {
  return each_line(text, [](const std::string& line) {
    return data_line(line) ? line + "  ! A NOTE, 2 WORDS" : line;
  });
}

// The data lines of a file that names each record's cell, in the reverse order.
std::string reversed_records(const std::string& text) {
  std::vector<std::string> heading, records;
  for (const std::string& line : testing::split_lines(text))
    (data_line(line) && !heading.empty() ? records : heading).push_back(line);
  std::reverse(records.begin(), records.end());
  std::string out;
  for (const auto* part : {&heading, &records})
    for (const std::string& line : *part) out += line + "\n";
  return out;
}

enum class Variant { TrailingComments, Tabs, Crlf, Notes, OtherOrder };

struct Example {
  const char* name;
  std::vector<const char*> files;    // side files that take every variant
  std::vector<const char*> columns;  // side files of fixed columns or echoed as written: no tabs
  std::vector<const char*> ordered;  // side files whose records name their cells
  std::vector<const char*> noted;    // side files of one record a line, which take a note after it
};

const Example kExamples[] = {
    {"open-basin",
     {"DXDY.INP", "PSER.INP", "QSER.INP", "QCTL.INP"},
     {"CELL.INP", "CELLLT.INP"},
     {"DXDY.INP"},
     {"DXDY.INP", "PSER.INP", "QSER.INP", "QCTL.INP"}},
    {"sediment-channel",
     {"SEDW.INP", "SNDW.INP", "SEDBLBC.INP", "BEMAP.INP", "BESER.INP", "PSER.INP"},
     {},
     {},
     {"SEDW.INP", "SNDW.INP", "SEDBLBC.INP", "PSER.INP"}},
    {"device", {"VEGE.INP", "MHK.INP", "QSER.INP"}, {}, {}, {"QSER.INP"}},
    {"channel-link", {"MODCHAN.INP"}, {}, {}, {"MODCHAN.INP"}},
    {"wind-waves",
     {"LXLY.INP", "WSER.INP", "corners.inp"},
     {},
     {"LXLY.INP", "corners.inp"},
     {"LXLY.INP"}},
    {"drifter-channel", {"drifter.inp", "corners.inp", "QSER.INP"}, {}, {"corners.inp"}, {}},
    {"still-column",
     {"SALT.INP", "TEMP.INP", "DYE.INP", "LXLY.INP"},
     {},
     {},
     {"SALT.INP", "TEMP.INP", "DYE.INP", "LXLY.INP"}},
    {"sedzlj-channel", {"bed.sdf", "erate.sdf", "core_field.sdf"}, {}, {}, {}},
    // The water-quality echo copies the first lines of these files as written, tabs and all.
    {"wq-basin", {}, {"macalgmp.inp", "wqwcmap.inp", "wqbenmap.inp", "wqbenflx.inp"}, {}, {}},
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

class SideFileVariants : public ::testing::TestWithParam<Example> {};

TEST_P(SideFileVariants, RunAsTheUnchangedProjectDoes) {
  const Example& e = GetParam();
  SideProject plain(e.name);
  const RunResult base = plain.run();
  ASSERT_EQ(base.code, 0) << base.out;
  const auto expected = plain.outputs();
  const struct {
    const char* what;
    Variant v;
  } variants[] = {{"comment and blank lines after the records", Variant::TrailingComments},
                  {"tabs between the values", Variant::Tabs},
                  {"CRLF line ends", Variant::Crlf},
                  {"a note after the values", Variant::Notes},
                  {"records in another order", Variant::OtherOrder}};
  for (const auto& [what, v] : variants) {
    SCOPED_TRACE(what);
    SideProject p(e.name);
    std::vector<const char*> files;
    if (v == Variant::OtherOrder) {
      files = e.ordered;
    } else if (v == Variant::Notes) {
      files = e.noted;
    } else {
      files = e.files;
      if (v != Variant::Tabs) files.insert(files.end(), e.columns.begin(), e.columns.end());
    }
    if (files.empty()) continue;
    for (const char* name : files) {
      const std::string text = p.text(name);
      ASSERT_FALSE(text.empty()) << name;
      std::string changed;
      switch (v) {
        case Variant::TrailingComments:
          changed = with_trailing_comments(text);
          break;
        case Variant::Tabs:
          changed = with_tabs(text);
          break;
        case Variant::Crlf:
          changed = with_crlf(text);
          break;
        case Variant::Notes:
          changed = with_notes(text);
          break;
        case Variant::OtherOrder:
          changed = reversed_records(text);
          break;
      }
      ASSERT_NE(changed, text) << name;
      p.file({name, changed});
    }
    const RunResult r = p.run();
    ASSERT_EQ(r.code, 0) << r.out;
    const auto got = p.outputs();
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, text] : expected) {
      const auto it = got.find(name);
      ASSERT_NE(it, got.end()) << name;
      EXPECT_TRUE(it->second == text) << name << " differs from the unchanged project's";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, SideFileVariants, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& i) {
                           std::string n = i.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace kova
