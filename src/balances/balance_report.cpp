// The report writer of the balance and budget files and the records of the three sets of the
// three-time-level balance.
#include "balances/balance_parts.hpp"
#include "common/common.hpp"

namespace kova {

// Binds each of the three balance sets to its global sums, counters, output name and time step,
// and formats report numbers with a check for values that do not fit. The stage code asks for a
// record each time it needs one: the record comes back by value, but its entries refer to the
// globals, so what is added through a temporary record stays. The main set is booked on steps of
// both parities, the even and odd sets on their own. A report opens its file through BalanceReport
// and writes numbers through value().
BalanceSet main_balance_set() {
  // The initialisers are matched by position, so their order must follow the members of
  // BalanceSet: two swapped entries of the same type would still compile and book into the wrong
  // sum.
  return {exact(VOLBEG, VOLBEGREM),
          exact(SALBEG, SALBEGREM),
          exact(DYEBEG, DYEBEGREM),
          exact(UMOBEG, UMOBEGREM),
          exact(VMOBEG, VMOBEGREM),
          &AMOBEG,
          exact(UUEBEG, UUEBEGREM),
          exact(VVEBEG, VVEBEGREM),
          exact(PPEBEG, PPEBEGREM),
          exact(BBEBEG, BBEBEGREM),
          exact(VOLOUT, VOLOUTREM),
          exact(BALACC2, BALACC2REM),
          exact(BALACC1, BALACC1REM),
          &UMOOUT,
          &VMOOUT,
          exact(UUEOUT, UUEOUTREM),
          exact(VVEOUT, VVEOUTREM),
          exact(PPEOUT, PPEOUTREM),
          exact(BBEOUT, BBEOUTREM),
          &BAL5COUNT,
          &BAL5FIRST,
          &BAL5OPEN,
          "BAL.OUT",
          "",
          DT,
          NAVGINT,
          false,
          kWideBal,
          {exact(VOLCORR, VOLCORRREM), exact(SALCORR, SALCORRREM), exact(DYECORR, DYECORRREM),
           exact(UUECORR, UUECORRREM), exact(VVECORR, VVECORRREM), exact(PPECORR, PPECORRREM),
           exact(BBECORR, BBECORRREM)}};
}

// Steps of one parity lie two steps apart, hence DTTWICE and half the interval count. The halving
// is an integer division: NAVGINT = 5 gives 2, and NAVGINT = 1 gives 0, for which the input check
// warns that this set never reports.
BalanceSet even_balance_set() {
  return {exact(VOLBEGE, VOLBEGEREM),
          exact(SALBEGE, SALBEGEREM),
          exact(DYEBEGE, DYEBEGEREM),
          exact(UMOBEGE, UMOBEGEREM),
          exact(VMOBEGE, VMOBEGEREM),
          &AMOBEGE,
          exact(UUEBEGE, UUEBEGEREM),
          exact(VVEBEGE, VVEBEGEREM),
          exact(PPEBEGE, PPEBEGEREM),
          exact(BBEBEGE, BBEBEGEREM),
          exact(VOLOUTE, VOLOUTEREM),
          exact(BALACC2E, BALACC2EREM),
          exact(BALACC1E, BALACC1EREM),
          &UMOOUTE,
          &VMOOUTE,
          exact(UUEOUTE, UUEOUTEREM),
          exact(VVEOUTE, VVEOUTEREM),
          exact(PPEOUTE, PPEOUTEREM),
          exact(BBEOUTE, BBEOUTEREM),
          &CBALEVCOUNT,
          &CBALEV5FIRST,
          &CBALEVOPEN,
          "BALE.OUT",
          "E",
          DTTWICE,
          NAVGINT / 2,
          true,
          kWideBale,
          {exact(VOLCORRE, VOLCORREREM), exact(SALCORRE, SALCORREREM), exact(DYECORRE, DYECORREREM),
           exact(UUECORRE, UUECORREREM), exact(VVECORRE, VVECORREREM), exact(PPECORRE, PPECORREREM),
           exact(BBECORRE, BBECORREREM)}};
}

// A cold start's first two-level pass over DT is booked here with weight 0.5, which fits a set
// whose time step is DTTWICE.
BalanceSet odd_balance_set() {
  return {exact(VOLBEGO, VOLBEGOREM),
          exact(SALBEGO, SALBEGOREM),
          exact(DYEBEGO, DYEBEGOREM),
          exact(UMOBEGO, UMOBEGOREM),
          exact(VMOBEGO, VMOBEGOREM),
          &AMOBEGO,
          exact(UUEBEGO, UUEBEGOREM),
          exact(VVEBEGO, VVEBEGOREM),
          exact(PPEBEGO, PPEBEGOREM),
          exact(BBEBEGO, BBEBEGOREM),
          exact(VOLOUTO, VOLOUTOREM),
          exact(BALACC2O, BALACC2OREM),
          exact(BALACC1O, BALACC1OREM),
          &UMOOUTO,
          &VMOOUTO,
          exact(UUEOUTO, UUEOUTOREM),
          exact(VVEOUTO, VVEOUTOREM),
          exact(PPEOUTO, PPEOUTOREM),
          exact(BBEOUTO, BBEOUTOREM),
          &CBALODCOUNT,
          &CBALOD5FIRST,
          &CBALODOPEN,
          "BALO.OUT",
          "O",
          DTTWICE,
          NAVGINT / 2,
          true,
          kWideBalo,
          {exact(VOLCORRO, VOLCORROREM), exact(SALCORRO, SALCORROREM), exact(DYECORRO, DYECORROREM),
           exact(UUECORRO, UUECORROREM), exact(VVECORRO, VVECORROREM), exact(PPECORRO, PPECORROREM),
           exact(BBECORRO, BBECORROREM)}};
}

// The caller's flag is taken by reference, so clearing it here makes later reports append to the
// file the first one created.
BalanceReport::BalanceReport(std::string_view name, i32& first, int wide_bit)
    : name_(name), wide_bit_(wide_bit) {
  out_.open_or_stop(out_path(name), first == 1 ? FileMode::Create : FileMode::Append);
  first = 0;
}

void BalanceReport::value(Fmt& f, f32 v, std::string_view name, std::string_view field) {
  f << v;
  // One bit per file limits the message to once; the number itself is already written by then.
  if ((BALWIDEWARN & wide_bit_) != 0) return;
  // The fields are F fields: an E in the text is the exponent form of a value too wide.
  const std::string text = fmt(field, v);
  // Asterisks are looked for first because they select the message for a value that is not finite.
  const bool starred = text.find('*') != std::string::npos;
  if (!starred && text.find('E') == std::string::npos) return;
  BALWIDEWARN |= wide_bit_;
  // The 13-character field loses its first blank but keeps the sign's place: 1234567 gives "
  // 1.23457E+06".
  log_warning(" WARNING: " + name_ + ": " + std::string(name) + " = " +
                  fmt("(1PE13.5)", v).substr(1, 12) +
                  (starred ? " IS NOT FINITE AND PRINTS AS ASTERISKS"
                           : " IS TOO WIDE FOR ITS FIELD AND IS WRITTEN IN EXPONENT FORM"),
              true);
}

}  // namespace kova
