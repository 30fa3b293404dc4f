// Every line of the state registry names what it holds and its unit in brackets: the arrays
// through their registry meaning, the scalars and fixed tables through the comment of their
// declaration in the var_*.hpp headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "state/state.hpp"

namespace kova {
namespace {

const std::regex kUnit(R"(\[[^\[\]]+\])");
const std::regex kUnitAtEnd(R"(\[[^\[\]]+\]\s*$)");

TEST(RegistryUnits, EveryArrayMeaningEndsWithItsUnit) {
  std::vector<std::string> bare;
  for (const state::ArrayInfo* a : state::registry()) {
    const std::string meaning = a->meaning;
    if (!std::regex_search(meaning, kUnitAtEnd)) bare.push_back(a->name);
  }
  std::string names;
  for (const std::string& n : bare) names += " " + n;
  EXPECT_TRUE(bare.empty()) << bare.size() << " arrays without a unit:" << names;
}

// One scalar declaration of a header: its name and the comment that describes it.
struct ScalarLine {
  std::string file;
  int line;
  std::string name;
  std::string comment;
};

// The scalars of one header. A declaration runs from "inline" to its ';'. Its comment is the
// trailing comment of those lines plus the indented comment lines that continue it; a
// declaration without a trailing comment takes the comment block directly above it (a
// section heading "// ----" does not count).
std::vector<ScalarLine> scalars_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  auto comment_of = [](const std::string& s) {
    const auto p = s.find("//");
    return p == std::string::npos ? std::string() : s.substr(p + 2);
  };
  auto code_of = [](const std::string& s) { return s.substr(0, s.find("//")); };
  const std::regex name_re(
      R"(^inline\s+(?:constexpr\s+)?(?:[\w:]+(?:<[^;=]*>)?\s+)+(\w+)\s*[=;{])");
  std::vector<ScalarLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("inline ", 0) != 0) continue;
    std::size_t end = i;
    while (end < lines.size() && code_of(lines[end]).find(';') == std::string::npos) ++end;
    std::string comment;
    for (std::size_t k = i; k <= end && k < lines.size(); ++k) comment += comment_of(lines[k]);
    std::size_t next = end + 1;
    while (next < lines.size() && lines[next].size() > 0 && lines[next][0] == ' ' &&
           lines[next].find_first_not_of(' ') != std::string::npos &&
           lines[next].compare(lines[next].find_first_not_of(' '), 2, "//") == 0)
      comment += comment_of(lines[next++]);
    if (comment.find_first_not_of(' ') == std::string::npos) {
      comment.clear();
      for (std::size_t k = i;
           k-- > 0 && lines[k].rfind("//", 0) == 0 && lines[k].rfind("// ----", 0) != 0;)
        comment = comment_of(lines[k]) + comment;
    }
    std::smatch m;
    const std::string head = lines[i] + (end > i ? " " + lines[i + 1] : "");
    out.push_back({path.filename().string(), static_cast<int>(i + 1),
                   std::regex_search(head, m, name_re) ? m[1].str() : lines[i], comment});
    i = next - 1;
  }
  return out;
}

TEST(RegistryUnits, EveryScalarCommentGivesItsUnit) {
  const std::filesystem::path dir = std::filesystem::path(KOVA_SOURCE_DIR) / "src" / "state";
  int headers = 0, scalars = 0;
  std::string bare;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string f = e.path().filename().string();
    if (f.rfind("var_", 0) != 0 || e.path().extension() != ".hpp") continue;
    ++headers;
    for (const ScalarLine& s : scalars_of(e.path())) {
      ++scalars;
      if (!std::regex_search(s.comment, kUnit))
        bare += "\n  " + s.file + ":" + std::to_string(s.line) + " " + s.name;
    }
  }
  ASSERT_GT(headers, 0) << "no var_*.hpp under " << dir;
  ASSERT_GT(scalars, 0);
  EXPECT_TRUE(bare.empty()) << "scalars without a unit:" << bare;
}

// The reader of the headers finds what a line without a unit looks like, in every layout
// the formatter produces.
TEST(RegistryUnits, ScalarReaderSeesEachLayout) {
  const std::filesystem::path p =
      std::filesystem::temp_directory_path() / "kova_registry_units_layouts.hpp";
  {
    std::ofstream out(p);
    out << "// ---- Section heading [-]\n"
           "inline i32 BARE = 0;\n"
           "inline f32 TRAILING = 0;  // depth [m]\n"
           "inline i32 WRAPPED =\n"
           "    0;  // a long meaning that the formatter moved below the name [count]\n"
           "inline f32 CONTINUED = 0;  // a meaning that goes on\n"
           "                           // on the next line [m/s]\n"
           "// The comment above a declaration without a trailing one [s].\n"
           "inline f64 ABOVE = 0;\n"
           "inline Table<i32, 0, 8> TABLE;  // per group [switch]\n"
           "inline constexpr int CONST = 1;  // a group number\n";
  }
  const std::vector<ScalarLine> s = scalars_of(p);
  std::filesystem::remove(p);
  ASSERT_EQ(s.size(), 7u);
  const struct {
    const char* name;
    bool has_unit;
  } want[] = {{"BARE", false}, {"TRAILING", true}, {"WRAPPED", true}, {"CONTINUED", true},
              {"ABOVE", true}, {"TABLE", true},    {"CONST", false}};
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].name, want[i].name);
    EXPECT_EQ(std::regex_search(s[i].comment, kUnit), want[i].has_unit) << s[i].name;
  }
}

}  // namespace
}  // namespace kova
