#include "jobengine/conversion/pcl_stream_preparation.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(PrepareRawText, CleaningSteps) {
  struct Case {
    const char* name;
    RawTextCleaning cleaning;
    std::string input;
    std::string expected;
  };
  const std::string esc = "\x1b";
  const Case cases[] = {
      {"job control data passes unchanged", {2, 3, true, "<esc>E", 4}, esc + "%-12345X@PJL\r\n" + esc + "E\xd5",
       esc + "%-12345X@PJL\r\n" + esc + "E\xd5"},
      {"trim both ends", {2, 3, false, "", 0}, "0123456789", "23456"},
      {"trim more than the length", {2, 3, false, "", 0}, "01234", ""},
      {"negative counts cut nothing", {-4, -1, false, "", 0}, "abc", "abc"},
      {"remove every ESC E", {0, 0, true, "", 0}, esc + "Eab" + esc + "E" + esc + "e", "ab" + esc + "e"},
      {"init string replaces a leading reset", {0, 0, false, "<ESC>&l1O<esc>(10U", 0}, esc + "Etext" + esc + "E",
       esc + "&l1O" + esc + "(10Utext" + esc + "E"},
      {"blank init string does nothing", {0, 0, false, "   ", 0}, esc + "Etext", esc + "Etext"},
      {"trim left after line breaks", {0, 0, false, "", 30}, "a\r\n" + std::string(26, ' ') + "b\r\n" + std::string(10, ' ') + "c",
       "a\r\n  b\r\n" + std::string(10, ' ') + "c"},
      {"trim left exact count", {0, 0, false, "", 2}, "a\r\n   b\n  c", "a\r\n b\n  c"},
      {"byte 213 becomes 164", {0, 0, false, "", 0}, "x\xd5y", "x\xa4y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrepareRawText(c.input, c.cleaning), c.expected);
  }
}

TEST(PrepareRawText, ReadsItsSettingsAndTellsWhenTheConversionNeedsIt) {
  Runtime rt;
  EXPECT_FALSE(RawTextCleaningWanted(RawTextCleaningFromSettings(rt.settings)));
  rt.settings.setValue(S::TrimLeft_Value, 4);
  EXPECT_FALSE(RawTextCleaningWanted(RawTextCleaningFromSettings(rt.settings)));
  rt.settings.setStored(S::TrimLeading_Value.declaration(), "1.6");  // taken rounded
  RawTextCleaning c = RawTextCleaningFromSettings(rt.settings);
  EXPECT_TRUE(RawTextCleaningWanted(c));
  EXPECT_EQ(c.TrimLeading, 2);
  EXPECT_EQ(PrepareRawText(rt, "xyabc"), "abc");
  Runtime other;
  other.settings.setChecked(S::RemoveEscapeE_Checked, true);
  EXPECT_TRUE(RawTextCleaningWanted(RawTextCleaningFromSettings(other.settings)));
}

}  // namespace
}  // namespace zorv
