// Surface forcing at start-up: the per-cell atmospheric fields get their start values, then
// the atmospheric series (ASER.INP: pressure [mb], air temperature [deg C], humidity, rain,
// evaporation, solar radiation, cloud cover, with the site position and heat-budget constants
// in its header), their cell weights (ATMMAP.INP), the start bed temperature, the wind series
// (WSER.INP: speed and direction, anemometer height) and their cell weights (WNDMAP.INP).
#include <algorithm>
#include <cmath>
#include <string>

#include "input/input.hpp"
#include "input/side_fields.hpp"
#include "input/side_forcing.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

using forcing::listed;
using forcing::nth;

void start_values() {
  for (i32 l = 2; l <= LA; ++l) {
    WINDAUX(l) = 0.0f;
    WINDSHELT(l) = 0.0f;
    WINDDIR(l) = 0.0f;
    ATMCELLB(l) = 0.0f;
    CELLSW5(l) = 0;
    HEATAUX(l) = 0.0f;
    EVAPCELL(l) = 0.0f;
    ATMCELLA(l) = 0.0f;
    HEATCELL2(l) = 0.0f;
    SOLARCELL(l) = 1.0f;
    RAINCELL(l) = 1000.0f;
  }
}

void read_aser() {
  SideFile f("ASER.INP");
  HEATPAR4 = 0.0f;
  HEATPAR5 = 0.0f;
  COMPUTESOLRAD = false;
  f.skip(29);
  COMPUTESOLRAD = PARSE_LOGICAL(f.line80());
  HEATPAR4 = forcing::header_real(f, f.line80());
  HEATPAR5 = forcing::header_real(f, f.line80());
  ASEROPT4 = PARSE_LOGICAL(f.line80());
  console(Fmt("(A,I5)") << "  NUMBER OF ATMOSPHERIC SERIES=" << NATMSER);
  console(Fmt("(A,L3)") << "  COMPUTESOLRAD=" << COMPUTESOLRAD);
  console(Fmt("(A,E10.2)") << "  MX_LONG=" << HEATPAR5);
  console(Fmt("(A,E10.2)") << "  MX_LAT=" << HEATPAR4);
  f.skip(3);
  for (i32 n = 1; n <= NATMSER; ++n) {
    f32 solar_factor = 0, cloud_factor = 0;
    f.read_expecting(nth("FIRST HEADER RECORD OF SERIES", n, NATMSER) +
                         ": AN INTEGER, 2 REALS, AN INTEGER, 4 REALS",
                     ASERNPTS(n), ASERPAR(n), ASERTADD(n), ATMSERCELL(n), ASERRAINF, PUVPAR1,
                     solar_factor, cloud_factor);
    f.read_expecting(nth("SECOND HEADER RECORD OF SERIES", n, NATMSER) + ": AN INTEGER, 9 REALS",
                     ASERHDRI, WINDPAR2, WINDPAR1, LIGHTPAR1, LIGHTPAR2, HEATPAR2, HEATPAR1,
                     HEATPAR80, HEATPAR6, HEATPAR7);
    f.check_count("POINTS OF SERIES " + std::to_string(n), ASERNPTS(n), "NATMPTS", NATMPTS);
    for (i32 m = 1; m <= ASERNPTS(n); ++m)
      f.read_expecting(
          nth("POINT", m, ASERNPTS(n)) + " OF SERIES " + std::to_string(n) + ": 8 REALS",
          ASERTAB3(m, n), ASERTABB(m, n), ASERTAB2(m, n), ASERTAB1(m, n), ASERTABA(m, n),
          ASERTABC(m, n), ASERTAB4(m, n), ATMSERTAB(m, n));
    // Pressure, temperature and humidity are kept as read.
    for (i32 m = 1; m <= ASERNPTS(n); ++m) {
      ATMSERTAB(m, n) *= cloud_factor;
      ASERTAB4(m, n) *= solar_factor;
      ASERTABC(m, n) *= PUVPAR1;
      ASERTABA(m, n) *= ASERRAINF;
      ASERTAB3(m, n) += ASERTADD(n);
    }
  }
  f.note_more(series_end_text(NATMSER));
}

// Weights of nseries series per cell, one record per cell in cell order after three
// integers that are not kept.
void read_weights(std::string_view name, FArray<f32, 2>& w, i32 nseries) {
  console(std::string("  READING ") + std::string(name));
  SideFile f(name, SideFile::Need::Required, SideFile::Progress::None);
  f.skip(4);
  f.cell_records(1, std::to_string(nseries) + " REALS", [&](i32 l, ListRead& r) {
    for (i32 n = 1; n <= nseries; ++n) r >> w(l, n);
  });
}

void read_wser() {
  SideFile f("WSER.INP");
  f.skip(12);
  HEATPARCC = forcing::header_real(f, f.line80());
  if (HEATPARCC <= 0.1f) HEATPARCC = 10.0f;
  HDMTPAR348 = forcing::header_real(f, f.line80());
  HDMTPAR350 = forcing::header_real(f, f.line80());
  if (HDMTPAR348 >= HDMTPAR350) {
    HDMTPAR348 = 0.0;
    HDMTPAR350 = 0.0;
  }
  console(Fmt("(A,I5)") << "  NUMBER OF WIND SERIES=" << NWINDSER);
  console(Fmt("(A,E6.1)") << "  ANEMOMETER HEIGHT (m)=" << HEATPARCC);
  if (HDMTPAR350 > HDMTPAR348)
    console(Fmt("(A,E10.1,A,E10.1)")
            << " SURFACE WIND STRESSES TURNED OFF FROM " << HDMTPAR348 << " TO " << HDMTPAR350);
  f.skip(2);
  for (i32 n = 1; n <= NWINDSER; ++n) {
    f32 speed_factor = 0;
    f.read_expecting(nth("HEADER OF SERIES", n, NWINDSER) + ": AN INTEGER, 3 REALS, AN INTEGER",
                     WSERNPTS(n), WSERPAR(n), WSERTADD(n), speed_factor, WSERDIROPT(n));
    f.check_count("POINTS OF SERIES " + std::to_string(n), WSERNPTS(n), "NWINDPTS", NWINDPTS);
    for (i32 m = 1; m <= WSERNPTS(n); ++m)
      f.read_expecting(nth("POINT", m, WSERNPTS(n)) + " OF SERIES " + std::to_string(n) +
                           ": TIME, SPEED, DIRECTION",
                       WSERTAB3(m, n), WSERTAB1(m, n), WSERTAB2(m, n));
    const i32 opt = WSERDIROPT(n);
    for (i32 m = 1; m <= WSERNPTS(n); ++m) {
      WSERTAB3(m, n) += WSERTADD(n);
      if (opt > 2) continue;
      WSERTAB1(m, n) *= speed_factor;
      if (opt == 1) {
        // The file gives where the wind comes from; stored is where it blows to.
        f32& d = WSERTAB2(m, n);
        d = d <= 180.0f ? d + 180.0f : d - 180.0f;
        if (d == 360.0f) d = 0.0f;
      } else if (opt == 2) {
        WSERTAB2(m, n) *= speed_factor;
      }
    }
  }
  f.note_more(series_end_text(NWINDSER));
}

}  // namespace

f32 forcing::header_real(SideFile& f, const std::string& line) {
  // The value text as PARSE_REAL takes it: after the first colon, up to a comma or blank.
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return PARSE_REAL(line);
  const std::size_t first = line.find_first_not_of(' ', colon + 1);
  if (first == std::string::npos) return PARSE_REAL(line);
  std::string token = line.substr(first, 15);
  token = token.substr(0, token.find_first_of(", "));
  // A value that no water body has (not a number, or infinite) stops the run; other text
  // that does not read is taken as 0 with the parser's message.
  std::string word = upper(token);
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.erase(0, 1);
  if (word.rfind("NAN", 0) == 0 || word.rfind("INF", 0) == 0)
    fatal_stop(f.name() + ": LINE " + std::to_string(f.in().line_number()) + ": THE VALUE '" +
               token + "' IS NOT A FINITE NUMBER\n" + f.in().detail());
  const f32 v = PARSE_REAL(line);
  const bool digits =
      std::any_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits && token.find('.') == std::string::npos)
    log_warning(f.name() + ": LINE " + std::to_string(f.in().line_number()) + ": THE VALUE '" +
                    token + "' HAS NO DECIMAL POINT AND READS WITH ONE IMPLIED DECIMAL;" +
                    " VALUE TAKEN =" + listed(v),
                true);
  return v;
}

void read_side_atmosphere() {
  start_values();
  if (ISTRAN(GRP_TEM) == 0) NATMSER = 0;
  if (NATMSER > 0) {
    read_aser();
    if (IGRPOPT(GRP_TEM) == 4 || IGRPOPT(GRP_TEM) == 14) {
      HEATPAR3 = HEATPAR6;
      HEATPAR7 = HEATPAR7 * 2.393E-7f;
      HEATPAR6 = 0.0f;
    }
  }
  if (NATMSER < 2) {
    for (i32 l = 2; l <= LA; ++l) ATMMAPW(l, 1) = 1.0f;
  } else {
    read_weights("ATMMAP.INP", ATMMAPW, NATMSER);
  }

  const f32 tbed = std::fabs(HEATPAR80);
  BEDTEMP(1) = tbed;
  BEDTEMP(LC) = tbed;
  BEDTEMPI(1) = tbed;
  BEDTEMPI(LC) = tbed;
  // A restart brings the bed temperature of the water cells with it.
  if (RESTARTINMODE == 0)
    for (i32 l = 2; l <= LA; ++l) {
      BEDTEMP(l) = tbed;
      BEDTEMPI(l) = tbed;
    }
  for (i32 l = 2; l <= LA; ++l) {
    WINDSPD(l) = 0.0f;
    WINDSTRX(l) = 0.0f;
    WINDSTRY(l) = 0.0f;
  }

  if (NWINDSER > 0) read_wser();
  if (NWINDSER < 2) {
    for (i32 l = 2; l <= LA; ++l) WINDSERWT(l, 1) = 1.0f;
  } else {
    read_weights("WNDMAP.INP", WINDSERWT, NWINDSER);
  }
}

}  // namespace kova
