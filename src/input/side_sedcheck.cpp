// Output set-up of the multi-class bed model: its check file sedcheck.dat with the two
// heading lines, and the EnSight case, geometry and variable files that the optional
// ENSIGHT.INP switches on. Every file is created empty in the output folder; nothing else
// writes to them. Runs after the grid files, only with the multi-class bed model.
#include <string>

#include "common/run.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Variable file k of the EnSight switches and the transport group it belongs to (0 none).
struct EnsightFile {
  const char* name;
  int group;
};
constexpr EnsightFile kEnsightFiles[31] = {
    {"ensight.U", 0},   {"ensight.V", 0},    {"ensight.TAU", 6},  {"ensight.D50", 6},
    {"ensight.CBL", 6}, {"ensight.SED", 6},  {"ensight.CHC", 8},  {"ensight.CHD", 8},
    {"ensight.CHG", 8}, {"ensight.ROC", 8},  {"ensight.LOC", 8},  {"ensight.DOC", 8},
    {"ensight.ROP", 8}, {"ensight.LOP", 8},  {"ensight.DOP", 8},  {"ensight.P40", 8},
    {"ensight.RON", 8}, {"ensight.LON", 8},  {"ensight.DON", 8},  {"ensight.NHX", 8},
    {"ensight.NOX", 8}, {"ensight.SUU", 8},  {"ensight.SAA", 8},  {"ensight.COD", 8},
    {"ensight.DOX", 8}, {"ensight.TM", 8},   {"ensight.SCB", 8},  {"ensight.CO2", 8},
    {"ensight.MAC", 8}, {"ensight.HEAT", 8}, {"ensight.TEMP", 2},
};

void create_empty(std::string_view name) {
  TextOut out;
  out.open_or_stop(out_path(name), TextOut::Mode::Create);
  out.close();
}

void write_sedcheck() {
  TextOut out;
  out.open_or_stop(out_path("sedcheck.dat"), TextOut::Mode::Create);
  out.text((ListOut() << "size class" << 1).str());
  ListOut heads;
  for (const char* t : {"time    ", "waterheight   ", "  expval  ", "DWS", "1stlayer   ",
                        "2ndlayer   ", "3rdlayer   ", "4thlayer  ", "5thlayer", "waterwieght1",
                        "waterwieght2", "waterwieght3", "waterwieght4", "waterwieght5", "shear"})
    heads << t;
  out.text(heads.str());
  out.close();
}

// The switches of ENSIGHT.INP: comment lines first when the file begins with "#", then up
// to 31 integers in one read. Fewer than 31 leave the rest 0; a value that is no integer
// stops the run.
bool read_ensight_switches() {
  SideFile f("ensight.inp", SideFile::Need::Optional, SideFile::Progress::None);
  if (!f.is_open()) return false;
  std::string first;
  if (f.in().next_line(first)) {
    f.in().step_back();
    if (!first.empty() && first[0] == '#') SKIPCOMM(f.in(), '#');
  }
  ListRead r = f.in().read();
  r.items(ENSIGHTSW.data(), ENSIGHTSW.size());
  if (r.status() == ReadStatus::ERROR) f.read_error("31 OUTPUT SWITCHES (INTEGERS)");
  f.close();
  return true;
}

}  // namespace

void open_sedcheck_and_ensight() {
  if (ZLJMODE <= 0) return;
  write_sedcheck();
  if (!read_ensight_switches()) return;
  create_empty("ensight.case");
  create_empty("ensight.geo");
  for (int k = 0; k < 31; ++k) {
    const EnsightFile& e = kEnsightFiles[k];
    if (ENSIGHTSW(k + 1) > 0 && (e.group == 0 || ISTRAN(e.group) > 0)) create_empty(e.name);
  }
}

}  // namespace kova
