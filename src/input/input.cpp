// The control-file reader: INPUT reads KOVA.INP card by card into the model state, in the
// fixed card order, appends a copy of the whole file to KOVA.OUT, then reads the side files
// the cards switch on, in their fixed order. Also the two parsers of side-file header lines,
// PARSE_REAL and PARSE_LOGICAL. Runs once at start-up, after the state is sized, allocated
// and zeroed, on the main thread.
#include "input/input.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "input/card.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A real read by the rules of the formatted field E12.1: blanks are ignored, a comma
// ends the field, an all-blank field is 0, and without a decimal point the last digit
// is a decimal ("25" is 2.5). The exponent is E, D or Q with an optional sign, or a
// sign alone. False when the text is no number (or too large for a REAL*4).
bool read_e12_1(std::string_view field, f32& value) {
  field = field.substr(0, 12);
  if (const std::size_t comma = field.find(','); comma != std::string_view::npos)
    field = field.substr(0, comma);
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  if (s.empty()) {
    value = 0.0f;
    return true;
  }
  std::size_t k = 0;
  std::string sign;
  if (s[k] == '+' || s[k] == '-') sign = s[k++] == '-' ? "-" : "";
  std::string whole, frac;
  bool point = false;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') whole += s[k++];
  if (k < s.size() && s[k] == '.') {
    point = true;
    ++k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') frac += s[k++];
  }
  if (whole.empty() && frac.empty()) return false;
  long exponent = 0;
  if (k < s.size()) {
    const char e = s[k];
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd' || e == 'Q' || e == 'q')
      ++k;
    else if (e != '+' && e != '-')
      return false;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    if (k == s.size()) return false;
    for (; k < s.size(); ++k) {
      if (s[k] < '0' || s[k] > '9') return false;
      if (exponent < 100000) exponent = exponent * 10 + (s[k] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // One implied decimal digit when the field has no point.
  if (!point) exponent -= 1;
  const std::string text =
      sign + (whole.empty() ? "0" : whole) + "." + frac + "e" + std::to_string(exponent);
  errno = 0;
  char* end = nullptr;
  const f32 v = std::strtof(text.c_str(), &end);
  if (errno == ERANGE && (v > 1.0f || v < -1.0f)) return false;
  value = v;
  return true;
}

void parse_real_message() { console_text((ListOut() << " error parsing real").str()); }

}  // namespace

void copy_control_file(InputFile& in) {
  in.rewind();
  std::string line;
  while (in.next_line(line)) kova_out().write(Fmt("(1X,A80)") << Text<80>(line));
}

namespace {

// The three-time-level loop without its two-level correction passes (card C7 value 6 below 1)
// is a bare leapfrog: nothing damps its computational mode. A depth-averaged run may keep
// that choice, with a warning. With layers and a density that varies, the two time levels
// drift apart through the buoyancy and the field breaks into cell-to-cell noise (a lock
// exchange ends with salinity 9.2, 10.0, 8.4, 8.8 in neighbouring cells and its bed front at a
// fifth of its speed); the sediment step, which runs once per correction period, would never
// run at all. Those runs stop once every card is read, so that the cards' own checks come first.
void check_leapfrog_correction(const InputFile& in) {
  if (TIMELOOPOPT != 0 || NBALSTEPS >= 1) return;
  const auto stop = [&](const std::string& what) {
    fatal_stop(what + "\n ON CARD C7 OF " + in.name(), true);
  };
  const std::string head = "NBALSTEPS = " + std::to_string(NBALSTEPS) +
                           " (CARD C7 VALUE 6): THE THREE-TIME-LEVEL LOOP GETS NO CORRECTION PASS";
  if (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1)
    stop(head +
         ", AND THE SEDIMENT STEP, WHICH RUNS ONCE PER CORRECTION PERIOD, WOULD "
         "NEVER RUN: GIVE NBALSTEPS 1 OR MORE");
  const bool density = ISTRAN(GRP_SAL) > 0 || ISTRAN(GRP_TEM) > 0;
  if (KC > 1 && density && BUOYSCALE != 0.0f)
    stop(head +
         ": WITH LAYERS AND BUOYANCY ITS TWO TIME LEVELS DRIFT APART INTO "
         "CELL-TO-CELL NOISE: GIVE NBALSTEPS 1 OR MORE (8 IS USUAL)");
  log_warning(" WARNING: " + head + ": NOTHING DAMPS THE SPLITTING OF ITS TWO TIME LEVELS", true);
}

}  // namespace

void INPUT(Text<80>& title) {
  // Work tables of the side files and of the boundary cards, for this call only. The
  // third-point table is cleared too: no card fills it, and with zeros the quadratic
  // boundary form is the linear one.
  CSERMULT.allocate(NSTDIM);
  CSERADD.allocate(NSTDIM);
  QSERWORK.allocate(NFLOWPTS, KCDIM);
  OBCHTMID.allocate(NOBCFORCDIM, NTIDECONDIM);

  PI = 3.1415927f;
  GRAV = 9.81f;
  console("READING THE MAIN KOVA CONTROL FILE: KOVA.INP");
  TWOPI = PI + PI;

  InputFile in;
  in.open_input("KOVA.INP");
  read_cards_c01_c08(in, title);
  read_cards_c09_c13(in);
  read_cards_c14_c16(in);
  read_cards_c17_c21(in);
  read_cards_c22_c23(in);
  read_cards_c24_c26(in);
  read_cards_c27_c29(in);
  read_cards_c30_c35(in);
  read_cards_c36_c38(in);
  read_cards_c39_c42a(in);
  read_cards_c43_c45d(in);
  read_cards_c46_c66(in);
  read_cards_c66a_c70(in);
  read_cards_c71_c81(in);
  read_cards_c82_c90(in);
  check_leapfrog_correction(in);
  copy_control_file(in);
  in.close();

  // The side files, in this order: a card value or a file read earlier decides what is read
  // later. Grid and geometry first, since every later file addresses its cells through the
  // cell map built there.
  read_side_grid();
  read_side_fields();
  read_side_forcing();

  CSERMULT.release();
  CSERADD.release();
  QSERWORK.release();
  OBCHTMID.release();
}

f32 PARSE_REAL(std::string_view line) {
  std::size_t n = line.find_last_not_of(' ');
  if (n == std::string_view::npos) {
    parse_real_message();
    return 0.0f;
  }
  line = line.substr(0, n + 1);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    parse_real_message();
    return 0.0f;
  }
  const std::size_t first = line.find_first_not_of(' ', colon + 1);
  if (first == std::string_view::npos) return 0.0f;
  // The value text cut or padded to 15 columns; the token ends at a comma (taken with
  // it), at a blank after its first column, or at the last non-blank character.
  std::string text(line.substr(first, 15));
  text.resize(15, ' ');
  std::size_t end = text.find_last_not_of(' ');
  for (std::size_t k = 0; k <= end; ++k) {
    if (text[k] == ',' || (k > 0 && text[k] == ' ')) {
      end = k;
      break;
    }
  }
  f32 v = 0.0f;
  if (!read_e12_1(std::string_view(text).substr(0, end + 1), v)) {
    parse_real_message();
    return 0.0f;
  }
  return v;
}

bool PARSE_LOGICAL(std::string_view line) {
  const std::size_t n = line.find_last_not_of(' ');
  if (n == std::string_view::npos) return false;
  line = line.substr(0, n + 1);
  std::size_t colon = line.find(':');
  while (colon != std::string_view::npos) {
    const std::size_t next = line.find_first_not_of(' ', colon + 1);
    if (next == std::string_view::npos) return false;
    if (line[next] == 'T' || line[next] == 'Y') return true;
    colon = line.find(':', colon + 1);
  }
  return false;
}

}  // namespace kova
