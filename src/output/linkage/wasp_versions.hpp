// The WASP linkage writers of versions 4, 5, 6, 7 and the EPA variant of 7 share one
// sequence of sections; they differ in record formats, header texts and a few rules. This
// table holds those differences, one row per version, so the shared sections read them here
// instead of testing the version number.
#pragma once

#include "common/types.hpp"

namespace kova {

// When the benthic field of the exchange file (second exchange field) is written.
enum class WaspBenthicField : i32 {
  None,             // the file ends with the water-column blocks
  LastPeriodEnd,    // at the run's last period end, with that period's window
  FirstCallPeriod,  // at the first call, with the window of the first period
  FirstCallRun,     // at the first call, with the window of the whole run
};

// Which hydrodynamic files the writer keeps.
enum class WaspHydroFiles : i32 {
  Both,       // formatted and unformatted files at every call (version 4)
  Formatted,  // formatted files only, with ADVMOD.WSP (version 5)
  ByFlowOpt,  // WFLOWOPT 3 formatted, 4 unformatted, fixed names (version 6)
  Named,      // WFLOWOPT 3 formatted, 4 unformatted, the file named in KOVA.WSP (7, 7 EPA)
};

struct WaspVersion {
  i32 option;        // WASP_OPTION that selects the writer
  const char* name;  // the writer's name, "WASP4" ...

  // ---- Control file KOVA.WSP: which values of which record the version reads.
  bool reads_v5_values;  // WHORZEX, WHYDNAME, WDOUTSW, WDHDSW, WVOLPAR, WBENDIFF
  bool reads_setvel;     // WSETVEL1 to WSETVEL3
  bool reads_delay;      // WDELAYPER
  i32 hydname_len;       // characters kept of WHYDNAME (0: not read)

  // ---- Segment grid and segment files.
  bool numbers_types_7_8;    // the linkage numbering takes cell types 7 and 8 too
  bool lower_benthic;        // one lower benthic segment below the benthic layer
  const char* waspc_head;    // WASPC.OUT line 1
  const char* waspc_title;   // its text, "" when the line has none
  const char* waspp_record;  // WASPP.OUT record
  bool waspp_cell_layer;     // WASPP.OUT: s, m, I, J, L, K (else s, m, I, J, XCELL, YCELL)
  const char* waspc_record;  // WASPC.OUT record
  bool waspc_position;       // WASPC.OUT record ends with I, J, L, K after its "   !"
  bool depth_per_segment;    // the segment's own depth stands in the depth-multiplier field
  bool initial_depth_short;  // HCELLINIT for HLPF when NAVGINT < NSTEPSPERIOD
  bool segment_map;          // WASPSEG.OUT and IJKWSEG

  // ---- Exchange file WASPB.OUT.
  const char* waspb_head;          // first header line
  const char* waspb_title;         // its text, "" when the line has none
  bool exchange_every_call;        // a water-column block at every call (else first only)
  bool horizontal_always;          // horizontal entries whatever WHORZEX says
  const char* exchange_record;     // one exchange entry
  const char* breakpoint_record;   // the period window lines
  bool period_end_from_steps;      // period end N*DT + start even with the dynamic step
  WaspBenthicField benthic_field;  // the second exchange field
  bool exchange_closing_line;      // "(16I5)" zeros after the benthic field

  // ---- Flow file WASPD.OUT and flow list.
  bool flow_file_always;        // written at every call (else only when WDOUTSW = 1)
  const char* waspd_head;       // header line 1
  bool flow_header_hydname;     // header line 1 ends with WHYDNAME
  bool boundary_paths;          // type-8 positions: paths from and to segment 0
  bool layer_by_layer;          // per layer a west and a south pass (else all west, all south)
  const char* flow_entries;     // four entries a line
  bool settling_file;           // WASPD.MRM at the first call
  const char* mrm_head;         // WASPD.MRM record 1
  const char* mrm_pore;         // record 2
  const char* mrm_sediment[3];  // records 3, 8, 13
  const char* mrm_entries;      // records 5, 10, 15
  // Horizontal flow paths and exchanges chosen by the set-up switches FACESW2/FACESW3, a
  // network fixed for the run (else by FACEU/FACEV as they stand at the call).
  bool setup_face_switches = true;

  // ---- Hydrodynamic files.
  WaspHydroFiles hydro_files;
  const char* dhd_head;      // WASPDHD.OUT header line (NWSEG, NQPATH)
  const char* hyd_head;      // formatted hydrodynamic file, header
  const char* hyd_path;      // formatted, one per flow path (first call)
  const char* hyd_segment0;  // formatted, initial segment (first call)
  const char* hyd_flow;      // formatted, flow of a path (every call)
  const char* hyd_segment;   // formatted, segment (every call)
  bool hyd_rate_and_kind;    // flow records carry RFPATH and the kind code
  bool hyd_path_labels;      // formatted path records carry I, J, layer and label
  bool hyd_zero_second;      // formatted segment records carry 0.0 in second place
  bool dhd_pairs_mode;       // WDHDSW = 2 lists path pairs and vertical mixing
  const char* mrm_path;      // WASPB.MRM exchange record of a path (and of a bed cell)
};

// The row of the version that WASP_OPTION selects; nullptr for an option without a WASP
// writer.
const WaspVersion* find_wasp_version(i32 option);

// As find_wasp_version; an option without a row stops the run naming it.
const WaspVersion& wasp_version(i32 option);

}  // namespace kova
