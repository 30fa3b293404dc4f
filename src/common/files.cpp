// Output paths, and input files found in the project folder without regard to case.
#include "common/files.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "common/fatal.hpp"

namespace kova {

std::string out_path(std::string_view name) {
  std::string p(OUTFOLDER);
  p += name;
  return p;
}

std::string upper(std::string_view s) {
  std::string u(s);
  // Bytes outside a to z pass unchanged whatever the locale, so accented letters still have to
  // match exactly.
  for (char& ch : u)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return u;
}

std::string not_found_message(std::string_view name) {
  return "INPUT FILE NOT FOUND: " + upper(name);
}

std::optional<std::string> find_input(std::string_view name) {
  const std::string exact(name);
  // This tests existence only, not read permission. An exact hit returns before the scan, so a
  // twin such as flow.inp beside FLOW.INP stops the run only when neither spelling was asked for.
  if (::access(exact.c_str(), F_OK) == 0) return exact;
  // Names with a folder part are looked up as given only.
  if (exact.find('/') != std::string::npos) return std::nullopt;
  const std::string want = upper(name);
  std::vector<std::string> hits;
  // A folder that cannot be opened leaves hits empty and counts as no match.
  if (DIR* d = ::opendir(".")) {
    while (dirent* e = ::readdir(d))
      if (upper(e->d_name) == want) hits.emplace_back(e->d_name);
    ::closedir(d);
  }
  if (hits.empty()) return std::nullopt;
  if (hits.size() > 1) {
    std::string msg = "INPUT FILE NAMED MORE THAN ONCE: " + want + " (";
    for (std::size_t k = 0; k < hits.size(); ++k) msg += (k ? ", " : "") + hits[k];
    // The stop never returns, so past this block hits holds exactly one name.
    fatal_stop(msg + ")");
  }
  return hits.front();
}

std::optional<std::string> find_in_output(std::string_view name) {
  const std::string exact = out_path(name);
  if (::access(exact.c_str(), F_OK) == 0) return exact;
  // A name with a folder part finds nothing below, since directory entries hold no slash.
  const std::string want = upper(name);
  std::vector<std::string> hits;
  const std::string folder(OUTFOLDER);
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (upper(e->d_name) == want) hits.emplace_back(e->d_name);
    ::closedir(d);
  }
  if (hits.empty()) return std::nullopt;
  if (hits.size() > 1) {
    std::string msg = "INPUT FILE NAMED MORE THAN ONCE: " + folder + want + " (";
    for (std::size_t k = 0; k < hits.size(); ++k) msg += (k ? ", " : "") + hits[k];
    fatal_stop(msg + ")");
  }
  // The result keeps the folder prefix, whose trailing slash joins the two, so it opens from the
  // working directory.
  return folder + hits.front();
}

std::string require_input(std::string_view name) {
  auto p = find_input(name);
  // Not returning here is what makes the dereference below valid.
  if (!p) fatal_stop(not_found_message(name));
  return *p;
}

void remove_if_exists(const std::string& path) { std::remove(path.c_str()); }

}  // namespace kova
