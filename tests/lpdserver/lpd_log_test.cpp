// The server's log: escaped peer text and the window's line limit.
#include <gtest/gtest.h>

#include <sstream>

#include "lpdserver/lpd_log.h"

namespace zorv::lpd {
namespace {

// Checks that control characters and stray bytes reach the log as \x codes while valid UTF-8
// stays, and that the window's lines are trimmed.
TEST(LpdLog, PeerTextCannotBreakLinesOrSteerTerminals) {
  EXPECT_EQ(EscapeLogText("Title: a\r\nFailed IP/DNS\x1b[2J\x7f"), "Title: a\\x0D\\x0AFailed IP/DNS\\x1B[2J\\x7F");
  EXPECT_EQ(EscapeLogText("Rechnung \xC3\xA4 \xFE"), "Rechnung \xC3\xA4 \\xFE");
  std::ostringstream journal;
  LpdLog log(&journal);
  log.Line("JobName: x\ny");
  EXPECT_EQ(journal.str().find("x\ny"), std::string::npos);
  EXPECT_NE(journal.str().find(": JobName: x\\x0Ay\n"), std::string::npos);
}

TEST(LpdLog, MoreThan2000LinesLoseTheOldest101BeforeTheNext) {
  LpdLog log(nullptr);
  for (int i = 0; i <= 2000; ++i) log.Line("line " + std::to_string(i));
  EXPECT_EQ(log.Lines().size(), 2001u);
  log.Line("next", true);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2001u - 101u + 1u);
  EXPECT_NE(lines.front().Text.find(": line 101"), std::string::npos);
  EXPECT_TRUE(lines.back().Alert);
}

}  // namespace
}  // namespace zorv::lpd
