// The time-varying inputs of the water-quality model: point-source load series (RWQPSL), the
// concentration-series files of the constituents (RWQCSR), the daily solar file (RWQSUN) and
// the wet atmospheric deposition (RWQATM). Every series is read once, checked for increasing
// times, and interpolated by the model's one series rule: past its last point it holds the
// last value, before its first point it extrapolates the first interval.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "common/series.hpp"
#include "input/card.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"
#include "wq/wq_reader.hpp"

namespace kova {
namespace {

// Constituent nw takes the slot after the first 4 + NTOX + NSED + NSND of the shared
// concentration-series tables. With NTOX = 1, NSED = 2 and NSND = 1, constituent 3 lies in slot
// 11.
i32 general(i32 nw) { return 4 + NTOX + NSED + NSND + nw; }

// A series input file: stops naming the file and the line, and, within a series, the series
// and the point in the file's own message.
class SeriesFile {
 public:
  SeriesFile(std::string display, std::string read_error)
      : display_(std::move(display)), read_error_(std::move(read_error)) {}
  void open(const std::string& name) { in.open_input(name); }
  [[noreturn]] void stop(const std::string& what) const {
    fatal_stop(what + "\n IN FILE " + display_ + "\n" + in.detail());
  }
  // The same, quoting line `number` (text) of the file, where the value stood.
  [[noreturn]] void stop_at(const std::string& what, int number, const std::string& text) const {
    // The line is passed in because the reader may already stand on a later line of the point when
    // the value is judged, so in.detail() would not point at it.
    fatal_stop(what + "\n IN FILE " + display_ + "\n LINE " + std::to_string(number) + " OF " +
               display_ + ": " + text);
  }
  void skip(int n) {
    std::string line;
    for (int k = 0; k < n; ++k)
      if (!in.next_line(line))
        stop("UNEXPECTED END OF FILE IN THE " + std::to_string(n) + " HEADING LINES");
  }
  // The record must hold exactly `want` values; place is the series and point of the message.
  void check(ListRead& r, int want, const std::string& place) {
    // Neither stop returns, so a caller may use the values of a record once check has come back.
    // End of file is told apart from a bad or short record only for the message.
    const ReadStatus s = r.status();
    if (s == ReadStatus::END) stop("UNEXPECTED END OF FILE:" + read_error_ + place);
    if (s == ReadStatus::ERROR || r.taken() != want) stop(read_error_ + place);
  }
  // Callers build each ListRead from this member and then hand it to check, so the read position
  // and the line quoted in a message belong to the same file.
  InputFile in;

 private:
  std::string display_;
  std::string read_error_;
};

// Keeps the text before the first newline, so a formatted record can sit inside a longer message.
// Text without a newline comes back whole.
std::string line_of(const std::string& s) { return s.substr(0, s.find('\n')); }

// A product of read values, formed in double precision, as the 32-bit value the model keeps; a
// product beyond the 32-bit range is refused as what it is rather than kept as infinity (or as
// the 0 x infinity that a 32-bit factor overflowing alone would make of a zero).
constexpr f64 kF32Max = std::numeric_limits<f32>::max();
// A NaN fails both comparisons and is refused along with the infinities, so callers need no
// separate test for it.
bool fits_f32(f64 x) { return x >= -kF32Max && x <= kF32Max; }
std::string two(i32 a, i32 b) { return line_of(fmt("(2I5)", a, b)); }
std::string three(i32 a, i32 b, i32 c) { return line_of(fmt("(3I5)", a, b, c)); }

// Kept between calls of RWQSUN: the table is read once per run.
struct SunWork {
  // Set only after the whole table has been read and accepted; from then on calls go straight to
  // the interpolation.
  bool read = false;
  i32 npts = 0;
};
state::RunWork<SunWork> sun{"RWQSUN"};

// Fills WQPSSTIME and WQPSSLOAD, one series after another: a header of 5 values, then npts points.
// A point is three records of 8, 7 and 8 values, which are the time and 22 loads. Anything refused
// ends the run, so RWQPSL interpolates only in tables that passed each check.
void read_load_series() {
  const std::string name = wq::bare_name(PSLFN);
  SeriesFile f(upper(name), " READ ERROR WQPS TIME SERIES, NSER,MDATA = ");
  f.open(name);
  console("READING WQPSL.INP");
  f.skip(13);
  for (i32 b = 1; b <= WQC48V2; ++b) {
    WQPSSPTR(b) = 1;
    i32 npts = 0;
    f32 tunit = 0, tadd = 0, lmult = 0, ladd = 0;
    {
      ListRead r = f.in.read();
      r >> npts >> tunit >> tadd >> lmult >> ladd;
      f.check(r, 5, two(b, 0));
    }
    // Tested before any point is stored: a larger count would run past the tables, and a series of
    // no points would leave nothing to interpolate.
    if (npts < 1 || npts > NWQPSLPTS)
      f.stop("SERIES " + std::to_string(b) + " HAS " + std::to_string(npts) +
             " POINTS; THE PRE-SCAN OF WQPSL.INP SIZED 1 TO " + std::to_string(NWQPSLPTS));
    // RWQPSL divides the model time by this unit. The negated comparison refuses a NaN as well as
    // zero and negative values.
    if (!(tunit > 0.0f)) f.stop("SERIES " + std::to_string(b) + ": TIME UNIT NOT ABOVE 0");
    WQPSSNPTS(b) = npts;
    WQPSSTUNIT(b) = tunit;
    // A load only brings mass in: a negative one would take from the cell what it holds not.
    if (!(lmult >= 0.0f))
      f.stop("SERIES " + std::to_string(b) + ": THE LOAD FACTOR" + list_text(lmult) +
             " IS NEGATIVE");
    // Held in double because the factor alone may pass the 32-bit range while the load does not:
    // lmult = 1E36 gives 1E39, yet times a value of 0.01 the load is 1E37 and can be kept.
    const f64 factor = 1000.0 * static_cast<f64>(lmult);
    f32 v[22];
    // The line each value of the point stood on (a record may run over lines): a value refused
    // is quoted on its own line. lines[0] is the time's; lines[nw] constituent nw's.
    int lines[23] = {};
    std::vector<std::pair<int, std::string>> texts;
    // Must be called straight after each value is taken, while the reader still stands on that
    // value's line. A line's text is stored once, so a point written on three lines leaves three
    // entries, not 23.
    const auto took = [&](int at) {
      const int no = f.in.line_number();
      lines[at] = no;
      if (texts.empty() || texts.back().first != no) texts.emplace_back(no, f.in.line());
    };
    const auto text_of = [&](int no) {
      for (const auto& [n, t] : texts)
        if (n == no) return t;
      return std::string();
    };
    for (i32 j = 1; j <= npts; ++j) {
      f32 t = 0;
      // Line texts are kept for the current point only; the 23 entries of lines are all rewritten
      // as its records are read.
      texts.clear();
      {
        ListRead r = f.in.read();
        r >> t;
        took(0);
        for (int k = 0; k < 7; ++k) {
          r >> v[k];
          took(k + 1);
        }
        f.check(r, 8, two(b, j));
      }
      {
        ListRead r = f.in.read();
        for (int k = 7; k < 14; ++k) {
          r >> v[k];
          took(k + 1);
        }
        f.check(r, 7, two(b, j));
      }
      {
        ListRead r = f.in.read();
        for (int k = 14; k < 22; ++k) {
          r >> v[k];
          took(k + 1);
        }
        f.check(r, 8, two(b, j));
      }
      // The sum is tested in double before the 32-bit sum is stored, so neither an infinite time
      // nor a NaN reaches the table.
      if (!fits_f32(static_cast<f64>(t) + tadd))
        f.stop_at("SERIES " + std::to_string(b) + ", POINT " + std::to_string(j) + ": THE TIME" +
                      list_text(t) + " +" + list_text(tadd) +
                      " EXCEEDS THE LARGEST 32-BIT REAL (3.4E+38)",
                  lines[0], text_of(lines[0]));
      WQPSSTIME(j, b) = t + tadd;
      // Compares the stored 32-bit times, so times that differ in the file can still be refused:
      // 0.001 and 0.002 with an offset of 1E6 both become 1000000. Equal times would give the
      // interpolation an interval of zero length.
      if (j > 1 && !(WQPSSTIME(j, b) > WQPSSTIME(j - 1, b)))
        f.stop_at("SERIES " + std::to_string(b) + ", POINT " + std::to_string(j) +
                      ": TIME NOT AFTER THE TIME BEFORE IT",
                  lines[0], text_of(lines[0]));
      // With a factor of 2, a value of 0.5 is stored as 1000 for constituents 1 to 20 and as 1 for
      // constituent 21.
      for (i32 nw = 1; nw <= 21; ++nw) {
        // The last constituent's loads are given without the factor's 1000.
        const f64 load = (nw == 21 ? static_cast<f64>(lmult) : factor) * v[nw - 1];
        const std::string what = "SERIES " + std::to_string(b) + ", POINT " + std::to_string(j) +
                                 ": THE LOAD OF CONSTITUENT " + std::to_string(nw) + "," +
                                 list_text(v[nw - 1]) + " TIMES THE FACTOR" + list_text(lmult);
        // Tests the value as read, before the product is judged, and refuses a NaN too. As the
        // factor is already known not to be negative, no stored load can be.
        if (!(v[nw - 1] >= 0.0f)) f.stop_at(what + ", IS NEGATIVE", lines[nw], text_of(lines[nw]));
        if (!fits_f32(load))
          f.stop_at(what + ", EXCEEDS THE LARGEST 32-BIT REAL (3.4E+38)", lines[nw],
                    text_of(lines[nw]));
        WQPSSLOAD(j, nw, b) = static_cast<f32>(load);
      }
    }
  }
}

}  // namespace

// Brings WQPSLOAD up to the current time: the series are interpolated into WQPSSVAL, the cells
// with sources are cleared, and each source then adds its constant load and its series value.
// ITNWQ decides whether the file is read and the diagnostics are started, so it must have been set
// before the call.
void RWQPSL() {
  if (ITNWQ <= 0 && WQC48V2 > 0) read_load_series();
  // Series 0 is kept at zero, so a source whose WQPSSER is 0 gets its constant load alone without
  // a special case.
  for (i32 nw = 1; nw <= NWQCONST; ++nw) WQPSSVAL(nw, 0) = 0.0f;
  const f32 day = (static_cast<f32>(N) * DT + STARTTIME * TIMEUNITSEC) / 86400.0f;
  for (i32 b = 1; b <= WQC48V2; ++b) {
    // Model time is turned into the series' own unit to match WQPSSTIME: 43200 s with a unit of
    // 86400 gives 0.5. A variable time step uses the running clock; otherwise the time comes from
    // the step count.
    const f64 t = DYNSTEP_FLAG != 0
                      ? TIME_SECONDS / static_cast<f64>(WQPSSTUNIT(b))
                      : static_cast<f64>((static_cast<f32>(N) * DT + STARTTIME * TIMEUNITSEC) /
                                         WQPSSTUNIT(b));
    // Located once per series, since its constituents all share one column of times.
    const SeriesPoint p =
        series_locate(WQPSSNPTS(b), WQPSSPTR(b), t, [&](i32 m) { return WQPSSTIME(m, b); });
    for (i32 nw = 1; nw <= NWQCONST; ++nw)
      WQPSSVAL(nw, b) = series_value(p, [&](i32 m) { return WQPSSLOAD(m, nw, b); });
  }

  const bool first = ITNWQ == 0;
  TextOut dia;
  if (first) {
    if (IDEBUG) {
      TextOut o;
      o.open_or_stop(out_path("WQPSLT.DIA"), FileMode::Create);
      o.write(Fmt("(' N, TIME = ',I10,F12.5,/)") << N << day);
      for (i32 b = 1; b <= WQC48V2; ++b) {
        Fmt f("(1X,I4,2X,7E12.4,/,(7X,7E12.4))");
        f << b;
        for (i32 nw = 1; nw <= NWQCONST; ++nw) f << WQPSSVAL(nw, b);
        o.write(f);
      }
    }
    // The first call clears every water cell; later calls clear only the cells that hold a source,
    // the only ones loaded below.
    for (i32 nw = 1; nw <= NWQCONST; ++nw)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) WQPSLOAD(l, k, nw) = 0.0f;
    dia.open_or_stop(out_path("WQPSL.DIA"), FileMode::Create);
    dia.write(Fmt("(' N, TIME = ',I10,F12.5,/)") << N << day);
  }
  // Clearing is a pass of its own because sources may share a cell. With loads of 5 and 3 in one
  // cell the sum is 8; clearing inside the adding loop would leave 3. Without clearing, loads
  // would pile up from call to call.
  for (i32 s = 1; s <= IWQPS; ++s) {
    const i32 l = LIJ(WQPSI(s), WQPSJ(s));
    const i32 k = WQPSK(s);
    for (i32 nw = 1; nw <= NWQCONST; ++nw) {
      if (k < 1)
        for (i32 kk = 1; kk <= KC; ++kk) WQPSLOAD(l, kk, nw) = 0.0f;
      else
        WQPSLOAD(l, k, nw) = 0.0f;
    }
  }
  // A source with a layer below 1 is spread evenly over the column: a load of 10 with KC = 4 adds
  // 2.5 to each layer, so the total is kept.
  const f32 share = 1.0f / static_cast<f32>(KC);
  for (i32 s = 1; s <= IWQPS; ++s) {
    const i32 l = LIJ(WQPSI(s), WQPSJ(s));
    const i32 k = WQPSK(s);
    const i32 r = WQPSSER(s);
    if (first)
      dia.write(Fmt("(' NS,L,I,J,K,ITMP = ',6I5,/)") << s << l << WQPSI(s) << WQPSJ(s) << k << r);
    for (i32 nw = 1; nw <= NWQCONST; ++nw) {
      const f32 load = WQPSLOADS(s, nw) + WQPSSVAL(nw, r);
      if (k < 1)
        for (i32 kk = 1; kk <= KC; ++kk) WQPSLOAD(l, kk, nw) = WQPSLOAD(l, kk, nw) + load * share;
      else
        WQPSLOAD(l, k, nw) = WQPSLOAD(l, k, nw) + load;
    }
  }
  // Written after all sources are added, so a cell with several sources shows their sum.
  if (first) {
    for (i32 l = 2; l <= LA; ++l) {
      if (WQPSIDX(l, 1) <= 0) continue;
      for (i32 k = 1; k <= KC; ++k) {
        Fmt f("(1X,4I4,2X,7E12.4,/,(19X,7E12.4))");
        f << WQPSIDX(l, 1) << IL(l) << JL(l) << k;
        for (i32 nw = 1; nw <= NWQCONST; ++nw) f << WQPSLOAD(l, k, nw);
        dia.write(f);
      }
    }
  }
}

// For each constituent that has series, opens the file numbered after it (3 gives CWQSR03.INP) and
// stores times and layer values in the shared series tables at slot general(nw). Values are scaled
// here; nothing is interpolated.
void RWQCSR() {
  console(" WQ: READING CWQSRxx.INP - WQ CONCENTRATION TIME SERIES");
  for (i32 nw = 1; nw <= NWQCONST; ++nw) {
    if (NWQCSER(nw) <= 0) continue;
    const i32 c = general(nw);
    char name[16];
    std::snprintf(name, sizeof name, "CWQSR%02d.INP", static_cast<int>(nw));
    SeriesFile f(name, " READ ERROR WQ TIME SERIES, NWQ,NSER,MDATA = ");
    f.open(name);
    f.skip(15);
    if (NWQCSER(nw) > NCONSERDIM)
      f.stop(std::to_string(NWQCSER(nw)) + " SERIES OF CONSTITUENT " + std::to_string(nw) +
             "; THE PRE-SCAN SIZED " + std::to_string(NCONSERDIM));
    for (i32 d = 1; d <= NWQCSER(nw); ++d) {
      CSERPTR(d, c) = 1;
      i32 istyp = 0, npts = 0;
      f32 rmult = 0, add = 0;
      {
        ListRead r = f.in.read();
        r >> istyp >> npts >> CSERPAR1(d, c) >> CSERPAR2(d, c) >> rmult >> add;
        f.check(r, 6, three(nw, d, 0));
      }
      if (npts < 1 || npts > NCONSERPTS)
        f.stop("SERIES " + std::to_string(d) + " HAS " + std::to_string(npts) +
               " POINTS; THE PRE-SCAN SIZED 1 TO " + std::to_string(NCONSERPTS));
      // The series update divides the model time by it.
      if (!(CSERPAR1(d, c) > 0.0f) || !std::isfinite(CSERPAR1(d, c)))
        f.stop("SERIES " + std::to_string(d) +
               ": THE TIME-UNIT FACTOR (VALUE 3 OF ITS HEADER, "
               "SECONDS PER TIME UNIT) =" +
               list_text(CSERPAR1(d, c)) + " IS NOT ABOVE 0");
      CSERNPTS(d, c) = npts;
      // Type 1 gives one value per point, spread over the layers by weights read here; any other
      // type gives KC values per point. The weights are overwritten by the next type 1 series, so
      // they must be applied while this one is read.
      if (istyp == 1) {
        ListRead r = f.in.read();
        for (i32 k = 1; k <= KC; ++k) r >> CSERLAYWT(k);
        f.check(r, KC, three(nw, d, 0));
        // Each layer takes the series value times its weight: a negative weight would give a
        // negative concentration in that layer.
        for (i32 k = 1; k <= KC; ++k)
          if (!(CSERLAYWT(k) >= 0.0f))
            f.stop("SERIES " + std::to_string(d) + ": LAYER WEIGHT " + std::to_string(k) + " =" +
                   list_text(CSERLAYWT(k)) + " IS BELOW 0");
      }
      for (i32 j = 1; j <= npts; ++j) {
        f32 t = 0;
        ListRead r = f.in.read();
        r >> t;
        // Each value (v + ADD) x RMULT (x the layer's weight), formed in double precision.
        const auto scaled = [&](f32 v, f64 weight) {
          // The offset is added before multiplying: v = 3, ADD = 1, RMULT = 2 and a weight of 0.5
          // give 4.
          const f64 x = (static_cast<f64>(v) + add) * rmult * weight;
          if (!fits_f32(x))
            f.stop("SERIES " + std::to_string(d) + ", POINT " + std::to_string(j) + ": (" +
                   wq::list_value(v) + " +" + list_text(add) + ") x" + list_text(rmult) +
                   (weight == 1.0 ? "" : " x THE LAYER WEIGHT") +
                   " EXCEEDS THE LARGEST 32-BIT REAL (3.4E+38)");
          return static_cast<f32>(x);
        };
        if (istyp == 1) {
          f32 v = 0;
          r >> v;
          f.check(r, 2, three(nw, d, j));
          for (i32 k = 1; k <= KC; ++k) CSERTAB(j, k, d, c) = scaled(v, CSERLAYWT(k));
        } else {
          // The raw values stand in the table only until the record is checked, then each is
          // replaced by its scaled value, once.
          for (i32 k = 1; k <= KC; ++k) r >> CSERTAB(j, k, d, c);
          f.check(r, 1 + KC, three(nw, d, j));
          for (i32 k = 1; k <= KC; ++k) CSERTAB(j, k, d, c) = scaled(CSERTAB(j, k, d, c), 1.0);
        }
        if (!fits_f32(static_cast<f64>(t) + CSERPAR2(d, c)))
          f.stop("SERIES " + std::to_string(d) + ", POINT " + std::to_string(j) + ": THE TIME" +
                 list_text(t) + " +" + list_text(CSERPAR2(d, c)) +
                 " EXCEEDS THE LARGEST 32-BIT REAL (3.4E+38)");
        // The time is only shifted and stays in the series' own unit, the one CSERPAR1 gives in
        // seconds.
        CSERTIME(j, d, c) = t + CSERPAR2(d, c);
        if (j > 1 && !(CSERTIME(j, d, c) > CSERTIME(j - 1, d, c)))
          f.stop("SERIES " + std::to_string(d) + ", POINT " + std::to_string(j) +
                 ": TIME NOT AFTER THE TIME BEFORE IT");
      }
    }
  }
}

// The first call reads, scales and checks the whole table; every call then sets SUNRAD and SUNFD
// for the current time from the same located interval.
void RWQSUN() {
  if (!sun->read) {
    console(" WQ: SUNDAY.INP");
    SeriesFile f("SUNDAY.INP", " READ ERROR FILE SUNDAY.INP ");
    f.open("sunday.inp");
    f.skip(7);
    SUNPTR = 1;
    i32 m = 0;
    f32 tmult = 0, tadd = 0, smult = 0, sadd = 0;
    {
      ListRead r = f.in.read();
      r >> m >> tmult >> tadd >> smult >> sadd;
      f.check(r, 5, "");
    }
    if (m < 1 || m > NATMPTS)
      f.stop(std::to_string(m) + " POINTS; THE PRE-SCAN SIZED 1 TO " + std::to_string(NATMPTS));
    for (i32 i = 1; i <= m; ++i) {
      ListRead r = f.in.read();
      r >> SUNTIME(i) >> SUNRADTAB(i) >> SUNFDTAB(i);
      f.check(r, 3, "");
      if (!(SUNFDTAB(i) >= 0.0f && SUNFDTAB(i) <= 1.0f))
        f.stop("POINT " + std::to_string(i) + ": DAYLIGHT FRACTION" + list_text(SUNFDTAB(i)) +
               " LIES OUTSIDE 0..1");
      // Here the offset is added before the factor, and the result must be in days to match the
      // model time below: a time of 12 with offset 12 and factor 1/24 is stored as day 1.
      const f64 time = (static_cast<f64>(SUNTIME(i)) + tadd) * tmult;
      const f64 rad = (static_cast<f64>(SUNRADTAB(i)) + sadd) * smult * WQSOLARPAR;
      if (!fits_f32(time))
        f.stop("POINT " + std::to_string(i) + ": THE TIME (" + wq::list_value(SUNTIME(i)) + " +" +
               list_text(tadd) + ") x" + list_text(tmult) +
               " EXCEEDS THE LARGEST 32-BIT REAL (3.4E+38)");
      if (!fits_f32(rad))
        f.stop("POINT " + std::to_string(i) + ": THE SOLAR RADIATION (" +
               wq::list_value(SUNRADTAB(i)) + " +" + list_text(sadd) + ") x" + list_text(smult) +
               " x WQSOLARPAR" + list_text(WQSOLARPAR) +
               " EXCEEDS THE LARGEST 32-BIT REAL (3.4E+38)");
      SUNTIME(i) = static_cast<f32>(time);
      SUNRADTAB(i) = static_cast<f32>(rad);
      // Judged after offset and factors, so a raw value of -1 with an offset of 1 passes as 0.
      if (!(SUNRADTAB(i) >= 0.0f))
        f.stop("POINT " + std::to_string(i) + ": SOLAR RADIATION" + list_text(SUNRADTAB(i)) +
               " IS NEGATIVE");
      if (i > 1 && !(SUNTIME(i) > SUNTIME(i - 1)))
        f.stop("POINT " + std::to_string(i) + ": TIME NOT AFTER THE TIME BEFORE IT");
    }
    sun->read = true;
    sun->npts = m;
  }
  // Both branches give the day in 32-bit precision, widened for the search. Near day 1000 such
  // values lie about 5 s apart.
  const f64 t =
      DYNSTEP_FLAG != 0
          ? static_cast<f64>(static_cast<f32>(TIME_SECONDS / 86400.0))
          : static_cast<f64>((static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f);
  const SeriesPoint p = series_locate(sun->npts, SUNPTR, t, [](i32 j) { return SUNTIME(j); });
  SUNRAD = series_value(p, [](i32 j) { return SUNRADTAB(j); });
  SUNFD = series_value(p, [](i32 j) { return SUNFDTAB(j); });
}

// Sets the deposition load of the surface layer KC in each water cell, overwriting the former
// value, so repeated calls do not add up. The factor 86400 turns a rate per second into one per
// day: 2 x 1E-7 x 100 x 86400 = 1.728.
void RWQATM() {
  for (i32 nw = 1; nw <= NWQCONST; ++nw)
    for (i32 l = 2; l <= LA; ++l)
      WQATMLOAD(l, KC, nw) = WQATM(nw) * ATMCELLA(l) * CELLAREA(l) * 86400.0f;
  // The loads are already set at this point; the rest only writes the debug file, at step count 0.
  if (ITNWQ != 0 || !IDEBUG) return;
  const f32 day = DYNSTEP_FLAG != 0
                      ? static_cast<f32>(TIME_SECONDS / 86400.0)
                      : (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / 86400.0f;
  TextOut o;
  o.open_or_stop(out_path("WQATM.DIA"), FileMode::Create);
  o.write(Fmt("('# WET ATMOSPHERIC DEPOSITION DIAGNOSTIC FILE',/,' N, TIME = ',I10,F12.5,/)")
          << N << day);
  for (i32 l = 2; l <= LA; ++l) {
    Fmt f("(1X,2I4,2X,1P,7E11.3,/,(15X,7E11.3))");
    f << IL(l) << JL(l);
    for (i32 nw = 1; nw <= NWQCONST; ++nw) f << WQATMLOAD(l, KC, nw);
    o.write(f);
  }
}

}  // namespace kova
