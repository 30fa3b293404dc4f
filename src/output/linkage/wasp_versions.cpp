// The table of the WASP linkage versions: formats, header texts and rules in which the five
// writers differ. Fields are in the order of wasp_versions.hpp; each row names its version.
#include "output/linkage/wasp_versions.hpp"

#include <string>

#include "common/fatal.hpp"

namespace kova {
namespace {

// Designated initializers must keep the declaration order of WaspVersion, and a field left out
// takes its default. setup_face_switches defaults to true there, so its false has to be spelled
// out here. WHORZEX and WDOUTSW are not read for this version, hence the fixed choices
// horizontal_always and flow_file_always. WHYDNAME is not read either, so hydname_len is 0 and
// waspd_head has no A12 field. A format and the flags that add values to its record have to change
// together.
constexpr WaspVersion kWasp4{
    .option = 4,
    .name = "WASP4",
    .reads_v5_values = false,
    .reads_setvel = false,
    .reads_delay = false,
    .hydname_len = 0,
    .numbers_types_7_8 = true,
    .lower_benthic = false,
    .waspc_head = "(2I5)",
    .waspc_title = "",
    .waspp_record = "(4I5,2F10.4)",
    .waspp_cell_layer = false,
    .waspc_record = "(3I10,5E10.3)",
    .waspc_position = false,
    .depth_per_segment = false,
    .initial_depth_short = false,
    .segment_map = false,
    .waspb_head = "(I5)",
    .waspb_title = "",
    .exchange_every_call = true,
    .horizontal_always = true,
    .exchange_record = "(2E10.3,2I5)",
    .breakpoint_record = "(4(2F10.5))",
    .period_end_from_steps = false,
    .benthic_field = WaspBenthicField::None,
    .exchange_closing_line = false,
    .flow_file_always = true,
    .waspd_head = "(2I5)",
    .flow_header_hydname = false,
    .boundary_paths = false,
    .layer_by_layer = false,
    .flow_entries = "(4(E10.3,2I5))",
    .settling_file = false,
    .mrm_head = "",
    .mrm_pore = "",
    .mrm_sediment = {"", "", ""},
    .mrm_entries = "",
    .setup_face_switches = false,
    .hydro_files = WaspHydroFiles::Both,
    .dhd_head = "(2I5,E12.4,4I5,E12.4)",
    .hyd_head = "(2I5,E12.4,4I5,E12.4)",
    .hyd_path = "(3E12.4,2I5)",
    .hyd_segment0 = "(E12.4,10I5)",
    .hyd_flow = "(5E12.4)",
    .hyd_segment = "(5E12.4)",
    .hyd_rate_and_kind = false,
    .hyd_path_labels = false,
    .hyd_zero_second = false,
    .dhd_pairs_mode = false,
    .mrm_path = "",
};

// The 12 of hydname_len matches the A12 that ends waspd_head; widen one and the other must follow,
// or the name is cut or padded. The A50 fields of waspc_head and waspb_head receive the title
// strings, so those must stay within 50 characters. Exchange blocks are added at every call, which
// is why the benthic field and its closing line wait for the last period end.
constexpr WaspVersion kWasp5{
    .option = 5,
    .name = "WASP5",
    .reads_v5_values = true,
    .reads_setvel = false,
    .reads_delay = false,
    .hydname_len = 12,
    .numbers_types_7_8 = true,
    .lower_benthic = true,
    .waspc_head = "(2I5,F10.4,10X,A50)",
    .waspc_title = "VOLUME INFO",
    .waspp_record = "(4I5,2F10.4)",
    .waspp_cell_layer = false,
    .waspc_record = "(3I5,F20.8,4F10.2)",
    .waspc_position = false,
    .depth_per_segment = false,
    .initial_depth_short = false,
    .segment_map = false,
    .waspb_head = "(I5,10X,A50)",
    .waspb_title = "DIFFUSIVE FLUX",
    .exchange_every_call = true,
    .horizontal_always = false,
    .exchange_record = "(2E10.3,2I5)",
    .breakpoint_record = "(4(2F10.5))",
    .period_end_from_steps = false,
    .benthic_field = WaspBenthicField::LastPeriodEnd,
    .exchange_closing_line = true,
    .flow_file_always = false,
    .waspd_head = "(2I5,A12)",
    .flow_header_hydname = true,
    .boundary_paths = true,
    .layer_by_layer = true,
    .flow_entries = "(4(E10.3,2I5))",
    .settling_file = false,
    .mrm_head = "",
    .mrm_pore = "",
    .mrm_sediment = {"", "", ""},
    .mrm_entries = "",
    .setup_face_switches = true,
    .hydro_files = WaspHydroFiles::Formatted,
    .dhd_head = "(2I5,3F20.8,I5)",
    .hyd_head = "(2I5,3F20.8,I5)",
    .hyd_path = "(2I5,3F20.8,I5)",
    .hyd_segment0 = "(4F20.8)",
    .hyd_flow = "(4F20.8)",
    .hyd_segment = "(4F20.8)",
    .hyd_rate_and_kind = false,
    .hyd_path_labels = false,
    .hyd_zero_second = true,
    .dhd_pairs_mode = false,
    .mrm_path = "",
};

// Water-column block, benthic field and closing line of the exchange file all belong to the first
// call here, since exchange_every_call is false and benthic_field is FirstCallPeriod. The
// hydrodynamic formats are mixed: dhd_head equals that of kWasp4, hyd_head and hyd_path equal
// those of kWasp5. With settling_file on, the mrm formats are needed; their texts are quoted
// literals inside the format, not values passed to it as the two title fields are. The
// mrm_sediment entries go by position: index 0 is block D.3, index 2 is D.5.
constexpr WaspVersion kWasp6{
    .option = 6,
    .name = "WASP6",
    .reads_v5_values = true,
    .reads_setvel = true,
    .reads_delay = false,
    .hydname_len = 12,
    .numbers_types_7_8 = false,
    .lower_benthic = true,
    .waspc_head = "(2I5,F10.4,10X,A50)",
    .waspc_title = "DATA GROUP C: VOLUMES",
    .waspp_record = "(4I5,2F10.4)",
    .waspp_cell_layer = false,
    .waspc_record = "(3I10,F10.1,4F10.3)",
    .waspc_position = false,
    .depth_per_segment = true,
    .initial_depth_short = false,
    .segment_map = false,
    .waspb_head = "(I5,10X,A50)",
    .waspb_title = "DATA GROUP B: EXCHANGE COEFFICIENTS",
    .exchange_every_call = false,
    .horizontal_always = false,
    .exchange_record = "(2E10.3,2I5)",
    .breakpoint_record = "(4(E10.3,F10.5))",
    .period_end_from_steps = false,
    .benthic_field = WaspBenthicField::FirstCallPeriod,
    .exchange_closing_line = true,
    .flow_file_always = false,
    .waspd_head = "(2I5,A12)",
    .flow_header_hydname = true,
    .boundary_paths = true,
    .layer_by_layer = true,
    .flow_entries = "(4(E10.3,2I5))",
    .settling_file = true,
    .mrm_head = "(2I5,A12,'  DATA GROUP D: FLOWS')",
    .mrm_pore = "(I5,2E10.3,'  DATA BLOCK D.2 PORE WATER FLOWS')",
    .mrm_sediment = {"(I5,2E10.3,'  DATA BLOCK D.3 SEDIMENT #1 TRANSPORT FIELD')",
                     "(I5,2E10.3,'  DATA BLOCK D.4 SEDIMENT #2 TRANSPORT FIELD')",
                     "(I5,2E10.3,'  DATA BLOCK D.5 SEDIMENT #3 TRANSPORT FIELD')"},
    .mrm_entries = "(4(E10.3,2I5))",
    .setup_face_switches = true,
    .hydro_files = WaspHydroFiles::ByFlowOpt,
    .dhd_head = "(2I5,E12.4,4I5,E12.4)",
    .hyd_head = "(2I5,3F20.8,I5)",
    .hyd_path = "(2I5,3F20.8,I5)",
    .hyd_segment0 = "(4F20.8)",
    .hyd_flow = "(4E17.9)",
    .hyd_segment = "(4E17.9)",
    .hyd_rate_and_kind = false,
    .hyd_path_labels = false,
    .hyd_zero_second = true,
    .dhd_pairs_mode = false,
    .mrm_path = "(2E10.3,2I5)",
};

// The rows of versions 7 and 7 EPA follow here.

constexpr const WaspVersion* kRows[] = {&kWasp4, &kWasp5, &kWasp6};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const WaspVersion* find_wasp_version(i32 option) {
  // Matches on the option field, not on the position in kRows: 5 finds the second row, 3 passes
  // every row. A new row is found only once it is listed in kRows, and with two equal options the
  // first wins.
  for (const WaspVersion* row : kRows)
    if (row->option == option) return row;
  return nullptr;
}

// For callers that cannot go on without a row; use find_wasp_version where a missing writer is an
// acceptable answer.
const WaspVersion& wasp_version(i32 option) {
  const WaspVersion* row = find_wasp_version(option);
  // The dereference below relies on fatal_stop not returning. Option 3, for example, ends with the
  // message "... WASP_OPTION = 3".
  if (row == nullptr)
    fatal_stop("NO WASP LINKAGE WRITER FOR WASP_OPTION = " + std::to_string(option));
  return *row;
}

}  // namespace kova
