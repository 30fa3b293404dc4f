// The water-column restart: WWQRST writes every constituent of every water cell and layer to
// #output/WQWCRST.OUT (replaced whole, so a crash while writing keeps the previous restart);
// RWQRST reads it back at the start of a run from wqwcrst.bin when that file exists, else from
// wqwcrst.inp (the text layout WWQRST writes, or the shorter numbers of earlier writers), in
// any order of its records, and forms the fields derived from the concentrations.
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/restart_io.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

i32 constituents() { return MACALGIDX > 0 ? NWQCONST + 1 : NWQCONST; }

// The form of the concentrations the writer gives, "(2I5,1P,nE16.8)": nine digits, which give
// every 32-bit value back bit for bit, so a restarted run goes on from the state itself. Files
// of the five digits of "(2I5,1P,nE12.4)" that earlier writers gave are read too.
constexpr restart::Form kE16_8{8, true, "E16.8"};
constexpr restart::Form kE12_4{4, true, "E12.4"};

constexpr const char* kTitle =
    "C   L    K  BC          BD          BG          "
    "RPOC        LPOC        DOC         "
    "RPOP        LPOP        DOP         PTO4        "
    "RPON        LPON        DON         AMN         "
    "NIT         SU          SA          COD         "
    "DO          TAM         FCB        MALG";

// Cell-layer pairs a restart file has given, so that a pair given twice or left out stops.
class Seen {
 public:
  Seen() : seen_(static_cast<std::size_t>(LA + 1) * static_cast<std::size_t>(KC + 1), false) {}
  // Empty when (l, k) is a water cell and layer not given before, else what is wrong.
  std::string take(i32 l, i32 k) {
    if (l < 2 || l > LA)
      return "CELL L = " + std::to_string(l) + " IS NOT A WATER CELL (2 TO " + std::to_string(LA) +
             ")";
    if (k < 1 || k > KC)
      return "LAYER K = " + std::to_string(k) + " IS NOT A LAYER (1 TO " + std::to_string(KC) + ")";
    auto&& s = seen_[static_cast<std::size_t>(l) * static_cast<std::size_t>(KC + 1) +
                     static_cast<std::size_t>(k)];
    if (s)
      return "CELL L = " + std::to_string(l) + ", LAYER K = " + std::to_string(k) +
             " IS GIVEN TWICE";
    s = true;
    return {};
  }

 private:
  std::vector<bool> seen_;
};

// The value of constituent nw in layer k, for the messages.
std::string constituent_text(i32 nw, i32 k) {
  return "CONSTITUENT " + std::to_string(nw) + " OF LAYER " + std::to_string(k);
}

void read_binary(const std::string& path) {
  console(" WQ: RESTART: WQWCRST.BIN");
  RecordIn in;
  if (!in.open(path)) fatal_stop(not_found_message("wqwcrst.bin"));
  restart::restart_file_read("WQWCRST.BIN");
  const i32 n = constituents();
  std::vector<unsigned char> rec;
  long count = 0;
  const auto next = [&](std::size_t bytes, const char* what) {
    ++count;
    if (!in.next(rec))
      fatal_stop(std::string(in.failed() ? "BAD RECORD LENGTH MARKER" : "UNEXPECTED END OF FILE") +
                 " AT RECORD " + std::to_string(count) + " (" + what + ")\n IN FILE WQWCRST.BIN");
    if (rec.size() != bytes)
      fatal_stop("RECORD " + std::to_string(count) + " (" + what + ") HOLDS " +
                 std::to_string(rec.size()) + " BYTES, NOT " + std::to_string(bytes) +
                 "\n IN FILE WQWCRST.BIN");
  };
  next(8, "STEP AND TIME");
  {
    ByteReader r(rec);
    const i32 nn = r.get_i32();
    const f32 t = r.get_f32();
    console(Fmt("(' READING BINARY WQWCRST.BIN FILE ...    NN, TIME = ',I7,F11.5)") << nn << t);
  }
  Seen seen;
  for (i32 g = 1; g <= (LA - 1) * KC; ++g) {
    next(8, "CELL AND LAYER");
    ByteReader r(rec);
    const i32 l = r.get_i32();
    const i32 k = r.get_i32();
    const std::string bad = seen.take(l, k);
    if (!bad.empty())
      fatal_stop(bad + " AT RECORD " + std::to_string(count) + "\n IN FILE WQWCRST.BIN");
    for (i32 nw = 1; nw <= n; ++nw) {
      next(4, "CONSTITUENT VALUE");
      WQCONC(l, k, nw) = ByteReader(rec).get_f32();
      restart::check_cell_value("WQWCRST.BIN", constituent_text(nw, k), l, WQCONC(l, k, nw),
                                restart::kFinite);
    }
  }
}

void read_text() {
  console(" WQ: RESTART: WQWCRST.INP");
  InputFile in;
  in.open_input("wqwcrst.inp");
  restart::restart_file_read("WQWCRST.INP");
  const auto stop = [&](const std::string& what) {
    fatal_stop(what + "\n IN FILE WQWCRST.INP\n" + in.detail());
  };
  std::string line;
  for (int h = 0; h < 2; ++h)
    if (!in.next_line(line)) stop("UNEXPECTED END OF FILE IN THE TWO HEADING LINES");
  const i32 n = constituents();
  std::vector<f32> v(static_cast<std::size_t>(n));
  Seen seen;
  restart::FileForms forms(kE16_8, kE12_4);
  for (i32 g = 1; g <= (LA - 1) * KC; ++g) {
    i32 l = 0, k = 0;
    ListRead r = in.read();
    r >> l >> k;
    const restart::FormFault bad = forms.take_reals(r, v.data(), n);
    const ReadStatus s = r.status();
    if (s == ReadStatus::END)
      stop("UNEXPECTED END OF FILE: RECORD " + std::to_string(g) + " OF " +
           std::to_string((LA - 1) * KC) + " (L, K AND " + std::to_string(n) + " VALUES)");
    if (s == ReadStatus::ERROR || r.taken() != n + 2)
      stop("READ ERROR IN RECORD " + std::to_string(g) + " (L, K AND " + std::to_string(n) +
           " VALUES)");
    const std::string twice = seen.take(l, k);
    if (!twice.empty()) stop(twice);
    if (bad.at >= 0)
      stop("WQWCRST.INP: " + constituent_text(static_cast<i32>(bad.at) + 1, k) + " OF " +
           restart::cell_text(l) + ": " + restart::form_text(bad.text, forms.form()));
    for (i32 nw = 1; nw <= n; ++nw) {
      WQCONC(l, k, nw) = v[static_cast<std::size_t>(nw - 1)];
      restart::check_cell_value("WQWCRST.INP", constituent_text(nw, k), l, WQCONC(l, k, nw),
                                restart::kFinite);
    }
  }
}

}  // namespace

void WWQRST() {
  f32 t;
  if (DYNSTEP_FLAG == 0)
    t = (static_cast<f32>(N) * DT + STARTTIME * TIMEUNITSEC) / TIMEUNITSEC;
  else
    t = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
  const i32 n = constituents();
  ReplaceFile out(out_path("WQWCRST.OUT"));
  out.write(Fmt("('CC  WQ RESTART FILE TIME STEP, TIME = ',I10,F12.5)") << N << t);
  out.line(kTitle);
  const std::string spec = "(2I5,1P," + std::to_string(n) + "E16.8)";
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      Fmt f(spec);
      f << l << k;
      for (i32 nw = 1; nw <= n; ++nw) f << WQCONC(l, k, nw);
      out.write(f);
    }
  out.commit();
}

std::string RWQRST() {
  const std::optional<std::string> bin = find_input("wqwcrst.bin");
  if (bin)
    read_binary(*bin);
  else
    read_text();
  if (MACALGIDX > 0 && KC > 1)
    for (i32 k = 2; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) WQCONC(l, k, MACALGIDX) = 0.0f;
  // The fields derived from the concentrations follow them, as after the initial conditions.
  wq_derived_fields();
  return bin ? "WQWCRST.BIN" : "WQWCRST.INP";
}

}  // namespace kova
