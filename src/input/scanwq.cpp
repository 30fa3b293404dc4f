// Water-quality pre-scan: the cards of WQ3DWC.INP that fix the water-quality dimensions,
// the point-source load file WQPSL.INP, the concentration-series files cwqsrNN.inp of the
// water-quality variables and, with the diagenesis model, card C03 of WQ3DSD.INP.
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/run.hpp"
#include "input/input.hpp"
#include "input/scan_util.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

scan::Messages wq_messages(std::string_view name) {
  return {"READ ERROR IN INPUT FILE: " + std::string(name),
          "UNEXPECTED END OF INPUT FILE: " + std::string(name)};
}

// One row of a card: found by its id in the comment layout, after the given number of heading
// lines in the fixed layout (which has no second id line for SEEK to find).
template <class... V>
void scan_row(InputFile& f, bool by_id, const char* id, int lines, const scan::Messages& m,
              V&... v) {
  if (by_id) {
    scan::card(f, id, v...);
  } else {
    scan::skip_lines(f, lines, m);
    scan::read(f, m, v...);
  }
}

// The fixed layout read in order as the full reader reads it, from the end of card C02's
// first row to the values of card C03: the switch line, of which only the carbon-dioxide
// switch matters here (it sets the length of card C07).
i32 fixed_switch_line(InputFile& f, const scan::Messages& m) {
  scan::skip_lines(f, 1, m);
  ListRead r = f.read();
  i32 v = 0, co2 = 0;
  for (i32 n = 1; n <= NWQCONST; ++n) r >> (n == 22 ? co2 : v);
  scan::check(f, r, m);
  return co2;
}

// Fixed layout: the location table of card C06 and the kinetic cards C07 to C28, each one
// free-format read after its heading (and section) lines.
void fixed_c06_to_c28(InputFile& f, const scan::Messages& m, i32 co2) {
  scan::skip_lines(f, 3, m);
  for (i32 loc = 1; loc <= IWQTS; ++loc) {
    scan::read_values<i32>(f, m, 15);
    scan::read_values<i32>(f, m, std::max(WQC2V7, 13) - 13 + 1);
  }
  struct Kinetic {
    int lines;   // heading and section lines before the values
    int values;  // 0: one line of text (card C08)
  };
  static constexpr Kinetic kCards[] = {
      {2, 10}, {1, 0}, {1, 9}, {1, 10}, {1, 10}, {1, 8},  {2, 9}, {2, 5}, {1, 7}, {1, 7},  {2, 10},
      {3, 7},  {1, 9}, {1, 9}, {2, 10}, {2, 6},  {1, 12}, {1, 7}, {1, 6}, {2, 9}, {2, 10}, {2, 8}};
  for (const Kinetic& c : kCards) {
    scan::skip_lines(f, c.lines, m);
    if (c.values == 0)
      scan::skip_lines(f, 1, m);
    else
      scan::read_values<f32>(f, m, &c == &kCards[0] && co2 >= 1 ? 14 : c.values);
  }
}

// Fixed layout: the boundary cards C30 to C42, the initial values C43 and the zone cards C44
// to C46, up to card C48's first row.
void fixed_c30_to_c46(InputFile& f, const scan::Messages& m) {
  i32 counts[4] = {};
  scan::skip_lines(f, 2, m);
  scan::read(f, m, counts[0], counts[1], counts[2], counts[3]);
  for (i32 side = 0; side < 4; ++side)
    for (int card = 0; card < 3; ++card) {
      scan::skip_lines(f, card == 0 ? 6 : 5, m);
      for (i32 row = 1; row <= counts[side]; ++row)
        scan::read_values<f32>(f, m, 2 + std::int64_t{NWQCONST});
    }
  scan::skip_lines(f, 4, m);
  scan::read_values<f32>(f, m, 6);
  scan::read_values<f32>(f, m, 7);
  scan::read_values<f32>(f, m, std::int64_t{NWQCONST} - 13 + 2);
  for (int values : {13, 8, 7}) {
    scan::skip_lines(f, 2, m);
    scan::read_values<f32>(f, m, values);
  }
}

void scan_control_file() {
  using scan::at_least_1;
  scan::announce("WQ3DWC.INP");
  InputFile f;
  f.open_input("WQ3DWC.INP");
  const scan::Messages m = wq_messages("WQ3DWC.INP");
  // Cards are found by their ids where each has its two id lines: in the comment layout (first
  // character "#") and in any file with two "C02" lines. A file in the fixed layout has one
  // heading line a card and is read in order, as the full reader reads it.
  const auto c02_line = [](const std::string& l) {
    const std::size_t b = l.find_first_not_of(' ');
    return b != std::string::npos && upper(l.substr(b, 3)) == "C02" &&
           (l.size() == b + 3 || l[b + 3] == ' ');
  };
  std::string line;
  bool by_id = false;
  for (int n = 0, c02 = 0; !by_id && f.next_line(line); ++n)
    by_id = (n == 0 && !line.empty() && line[0] == '#') || (c02_line(line) && ++c02 == 2);
  f.rewind();
  if (!by_id) scan::skip_lines(f, 4, m);

  scan_row(f, by_id, "02", 1, m, IWQKINOPT, NWQCONST, NWQZ, NWQPS, NWQTEMP, NWQTS, WQC2V7, WQC2V8,
           NWQBEN, WQC2V10, WQC2V11, DTWQ);
  // The per-variable tables (NWQCSER, IWQACT) hold 23 entries and the reader's switch line
  // 22: a larger count would run past them. The reader itself takes 21 or 22 only.
  if (NWQCONST > 22)
    fatal_stop("NWQCONST = " + std::to_string(NWQCONST) +
               " EXCEEDS 22 WATER-QUALITY VARIABLES: CARD C02 OF WQ3DWC.INP");
  NWQZDIM = at_least_1(NWQZ);
  NWQPSM = at_least_1(NWQPS);
  NWQTEMPDIM = at_least_1(NWQTEMP);
  NWQCONSTDIM = std::max(21, NWQCONST);
  NWQTSM = at_least_1(NWQTS);
  WQC2V8DIM = at_least_1(WQC2V8);
  NWQBENDIM = at_least_1(NWQBEN);
  WQC2V10DIM = at_least_1(WQC2V10);
  WQC2V11DIM = at_least_1(WQC2V11);
  const i32 co2 = by_id ? 0 : fixed_switch_line(f, m);

  i32 iwqdt = 0, iwqka1 = 0;
  scan_row(f, by_id, "03", 1, m, iwqdt, WQC3V2, IWQBEN, IWQSIL, IWQFCBSW, IWQSRP, IWQSALTOX, iwqka1,
           IWQVELLIM);

  scan_row(f, by_id, "04", 1, m, IWQZ, IWQNC, IWQORST, WQC4V4, WQC4V5, WQC4V6, WQC4V7, MACALGIDX);
  if (MACALGIDX > 0) ++NWQCONSTDIM;

  f32 diurdohrs = 0;
  i32 kinfile = 0;
  scan_row(f, by_id, "05", 1, m, IWQICI, IWQAGR, IWQSTL, IWQSOLAR, IWQPSOPT, IWQNPL, DOCOMPSW,
           diurdohrs, kinfile);

  f32 tsbeg = 0, tsend = 0;
  scan_row(f, by_id, "06", 1, m, IWQTS, tsbeg, tsend, WQTSINTV, ISWQAVG, ISWQMIN, ISWQMAX, ISCOMP);
  if (IWQTS > NWQTSM)
    fatal_stop(" IWQTS.GT.NWQTSM: CARD C06 OF WQ3DWC.INP: IWQTS = " + std::to_string(IWQTS) +
               " TIME-SERIES LOCATIONS EXCEED NWQTSM = MAX(1, NWQTS OF CARD C02 VALUE 6) = " +
               std::to_string(NWQTSM) + ": RAISE NWQTS TO " + std::to_string(IWQTS) +
               " OR LIST FEWER LOCATIONS\n" + f.detail());

  if (by_id) {
    Card c29(f, "29", CardMode::Scan);
    scan::skip_lines(f, 9, m);
    CardRow r = c29.row();
    for (i32 n = 1; n <= NWQCONST; ++n) r >> NWQCSER(n);
    r.check();
  } else {
    fixed_c06_to_c28(f, m, co2);
    scan::skip_lines(f, 6, m);
    ListRead r = f.read();
    for (i32 n = 1; n <= NWQCONST; ++n) r >> NWQCSER(n);
    scan::check(f, r, m);
  }
  for (i32 n = 1; n <= NWQCONST; ++n) NWQCSERDIM = std::max(NWQCSERDIM, NWQCSER(n));
  NCONSERDIM = std::max(NCONSERDIM, NWQCSERDIM);

  if (!by_id) fixed_c30_to_c46(f, m);
  scan_row(f, by_id, "48", 2, m, IWQPS, WQC48V2);
  if (IWQPS > NWQPSM)
    fatal_stop(" IWQPS.GT.NWQPSM: CARD C48 OF WQ3DWC.INP: IWQPS = " + std::to_string(IWQPS) +
               " POINT-SOURCE CELLS EXCEED NWQPSM = MAX(1, NWQPS OF CARD C02) = " +
               std::to_string(NWQPSM));
  if (IWQPSOPT == 2) {
    scan::skip_lines(f, 3, m);
    for (i32 n = 1; n <= IWQPS; ++n) {
      i32 i = 0, j = 0, k = 0, nser = 0;
      f32 q = 0;
      scan::read(f, m, i, j, k, nser, q);
      scan::skip_lines(f, 2, m);
      NCONSERDIM = std::max({NCONSERDIM, nser, 1});
    }
  } else {
    NWQPSLSERDIM = at_least_1(WQC48V2);
  }

  // The full reader reads these again and stops when it finds another value: arrays sized
  // from them would otherwise be overrun.
  WQSCANNWQCONST = NWQCONST;
  WQSCANNWQZ = NWQZ;
  WQSCANNWQPS = NWQPS;
  WQSCANNWQTEMP = NWQTEMP;
  WQSCANNWQTS = NWQTS;
  WQSCANNWQBEN = NWQBEN;
  WQSCANMACALG = MACALGIDX;
  WQSCANIWQTS = IWQTS;
  WQSCANIWQPSOPT = IWQPSOPT;
  WQSCANIWQPS = IWQPS;
  WQSCANWQC48V2 = WQC48V2;
  for (i32 n = 1; n <= NWQCONST; ++n) WQSCANCSER(n) = NWQCSER(n);
}

// Point-source loads: headers that do not read are passed over, the end of the file ends the
// scan quietly.
void scan_point_source_loads() {
  if (WQC48V2 <= 0 || IWQPSOPT == 2) return;
  scan::announce("WQPSL.INP");
  InputFile f;
  f.open_input("WQPSL.INP");
  if (!scan::skip_lines_quiet(f, 13)) return;
  for (i32 ns = 1; ns <= WQC48V2; ++ns) {
    i32 npts = 0;
    f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    if (!scan::read_retried_quiet(f, npts, r1, r2, r3, r4)) return;
    NWQPSLPTS = std::max(NWQPSLPTS, npts);
    if (!scan::skip_lines_quiet(f, 3 * std::int64_t{std::max(npts, 0)})) return;
  }
}

// The concentration series of each variable, in its own optional file.
void scan_concentration_files() {
  for (i32 n = 1; n <= NWQCONST; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "cwqsr%02d.inp", n);
    const std::optional<std::string> path = find_input(name);
    if (!path) continue;
    InputFile f;
    if (!f.open(*path, upper(name))) continue;
    if (!scan::skip_lines_quiet(f, 15)) continue;
    for (int ns = 1; ns <= 1000; ++ns) {
      i32 itype = 0, npts = 0;
      f32 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
      if (!scan::read_retried_quiet(f, itype, npts, r1, r2, r3, r4)) break;
      NWQCSRPTS = std::max(NWQCSRPTS, npts);
      // The series the control file counts are walked as the reader reads them, their layer
      // option held to its values; past them the walk passes over a line a point.
      if (ns > NWQCSER(n)) {
        if (!scan::skip_lines_quiet(f, std::max(npts, 0))) break;
        continue;
      }
      scan::layer_option(f, scan::concentration_header(15, true, ns), itype);
      const auto record = [&](std::int64_t values) {
        ListRead r = f.read();
        f32 v = 0;
        for (std::int64_t k = 0; k < values; ++k) r >> v;
        return r.status() == ReadStatus::OK;
      };
      bool whole = itype != 1 || record(KC);
      for (i32 p = 1; whole && p <= npts; ++p)
        whole = record(itype == 1 ? 2 : 1 + std::int64_t{KC});
      if (!whole) break;
    }
  }
  NCONSERPTS = std::max(NCONSERPTS, NWQCSRPTS);
}

void scan_diagenesis_file() {
  if (IWQBEN != 1) return;
  scan::announce("WQ3DSD.INP");
  InputFile f;
  f.open_input("WQ3DSD.INP");
  const scan::Messages m = wq_messages("WQ3DSD.INP");
  Card c03(f, "03", CardMode::Scan);
  f32 r1 = 0, r2 = 0, r3 = 0;
  scan::card_row(c03, ISMTS, r1, r2, r3, ISSDBIN);
  WQC2V11DIM = std::max(WQC2V11, ISMTS);
}

}  // namespace

void SCANWQ() {
  scan_control_file();
  scan_point_source_loads();
  scan_concentration_files();
  scan_diagenesis_file();
}

}  // namespace kova
