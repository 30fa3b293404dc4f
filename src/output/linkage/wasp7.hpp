// The hydrodynamic linkage of WASP version 7 and its EPA variant, shared by WASP7 and
// WASP7EPA: the file named in KOVA.WSP (record 3, WHYDNAME) with per-period flows [m3/s],
// flow rates per unit length [1/s] and exchange coefficients [m3/s] of every flow path and
// volumes [m3], depths [m] and speeds [m/s] of every water segment, its readable listing
// WASPDHD.OUT and the flow-path exchange file WASPB.MRM.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/format.hpp"
#include "common/types.hpp"
#include "output/linkage/wasp.hpp"
#include "output/linkage/wasp_versions.hpp"

namespace kova {

// The linkage writers of WASP 7 (WASP_OPTION 7) and of its EPA variant (17), called at every
// averaging-period end after the period means are formed.
void WASP7();
void WASP7EPA();

// One call of a version-7 writer: the entry, the segment files at the first call, the
// exchange and flow sections, the settling fields at the first call and the hydrodynamic files.
void wasp7_sections(const WaspVersion& v);

// The hydrodynamic files of one call of the version-7 writers (with the EPA additions when the
// row is that of the EPA variant).
void wasp7_hydro_files(const WaspVersion& v);

// Why a name read for the hydrodynamic file cannot be used, or "" when it can. The file is
// created in the output folder under this name, so the name must be a plain file name that
// is none of the files the linkage family or the run logs write there.
std::string wasp7_hydname_fault(std::string_view name);

// Stops the run through the fatal stop when the hydrodynamic-file name read from KOVA.WSP
// cannot be used; nothing for versions that do not write that file.
void wasp7_check_hydname();

// The hydrodynamic file of one call, in the output folder under the name read from KOVA.WSP:
// formatted (WFLOWOPT 3), unformatted (4) or none (any other value). Created afresh at the
// first call of the run, appended later.
class Wasp7HydFile {
 public:
  explicit Wasp7HydFile(bool fresh);
  bool formatted() const { return text_.has_value(); }
  bool unformatted() const { return records_.has_value(); }
  void write(const Fmt& f) { text_->write(f); }
  template <class... A>
  void rec(const A&... a) {
    records_->rec(a...);
  }
  void close();

 private:
  std::optional<WaspText> text_;
  std::optional<WaspRecords> records_;
};

// ---- The EPA additions (wasp7epa.cpp).
// Source and structure paths of one layer: NSPATH + NCPATH.
i32 wasp7epa_paths_per_layer();
// Their path records, layers from the surface down, sources then structures.
void wasp7epa_path_records(Wasp7HydFile& f);
// Their flow records of this period, in the same order.
void wasp7epa_flow_records(Wasp7HydFile& f);
// Start time of the hydrodynamic header [s], moved on by the start delay.
f32 wasp7epa_start_time();
// What this call appends under the start delay.
enum class Wasp7Delay { Nothing, SegmentsOnly, Everything };
Wasp7Delay wasp7epa_delay();

}  // namespace kova
