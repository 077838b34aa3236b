// The order of the fields comes from DefaultDateSequence.
#include "jobengine/analysis/normalise_date.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

using MonthTable = std::array<std::string_view, 12>;

// Looked up in this order; the first table that knows the name wins.
constexpr MonthTable kEnglish = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr MonthTable kDutch = {"jan", "feb", "maa", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
constexpr MonthTable kGerman = {"jan", "feb", "m\u00E4r", "apr", "mei", "jun",
                                "jul", "aug", "sep",      "okt", "nov", "dez"};
constexpr MonthTable kSpanish = {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "set", "oct", "nov", "dic"};
constexpr MonthTable kFrench = {"jan", "f\u00E9v", "mar", "avr", "mai", "jun",
                                "jul", "ao\u00FB", "sep", "oct", "nov", "d\u00E9c"};

int MonthByName(const std::string& field) {
  std::string name = ToLower(Trim(field));
  if (StartsWith(name, "juin")) name = "jun";
  else if (StartsWith(name, "juil")) name = "jul";
  const std::string three = FirstChars(name, 3);
  for (const MonthTable* table : {&kEnglish, &kDutch, &kGerman, &kSpanish, &kFrench})
    for (std::size_t k = 0; k < table->size(); ++k)
      if ((*table)[k] == three) return static_cast<int>(k) + 1;
  return 0;
}

void CollapseBlanks(std::string& text) {
  while (text.find("  ") != std::string::npos) ReplaceAllExact(text, "  ", " ");
}

bool IsLeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int month, long long year) {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    default: return 31;
  }
}

// The three fields in day, month, year order, from fields found in `order`.
struct Fields {
  std::string Day, Month, Year;
};

std::optional<Fields> CutFields(const std::string& text, const std::string& order, char separator) {
  std::array<std::string, 3> parts;
  if (separator != 0) {
    std::string rest = text;
    const std::string sep(1, separator);
    parts[0] = SplitFirst(rest, sep);
    parts[1] = SplitFirst(rest, sep);
    parts[2] = rest;
  } else {
    std::array<std::size_t, 3> widths = {2, 2, 2};
    if (text.size() == 8) {
      widths = {2, 2, 2};
      widths[order.find('Y')] = 4;
    } else if (text.size() != 6) {
      return std::nullopt;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      parts[i] = text.substr(at, widths[i]);
      at += widths[i];
    }
  }
  Fields f;
  for (std::size_t i = 0; i < 3; ++i) {
    if (order[i] == 'D') f.Day = parts[i];
    else if (order[i] == 'M') f.Month = parts[i];
    else f.Year = parts[i];
  }
  return f;
}

// "DMY" from the first D, M and Y of the order text; empty without all three.
std::string Order(std::string_view orderText) {
  const std::string upper = ToUpper(Trim(orderText));
  std::array<std::pair<std::size_t, char>, 3> at = {
      {{upper.find('D'), 'D'}, {upper.find('M'), 'M'}, {upper.find('Y'), 'Y'}}};
  for (const auto& [pos, letter] : at)
    if (pos == std::string::npos) return {};
  std::sort(at.begin(), at.end());
  return {at[0].second, at[1].second, at[2].second};
}

std::string TwoDigits(int n) { return PadLeft(std::to_string(n), 2, '0'); }

}  // namespace

bool IsValidDate(long long day, long long month, long long year) {
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= DaysInMonth(static_cast<int>(month), year);
}

std::string NormaliseDate(std::string_view date, std::string_view dateOrder) {
  const std::string order = Order(dateOrder);
  if (order.empty()) return std::string(date);
  const std::string unchanged = Trim(date);
  std::string text = unchanged;
  CollapseBlanks(text);
  char separator = 0;
  for (char c : text)
    if (c == ' ' || c == '-' || c == '.' || c == '/') {
      separator = c;
      break;
    }
  if (separator != 0) {
    ReplaceAllExact(text, ",", std::string(1, separator));
    CollapseBlanks(text);
  }
  const std::size_t length = CharCount(text);
  if (length < 5) return unchanged;
  if (length == 5) text.insert(text.begin(), '0');
  if (separator == 0 && length == 7) text.insert(text.begin(), '0');
  const auto fields = CutFields(text, order, separator);
  if (!fields) return unchanged;

  const long long day = ToIntDef(fields->Day, 0);
  long long year = ToIntDef(fields->Year, 0);
  long long month = ToIntDef(fields->Month, 0);
  if (month == 0) month = MonthByName(fields->Month);
  if (year >= 0 && year <= 50) year += 2000;
  else if (year >= 51 && year <= 99) year += 1900;
  if (year < 0 || !IsValidDate(day, month, year)) return unchanged;
  return PadLeft(std::to_string(year), 4, '0') + "-" + TwoDigits(static_cast<int>(month)) + "-" +
         TwoDigits(static_cast<int>(day));
}

}  // namespace zorv
