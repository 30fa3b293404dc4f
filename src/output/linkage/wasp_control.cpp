// The WASP control file KOVA.WSP: four records of volume, exchange, flow and bed values, each
// after two lines of text, read at start-up from the output folder with the values of the
// selected version, and checked so that a bad file stops the run before the first step; and
// the check that every cell of the second cell map is a model water cell.
#include <string>

#include "common/common.hpp"
#include "output/linkage/wasp.hpp"

namespace kova {
namespace {

constexpr const char* kName = "KOVA.WSP";

// The versions in the order in which they read more values: 4, 5, 6, 7, 7 EPA.
int version_rank() {
  switch (WASP_OPTION) {
    case 4:
      return 4;
    case 5:
      return 5;
    case 6:
      return 6;
    case 7:
      return 7;
    default:
      return 8;  // 17, the EPA variant of version 7
  }
}

// One value of a record: its name, where it goes, and the first version that reads it.
struct Value {
  const char* name;
  i32* integer = nullptr;
  f32* real = nullptr;
  Text<20>* text = nullptr;
  int from = 4;
};

[[noreturn]] void stop(int record, int index, const Value& v, const std::string& what,
                       const InputFile& in) {
  std::string msg = std::string(kName) + ": RECORD " + std::to_string(record) + ", VALUE " +
                    std::to_string(index) + " (" + v.name + "): " + what;
  if (in.line_number() > 0) msg += "\n" + printable(in.detail());
  fatal_stop(msg);
}

// Two lines of text, then the values of the record in free format, running on over lines as
// needed; the rest of the line after the last value read is not read.
template <std::size_t N>
void read_record(InputFile& in, int record, const Value (&values)[N]) {
  for (int skip = 0; skip < 2; ++skip) {
    ListRead r = in.read();
    if (r.status() == ReadStatus::END)
      stop(record, 1, values[0], "THE FILE ENDS BEFORE THE RECORD", in);
  }
  const int rank = version_rank();
  ListRead r = in.read();
  int index = 0;
  for (const Value& v : values) {
    if (v.from > rank) continue;
    ++index;
    const int before = r.taken();
    if (v.integer != nullptr) r >> *v.integer;
    if (v.real != nullptr) r >> *v.real;
    if (v.text != nullptr) {
      std::string s;
      r >> s;
      // The name keeps its first 12 characters, 20 in the EPA variant.
      if (r.taken() > before) v.text->assign(std::string_view(s).substr(0, rank == 8 ? 20 : 12));
    }
    if (r.taken() > before) continue;
    const ReadStatus st = r.status();
    if (st == ReadStatus::ERROR)
      stop(record, index, v,
           v.integer != nullptr ? "AN INTEGER IS DUE (NO LETTER OR POINT)" : "A NUMBER IS DUE", in);
    stop(record, index, v, st == ReadStatus::END ? "MISSING: THE FILE ENDS" : "MISSING", in);
  }
  if (r.status() == ReadStatus::ERROR) stop(record, index, values[N - 1], "UNREADABLE", in);
}

// A value as the free-format writer shows it, with its leading blank.
std::string shown(f32 v) {
  ListOut o;
  o << v;
  std::string s = o.str();
  s.pop_back();
  return s;
}

[[noreturn]] void stop_value(const char* name, const std::string& what) {
  fatal_stop(std::string(kName) + ": " + name + " " + what);
}

}  // namespace

void wasp_read_control() {
  const auto path = find_in_output(kName);
  if (!path)
    fatal_stop(not_found_message(kName) + "\n " + kName +
               " BELONGS IN THE OUTPUT FOLDER: " + out_path(kName));
  InputFile in;
  if (!in.open(*path, kName)) fatal_stop("CANNOT OPEN INPUT FILE: " + *path);

  const Value volumes[] = {{"WVOLOPT", &WVOLOPT},
                           {"WBEDOPT", &WBEDOPT},
                           {"WVOLSCAL", nullptr, &WVOLSCAL},
                           {"WVOLCONV", nullptr, &WVOLCONV},
                           {"WVELMULT", nullptr, &WVELMULT},
                           {"WVELEXPO", nullptr, &WVELEXPO},
                           {"WDEPMULT", nullptr, &WDEPMULT},
                           {"WDEPEXPO", nullptr, &WDEPEXPO}};
  const Value exchanges[] = {{"WNEXCH", &WNEXCH},
                             {"WEXSCAL", nullptr, &WEXSCAL},
                             {"WEXCONV", nullptr, &WEXCONV},
                             {"WHORZEX", &WHORZEX, nullptr, nullptr, 5}};
  const Value flows[] = {{"WFLOWOPT", &WFLOWOPT},
                         {"WNFLOW", &WNFLOW},
                         {"WFLSCAL", nullptr, &WFLSCAL},
                         {"WFLCONV", nullptr, &WFLCONV},
                         {"WHYDNAME", nullptr, nullptr, &WHYDNAME, 5},
                         {"WDOUTSW", &WDOUTSW, nullptr, nullptr, 5},
                         {"WDHDSW", &WDHDSW, nullptr, nullptr, 5},
                         {"WDELAYPER", &WDELAYPER, nullptr, nullptr, 8}};
  const Value bed[] = {{"WBENDEP", nullptr, &WBENDEP},
                       {"WVOLPAR", nullptr, &WVOLPAR, nullptr, 5},
                       {"WBENDIFF", nullptr, &WBENDIFF, nullptr, 5},
                       {"WSETVEL1", nullptr, &WSETVEL1, nullptr, 6},
                       {"WSETVEL2", nullptr, &WSETVEL2, nullptr, 6},
                       {"WSETVEL3", nullptr, &WSETVEL3, nullptr, 6}};
  read_record(in, 1, volumes);
  read_record(in, 2, exchanges);
  read_record(in, 3, flows);
  read_record(in, 4, bed);
  in.close();
  const int rank = version_rank();

  // The benthic volumes and the water-to-bed exchange divide by the bed thickness.
  if (!(WBENDEP > 0.0f))
    stop_value("WBENDEP",
               "=" + shown(WBENDEP) + " MUST BE ABOVE 0 (THICKNESS OF THE BENTHIC SEGMENTS)");
  if (rank >= 5 && WHORZEX != 0 && WHORZEX != 1)
    stop_value("WHORZEX", "= " + std::to_string(WHORZEX) +
                              " MUST BE 0 OR 1 (1 WRITES THE HORIZONTAL EXCHANGES, 0 DOES NOT)");
  if (rank >= 5 && !(WBENDIFF >= 0.0f))
    stop_value("WBENDIFF",
               "=" + shown(WBENDIFF) + " MUST NOT BE BELOW 0 (WATER-TO-BED DIFFUSION COEFFICIENT)");
  if (wasp_epa() && WDELAYPER < 0)
    stop_value("WDELAYPER", "= " + std::to_string(WDELAYPER) +
                                " MUST NOT BE BELOW 0 (START DELAY IN REFERENCE PERIODS)");
}

void wasp_check_cells() {
  if (NLINKCELL < 2)
    fatal_stop("CELLLT.INP: NO LINKAGE CELL: THE SECOND CELL MAP HOLDS NO CELL OF TYPES " +
               std::string(WASP_OPTION > 5 ? "1 TO 6" : "1 TO 8") + " FOR THE WASP LINKAGE");
  for (i32 lt = 2; lt <= NLINKCELL; ++lt)
    if (wasp_cell(lt) < 2)
      fatal_stop("CELLLT.INP: LINKAGE CELL AT I,J = " + std::to_string(ILLT(lt)) + " " +
                 std::to_string(JLLT(lt)) + " (TYPE " + std::to_string(IJCTLT(ILLT(lt), JLLT(lt))) +
                 ") IS NOT A WATER CELL OF CELL.INP (LIJ = 0)");
}

}  // namespace kova
