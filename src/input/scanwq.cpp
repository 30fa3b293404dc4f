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

void scan_control_file() {
  using scan::at_least_1;
  scan::announce("WQ3DWC.INP");
  InputFile f;
  f.open_input("WQ3DWC.INP");
  const scan::Messages m = wq_messages("WQ3DWC.INP");

  scan::card(f, "02", IWQKINOPT, NWQCONST, NWQZ, NWQPS, NWQTEMP, NWQTS, WQC2V7, WQC2V8, NWQBEN,
             WQC2V10, WQC2V11, DTWQ);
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

  Card c03(f, "03", CardMode::Scan);
  i32 iwqdt = 0, iwqka1 = 0;
  scan::card_row(c03, iwqdt, WQC3V2, IWQBEN, IWQSIL, IWQFCBSW, IWQSRP, IWQSALTOX, iwqka1,
                 IWQVELLIM);

  scan::card(f, "04", IWQZ, IWQNC, IWQORST, WQC4V4, WQC4V5, WQC4V6, WQC4V7, MACALGIDX);
  if (MACALGIDX > 0) ++NWQCONSTDIM;

  Card c05(f, "05", CardMode::Scan);
  f32 diurdohrs = 0;
  i32 kinfile = 0;
  scan::card_row(c05, IWQICI, IWQAGR, IWQSTL, IWQSOLAR, IWQPSOPT, IWQNPL, DOCOMPSW, diurdohrs,
                 kinfile);

  Card c06(f, "06", CardMode::Scan);
  f32 tsbeg = 0, tsend = 0;
  scan::card_row(c06, IWQTS, tsbeg, tsend, WQTSINTV, ISWQAVG, ISWQMIN, ISWQMAX, ISCOMP);
  if (IWQTS > NWQTSM) fatal_stop(" IWQTS.GT.NWQTSM");

  {
    Card c29(f, "29", CardMode::Scan);
    scan::skip_lines(f, 9, m);
    CardRow r = c29.row();
    for (i32 n = 1; n <= NWQCONST; ++n) r >> NWQCSER(n);
    r.check();
  }
  for (i32 n = 1; n <= NWQCONST; ++n) NWQCSERDIM = std::max(NWQCSERDIM, NWQCSER(n));
  NCONSERDIM = std::max(NCONSERDIM, NWQCSERDIM);

  scan::card(f, "48", IWQPS, WQC48V2);
  if (IWQPS > NWQPSM) fatal_stop(" IWQPS.GT.NWQPSM");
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
      if (!scan::skip_lines_quiet(f, std::max(npts, 0))) break;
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
