// Month and day names of every job language.
#include <gtest/gtest.h>

#include "core/tables/date_names.h"
#include "core/job/variable_engine.h"
#include "core_fixture.h"

namespace zorv::test {
namespace {

class DateNamesTest : public CoreTest {
 protected:
  DateNamesTest() { rt.job.identity.JobTime = LocalTime(2024, 3, 5, 9, 0, 0); }  // Tuesday 5 March
  std::string Expand(const std::string& language, std::string_view text) {
    rt.job.CurrentLanguage = language;
    return ApplyVariables(rt, rt.job, text, "");
  }
};

TEST_F(DateNamesTest, EveryLanguageWithALocale) {
  struct Case {
    const char* code;
    const char* abbreviation;
    const char* names;  // %mmm% %mmmm% %ddd% %dddd%
    const char* shortDate;
  } cases[] = {
      {"EN", "ENG", "Mar March Tue Tuesday", "05/03/2024"},
      {"FR", "FRA", "mars mars mar. mardi", "05/03/2024"},
      {"DE", "DEU", "Mrz März Di Dienstag", "05.03.2024"},
      {"ES", "ESP", "mar marzo mar martes", "05/03/2024"},
      {"IT", "ITA", "mar marzo mar martedì", "05/03/2024"},
      {"PT", "PTG", "mar março ter terça-feira", "05-03-2024"},
      {"NL", "NLD", "mrt maart di dinsdag", "5-3-2024"},
      {"DK", "DAN", "mar marts ti tirsdag", "05-03-2024"},
      {"NO", "NOR", "mar mars ti tirsdag", "05.03.2024"},
      {"SV", "SVE", "mar mars ti tisdag", "2024-03-05"},
      {"FI", "FIN", "maalis maaliskuu ti tiistai", "5.3.2024"},
      {"EL", "ELL", "Μαρ Μάρτιος Τρι Τρίτη", "5/3/2024"},
      {"PO", "PLK", "mar marzec wto wtorek", "2024-03-05"},
      {"CZ", "CSY", "bře březen út úterý", "5.3.2024"},
      {"RU", "RUS", "мар март Вт вторник", "05.03.2024"},
      {"IL", "HEB", "מרץ מרץ ג' יום שלישי", "05/03/2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleAbbreviation(c.code), c.abbreviation) << c.code;
    EXPECT_EQ(Expand(c.code, "%mmm% %mmmm% %ddd% %dddd%"), c.names) << c.code;
    EXPECT_EQ(Expand(c.code, "%shortdate%"), c.shortDate) << c.code;
  }
  EXPECT_EQ(Expand("NL", "%date% / %usdate% / %longdate%"), "5 maart 2024 / maart 5 2024 / dinsdag 5 maart 2024");
  EXPECT_EQ(Expand("SV", "%longdate%"), "den 5 mars 2024");
  EXPECT_EQ(Expand("RU", "%dddddd%"), "5 март 2024 г.");
}

TEST_F(DateNamesTest, LanguagesWithoutALocaleKeepTheProcessNames) {
  const DateNames& own = LocaleDateNames();
  const std::string expected = own.LongMonthNames[2] + " " + own.LongDayNames[2];
  for (const char* code : {"CN", "JP", "IN", "KR", "ID", ""}) {
    EXPECT_EQ(LocaleAbbreviation(code), "") << code;
    EXPECT_EQ(Expand(code, "%mmmm% %dddd%"), expected) << code;
  }
  // A language switch leaves nothing behind for the next expansion.
  Expand("DE", "%mmmm%");
  EXPECT_EQ(Expand("JP", "%mmmm%"), own.LongMonthNames[2]);
}

TEST(DateFormat, LettersAndQuotedText) {
  const DateNames& en = LanguageDateNames("EN");
  std::tm tm{};
  tm.tm_year = 99;
  tm.tm_mon = 0;
  tm.tm_mday = 9;
  tm.tm_wday = 6;
  EXPECT_EQ(FormatDate(en, "d/m/yy dd-mm-yyyy", tm), "9/1/99 09-01-1999");
  EXPECT_EQ(FormatDate(en, "ddd dddd mmm mmmm", tm), "Sat Saturday Jan January");
  EXPECT_EQ(FormatDate(en, "'day' d \"of\" mmmm", tm), "day 9 of January");
  EXPECT_EQ(FormatDate(en, "ddddd|dddddd", tm), "09/01/1999|09 January 1999");
}

}  // namespace
}  // namespace zorv::test
