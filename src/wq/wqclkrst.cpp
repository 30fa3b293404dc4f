// The clocks of the water-quality driver and of the sediment diagenesis across a restart. The
// driver's clock (calls so far, the time gathered toward the next kinetic step and toward the
// next time-series record, the light history) goes to #output/WQWCCLKRST.OUT beside the
// water-column restart and, again, to #output/WQSDCLKRST.OUT beside the diagenesis restart,
// which also holds the hysteresis clocks of every cell, the sums of the binary series since
// its last block and the benthic fluxes of the last diagenesis step, which the next kinetic
// step takes. Read back as wqwcclkrst.inp and wqsdclkrst.inp, a restarted run takes its
// kinetic steps and its records at the model times of the run that wrote them.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/common.hpp"
#include "grid/restart_io.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

using Value = std::variant<i32*, f32*, f64*>;

struct Entry {
  const char* name;
  Value v;
  restart::Limits lim = restart::kFinite;  // what the reader takes
  // A second form the reader takes: that of a file written when the value was single precision.
  const restart::Form* older = nullptr;
};

// The forms of the reals the writer gives, "(A12,1P,E16.8)" and "(A12,1P,E25.16)".
constexpr restart::Form kE16_8{8, true, "E16.8"};
constexpr restart::Form kE25_16{16, true, "E25.16"};

// The point of atmospheric series 1 a window scan may stand at: 1 to one past its last point
// (0 before the first scan).
restart::Limits series_point() {
  const i32 last = ASERNPTS.count() >= 1 ? ASERNPTS(1) : 0;
  return {0.0, static_cast<f64>(std::max(last, 0) + 1)};
}

// The longest time one call of the driver gathers [day]: one step of the loop (two on the
// three-level loop), or a whole reference period under the dynamic step, whose steps grow to
// a period at most.
f64 longest_call() {
  const f64 step = static_cast<f64>(DT) * (TIMELOOPOPT <= 0 ? 2.0 : 1.0);
  const f64 period = static_cast<f64>(DT) * static_cast<f64>(std::max(NSTEPSPERIOD, 1));
  return (DYNSTEP_FLAG != 0 ? std::max(step, period) : step) / 86400.0;
}

// The driver's clock, in file order: what decides the next kinetic step, the light history
// the kinetics read, and the schedules of the time series and of the binary snapshots. Every
// value is written with the digits that give it back bit for bit, so a restart neither moves
// a kinetic step nor rounds the time gathered. The call count goes on from the file, so the
// reader holds it to a count the run cannot carry past the 32-bit range. The times gathered
// toward the next kinetic step and the next time-series record lie within 0 and their own
// step (a call that reaches the step acts and starts again from 0); the last kinetic step is
// its own step and at most one call longer.
std::vector<Entry> driver_clock() {
  using restart::kCount;
  using restart::kFraction;
  using restart::kNonNegative;
  const f64 kinetic = std::max(static_cast<f64>(DTWQ), 0.0);
  const restart::Limits last_step{0.0, kinetic + longest_call()};
  const restart::Limits half_step{0.0, 0.5 * last_step.hi};
  return {{"ITNWQ", &ITNWQ, kCount},
          {"WQTIMEACC", &WQTIMEACC, {0.0, kinetic}, &kE16_8},
          {"WQTSACC", &WQTSACC, {0.0, std::max(static_cast<f64>(WQTSINTV), 0.0)}},
          {"DTWQACT", &DTWQACT, last_step},
          {"DTWQHALF", &DTWQHALF, half_step},
          {"WQDAYNEXT", &WQDAYNEXT},
          {"RADCURR", &RADCURR, kNonNegative},
          {"FD", &FD, kFraction},
          {"RADOPTDAY", &RADOPTDAY, kNonNegative},
          {"RADPREV1", &RADPREV1, kNonNegative},
          {"RADPREV2", &RADPREV2, kNonNegative},
          {"RADPREV3", &RADPREV3, kNonNegative},
          {"SUNWINCUR", &SUNWINCUR},
          {"SUNWINNEXT", &SUNWINNEXT},
          {"SUNMEANCUR", &SUNMEANCUR, kNonNegative},
          {"SUNMEANNEXT", &SUNMEANNEXT, kNonNegative},
          {"SUNFRACCUR", &SUNFRACCUR, kFraction},
          {"SUNFRACNEXT", &SUNFRACNEXT, kFraction},
          {"ATMPTR1", &ATMPTR1, series_point()},
          {"WQBINLAST", &WQBINLAST},
          {"WQDIULAST", &WQDIULAST}};
}

// The diagenesis scalars kept between its steps: the counts of the binary series' sums.
std::vector<Entry> diagenesis_scalars() {
  return {{"SMSUMN", &SMSUMN, restart::kCount}, {"SMSUMTIME", &SMSUMTIME}};
}

// The per-cell values of the diagenesis clock file, in column order after L.
constexpr int kCellValues = 10;
const char* const kCellTitle =
    "    L  HYST    HYSTDAYS        SMSUMSOD        SMSUMNH4        SMSUMNO3        SMSUMPO4   "
    "     SMSUMSAD        SMSUMCOD        SMSUMT          SMSUMBST";

// The benthic fluxes of the last diagenesis step, which the kinetics of the next kinetic step
// take [g/m2/day]: a block after the cell records, L and the six fluxes.
FArray<f32, 1>* const kFluxes[] = {&BENFLUX1, &BENFLUX2, &BENFLUX3,
                                   &BENFLUX4, &BENFLUX5, &BENFLUX6};
const char* const kFluxTitle =
    "    L        BENFLUX1        BENFLUX2        BENFLUX3        BENFLUX4        BENFLUX5       "
    " BENFLUX6";

// The largest benthic flux a restart may hold [g/m2/day]: a hundred kilograms of oxygen,
// nutrient or silica a square metre a day, four orders of magnitude beyond the strongest
// sediment oxygen demand measured (some 20 g/m2/day). Larger is a damaged number.
constexpr f64 kLargestFlux = 1.0e5;

void write_entries(ReplaceFile& o, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    if (auto* i = std::get_if<i32*>(&e.v))
      o.write(Fmt("(A12,I16)") << e.name << **i);
    else if (auto* f = std::get_if<f32*>(&e.v))
      o.write(Fmt("(A12,1P,E16.8)") << e.name << **f);
    else
      o.write(Fmt("(A12,1P,E25.16)") << e.name << *std::get<f64*>(e.v));
  }
}

void header(ReplaceFile& o, const char* what) {
  o.write(Fmt("(A,I10,F13.5)") << what << N << sm_time(TIMEUNITSEC));
}

// Reads the named values of entries, one "NAME VALUE" record each, in any order; every name
// must be given once and no other.
void read_entries(InputFile& in, const std::string& file, const std::vector<Entry>& entries) {
  std::map<std::string, Value> want;
  std::map<std::string, const Entry*> entry;
  for (const Entry& e : entries) {
    want.emplace(e.name, e.v);
    entry.emplace(e.name, &e);
  }
  const auto stop = [&](const std::string& what) {
    fatal_stop(what + "\n IN FILE " + file + "\n" + in.detail());
  };
  for (std::size_t n = 0; n < entries.size(); ++n) {
    std::string name;
    ListRead r = in.read();
    r >> name;
    const auto it = want.find(name);
    if (it != want.end()) std::visit([&](auto* p) { r >> *p; }, it->second);
    const std::string text(r.last_text());
    const ReadStatus s = r.status();
    if (s == ReadStatus::END)
      stop("UNEXPECTED END OF FILE: " + std::to_string(entries.size() - n) +
           " CLOCK VALUES ARE MISSING");
    if (it == want.end()) stop("\"" + name + "\" IS NOT A CLOCK VALUE, OR IS GIVEN TWICE");
    if (s == ReadStatus::ERROR || r.taken() != 2) stop("READ ERROR IN THE VALUE OF " + name);
    if (!std::holds_alternative<i32*>(it->second)) {
      const restart::Form& form = std::holds_alternative<f64*>(it->second) ? kE25_16 : kE16_8;
      const restart::Form* older = entry.at(name)->older;
      if (!restart::has_form(text, form) && !(older != nullptr && restart::has_form(text, *older)))
        stop(file + ": " + name + ": " + restart::form_text(text, form));
    }
    std::visit(
        [&](auto* p) {
          restart::check_value(file, name, "", static_cast<f64>(*p), entry.at(name)->lim);
        },
        it->second);
    want.erase(it);
  }
}

// The heading line: its text up to "=", then the writer's step and model time. The run goes on
// from the clock values below, not from these; but a heading without them, or with a number no
// writer gives (a NaN, a negative step), marks a damaged file.
void read_header(InputFile& in, const std::string& file) {
  std::string line;
  if (!in.next_line(line))
    fatal_stop("UNEXPECTED END OF FILE IN THE HEADING LINE\n IN FILE " + file);
  const auto stop = [&](const std::string& what) {
    fatal_stop(file + ": LINE 1: " + what + "\n" + in.detail());
  };
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) stop("THE HEADING LINE HOLDS NO \"=\" BEFORE THE STEP AND TIME");
  const std::string rest = line.substr(eq + 1);
  const char* p = rest.c_str();
  char* end = nullptr;
  errno = 0;
  const long step = std::strtol(p, &end, 10);
  if (end == p || errno != 0 || (*end != ' ' && *end != '\t' && *end != '\0'))
    stop("THE STEP AFTER \"=\" IS NOT AN INTEGER");
  p = end;
  const f64 time = std::strtod(p, &end);
  if (end == p) stop("THE MODEL TIME AFTER THE STEP IS NOT A NUMBER");
  if (std::string_view(end).find_first_not_of(" \t\r") != std::string_view::npos)
    stop("THE HEADING LINE HOLDS MORE THAN THE STEP AND THE TIME");
  restart::check_value(file, "THE STEP OF THE HEADING LINE", "", static_cast<f64>(step),
                       restart::kCount);
  restart::check_value(file, "THE MODEL TIME OF THE HEADING LINE", "", time, restart::kFinite);
}

}  // namespace

void WWQCLKRST() {
  ReplaceFile o(out_path("WQWCCLKRST.OUT"));
  header(o, "CC  WQ CLOCK RESTART FILE TIME STEP, TIME = ");
  write_entries(o, driver_clock());
  o.commit();
}

void WSMCLKRST() {
  ReplaceFile o(out_path("WQSDCLKRST.OUT"));
  header(o, "CC  SM CLOCK RESTART FILE TIME STEP, TIME = ");
  write_entries(o, driver_clock());
  write_entries(o, diagenesis_scalars());
  o.line(kCellTitle);
  for (i32 l = 2; l <= LA; ++l)
    o.write(Fmt("(I5,I6,1P,9E16.8)")
            << l << (SMHYSTF(l) ? 1 : 0) << HYSTDAYS(l) << SMSUMSOD(l) << SMSUMNH4(l) << SMSUMNO3(l)
            << SMSUMPO4(l) << SMSUMSAD(l) << SMSUMCOD(l) << SMSUMT(l) << SMSUMBST(l));
  o.line(kFluxTitle);
  for (i32 l = 2; l <= LA; ++l) {
    Fmt f("(I5,1P,6E16.8)");
    f << l;
    for (FArray<f32, 1>* a : kFluxes) f << (*a)(l);
    o.write(f);
  }
  o.commit();
}

namespace {

bool read_water_column_clock(f64 gathered) {
  const std::optional<std::string> path = find_input("wqwcclkrst.inp");
  if (!path) return false;
  InputFile in;
  if (!in.open(*path, "WQWCCLKRST.INP")) fatal_stop("CANNOT OPEN WQWCCLKRST.INP");
  restart::restart_file_read("WQWCCLKRST.INP");
  read_header(in, "WQWCCLKRST.INP");
  read_entries(in, "WQWCCLKRST.INP", driver_clock());
  // The restart was written at the end of a step; this call's step is gathered on top.
  WQTIMEACC = WQTIMEACC + gathered;
  console(Fmt("(A,I10)") << " WQ: RESTART: WQWCCLKRST.INP, DRIVER CALLS = " << ITNWQ);
  return true;
}

// The block of benthic fluxes after the cell records. A file written before the block
// existed ends with the cell records: no diagenesis step of this run has given the water
// anything yet (SMFLUXDT stays 0), so the first kinetic step takes no benthic flux, as the
// bed has lost none, and the console says so.
void read_fluxes(InputFile& in, const std::string& file) {
  std::string line;
  if (!in.next_line(line)) {
    console(" WQ: " + file +
            " HOLDS NO BENTHIC FLUXES: THE FIRST KINETIC STEP TAKES NONE FROM THE BED");
    return;
  }
  std::vector<char> seen(static_cast<std::size_t>(LA + 1), 0);
  constexpr int kCount = static_cast<int>(std::size(kFluxes));
  for (i32 k = 1; k <= LA - 1; ++k) {
    i32 l = 0;
    f32 v[kCount] = {};
    ListRead r = in.read();
    r >> l;
    const restart::FormFault bad = restart::take_reals(r, v, kCount, kE16_8);
    const ReadStatus s = r.status();
    const auto stop = [&](const std::string& what) {
      fatal_stop(what + "\n IN FILE " + file + "\n" + in.detail());
    };
    if (s == ReadStatus::END)
      stop("UNEXPECTED END OF FILE: BENTHIC-FLUX RECORD " + std::to_string(k) + " OF " +
           std::to_string(LA - 1));
    if (s == ReadStatus::ERROR || r.taken() != kCount + 1)
      stop("READ ERROR IN BENTHIC-FLUX RECORD " + std::to_string(k) + " (L AND " +
           std::to_string(kCount) + " VALUES)");
    if (l < 2 || l > LA || seen[static_cast<std::size_t>(l)])
      stop("CELL L = " + std::to_string(l) + " IS NOT A WATER CELL (2 TO " + std::to_string(LA) +
           ") OR IS GIVEN TWICE");
    if (bad.at >= 0)
      stop(file + ": BENFLUX" + std::to_string(bad.at + 1) + " OF " + restart::cell_text(l) + ": " +
           restart::form_text(bad.text, kE16_8));
    for (int q = 0; q < kCount; ++q)
      restart::check_cell_value(file, "BENFLUX" + std::to_string(q + 1), l, v[q],
                                {-kLargestFlux, kLargestFlux});
    seen[static_cast<std::size_t>(l)] = 1;
    for (int q = 0; q < kCount; ++q) (*kFluxes[q])(l) = v[q];
  }
  // The bed gave them over the last kinetic step of the run that wrote them.
  SMFLUXDT = DTWQACT;
}

bool read_diagenesis_clock(bool driver, f64 gathered) {
  const std::optional<std::string> path = find_input("wqsdclkrst.inp");
  if (!path) return false;
  const std::string file = "WQSDCLKRST.INP";
  InputFile in;
  if (!in.open(*path, file)) fatal_stop("CANNOT OPEN " + file);
  restart::restart_file_read(file);
  read_header(in, file);
  if (driver) {
    read_entries(in, file, driver_clock());
    WQTIMEACC = WQTIMEACC + gathered;
  } else {
    // The driver's clock came with the water column: this copy is read and checked all the
    // same, then the water column's is put back.
    const std::vector<Entry> clock = driver_clock();
    std::vector<f64> kept;
    for (const Entry& e : clock) std::visit([&](auto* p) { kept.push_back(*p); }, e.v);
    read_entries(in, file, clock);
    for (std::size_t n = 0; n < clock.size(); ++n)
      std::visit([&](auto* p) { *p = static_cast<std::remove_pointer_t<decltype(p)>>(kept[n]); },
                 clock[n].v);
  }
  read_entries(in, file, diagenesis_scalars());
  std::string line;
  if (!in.next_line(line))
    fatal_stop("UNEXPECTED END OF FILE BEFORE THE CELL RECORDS\n IN FILE " + file);
  std::vector<char> seen(static_cast<std::size_t>(LA + 1), 0);
  for (i32 k = 1; k <= LA - 1; ++k) {
    i32 l = 0, hyst = 0;
    f32 v[kCellValues - 1] = {};
    ListRead r = in.read();
    r >> l >> hyst;
    const restart::FormFault bad = restart::take_reals(r, v, kCellValues - 1, kE16_8);
    const ReadStatus s = r.status();
    const auto stop = [&](const std::string& what) {
      fatal_stop(what + "\n IN FILE " + file + "\n" + in.detail());
    };
    if (s == ReadStatus::END)
      stop("UNEXPECTED END OF FILE: CELL RECORD " + std::to_string(k) + " OF " +
           std::to_string(LA - 1));
    if (s == ReadStatus::ERROR || r.taken() != kCellValues + 1)
      stop("READ ERROR IN CELL RECORD " + std::to_string(k) + " (L AND " +
           std::to_string(kCellValues) + " VALUES)");
    if (l < 2 || l > LA || seen[static_cast<std::size_t>(l)])
      stop("CELL L = " + std::to_string(l) + " IS NOT A WATER CELL (2 TO " + std::to_string(LA) +
           ") OR IS GIVEN TWICE");
    seen[static_cast<std::size_t>(l)] = 1;
    static const char* const names[] = {"HYSTDAYS", "SMSUMSOD", "SMSUMNH4", "SMSUMNO3", "SMSUMPO4",
                                        "SMSUMSAD", "SMSUMCOD", "SMSUMT",   "SMSUMBST"};
    if (bad.at >= 0)
      stop(file + ": " + names[bad.at] + " OF " + restart::cell_text(l) + ": " +
           restart::form_text(bad.text, kE16_8));
    restart::check_cell_value(file, "HYST", l, hyst, restart::kSwitch);
    restart::check_cell_value(file, "HYSTDAYS", l, v[0], restart::kNonNegative);
    static const char* const sums[] = {"SMSUMSOD", "SMSUMNH4", "SMSUMNO3", "SMSUMPO4",
                                       "SMSUMSAD", "SMSUMCOD", "SMSUMT",   "SMSUMBST"};
    for (int q = 0; q < 8; ++q)
      restart::check_cell_value(file, sums[q], l, v[q + 1], restart::kFinite);
    SMHYSTF(l) = b32(hyst != 0);
    HYSTDAYS(l) = v[0];
    f32* const to[] = {&SMSUMSOD(l), &SMSUMNH4(l), &SMSUMNO3(l), &SMSUMPO4(l),
                       &SMSUMSAD(l), &SMSUMCOD(l), &SMSUMT(l),   &SMSUMBST(l)};
    for (int q = 0; q < 8; ++q) *to[q] = v[q + 1];
  }
  read_fluxes(in, file);
  console(Fmt("(A,I10)") << " WQ: RESTART: WQSDCLKRST.INP, DRIVER CALLS = " << ITNWQ);
  return true;
}

}  // namespace

void wq_require_bed_clock() {
  if (find_input("wqsdclkrst.inp")) return;
  fatal_stop(
      "THE DIAGENESIS BED STARTS FROM ITS RESTART (ISMICOPT = 2, CARD 2 OF WQ3DSD.INP), BUT "
      "WQSDCLKRST.INP IS MISSING: IT HOLDS THE BENTHIC FLUXES THE BED GAVE AT THE LAST STEP OF THE "
      "RUN THAT WROTE THE RESTART, WHICH THE WATER TAKES AT ITS NEXT KINETIC STEP, AND THE "
      "HYSTERESIS CLOCKS; WITHOUT IT THE NUTRIENTS AND THE OXYGEN DEMAND OF THOSE FLUXES WOULD BE "
      "LOST. COPY #output/WQSDCLKRST.OUT OF THAT RUN, WRITTEN WITH WQSDRST.OUT, TO WQSDCLKRST.INP");
}

void wq_restart_clock() {
  const bool column = IWQICI == 2, sediment = IWQBEN == 1 && ISMICOPT == 2;
  if (!column && !sediment) return;
  // This call has gathered its own step already.
  const f64 gathered = WQTIMEACC;
  bool driver = column && read_water_column_clock(gathered);
  if (sediment) {
    if (!read_diagenesis_clock(!driver, gathered)) wq_require_bed_clock();
    driver = true;
  }
  if (!driver)
    console(" WQ: NO WQWCCLKRST.INP: THE KINETIC CLOCK STARTS AT THIS STEP, AS IN A NEW RUN");
}

}  // namespace kova
