// Records of the restart files, shared by the restart writers and the three readers: the
// snapshot header and the fixed-width records the writers put into a file replaced whole,
// and the strict record reader of "restart.inp", which takes every record whole and stops,
// naming the record, its cell and the line, on a value that does not read, on the end of the
// file and on values left over, so that a file of another layout is never read shifted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/common.hpp"
#include "grid/restart_fields.hpp"

namespace kova::restart {

// ---- Writing.

// Model time of a snapshot in the run's time unit, as the header holds it: N x DT plus the
// start time, in 32-bit arithmetic, or the 64-bit model time under the dynamic step.
f32 header_time();
// Header record: the step counter and the model time, "(I20,4X,F12.4)".
void write_header(ReplaceFile& f);
// One record of reals, "(13E17.8)" (13 values a line).
void write_reals(ReplaceFile& f, const f32* v, int n);
// One record of integers, "(12I10)" (12 values a line).
void write_ints(ReplaceFile& f, const i32* v, int n);

// The values a snapshot holds of the flow, turbulence and salinity. The end-of-run snapshot
// of RESTARTOUTMODE = -11 holds a still water body with its surface at elevation 0 (no flow,
// turbulence at its lower bounds, no negative salinity) while the run's own state stays as
// it is; a cell whose bed lies above 0 gets the dry depth 0.9 x HDRYMIN, not the negative
// depth on which the next run would stop.
struct Values {
  bool still = false;
  f32 depth(const FArray<f32, 1>& h, i32 l) const;
  f32 flow(const FArray<f32, 1>& q, i32 l) const { return still ? 0.0f : q(l); }
  f32 velocity(const FArray<f32, 2>& u, i32 l, i32 k) const { return still ? 0.0f : u(l, k); }
  f32 turbulence(const FArray<f32, 2>& q, f32 lower, i32 l, i32 k) const {
    return still ? lower : q(l, k);
  }
  f32 salinity(const FArray<f32, 2>& s, i32 l, i32 k) const;
};

// Records 1 to 11 of cell l, the part of a cell block both snapshot layouts share: depths
// and bed elevation, the depth-integrated flows, the four layer-velocity records and the
// five turbulence records of the interfaces 0 to KC. buf is the caller's work buffer.
void write_flow_records(ReplaceFile& f, i32 l, const Values& v, std::vector<f32>& buf);
// A record of the layers 1 to KC of cell l, after the leading values the caller has put into
// buf (none when it is empty); buf is empty again afterwards. With salinity given the values
// are those the snapshot holds of a salinity field.
void write_layers(ReplaceFile& f, const FArray<f32, 2>& a, i32 l, std::vector<f32>& buf,
                  const Values* salinity = nullptr);
// The outflow steps, relative to the step counter N, and the outflow concentrations of every
// boundary cell of the four sides for the constituent index nc.
void write_boundary_memory(ReplaceFile& f, i32 nc, std::vector<f32>& buf, std::vector<i32>& ibuf);

// The tables of the concentration open boundaries by side number 1 south, 2 west, 3 east,
// 4 north: the count of boundary cells, the outflow steps and the outflow concentrations.
i32 side_count(int side);
FArray<i32, 3>& side_steps(int side);
FArray<f32, 3>& side_concs(int side);
// Name of a side in messages ("SOUTH" ...).
const char* side_name(int side);

// ---- Reading.

// Where a read of "restart.inp" stands, for the messages of its stops. Only what is set is
// named.
struct Where {
  i32 code = 0;             // error code of the main reader; 0 in the variant readers
  const char* record = "";  // what the record holds: "RECORD 2 (QXEXT, QXEXT1, QYEXT, QYEXT1)"
  i32 l = 0;                // cell of a cell record
  i32 side = 0;             // side of a boundary record (1 to 4)
  i32 m = 0;                // boundary cell of the side
  i32 group = 0;            // constituent group of a boundary record
  i32 cls = 0;              // class within the group (toxics, sediment), 0 when none
  i32 nc = 0;               // constituent index of the boundary table
  i32 link = 0;             // subgrid-channel link
};

// "restart.inp" of the project folder, found without regard to letter case and opened
// read-only; a missing file stops the run naming it, and nothing is created.
class RestartInput {
 public:
  // The main layout (main true) is read strictly: values left on a record's last line and
  // anything after the last record stop the run, and the stops begin "  READ ERROR ON FILE
  // RESTART.INP ERR <code> L =" and the index, as the main reader's table says. The variant
  // layouts skip the rest of a record's last line, as their writers may leave values there,
  // and their stops begin "  READ ERROR ON FILE RESTART.INP ".
  explicit RestartInput(bool main);
  RestartInput(const RestartInput&) = delete;
  RestartInput& operator=(const RestartInput&) = delete;

  // The header as the writer makes it: columns 1 to 10 of the first line must read as one
  // integer (blank columns count as 0). Returns the writer's step count, the integer of
  // columns 1 to 20 (the writer's I20 field), or 0 when they hold none.
  i32 header_columns(const Where& w);
  // The run's clock against the time of the header (columns 25 to 36, the writer's F12.4 field):
  // a start time (card C8 value 2) half a step or more away from it, and further than the
  // file's four decimals can tell, gets one line on the console and in KOVALOG.OUT naming the
  // file and both times. A header without a finite time there (none, NaN, the asterisks of a
  // time too large for the field, a time that runs past the field) gets one line that says
  // the start is not checked, and why.
  void say_clock_offset() const;
  // The header as one free-format integer (the rest of the line is skipped).
  void header_value(const Where& w);
  // One record of ni integers into ip followed by nr reals into rp. Returns false only when
  // end_ok is set and the file ends before the record's first value; every other end of the
  // file, a value that does not read, and an empty value or slash stop the run, and so do, in
  // the main layout, values left on the record's last line, a real not of the writer's form
  // E17.8 (a number cut short), and a real that is not a finite number.
  bool record(const Where& w, i32* ip, int ni, f32* rp, int nr, bool end_ok = false);
  bool reals(const Where& w, f32* p, int n, bool end_ok = false) {
    return record(w, nullptr, 0, p, n, end_ok);
  }
  void ints(const Where& w, i32* p, int n) { record(w, p, n, nullptr, 0); }
  // The n values of the record just read at w, held to lim: a value outside stops the run naming
  // the record, the cell and the values allowed. what names the values ("THE MASS", "THE
  // OUTFLOW STEP"); a value is counted from 1 in the record. With from and to given, only the
  // values from to to - 1 (from 0) of the n are held to lim.
  template <class T>
  void check(const Where& w, const char* what, const T* p, int n, const Limits& lim, int from = 0,
             int to = -1) const {
    for (int i = from; i < (to < 0 ? n : to); ++i)
      if (!within(static_cast<f64>(p[i]), lim))
        stop_value(w, what, i + 1, n, static_cast<f64>(p[i]), lim);
  }
  // After the last record: anything but blank lines stops the run.
  void expect_end(const Where& last);
  void close() { in_.close(); }

  // Stops the run at the place w with the reason, and the current line when given.
  [[noreturn]] void stop(const Where& w, const std::string& why, bool show_line,
                         bool mismatch = false) const;

 private:
  [[noreturn]] void stop_value(const Where& w, const char* what, int i, int n, f64 v,
                               const Limits& lim) const;
  InputFile in_;
  bool main_;
  f64 header_time_ = 0.0;
  bool has_time_ = false;
  std::string time_field_;    // columns 25 to 36 of the header line
  bool time_beyond_ = false;  // the header line holds more past column 36
};

// The place of a cell in messages: "CELL L = 5 (I,J = 3 4)".
std::string cell_text(i32 l);

// ---- Derived state of the two variant readers.

// Layered fields of the dummy cells 1 and LC set to 0 (the first cohesive class only).
void zero_dummy_layers_variant();
// Every depth a reciprocal divides by must hold water: a cell depth HP or H1P, or a face depth
// HU, HV, H1U, H1V, of 0 or less stops the run naming the cell, its I and J and the face.
void check_variant_depths();
// The flows of the snapshot against the face depths: a depth-integrated flow (QXEXT, QXEXT1,
// QYEXT, QYEXT1) or a layer velocity (UVEL, UVEL1, VVEL, VVEL1) faster than 100 km/s stops the
// run naming RESTART.INP, the record (flows and velocities: the records' names in the layout
// read), the cell and the value.
void check_flows(const char* flows, const char* velocities);
// Reciprocals of the cell and face depths of the water cells.
void depth_reciprocals();
// Layer flows QXLAY, QXLAY1, QYLAY, QYLAY1 of the water cells (per unit layer fraction) from
// the face depths and layer velocities, and negative salinities cut to 0.
void layer_flows_and_salinity_floor();

// The turbulence velocity TURBLEN = sqrt(TURBQ2) [m/s] where the step reads it before it
// renews it: the interior interfaces of every cell index (the eddy viscosity and the closure
// read them first) and the bed interface of the water cells. The snapshot holds TURBQ2 only.
void turbulence_velocity_from_intensity();

// What the time loops count in steps goes on from the snapshot's step count: NSTEPSBEFORE
// takes it, the three-time-level correction passes keep their rhythm, and the yearly window
// without wind stress is moved on to the first year that has not ended by the start time.
void continue_step_counts(i32 steps);

// Bed layers the bed records hold: KB, within the bed arrays (one layer without sediment
// classes).
i32 bed_layers();

}  // namespace kova::restart
