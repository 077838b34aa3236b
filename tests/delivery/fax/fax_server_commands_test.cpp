// The fax server's command text and the send moments of FaxSendAt.
#include "delivery/fax/fax_server_commands.h"

#include <gtest/gtest.h>


#include "common/text/text_helpers.h"
#include "delivery/fax/fax_schedule.h"
#include "test_support.h"

namespace zorv {
namespace {

using Clock = std::chrono::system_clock;

using test::LocalTime;

// Stands in for the job's variable expansion: three placeholders with fixed values, matched in any
// letter case, so the expected command texts below can be spelt out literally.
std::string Expanded(std::string_view text) {
  std::string out(text);
  ReplaceAllIgnoreCase(out, "%company%", "Acme");
  ReplaceAllIgnoreCase(out, "%faxnumber%", "+31 20 7654321");
  ReplaceAllIgnoreCase(out, "%username%", "alice");
  return out;
}

TEST(FaxSendMoment, AtTimeIsTodayUntilThatSecondComes) {
  // Mode 1 takes faxTime as a clock time, mode 2 as a delay: "01:15" counted from 23:00 gives
  // 00:15 on the 14th. An hour that is no number reads as 0, so "ab:30" means 00:30, which has
  // passed at 08:00 and moves to the next day.
  struct Case {
    int sendAt;
    const char* faxTime;
    int hour, minute, second;  // now, on 13 December 2026
    Clock::time_point expected;
  } cases[] = {
      {1, "09:30", 9, 29, 59, LocalTime(2026, 12, 13, 9, 30, 0)},
      {1, "09:30", 9, 30, 0, LocalTime(2026, 12, 14, 9, 30, 0)},
      {1, "08:30", 9, 0, 0, LocalTime(2026, 12, 14, 8, 30, 0)},
      {1, "08:30", 8, 0, 0, LocalTime(2026, 12, 13, 8, 30, 0)},
      {1, "ab:30", 8, 0, 0, LocalTime(2026, 12, 14, 0, 30, 0)},
      {2, "01:15", 23, 0, 0, LocalTime(2026, 12, 14, 0, 15, 0)},
  };
  for (const Case& c : cases) {
    const auto moment = FaxSendMoment(c.sendAt, c.faxTime, LocalTime(2026, 12, 13, c.hour, c.minute, c.second));
    // Must stop the test here, as the next line dereferences the optional.
    ASSERT_TRUE(moment);
    EXPECT_EQ(*moment, c.expected) << c.sendAt << " " << c.faxTime << " at " << c.hour << ":" << c.minute << ":"
                                   << c.second;
  }
  // A mode outside 1 and 2 yields no moment, even with a valid time.
  EXPECT_FALSE(FaxSendMoment(0, "09:30", Clock::now()));
  EXPECT_FALSE(FaxSendMoment(3, "09:30", Clock::now()));
}

TEST(FaxServerCommands, Files) {
  const auto now = LocalTime(2026, 12, 13, 9, 0, 0);
  struct Case {
    const char* name;
    FaxServerCommandValues values;
    std::string expected;
  };
  FaxServerCommandValues plain;
  plain.DialNumber = "020 1234567";
  plain.Owner = "alice";
  FaxServerCommandValues full = plain;
  full.Subject = " Invoice %username% ";
  full.Company = " Beta Ltd ";
  full.Attention = "Bob";
  full.CoverPage = "GENERIC";
  // Exercises the value escapes: double quotes become single ones, the line break becomes a
  // literal \n, and @ becomes \@ so that it does not close the command.
  full.Memo = "Line \"one\"\r\nmail@example.com";
  // With now at 09:00, 08:30 has passed, hence the date 12/14/26 in the expected text.
  full.SendAt = 1;
  full.FaxTime = "08:30";
  full.Priority = 2;
  FaxServerCommandValues own = plain;
  // A subject that brings its own @F211 suppresses the one made from DialNumber, and @F307 carries
  // just the part before it.
  own.Subject = "Order@F211 0800 111@";
  own.SendAt = 2;
  own.FaxTime = "01:05";
  own.Priority = 0;
  FaxServerCommandValues hostile = plain;
  // The @ signs and the line break are escaped, so the whole value stays inside one @F201 command.
  hostile.Company = "Evil@F211 0900 666@\r\nx";
  const Case cases[] = {
      {"plain", plain,
       "@F101Acme@\r\n@F110+31 20 7654321@\r\n@F211020 1234567@\r\n@F311alice@\r\n@F30150@\r\n"},
      {"full", full,
       "Invoice alice\r\n@F101Acme@\r\n@F110+31 20 7654321@\r\n@F211020 1234567@\r\n@F201Beta Ltd@\r\n@F202Bob@\r\n"
       "@F305GENERIC@\r\n@F316Line 'one'\\nmail\\@example.com@\r\n@F30312/14/26@\r\n@F30408:30@\r\n"
       "@F307Invoice alice@\r\n@F311alice@\r\n@F30125@\r\n"},
      {"subject with its own number", own,
       "Order@F211 0800 111@\r\n@F101Acme@\r\n@F110+31 20 7654321@\r\n@F30312/13/26@\r\n@F30410:05@\r\n"
       "@F307Order@\r\n@F311alice@\r\n@F30199@\r\n"},
      {"company cannot add a command", hostile,
       "@F101Acme@\r\n@F110+31 20 7654321@\r\n@F211020 1234567@\r\n@F201Evil\\@F211 0900 666\\@\\nx@\r\n"
       "@F311alice@\r\n@F30150@\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FaxServerCommands(c.values, Expanded, now), c.expected) << c.name;
  EXPECT_EQ(FaxServerSubject(own, Expanded), "Order");
  EXPECT_EQ(FaxServerSubject(full, Expanded), "Invoice alice");
}

}  // namespace
}  // namespace zorv
