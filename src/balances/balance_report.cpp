// The report writer of the balance and budget files and the records of the three sets of the
// three-time-level balance.
#include "balances/balance_parts.hpp"
#include "common/common.hpp"

namespace kova {
namespace {

// The level terms of each set, in the order of Contents.
f32* const kMainCorr[7] = {&VOLCORR, &SALCORR, &DYECORR, &UUECORR, &VVECORR, &PPECORR, &BBECORR};
f32* const kEvenCorr[7] = {&VOLCORRE, &SALCORRE, &DYECORRE, &UUECORRE,
                           &VVECORRE, &PPECORRE, &BBECORRE};
f32* const kOddCorr[7] = {&VOLCORRO, &SALCORRO, &DYECORRO, &UUECORRO,
                          &VVECORRO, &PPECORRO, &BBECORRO};

}  // namespace

BalanceSet main_balance_set() {
  return {&VOLBEG, &SALBEG, &DYEBEG, &UMOBEG,    &VMOBEG,    &AMOBEG,   &UUEBEG,   &VVEBEG,
          &PPEBEG, &BBEBEG, &VOLOUT, &BALACC2,   &BALACC1,   &UMOOUT,   &VMOOUT,   &UUEOUT,
          &VVEOUT, &PPEOUT, &BBEOUT, &BAL5COUNT, &BAL5FIRST, &BAL5OPEN, "BAL.OUT", "",
          DT,      NAVGINT, false,   kWideBal,   kMainCorr};
}

BalanceSet even_balance_set() {
  return {&VOLBEGE,  &SALBEGE,     &DYEBEGE,      &UMOBEGE,    &VMOBEGE,   &AMOBEGE,
          &UUEBEGE,  &VVEBEGE,     &PPEBEGE,      &BBEBEGE,    &VOLOUTE,   &BALACC2E,
          &BALACC1E, &UMOOUTE,     &VMOOUTE,      &UUEOUTE,    &VVEOUTE,   &PPEOUTE,
          &BBEOUTE,  &CBALEVCOUNT, &CBALEV5FIRST, &CBALEVOPEN, "BALE.OUT", "E",
          DTTWICE,   NAVGINT / 2,  true,          kWideBale,   kEvenCorr};
}

BalanceSet odd_balance_set() {
  return {&VOLBEGO,  &SALBEGO,     &DYEBEGO,      &UMOBEGO,    &VMOBEGO,   &AMOBEGO,
          &UUEBEGO,  &VVEBEGO,     &PPEBEGO,      &BBEBEGO,    &VOLOUTO,   &BALACC2O,
          &BALACC1O, &UMOOUTO,     &VMOOUTO,      &UUEOUTO,    &VVEOUTO,   &PPEOUTO,
          &BBEOUTO,  &CBALODCOUNT, &CBALOD5FIRST, &CBALODOPEN, "BALO.OUT", "O",
          DTTWICE,   NAVGINT / 2,  true,          kWideBalo,   kOddCorr};
}

BalanceReport::BalanceReport(std::string_view name, i32& first, int wide_bit)
    : name_(name), wide_bit_(wide_bit) {
  out_.open_or_stop(out_path(name), first == 1 ? FileMode::Create : FileMode::Append);
  first = 0;
}

void BalanceReport::value(Fmt& f, f32 v, std::string_view name, std::string_view field) {
  f << v;
  if ((BALWIDEWARN & wide_bit_) != 0) return;
  // The fields are F fields: an E in the text is the exponent form of a value too wide.
  const std::string text = fmt(field, v);
  const bool starred = text.find('*') != std::string::npos;
  if (!starred && text.find('E') == std::string::npos) return;
  BALWIDEWARN |= wide_bit_;
  log_warning(" WARNING: " + name_ + ": " + std::string(name) + " = " +
                  fmt("(1PE13.5)", v).substr(1, 12) +
                  (starred ? " IS NOT FINITE AND PRINTS AS ASTERISKS"
                           : " IS TOO WIDE FOR ITS FIELD AND IS WRITTEN IN EXPONENT FORM"),
              true);
}

}  // namespace kova
