// File names: the output folder, and input files found without regard to letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kova {

// How a writer opens its file: Create starts it empty, Append writes on at its end (and
// creates it when missing).
enum class FileMode { Create, Append };

// Prefix of every output file name.
inline constexpr std::string_view OUTFOLDER = "#output/";

// OUTFOLDER followed by the name.
std::string out_path(std::string_view name);

// Finds an input file of the project folder (the working directory): the exact name
// first, else the one entry whose name equals it ignoring letter case. Two or more
// such entries stop the run naming them. Nothing when there is none.
std::optional<std::string> find_input(std::string_view name);

// As find_input, but a missing file stops the run with "INPUT FILE NOT FOUND: <NAME>"
// (the name in upper case).
std::string require_input(std::string_view name);

// Finds an input file that lies in the output folder (the linkage control files): OUTFOLDER
// followed by the exact name first, else the one entry of the folder whose name equals it
// ignoring letter case; two or more such entries stop the run naming them. Nothing when there
// is none.
std::optional<std::string> find_in_output(std::string_view name);

// The message of a missing input file, the same wording for every file.
std::string not_found_message(std::string_view name);

// Upper-case copy (letters a to z only).
std::string upper(std::string_view s);

// Deletes a file when it exists; a missing file is no error.
void remove_if_exists(const std::string& path);

}  // namespace kova
