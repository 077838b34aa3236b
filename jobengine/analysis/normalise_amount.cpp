#include "jobengine/analysis/normalise_amount.h"

#include <cstdio>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// Tested in this order, each against what the earlier ones left.
constexpr std::string_view kCurrencyMarks[] = {"AUD$", "AU$", "EUR", "USD", "CAD", "CA$",
                                               "US$",  "AUD", "\u20AC", "$", "\u00A3", "\u00A5"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Decimal {
  bool Negative = false;
  std::string Whole;     // digits, may be empty
  std::string Fraction;  // digits, may be empty
};

std::optional<Decimal> ReadDecimal(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.Negative = text[i++] == '-';
  while (i < text.size() && IsDigit(text[i])) d.Whole.push_back(text[i++]);
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) d.Fraction.push_back(text[i++]);
  }
  if (i != text.size() || (d.Whole.empty() && d.Fraction.empty())) return std::nullopt;
  return d;
}

// Rounded half away from zero on the decimal digits themselves, so that no
// binary fraction shifts a cent.
std::string Rounded(Decimal d, std::size_t places) {
  std::string fraction = d.Fraction;
  fraction.resize(places + 1, '0');
  const bool up = fraction[places] >= '5';
  fraction.resize(places);
  std::string digits = (d.Whole.empty() ? std::string("0") : d.Whole) + fraction;
  if (up) {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) digits.insert(digits.begin(), '1');
    else ++digits[k - 1];
  }
  std::string whole = digits.substr(0, digits.size() - places);
  fraction = digits.substr(digits.size() - places);
  const std::size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "0" : whole.substr(first);
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string out = (d.Negative && !zero ? "-" : "") + whole;
  if (places > 0) out += "." + fraction;
  return out;
}

}  // namespace

std::optional<std::string> AmountDecimalText(std::string_view textIn) {
  std::string text = Trim(textIn);
  for (std::string_view mark : kCurrencyMarks)
    if (StartsWithIgnoreCase(text, mark)) text.erase(0, mark.size());
  text = Trim(text);
  const std::size_t comma = text.find(','), point = text.find('.');
  const bool commaDecimal =
      comma != std::string::npos && (point == std::string::npos || comma > point);
  if (commaDecimal) {
    ReplaceAllExact(text, ".", "");
    ReplaceAllExact(text, ",", ".");
  } else {
    ReplaceAllExact(text, ",", "");
  }
  auto d = ReadDecimal(text);
  if (!d) return std::nullopt;
  return (d->Negative ? "-" : "") + (d->Whole.empty() ? std::string("0") : d->Whole) +
         (d->Fraction.empty() ? std::string() : "." + d->Fraction);
}

std::string NormaliseAmount(std::string_view amount, double defaultNumber) {
  const bool precise = defaultNumber == kPreciseAmount;
  const auto text = AmountDecimalText(amount);
  if (!text) {
    if (precise) return Trim(amount);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", defaultNumber);
    return buffer;
  }
  const Decimal d = *ReadDecimal(*text);
  if (!precise) return Rounded(d, 2);
  std::string out = Rounded(d, 8);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace zorv
