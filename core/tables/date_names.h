// Day and month names and date formats per job language, for the date
// placeholders. Formats use the letters d, m and y (d to dddddd, m to mmmm,
// yy and yyyy); text between single or double quotes is literal.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>

namespace zorv {

struct DateNames {
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::array<std::string, 7> ShortDayNames;  // Sunday first
  std::array<std::string, 7> LongDayNames;
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
};

// The three-letter locale abbreviation of a language code ("DE" -> "DEU");
// empty for the codes without one (CN, JP, IN, KR, ID).
std::string_view LocaleAbbreviation(std::string_view languageCode);
// The process's own names and formats, taken once from its time locale.
const DateNames& LocaleDateNames();
// The names of a language code; the process's own for a code without a
// locale. Names are values here, so nothing has to be saved and put back
// around a language switch.
const DateNames& LanguageDateNames(std::string_view languageCode);
// `format` applied to a local date.
std::string FormatDate(const DateNames& names, std::string_view format, const std::tm& date);

}  // namespace zorv
